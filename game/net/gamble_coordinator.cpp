/*
 * Runs one gamble roll as claim, roll and, when nothing was rolled, release, all under the actor's
 * lock. The claim comes first so that the account's count is known before the prize is drawn, and
 * the same request id ties claim and release together. Expected refusals come back as events
 * carrying a reason, and an empty reason is what marks a roll that took place. The in-memory
 * ledger at the end keeps its claims by request id, so a day's count is found by counting entries.
 */
#include "net/gamble_coordinator.h"

#include <chrono>
#include <algorithm>
#include <cstring>

#include "platform/crypto/crypto.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/gamble_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Copies at most eight bytes; the smaller of the two sizes keeps the copy inside both the buffer
// and the seed.
uint64_t secureSeed() {
  const auto bytes = engine::crypto::secureRandomBytes(sizeof(uint64_t));
  uint64_t seed = 0;
  std::memcpy(&seed, bytes.data(), std::min(bytes.size(), sizeof(seed)));
  return seed;
}

// Decides whether the claim is kept: one event of this kind with an empty reason is enough. A
// refusal or an empty list counts as no roll.
bool rolled(const GambleCoordinator::SimEvents& events, const std::string& kind) {
  for (const SimEventPtr& e : events)
    if (auto u = eventAs<QuestMasterUtilityEvent>(e); u && u->kind == kind && u->reason.empty()) return true;
  return false;
}

}  // namespace

// The own table is made only when none was passed in, and `_ownLocks` is declared before `_locks`,
// so its pointer is already set when `_locks` reads it. Reordering those members would break this.
GambleCoordinator::GambleCoordinator(HeadlessDungeonState& world, LedgerProvider ledger, Options options)
    : _world(world),
      _ledger(std::move(ledger)),
      _ownLocks(options.actorLocks ? nullptr : std::make_unique<ActorLockTable>()),
      _locks(options.actorLocks ? options.actorLocks : _ownLocks.get()),
      _nowMs(options.nowMs ? std::move(options.nowMs) : std::function<int64_t()>(wallClockMs)),
      _apply(options.apply ? std::move(options.apply) : Apply(&GambleCoordinator::rollAtMaster)),
      _random(secureSeed()) {}

bool GambleCoordinator::handles(const SimIntent& intent) {
  const auto* q = intentAs<QuestMasterUtilityIntent>(intent);
  return q && q->utilityKind == "gamble";
}

// An unknown actor or an npc without a gamble spec gives no events at all, while standing too far
// away gives a refusal with a reason. Neither counts as a roll in `rolled`, so `_locked` gives the
// claim back.
GambleCoordinator::SimEvents GambleCoordinator::rollAtMaster(const QuestMasterUtilityIntent& intent,
                                                             HeadlessDungeonState& world,
                                                             std::optional<int64_t> accountGambleRolls, int64_t nowMs,
                                                             Rng& random) {
  const HeadlessActor* actor = world.actorState(intent.actorId);
  if (!actor || !GambleAuthority::specFor(intent.npcId)) return {};
  if (!NpcAuthority::actorNearNpc(world, *actor, intent.npcId))
    return {GambleAuthority::refused(intent.actorId, intent.npcId, "npc_not_in_range")};
  return GambleAuthority::roll(world, intent.actorId, intent.npcId, accountGambleRolls, nowMs, random,
                               GambleAuthority::rites);
}

SimEventPtr GambleCoordinator::_refused(const QuestMasterUtilityIntent& intent, const std::string& reason) const {
  QuestMasterUtilityEvent e;
  e.actorId = intent.actorId;
  e.npcId = intent.npcId;
  e.kind = intent.utilityKind;
  e.reason = reason;
  return makeEvent(std::move(e));
}

