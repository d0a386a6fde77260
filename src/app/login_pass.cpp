/*
 * Validates the login window's fields, runs one login pass against a private environment, and
 * copies a successful pass into the shared environment, settings and application data block.
 * RunLoginPass checks the fields, logs in, checks the product, then requests the stream, testing
 * the stop token after each request. The two CommitLoginPass forms perform the second stage, on
 * the target block or the global one.
 */
#include "app/login_pass.h"

#include <mutex>
#include <utility>

#include "app/app_data.h"
#include "app/kavelin_app.h"
#include "net/cgi_url.h"
#include "net/login_exchange.h"
#include "net/net_environment.h"

namespace app {

// The range is checked on the 64-bit value before narrowing, so "70000" is refused instead of
// wrapping to 4464.
std::optional<std::uint16_t> WebPortOf(std::string_view portText) {
  const std::int64_t value = net::ReplyNumber(portText);
  if (value < 1 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The checks run in a fixed order and the first failure wins: an empty password with port "0"
// reports EmptyCredentials.
LoginFieldCheck CheckLoginFields(std::string_view userName, std::string_view password,
                                 std::string_view portText) {
  if (userName.empty() || password.empty())
    return LoginFieldCheck::EmptyCredentials;
  if (!WebPortOf(portText))
    return LoginFieldCheck::PortOutOfRange;
  if (!net::IsSafeCgiValue(userName) || !net::IsSafeCgiValue(password))
    return LoginFieldCheck::UnsafeText;
  return LoginFieldCheck::Ok;
}

namespace {

// The end of a pass whose stop was requested: nothing of the exchange is kept.
LoginPassResult Stopped(LoginPassResult result) {
  result.code = kLoginFailed;
  result.stopped = true;
  return result;
}

}  // namespace

LoginPassResult RunLoginPass(const LoginPassInput& input, const platform::StopToken& stop) {
  LoginPassResult result;
  // A pass stopped before it starts sends nothing and keeps nothing.
  if (stop.StopRequested())
    return Stopped(std::move(result));
  result.check = CheckLoginFields(input.userName, input.password, input.portText);
  if (result.check != LoginFieldCheck::Ok)
    return result;
  result.serverName = input.host;
  result.userName = input.userName;
  result.password = input.password;
  // CheckLoginFields has just accepted this port text, so WebPortOf gives a value here.
  result.webPort = *WebPortOf(input.portText);

  // 1.-2. The attempt's own server, port and empty session.
  net::MemoryNetEnvironment environment;
  environment.SetServerName(input.host);
  environment.SetWebPort(result.webPort);
  environment.SetLocalAddress(input.localAddress);
  environment.SetSessionId({});

  // 3.-4. Log in.
  net::LoginRequest login;
  login.userName = input.userName;
  login.password = input.password;
  login.timeoutSeconds = kLoginTimeoutSeconds;
  login.stop = stop;
  const net::LoginStep loggedIn = net::SendLogin(environment, login);
  // A reply that arrives after a stop request is thrown away, even a successful one.
  if (stop.StopRequested())
    return Stopped(std::move(result));
  result.code = loggedIn.code;
  result.serverAddress = environment.ServerAddress();
  if (result.code != kLoginSucceeded)
    return result;

  // 5.-6. The reply and the product.
  result.login = loggedIn.fields;
  // A reply without a product id counts as 0, so it is treated as the wrong product.
  if (result.login.productId.value_or(0) != kServedProductId) {
    result.code = kLoginWrongProduct;
    return result;
  }
  // 7.-8. The stream parameters.
  const net::StreamStep stream =
      net::RequestStream(environment, kStreamRequestTimeoutSeconds, stop);
  if (stop.StopRequested())
    return Stopped(std::move(result));
  result.code = stream.code;
  // The stream fields and the session are kept only when the stream request also succeeds;
  // otherwise the login's session is not carried in the result.
  if (result.code == kLoginSucceeded) {
    result.stream = stream.fields;
    result.session = loggedIn.session;
  }
  return result;
}

void CommitLoginPass(const LoginPassResult& result, CAppData& app) {
  if (result.session)
    result.session->Keep();
  // 1. The settings the fields and the resolved address give.
  net::INetEnvironment& environment = net::Environment();
  environment.SetServerName(result.serverName);
  environment.SetServerAddress(result.serverAddress);
  environment.SetWebPort(result.webPort);
  {
    // The user name and password are written under the settings' text lock.
    const std::lock_guard lock(app.m_SettingINI.m_TextLock);
    app.m_SettingINI.m_strUserName = result.userName;
    app.m_SettingINI.m_strPassword = result.password;
  }
  // 2. and 5. The session and the login reply's values.
  environment.SetSessionId({});
  StoreLoginReplyFields(result.login);
  // 8. The stream reply's values, then what the session takes from them.
  StoreStreamReplyFields(result.stream);
  // The reply's user level is narrowed to 16 bits and used both as the level and as its shown
  // copy.
  const auto level = static_cast<std::uint16_t>(app.m_dwReplyUserLevel);
  app.m_wUserLevel = level;
  app.m_wUserLevelShown = level;
  // The format comes from the stored Decode Type setting and picks which announced picture sizes
  // are taken.
  const std::uint8_t format = app.m_SettingINI.m_byDecodeType;
  app.m_byVideoFormat = format;
  TakeAnnouncedSizes(app, format);
}

void CommitLoginPass(const LoginPassResult& result) {
  if (g_lpApp)
    CommitLoginPass(result, *g_lpApp);
}

}  // namespace app
