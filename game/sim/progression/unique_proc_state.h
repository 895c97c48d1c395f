/*
 * Keeps counters, remembered targets and timers in maps where a missing entry reads as zero, so an
 * ability nobody has used yet is ready. Arming stores the seconds left, the queries read them, and
 * tick lowers them and erases those that have run out. Some maps are keyed by actor and others by
 * account, and only the actor ones are cleared when their owner leaves the world. Alongside stand
 * the bleeding record of a target, a table describing the passives by enum value, and builders for
 * a label and for target keys.
 */
#pragma once
// Memory unique abilities keep between hits: Kindle hit counts, Deadeye
// targets, the Static recharge, the Last Stand buff and the Last Stand and
// Rebirth cooldowns (those two by account key, so they outlast a relog), and
// the six passives whose cooldowns the player sees. The every-N-th counters
// and void marks live with the attack rules (sim/combat/combat_state.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

// Arming methods overwrite what is stored, while the raise methods only lengthen it. Time passes
// only through tick, so remaining seconds stay constant between two ticks.
class UniqueAccessoryProcState {
 public:
  // Counts one hit; true on the n-th (the count restarts). n <= 0 drops it.
  bool registerKindleHit(const std::string& actorId, int64_t hitsNeeded);

  // Keeps the first target; a later call changes nothing while an entry exists.
  void rememberDeadeyeTargetIfNone(const std::string& actorId, const std::string& targetKey);
  void rememberDeadeyeTarget(const std::string& actorId, const std::string& targetKey);
  // Only compares and stores nothing. The same target stays new until one of the remember methods
  // records it.
  bool isNewDeadeyeTarget(const std::string& actorId, const std::string& targetKey) const;

  bool staticCharged(const std::string& actorId) const;
  bool consumeStaticCharge(const std::string& actorId, double rechargeSeconds);

  void armLastStand(const std::string& accountKey, const std::string& actorId, double buffSeconds,
                    double cooldownSeconds);
  bool lastStandReady(const std::string& accountKey) const;
  double lastStandBuffRemaining(const std::string& actorId) const;
  double lastStandCooldownRemaining(const std::string& accountKey) const;

  void armRebirth(const std::string& accountKey, double cooldownSeconds);
  bool rebirthReady(const std::string& accountKey) const { return rebirthCooldownRemaining(accountKey) <= 0; }
  double rebirthCooldownRemaining(const std::string& accountKey) const;
  // Raises a restored cooldown (never lowers a running one).
  void raiseRebirthCooldown(const std::string& accountKey, double seconds);
  void raiseLastStandCooldown(const std::string& accountKey, double seconds);

  // Once per step: timers run down; what belongs to actors no longer in the
  // world goes, the account cooldowns run on.
  void tick(const std::function<bool(const std::string& actorId)>& known, double dt);

 private:
  // Hits since the ability last fired, by actor; 0 right after it fires.
  InsertionOrderedMap<std::string, int64_t> _kindleHits;
  // Target key by actor. uniqueActorTargetKey and uniqueMonsterTargetKey build keys that cannot
  // collide.
  InsertionOrderedMap<std::string, std::string> _deadeyeTargets;
  // Seconds left, by actor. tick must both count down and purge a timer map keyed like this one.
  InsertionOrderedMap<std::string, double> _staticRecharge;
  InsertionOrderedMap<std::string, double> _lastStandBuff;
  // Seconds left, by account key. The `known` test of tick takes actor ids, so the account maps
  // must stay out of its purge.
  InsertionOrderedMap<std::string, double> _lastStandCooldown;
  InsertionOrderedMap<std::string, double> _rebirthCooldown;
};

// The bleeding a unique weapon puts on one target: the damage owed, dealt
// in five ticks over 5 seconds. A new bleed adds its damage and restarts.
struct UniqueBleedingState {
  static constexpr int64_t kTicks = 5;
  static constexpr double kSeconds = 5.0;
  int64_t remainingDamage = 0;
  double remainingSeconds = 0;
  double tickAccum = 0;
  int64_t ticksDelivered = 0;
  std::optional<std::string> sourceActorId;
  // The damage still owed is kept and the clock starts over: 120 owed plus a new 300 makes 420
  // with the full 5 seconds ahead. The whole sum then belongs to the latest source. Damage of zero
  // or less changes nothing, not even the time left.
  void refresh(const std::optional<std::string>& source, int64_t damage) {
    if (damage <= 0) return;
    remainingDamage += damage;
    remainingSeconds = kSeconds;
    tickAccum = 0;
    ticksDelivered = 0;
    sourceActorId = source;
  }
};

// The values index kPassiveRows, so the enumerators and the rows must keep the same order.
enum class UniquePassiveCooldown { rebirth, lastStand, staticCharge, spellMirror, bulwark, manaRebound };

