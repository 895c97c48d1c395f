// The account service requests beyond signing in: account settings, server
// characters, clusters, worlds, the leaderboard and the admin grant.
#include <boost/json.hpp>

#include "net/account/account_session.h"
#include "save/character_save.h"
#include "save/local_stores.h"

namespace vorthune {

namespace {

namespace bj = boost::json;

// In microseconds, to compare with epochMicros: ten seconds between role checks.
constexpr int64_t kAdminRoleRecheckMicros = 10'000'000;
// 2'592'000 seconds are 30 days, used when the service names no readable deletion time. The LL
// suffix makes the product 64-bit, as it does not fit in 32 bits.
constexpr int64_t kAccountDeletionDelayMicros = 2'592'000LL * 1'000'000;

// Headers stay empty here: _sendAuthed takes that as its cue to add the login's, and sendBearer
// sets them itself. No body at all differs from an empty object, which would be sent as "{}".
AccountRequest accountCall(std::string method, std::string path, std::optional<bj::object> body = std::nullopt) {
  AccountRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  if (body) r.body = bj::serialize(*body);
  return r;
}

}  // namespace

// A clock that has been set takes precedence over the wall clock, so the role recheck and the
// deletion fallback follow it.
codec::WireTime AccountSession::currentTime() const { return clock ? clock() : wallClockNow(); }

// Looks only at the login in memory, so callers await ready() first; before that a stored login
// may not have been loaded.
void AccountSession::requireSignedIn(const char* failure) const {
  if (!isSignedIn()) throw AccountClientException(failure);
}

// Sends once with the current login's headers, replacing those already set. Unlike _sendAuthed it
// does not recheck or repeat after a 401, so callers deal with that status themselves. The request
// is taken by value and lives in this coroutine's frame while the send is pending.
engine::Future<AccountResponse> AccountSession::sendBearer(AccountRequest request) {
  request.headers = _authHeaders();
  co_return co_await sendOnce(request);
}

// Does not await ready() itself; callers do so before. The whole reply is read before a field
// changes, so a failed status or a type error leaves the earlier role, terms and block list in
// place.
engine::Future<void> AccountSession::_loadCompliance() {
  if (!isSignedIn()) co_return;
  AccountResponse r = co_await _sendAuthed([] { return accountCall("GET", "/account/compliance"); });
  const bj::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not load account settings.");
  const AccountCompliance c = AccountCompliance::fromJson(body);
  chatTermsAccepted = c.chatTermsAccepted;
  isAdmin = c.isAdmin;
  blockedNames = c.blockedNames;
  _host.blockedNamesChanged(blockedNames);
}

engine::Future<void> AccountSession::refreshCompliance() {
  co_await ready();
  co_await _loadCompliance();
}

// Meant to be called freely: it asks the service only for a signed-in player not yet known as
// admin, and at most once per recheck interval. Failures end here, and isAdmin then stays false.
engine::Future<void> AccountSession::ensureAdminRoleLoaded() {
  try {
    co_await ready();
  } catch (const std::exception&) {
  }
  if (!isSignedIn() || isAdmin) co_return;
  const codec::WireTime now = currentTime();
  // After a check at second 100, a call at 105 returns at once and one at 110 asks again.
  if (lastAdminRoleCheckAt && now.epochMicros - lastAdminRoleCheckAt->epochMicros < kAdminRoleRecheckMicros) co_return;
  // Stamped before the request, so calls made while it is pending are held off too, and a failed
  // check also counts.
  lastAdminRoleCheckAt = now;
  try {
    co_await _loadCompliance();
  } catch (const std::exception&) {
  }
}

// Loads the role anew instead of relying on isAdmin as it stands, since a refusal can come from a
// role not loaded yet. An empty `failed` means the load went through, and isAdmin then picks
// between the last two answers.
engine::Future<std::string> AccountSession::explainAdminRefusal() {
  co_await ready();
  if (!isSignedIn()) co_return "You are not signed in, so your account role cannot be checked.";
  const std::string host = base().host;
  std::string failed;
  try {
    co_await _loadCompliance();
  } catch (const AccountClientException& e) {
    failed = e.message();
  } catch (const std::exception& e) {
    failed = e.what();
  }
  if (!failed.empty()) co_return "Could not load your account role from " + host + ": " + failed;
  if (isAdmin) co_return "Your admin role from " + host + " has loaded now. Send the command again.";
  co_return "The account service at " + host + " has " + username.value_or("this account") +
      " as a player, not an admin.";
}

engine::Future<void> AccountSession::acceptChatTerms() {
  co_await ready();
  requireSignedIn("Account login required.");
  AccountResponse r = co_await sendBearer(accountCall("POST", "/account/chat-terms"));
  if (r.status != 200) throw accountClientError(r.status, r.headers, decodeAccountBody(r.body), "Could not save chat rules.");
  // Set only after the service has accepted, so a refused or failed request leaves the terms
  // unaccepted here.
  chatTermsAccepted = true;
}

engine::Future<void> AccountSession::blockCharacter(std::string characterName) {
  co_await ready();
  requireSignedIn("Account login required.");
  bj::object body;
  body["characterName"] = characterName;
  AccountRequest request = accountCall("POST", "/account/blocks", std::move(body));
  AccountResponse r = co_await sendBearer(std::move(request));
  if (r.status != 200)
    throw accountClientError(r.status, r.headers, decodeAccountBody(r.body), "Could not block that player.");
  // The list is read back from the service, not appended to here, so it holds the trimmed,
  // lower-case form and the host is told of it.
  co_await refreshCompliance();
}

engine::Future<void> AccountSession::reportChat(std::string channel, std::string characterName, std::string messageText) {
  co_await ready();
  requireSignedIn("Account login required.");
  bj::object body;
  body["characterName"] = characterName;
  body["channel"] = channel;
  body["messageText"] = messageText;
  AccountRequest request = accountCall("POST", "/account/chat-reports", std::move(body));
  AccountResponse r = co_await sendBearer(std::move(request));
  if (r.status != 200 && r.status != 201)
    throw accountClientError(r.status, r.headers, decodeAccountBody(r.body), "Could not report that message.");
}

engine::Future<codec::WireTime> AccountSession::deleteAccount(std::string password) {
  co_await ready();
  requireSignedIn("Account login required.");
  bj::object sent;
  sent["password"] = password;
  AccountRequest request = accountCall("POST", "/account/delete", std::move(sent));
  AccountResponse r = co_await sendBearer(std::move(request));
  const bj::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not delete the account.");
  std::optional<codec::WireTime> at;
  // A missing or unreadable time leaves `at` empty, and the 30-day fallback is used at the end.
  if (const bj::value* s = body.if_contains("scheduledAt"); s && s->is_string()) at = codec::readWireTime(s->as_string());
  // Read before the session is cleared, so the fallback counts from the service's answer and not
  // from the end of the storage work.
  const codec::WireTime now = currentTime();
  // Reached only after a 200; a wrong password or another failure throws earlier and keeps the
  // player signed in.
  co_await clearLocalSession();
  co_return at.value_or(codec::WireTime{now.epochMicros + kAccountDeletionDelayMicros});
}

engine::Future<std::vector<ServerCharacterSummary>> AccountSession::listCharacters() {
  co_await ready();
  if (!isSignedIn()) throw AccountSessionExpiredException();
  AccountResponse r = co_await _sendAuthed([] { return accountCall("GET", "/characters"); });
  const bj::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not load characters.");
  std::vector<ServerCharacterSummary> out;
  // One now for the whole list, so characters without a creation time all get the same one.
  const codec::WireTime now = currentTime();
  for (const bj::object* c : accountReplyObjects(body, "characters")) out.push_back(ServerCharacterSummary::fromJson(*c, now));
  co_return out;
}

// Ends in a throw on every path, so callers need no return after awaiting it. The login is cleared
// first, so whoever catches the expiry already finds the player signed out.
engine::Future<void> AccountSession::_sessionRejected() {
  co_await handleAuthRevoked();
  throw AccountSessionExpiredException();
}

engine::Future<ServerCharacterSummary> AccountSession::createCharacter(std::string name, bj::object sheet) {
  co_await ready();
  bj::object sent;
  sent["name"] = name;
  sent["sheet"] = std::move(sheet);
  AccountRequest request = accountCall("POST", "/characters", std::move(sent));
  AccountResponse r = co_await sendBearer(std::move(request));
  const bj::object body = decodeAccountBody(r.body);
  // A 401 ends the session at once; the request is not repeated.
  if (r.status == 401) co_await _sessionRejected();
  if (r.status == 409) {
    // Only a 409 whose error is exactly "name taken" gets its own exception, which is not an
    // AccountClientException and needs its own handler. Other conflicts fall through to the
    // general error below.
    const bj::value* code = body.if_contains("error");
    if (code && code->is_string() && code->as_string() == "name taken") throw CharacterNameTakenException();
  }
  if (r.status != 200 && r.status != 201) throw accountClientError(r.status, r.headers, body, "Could not create character.");
  // The reply object is itself the new character, not wrapped in a member.
  co_return ServerCharacterSummary::fromJson(body, currentTime());
}

engine::Future<void> AccountSession::deleteCharacter(std::string id) {
  co_await ready();
  // The id is encoded as one path segment, so a '/' in it cannot change which resource is
  // addressed.
  AccountResponse r = co_await sendBearer(accountCall("DELETE", "/characters/" + encodePathSegment(id)));
  if (r.status == 401) co_await _sessionRejected();
  // Any 2xx counts as deleted, such as a 204 without a body; the body is decoded only for the
  // error text.
  if (r.status < 200 || r.status > 299)
    throw accountClientError(r.status, r.headers, decodeAccountBody(r.body), "Could not delete character.");
}

engine::Future<std::vector<ClusterSummary>> AccountSession::listClusters() {
  co_await ready();
  // Goes to clusterListBase() instead of base() and needs no login. It carries no Authorization
  // header, which leaves sendReaching free to turn to a local service.
  AccountResponse r = co_await sendReaching(clusterListBase(), accountCall("GET", "/clusters"));
  // A service that has no cluster list counts as having no clusters, not as a failure.
  if (r.status == 404) co_return std::vector<ClusterSummary>{};
  const bj::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not load clusters.");
  std::vector<ClusterSummary> out;
  for (const bj::object* c : accountReplyObjects(body, "clusters")) out.push_back(ClusterSummary::fromJson(*c));
  co_return out;
}

void AccountSession::selectCluster(const ClusterSummary& cluster) {
  // The default cluster passes none, another one its own origin. The id is then stored without
  // waiting, and a failed write is not reported.
  _host.clusterSelected(cluster.origin());
  (void)_prefs.setString(kSelectedClusterKey, cluster.id);
}

engine::Future<std::vector<WorldSummary>> AccountSession::listWorlds() {
  co_await ready();
  if (!isSignedIn()) throw AccountSessionExpiredException();
  // A builder is passed instead of a finished request, so that _sendAuthed can make a fresh one if
  // it has to send again.
  AccountResponse r = co_await _sendAuthed([] { return accountCall("GET", "/worlds"); });
  const bj::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not load worlds.");
  std::vector<WorldSummary> out;
  for (const bj::object* w : accountReplyObjects(body, "worlds")) out.push_back(WorldSummary::fromJson(*w));
  co_return out;
}

engine::Future<std::vector<LeaderboardEntry>> AccountSession::fetchLeaderboard(LeaderboardQuery query) {
  co_await ready();
  AccountRequest request = accountCall("GET", "/leaderboard");
  request.query = query.toQueryParameters();
  // There is no sign-in check before this: without a token the request goes out without an
  // Authorization header, and a 401 is treated as a rejected session.
  AccountResponse r = co_await sendBearer(std::move(request));
  const bj::object body = decodeAccountBody(r.body);
  if (r.status == 401) co_await _sessionRejected();
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, "Could not load leaderboard.");
  std::vector<LeaderboardEntry> out;
  for (const bj::object* e : accountReplyObjects(body, "entries")) out.push_back(leaderboardEntryFromJson(*e));
  co_return out;
}

// Failures here are short codes in AdminVyreGrantException instead of finished player text. The
// caller's requestId is sent unchanged.
engine::Future<AdminVyreGrantReceipt> AccountSession::grantAdminVyreCoins(std::string characterName, int64_t amount,
                                                                        std::string requestId) {
  co_await ready();
  if (!isSignedIn()) throw AdminVyreGrantException("admin_only");
  bj::object sent;
  sent["characterName"] = characterName;
  sent["amount"] = amount;
  sent["requestId"] = requestId;
  AccountRequest request = accountCall("POST", "/admin/vyre-grant", std::move(sent));
  request.headers = _authHeaders();
  AccountResponse r;
  try {
    // Goes straight to the transport, not through sendReaching, so a grant is never moved to a
    // local service and an unreachable one can be given its own code.
    r = co_await _transport.send(base(), request);
  } catch (const AccountUnreachable&) {
    throw AdminVyreGrantException("admin_grantvyre_failed");
  }
  // The status is not judged here; fromResponse gets it together with the raw body.
  co_return AdminVyreGrantReceipt::fromResponse(r.status, r.body);
}

}  // namespace vorthune
