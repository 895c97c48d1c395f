#pragma once
// The game's client of the account service: the signed-in state, the stored
// login, the base and headers of every request, and the rule by which a 401
// is re-validated and then sent once more or ends the local session.
//
// The token is a secret: it travels only in the Authorization header and the
// keyring, and no text this class produces (errors, diagnostics) carries it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/account/account_api_base.h"
#include "net/account/account_errors.h"
#include "net/account/account_records.h"
#include "net/account/account_wallet.h"
#include "sim/admin/admin_vyre_grant.h"
#include "net/account/auth_credentials.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"

namespace vorthune {

struct AccountRequest {
  std::string method = "GET";
  std::string path;  // begins with "/"; ids in it path-encoded
  std::vector<std::pair<std::string, std::string>> query;
  AccountHeaders headers;
  std::optional<std::string> body;
  // Shorter than the client's default where a hang would stall play (the
  // wallet and the gamble ledger).
  std::optional<engine::Duration> timeout;
};

struct AccountResponse {
  int status = 0;
  AccountHeaders headers;
  std::string body;
};

// The service could not be reached (refused, TLS or name failure, time limit).
struct AccountUnreachable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sends one request to the base; fails with AccountUnreachable when the
// service cannot be reached. The HTTPS client implements it.
class AccountHttpTransport {
 public:
  virtual ~AccountHttpTransport() = default;
  virtual engine::Future<AccountResponse> send(const AccountBase& base, const AccountRequest& request) = 0;
};

// Where the account service a run signs in to comes from, for the sign-in
// page to say: the public origin (built in, or a chosen cluster's), the one
// named for the run (--account-service), this machine's (found when the
// built-in one did not answer), or the account host setting.
struct AccountServiceInUse {
  enum class Source { publicOrigin, namedForRun, thisMachine, hostSetting };
  Source source = Source::hostSetting;
  std::string origin;
};

// The client program around the session: the origins it reaches, and what a
// sign-out, a cluster choice or a block list changes there. The client's
// composition implements it.
class AccountSessionHost {
 public:
  // The public origin in use (selected cluster, else built in), if any.
  virtual std::optional<std::string> publicOrigin() = 0;
  // The built-in default origin the cluster list is asked of, if any.
  virtual std::optional<std::string> defaultClusterOrigin() = 0;
  // The account-bound clean-up: world marker, sim session, co-op, save session.
  virtual engine::Future<void> clearAccountBoundClientState() = 0;
  // A local sign-out: forget the selected cluster origin.
  virtual void signedOut() = 0;
  // A cluster was chosen: its origin (none for the default cluster) is the
  // public origin from now on.
  virtual void clusterSelected(std::optional<std::string> origin) = 0;
  // The blocked player names came back from the service (none after a sign-out).
  virtual void blockedNamesChanged(const std::vector<std::string>& names) = 0;
  // The built-in origin did not answer and the account service on this
  // machine (the host setting on the loopback) did: it serves the run from
  // now on, and the host stops using the built-in origin.
  virtual void localServiceChosen(const AccountBase& local) = 0;

  virtual ~AccountSessionHost() = default;
};

enum class AccountSessionCheck { valid, rejected, unknown };
AccountSessionCheck accountSessionCheckOf(const AccountResponse& response);

class AccountSession {
 public:
  static constexpr const char* kApiHostKey = "account_api_host_v1";
  static constexpr const char* kRememberLoginKey = "remember_login_v1";
  static constexpr const char* kRememberedUsernameKey = "remembered_username_v1";
  static constexpr int64_t kSessionRecheckDelayMs = 1000;
  static constexpr const char* kSelectedClusterKey = "selected_cluster_v1";

  AccountSession(engine::Preferences& prefs, AuthCredentialStorage& credentials, AccountHttpTransport& transport,
                 AccountSessionHost& host);
  AccountSession(const AccountSession&) = delete;
  AccountSession& operator=(const AccountSession&) = delete;

  // Told after every store or clear of the login.
  std::vector<std::function<void()>> authChanges;
  // The wall clock (tests pin it).
  std::function<codec::WireTime()> clock;
  // The account host named for this run (the game's --account-service):
  // the host setting starts as it and `setApiHost` puts it back to it.
  std::optional<std::string> runApiHost;

  engine::Future<void> ready();
  engine::Future<void> login(std::string username, std::string password);
  engine::Future<void> registerAccount(std::string username, std::string password, std::string email);
  engine::Future<void> resetPassword(std::string email, std::string newPassword, std::string username);
  engine::Future<void> logout(bool leaveGame = true);
  engine::Future<void> setRememberLogin(bool remember);
  engine::Future<void> setApiHost();
  engine::Future<AccountSessionCheck> checkSession();
  engine::Future<bool> signOutIfRejected();
  engine::Future<void> handleAuthRevoked();
  engine::Future<void> clearLocalSession(bool clearClientState = true, bool forgetLogin = true);

