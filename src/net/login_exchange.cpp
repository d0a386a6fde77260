/*
 * Runs the client's login. It sends a Login request with the user name and password and then, only
 * when that returns 1 and no stop was requested, a RequestStream request. Each request carries the
 * environment's current session id and collects its reply text, which the parse functions turn
 * into fields. A successful login stores its new session id in the environment for later requests,
 * and whether the server answered is reported to the shared session list.
 */
#include "net/login_exchange.h"

#include <algorithm>
#include <array>
#include <utility>

#include "net/cgi_url.h"
#include "net/net_environment.h"
#include "net/penta_send_command.h"

namespace net {
namespace {

// One request with the session text the environment has; the reply body, cut at its length.
int Send(INetEnvironment& environment, CCgiUrl& url, std::uint16_t timeoutSeconds,
         std::string& replyText, const platform::StopToken& stop) {
  AddSessionId(url, environment.SessionId());
  // A reply length above kLoginReplyBytes is clamped to the buffer when the text is built.
  std::array<std::uint8_t, kLoginReplyBytes> reply{};
  std::uint32_t length = 0;
  CgiExchange exchange = MakeCgiExchange(url, timeoutSeconds, stop);
  exchange.reply = reply;
  exchange.replyLength = &length;
  const int code = SendCgiRequest(exchange, environment);
  replyText.assign(reinterpret_cast<const char*>(reply.data()),
                   std::min<std::size_t>(length, reply.size()));
  return code;
}

// Whether the server answered the login says whether the sessions told ended there lately had
// their closing datagram (net/open_sessions.h). A login cut by a stop says nothing.
void NoteServerAnswer(const INetEnvironment& environment, int code, const std::string& opened,
                      const platform::StopToken& stop) {
  // Any nonzero code counts as an answer from the server; a zero code without a stop counts as
  // silence and uses an empty session id for the peer.
  if (code != 0) {
    Sessions().LoginAnswered(PeerOf(environment, opened));
  } else if (!stop.StopRequested()) {
    Sessions().LoginUnanswered(PeerOf(environment, {}));
  }
}

}  // namespace

LoginStep SendLogin(INetEnvironment& environment, const LoginRequest& request) {
  CCgiUrl url(CgiIndex::kCgiLogin);
  // Both values go out unescaped, so a space, '&' or '#' in either one refuses the whole url.
  url.AddParam("Username", request.userName.c_str());
  url.AddParam("Password", request.password.c_str());
  std::string reply;
  LoginStep step;
  step.code = Send(environment, url, request.timeoutSeconds, reply, request.stop);
  if (step.code != 1) {
    NoteServerAnswer(environment, step.code, {}, request.stop);
    return step;
  }
  LoginReplyFields fields = ParseLoginReplyFields(reply);
  // A reply without a session id gives an empty text, so no session is opened.
  const std::string opened = fields.sessionId.value_or(std::string());
  NoteServerAnswer(environment, step.code, opened, request.stop);
  if (!opened.empty())
    step.session = Sessions().Open(PeerOf(environment, opened));
  // A login stopped meanwhile leaves the session as it was: a later login owns it.
  if (request.stop.StopRequested())
    return step;
  step.fields = std::move(fields);
  // The environment keeps the new id, so the RequestStream that follows sends it.
  if (step.fields.sessionId)
    environment.SetSessionId(*step.fields.sessionId);
  return step;
}

StreamStep RequestStream(INetEnvironment& environment, std::uint16_t timeoutSeconds,
                         const platform::StopToken& stop) {
  CCgiUrl url(CgiIndex::kCgiRequestStream);
  std::string reply;
  StreamStep step;
  step.code = Send(environment, url, timeoutSeconds, reply, stop);
  if (step.code == 1)
    step.fields = ParseStreamReplyFields(reply);
  return step;
}

LoginExchange RunLoginExchange(INetEnvironment& environment, const LoginRequest& request,
                               std::uint16_t streamTimeoutSeconds) {
  LoginExchange result;
  const LoginStep login = SendLogin(environment, request);
  result.code = login.code;
  result.session = login.session;
  result.stopped = request.stop.StopRequested();
  // Without a login that returned 1 and was not stopped, the code and session come from the login
  // alone and no stream is requested.
  if (login.code != 1 || result.stopped)
    return result;
  result.loggedIn = true;
  result.login = login.fields;
  const StreamStep stream = RequestStream(environment, streamTimeoutSeconds, request.stop);
  // From here the code is the stream request's, while loggedIn stays true even when that request
  // fails.
  result.code = stream.code;
  result.stopped = request.stop.StopRequested();
  if (stream.code == 1)
    result.stream = stream.fields;
  return result;
}

}  // namespace net
