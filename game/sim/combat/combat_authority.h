#pragma once
// Player attacks: one hit of a player on a monster or on another player,
// from reach and cost checks through the attacker's damage chain, the
// defender's mitigation and the hit's consequences to the events that tell
// the clients. Refusals are silent: an empty list and an unchanged world,
// except for a cost already paid (target memory, wand mana, ammunition).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/item_services.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

class Rng;

// The named flags every resolver and its callers share.
struct AttackFlags {
  double areaDamageScale = 1.0;
  bool echo = false;
  bool followUp = false;
  bool fromPaidRune = false;
  bool fromPaidSpell = false;
  bool splash = false;
  bool ignoreRange = false;  // against players: skip the reach distance
  Rng* rng = nullptr;
};

// One target of a secondary hit: a monster or a player, and its tile.
struct UniqueProcTarget {
  std::optional<int64_t> monsterEntityId;
  std::optional<std::string> actorId;
  int64_t tileX = 0;
  int64_t tileY = 0;
  std::string key() const { return monsterEntityId ? "m:" + std::to_string(*monsterEntityId) : "a:" + *actorId; }
  // The same target as another (what `key` tells apart, without building it).
  bool sameAs(const UniqueProcTarget& o) const {
    return monsterEntityId ? monsterEntityId == o.monsterEntityId : !o.monsterEntityId && actorId == o.actorId;
  }
  static UniqueProcTarget monster(const HeadlessMonsterSnapshot& m);
  static UniqueProcTarget actor(const HeadlessActor& a);
};

// What one hit's ammunition effects did; the hit reports its status from it.
struct AmmoOnHitResult {
  SimEvents events;
  double slowSeconds = 0;
  double slowFactor = 0;
  double burnSeconds = 0;
  double freezeSeconds = 0;
};

// A spell's rolled crowd control.
struct SpellCrowdControl {
  std::string kind;
  double seconds = 0;
  double slowFactor = 0;
  double chancePercent = 100;
  double tickIntervalSeconds = 0;
  int64_t tickMaxTicks = 0;
  double dotDamageFraction = 0;
};

struct CombatAuthority {
  static SimEvents applyAttackEntity(const AttackEntityIntent& intent, CombatAuthorityPortsBase& ports,
                                     HeadlessDungeonState* world, const AttackFlags& flags = {});
  static SimEvents applyAttackActor(const AttackActorIntent& intent, CombatAuthorityPortsBase& ports,
                                    HeadlessDungeonState* world, const AttackFlags& flags = {});
  static bool attackEntityReachAllowed(const ActorSnapshot& attacker, const AttackEntityIntent& intent,
                                       const HeadlessMonsterSnapshot& monster, CombatAuthorityPortsBase& ports,
                                       HeadlessDungeonState* world);

  // Tiles between two world positions (note the argument order).
  static int64_t chebDistanceTiles(double x1, double x2, double y1, double y2);
  // What bots and auto-hunt may hit from: 1 for melee, 10 otherwise.
  static int64_t weaponReachTiles(std::string_view attackKind);
  // The resolvers' own reach: 3 for melee, 10 otherwise.
  static int64_t attackReachTiles(std::string_view attackKind);
  static std::optional<std::string> basicShotKind(std::string_view attackKind, bool notBasic);

  // Outgoing damage before the roll.
  static int64_t computeOutgoing(std::string_view attackKind, DamageElement element, const CombatSheetSnapshot& sheet,
                                 std::optional<int64_t> spellId, const std::optional<std::string>& classIdOverride,
                                 Rng& rng, const HeadlessDungeonState* world);
  static int64_t _computeOutgoingRaw(std::string_view attackKind, DamageElement element, std::string_view classId,
                                     Rng& rng, const CombatSheetSnapshot& sheet, std::optional<int64_t> spellId);
  static int64_t _ordinarySpellDamage(Rng& rng, const CombatSheetSnapshot& sheet, int64_t spellId);
  static int64_t _weaponSpellBaseDamage(const CombatSheetSnapshot& sheet, int64_t spellId, double defaultMultiplier);
  static std::optional<CombatSheetSnapshot> _combatSheetForAttack(const std::string& actorId,
                                                                  HeadlessDungeonState* world,
                                                                  CombatAuthorityPortsBase& ports);
  static int64_t _followUpOutgoing(int64_t d, std::optional<int64_t> spellId);
  static double _meleeSwingIntervalSeconds(const HeadlessActor& actor, const CombatUniqueRules* uniques = nullptr);
  static double _passiveNegateChance(const HeadlessActor& actor, const CombatUniqueRules* uniques = nullptr);

