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
#include <string_view>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
class Rng;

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

// Consecutive hits of one actor on one target (at most 10), reset after
// 3 seconds without a counted hit.
struct UniqueMomentumState {
  static constexpr int64_t kMaxStacks = 10;
  static constexpr double kResetSeconds = 3;
  std::optional<std::string> targetKey;
  int64_t stacks = 0;
  double secondsSinceHit = 0;
  int64_t registerHit(const std::string& key);
  // A spell hit on another target neither builds nor breaks momentum.
  std::optional<int64_t> registerSpellHit(const std::string& key);
  int64_t stacksFor(const std::string& key) const { return targetKey == key ? stacks : 0; }
  // True when the stacks were reset.
  bool tick(double dt);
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
  // Thunderclap: every n-th basic hit strikes the target and a chain.
  struct Thunderclap {
    double percent = 0;
    int64_t everyHits = 0;
    int64_t targets = 0;
  };
  std::function<std::optional<Thunderclap>(const HeadlessActor&)> thunderclap;
  // Every n-th basic hit: freeze (frostbite) or stun (shockwave) seconds.
  struct EveryNthControl {
    int64_t everyHits = 0;
    double seconds = 0;
  };
  std::function<std::optional<EveryNthControl>(const HeadlessActor&)> frostbite;
  std::function<std::optional<EveryNthControl>(const HeadlessActor&)> shockwave;
  Percent kindleEveryHits;
  Percent kindleBurnPercent;
  Percent momentumDamagePercentPerStack;
  Percent deadeyeDamagePercent;
  Percent wandShotDamagePercent;
  // Static charge: paid spell hits chain while the charge is ready.
  Percent staticChainTargets;
  Percent staticDamagePercent;
  Percent staticRechargeSeconds;  // none or not above 0: 5
  // Ground slam: a bonus share of its hit in the uniques' element.
  Percent groundSlamBonusDamagePercent;
  std::function<std::string(const HeadlessActor&)> groundSlamBonusElement;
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
  // A hit that landed on a player, and whether it killed (none: no stamp).
  std::function<std::vector<SimEventPtr>(HeadlessDungeonState&, const std::string& attackerId, bool killed,
                                         const std::string& victimId)>
      creditOpenWorldHit;
  // The rite stack counters an attacker sees (void marks, every-Nth procs,
  // kindle): stacks, max stacks, seconds the display lasts.
  std::function<void(HeadlessDungeonState&, const std::string& actorId, std::string_view stack, int64_t stacks,
                     int64_t maxStacks, double remainingSeconds)>
      notifyRiteStacks;
  // A passive's recharge shown to the attacker (family, seconds).
  std::function<void(HeadlessDungeonState&, const HeadlessActor&, std::string_view family, double seconds)>
      notePassiveCooldown;
  // Arena teams: may these two fight (none: nobody is in an arena).
  std::function<bool(const HeadlessDungeonState&, const std::string&, const std::string&)> pvpPairAllowed;

  // The uniques' and wings' damage dealt on an outgoing hit (none: the
  // damage-dealt percent alone).
  std::function<int64_t(const HeadlessActor&, int64_t)> scaleDamageDealt;
  Percent spellDamagePercent;          // paid spell hits
  Percent damageBleedPercent;          // share of a hit that bleeds over 5 s
  // Fire shards of the weapon that fits the attack (all weapons for spells).
  std::function<int64_t(const HeadlessActor&, std::string_view kind, bool spellOrRune, int64_t)>
      scaleOutgoingForShards;
  // A shard proc of a basic attack on the one victim given.
  struct ShardProc {
    std::optional<std::string> kind;
    double seconds = 0;
    double slowSeconds = 0;
    double slowFactor = 0;
  };
  std::function<ShardProc(HeadlessDungeonState&, std::string_view kind, const std::string& attackerId, Rng&,
                          const std::optional<std::string>& victimActorId, std::optional<int64_t> victimEntityId)>
      shardProcOnAutoAttack;

  // Whether the hooks above that a paid spell hit on a monster asks (its
  // scalings, bleed, momentum, deadeye, static chain, echo, ground slam,
  // life steal and mana leech, not allowMana or capLifeGain) all answer for
  // this actor as if they were not set (none: they may act). Asked once a
  // cast; whoever installs those hooks installs this with them, and whoever
  // replaces one of them alone drops it.
  std::function<bool(const HeadlessActor&)> spellHitHooksInert;
};

struct CombatWorldState {
  using MarksByAttacker = InsertionOrderedMap<std::string, UniqueVoidMarkState>;
  InsertionOrderedMap<int64_t, MarksByAttacker> monsterVoidMarks;
  InsertionOrderedMap<std::string, MarksByAttacker> actorVoidMarks;
  // "actor id|stack" -> hits counted towards the next every-Nth proc.
  InsertionOrderedMap<std::string, int64_t> everyNth;
  InsertionOrderedMap<std::string, SwingClock> swings;
  InsertionOrderedMap<std::string, UniqueMomentumState> momentum;
  // Seconds until an actor's static charge is ready again.
  InsertionOrderedMap<std::string, double> staticRecharge;
  // The target key an actor's deadeye remembers.
  InsertionOrderedMap<std::string, std::string> deadeyeTargets;
  CombatUniqueRules uniques;

  // Counts one hit; true when the n-th fires (the counter restarts).
  bool registerEveryNth(const std::string& actorId, const std::string& stack, int64_t n);
  // Drops the marks of a target after `idle` seconds without a hit.
  void tickVoidMarks(double dt);
  // True when the charge was ready (it is then spent for `recharge` seconds).
  bool consumeStaticCharge(const std::string& actorId, double rechargeSeconds);
  bool isNewDeadeyeTarget(const std::string& actorId, const std::string& key) const;
  // The world step's tick: void marks, momentum (a reset of held stacks is
  // reported), recharges, and the state of actors no longer in the world.
  std::vector<SimEventPtr> tick(double dt, const HeadlessDungeonState& world);
};

}  // namespace vorthune
