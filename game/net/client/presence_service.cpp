/*
 * Keeps one relay connection that announces the player's friend code, and opens separate short
 * ones to send a friend request. `start` connects, sends the announcement and waits on a completer
 * that the relay's answer, a timeout or a stop completes; an answer without text means success. A
 * shared generation counter, raised by a start about to connect and by a stop, tells callbacks and
 * resumed waits whether they still belong to the current connection. Both kinds of connection need
 * a 4-character code and an account token first.
 */
#include "net/client/presence_service.h"

#include <cctype>
#include <random>

#include "core/ascii_text.h"
#include "core/error_text.h"
#include "core/json.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

std::string randomHex(int digits) {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < digits; ++i) out += hex[rng() % 16];
  return out;
}

}  // namespace

std::string normalizeFriendCode(std::string_view code) {
  std::string t(ascii_text::trimBlanks(code));
  for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (t.starts_with("QX-")) t.erase(0, 3);
  std::string kept;
  for (char c : t) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
  }
  // Catches a prefix written without its dash: "qx ab12" has become "QXAB12" and ends as "AB12". A
  // bare "QXAB" is already a full code and stays whole. The length is not enforced here; callers
  // test for 4.
  if (kept.size() == 6 && kept.starts_with("QX")) kept.erase(0, 2);
  return kept;
}

engine::Future<std::string> DeviceFriendCodeStore::myCode() {
  if (std::optional<std::string> stored = _prefs.getString(kKey)) {
    // A stored value counts only if it still normalizes to 4 characters; otherwise a new code
    // replaces it.
    const std::string code = normalizeFriendCode(*stored);
    if (code.size() == 4) co_return code;
  }
  static std::mt19937 rng{std::random_device{}()};
  // The 32 characters leave out I, O, 0 and 1. Four of them give 32^4 = 1,048,576 codes, so two
  // devices can draw the same one.
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string code;
  for (int i = 0; i < 4; ++i) code += alphabet[rng() % 32];
  (void)co_await _prefs.setString(kKey, code);
  co_return code;
}

PresenceService::~PresenceService() {
  // Raised before the disconnect, so a close report made during it fails the generation test and
  // does not call into an object being destroyed. A start still waiting for its answer is freed by
  // its own timeout and then finds the counter expired.
  ++*_generation;
  _pingTimer.cancel();
  if (_transport) (void)_transport->disconnect();
}

// The first answer wins: a later one, such as a reply after the timeout, is dropped.
void PresenceService::_completeAnswer(std::optional<std::string> answer) {
  if (_answer && !_answer->isCompleted()) _answer->complete(std::move(answer));
}

engine::Future<void> PresenceService::start(std::string ownCode, std::string name, std::string relayHost) {
  const std::string code = normalizeFriendCode(ownCode);
  if (code.size() != 4) co_return;
  co_await stop();
  const std::optional<std::string> token = co_await resolveRelayAccountToken(_services);
  if (!token) {
    lastError = "Log in for relay presence";
    notifyListeners();
    co_return;
  }
  // Taken after the waits for the stop and the token, so of two overlapping starts the one that
  // gets here last owns the service; the other finds the number changed when it resumes.
  const int generation = ++*_generation;
  std::weak_ptr<int> alive = _generation;
  std::exception_ptr failure;
  engine::Completer<std::optional<std::string>> answer;
  try {
    RelayConnection connection = co_await connectRelayTransport(relayHost, _services);
    // `alive` is tested first, because `_generation` is a member and cannot be read once the
    // service is gone.
    if (!alive.lock() || *_generation != generation) {
      (void)connection.transport->disconnect();
      co_return;
    }
    _transport = connection.transport;
    // Copies of a completer share one outcome, so `_onMessage` completes through `_answer` what
    // this coroutine awaits through `answer`. It is set, like both handlers, before the first
    // frame goes out, so a quick reply finds them in place.
    _answer = answer;
    _transport->onMessage([this, alive, generation](const bj::object& m) {
      if (auto g = alive.lock(); g && *g == generation) _onMessage(m);
    });
    _transport->onClosed([this, alive, generation] {
      if (auto g = alive.lock(); g && *g == generation) _onClosed();
    });
    _transport->send(relayFirstFrame(
        {{"t", "presence"}, {"friendCode", code}, {"name", name}, {"peerId", randomHex(12)}}, *token));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const std::string error = errorText(failure);
    lastError = "Presence failed: " + error;
    _services.log("PresenceService.start failed host=" + relayHost + ": " + error);
    _stopNow();
    notifyListeners();
    co_return;
  }
  // The timer holds a copy of the completer and not `this`, so it can fire after the service is
  // gone.
  engine::Timer timeout = engine::Executor::current().addTimer(kAnswerTimeout, [answer] {
    if (!answer.isCompleted()) answer.complete(std::string("Presence timed out — is the relay running?"));
  });
  const std::optional<std::string> result = co_await answer.future();
  timeout.cancel();
  // A stop completes the answer with "Presence stopped" but also raises the generation, so this
  // start ends here and that text does not reach `lastError`.
  if (!alive.lock() || *_generation != generation) co_return;
  if (result) {
    lastError = result;
    _stopNow();
    notifyListeners();
    co_return;
  }
  _pingTimer.cancel();
  _pingTimer = engine::Executor::current().addPeriodicTimer(kPingInterval, [this, alive] {
    // After a close `_transport` is empty, so the timer ticks on without sending until a stop
    // cancels it.
    if (alive.lock() && _transport) _transport->send({{"t", "presence_ping"}});
  });
}

