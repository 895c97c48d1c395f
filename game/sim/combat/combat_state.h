#pragma once
// What the attack rules keep between hits of one world: void marks, the
// every-Nth proc counters, the swing clock of basic attacks, and the unique
// item and rite answers they ask for. Lives beside the world model, in its
// combat ports; every hook is optional and answers neutrally when empty.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

// One attacker's marks on one target; the n-th mark detonates.
struct UniqueVoidMarkState {
  int64_t marks = 0;
  int64_t storedDamage = 0;
  double idleSeconds = 0;
  // The stored total on a detonation (and the state reset), else none.
  std::optional<int64_t> addMark(int64_t damage, int64_t marksNeeded);
};

// When an actor's last basic swing started, and whether its second half may
// still land inside the same swing.
struct SwingClock {
  double startedAt = -std::numeric_limits<double>::infinity();
  bool halfOpen = false;
};

// Unique item, pet, wing and rite numbers per actor (none: 0).
struct CombatUniqueRules {
  using Percent = std::function<double(const HeadlessActor&)>;
  Percent attackSpeedPercent;          // added to the swing speed bonus
  Percent damageDealtPercent;          // scales every outgoing hit
  Percent executeDamagePercent;        // basic hits on targets below 30 % hp
  Percent voidMarkDetonationPercent;
  Percent voidMarkMarks;               // none or below 1: 5
  Percent cleaveDamagePercent;
  Percent wandChainTargets;
  std::function<std::optional<std::pair<double, int64_t>>(const HeadlessActor&)> ricochet;  // percent, targets
  Percent echoChancePercent;
  Percent echoDamagePercent;
  Percent killHealPercent;
  Percent summonKillHealPercent;       // the owner's heal when his summon kills
  Percent thornsPercent;
  Percent negateChancePercent;         // added to the tree's chance to negate a hit
  Percent lifeStealPercent;
  Percent manaLeechPercent;
  // The life and mana a hit may restore under the steal caps (none: all).
  std::function<int64_t(const HeadlessActor&, int64_t)> capLifeGain;
  std::function<int64_t(const HeadlessActor&, int64_t)> allowMana;
  // Reputation: the attempt an attacker makes on a peaceful player the
  // world's reputation answer protects (none: nothing noted).
  std::function<std::vector<SimEventPtr>(HeadlessDungeonState&, const std::string& attackerId,
                                         const std::string& victimId)>
      creditOpenWorldAttackAttempt;
  // Arena teams: may these two fight (none: nobody is in an arena).
  std::function<bool(const HeadlessDungeonState&, const std::string&, const std::string&)> pvpPairAllowed;
};

struct CombatWorldState {
  using MarksByAttacker = InsertionOrderedMap<std::string, UniqueVoidMarkState>;
  InsertionOrderedMap<int64_t, MarksByAttacker> monsterVoidMarks;
  InsertionOrderedMap<std::string, MarksByAttacker> actorVoidMarks;
  // "actor id|stack" -> hits counted towards the next every-Nth proc.
  InsertionOrderedMap<std::string, int64_t> everyNth;
  InsertionOrderedMap<std::string, SwingClock> swings;
  CombatUniqueRules uniques;

  // Counts one hit; true when the n-th fires (the counter restarts).
  bool registerEveryNth(const std::string& actorId, const std::string& stack, int64_t n);
  // Drops the marks of a target after `idle` seconds without a hit.
  void tickVoidMarks(double dt);
};

}  // namespace vorthune
