/*
 * Runs the player's friend actions over two routes: friend codes and requests through the relay,
 * and account friendships through the world session. Outgoing calls pass through the doors
 * interface, and incoming events enter through the ingest, snapshot and error methods. Account
 * friends are replaced whole by each snapshot, while relay friends are added to the repository one
 * at a time. Outcomes are left in the shared message and notice fields, followed by a call to the
 * listeners. In the returned futures an empty optional means that no error was reported.
 */
#include "components/ui/social/friend_social_service.h"

#include <algorithm>
#include <chrono>

#include "core/ascii_text.h"
#include "net/client/net_session.h"
#include "platform/crypto/crypto.h"
#include "platform/store/preferences.h"

namespace vorthune {

namespace {

std::string friendTrimmed(const std::string& s) { return std::string(ascii_text::trimBlanks(s)); }

// The key used to compare names: trimmed, then lowered byte by byte. The lambda takes unsigned
// char because std::tolower is undefined for negative values other than EOF.
std::string friendNameKey(const std::string& s) {
  std::string k = friendTrimmed(s);
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return k;
}

}  // namespace

// Only the address of the doors is kept, so they must outlive the service.
FriendSocialService::FriendSocialService(FriendsRepository& repository, FriendSocialDoors& doors)
    : doors(&doors), _repo(repository) {}

// The account actions accept, decline, send and remove all go out here, each with a request id of
// its own.
engine::Future<std::optional<std::string>> FriendSocialService::send(std::string action,
                                                                     SimSession::SocialTarget target) {
  // A plain hand-over, no coroutine frame around the session's own.
  return doors->sendSocial(std::move(action), doors->newClientRequestId(), std::move(target));
}

// ---------------------------------------------------------------- relay requests

engine::Future<std::optional<std::string>> FriendSocialService::acceptRelay(RelayFriendRequest request) {
  // The request is held by value in the coroutine, so it stays valid across the wait even if the
  // list it was copied from changes.
  const std::optional<std::string> error = co_await doors->respondRelay(true, request.requestId);
  if (error) {
    message = error;  // the request stays listed for another try
    notifyListeners();
    co_return error;
  }
  // Looked up by id after the wait, since requests may have come or gone meanwhile and an earlier
  // position could point at another row.
  std::erase_if(relayRequests, [&](const RelayFriendRequest& r) { return r.requestId == request.requestId; });
  // A friend already listed by that code keeps its entry: the error is moot.
  if (!friendTrimmed(request.fromCode).empty()) (void)_repo.addVerifiedFriend(request.fromName, request.fromCode);
  notice = "Added " + request.fromName;
  notifyListeners();
  co_return std::nullopt;
}

engine::Future<std::optional<std::string>> FriendSocialService::declineRelay(RelayFriendRequest request) {
  const std::optional<std::string> error = co_await doors->respondRelay(false, request.requestId);
  // Unlike a failed accept, a failed decline still takes the request off the list; the error is
  // shown all the same.
  std::erase_if(relayRequests, [&](const RelayFriendRequest& r) { return r.requestId == request.requestId; });
  if (error) message = error;
  notifyListeners();
  co_return error;
}

void FriendSocialService::ingestRelayRequest(const std::string& fromCode, const std::string& fromName,
                                             const std::string& requestId) {
  // The same request delivered twice is listed once and raises one notice. The request id decides,
  // so two requests from one sender with different ids are both kept.
  for (const RelayFriendRequest& r : relayRequests)
    if (r.requestId == requestId) return;
  relayRequests.push_back({requestId, fromName, fromCode});
  notice = fromName + " sent a friend request";
  notifyListeners();
}

engine::Future<std::optional<std::string>> FriendSocialService::sendByFriendCode(std::string code, std::string myCode,
                                                                                 std::string fromName,
                                                                                 std::string nickname) {
  message.reset();
  const std::string normalized = normalizeFriendCode(code);
  // Checked on the normalized code, before anything is sent, so a code of the wrong length costs
  // no network call.
  if (normalized.size() != 4) {
    message = "Friend code must be 4 letters";
    notifyListeners();
    co_return message;
  }
  const FriendAddResult result = co_await doors->addByCode(normalized, std::move(myCode), std::move(fromName));
  if (!result.ok) {
    message = result.message.value_or("Friend not found or offline");
    notifyListeners();
    co_return message;
  }
  // Picks the first name that is not blank: the one in the answer, then the caller's nickname,
  // then the code itself. An answer of "  " with the nickname " Bo " is saved as "Bo".
  std::string name = friendTrimmed(result.name.value_or(""));
  if (name.empty()) name = friendTrimmed(nickname);
  if (name.empty()) name = normalized;
  // The code in the answer takes precedence over the one typed; a missing or empty one falls back
  // to the typed code.
  const std::string addedCode = result.friendCode && !result.friendCode->empty() ? *result.friendCode : normalized;
  // The remote side has already agreed by now, so an error here concerns only the saved list. It
  // is returned as the message, and no "Added" notice is set.
  if (std::optional<std::string> error = _repo.addVerifiedFriend(name, addedCode)) {
    message = error;
  } else {
    notice = "Added " + name;
  }
  notifyListeners();
  co_return message;
}

// ---------------------------------------------------------------- account friendships

engine::Future<std::optional<std::string>> FriendSocialService::respond(FriendRequest request, bool accept) {
  // Refused before the old message and notice are cleared, and without contacting the session. On
  // success the request is not removed here either: the account lists change when the next
  // snapshot is applied.
  if (!connected()) {
    message = accept ? "Reconnect to accept MMO requests" : "Reconnect to decline MMO requests";
    notifyListeners();
    co_return message;
  }
  message.reset();
  notice.reset();
  SimSession::SocialTarget target;
  target.requestId = request.id;
  std::optional<std::string> error = co_await send(accept ? "accept" : "decline", std::move(target));
  if (error)
    message = error;
  else if (accept)
    notice = "Added " + request.fromDisplayName;
  notifyListeners();
  co_return error;
}

engine::Future<std::optional<std::string>> FriendSocialService::acceptRequest(FriendRequest request) {
  return respond(std::move(request), true);
}

engine::Future<std::optional<std::string>> FriendSocialService::declineRequest(FriendRequest request) {
  return respond(std::move(request), false);
}

// Addresses the player by actor id; the display name is used only for the notice.
engine::Future<std::optional<std::string>> FriendSocialService::sendToActorId(std::string actorId,
                                                                              std::string displayName) {
  if (!connected()) {
    message = "Connect to the sim server to send friend requests";
    notifyListeners();
    co_return message;
  }
  message.reset();
  notice.reset();
  SimSession::SocialTarget target;
  target.targetActorId = actorId;
  std::optional<std::string> error = co_await send("send", std::move(target));
  if (error)
    message = error;
  else
    notice = "Friend request sent to " + displayName;
  notifyListeners();
  co_return error;
}

engine::Future<std::optional<std::string>> FriendSocialService::removeFriend(SocialFriend friendRow) {
  // Friends that did not come from the account take this local path even while connected, because
  // the server's remove request names an account id.
  if (friendRow.source != SocialFriendSource::mmo || !connected()) {
    // Offline an account friend goes from this device only; the server's
    // next snapshot brings it back.
    _repo.removeLocalEntry(friendRow.accountId);
    notifyListeners();
    co_return std::nullopt;
  }
  message.reset();
  notice.reset();
  SimSession::SocialTarget target;
  target.targetAccountId = friendRow.accountId;
  std::optional<std::string> error = co_await send("remove", std::move(target));
  // On success no row is dropped here; the friend leaves the account list with a snapshot that no
  // longer holds it.
  if (error) message = error;
  notifyListeners();
  co_return error;
}

// Compares trimmed names without regard to ASCII case, so " Ann" finds "ann". Account friends are
// searched before the saved list, so on a shared name the account row is returned. A blank name
// matches nobody.
std::optional<SocialFriend> FriendSocialService::friendMatchingName(const std::string& name) const {
  const std::string key = friendNameKey(name);
  if (key.empty()) return std::nullopt;
  for (const SocialFriend& f : social.friends)
    if (friendNameKey(f.displayName) == key) return f;
  for (const FriendEntry& e : _repo.friends())
    if (friendNameKey(e.displayName) == key) return SocialFriend{e.id, e.displayName, e.friendCode, e.addedAtMs, e.source};
  return std::nullopt;
}

// Adds both routes together: 2 pending account requests and 1 relay request give 3.
int64_t FriendSocialService::pendingIncomingCount() const {
  return social.pendingIncomingCount() + int64_t(relayRequests.size());
}

void FriendSocialService::applyMmoSnapshot(const boost::json::object& json) {
  try {
    // Parsing finishes before the other overload assigns anything, which is why a type error
    // leaves the current friends untouched.
    applyMmoSnapshot(SocialSnapshot::fromJson(json));
  } catch (const SocialJsonTypeError& e) {
    // A broken snapshot changes nothing; the last good one stays shown.
    handleMmoSocialError(std::string("Could not read friends: ") + e.what());
  }
}

void FriendSocialService::applyMmoSnapshot(SocialSnapshot snapshot) {
  // The snapshot is stored first and the repository then reads it from there, as the parameter has
  // been moved from. Listeners are told last, when both hold the same friends.
  social = std::move(snapshot);
  _repo.applyAuthoritativeSnapshot(social);
  notifyListeners();
}

void FriendSocialService::handleMmoSocialError(const std::string& text) {
  message = text;
  notifyListeners();
}

// ---------------------------------------------------------------- process-wide

FriendsRepository& friendsRepository() {
  // Built on the first call and shared from then on. The lambda supplies the time in milliseconds
  // since the system clock's epoch.
  static FriendsRepository repo(engine::Preferences::instance(), nullptr, [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  });
  return repo;
}

namespace {

// The process's doors: its world server session, presence and relay.
class SessionFriendDoors final : public FriendSocialDoors {
 public:
  bool connected() const override { return simSession().isConnected(); }
  engine::Future<std::optional<std::string>> sendSocial(std::string action, std::string id,
                                                        SimSession::SocialTarget target) override {
    return simSession().sendSocialRequest(std::move(action), std::move(id), std::move(target));
  }
  engine::Future<std::optional<std::string>> respondRelay(bool accept, std::string requestId) override {
    return presenceService().respondRelayRequest(accept, std::move(requestId));
  }
  engine::Future<FriendAddResult> addByCode(std::string code, std::string ownCode, std::string name) override {
    FriendNet net(relayServices(), netSession().relayHost);
    return net.addFriend(std::move(code), std::move(ownCode), std::move(name));
  }
  std::string newClientRequestId() override { return engine::crypto::secureRandomHex(6); }
};

// The world session's friends and social failures reach the service.
class SessionSocialListener final : public SimSessionListener {
 public:
  // Keeps a reference, so the service must outlive the listener.
  explicit SessionSocialListener(FriendSocialService& service) : _service(service) {}
  void socialChanged(const boost::json::object& social) override { _service.applyMmoSnapshot(social); }
  void socialError(const std::string& text) override { _service.handleMmoSocialError(text); }

 private:
  FriendSocialService& _service;
};

}  // namespace

FriendSocialService& friendSocialService() {
  // The lambda runs once, on the first call, and connects the service to the session and the relay
  // before anyone receives it. Events that come before that first call do not reach the service
  // through these hooks.
  static FriendSocialService* service = [] {
    static SessionFriendDoors doors;
    // Allocated and not deleted, so the pointer captured by the relay callback stays valid until
    // the process ends, whatever the order in which statics are destroyed.
    auto* s = new FriendSocialService(friendsRepository(), doors);
    // Static because the listener is registered by reference and has to live on after this lambda
    // returns.
    static SessionSocialListener social(*s);
    simSession().listen(social);
    presenceService().friendRequests.onRelayRequest = [s](const std::string& requestId, const std::string& fromName,
                                                          const std::string& fromCode) {
      // The relay passes id, name, code, while the service takes code, name, id. All three are
      // strings, so the compiler would not notice a swap.
      s->ingestRelayRequest(fromCode, fromName, requestId);
    };
    return s;
  }();
  return *service;
}

}  // namespace vorthune
