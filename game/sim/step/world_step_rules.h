#pragma once
// The rule families built so far, joined to the world step: spell casts,
// runes and queued impacts from the spell rules, the monster step with the
// spell rules' taunts, owned summons and thicket roots, and the item rules
// (ground loot, boss chests, summon altars, pets), and the sale of bag rows.
// The effects over time (channels, auras, thorns, zones, traps) tick inside
// the world model's buff tick. Families not listed here keep their neutral answers until their
// rules exist.
#include <deque>
#include <memory>
#include <string>

#include "core/ordered_map.h"
#include "sim/combat/combat_state.h"
#include "sim/combat/death_consequences.h"
#include "sim/step/bot_step_rules.h"
#include "sim/step/build_step_rules.h"
#include "sim/character_build/forge_authority.h"
#include "sim/monsters/monster_spell_seam.h"
#include "sim/quests/lore_catalog.h"
#include "sim/step/quest_step_rules.h"
#include "sim/shops/marketplace_authority.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/step/social_step_rules.h"
#include "sim/step/world_rule_sets.h"
#include "sim/step/world_step_families.h"
#include "sim/waygate_authority.h"

namespace vorthune {

class StepSpellRulesFromSpells final : public StepSpellRules {
 public:
  SimEvents castSpell(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor* actor,
                      HeadlessDungeonState& state) override;
  SimEvents useRune(const UseRuneIntent& intent, HeadlessDungeonState& state,
                    CombatAuthorityPortsBase& ports) override;
  // Every spell impact that falls due this step; a failing impact is dropped
  // on its own, reported in `faults`, and the rest of the step resolves.
  SimEvents tickGroundSlamImpacts(double dt, CombatAuthorityPortsBase& ports, HeadlessDungeonState& state,
                                  std::vector<PlayerSimulationFault>& faults) override;
};

// What the monster step asks of the spell rules.
class MonsterSpellSeamFromSpells final : public MonsterSpellSeam {
 public:
  void tickTaunts(HeadlessDungeonState& state, double dt) override;
  std::optional<std::string> forcedTarget(const HeadlessDungeonState& state,
                                          const HeadlessMonsterSnapshot& monster) const override;
  SummonLifecycle tickSummonLifecycle(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon,
                                      double dt) override;
  SimEvents followOwner(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon, PathFrameBudget& budget,
                        int64_t share) override;
  bool onWildGrowth(const HeadlessDungeonState& state, int64_t floorId, int64_t x, int64_t y) const override;
  // The Thornqueen's truce.
  bool tickTruce(HeadlessDungeonState& state, HeadlessMonsterSnapshot& monster, SimEvents& events,
                 double dt) override;
};

class StepMonsterRulesFromMonsters final : public StepMonsterRules {
 public:
  SimEvents tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, const std::vector<int64_t>* watched,
                 PathFrameBudget& budget, double dt) override;

 private:
  MonsterSpellSeamFromSpells _spells;
};

// Ground loot pickup, boss chests, summon altars, pet feeding and the rewards
// of a completed dungeon. The loot rules are built over the world handed to
// each call (their ports only hold the world's address), so one family
// serves any number of worlds.
class StepItemRulesFromItems final : public StepItemRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& state) override;
  SimEvents grantCompletionRewards(const InstanceCompletedEvent& completion, HeadlessDungeonState& state,
                                   const std::function<int64_t(const std::string&, int64_t)>& grant) override;
  SimEvents tickBossChests(HeadlessDungeonState& state) override;
  SimEvents tickEquippedWear(HeadlessDungeonState& state, double dt) override;
};

