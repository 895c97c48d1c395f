#pragma once
// Player attacks: one hit of a player on a monster or on another player,
// from reach and cost checks through the attacker's damage chain, the
// defender's mitigation and the hit's consequences to the events that tell
// the clients. Refusals are silent: an empty list and an unchanged world,
// except for a cost already paid (target memory, wand mana, ammunition).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "imports/item_services.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

class Rng;
class SkillLoadout;
class SpellUniqueRules;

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
  // The momentum key: the bare entity id of a monster, the key of a player.
  std::string momentumKey() const { return monsterEntityId ? std::to_string(*monsterEntityId) : key(); }
  // The same target as another (what `key` tells apart, without building it).
  bool sameAs(const UniqueProcTarget& o) const {
    return monsterEntityId ? monsterEntityId == o.monsterEntityId : !o.monsterEntityId && actorId == o.actorId;
  }
  static UniqueProcTarget monster(const HeadlessMonsterSnapshot& m);
  static UniqueProcTarget actor(const HeadlessActor& a);
};

// The proc candidates of one hit, built on first need from the floor index,
// limited to the area the hit's procs can reach (each proc names its reach
// before the first read).
class UniqueProcPool {
 public:
  UniqueProcPool(HeadlessDungeonState* world, CombatAuthorityPortsBase& ports, const HeadlessActor& attacker,
                 int64_t floorId)
      : _world(world), _ports(ports), _attacker(attacker), _floorId(floorId) {}
  void reach(const ProcTileBox& box) { _box = _box.joined(box); }
  // A chain of `count` hops of at most `hop` tiles stays within count x hop.
  void reachChain(int64_t x, int64_t y, int64_t count, int64_t hop) {
    reach(ProcTileBox::around(x, y, std::min<int64_t>(std::max<int64_t>(count, 0), 1 << 20) * hop));
  }
  const std::vector<UniqueProcTarget>& get();

