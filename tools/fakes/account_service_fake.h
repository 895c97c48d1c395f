#pragma once
// A small account service on 127.0.0.1, for the tests and for reaching the
// online pages from a local game: sign-in, characters, clusters, worlds,
// account settings, leaderboard, admin grant, the Vyre wallet and the gamble
// roll ledger, with the replies and error codes the game reads.
//
// It keeps no password and no token in the clear: passwords as salted
// SHA-256, tokens as SHA-256, bearer tokens compared in constant time. It
// logs nothing. Tests can queue a canned reply for the next request to a path.
#include <boost/json/object.hpp>
#include <boost/json/array.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account_store_file.h"
#include "gamble_ledger_file.h"
#include "loopback_server.h"
#include "sim/server/account_auth.h"

namespace fakes {

struct CannedReply {
  std::string method;  // "" matches any
  std::string path;
  ServedResponse response;
};

// A mailer that leaves each mail as a file of its own in `folder` (made when
// missing), for the operator of a local service to hand on; the folder and
// the files are the owner's alone, and no part of a file name comes from the
// mail.
std::function<void(const std::string& to, const std::string& text)> mailToFolder(std::filesystem::path folder);

class AccountServiceFake {
 public:
  explicit AccountServiceFake(LoopbackServerOptions options = {});
  ~AccountServiceFake();

  std::string origin() const { return _server->origin(); }
  int port() const { return _server->port(); }
  const std::filesystem::path& caFile() const { return _server->caFile(); }
  LoopbackServer& server() { return *_server; }

  // An account; returns its id. Role "admin" makes an admin.
  std::string addAccount(const std::string& username, const std::string& password, const std::string& email = "",
                         const std::string& role = "player", int64_t vyreCoins = 0);
  // A token for the account as login would issue it.
  std::string issueToken(const std::string& accountId);
  // From now on tokens are session tokens signed with the secret, as the
  // account service signs them for its world servers.
  void signTokensWith(std::string secret);
  void revokeAllTokens();
  // The account a token was issued to (by login, register or issueToken)
  // and not revoked since; what the relay fake admits. Any thread.
  std::optional<std::string> accountForToken(const std::string& token);
  // Where the mails of password resets go (none: nowhere, so no reset ever
  // completes). Called on the service's thread with the address and text.
  void mailWith(std::function<void(const std::string& to, const std::string& text)> mailer);
  static constexpr std::chrono::minutes kResetLifetime{60};
  void setClusters(boost::json::array clusters);
  void setWorlds(boost::json::array worlds);
  void setLeaderboard(boost::json::array entries);
  void queue(CannedReply reply);

  // The gamble roll ledger lives in this SQLite file from now on (at first
  // in memory): a service started again on the same file keeps the day's
  // claims. The day is the service's UTC day unless a test sets its own.
  void keepGambleLedgerIn(const std::string& path);
  // The accounts, their characters and the issued tokens live in this
  // SQLite file from now on (at first in memory only): what it holds is
  // loaded, in place of what the service had, and every change that a
  // request or a call makes is written before the reply goes out.
  void keepAccountsIn(const std::string& path);
  void setUtcDay(std::function<int64_t()> day);
  int64_t gambleRolls(const std::string& accountId, int64_t day);

  std::vector<ServedRequest> seen();
  int64_t vyreCoins(const std::string& accountId);
  boost::json::array characters(const std::string& accountId);
  // A character of the account as POST /characters makes it (the look and
  // starting weapon of `sheet` kept); returns its id.
  std::string addCharacter(const std::string& accountId, const std::string& name, const boost::json::object& sheet);

 private:
  struct PendingReset {
    std::string codeHash, salt, passwordHash;
    std::chrono::steady_clock::time_point expiresAt;
  };
  struct Account {
    std::string id, username, email, role = "player";
    std::string salt, passwordHash;
    bool chatTermsAccepted = false;
    std::vector<std::string> blockedNames;
    int64_t vyreCoins = 0;
    boost::json::array characters;
    std::map<std::string, boost::json::object> spends;  // request id -> receipt
    std::optional<std::string> deletionScheduledAt;
    std::optional<PendingReset> reset;
  };

  ServedResponse handle(const ServedRequest& request);
  boost::json::object newCharacter(Account& a, const std::string& name, const boost::json::object& sheet);
  ServedResponse route(const ServedRequest& request, const boost::json::object& body);
  std::optional<ServedResponse> routeOpen(const ServedRequest& request, const boost::json::object& body);
  ServedResponse leaderboard(const ServedRequest& request);
  ServedResponse requestReset(const boost::json::object& body);
  ServedResponse confirmReset(const std::string& code);
  std::optional<ServedResponse> routeAccount(Account& a, const ServedRequest& request, const boost::json::object& body);
  ServedResponse handedBackSheet(Account& a, const std::string& characterId, const boost::json::object& body);
  ServedResponse routeBilling(Account& a, const ServedRequest& request, const boost::json::object& body);
  Account* bearer(const ServedRequest& request);
  Account* ownerOf(const std::string& token);
  Account* byName(const std::string& username);
  Account* byCharacterName(const std::string& name);
  std::string hashPassword(const std::string& salt, const std::string& password) const;
  std::string newToken(const std::string& accountId) const;
  // "acc-", "chr-": the next id of that kind, never one given before.
  std::string newId(const char* kind);
  // Writes the changes to the store, if there is one.
  void keep();
  static boost::json::object accountRecord(const Account& a);
  static Account accountFromRecord(const std::string& id, const boost::json::object& record);

  std::mutex _m;
  std::map<std::string, Account> _accounts;  // by id
  std::vector<std::pair<std::string, std::string>> _tokenHashes;  // hash -> account id
  boost::json::array _clusters, _worlds, _leaderboard;
  std::deque<CannedReply> _canned;
  std::vector<ServedRequest> _seen;
  int64_t _nextId = 1;
  std::string _idTag;  // the store's; none in memory
  std::unique_ptr<AccountStoreFile> _store;
  std::unique_ptr<vorthune::AccountAuth> _signer;
  std::unique_ptr<GambleLedgerFile> _gambleLedger;
  std::function<int64_t()> _utcDay;
  std::function<void(const std::string&, const std::string&)> _mailer;
  std::unique_ptr<LoopbackServer> _server;
};

}  // namespace fakes
