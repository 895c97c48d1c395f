/*
 * Keeps the player's login in memory and in storage, and sends the requests that depend on it.
 * ready() loads the saved state once, and the public requests await it before they use the token.
 * A request runs from sendOnce to sendReaching, which may move to a service on this machine;
 * _sendAuthed adds a session check and one repeat after a 401. Signing in and out change the
 * fields first and then go through _persistAuth, so memory is ahead of storage and listeners hear
 * of the change even when storing fails.
 */
#include "net/account/account_session.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "save/local_stores.h"

namespace vorthune {

namespace {

engine::Future<void> delayMs(int64_t ms) {
  engine::Completer<void> done;
  // The timer holds its own copy of the completer, since this function returns long before the
  // timer fires.
  engine::Executor::current().addTimer(engine::milliseconds(ms), [done] { done.complete(); });
  return done.future();
}

// Null counts as absent, while another type throws and so fails the sign-in that reads it.
std::optional<std::string> textMember(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw AccountReplyTypeError(std::string("account reply \"") + key + "\" is not text");
  return std::string(v->as_string());
}

// Carries no Authorization header, so sign-in, registration and password reset remain eligible for
// localServiceInstead.
AccountRequest jsonPost(std::string path, boost::json::object body) {
  AccountRequest r;
  r.method = "POST";
  r.path = std::move(path);
  r.headers = {{"Content-Type", "application/json"}};
  r.body = vorthune::json::serialize(body);
  return r;
}

constexpr std::string_view kLoginFailed = "Login failed.";
constexpr std::string_view kCreateFailed = "Account creation failed.";
constexpr std::string_view kResetFailed = "Could not reset password.";

AccountRequest loginRequest(const std::string& user, const std::string& password) {
  return jsonPost("/auth/login", {{"username", user}, {"password", password}});
}
AccountRequest registerRequest(const std::string& user, const std::string& password, const std::string& email) {
  return jsonPost("/auth/register", {{"username", user}, {"password", password}, {"email", email}});
}
AccountRequest resetRequest(const std::string& user, const std::string& email, const std::string& password) {
  return jsonPost("/auth/reset-password", {{"username", user}, {"email", email}, {"password", password}});
}

}  // namespace

// Only a clear refusal rejects the session: a 401, a 403, or a 200 whose "valid" is false. A 200
// without a readable boolean counts as valid. Other statuses, such as 500, say nothing about the
// login and give unknown, which must not sign the player out.
AccountSessionCheck accountSessionCheckOf(const AccountResponse& response) {
  if (response.status == 200) {
    const boost::json::object body = decodeAccountBody(response.body);
    const boost::json::value* valid = body.if_contains("valid");
    return valid && valid->is_bool() && !valid->as_bool() ? AccountSessionCheck::rejected : AccountSessionCheck::valid;
  }
  if (response.status == 401 || response.status == 403) return AccountSessionCheck::rejected;
  return AccountSessionCheck::unknown;
}

AccountSession::AccountSession(engine::Preferences& prefs, AuthCredentialStorage& credentials,
                               AccountHttpTransport& transport, AccountSessionHost& host)
    : _prefs(prefs), _credentials(credentials), _transport(transport), _host(host) {}

AccountHeaders AccountSession::_authHeaders() const {
  AccountHeaders h;
  if (token) h.emplace_back("Authorization", "Bearer " + *token);
  h.emplace_back("Content-Type", "application/json");
  return h;
}

// The first call starts the load and later ones share its future, so pages that ask at the same
// time wait for one load.
engine::Future<void> AccountSession::ready() {
  if (!_ready) _ready = _load();
  return *_ready;
}

engine::Future<void> AccountSession::_load() {
  // A host named for this run wins over the stored one and is not written back here.
  apiHost =
      runApiHost ? parseAccountApiHost(*runApiHost) : _prefs.getString(kApiHostKey).value_or(kDefaultAccountApiHost);
  rememberLogin = _prefs.getBool(kRememberLoginKey).value_or(true);
  rememberedUsername = rememberLogin ? _prefs.getString(kRememberedUsernameKey) : std::nullopt;
  // Runs before the read below, so credentials it moves are found in this same start.
  co_await migrateLegacyAuthFromSharedPreferences(_prefs, _credentials);
  // A keyring that cannot be read holds no login this run: the player signs
  // in, and the sign-ins after do not wait on it again.
  AuthCredentials stored;
  engine::SecureStorageBackend* keyring = _credentials.keyring();
  if (!keyring || !keyring->foundMissing) {
    try {
      stored = co_await _credentials.read();
    } catch (const std::exception& e) {
      if (keyring) keyring->foundMissing = e.what();
    }
  }
  // Token and account id are taken together or not at all. The user name is kept either way, so it
  // can still fill in rememberedUsername below.
  if (stored.isLoggedIn()) {
    token = stored.token;
    accountId = stored.accountId;
  } else {
    token.reset();
    accountId.reset();
  }
  username = stored.username;
  if (!rememberedUsername && rememberLogin) rememberedUsername = stored.username;
}

// base() is worked out at each call, so a request follows a change of cluster or service made
// since the last one.
engine::Future<AccountResponse> AccountSession::sendOnce(const AccountRequest& request) {
  return sendReaching(base(), request);
}

// Gives the local service to try after target did not answer, or none as soon as one condition
// fails: the built-in service must be both in use and the target, the request must carry no token,
// and the local address must be a loopback one.
std::optional<AccountBase> AccountSession::localServiceInstead(const AccountBase& target,
                                                               const AccountRequest& request) const {
  const std::optional<std::string> builtIn = _host.defaultClusterOrigin();
  if (!builtIn || _host.publicOrigin() != builtIn) return std::nullopt;  // none, or a chosen cluster's
  if (!(target == accountApiBase(apiHost, builtIn))) return std::nullopt;
  // A token the built-in service issued is for it alone; a sign-in or the
  // cluster list finds the local service first.
  for (const auto& [name, value] : request.headers)
    if (name == "Authorization") return std::nullopt;
  // Only this machine's: a password meant for the built-in service never
  // goes to another host because that one did not answer.
  AccountBase local = accountApiBase(apiHost, std::nullopt);
  if (local.host != "127.0.0.1" && local.host != "::1") return std::nullopt;
  return local;
}

// Both parameters are taken by value, because they are used again after the first send has
// suspended this frame.
engine::Future<AccountResponse> AccountSession::sendReaching(AccountBase target, AccountRequest request) {
  // The session may be destroyed while a send is pending. Once _alive has expired no member may be
  // touched, so it is tested after each wait that is followed by member use; after the last send
  // only local values are read.
  const std::weak_ptr<bool> alive = _alive;
  try {
    co_return co_await _transport.send(target, request);
  } catch (const AccountUnreachable&) {
  }
  // The transport's own text may name the request; the player gets ours.
  const std::string unreachable = accountServerUnreachableMessage(target.host);
  if (alive.expired()) throw AccountClientException(unreachable);
  const std::optional<AccountBase> local = localServiceInstead(target, request);
  if (!local) throw AccountClientException(unreachable);
  // Asked first with a request that carries nothing of the player's.
  AccountRequest probe;
  probe.path = "/clusters";
  // A reply of any status counts as an answer; only AccountUnreachable means that nobody is there.
  bool answers = true;
  try {
    (void)co_await _transport.send(*local, probe);
  } catch (const AccountUnreachable&) {
    answers = false;
  }
  if (!answers || alive.expired()) throw AccountClientException(unreachable);
  // Changed only after the probe was answered, so a machine without a local service keeps its
  // earlier setting. serviceInUse() reads this flag.
  _servesLocally = true;
  _host.localServiceChosen(*local);
  try {
    // Only now does the real request, which may hold a password, go to the local service.
    co_return co_await _transport.send(*local, request);
  } catch (const AccountUnreachable&) {
  }
  throw AccountClientException(accountServerUnreachableMessage(local->host));
}

AccountServiceInUse AccountSession::serviceInUse() const {
  using Source = AccountServiceInUse::Source;
  // The sources are tried in order of precedence: a public origin, then the local service found in
  // this run, then the host named for the run. The plain setting remains when none of them
  // applies.
  Source source = Source::hostSetting;
  if (_host.publicOrigin()) source = Source::publicOrigin;
  else if (_servesLocally) source = Source::thisMachine;
  else if (runApiHost && parseAccountApiHost(*runApiHost) == apiHost) source = Source::namedForRun;
  return {source, base().toString()};
}

// Without a login the answer is rejected and nothing is sent. An unreachable service gives
// unknown, so an outage is not mistaken for a revoked login. ready() is not awaited here; callers
// have already done so.
engine::Future<AccountSessionCheck> AccountSession::_checkSession(int64_t delay) {
  if (!isSignedIn()) co_return AccountSessionCheck::rejected;
  if (delay > 0) co_await delayMs(delay);
  AccountRequest r;
  r.path = "/auth/validate";
  r.headers = _authHeaders();
  try {
    AccountResponse response = co_await sendOnce(r);
    co_return accountSessionCheckOf(response);
  } catch (const AccountClientException&) {
    co_return AccountSessionCheck::unknown;
  }
}

engine::Future<AccountSessionCheck> AccountSession::checkSession() {
  co_await ready();
  co_return co_await _checkSession(0);
}

engine::Future<bool> AccountSession::signOutIfRejected() {
  // Named first: a temporary future compared inside the condition is gone
  // before it resumes this frame.
  auto checked = checkSession();
  const AccountSessionCheck check = co_await checked;
  // Unknown also returns false: while the service is down the player stays signed in.
  if (check != AccountSessionCheck::rejected) co_return false;
  co_await handleAuthRevoked();
  co_return true;
}

// Repeats a request once if its 401 may have been a passing one. A 401, then a valid check, then a
// 200 returns that 200; a 401, a valid check and another 401 signs the player out, as does a
// rejected check. The builder may therefore run twice and must give an equivalent request each
// time.
engine::Future<AccountResponse> AccountSession::_sendAuthed(std::function<AccountRequest()> build) {
  if (!isSignedIn()) throw AccountSessionExpiredException();
  // Each send carries the headers of the login as it is at that moment.
  auto authed = [this, &build] {
    AccountRequest r = build();
    // Headers set by the builder are kept as they are; only an empty list is filled in.
    if (r.headers.empty()) r.headers = _authHeaders();
    return r;
  };
  const AccountRequest firstRequest = authed();
  AccountResponse first = co_await sendOnce(firstRequest);
  if (first.status != 401) co_return first;
  const AccountSessionCheck check = co_await _checkSession(kSessionRecheckDelayMs);
  // The login could not be judged, so it is kept and the player is told that the service is
  // unreachable.
  if (check == AccountSessionCheck::unknown) {
    throw AccountClientException(accountServerUnreachableMessage(base().host));
  }
  if (check == AccountSessionCheck::valid) {
    const AccountRequest again = authed();
    AccountResponse second = co_await sendOnce(again);
    if (second.status != 401) co_return second;
  }
  co_await handleAuthRevoked();
  throw AccountSessionExpiredException();
}

// All three texts are read before one is assigned, so a wrong type throws with the earlier login
// still whole.
void AccountSession::applySignIn(const boost::json::object& body, bool readChatTerms) {
  auto t = textMember(body, "token");
  auto a = textMember(body, "accountId");
  auto u = textMember(body, "username");
  token = std::move(t);
  accountId = std::move(a);
  username = std::move(u);
  const boost::json::value* terms = body.if_contains("chatTermsAccepted");
  // Registration passes false for readChatTerms, so a new account starts with the terms unaccepted
  // whatever the reply says.
  chatTermsAccepted = readChatTerms && terms && terms->is_bool() && terms->as_bool();
}

engine::Future<void> AccountSession::login(std::string user, std::string password) {
  co_await ready();
  const AccountRequest request = loginRequest(user, password);
  AccountResponse r = co_await sendOnce(request);
  const boost::json::object body = decodeAccountBody(r.body);
  if (r.status != 200) throw accountClientError(r.status, r.headers, body, kLoginFailed);
  // The token must be in place before the two steps below: _keepSignIn stores it, and
  // _loadCompliance sends it.
  applySignIn(body, true);
  co_await _keepSignIn();
  try {
    co_await _loadCompliance();
  } catch (const std::exception&) {
    // The settings load again when a page needs them.
  }
}

engine::Future<void> AccountSession::registerAccount(std::string user, std::string password, std::string email) {
  co_await ready();
  const AccountRequest request = registerRequest(user, password, email);
  AccountResponse r = co_await sendOnce(request);
  const boost::json::object body = decodeAccountBody(r.body);
  if (r.status != 200 && r.status != 201) throw accountClientError(r.status, r.headers, body, kCreateFailed);
  applySignIn(body, false);
  co_await _keepSignIn();
}

engine::Future<void> AccountSession::_keepSignIn() {
  // The server has signed the account in (and a registration has made it):
  // a keyring that cannot keep the login now (a prompt not answered in
  // time, no default collection) costs only the remembering, never the
  // sign-in, or a retry would meet "That username is already taken.".
  rememberProblem.reset();
  std::optional<std::string> problem;
  // The name is written first. If that fails, _persistAuth is skipped with its call to the
  // listeners, and the call at the end of this method reaches them instead.
  try {
    co_await _rememberUsername();
    co_await _persistAuth();
  } catch (const std::exception& e) {
    problem = e.what();
  }
  // Found missing earlier in this run, it was not asked again.
  if (!problem) problem = keyringFoundMissing();
  if (!problem) co_return;
  rememberProblem = "Signed in, but this device could not remember the login (" + *problem + "). " + kRememberLoginFix;
  // _persistAuth may have told the listeners already, but before rememberProblem was set; this
  // call lets them show it.
  notifyAuthChanges();
}

std::optional<std::string> AccountSession::keyringFoundMissing() {
  const engine::SecureStorageBackend* keyring = _credentials.keyring();
  return keyring ? keyring->foundMissing : std::nullopt;
}

// Changes neither the login in memory nor the stored one; the player signs in afterwards with the
// new password.
engine::Future<void> AccountSession::resetPassword(std::string email, std::string newPassword, std::string user) {
  co_await ready();
  const AccountRequest request = resetRequest(user, email, newPassword);
  AccountResponse r = co_await sendOnce(request);
  if (r.status != 200) throw accountClientError(r.status, r.headers, decodeAccountBody(r.body), kResetFailed);
}

// The service is told first, while the token still exists to name the session; the local login is
// cleared whatever came of that.
engine::Future<void> AccountSession::logout(bool leaveGame) {
  co_await ready();
  if (token) {
    AccountRequest r;
    r.method = "POST";
    r.path = "/auth/logout";
    r.headers = _authHeaders();
    try {
      co_await sendOnce(r);
    } catch (const std::exception&) {
      // The service being down never keeps a player signed in.
    }
  }
  co_await clearLocalSession(leaveGame, true);
}

// The fields are emptied and the host is told before storage is touched, so _persistAuth finds no
// login and clears the stored one, and its listeners already see the player signed out.
engine::Future<void> AccountSession::clearLocalSession(bool clearClientState, bool forgetLogin) {
  if (forgetLogin) co_await _forgetRememberedUsername();
  token.reset();
  accountId.reset();
  username.reset();
  chatTermsAccepted = false;
  isAdmin = false;
  // Without this, the next account to sign in could wait up to ten seconds for its first role
  // check.
  lastAdminRoleCheckAt.reset();
  blockedNames.clear();
  _host.blockedNamesChanged(blockedNames);
  _host.signedOut();
  co_await _persistAuth();
  if (clearClientState) co_await _host.clearAccountBoundClientState();
}

// Unlike logout, this keeps the remembered user name, because the player did not ask to leave.
engine::Future<void> AccountSession::handleAuthRevoked() { return clearLocalSession(true, false); }

engine::Future<void> AccountSession::_writeAuth() {
  // A keyring found missing in this run is not waited on again (each call
  // to one that never answers costs its whole time limit).
  engine::SecureStorageBackend* keyring = _credentials.keyring();
  if (keyring && keyring->foundMissing) co_return;
  try {
    // Named first: a braced temporary inside co_await trips GCC 12.
    if (rememberLogin && isSignedIn()) {
      AuthCredentials login{token, accountId, username};
      co_await _credentials.write(std::move(login));
    } else {
      co_await _credentials.clear();
    }
  } catch (const std::exception& e) {
    // Noted so that later calls return early, then passed on so that this caller can report it.
    if (keyring) keyring->foundMissing = e.what();
    throw;
  }
  if (keyring) keyring->foundMissing.reset();
}

void AccountSession::notifyAuthChanges() {
  for (const auto& listener : authChanges) listener();
}

// The failure is held back until the listeners have run: the login in memory has changed whether
// or not it could be stored.
engine::Future<void> AccountSession::_persistAuth() {
  std::exception_ptr failed;
  try {
    co_await _writeAuth();
  } catch (...) {
    failed = std::current_exception();
  }
  notifyAuthChanges();
  if (failed) std::rethrow_exception(failed);
}

// With remembering off, or no name in the sign-in reply, a name kept from an earlier login is
// removed instead of left behind.
engine::Future<void> AccountSession::_rememberUsername() {
  if (rememberLogin && username) {
    rememberedUsername = username;
    co_await requireWritten(_prefs.setString(kRememberedUsernameKey, *username), "the user name");
  } else {
    co_await _forgetRememberedUsername();
  }
}

engine::Future<void> AccountSession::_forgetRememberedUsername() {
  rememberedUsername.reset();
  co_await requireWritten(_prefs.remove(kRememberedUsernameKey), "the user name");
}

engine::Future<void> AccountSession::setRememberLogin(bool remember) {
  co_await ready();
  rememberLogin = remember;
  // Stored before the keyring is touched, so the choice survives a keyring failure.
  co_await requireWritten(_prefs.setBool(kRememberLoginKey, remember), "the sign-in choice");
  if (!remember) co_await _forgetRememberedUsername();
  // A keyring that fails here is noted and told with the sign-in that
  // follows; the choice itself is kept.
  try {
    // Calls _writeAuth directly, not _persistAuth, since the login itself is unchanged and
    // listeners have nothing to hear. Turning the choice on while signed in stores the current
    // login; turning it off clears the stored one.
    co_await _writeAuth();
  } catch (const std::exception&) {
  }
}

engine::Future<void> AccountSession::setApiHost() {
  co_await ready();
  // Takes the host named for this run, or the default when there is none, and stores it over the
  // earlier one, so later runs start from it.
  apiHost = parseAccountApiHost(runApiHost.value_or(kDefaultAccountApiHost));
  co_await requireWritten(_prefs.setString(kApiHostKey, apiHost), "the account host");
}

}  // namespace vorthune