void PresenceService::_onMessage(const bj::object& message) {
  const std::string t = json::getString(message, "t");
  if (t == "presence_ok") {
    lastError.reset();
    _completeAnswer(std::nullopt);
    notifyListeners();
  } else if (t == "error") {
    const std::string text = json::asString(json::field(message, "message")).value_or("Presence failed");
    lastError = text;
    if (isRelayUnauthorizedMessage(message)) _services.revokeLogin();
    // Ends a start that is still waiting, which then closes the connection. After "presence_ok"
    // the answer is already complete and the connection stays open.
    _completeAnswer(text);
    notifyListeners();
  } else if (t == "friend_request") {
    dispatchRelayFriendRequest(message, friendRequests);
  }
}

void PresenceService::_onClosed() {
  _transport.reset();
  notifyListeners();
}

// The stop that `start` uses on failure: the disconnect is not awaited and listeners are not told,
// so `start` notifies them itself once `lastError` is set.
void PresenceService::_stopNow() {
  ++*_generation;
  _pingTimer.cancel();
  _completeAnswer(std::string("Presence stopped"));
  _answer.reset();
  if (std::shared_ptr<RelayTransport> t = std::move(_transport)) (void)t->disconnect();
  _transport.reset();
}

engine::Future<void> PresenceService::stop() {
  ++*_generation;
  _pingTimer.cancel();
  // Wakes a start that waits for the relay, which would otherwise sit until its 6 s timeout.
  _completeAnswer(std::string("Presence stopped"));
  _answer.reset();
  // The local pointer keeps the transport alive across the wait, while `isConnected` already reads
  // false.
  std::shared_ptr<RelayTransport> t = std::move(_transport);
  _transport.reset();
  if (t) co_await t->disconnect();
  notifyListeners();
}

engine::Future<std::optional<std::string>> PresenceService::respondRelayRequest(bool accept, std::string requestId) {
  if (!_transport) return engine::Future<std::optional<std::string>>::value(std::string("Relay not connected"));
  _transport->send({{"t", accept ? "friend_accept" : "friend_reject"}, {"requestId", requestId}});
  return engine::Future<std::optional<std::string>>::value(std::nullopt);
}

PresenceService& presenceService() {
  static PresenceService service;
  return service;
}

engine::Future<FriendAddResult> FriendNet::addFriend(std::string friendCode, std::string ownCode,
                                                      std::string ownName) {
  // Nothing of `this` is read after the first wait: the caller's FriendNet
  // may be gone by then.
  RelayServices& services = _services;
  const std::string relayHost = _relayHost;
  const std::string wanted = normalizeFriendCode(friendCode);
  if (wanted.size() != 4) co_return FriendAddResult{false, std::nullopt, std::nullopt, "Friend code must be 4 letters"};
  const std::string own = normalizeFriendCode(ownCode);
  const std::optional<std::string> token = co_await resolveRelayAccountToken(services);
  if (!token) co_return FriendAddResult{false, std::nullopt, std::nullopt, "Log in to add friends via relay"};

  std::shared_ptr<RelayTransport> transport;
  bool failed = false;
  engine::Completer<FriendAddResult> result;
  try {
    RelayConnection connection = co_await connectRelayTransport(relayHost, services);
    transport = connection.transport;
    transport->onMessage([result, wanted, &services](const bj::object& m) {
      const std::string t = json::getString(m, "t");
      if (t == "friend_add_result") {
        if (result.isCompleted()) return;
        FriendAddResult r;
        const bj::value* ok = m.if_contains("ok");
        // Only a JSON true counts as success; a missing "ok" or the text "true" reads as false.
        r.ok = ok && ok->is_bool() && ok->as_bool();
        r.name = json::asString(json::field(m, "name"));
        const std::optional<std::string> code = json::asString(json::field(m, "friendCode"));
        r.friendCode = code ? normalizeFriendCode(*code) : wanted;
        r.message = json::asString(json::field(m, "message"));
        result.complete(std::move(r));
      } else if (t == "error") {
        if (isRelayUnauthorizedMessage(m)) services.revokeLogin();
        if (result.isCompleted()) return;
        result.complete(FriendAddResult{false, std::nullopt, std::nullopt,
                                        json::asString(json::field(m, "message")).value_or("Relay error")});
      }
    });
    // A close before the answer ends the wait at once, not after the 10 s timeout.
    transport->onClosed([result] {
      if (!result.isCompleted()) result.complete(FriendAddResult{false, std::nullopt, std::nullopt, "Disconnected"});
    });
    transport->send(relayFirstFrame({{"t", "friend_add"}, {"friendCode", wanted}, {"fromCode", own}, {"fromName", ownName}},
                                    *token));
  } catch (...) {
    failed = true;
  }
  // Handled outside the catch block, because a coroutine cannot use co_await inside a handler.
  // `transport` is still null if the connect itself threw, and set if a later step did.
  if (failed) {
    if (transport) {
      transport->onMessage(nullptr);
      transport->onClosed(nullptr);
      co_await transport->disconnect();
    }
    co_return FriendAddResult{false, std::nullopt, std::nullopt, "Could not reach relay at " + relayHost};
  }
  engine::Timer timeout = engine::Executor::current().addTimer(kAnswerTimeout, [result] {
    if (!result.isCompleted()) {
      result.complete(FriendAddResult{false, std::nullopt, std::nullopt, "Timed out waiting for friend"});
    }
  });
  FriendAddResult answer = co_await result.future();
  timeout.cancel();
  transport->onMessage(nullptr);
  transport->onClosed(nullptr);
  co_await transport->disconnect();
  co_return answer;
}

}  // namespace vorthune
