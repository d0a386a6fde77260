// Every kind of request the device protocol sends, byte for byte as the fake server got it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>

#include "app/app_data.h"
#include "net/cgi_url.h"
#include "net/config_records.h"
#include "net/ctrl_file.h"
#include "net/penta_send_command.h"
#include "net/rs485_command.h"
#include "net_test_environment.h"

namespace {

// Builds the exact head the fake server should record for one request, with its header lines in a
// fixed order; a Content-Length line is put in only when a body is expected, between
// Accept-Language and Accept-Encoding, so a request without a body must not send that header at
// all.
std::string ExpectedHead(const std::string& target, std::optional<std::size_t> bodyLength) {
  std::string head = "GET " + target + " HTTP/1.1\r\nAccept: */* \r\nAccept-Language: zh-tw\r\n";
  if (bodyLength)
    head += "Content-Length: " + std::to_string(*bodyLength) + "\r\n";
  return head +
         "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; "
         "Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\nHost: 10.1.2.3\r\nConnection: "
         "Keep-Alive\r\n\r\n";
}

class RequestKindsTest : public net::testing::FakeServerTest {
 protected:
  // The base fixture's SetUp runs first, then the global app object is made, and the session id is
  // set to the "77AA" that every expected target below carries.
  void SetUp() override {
    FakeServerTest::SetUp();
    g_lpApp = std::make_unique<CAppData>();
    environment.SetSessionId("77AA");
  }
  void TearDown() override {
    // The app object is dropped before the base fixture's TearDown.
    g_lpApp.reset();
    FakeServerTest::TearDown();
  }
};

TEST_F(RequestKindsTest, GoldenBytesOfEveryKind) {
  struct Case {
    const char* name;
    std::function<int()> send;
    std::string target;
    std::optional<std::vector<uint8_t>> body;
  };
  // The configuration body counts up bytewise and wraps: 0 to 255, then 0 to 255 again, then 0 to
  // 3, for 516 bytes in all.
  std::vector<uint8_t> smtp(516);
  std::iota(smtp.begin(), smtp.end(), uint8_t{0});
  std::vector<uint8_t> fetched(516);
  std::vector<uint8_t> reply(2048);
  uint32_t replyLength = 0;
  DeviceCommand command;
  command.length = 2;
  command.bytes = {0x0D, 0x0D};
  // Only bit 1 of the two command bytes is marked in the placeholder mask; the expected RS-485
  // bytes below are checked exactly as listed.
  command.placeholderMask.set(1);
  // Logins and stream requests go through an exchange that carries the reply buffer and the length
  // pointer.
  const auto sendWithReply = [&](const CCgiUrl& url) {
    net::CgiExchange exchange = net::MakeCgiExchange(url, 1, {});
    exchange.reply = reply;
    exchange.replyLength = &replyLength;
    return net::SendCgiRequest(exchange);
  };
  const std::vector<Case> cases = {
      {"login",
       [&] {
         CCgiUrl url(CgiIndex::kCgiLogin);
         url.AddParam("Username", "admin");
         url.AddParam("Password", "pw");
         return sendWithReply(url);
       },
       "/Login.cgi?Username=admin&Password=pw", std::nullopt},
      {"stream request",
       [&] {
         CCgiUrl url(CgiIndex::kCgiRequestStream);
         url.AddParam("SessionID", "77AA");
         return sendWithReply(url);
       },
       "/RequestStream.cgi?SessionID=77AA", std::nullopt},
      {"configuration fetch", [&] { return GetSysCfg(kConfigSmtp, fetched.data(), 516); },
       "/GetSysCfg.cgi?Option=SMTP&Size=516&SessionID=77AA", std::nullopt},
      {"configuration send", [&] { return SetSysCfg(kConfigSmtp, smtp.data(), 516, 1); },
       "/SetSysCfg.cgi?Option=SMTP&SessionID=77AA", smtp},
      {"device command",
       [&] {
         const net::PreparedRs485 prepared = PrepareRS485Command(&command, 0x42, 1);
         // A command that prepares no request gives 0, so the assertion below fails under this
         // case's name.
         return prepared.request ? net::SendRs485Request(*prepared.request) : 0;
       },
       "/RS485Cmd.cgi?Command=020d420132&SessionID=77AA",
       std::vector<uint8_t>{0x02, 0x0D, 0x42, 0x01, 0x32}},
      {"reboot",
       [&] {
         CCgiUrl url(CgiIndex::kCgiRebootServer);
         url.AddParam("SessionID", "77AA");
         return net::SendCgiRequest(net::MakeCgiExchange(url, 5, {}));
       },
       "/RebootServer.cgi?SessionID=77AA", std::nullopt},
  };
  // Cases are sent in order and the server's list is cumulative, so case i waits for i + 1
  // requests and reads entry i.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(c.send(), 1) << c.name;
    ASSERT_TRUE(server->WaitForRequests(i + 1, std::chrono::seconds(20))) << c.name;
    const fakes::RecordedRequest request = server->Requests()[i];
    // The raw head is compared on its own; for example, the configuration send expects
    // "Content-Length: 516" and the device command expects "Content-Length: 5".
    EXPECT_EQ(request.raw,
              ExpectedHead(c.target, c.body ? std::optional(c.body->size()) : std::nullopt))
        << c.name;
    // A case without a body expects an empty recorded body.
    EXPECT_EQ(request.body, c.body.value_or(std::vector<uint8_t>{})) << c.name;
  }
}

}  // namespace