// The shop family: gold carts at Ulf and sales from the bag, both at a
// shopkeeper. A cart's request id is remembered per actor, so a resend is
// answered "duplicate_request" and never buys twice. The solo market lives
// here for the life of the world, on the world's clock.
class StepShopRulesFromShops final : public StepShopRules {
 public:
  static constexpr size_t kRememberedPurchases = 64;
  StepShopRulesFromShops();
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& state) override;
  MarketplaceState& marketplace() { return _market; }
  // Market requests answered so far: each may have changed the market (an
  // expiry pass runs even before a refusal), so a save follows each.
  int64_t marketRequests() const { return _marketRequests; }

 private:
  MarketplaceState _market;
  int64_t _marketRequests = 0;
  std::unique_ptr<MarketplaceAuthority> _marketRules;
  const HeadlessDungeonState* _marketWorld = nullptr;  // whose clock the market reads

  bool seenPurchase(const std::string& actorId, const std::string& requestId) const;
  void notePurchase(const HeadlessDungeonState& state, const std::string& actorId, const std::string& requestId);
  InsertionOrderedMap<std::string, std::deque<std::string>> _purchaseIds;
};

// The world model's questions answered by the build, by the arena (its
// matches block moves out of the arena and are lost by leaving it) and by
// the NPC rules (a voyage asks for a captain talked to).
class BuiltWorldNeighbours final : public BuildWorldNeighbours {
 public:
  bool hasActiveArenaMatch(const HeadlessDungeonState& world, const std::string& actorId) const override;
  bool arenaBlocksMoveDestination(const HeadlessDungeonState& world, const std::string& actorId, int64_t floorId,
                                  int64_t x, int64_t y) const override;
  SimEvents settleArenaIfEscaping(HeadlessDungeonState& world, const std::string& actorId, int64_t floorId, int64_t x,
                                  int64_t y, std::string_view reason) override;
  // A captain talked to within the grant's time, still within talk range.
  bool actorMayUseShipCaptain(const HeadlessDungeonState& world, const HeadlessActor& actor) const override;
  // The shipped masters: a step through a gate their hops ask for is noted.
  const QuestMasterTable* questMasters() const override { return &QuestMasterTable::shipped(); }
};

// The families of a world that plays by every rule built so far; the object
// outlives the steps built from `families()`.
class BuiltWorldStepRules {
 public:
  BuiltWorldStepRules();
  WorldStepFamilies families() {
    WorldStepFamilies f;
    f.spells = &_spells;
    f.monsters = &_monsters;
    f.items = &_items;
    f.shop = &_shop;
    f.quests = &_quests;
    f.social = &_social;
    f.bots = &_bots;
    addBuildFamilies(f);
    f.rules = &_ruleSets;
    return f;
  }
  // This world's item, forge and quest hooks, in force for each call into its
  // step; empty hooks answer neutrally.
  WorldRuleSets& ruleSets() { return _ruleSets; }
  // Bots: who may spawn them on this world, and the arena's answers.
  StepBotRulesFromBots& bots() { return _bots; }
  StepShopRulesFromShops& shops() { return _shop; }
  // A test behaviour of the world server: arena matches wait for their
  // players, their clocks standing and their mirror bots still.
  void holdArena() {
    _quests.holdArenaClocks();
    _arena.holdBots = true;
  }
  // Hand to the world model, so its sheets, level caps and vitals follow the build.
  WorldNeighbours& worldNeighbours() { return _buildNeighbours; }
  // Fills the world model's rule ports and the attack rules' unique hooks
  // with the build's answers (gear, uniques, shards, tree).
  void installRuleHooks(HeadlessDungeonState& world, CombatAuthorityPortsBase& ports);

