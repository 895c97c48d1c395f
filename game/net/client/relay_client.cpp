/*
 * Turns a relay host setting into an open connection and keeps it for a client.
 * `relayConnectCandidatesForHost` lists the URLs, `connectRelayTransport` tries them in order and
 * returns the first that opens, and `RelayClient` ties that transport's callbacks to its own
 * hooks. The account token and login revocation go through `RelayServices`, whose program version
 * holds the account session weakly. A generation counter in `RelayClient` silences callbacks of a
 * connection that was closed or replaced.
 */
#include "net/client/relay_client.h"

#include "net/client/sim_routes.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "core/ascii_text.h"
#include "core/error_text.h"
#include "core/json.h"
#include "net/account/account_api_base.h"
#include "net/account/account_session.h"
#include "net/client/relay_transports.h"
#include "net/public_origin.h"

namespace vorthune {

namespace {

bool isPortNumber(std::string_view s) {
  if (s.empty()) return false;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The number must reach the end of the text, so "8767" passes and "87x" does not.
  return ec == std::errc() && end == s.data() + s.size();
}

// The host of "scheme://[user@]host[:port][/...]", any scheme; empty when
// there is none.
std::string uriHost(std::string_view text) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  std::string_view rest = text.substr(sep + 3);
  // The path and query are cut off before the search for '@' and ':', so those characters in them
  // do not count.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // An IPv6 literal has colons of its own, so the closing bracket ends the host, not a colon. A
  // bracket that is never closed gives no host.
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    return close == std::string_view::npos ? std::string() : std::string(rest.substr(1, close - 1));
  }
  // Without a port, rfind gives npos and substr keeps the whole text.
  return std::string(rest.substr(0, rest.rfind(':')));
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Puts back the brackets that `uriHost` takes off; without them a colon in the host would read as
// the start of the port.
std::string bracketed(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

std::shared_ptr<RelayTransport> relayTransportFor(const std::string& scheme) {
  if (scheme == "tcp") return std::make_shared<TcpRelayTransport>();
  if (scheme == "ws" || scheme == "wss") return std::make_shared<WsRelayTransport>();
  return nullptr;
}

std::optional<std::string> ProgramRelayServices::publicOrigin() {
  const std::optional<WebAddress> origin = WebOrigins::selectedClusterOrigin();
  return origin ? std::optional<std::string>(origin->toString()) : std::nullopt;
}

engine::Future<std::optional<std::string>> ProgramRelayServices::accountToken() {
  // Held across the wait, so the session outlives it.
  const std::shared_ptr<AccountSession> account = _account.lock();
  if (!account) co_return std::nullopt;
  co_await account->ready();
  co_return account->token;
}

void ProgramRelayServices::revokeLogin() {
  // Without a live session this does nothing. The handling is started but not awaited.
  if (const std::shared_ptr<AccountSession> account = _account.lock()) (void)account->handleAuthRevoked();
}

void ProgramRelayServices::log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

ProgramRelayServices& relayServices() {
  static ProgramRelayServices services;
  return services;
}

void dispatchRelayFriendRequest(const boost::json::object& message, const RelayFriendRequestHandlers& handlers) {
  const std::optional<std::string> requestId = json::asString(json::field(message, "requestId"));
  if (!requestId) return;
  const std::string fromName = json::getString(message, "fromName", "Someone");
  const std::string fromCode = json::getString(message, "fromCode");
  // This handler alone gets the request id, which `respondRelayRequest` needs for the player's
  // answer.
  if (handlers.onRelayRequest) handlers.onRelayRequest(*requestId, fromName, fromCode);
  if (handlers.onFriendRequest) handlers.onFriendRequest(fromName, fromCode);
}

std::string parseRelayHost(std::string_view text) {
  const std::string_view t = ascii_text::trimBlanks(text);
  if (t.empty()) return kDefaultRelayHost;
  const bool hasScheme = t.find("://") != std::string_view::npos;
  // A URI without a usable host falls through and comes back as the whole trimmed text, since the
  // port split below is only for settings without a scheme.
  if (hasScheme) {
    if (std::string host = uriHost(t); !host.empty()) return host;
  }
  const size_t colon = t.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::string(t);
  // "box:8767" gives "box", while "box:abc" stays whole because no number follows the colon.
  if (!hasScheme && isPortNumber(t.substr(colon + 1))) return std::string(t.substr(0, colon));
  return std::string(t);
}

std::vector<std::string> relayConnectCandidatesForHost(std::string_view hostText,
                                                       const std::optional<std::string>& publicOrigin) {
  // An origin that parses decides alone: `hostText` is ignored and the list has one entry. An
  // https origin on port 8443 gives "wss", the same port and the path "/relay". One that does not
  // parse leaves the choice to the host setting.
  if (publicOrigin) {
    if (auto o = parseOrigin(*publicOrigin)) {
      // Plain ws only reaches a development host, as plain http does.
      const bool secure = o->scheme == "https" || !isDevelopmentHost(o->host);
      std::string uri = std::string(secure ? "wss" : "ws") + "://" + bracketed(o->host);
      if (o->port) uri += ":" + std::to_string(*o->port);
      return {uri + "/relay"};
    }
  }
  const std::string host = bracketed(parseRelayHost(hostText));
  // `host` may carry brackets by now, so the test gets the bare form, as it does for an origin.
  if (isDevelopmentHost(parseRelayHost(hostText))) {
    return {"tcp://" + host + ":" + std::to_string(kRelayTcpPort),
            "ws://" + host + ":" + std::to_string(kRelayWebSocketPort)};
  }
  return {"wss://" + host + ":" + std::to_string(kRelayWebSocketPort)};
}

engine::Future<RelayConnection> connectRelayTransport(std::string hostText, RelayServices& services) {
  const std::vector<std::string> candidates = relayConnectCandidatesForHost(hostText, services.publicOrigin());
  std::string lastError = "no candidate";
  for (const std::string& uri : candidates) {
    const std::string scheme = uri.substr(0, uri.find("://"));
    std::shared_ptr<RelayTransport> transport = services.transportFor(scheme);
    if (!transport) {
      lastError = "no transport for " + scheme;
      continue;
    }
    // Carries the exception out of the catch block, because co_await is not allowed in a handler
    // and the failed transport is closed with one.
    std::exception_ptr failure;
    try {
      co_await transport->connect(uri, kRelayConnectTimeout);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) co_return RelayConnection{uri, transport};
    // Overwritten by each failure, so the final error gives the reason of the last candidate only.
    lastError = errorText(failure);
    try {
      co_await transport->disconnect();
    } catch (...) {
      // A failed candidate's close changes nothing: the next one is tried.
    }
  }
  std::string joined;
  for (const std::string& c : candidates) joined += (joined.empty() ? "" : ", ") + c;
  throw std::logic_error("Could not connect to relay at " + parseRelayHost(hostText) + " (" + joined +
                         "): " + lastError);
}

engine::Future<std::optional<std::string>> resolveRelayAccountToken(RelayServices& services) {
  const std::optional<std::string> token = co_await services.accountToken();
  if (!token) co_return std::nullopt;
  const std::string_view trimmed = ascii_text::trimBlanks(*token);
  // A token of blanks alone counts as signed out. `trimmed` only views `token`, so the result is
  // copied into a string of its own.
  if (trimmed.empty()) co_return std::nullopt;
  co_return std::string(trimmed);
}

boost::json::object relayFirstFrame(const boost::json::object& message, const std::string& token) {
  // Works on a copy, so the token does not end up in the caller's message. A "token" already in it
  // is overwritten.
  boost::json::object frame = message;
  frame["token"] = token;
  return frame;
}

bool isRelayUnauthorizedMessage(const boost::json::object& message) {
  if (json::getString(message, "t") != "error") return false;
  const std::optional<std::string> text = json::asString(json::field(message, "message"));
  // The test ignores case and takes the word anywhere in the text, so "Unauthorized: log in again"
  // matches.
  return text && lowered(*text).find("unauthorized") != std::string::npos;
}

RelayClient::~RelayClient() {
  // The counter is raised and both handlers are cleared before the disconnect, so closing here
  // does not run the hooks of a client being destroyed.
  ++*_generation;
  if (_transport) {
    _transport->onMessage(nullptr);
    _transport->onClosed(nullptr);
    (void)_transport->disconnect();
  }
}

engine::Future<void> RelayClient::connectRelay(std::string hostText) {
  // The old connection goes first. If connecting then throws, the error reaches the caller and the
  // client is left without a transport.
  co_await disconnect();
  RelayConnection connection = co_await connectRelayTransport(std::move(hostText), _services);
  const int generation = ++*_generation;
  std::weak_ptr<int> alive = _generation;
  _transport = connection.transport;
  _transport->onMessage([this, alive, generation](const boost::json::object& message) {
    auto g = alive.lock();
    // The captured counter shows whether the client still exists and the connection is current;
    // `this` is not touched before that.
    if (!g || *g != generation) return;
    if (onMessage) onMessage(message);
  });
  _transport->onClosed([this, alive, generation] {
    auto g = alive.lock();
    if (!g || *g != generation) return;
    ++*g;  // the closed report runs once per connection
    // Emptied before the hook runs, so `onClosed` finds `hasTransport` false.
    _transport.reset();
    if (onClosed) onClosed();
  });
}

void RelayClient::send(const boost::json::object& message) {
  if (_transport) _transport->send(message);
}

engine::Future<void> RelayClient::disconnect() {
  // Makes this connection's callbacks stale, so a disconnect the owner asked for does not run
  // `onClosed`.
  ++*_generation;
  std::shared_ptr<RelayTransport> transport = std::move(_transport);
  _transport.reset();
  if (transport) co_await transport->disconnect();
}

}  // namespace vorthune
