#pragma once
// Gamble rolls against the account-wide daily cap. A roll is first claimed
// on the account's ledger (a server's own, for every shard and character it
// holds; the account service's when this program hosts a signed-in player),
// then rolled in the world with the ledger's count, and the claim is given
// back when no roll took place. A ledger that does not answer is
// "account_unavailable". Without a ledger or an account (solo play signed
// out) the actor's own day flags stand in for the count.
//
// One roll of an actor at a time: the roll holds the actor's lock from
// before the claim until after any release.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/rng.h"
#include "net/account/account_wallet.h"
#include "net/actor_lock_table.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_quest.h"

namespace vorthune {

class HeadlessDungeonState;

// The master's rule: one roll with the account's count of the day (none:
// the actor's flags count), at the one time `nowMs` for the day and flags.
using GambleApply = std::function<std::vector<SimEventPtr>(
    const QuestMasterUtilityIntent&, HeadlessDungeonState&, std::optional<int64_t> accountGambleRolls, int64_t nowMs,
    Rng& random)>;

struct GambleCoordinatorOptions {
  ActorLockTable* actorLocks = nullptr;  // none: a table of its own
  std::function<int64_t()> nowMs;        // none: the wall clock
  GambleApply apply;                     // none: the roll at a master the actor stands by
};

class GambleCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  using LedgerProvider = std::function<std::shared_ptr<GambleRollLedger>()>;
  using Apply = GambleApply;
  using Options = GambleCoordinatorOptions;

  GambleCoordinator(HeadlessDungeonState& world, LedgerProvider ledger, Options options = {});

  static bool handles(const SimIntent& intent);
  engine::Future<SimEvents> handle(std::optional<std::string> accountId, QuestMasterUtilityIntent intent);

  // The roll at the master when the actor stands by it.
  static SimEvents rollAtMaster(const QuestMasterUtilityIntent& intent, HeadlessDungeonState& world,
                                std::optional<int64_t> accountGambleRolls, int64_t nowMs, Rng& random);

 private:
  engine::Future<SimEvents> _locked(std::string accountId, QuestMasterUtilityIntent intent,
                                    std::shared_ptr<GambleRollLedger> ledger);
  SimEventPtr _refused(const QuestMasterUtilityIntent& intent, const std::string& reason) const;

  HeadlessDungeonState& _world;
  LedgerProvider _ledger;
  std::unique_ptr<ActorLockTable> _ownLocks;
  ActorLockTable* _locks;
  std::function<int64_t()> _nowMs;
  Apply _apply;
  // Prizes draw from a source seeded from the system's secure random bytes:
  // a client that could predict it could pick its rolls.
  Rng _random;
  int64_t _nextRollSequence = 0;
};

// The account-wide ledger of the co-op host, in memory for as long as its
// world: one per process, so every shard and character of an account counts
// against one cap. The rule is the stored tables' (claimGambleRoll).
class MemoryGambleRollLedger final : public GambleRollLedger {
 public:
  engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                        std::string requestId) override;
  engine::Future<void> release(std::string accountId, int64_t day, std::string requestId) override;
  int64_t rollsOn(const std::string& accountId, int64_t day) const;

 private:
  std::map<std::string, std::map<std::string, int64_t>> _claims;  // account -> request id -> day
};

// A world server's ledger, in the table beside its sheets: the day's count
// outlives a restart, and servers on one database share it.
class StoredGambleRollLedger final : public GambleRollLedger {
 public:
  explicit StoredGambleRollLedger(std::unique_ptr<GambleRollTable> table) : _table(std::move(table)) {}
  engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                        std::string requestId) override {
    return _table->claim(std::move(accountId), dailyCap, day, std::move(requestId));
  }
  engine::Future<void> release(std::string accountId, int64_t day, std::string requestId) override {
    (void)day;  // a claim goes back whatever day it was made for
    return _table->release(std::move(accountId), std::move(requestId));
  }

 private:
  std::unique_ptr<GambleRollTable> _table;
};

}  // namespace vorthune