namespace unique_passive_cooldown {
std::string_view key(UniquePassiveCooldown p);
std::string_view label(UniquePassiveCooldown p);
std::string_view hint(UniquePassiveCooldown p);
bool persistent(UniquePassiveCooldown p);
std::optional<UniquePassiveCooldown> tryParse(std::string_view key);
}  // namespace unique_passive_cooldown

std::string momentumHudLabel(int64_t stacks, double percent);
std::string uniqueActorTargetKey(const std::string& actorId);
std::string uniqueMonsterTargetKey(int64_t entityId);

// --- Inline definitions ------------------------------------------------------


namespace unique_proc_detail {

// An absent key reads as 0, which the ready checks take as run out. This is why procCountDown can
// erase finished timers instead of storing zeros.
inline double procRemaining(const InsertionOrderedMap<std::string, double>& m, const std::string& key) {
  const double* v = m.find(key);
  return v ? *v : 0;
}

inline void procCountDown(InsertionOrderedMap<std::string, double>& m, double dt) {
  // Keys are collected first and erased after the loop, so the map is not changed in structure
  // while it is being walked.
  std::vector<std::string> done;
  for (auto&& [key, value] : m) {
    // `value` refers to the stored number, so this writes into the map. A timer of 0.25 with steps
    // of 0.1 is erased on the third step, when it falls below zero.
    value -= dt;
    if (value <= 0) done.push_back(key);
  }
  for (const auto& key : done) m.erase(key);
}

// A template because the purged maps hold different value types. `known` is called during the walk
// and must not change the map itself.
template <class Map>
void procForgetAbsent(Map& m, const std::function<bool(const std::string&)>& known) {
  std::vector<std::string> gone;
  for (const auto& [key, value] : m) {
    if (!known(key)) gone.push_back(key);
  }
  for (const auto& key : gone) m.erase(key);
}

inline void procRaise(InsertionOrderedMap<std::string, double>& m, const std::string& key, double seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!(seconds > 0)) return;
  // With 20 seconds running, 35 replaces them and 10 is ignored. Without an entry, any positive
  // value is stored.
  if (unique_proc_detail::procRemaining(m, key) < seconds) m.set(key, seconds);
}

}  // namespace unique_proc_detail

// With n = 3 the stored count goes 1, 2, and the third hit fires and stores 0.
inline bool UniqueAccessoryProcState::registerKindleHit(const std::string& actorId, int64_t n) {
  if (n <= 0) {
    _kindleHits.erase(actorId);
    return false;
  }
  const int64_t* stored = _kindleHits.find(actorId);
  const int64_t c = stored ? *stored : 0;
  // `>=` also covers an n that shrinks between hits: a stored 4 with n now 3 fires on the next
  // hit.
  const bool fires = c + 1 >= n;
  _kindleHits.set(actorId, fires ? 0 : c + 1);
  return fires;
}

inline void UniqueAccessoryProcState::rememberDeadeyeTargetIfNone(const std::string& actorId, const std::string& key) {
  if (!_deadeyeTargets.find(actorId)) _deadeyeTargets.set(actorId, key);
}

inline void UniqueAccessoryProcState::rememberDeadeyeTarget(const std::string& actorId, const std::string& key) {
  _deadeyeTargets.set(actorId, key);
}

inline bool UniqueAccessoryProcState::isNewDeadeyeTarget(const std::string& actorId, const std::string& key) const {
  const std::string* stored = _deadeyeTargets.find(actorId);
  // An actor with nothing remembered sees every target as new.
  return !stored || *stored != key;
}

inline bool UniqueAccessoryProcState::staticCharged(const std::string& actorId) const {
  return unique_proc_detail::procRemaining(_staticRecharge, actorId) <= 0;
}

// Checks and spends in one call: false leaves the running recharge as it is, true starts a new
// one. A recharge of zero or less leaves the actor charged.
inline bool UniqueAccessoryProcState::consumeStaticCharge(const std::string& actorId, double rechargeSeconds) {
  if (!staticCharged(actorId)) return false;
  _staticRecharge.set(actorId, rechargeSeconds);
  return true;
}

// Does not ask lastStandReady, so the caller must check first; a running buff or cooldown is
// replaced even by a shorter one. The buff goes under the actor and the cooldown under the
// account.
inline void UniqueAccessoryProcState::armLastStand(const std::string& accountKey, const std::string& actorId,
                                            double buffSeconds, double cooldownSeconds) {
  _lastStandBuff.set(actorId, buffSeconds);
  _lastStandCooldown.set(accountKey, cooldownSeconds);
}

inline bool UniqueAccessoryProcState::lastStandReady(const std::string& accountKey) const {
  return unique_proc_detail::procRemaining(_lastStandCooldown, accountKey) <= 0;
}

inline double UniqueAccessoryProcState::lastStandBuffRemaining(const std::string& actorId) const {
  return unique_proc_detail::procRemaining(_lastStandBuff, actorId);
}