 private:
  WorldRuleSets _ruleSets;
  StepSpellRulesFromSpells _spells;
  StepMonsterRulesFromMonsters _monsters;
  StepItemRulesFromItems _items;
  StepShopRulesFromShops _shop;
  StepQuestRulesFromQuests _quests;
  StepSocialRulesFromSocial _social;
  StepBotRulesFromBots _bots;
  // The character build: skill tree, rebirth, kill experience, enhancement.
  void addBuildFamilies(WorldStepFamilies& f) {
    f.build = &_build;
    f.forge = &_forge;
  }
  StepBuildRulesFromBuild _build;
  StepForgeRulesFromForge _forge;
  BuiltWorldNeighbours _buildNeighbours;
  // The arena's teams as the bots read them: a mirror bot fights its own
  // match only.
  class BotArena final : public VirtualPlayerArena {
   public:
    bool inLiveMatch(const HeadlessDungeonState& world, const std::string& actorId) const override;
    bool onBotTeam(const HeadlessDungeonState& world, const std::string& actorId) const override;
    bool pvpPairAllowed(const HeadlessDungeonState& world, const std::string& a, const std::string& b) const override;
    bool held() const override { return holdBots; }
    bool holdBots = false;
  } _arena;
  // What a player's death costs here: nothing in an arena match; a hostile
  // player killed by another one also loses a piece of equipment.
  class DeathCosts final : public DeathRules {
   public:
    explicit DeathCosts(const StepQuestRules& quests) : _quests(quests) {}
    bool arenaMatchActive(const HeadlessDungeonState& world, const HeadlessActor& victim) const override;
    double soulAnchorReduction(const HeadlessActor& victim) const override;
    int64_t riteDeathCap(const HeadlessActor& victim) const override;
    bool shouldDropHostileEquipment(const HeadlessDungeonState& world, const std::optional<std::string>& killerId,
                                    const HeadlessActor& victim) const override;
    int64_t applyRebirthScaling(int64_t share, int64_t rebirths) const override;
    SimEvents afterExperienceLost(HeadlessDungeonState& world, HeadlessActor& victim) const override;

   private:
    const StepQuestRules& _quests;
  } _death{_quests};
  // What the attack rules ask of this world's other rule sets: the forge's
  // steal caps and rite counters, open-world reputation (an arena's fights
  // count for nothing) and the arena's teams.
  class CombatStanding final : public CombatNeighbours {
   public:
    CombatStanding(const StepQuestRules& quests, ForgeRiteProcs& procs) : _quests(quests), _procs(procs) {}
    void bind(HeadlessDungeonState& world) { _world = &world; }
    int64_t capLifeGain(const HeadlessActor& actor, int64_t raw) const override;
    int64_t allowMana(const HeadlessActor& actor, int64_t amount) const override;
    SimEvents creditOpenWorldAttackAttempt(HeadlessDungeonState& world, const std::string& attackerId,
                                           const std::string& victimId) const override;
    SimEvents creditOpenWorldHit(HeadlessDungeonState& world, const std::string& attackerId, bool killed,
                                 const std::string& victimId) const override;
    void notifyRiteStacks(HeadlessDungeonState& world, const std::string& actorId, std::string_view stack,
                          int64_t stacks, int64_t maxStacks, double remainingSeconds) const override;
    bool pvpPairAllowed(const HeadlessDungeonState& world, const std::string& a, const std::string& b) const override;

   private:
    const StepQuestRules& _quests;
    ForgeRiteProcs& _procs;
    // The world whose hits ask the caps (set when the hooks are installed).
    HeadlessDungeonState* _world = nullptr;
  } _standing{_quests, _forge.rites()};
  // What the build asks of the quest masters and the arena.
  class QuestMasters final : public BuildQuests {
   public:
    std::optional<std::string> respecRejection(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                               const std::string& npcId) const override;
    std::string mainGiverOf(const std::string& giverNpcId) const override;
    bool inArenaMatch(const HeadlessDungeonState& world, const std::string& actorId) const override;
  } _buildQuests;
  // The spell rules' view of the worn uniques.
  class SpellUniques final : public SpellUniqueRules {
   public:
    std::vector<AbilityRef> equippedAbilities(const HeadlessActor& caster) const override;
    double cooldownReductionPercent(const HeadlessActor& caster) const override;
    double summonPowerPercent(const HeadlessActor& caster) const override;
  } _spellUniques;
};

}  // namespace vorthune