  // Ammunition and wand mana.
  static bool _rangedAttackRequiresAmmo(std::string_view kind, const AttackFlags& f, const HeadlessDungeonState* w);
  static bool _hasRangedAmmo(const HeadlessDungeonState* world, const std::string& actorId);
  static std::vector<AmmoOnHitEffect> _ammoOnHitEffects(const std::string& actorId, std::string_view kind,
                                                        const AttackFlags& f, const HeadlessDungeonState* world);
  static SimEventPtr _consumeRangedAmmo(const std::string& actorId, std::string_view kind, const AttackFlags& f,
                                        HeadlessDungeonState* world);
  static bool _wandAttackRequiresMana(std::string_view kind, const AttackFlags& f, const HeadlessDungeonState* w);
  static std::optional<int64_t> _equippedWandManaPerShot(const HeadlessDungeonState* world, const std::string& id);
  static bool _hasWandMana(const HeadlessDungeonState* world, const std::string& actorId);
  static SimEventPtr _consumeWandMana(const std::string& actorId, std::string_view kind, const AttackFlags& f,
                                      HeadlessDungeonState* world);
  static SimEventPtr _resourceEvent(const HeadlessActor& actor);

  static AmmoOnHitResult _applyAmmoOnHit(int64_t armorPenetration, HeadlessActor& attacker,
                                         const std::vector<AmmoOnHitEffect>& effects, DamageElement element,
                                         int64_t floorId, CombatAuthorityPortsBase& ports,
                                         const UniqueProcTarget& target, int64_t dealt, int64_t outgoing, Rng& rng,
                                         HeadlessDungeonState* world);
  static void startBurningMonster(HeadlessMonsterSnapshot& m, int64_t perTick, const std::string& sourceActorId,
                                  int64_t ticks, double seconds, double interval);
  static void startBurningActor(HeadlessActor& a, int64_t perTick, const std::string& sourceActorId, int64_t ticks,
                                double seconds, double interval);

  // The spell's crowd control, drawn against its chance (none: nothing).
  static std::optional<SpellCrowdControl> _rolledCrowdControlForSpell(std::optional<int64_t> spellId, Rng& rng);

  // Stealth: the stalk (unless kept) and a night dash end; a night dash
  // opens the shadow-step window of a living actor.
  static SimEvents breakStealth(HeadlessActor& actor, bool keepStalk = false);
  static SimEvents breakAttackerStealth(HeadlessActor& actor) { return breakStealth(actor, false); }
  static int64_t _applyShadowStepOutgoing(int64_t d, HeadlessActor* actor, SimEvents& events);

  // The double-hit stance: pays its mana on every melee swing and grants
  // a follow-up on the proc and within its short grace window.
  static bool consumeDoubleHitFollowUp(HeadlessActor* actor, std::string_view kind, bool followUp, bool fromPaidSpell);
  static int64_t doubleHitAttackManaCost(const HeadlessActor& actor);
  static void tickDoubleHitProcGrace(HeadlessActor& actor, double dt);
  static void clearDoubleHitProcGrace(HeadlessActor& actor);
  static SimEventPtr _doubleHitCastEvent(const HeadlessActor& actor);

  // Life steal and mana leech from damage dealt.
  static SimEvents applyOnHitResourceRestore(const std::string& actorId, int64_t dealt, HeadlessDungeonState* world,
                                             const CombatUniqueRules* uniques);
  static SimEvents _pvpFightStatusEvents(const std::string& attackerId, HeadlessDungeonState* world,
                                         const std::string& targetId);