inline double UniqueAccessoryProcState::lastStandCooldownRemaining(const std::string& accountKey) const {
  return unique_proc_detail::procRemaining(_lastStandCooldown, accountKey);
}

inline void UniqueAccessoryProcState::armRebirth(const std::string& accountKey, double cooldownSeconds) {
  _rebirthCooldown.set(accountKey, cooldownSeconds);
}

inline double UniqueAccessoryProcState::rebirthCooldownRemaining(const std::string& accountKey) const {
  return unique_proc_detail::procRemaining(_rebirthCooldown, accountKey);
}

inline void UniqueAccessoryProcState::raiseRebirthCooldown(const std::string& accountKey, double seconds) {
  unique_proc_detail::procRaise(_rebirthCooldown, accountKey, seconds);
}

inline void UniqueAccessoryProcState::raiseLastStandCooldown(const std::string& accountKey, double seconds) {
  unique_proc_detail::procRaise(_lastStandCooldown, accountKey, seconds);
}

inline void UniqueAccessoryProcState::tick(const std::function<bool(const std::string&)>& known, double dt) {
  // A step of zero, a negative one or NaN does nothing at all, the purge included.
  if (!(dt > 0)) return;
  unique_proc_detail::procCountDown(_staticRecharge, dt);
  unique_proc_detail::procCountDown(_lastStandBuff, dt);
  unique_proc_detail::procCountDown(_lastStandCooldown, dt);
  unique_proc_detail::procCountDown(_rebirthCooldown, dt);
  // An empty function means there is no way to tell who is present, so the timers run but nobody
  // is forgotten.
  if (!known) return;
  unique_proc_detail::procForgetAbsent(_kindleHits, known);
  unique_proc_detail::procForgetAbsent(_deadeyeTargets, known);
  unique_proc_detail::procForgetAbsent(_staticRecharge, known);
  // The buff is forgotten with its actor while the cooldown armed alongside it keeps running, so
  // leaving the world does not make Last Stand ready sooner.
  unique_proc_detail::procForgetAbsent(_lastStandBuff, known);
}

namespace unique_passive_cooldown {
namespace detail {
struct PassiveRow {
  std::string_view key, label, hint;
  bool persistent;
};
// One row for each enumerator, in enum order. A row out of place would give a passive another
// one's texts and make tryParse return the wrong value.
inline constexpr PassiveRow kPassiveRows[] = {
    {"rebirth", "Rebirth", "survives a killing blow", true},
    {"last_stand", "Last Stand", "heals and hardens you at low HP", true},
    {"static", "Static", "chains your next spell hit", false},
    {"spell_mirror", "Spell Mirror", "reflects part of a spell", false},
    {"bulwark", "Bulwark", "shields you at low HP", false},
    {"mana_rebound", "Mana Rebound", "pushes enemies and restores mana when Magic Shield breaks", true},
};
// There is no bounds check, so p must be one of the enumerators.
inline const PassiveRow& rowOf(UniquePassiveCooldown p) { return kPassiveRows[static_cast<size_t>(p)]; }
}  // namespace
inline std::string_view key(UniquePassiveCooldown p) { return detail::rowOf(p).key; }
inline std::string_view label(UniquePassiveCooldown p) { return detail::rowOf(p).label; }
inline std::string_view hint(UniquePassiveCooldown p) { return detail::rowOf(p).hint; }
inline bool persistent(UniquePassiveCooldown p) { return detail::rowOf(p).persistent; }
// Turns the row index back into the enum value: "bulwark" is found at index 4, which is
// UniquePassiveCooldown::bulwark. Only the exact key matches, so the label "Last Stand" yields
// nothing.
inline std::optional<UniquePassiveCooldown> tryParse(std::string_view k) {
  for (size_t i = 0; i < std::size(detail::kPassiveRows); ++i) {
    if (detail::kPassiveRows[i].key == k) return static_cast<UniquePassiveCooldown>(i);
  }
  return std::nullopt;
}
}  // namespace unique_passive_cooldown

// `percent` is shown as passed, not multiplied by the stacks. std::round takes halves away from
// zero, so 3 stacks and 12.5 give "x3 +13%".
inline std::string momentumHudLabel(int64_t stacks, double percent) {
  if (stacks < 1) return "";
  return "x" + std::to_string(stacks) + " +" + std::to_string(static_cast<int64_t>(std::round(percent))) + "%";
}

// The prefixes keep the two kinds of target apart: actor "7" becomes "a:7" and monster 7 becomes
// "m:7".
inline std::string uniqueActorTargetKey(const std::string& actorId) { return "a:" + actorId; }
inline std::string uniqueMonsterTargetKey(int64_t entityId) { return "m:" + std::to_string(entityId); }

}  // namespace vorthune
