/*
 * Turns a stream of hits into detonations, procs, stacks and recharges, then lets time wear them
 * away. Hit calls change state keyed by attacker or target, and the two world ticks age it by the
 * same dt. Void marks have their own tick, so a caller must run tickVoidMarks as well as tick.
 */
#include "sim/combat/combat_state.h"

#include <algorithm>
#include <vector>

#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
constexpr double kVoidMarkIdleSeconds = 6;

template <class Key>
void tickMarks(InsertionOrderedMap<Key, CombatWorldState::MarksByAttacker>& byTarget, double dt) {
  // Keys to erase are collected first, because erasing inside the loop would change the map being
  // walked.
  std::vector<Key> emptyTargets;
  for (auto [target, byAttacker] : byTarget) {
    std::vector<std::string> stale;
    for (auto [attacker, state] : byAttacker) {
      state.idleSeconds += dt;
      if (state.idleSeconds >= kVoidMarkIdleSeconds) stale.push_back(attacker);
    }
    for (const auto& a : stale) byAttacker.erase(a);
    if (byAttacker.empty()) emptyTargets.push_back(target);
  }
  for (const auto& t : emptyTargets) byTarget.erase(t);
}
}  // namespace

// The damage of the detonating hit is part of the total. With marksNeeded 3, hits of 10, -4 and 20
// return none, none and 30; a need of 0 or less detonates on every hit.
std::optional<int64_t> UniqueVoidMarkState::addMark(int64_t damage, int64_t marksNeeded) {
  marks += 1;
  storedDamage += std::max<int64_t>(damage, 0);
  idleSeconds = 0;
  if (marks < std::max<int64_t>(marksNeeded, 1)) return std::nullopt;
  const int64_t total = storedDamage;
  marks = 0;
  storedDamage = 0;
  return total;
}

// With n = 3 the stored count runs 1, 2, then 0 as the third hit fires. An n of 0 or less forgets
// the count, so progress does not survive losing the proc.
bool CombatWorldState::registerEveryNth(const std::string& actorId, const std::string& stack, int64_t n) {
  const std::string key = actorId + "|" + stack;
  if (n <= 0) {
    everyNth.erase(key);
    return false;
  }
  int64_t count = (everyNth.find(key) ? *everyNth.find(key) : 0) + 1;
  // At or above, not equal: if n drops from 5 to 3 while 4 is stored, the next hit counts 5 and
  // still fires.
  const bool fires = count >= n;
  everyNth.set(key, fires ? 0 : count);
  return fires;
}

int64_t UniqueMomentumState::registerHit(const std::string& key) {
  if (targetKey != key) {
    targetKey = key;
    stacks = 0;
  }
  if (stacks < kMaxStacks) ++stacks;
  secondsSinceHit = 0;
  return stacks;
}

// With no target held, a spell hit starts momentum like any other. A hit elsewhere returns before
// the idle time is touched, so the held stacks keep running out.
std::optional<int64_t> UniqueMomentumState::registerSpellHit(const std::string& key) {
  if (targetKey && *targetKey != key) return std::nullopt;
  return registerHit(key);
}

bool UniqueMomentumState::tick(double dt) {
  secondsSinceHit += dt;
  if (secondsSinceHit < kResetSeconds) return false;
  targetKey.reset();
  stacks = 0;
  return true;
}

// An actor without an entry counts as ready. Asking spends the charge, so call this once the chain
// is certain to happen.
bool CombatWorldState::consumeStaticCharge(const std::string& actorId, double rechargeSeconds) {
  const double* left = staticRecharge.find(actorId);
  if (left && *left > 0) return false;
  staticRecharge.set(actorId, rechargeSeconds);
  return true;
}

bool CombatWorldState::isNewDeadeyeTarget(const std::string& actorId, const std::string& key) const {
  const std::string* remembered = deadeyeTargets.find(actorId);
  return !remembered || *remembered != key;
}

std::vector<SimEventPtr> CombatWorldState::tick(double dt, const HeadlessDungeonState& world) {
  std::vector<SimEventPtr> out;
  if (!(dt > 0)) return out;
  // Void marks age in the effect tick, beside the clean-up of their targets.
  std::vector<std::string> gone;
  for (auto [id, m] : momentum) {
    if (!world.actorState(id)) {
      gone.push_back(id);
      continue;
    }
    // Read before the tick, which zeroes the stacks.
    const bool held = m.stacks > 0;
    if (!m.tick(dt)) continue;
    // A reset state is dropped; the next momentum hit makes a new one.
    gone.push_back(id);
    if (held) {
      MomentumStatusEvent e;
      e.actorId = id;
      out.push_back(makeEvent(std::move(e)));
    }
  }
  for (const auto& id : gone) momentum.erase(id);
  // The list is shared by the three passes. Left uncleared, a mere momentum reset would also erase
  // that actor's recharge and make the charge ready early.
  gone.clear();
  for (auto [id, left] : staticRecharge) {
    left = std::max(left - dt, 0.0);
    if (!world.actorState(id)) gone.push_back(id);
  }
  for (const auto& id : gone) staticRecharge.erase(id);
  gone.clear();
  for (auto [id, key] : deadeyeTargets) {
    if (!world.actorState(id)) gone.push_back(id);
  }
  for (const auto& id : gone) deadeyeTargets.erase(id);
  return out;
}

void CombatWorldState::tickVoidMarks(double dt) {
  if (!(dt > 0)) return;
  tickMarks(monsterVoidMarks, dt);
  tickMarks(actorVoidMarks, dt);
}

}  // namespace vorthune
