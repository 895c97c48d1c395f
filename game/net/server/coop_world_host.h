#pragma once
// One player's program hosts a world for up to four: a server with one shard
// named "coop", stepped by a 50 ms ticker, its players joined through
// in-process links (the host as owner "local", each guest under its relay
// peer id). Only holders of a token signed by this world's own secret get
// in; the secret is drawn at construction and never leaves memory.
//
// The co-op trust model: a guest brings its own sheet. It is size-checked,
// read once by the codec (a sheet that cannot become an actor is refused)
// and normalised; derived values, admin rights and invisibility are never
// taken from it, and the co-op shard has no admins.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/world_sim_log.h"
#include "sim/quests/quest_import.h"
#include "net/gamble_coordinator.h"
#include "net/server/sim_server.h"
#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/ground_loot_ledger.h"
#include "save/kept_party_ledger.h"
#include "save/marketplace_store.h"
#include "save/trade_transaction_store.h"
#include "sim/step/fixed_step_accumulator.h"

namespace vorthune {

struct CoopRegistration {
  std::string characterId;
  std::string token;
};

class CoopRegistrationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ticker's arithmetic: elapsed time into at most 10 steps of 0.05 s per
// firing; after a long stall the backlog is dropped, not replayed.
class CoopTicker {
 public:
  static constexpr int kMaxStepsPerFiring = 10;
  // Runs `step` for every step due at `nowMicros`; the number run.
  int fire(int64_t nowMicros, const std::function<void()>& step);
  double carried() const { return _accumulator.accumulated(); }

 private:
  FixedStepAccumulator _accumulator{FixedStepAccumulator::kWorldStepSeconds};
  int64_t _lastMicros = 0;
};

// The stand-in for the account service: the token signer and the stores.
class CoopAccountService {
 public:
  static constexpr size_t kMaxSheetCharacters = 524288;
  // `sheetFile` empty: sheets in memory only.
  CoopAccountService(CoopCharacterSheetStore::SavedCallback onSaved, const std::string& sheetFile);
  // `mirroredRevision`: the revision of this world's sheet the player's own
  // save last took; a stored sheet newer than it is kept, as when resuming.
  CoopRegistration registerCharacter(const std::string& characterId, const std::string& name, bool resume,
                                     const boost::json::object& sheet,
                                     std::optional<int64_t> mirroredRevision = std::nullopt);
  // This world's own id, kept in its file (a world in memory draws one).
  const std::string& worldId() const { return _worldId; }
  static std::string accountIdFor(const std::string& characterId) { return "coop-" + characterId; }

  AccountAuth& auth() { return *_auth; }
  CoopCharacterSheetStore& sheets() { return *_sheets; }
  MemoryCharacterLeaseStore& leases() { return _leases; }
  ShardAccountServices& services() { return _services; }
  // The world's account stashes and coin balances: beside the sheet file,
  // or in memory with the sheets.
  AccountStashStore& stashes() { return *_stashes; }
  const std::shared_ptr<MemoryGambleRollLedger>& gambleLedger() const { return _gambleLedger; }
  // The world's auction house, settled in the sheets and stashes above.
  MarketplaceStore& marketplace() { return *_market; }
  // Finished trades, both sheets in one commit.
  TradeTransactionStore& trades() { return *_trades; }
  // The ground of the world's floors beside the sheet file; none in memory.
  GroundLootLedger* ground() { return _ground.get(); }
  // The world's parties beside the sheet file, as a world server keeps its own; none in memory.
  KeptPartyLedger* parties() { return _parties.get(); }

 private:
  std::unique_ptr<AccountAuth> _auth;
  std::unique_ptr<CoopCharacterSheetStore> _sheets;
  MemoryCharacterLeaseStore _leases;
  UnavailableShardServices _services;
  std::unique_ptr<AccountStashStore> _stashes;
  // The account-wide gamble count, kept as long as the stashes.
  std::shared_ptr<MemoryGambleRollLedger> _gambleLedger = std::make_shared<MemoryGambleRollLedger>();
  std::unique_ptr<MarketplaceStore> _market;
  std::unique_ptr<TradeTransactionStore> _trades;
  std::unique_ptr<GroundLootLedger> _ground;
  std::unique_ptr<KeptPartyLedger> _parties;
  std::string _worldId;
};

// One co-op player's link: a hello must name the character registered for
// it; anything else goes to the server.
class CoopClientLink {
 public:
  CoopClientLink(SimServer::Link link, std::string characterId, SimSend send)
      : _link(std::move(link)), _characterId(std::move(characterId)), _send(std::move(send)) {}
  void receive(const boost::json::object& message, size_t bytes = 0);
  // A message as the relay hands it over: more than 64 KiB is dropped and logged.
  void receiveText(std::string_view text);
  void close() { _link.close(); }
  bool isClosed() const { return _link.isClosed(); }
  const std::string& characterId() const { return _characterId; }

 private:
  SimServer::Link _link;
  std::string _characterId;
  SimSend _send;
};

class CoopWorldHost {
 public:
  static constexpr int64_t kMaxPlayers = 4;
  static constexpr int64_t kTickerMs = 50;
  // The owner under which the host registers and connects its own character.
  static constexpr std::string_view kHostOwnerId = "local";
  struct Options {
    // One SQLite file per co-op world; empty keeps sheets in memory.
    std::string sheetFile;
    std::function<int64_t()> now;  // UTC milliseconds for the shard (none: the system clock)
  };

  CoopWorldHost(CoopWorldContent content, CoopCharacterSheetStore::SavedCallback onSaved, WorldRates rates,
                Options options = {});
  ~CoopWorldHost();
  CoopWorldHost(const CoopWorldHost&) = delete;
  CoopWorldHost& operator=(const CoopWorldHost&) = delete;

  void start();
  bool running() const { return _server != nullptr && !_stopping; }
  CoopRegistration registerCharacter(const std::string& characterId, const std::string& name,
                                     const std::string& ownerId, const boost::json::object& sheet,
                                     bool resume = false, std::optional<int64_t> mirroredRevision = std::nullopt);
  std::shared_ptr<CoopClientLink> connect(std::function<void()> onClosed, const std::string& ownerId, SimSend send);
  std::optional<std::string> characterFor(const std::string& ownerId) const;
  std::optional<std::string> ownerOf(const std::string& characterId) const;
  void releaseOwner(const std::string& ownerId);
  SimServer& server();
  engine::Future<void> stop();

  CoopAccountService& accounts() { return _accounts; }
  const CoopWorldContent& content() const { return _content; }
  // One firing of the ticker (the periodic timer calls it).
  int fireTicker();

 private:
  engine::Future<void> stopNow();
  CoopWorldContent _content;
  CoopAccountService _accounts;
  WorldRates _rates;
  Options _options;
  std::unique_ptr<SimServer> _server;
  engine::Timer _timer;
  CoopTicker _ticker;
  std::optional<WorldSimLog::Sink> _savedSink;
  std::map<std::string, std::string> _owners;  // owner id -> character id
  std::vector<std::weak_ptr<CoopClientLink>> _links;
  bool _stopping = false;
};

}  // namespace vorthune