engine::Future<GambleCoordinator::SimEvents> GambleCoordinator::handle(std::optional<std::string> accountId,
                                                                       QuestMasterUtilityIntent intent) {
  // The ledger is picked before waiting for the lock, so a queued roll keeps the one that was
  // current when it was asked for. The lambda holds copies because it may run after this call has
  // returned.
  std::shared_ptr<GambleRollLedger> ledger = _ledger ? _ledger() : nullptr;
  const std::string account = accountId.value_or("");
  return _locks->withLocks<SimEvents>({intent.actorId}, [this, account, intent, ledger] {
    return _locked(account, intent, ledger);
  });
}

engine::Future<GambleCoordinator::SimEvents> GambleCoordinator::_locked(std::string accountId,
                                                                        QuestMasterUtilityIntent intent,
                                                                        std::shared_ptr<GambleRollLedger> ledger) {
  // One time for the ledger's day and the actor's day flags.
  const int64_t nowMs = _nowMs();
  if (!ledger || accountId.empty()) co_return _apply(intent, _world, std::nullopt, nowMs, _random);
  const int64_t day = GambleAuthority::dayOf(nowMs);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  // The sequence number keeps two ids apart even within one microsecond: actor "a" at 5000 with
  // sequence 3 gives "a-5000-3". The stamp is read from the system clock, not from `_nowMs`, which
  // may be replaced through the options.
  const std::string requestId =
      intent.actorId + "-" + std::to_string(micros.count()) + "-" + std::to_string(_nextRollSequence++);
  std::optional<GambleRollClaim> claim;
  try {
    claim = co_await ledger->claim(accountId, GambleAuthority::kDailyCap, day, requestId);
  } catch (...) {
    claim.reset();
  }
  if (!claim) {
    // The claim may have reached the service and its answer been lost: give
    // it back, or it would cost the player a roll.
    try {
      co_await ledger->release(accountId, day, requestId);
    } catch (...) {
    }
    co_return SimEvents{_refused(intent, "account_unavailable")};
  }
  if (!claim->granted) co_return SimEvents{_refused(intent, "daily_cap")};
  SimEvents events = _apply(intent, _world, claim->rolls, nowMs, _random);
  // The claim was made before the master's own checks ran, so a refusal such as "npc_not_in_range"
  // has to hand it back here.
  if (!rolled(events, intent.utilityKind)) {
    try {
      co_await ledger->release(accountId, day, requestId);
    } catch (...) {
      // That attempt stays counted for the day.
    }
  }
  co_return events;
}

// Passes the counting rule its four steps as callbacks over this account's claims. The purge drops
// entries older than the day before: on day 20, those of day 18 and earlier go while 19 and 20
// stay. Storing an id that is already present leaves its first day unchanged.
engine::Future<GambleRollClaim> MemoryGambleRollLedger::claim(std::string accountId, int64_t dailyCap, int64_t day,
                                                              std::string requestId) {
  auto& claims = _claims[accountId];
  const GambleRollClaim claim = claimGambleRoll(
      dailyCap, [&] { std::erase_if(claims, [day](const auto& c) { return c.second < day - 1; }); },
      [&] { return rollsOn(accountId, day); }, [&] { return claims.count(requestId) > 0; },
      [&] { claims.emplace(requestId, day); });
  return engine::Future<GambleRollClaim>::value(claim);
}

engine::Future<void> MemoryGambleRollLedger::release(std::string accountId, int64_t day, std::string requestId) {
  (void)day;  // a claim goes back whatever day it was made for
  // Looks the account up without creating an entry; an unknown account or request id is a no-op,
  // so releasing a claim that never landed does no harm.
  if (auto it = _claims.find(accountId); it != _claims.end()) it->second.erase(requestId);
  return engine::Future<void>::value();
}

// Only an exact day matches, so claims kept from the day before do not use up today's cap.
int64_t MemoryGambleRollLedger::rollsOn(const std::string& accountId, int64_t day) const {
  const auto it = _claims.find(accountId);
  if (it == _claims.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [day](const auto& c) { return c.second == day; });
}

}  // namespace vorthune