  // Account settings, characters, clusters, worlds, leaderboard, admin grant.
  engine::Future<void> refreshCompliance();
  engine::Future<void> ensureAdminRoleLoaded();
  engine::Future<std::string> explainAdminRefusal();
  engine::Future<void> acceptChatTerms();
  engine::Future<void> blockCharacter(std::string characterName);
  engine::Future<void> reportChat(std::string channel, std::string characterName, std::string messageText);
  // When the deletion takes effect (UTC); the local session ends.
  engine::Future<codec::WireTime> deleteAccount(std::string password);
  engine::Future<std::vector<ServerCharacterSummary>> listCharacters();
  engine::Future<ServerCharacterSummary> createCharacter(std::string name, boost::json::object sheet);
  engine::Future<void> deleteCharacter(std::string id);
  engine::Future<std::vector<ClusterSummary>> listClusters();
  void selectCluster(const ClusterSummary& cluster);
  engine::Future<std::vector<WorldSummary>> listWorlds();
  engine::Future<std::vector<LeaderboardEntry>> fetchLeaderboard(LeaderboardQuery query);
  engine::Future<AdminVyreGrantReceipt> grantAdminVyreCoins(std::string characterName, int64_t amount,
                                                            std::string requestId);
  // The Vyre wallet and the gamble roll ledger.
  engine::Future<AccountVyreWalletState> fetchVyreWallet();
  engine::Future<AccountVyreSpendReceipt> spendVyreCoins(boost::json::object body);
  engine::Future<GambleRollClaim> gambleRoll(boost::json::object body);

  // The 401 rule around a request built afresh for every send.
  engine::Future<AccountResponse> _sendAuthed(std::function<AccountRequest()> build);

  bool isSignedIn() const { return token && accountId; }
  AccountServiceInUse serviceInUse() const;
  AccountBase base() const { return accountApiBase(apiHost, _host.publicOrigin()); }
  // The cluster list lives on the built-in origin, whichever cluster is selected.
  AccountBase clusterListBase() const { return accountApiBase(apiHost, _host.defaultClusterOrigin()); }
  AccountHeaders _authHeaders() const;

  std::string apiHost = kDefaultAccountApiHost;
  std::optional<std::string> token, accountId, username;
  bool chatTermsAccepted = false;
  bool rememberLogin = true;
  // Why the last sign-in is not remembered on this device, when it is not,
  // with the way to mend it.
  std::optional<std::string> rememberProblem;
  static constexpr const char* kRememberLoginFix =
      "To stay signed in, unlock or start the desktop keyring (a login keyring, as a desktop session has) and "
      "start the game again.";
  // Why the keyring was found missing in this run, if it was.
  std::optional<std::string> keyringFoundMissing();
  std::optional<std::string> rememberedUsername;
  bool isAdmin = false;
  std::vector<std::string> blockedNames;
  std::optional<codec::WireTime> lastAdminRoleCheckAt;

 private:
  engine::Future<void> _load();
  engine::Future<AccountResponse> sendOnce(const AccountRequest& request);
  // One request to `target`; when that is the built-in origin and it does
  // not answer, to the local service instead if it answers (see
  // the host's `localServiceChosen`). An unreachable service fails with the
  // player's text.
  engine::Future<AccountResponse> sendReaching(AccountBase target, AccountRequest request);
  std::optional<AccountBase> localServiceInstead(const AccountBase& target, const AccountRequest& request) const;
  engine::Future<AccountSessionCheck> _checkSession(int64_t delayMs);
  engine::Future<void> _persistAuth();
  // Remembers a fresh sign-in; a failure only fills `rememberProblem`.
  engine::Future<void> _keepSignIn();
  engine::Future<void> _writeAuth();
  engine::Future<void> _rememberUsername();
  engine::Future<void> _forgetRememberedUsername();
  void applySignIn(const boost::json::object& body, bool readChatTerms);
  void notifyAuthChanges();
  codec::WireTime currentTime() const;
  void requireSignedIn(const char* failure) const;
  engine::Future<AccountResponse> sendBearer(AccountRequest request);
  engine::Future<void> _loadCompliance();
  engine::Future<void> _sessionRejected();
  engine::Future<boost::json::object> _vyreWalletRequest(std::string method, std::string path,
                                                         std::optional<boost::json::object> body);

  engine::Preferences& _prefs;
  AuthCredentialStorage& _credentials;
  AccountHttpTransport& _transport;
  AccountSessionHost& _host;
  std::optional<engine::Future<void>> _ready;
  // Goes with the session: a request that fails after that (its transport
  // closed under it) looks for no other service.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  bool _servesLocally = false;  // this machine's service stood in for the built-in one
};

}  // namespace vorthune
