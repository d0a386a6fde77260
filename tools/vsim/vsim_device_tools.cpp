/*
 * Connects a fake video server's login check, LAN search answers and firmware uploads to the
 * accounts it serves, and prints what each receives. Web logins and the LAN set-IP and reset
 * commands both go through IsAccount, which accepts the built-in account or one found in the
 * served SECURE record. StartLanResponder builds one search reply from the served address and web
 * port. Before each set-IP or reset is answered, a request observer installs a command answer that
 * carries that request's account result. ReportFirmwareUploads prints the start, each new tenth of
 * progress, any abort and the finish of an upload.
 */
#include "vsim_device_tools.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "fakes/fake_firmware.h"
#include "fakes/sample_config.h"
#include "fakes/served_config.h"

namespace vsim {
namespace {

// The port that answers are sent to on the requester's side, set through AnswerRequesterOnPort; it
// is distinct from the port the responder listens on.
constexpr std::uint16_t kAnswerPort = 3332;
// Only datagrams of exactly this size are decoded; any other size is printed as ignored and earns
// result 0.
constexpr std::size_t kRequestBytes = 76;
// The MAC of the fake server's login reply ("00_0E_53_12_AB_CD").
constexpr std::array<std::uint8_t, 6> kMac = {0x00, 0x0E, 0x53, 0x12, 0xAB, 0xCD};

// Reads bytes at..at+3, so callers must check the size first; PrintRequest only calls it after the
// kRequestBytes check.
std::string Dotted(const std::vector<std::uint8_t>& request, std::size_t at) {
  return std::to_string(request[at]) + "." + std::to_string(request[at + 1]) + "." +
         std::to_string(request[at + 2]) + "." + std::to_string(request[at + 3]);
}

std::string Mac(const std::vector<std::uint8_t>& request) {
  char text[20];
  // Bytes 18 to 23 hold the target MAC; the 17 characters plus the terminator fit in text.
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", request[18], request[19],
                request[20], request[21], request[22], request[23]);
  return text;
}

// strnlen stops at width, so a field that fills all 16 bytes without a NUL still yields at most 16
// characters.
std::string Text(const std::vector<std::uint8_t>& request, std::size_t at, std::size_t width) {
  const auto* first = reinterpret_cast<const char*>(request.data() + at);
  return std::string(first, strnlen(first, width));
}

// Byte 16 holds the command code: 1 is a search, 2 a set-IP, 3 a reset.
void PrintRequest(const std::vector<std::uint8_t>& request, std::uint8_t result) {
  if (request.size() != kRequestBytes) {
    std::printf("vsim: LAN datagram of %zu bytes ignored\n", request.size());
  } else if (request[16] == 1) {
    std::printf("vsim: LAN search from %s\n", Dotted(request, 56).c_str());
  } else if (request[16] == 2 || request[16] == 3) {
    // The port is little-endian: bytes 0x90 and 0x1F give 0x1F90, that is 8080.
    const unsigned port = request[72] | (request[73] << 8);
    std::printf(
        "vsim: %s for %s (user %s): address %s, mask %s, gateway %s, DNS %s, port %u; "
        "answered %u%s\n",
        request[16] == 2 ? "AV_SET_IP" : "AV_RESET", Mac(request).c_str(),
        Text(request, 24, 16).c_str(), Dotted(request, 56).c_str(), Dotted(request, 60).c_str(),
        Dotted(request, 64).c_str(), Dotted(request, 68).c_str(), port,
        static_cast<unsigned>(result), result == 0 ? " (not an account)" : "");
  } else {
    std::printf("vsim: LAN datagram with code %u ignored\n", static_cast<unsigned>(request[16]));
  }
  std::fflush(stdout);
}

}  // namespace

bool IsAccount(const fakes::FakeVideoServer& web, const std::string& user,
               const std::string& password) {
  return (user == kBuiltInUser && password == kBuiltInPassword) ||
         fakes::HasAccount(web.ConfigRecord("SECURE"), user, password);
}

void CheckLogins(fakes::FakeVideoServer& web) {
  // The lambda holds web by reference, so web must outlive every login check.
  web.SetLoginCheck([&web](const std::string& user, const std::string& password) {
    return IsAccount(web, user, password);
  });
}