  // Secondary hits of unique items.
  static std::vector<UniqueProcTarget> _procCandidates(HeadlessDungeonState* world, CombatAuthorityPortsBase& ports,
                                                       const HeadlessActor& attacker, int64_t floorId);
  static bool _actorProcEligible(HeadlessDungeonState& world, const HeadlessActor& attacker,
                                 const HeadlessActor& candidate);
  using LineTest = std::function<bool(int64_t hopX, int64_t hopY, const UniqueProcTarget& candidate)>;
  static std::vector<UniqueProcTarget> _chainFrom(const std::vector<UniqueProcTarget>& candidates, int64_t count,
                                                  int64_t maxHop, const UniqueProcTarget& start,
                                                  const LineTest& lineClear = {});
  static std::pair<int64_t, SimEvents> _hitProcTargets(int64_t damage, int64_t armorPenetration,
                                                       const HeadlessActor& attacker, DamageElement element,
                                                       CombatAuthorityPortsBase& ports,
                                                       const std::vector<UniqueProcTarget>& targets,
                                                       HeadlessDungeonState* world);
  static SimEvents _applyUniqueSecondaryProcs(int64_t armorPenetration, std::string_view kind,
                                              const HeadlessActor& attacker, DamageElement element, int64_t floorId,
                                              CombatAuthorityPortsBase& ports, const UniqueProcTarget& primary,
                                              int64_t dealt, int64_t outgoing, HeadlessDungeonState* world);
  static HeadlessMonsterSnapshot _deadMonsterSnapshot(const HeadlessMonsterSnapshot& monster);
  // A monster's state after a hit: no motion, as the hit events carry it.
  static SimEventPtr _hitSnapshotEvent(const HeadlessMonsterSnapshot& monster);
  static SimEvents _uniqueKillHeal(HeadlessDungeonState* world, const HeadlessActor& attacker,
                                   const CombatUniqueRules* uniques);
  static bool _rollEcho(const HeadlessActor* attacker, const AttackFlags& f, Rng& rng,
                        const CombatUniqueRules* uniques);
};

struct PvpCombatAuthority {
  // `pvpEnabled` is the attacker's switch as the world step reads it.
  static SimEvents applyAttack(bool pvpEnabled, const AttackActorIntent& intent, CombatAuthorityPortsBase& ports,
                               HeadlessDungeonState* world);
  static bool pvpAllowed(const std::string& attackerId, bool pvpEnabled, const std::string& targetId,
                         HeadlessDungeonState* world, const CombatUniqueRules* uniques);
  static bool attackReachAllowed(const ActorSnapshot& attacker, const AttackActorIntent& intent,
                                 const ActorSnapshot& target, CombatAuthorityPortsBase& ports);
};

// The catalogue's on-hit effects of ammunition and their tooltip lines.
struct AmmoOnHit {
  static std::vector<AmmoOnHitEffect> effectsFor(int64_t itemClassId);
  static std::vector<std::string> linesFor(int64_t itemClassId);
  static std::string line(const AmmoOnHitEffect& effect);
  static std::string _num(double x);
};

// Thorns: the share of a hit a player reflects to the attacker. Never kills
// a player; the PvP share is capped at 45 %.
struct ThornsMath {
  static double pvePercent(double treePercent, double uniquePercent);
  static double pvpPercent(double treePercent, double uniquePercent);
  static std::string label(double pve, double pvp);
};
struct ThornsReflect {
  static int64_t _reflected(int64_t damage, double percent);
  static SimEvents fromActorVictim(int64_t damage, const HeadlessActor& victim, HeadlessDungeonState& world,
                                   CombatAuthorityPortsBase& ports, const std::optional<std::string>& attackerActorId,
                                   int64_t attackerEntityId = 0);
};

// The combat random source: the override, else the world's, else a fresh
// unseeded one for this call.
class CombatRng {
 public:
  CombatRng(Rng* override, HeadlessDungeonState* world);
  Rng& get() { return *_rng; }

 private:
  std::optional<Rng> _own;
  Rng* _rng = nullptr;
};

}  // namespace vorthune