 private:
  HeadlessDungeonState* _world;
  CombatAuthorityPortsBase& _ports;
  const HeadlessActor& _attacker;
  int64_t _floorId;
  ProcTileBox _box;
  std::optional<std::vector<UniqueProcTarget>> _list;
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

// The event blocks of a cast's monster hits, allocated together.
struct MonsterHitEventPool;

// What every hit of one attacker in one cast shares, read once: the resolved
// intent (its target set per hit), the attacker's record and view, whether it
// may start a hostile act at all, its combat sheet and, while that sheet
// stands and the damage draws nothing, the outgoing damage. A hit through it
// runs only its target's steps, with the draws a hit of its own would take.
struct AttackerHitContext {
  AttackEntityIntent intent;
  CombatAuthorityPortsBase* ports = nullptr;
  HeadlessDungeonState* world = nullptr;
  CombatWorldState* state = nullptr;
  bool trusted = false;
  bool mayAct = false;  // alive to the world's hostility rules
  std::optional<ActorSnapshot> view;
  HeadlessActor* attacker = nullptr;
  // The view is the attacker's record: refreshed from it, not asked again.
  bool viewFromRecord = false;
  // The sheet, with what it was read under.
  const CombatSheetSnapshot* sheet = nullptr;
  std::optional<CombatSheetSnapshot> sheetHolder;
  bool sheetRead = false;
  uint64_t sheetRevision = 0;
  int64_t sheetExperience = 0;
  std::optional<int64_t> fixedOutgoing;
  // The combat skill every hit of the cast trains, the intent's element and
  // whether its kind is a spell's or a rune's, read once.
  CombatSkill skill = CombatSkill::bareHanded;
  DamageElement element = DamageElement::physical;
  bool spellOrRuneKind = false;
  // The catalogue's crowd control of the cast's spell, read on first need.
  std::optional<std::optional<SpellCrowdControl>> catalogueCrowdControl;
  // Set by reserveMonsterHits: the hits take their events from it.
  std::shared_ptr<MonsterHitEventPool> monsterEvents;
  // The attacker's tree values every hit asks, worked out once per loadout
  // (held, so a new loadout never passes for the old one). `treeFresh`
  // holds only until something runs that may call a rule hook, which may
  // change the tree: the next read asks the record again.
  struct TreeReads {
    std::shared_ptr<const SkillLoadout> loadout;
    double rageMax = 0;
    double spellDamagePercent = 0;
    // Neither execute nor preying adds anything; a basic hit may still crit.
    bool noExecuteOrPreying = false;
    double critChance = 0;
    int64_t armorPenetration = 0;
    // Life steal, mana leech and the summon's heal give nothing without a hook's share.
    bool restoresNothing = false;
    // The tree's crowd control of the cast's spell (its chance drawn per hit).
    std::optional<SpellCrowdControl> crowdControl;
  } tree;
  bool treeFresh = false;
  // Whether the cast's paid hits on monsters are plain, worked out on the
  // first of them: no rule hook, trap, momentum, stealth or on-hit tree
  // effect can act on them, and nothing they do changes the caster, its
  // sheet or its tree. Each then runs only the steps such a hit has, on the
  // caster as that first hit read it (so the caller changes nothing of the
  // caster between the hits). Any other hit makes the next one look again.
  enum class Plain : uint8_t { unknown, yes, no };
  Plain plain = Plain::unknown;
};

struct CombatAuthority {
  static SimEvents applyAttackEntity(const AttackEntityIntent& intent, CombatAuthorityPortsBase& ports,
                                     HeadlessDungeonState* world, const AttackFlags& flags = {});
  static SimEvents applyAttackActor(const AttackActorIntent& intent, CombatAuthorityPortsBase& ports,
                                    HeadlessDungeonState* world, const AttackFlags& flags = {});
  // The hits of one paid cast on many monsters: the attacker is read once
  // (see AttackerHitContext), and each hit appends its events to `out`, the
  // same events in the same order as applyAttackEntity gives for it alone.
  static AttackerHitContext openAttackerHits(const AttackEntityIntent& cast, CombatAuthorityPortsBase& ports,
                                             HeadlessDungeonState* world, bool trusted);
  static bool hitMonsterWith(AttackerHitContext& context, int64_t entityId, const AttackFlags& flags,
                             SimEvents& out);
  // Room for the events of up to `hits` monster hits in one allocation
  // (a hit beyond them allocates its own).
  static void reserveMonsterHits(AttackerHitContext& context, size_t hits);
  // The same for a player target, as applyAttackActor gives for it alone;
  // true when the hit added any event.
  static bool hitActorWith(AttackerHitContext& context, const std::string& targetActorId, const AttackFlags& flags,
                           SimEvents& out);
  static SimEvents _hitActorEvents(AttackerHitContext& context, const std::string& targetActorId,
                                   const AttackFlags& flags);
  // On by default; tests switch the plain hits off to compare them with the
  // general steps.
  static void _setPlainMonsterHits(bool enabled);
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
  // The same sheet read in place when the world stores one (a hit must not
  // copy its proficiency maps); otherwise the answer is kept in `holder`.
  // Read it before the hit lands: a rebuild during the hit may move it.
  static const CombatSheetSnapshot* _combatSheetInPlace(const std::string& actorId, HeadlessDungeonState* world,
                                                        CombatAuthorityPortsBase& ports,
                                                        std::optional<CombatSheetSnapshot>& holder);
  static int64_t _followUpOutgoing(int64_t d, std::optional<int64_t> spellId, const HeadlessActor* actor);
  static double _meleeSwingIntervalSeconds(const HeadlessActor& actor, const CombatUniqueRules* uniques = nullptr);
  static double _passiveNegateChance(const HeadlessActor& actor);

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

  // The spell's crowd control in two halves: the catalogue's (its
  // chance not yet drawn), then the draw (none at a chance of 0 or below).
  // `targetBurning`: the victim burns as the hit lands (Fire Pillar's stun).
  static std::optional<SpellCrowdControl> _catalogueCrowdControlForSpell(std::optional<int64_t> spellId,
                                                                         bool targetBurning = false);
  static std::optional<SpellCrowdControl> _drawCatalogueCrowdControl(const std::optional<SpellCrowdControl>& cc,
                                                                     Rng& rng);