std::uint8_t LanCommandResult(const fakes::FakeVideoServer& web,
                              const std::vector<std::uint8_t>& request) {
  if (request.size() != kRequestBytes)
    return 0;
  // The user name is read from bytes 24..39 and the password from 40..55.
  return IsAccount(web, Text(request, 24, 16), Text(request, 40, 16)) ? 1 : 0;
}

std::unique_ptr<fakes::FakeLanResponder> StartLanResponder(fakes::FakeVideoServer& web,
                                                           std::uint16_t port) {
  std::unique_ptr<fakes::FakeLanResponder> responder;
  try {
    responder = std::make_unique<fakes::FakeLanResponder>("0.0.0.0", port);
  } catch (const std::exception& error) {
    std::printf("vsim: no LAN search (%s)\n", error.what());
    return nullptr;
  }
  fakes::FakeLanDevice device;
  device.kind = 0x01;
  device.mac = kMac;
  device.ip = fakes::kServedAddress;
  device.netMask = fakes::kServedNetMask;
  device.gateway = fakes::kServedGateway;
  device.dns = fakes::kServedDns;
  device.port = web.WebPort();
  responder->AnswerRequesterOnPort(kAnswerPort);
  // Only code 1, the search, gets a fixed reply here; the observer fills in replies for codes 2
  // and 3 per request.
  responder->SetReplies(1, {{{}, fakes::FakeLanResponder::SearchAnswer(device)}});
  // The observer runs before the request's answers are looked up: it sets the answer that the
  // request's user name and password earn.
  fakes::FakeLanResponder* lan = responder.get();
  responder->SetRequestObserver([&web, lan](const std::vector<std::uint8_t>& request) {
    // A datagram too short to hold a code gets code 0, so no command answer is installed for it.
    const std::uint8_t code = request.size() > 16 ? request[16] : 0;
    const std::uint8_t result = LanCommandResult(web, request);
    if (code == 2 || code == 3)
      lan->SetReplies(code, {{{}, fakes::FakeLanResponder::CommandAnswer(code, result)}});
    PrintRequest(request, result);
  });
  std::printf("vsim: LAN search answered on UDP %u\n", static_cast<unsigned>(port));
  return responder;
}

void ReportFirmwareUploads(fakes::FakeVideoServer& web) {
  // Shared, so that the lambda's copy keeps the last printed tenth across calls; starting at -1
  // makes the first progress line print even at 0%.
  auto lastTenth = std::make_shared<int>(-1);
  fakes::FakeFirmware& firmware = web.Firmware();
  firmware.SetObserver([&firmware, lastTenth](const fakes::FirmwareRequest& request,
                                              const fakes::FirmwareState& state) {
    if (request.upgrade == "Abort") {
      std::printf("vsim: firmware upload aborted after %" PRIu64 " bytes\n", state.received);
    } else if (request.upgrade == "Start") {
      *lastTenth = -1;
      std::printf("vsim: firmware upload of %" PRIu64 " bytes started\n",
                  state.declaredSize.value_or(0));
    }
    if (request.upgrade != "Abort" && state.declaredSize && *state.declaredSize > 0) {
      // For example, 300 of 1000 bytes gives tenth 3 and prints 30%; later blocks up to 399 bytes
      // print nothing.
      const int tenth = static_cast<int>(state.received * 10 / *state.declaredSize);
      if (tenth != *lastTenth) {
        *lastTenth = tenth;
        std::printf("vsim: firmware %3d%% (%" PRIu64 " bytes in %zu blocks)\n",
                    static_cast<int>(state.received * 100 / *state.declaredSize), state.received,
                    state.blocks);
      }
    }
    // A Start whose declared size has already fully arrived also counts as finished.
    const bool single = request.upgrade == "Start" && state.declaredSize == state.received;
    if (request.upgrade == "Finished" || single) {
      std::printf("vsim: firmware upload finished: %" PRIu64 " bytes, CRC-32 %08x\n",
                  state.received, fakes::FirmwareCrc32(firmware.Image()));
    }
    std::fflush(stdout);
  });
}

}  // namespace vsim
