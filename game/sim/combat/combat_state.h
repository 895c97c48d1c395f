#pragma once
// What the attack rules keep between hits of one world: void marks, the
// every-Nth proc counters, the swing clock of basic attacks, and the unique
// item and rite answers they ask for. Lives beside the world model, in its
// combat ports.
#include <cstdint>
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

// The unique item, pet, wing and shard numbers of an actor that the attack
// rules ask per hit (none: 0), all read from what the actor wears. One
// implementation answers them in every world (the build's worn abilities).
class CombatUniqueRules {
 public:
  virtual ~CombatUniqueRules() = default;
  virtual double attackSpeedPercent(const HeadlessActor&) const = 0;    // added to the swing speed bonus
  virtual double executeDamagePercent(const HeadlessActor&) const = 0;  // basic hits on targets below 30 % hp
  virtual double voidMarkDetonationPercent(const HeadlessActor&) const = 0;
  virtual double voidMarkMarks(const HeadlessActor&) const = 0;  // none or below 1: 5
  virtual double cleaveDamagePercent(const HeadlessActor&) const = 0;
  virtual double wandChainTargets(const HeadlessActor&) const = 0;
  // Percent, targets.
  virtual std::optional<std::pair<double, int64_t>> ricochet(const HeadlessActor&) const = 0;
  // Thunderclap: every n-th basic hit strikes the target and a chain.
  struct Thunderclap {
    double percent = 0;
    int64_t everyHits = 0;
    int64_t targets = 0;
  };
  virtual std::optional<Thunderclap> thunderclap(const HeadlessActor&) const = 0;
  // Every n-th basic hit: freeze (frostbite) or stun (shockwave) seconds.
  struct EveryNthControl {
    int64_t everyHits = 0;
    double seconds = 0;
  };
  virtual std::optional<EveryNthControl> frostbite(const HeadlessActor&) const = 0;
  virtual std::optional<EveryNthControl> shockwave(const HeadlessActor&) const = 0;
  virtual double kindleEveryHits(const HeadlessActor&) const = 0;
  virtual double kindleBurnPercent(const HeadlessActor&) const = 0;
  virtual double momentumDamagePercentPerStack(const HeadlessActor&) const = 0;
  virtual double deadeyeDamagePercent(const HeadlessActor&) const = 0;
  virtual double wandShotDamagePercent(const HeadlessActor&) const = 0;
  // Static charge: paid spell hits chain while the charge is ready.
  virtual double staticChainTargets(const HeadlessActor&) const = 0;
  virtual double staticDamagePercent(const HeadlessActor&) const = 0;
  virtual double staticRechargeSeconds(const HeadlessActor&) const = 0;  // none or not above 0: 5
  // Ground slam: a bonus share of its hit in the uniques' element.
  virtual double groundSlamBonusDamagePercent(const HeadlessActor&) const = 0;
  virtual std::string groundSlamBonusElement(const HeadlessActor&) const = 0;
  virtual double echoChancePercent(const HeadlessActor&) const = 0;
  virtual double echoDamagePercent(const HeadlessActor&) const = 0;
  virtual double killHealPercent(const HeadlessActor&) const = 0;
  virtual double summonKillHealPercent(const HeadlessActor&) const = 0;  // the owner's heal when his summon kills
  virtual double thornsPercent(const HeadlessActor&) const = 0;
  virtual double lifeStealPercent(const HeadlessActor&) const = 0;
  virtual double manaLeechPercent(const HeadlessActor&) const = 0;
  // A passive's recharge shown to the attacker (family, seconds).
  virtual void notePassiveCooldown(HeadlessDungeonState&, const HeadlessActor&, std::string_view family,
                                   double seconds) const = 0;
  // The uniques', pet's and wings' damage dealt on an outgoing hit.
  virtual int64_t scaleDamageDealt(const HeadlessActor&, int64_t damage) const = 0;
  virtual double spellDamagePercent(const HeadlessActor&) const = 0;  // paid spell hits
  virtual double damageBleedPercent(const HeadlessActor&) const = 0;  // share of a hit that bleeds over 5 s
  // Fire shards of the weapon that fits the attack (all weapons for spells).
  virtual int64_t scaleOutgoingForShards(const HeadlessActor&, std::string_view kind, bool spellOrRune,
                                         int64_t damage) const = 0;
  // A shard proc of a basic attack on the one victim given.
  struct ShardProc {
    std::optional<std::string> kind;
    double seconds = 0;
    double slowSeconds = 0;
    double slowFactor = 0;
  };
  virtual ShardProc shardProcOnAutoAttack(HeadlessDungeonState&, std::string_view kind, const std::string& attackerId,
                                          Rng&, const std::optional<std::string>& victimActorId,
                                          std::optional<int64_t> victimEntityId) const = 0;
  // Whether the answers above that a paid spell hit on a monster asks (its
  // scalings, bleed, momentum, deadeye, static chain, echo, ground slam,
  // life steal and mana leech) all answer for this actor as if there were
  // no uniques at all, so the hit may skip them. Asked once a cast.
  virtual bool spellHitHooksInert(const HeadlessActor&) const = 0;
};

// What the attack rules ask of the world's other rule sets: the steal caps
// and rite counters of the forge, the reputation of open-world fights and
// the arena's teams. One implementation per world, beside its step rules.
class CombatNeighbours {
 public:
  virtual ~CombatNeighbours() = default;
  // The life and mana a hit may restore under the steal caps.
  virtual int64_t capLifeGain(const HeadlessActor&, int64_t raw) const = 0;
  virtual int64_t allowMana(const HeadlessActor&, int64_t amount) const = 0;
  // Reputation: the attempt an attacker makes on a peaceful player the
  // world's reputation answer protects (its refusal, or nothing).
  virtual std::vector<SimEventPtr> creditOpenWorldAttackAttempt(HeadlessDungeonState&, const std::string& attackerId,
                                                                const std::string& victimId) const = 0;
  // A hit that landed on a player, and whether it killed.
  virtual std::vector<SimEventPtr> creditOpenWorldHit(HeadlessDungeonState&, const std::string& attackerId, bool killed,
                                                      const std::string& victimId) const = 0;
  // The rite stack counters an attacker sees (void marks, every-Nth procs,
  // kindle): stacks, max stacks, seconds the display lasts.
  virtual void notifyRiteStacks(HeadlessDungeonState&, const std::string& actorId, std::string_view stack,
                                int64_t stacks, int64_t maxStacks, double remainingSeconds) const = 0;
  // Arena teams: may these two fight.
  virtual bool pvpPairAllowed(const HeadlessDungeonState&, const std::string& a, const std::string& b) const = 0;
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
  // The attacker's worn uniques (none: nothing worn adds to a hit) and the
  // world's other rule sets (none: no caps, no reputation, no arena).
  const CombatUniqueRules* uniques = nullptr;
  const CombatNeighbours* neighbours = nullptr;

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