  // Stealth: the stalk (unless kept) and a night dash end; a night dash
  // opens the shadow-step window of a living actor.
  static SimEvents breakStealth(HeadlessActor& actor, bool keepStalk = false);
  // An attacker keeps stalking when the tree's Shadowmeld says so.
  static SimEvents breakAttackerStealth(HeadlessActor& actor);
  static int64_t _applyShadowStepOutgoing(int64_t d, HeadlessActor* actor, SimEvents& events);

  // The double-hit stance: pays its mana on every melee swing and grants
  // a follow-up on the proc and within its short grace window.
  // `uniques`: the world's spell rules' view of the worn uniques (none: no
  // surcharge, no cooldown cut).
  static bool consumeDoubleHitFollowUp(HeadlessActor* actor, std::string_view kind, bool followUp, bool fromPaidSpell,
                                       const SpellUniqueRules* uniques = nullptr);
  // 8 mana with the worn uniques' spell-power surcharge.
  static int64_t doubleHitAttackManaCost(const HeadlessActor& actor, const SpellUniqueRules* uniques);
  static void tickDoubleHitProcGrace(HeadlessActor& actor, double dt);
  static void clearDoubleHitProcGrace(HeadlessActor& actor);
  static SimEventPtr _doubleHitCastEvent(const HeadlessActor& actor);

  // Life steal and mana leech from damage dealt, and the tree's heal of the
  // dealer's summon (`spellId`: the spell that dealt it, none for a weapon).
  // `combat`: the world's attack state, whose uniques and steal caps count
  // (none: the tree's alone).
  static SimEvents applyOnHitResourceRestore(const std::string& actorId, int64_t dealt, HeadlessDungeonState* world,
                                             const CombatWorldState* combat,
                                             std::optional<int64_t> spellId = std::nullopt);
  // The same for the attacker's record in hand.
  static SimEvents _restoreOnHitTo(HeadlessActor& attacker, int64_t dealt, HeadlessDungeonState& world,
                                   const CombatWorldState* combat, std::optional<int64_t> spellId = std::nullopt);
  // The tree's heal of the dealer's summon from a hit; none when nothing healed.
  static SimEventPtr _healSummonFromHit(const HeadlessActor& dealer, int64_t dealt, HeadlessDungeonState& world,
                                        std::optional<int64_t> spellId);
  static SimEvents _pvpFightStatusEvents(const std::string& attackerId, HeadlessDungeonState* world,
                                         const std::string& targetId);

  // Secondary hits of unique items.
  // The candidates whose tile lies in the box: every proc of one hit reaches
  // only a bounded area, so the list never holds the whole floor.
  static std::vector<UniqueProcTarget> _procCandidatesIn(HeadlessDungeonState* world, CombatAuthorityPortsBase& ports,
                                                         const HeadlessActor& attacker, int64_t floorId,
                                                         const ProcTileBox& box);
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
  // Hit bonuses of unique items before mitigation, by the hit's kind.
  static int64_t _applyUniqueSpellHitBonuses(const HeadlessActor& attacker, int64_t d, const UniqueProcTarget& target,
                                             int64_t targetHp, int64_t targetMaxHp, CombatWorldState* state);
  static int64_t _applyUniqueBasicHitBonuses(std::string_view kind, const HeadlessActor& attacker, int64_t d,
                                             const UniqueProcTarget& target, int64_t targetHp, int64_t targetMaxHp,
                                             CombatWorldState* state);
  static int64_t _applyMomentumBonus(const HeadlessActor& attacker, int64_t d, const UniqueProcTarget& target,
                                     CombatWorldState* state);
  static int64_t _applyDeadeyeBonus(const HeadlessActor& attacker, int64_t d, const UniqueProcTarget& target,
                                    int64_t targetHp, int64_t targetMaxHp, CombatWorldState* state);
  // (reached the stack cap, the momentum report or none).
  static std::pair<bool, SimEventPtr> _registerUniqueMomentumHit(const HeadlessActor& attacker, bool spellHit,
                                                                const UniqueProcTarget& target,
                                                                CombatWorldState* state);
  static SimEventPtr momentumStatusEventFor(const std::string& actorId, const UniqueMomentumState* momentum,
                                            double percentPerStack);
  static void _rememberDeadeyeSpellTarget(const HeadlessActor& attacker, const UniqueProcTarget& target,
                                          CombatWorldState* state);
  // Deadeye memory and kindle on a basic hit; true when a kindle burn started.
  static bool _applyUniqueAccessoryOnBasicHit(std::string_view kind, const HeadlessActor& attacker, int64_t dealt,
                                              const UniqueProcTarget& target, CombatAuthorityPortsBase& ports,
                                              HeadlessDungeonState* world);
  // Frostbite and shockwave: the status the primary target reports.
  static std::pair<std::optional<std::string>, double> _applyUniqueControlOnBasicHit(
      std::string_view kind, const HeadlessActor& attacker, int64_t floorId, CombatAuthorityPortsBase& ports,
      const UniqueProcTarget& target, HeadlessDungeonState* world);
  // Chains after a paid spell hit and after a basic distance hit.
  static SimEvents _applyUniqueStaticChain(int64_t armorPenetration, const HeadlessActor& attacker,
                                           DamageElement element, int64_t floorId, CombatAuthorityPortsBase& ports,
                                           const UniqueProcTarget& primary, int64_t outgoing,
                                           HeadlessDungeonState* world);
  static SimEvents _applySkillRicochet(int64_t armorPenetration, const HeadlessActor& attacker, DamageElement element,
                                       int64_t floorId, CombatAuthorityPortsBase& ports,
                                       const UniqueProcTarget& primary, int64_t outgoing,
                                       std::optional<int64_t> spellId, HeadlessDungeonState* world,
                                       std::optional<int64_t> countOverride = std::nullopt,
                                       std::optional<double> percentOverride = std::nullopt);
  static SimEvents _applySkillBowSplit(int64_t armorPenetration, const HeadlessActor& attacker, DamageElement element,
                                       int64_t floorId, CombatAuthorityPortsBase& ports,
                                       const UniqueProcTarget& primary, int64_t outgoing,
                                       HeadlessDungeonState* world);
  // The tree's ricochet of a spell: percent and targets (1, or the ice
  // missile's count).
  static double skillRicochetPercent(std::optional<int64_t> spellId, const HeadlessActor& attacker);
  static int64_t skillRicochetTargets(std::optional<int64_t> spellId, const HeadlessActor& attacker);
  // The tree's bow split: (damage percent, extra arrows), arrows 0 unless
  // both are positive.
  static std::pair<double, int64_t> skillBowSplit(const HeadlessActor& attacker);

  // Starts the attacker's unique bleed on the monster or player the hit
  // landed on; true when one started.
  static bool _startUniqueBleed(HeadlessDungeonState& world, const HeadlessActor* attacker, int64_t total,
                                std::optional<int64_t> entityId, const std::optional<std::string>& actorId,
                                const CombatUniqueRules* uniques);
  // Every fifth Heavy Ice Missile freezes (3 s), every fifth Heavy Magic
  // Missile stuns (2 s) the target of the tree's streak.
  static bool _tracksMissileStreak(std::optional<int64_t> spellId);
  static void _applyMissileStreak(HeadlessActor& attacker, std::optional<int64_t> spellId,
                                  const std::string& targetKey, CombatAuthorityPortsBase& ports,
                                  HeadlessDungeonState* world, std::optional<int64_t> entityId,
                                  HeadlessActor* target);
  // Counts a basic hit towards an every-Nth proc and reports the counter.
  static bool _countProcHit(HeadlessDungeonState* world, CombatWorldState* state, const HeadlessActor& attacker,
                            std::string_view stack, int64_t n);
  static void notifyRiteStacks(HeadlessDungeonState* world, CombatWorldState* state, const HeadlessActor& attacker,
                               std::string_view stack, int64_t stacks, int64_t maxStacks, double remainingSeconds);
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
                         HeadlessDungeonState* world, const CombatNeighbours* neighbours);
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
  // The wearer's outfit counter takes the damage actually dealt back.
  static void creditThorns(HeadlessDungeonState& world, const std::string& wearerId, int64_t dealt);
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
