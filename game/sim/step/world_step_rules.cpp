/*
 * Connects the world step's spell, monster, item, shop, combat and death calls to the authorities
 * that hold the rules, and turns their results into step events. The BuiltWorldStepRules
 * constructor fills the ports that need no world; installRuleHooks then ties the object to one
 * world and its combat ports. Arena questions from the death and combat ports go through the quest
 * family or ArenaAuthority, so an arena fight is told apart from an open-world one. Shop requests
 * change the world's actor at once, which lets a later intent of the same step see the result.
 */
#include "sim/step/world_step_rules.h"

#include "sim/character_build/enhance_authority.h"

#include "sim/protocol/intent_shop.h"
#include "sim/world_sales.h"

#include <algorithm>

#include "sim/combat/reputation_authority.h"
#include "sim/quests/arena_authority.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/quests/sylvara_truce.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/shops/shop_authority.h"
#include "sim/step/forge_loot_world.h"
#include "sim/world/world_ports.h"

#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/forge_authority.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/experience_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/combat/death_consequences.h"
#include "sim/combat/death_marker.h"
#include "sim/combat/reputation_authority.h"
#include "sim/items/completion_rewards.h"
#include "sim/items/equipped_wear.h"
#include "sim/items/loot_authority.h"
#include "sim/items/pets.h"
#include "sim/monsters/monster_authority.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_item_refs.h"

namespace vorthune {

SimEvents StepSpellRulesFromSpells::castSpell(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                              HeadlessActor* actor, HeadlessDungeonState& state) {
  return SpellAuthority::applyCastSpell(intent, ports, actor, state);
}

SimEvents StepSpellRulesFromSpells::useRune(const UseRuneIntent& intent, HeadlessDungeonState& state,
                                            CombatAuthorityPortsBase& ports) {
  return RuneAuthority::applyUseRune(intent, state, ports);
}

SimEvents StepSpellRulesFromSpells::tickGroundSlamImpacts(double dt, CombatAuthorityPortsBase& ports,
                                                          HeadlessDungeonState& state,
                                                          std::vector<PlayerSimulationFault>& faults) {
  return SpellImpactTick::tick(state, ports, dt, &faults);
}

void MonsterSpellSeamFromSpells::tickTaunts(HeadlessDungeonState& state, double dt) { ChallengeTaunt::tick(state, dt); }

std::optional<std::string> MonsterSpellSeamFromSpells::forcedTarget(const HeadlessDungeonState& state,
                                                                    const HeadlessMonsterSnapshot& monster) const {
  // The taunt rule drops a taunt whose taunter is gone; the monster step
  // always hands over the world it is stepping, which is not const.
  return ChallengeTaunt::forcedTarget(const_cast<HeadlessDungeonState&>(state), monster);
}

// Translates the summon rule's answer into the seam's own struct: `finished` becomes `handled` and
// `follow` becomes `followOwner`. No following happens here; that is the separate followOwner
// call, which takes the path budget.
MonsterSpellSeam::SummonLifecycle MonsterSpellSeamFromSpells::tickSummonLifecycle(HeadlessDungeonState& state,
                                                                                  HeadlessMonsterSnapshot& summon,
                                                                                  double dt) {
  SummonAuthority::Lifecycle life = SummonAuthority::tickLifecycle(state, summon, dt);
  SummonLifecycle out;
  out.events = std::move(life.events);
  out.handled = life.finished;
  out.followOwner = life.follow;
  return out;
}

SimEvents MonsterSpellSeamFromSpells::followOwner(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon,
                                                  PathFrameBudget& budget, int64_t share) {
  return SummonAuthority::followOwner(state, summon, &budget, share);
}

bool MonsterSpellSeamFromSpells::tickTruce(HeadlessDungeonState& state, HeadlessMonsterSnapshot& monster,
                                           SimEvents& events, double dt) {
  return SylvaraTruce::tick(state, monster, events, dt);
}

bool MonsterSpellSeamFromSpells::onWildGrowth(const HeadlessDungeonState& state, int64_t floorId, int64_t x,
                                              int64_t y) const {
  return state.monsterRootedAt(floorId, x, y);
}

SimEvents StepMonsterRulesFromMonsters::tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                             const std::vector<int64_t>* watched, PathFrameBudget& budget, double dt) {
  return MonsterAuthority::tick(state, ports, watched, budget, dt, _spells);
}

// Wraps the world and the experience callback in a small adapter, lets the reward authority work
// through it, and turns its outcomes into events in the order they came. An actor id that is not
// in the world is answered with nullopt by the adapter, so the reward rule decides what that
// means.
SimEvents StepItemRulesFromItems::grantCompletionRewards(
    const InstanceCompletedEvent& completion, HeadlessDungeonState& state,
    const std::function<int64_t(const std::string&, int64_t)>& grant) {
  // The members as the world step holds them; experience through its rules.
  class Members final : public items::CompletionRewardWorld {
   public:
    // Both arguments are held by reference, which is enough because the adapter lives on the stack
    // of this one call. It must not be stored beyond it.
    Members(HeadlessDungeonState& state, const std::function<int64_t(const std::string&, int64_t)>& grant)
        : _state(state), _grant(grant) {}
    std::optional<items::ItemActorRef> actor(const std::string& id) override {
      HeadlessActor* a = _state.actorState(id);
      if (!a) return std::nullopt;
      return itemRefOf(*a);
    }
    ElementProgression progression(const std::string& id) override {
      // The return type has no way to say that the actor is missing, so an unknown id gets a
      // default progression instead.
      const HeadlessActor* a = _state.actorState(id);
      return a ? a->combatSkills : ElementProgression{};
    }
    // The callback gives back the gained amount, which can differ from the base; the event below
    // reports the gain that the authority recorded.
    int64_t grantExperience(const std::string& id, int64_t base) override { return _grant(id, base); }

   private:
    HeadlessDungeonState& _state;
    const std::function<int64_t(const std::string&, int64_t)>& _grant;
  } members(state, grant);
  SimEvents out;
  for (auto& outcome :
       items::DungeonCompletionRewardAuthority::grant(completion.classId, completion.actorIds, members)) {
    // An outcome is taken either as a granted reward or as an equipment change. The else branch
    // reads the second with std::get, so a further alternative added to the outcome type needs its
    // own branch here, or std::get throws std::bad_variant_access.
    if (auto* granted = std::get_if<items::DungeonRewardGranted>(&outcome)) {
      DungeonRewardGrantedEvent e;
      e.actorId = std::move(granted->actorId);
      e.classId = std::move(granted->classId);
      e.gainedExperience = granted->gainedExperience;
      e.itemClassIds = std::move(granted->itemClassIds);
      out.push_back(makeEvent(std::move(e)));
    } else {
      out.push_back(makeEvent(std::move(std::get<EquipmentChangedEvent>(outcome))));
    }
  }
  return out;
}

// Picks the authority by intent kind and builds the loot world it needs on the stack for that one
// intent. The casts are unchecked: they rely on each kind belonging to exactly the intent class
// named beside it. A kind without a case gives no events.
SimEvents StepItemRulesFromItems::apply(const SimIntent& intent, HeadlessDungeonState& state) {
  using items::lootEvents;
  switch (intent.kind()) {
    case SimIntentKind::pickupLoot: {
      const ForgeLootWorld world(state);
      return lootEvents(items::LootAuthority(world).applyPickupLoot(static_cast<const PickupLootIntent&>(intent)));
    }
    case SimIntentKind::pickupNearbyLoot: {
      const ForgeLootWorld world(state);
      return lootEvents(
          items::LootAuthority(world).applyPickupNearby(static_cast<const PickupNearbyLootIntent&>(intent)));
    }
    case SimIntentKind::pullLoot: {
      const ForgeLootWorld world(state);
      return lootEvents(items::LootAuthority(world).applyPullLoot(static_cast<const PullLootIntent&>(intent)));
    }
    case SimIntentKind::openBossChest: {
      // Boss chests work over DungeonLootWorld, both here and in tickBossChests, while the three
      // pickup cases use ForgeLootWorld. Keep opening and ticking on the same loot world so that
      // both follow the same ports.
      const DungeonLootWorld world(state);
      const items::LootAuthority loot(world);
      return BossChestAuthority::applyOpen(static_cast<const OpenBossChestIntent&>(intent), state, loot);
    }
    case SimIntentKind::summonAltair: return state.applySummonAltair(static_cast<const SummonAltairIntent&>(intent));
    case SimIntentKind::feedPet: {
      // The pet rule finds actors through this lookup and hands back equipment changes, which are
      // wrapped here one by one; an empty answer gives no events.
      const items::EquipActorLookup lookup = equipLookupOf(state);
      SimEvents out;
      for (EquipmentChangedEvent& e : items::PetFeedAuthority::feed(static_cast<const FeedPetIntent&>(intent), lookup))
        out.push_back(makeEvent(std::move(e)));
      return out;
    }
    default: return {};
  }
}

SimEvents StepItemRulesFromItems::tickBossChests(HeadlessDungeonState& state) {
  if (state.bossChests.empty()) return {};  // most steps: no ports built
  const DungeonLootWorld world(state);
  const items::LootAuthority loot(world);
  return BossChestAuthority::tick(state, loot);
}

// Advances the wear of what each actor has on and reports just the actors whose gear changed.
// Actors with nothing worn are passed over before the wear rule runs, and an unchanged result adds
// no event, so a quiet step returns an empty list.
SimEvents StepItemRulesFromItems::tickEquippedWear(HeadlessDungeonState& state, double dt) {
  SimEvents out;
  for (auto&& [id, actor] : state.actors) {
    if (actor.equipment.empty()) continue;
    if (!items::EquippedWear::tick(actor.equipment, actor.hp, dt).changed()) continue;
    // The rows carry the clocks, so the client's own count starts again
    // from the world's.
    out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
        id, items::ItemActorRef{actor.name, actor.accountId, actor.inventory, actor.equipment, actor.storyFlags})));
  }
  return out;
}

}  // namespace vorthune

namespace vorthune {

// A match record means yes and null means no. The waygate rules reach this same answer through the
// world's neighbours.
bool BuiltWorldNeighbours::hasActiveArenaMatch(const HeadlessDungeonState& world, const std::string& actorId) const {
  return ArenaAuthority::activeMatchFor(world, actorId) != nullptr;
}

bool BuiltWorldNeighbours::arenaBlocksMoveDestination(const HeadlessDungeonState& world, const std::string& actorId,
                                                      int64_t floorId, int64_t x, int64_t y) const {
  return ArenaAuthority::blocksMoveDestination(world, actorId, floorId, x, y);
}

SimEvents BuiltWorldNeighbours::settleArenaIfEscaping(HeadlessDungeonState& world, const std::string& actorId,
                                                      int64_t floorId, int64_t x, int64_t y, std::string_view reason) {
  return ArenaAuthority::settleIfEscaping(actorId, floorId, x, y, world, reason);
}

bool BuiltWorldNeighbours::actorMayUseShipCaptain(const HeadlessDungeonState& world, const HeadlessActor& actor) const {
  return NpcAuthority::actorMayUseCapability(actor, NpcCapability::shipCaptain, world);
}

// Fills the hooks that can be set without a world. The forge port is left for installRuleHooks,
// since its rites need the world and the combat ports. The addresses of `_buildQuests` and
// `_arena` are handed out here, so both must stay in place as long as the ports are used.
BuiltWorldStepRules::BuiltWorldStepRules() {
  _ruleSets.items.charts = &HeartbornCatalog::charts();
  // Craft quests count this forge's crafts and hand out its patterns.
  _ruleSets.craftQuests = ForgeCraftingAuthority::craftQuestPort();
  _ruleSets.quest.quests = &_buildQuests;
  _bots.setArenaPort(&_arena);
}

// A trainer's reset is checked as the respec service is: a respec master
// of the shipped table, the player alive, talking to it, and met.
std::optional<std::string> BuiltWorldStepRules::QuestMasters::respecRejection(const HeadlessDungeonState& w,
                                                                              const HeadlessActor& a,
                                                                              const std::string& npcId) const {
  // An NPC outside the shipped table is refused here by name, before the actor is looked at,
  // because the check below needs a master entry to work on.
  const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(npcId);
  if (!master) return "unknown_quest_master";
  return QuestMasterUtilityAuthority::rejectionFor(w, a, *master, QuestMasterUtilityKind::respec);
}

// Outfit task credit counts by a land's main giver, and no swift kill is
// credited inside an arena match: both read the world's own tables.
std::string BuiltWorldStepRules::QuestMasters::mainGiverOf(const std::string& giver) const {
  return QuestMasterTable::shipped().mainGiverOf(giver);
}

bool BuiltWorldStepRules::QuestMasters::inArenaMatch(const HeadlessDungeonState& w, const std::string& id) const {
  return ArenaAuthority::activeMatchFor(w, id) != nullptr;
}

bool BuiltWorldStepRules::BotArena::inLiveMatch(const HeadlessDungeonState& w, const std::string& id) const {
  return ArenaAuthority::activeMatchFor(w, id) != nullptr;
}
bool BuiltWorldStepRules::BotArena::onBotTeam(const HeadlessDungeonState& w, const std::string& id) const {
  const ArenaMatchRecord* m = ArenaAuthority::activeMatchFor(w, id);
  // Without an active match the answer is false, so an actor outside the arena is never taken for
  // a member of a bot team.
  return m && m->hasBot(id);
}
bool BuiltWorldStepRules::BotArena::pvpPairAllowed(const HeadlessDungeonState& w, const std::string& a,
                                                   const std::string& b) const {
  return ArenaAuthority::pvpPairAllowed(w, a, b);
}

bool BuiltWorldStepRules::DeathCosts::arenaMatchActive(const HeadlessDungeonState& w, const HeadlessActor& a) const {
  // Asks the quest family rather than ArenaAuthority, so the death rules follow whatever that
  // family answers. Its neutral form says no, and a death then counts as one outside the arena.
  return _quests.arenaHolds(w, a.id);
}

bool BuiltWorldStepRules::DeathCosts::shouldDropHostileEquipment(const HeadlessDungeonState& w,
                                                                 const std::optional<std::string>& killer,
                                                                 const HeadlessActor& victim) const {
  // The test captures a plain pointer to the quest rules, not this object. It asks about whichever
  // world and id the reputation rule passes in, so the same test serves for killer and victim
  // alike.
  const StepQuestRules* quests = &_quests;
  const ReputationAuthority::ArenaTest inArena = [quests](const HeadlessDungeonState& world, const std::string& id) {
    return quests->arenaHolds(world, id);
  };
  return ReputationAuthority::shouldDropHostileEquipment(killer, victim, w, inArena);
}

// The worn Soul Anchor cuts the share of experience a death costs, the
// strongest Death Ward caps the levels, and a killer's share shrinks with
// its rebirths as any experience does.
double BuiltWorldStepRules::DeathCosts::soulAnchorReduction(const HeadlessActor& a) const {
  return UniqueItemRules::worn(a).strongest(PassiveFamily::soulAnchor);
}

int64_t BuiltWorldStepRules::DeathCosts::riteDeathCap(const HeadlessActor& a) const {
  const UniqueWeaponAbility* ward = UniqueItemRules::worn(a).strongestAbility(PassiveFamily::deathWard);
  // With no ward worn the lookup gives null and the result is 0. A ward whose limit is 2 levels
  // gives 2.
  return ward ? ward->deathWardMaxLevelsLost : 0;
}

int64_t BuiltWorldStepRules::DeathCosts::applyRebirthScaling(int64_t share, int64_t rebirths) const {
  return GrandRebirthRules::applyToExperience(share, rebirths);
}

// Levels lost on death shrink the sheet at once; the player's client is
// told the new one.
SimEvents BuiltWorldStepRules::DeathCosts::afterExperienceLost(HeadlessDungeonState& w, HeadlessActor& a) const {
  // The sheet is applied before the event is built from the actor. In the other order the client
  // would be sent the numbers from before the loss.
  CombatSheetAuthority::applyToDungeon(w, a.id);
  SimEvents out;
  out.push_back(makeEvent(CombatSheetAuthority::combatStateEventFor(a, &w)));
  return out;
}

namespace {

// Open-world standing asks whether a fight is the arena's: its own fights
// count for nothing.
ReputationAuthority::ArenaTest arenaOf(const StepQuestRules& quests) {
  // The returned test holds a reference to the quest rules, so it must not outlive them. The
  // callers below build a new one for each credit call and keep none.
  return [&quests](const HeadlessDungeonState& w, const std::string& id) { return quests.arenaHolds(w, id); };
}

}  // namespace

// The steal caps count against the bound world's records, whatever copy of
// the attacker a hit holds.
int64_t BuiltWorldStepRules::CombatStanding::capLifeGain(const HeadlessActor& actor, int64_t raw) const {
  // Until bind has named a world there are no records to count against, and the raw gain passes
  // uncapped: 50 in, 50 out. allowMana does the same with its amount.
  return _world ? ForgeRiteProcs::capLifeGain(*_world, actor, raw) : raw;
}

int64_t BuiltWorldStepRules::CombatStanding::allowMana(const HeadlessActor& actor, int64_t amount) const {
  return _world ? _procs.allowMana(*_world, actor, amount) : amount;
}

SimEvents BuiltWorldStepRules::CombatStanding::creditOpenWorldAttackAttempt(HeadlessDungeonState& w,
                                                                            const std::string& attacker,
                                                                            const std::string& victim) const {
  return ReputationAuthority::creditOpenWorldAttackAttempt(w, attacker, victim, arenaOf(_quests));
}

SimEvents BuiltWorldStepRules::CombatStanding::creditOpenWorldHit(HeadlessDungeonState& w, const std::string& attacker,
                                                                  bool killed, const std::string& victim) const {
  return ReputationAuthority::creditOpenWorldHit(w, attacker, killed, victim, arenaOf(_quests));
}

void BuiltWorldStepRules::CombatStanding::notifyRiteStacks(HeadlessDungeonState& w, const std::string& actorId,
                                                           std::string_view stack, int64_t stacks, int64_t maxStacks,
                                                           double remainingSeconds) const {
  ForgeRiteProcs::notifyRiteStacks(w, actorId, stack, stacks, maxStacks, remainingSeconds);
}

bool BuiltWorldStepRules::CombatStanding::pvpPairAllowed(const HeadlessDungeonState& w, const std::string& a,
                                                         const std::string& b) const {
  return ArenaAuthority::pvpPairAllowed(w, a, b);
}

// The spell rules see the worn uniques: their abilities (the tree's are
// read apart), the cooldown cut on every cast and the pack leader's power.
std::vector<AbilityRef> BuiltWorldStepRules::SpellUniques::equippedAbilities(const HeadlessActor& a) const {
  // The false leaves the skill tree's abilities out. Passing true would mix them with the worn
  // ones, although the spell rules read the tree by another way.
  return UniqueItemRules::equippedAbilities(a, false);
}

double BuiltWorldStepRules::SpellUniques::cooldownReductionPercent(const HeadlessActor& a) const {
  return UniqueItemRules::cooldownReductionPercentForActor(a);
}

double BuiltWorldStepRules::SpellUniques::summonPowerPercent(const HeadlessActor& a) const {
  // Passes the same false as equippedAbilities does. The death costs call worn without that
  // argument and so take its default; the two are not interchangeable.
  return UniqueItemRules::worn(a, false).strongest(PassiveFamily::packLeader);
}

// Ties this object to one world: build hooks, forge drop rolls, quest masters, spell uniques,
// combat ports, death rules and forge rites. The world and its combat state receive addresses of
// members of this object, so it has to outlive their use of those hooks.
void BuiltWorldStepRules::installRuleHooks(HeadlessDungeonState& world, CombatAuthorityPortsBase& ports) {
  BuildRuleHooks::install(world.rules);
  world.rollForgeRecipeDrops = ForgeCraftingAuthority::rollRecipeDrops;
  world.rollForgeSkinUnlocks = ForgeCraftingAuthority::rollSkinUnlocks;
  // No fighting beside a quest master, and no monster walks in.
  world.questMasters = _buildNeighbours.questMasters();
  world.spells.uniques = &_spellUniques;
  // Ports without a combat state skip this block; the other hooks are still installed. In that
  // case this call does not bind the standing to the world either.
  if (CombatWorldState* combat = ports.combatState()) {
    combat->uniques = &BuildRuleHooks::wornUniques();
    // Bind before the standing is handed to combat, so that the steal caps already have a world
    // when the first hit asks for them.
    _standing.bind(world);
    combat->neighbours = &_standing;
  }
  // What a player's death costs and where the skull lies.
  installDeathRules(world, _death);
  // The forged rites of this world's fights answer its forge port.
  _forge.rites().install(_ruleSets.forge, world, ports);
}

// ---- buying and selling ----------------------------------------------------------------
bool StepShopRulesFromShops::seenPurchase(const std::string& actorId, const std::string& requestId) const {
  // Ids are remembered per actor, so the same request id from two players is no duplicate. An
  // actor without a record has bought nothing that is remembered, and the answer is false.
  const std::deque<std::string>* ids = _purchaseIds.find(actorId);
  return ids && std::find(ids->begin(), ids->end(), requestId) != ids->end();
}

// Records a finished purchase and keeps the memory bounded in two ways: records of actors no
// longer in the world are dropped, and each remaining list is held to kRememberedPurchases ids.
void StepShopRulesFromShops::notePurchase(const HeadlessDungeonState& state, const std::string& actorId,
                                          const std::string& requestId) {
  // Players who left take their record with them.
  std::vector<std::string> gone;
  // The ids to drop are collected first and erased in a second loop, because erasing while walking
  // the same map could break the iteration.
  for (const auto& [id, ids] : _purchaseIds)
    if (!state.actors.find(id)) gone.push_back(id);
  for (const std::string& id : gone) _purchaseIds.erase(id);
  std::deque<std::string>* ids = _purchaseIds.find(actorId);
  // A first purchase has no list yet, so an empty one is stored and looked up again to get a
  // pointer to the stored list.
  if (!ids) {
    _purchaseIds.set(actorId, {});
    ids = _purchaseIds.find(actorId);
  }
  ids->push_back(requestId);
  // One id is added per call, so dropping one is enough to hold the limit. If the limit were 3, a
  // fourth id would push out the first, and a cart resent with that first id would no longer be
  // recognised.
  if (ids->size() > kRememberedPurchases) ids->pop_front();
}

// The market's clock is a callback that reads the world of the request in hand; between requests
// it has none and gives epoch 0. The callback captures this, so the object must stay at the
// address where it was built.
StepShopRulesFromShops::StepShopRulesFromShops()
    : _marketRules(std::make_unique<MarketplaceAuthority>(_market, [this] {
        return codec::WireTime::fromEpochMs(_marketWorld ? _marketWorld->utcNowMs() : 0);
      })) {}

// Handles marketplace intents first, then carts, then sales of a bag slot; another kind gives no
// events. The marketplace test comes first because it covers a group of kinds that share one
// intent base class.
SimEvents StepShopRulesFromShops::apply(const SimIntent& intent, HeadlessDungeonState& state) {
  if (isMarketplaceIntentKind(intent.kind())) {
    // The clock needs this world while the request runs, so it is set before the rules are called
    // and cleared after the finished offers are pruned. Leaving it set would keep a pointer to a
    // world that may be gone by the next request.
    _marketWorld = &state;
    SimEvents out = _marketRules->apply(static_cast<const MarketplaceIntent&>(intent), state);
    _marketRules->pruneFinishedOffers(codec::WireTime::fromEpochMs(state.utcNowMs()));
    _marketWorld = nullptr;
    // Counts handled marketplace requests, including those that produced no events.
    ++_marketRequests;
    return out;
  }
  if (intent.kind() == SimIntentKind::shopBuyCart) {
    // A cart with an empty request id skips both the duplicate check and the record at the end, so
    // a resend of it is treated as a new purchase.
    const auto& cart = static_cast<const ShopBuyCartIntent&>(intent);
    // A resent cart is answered, not bought again.
    if (!cart.requestId.empty() && seenPurchase(cart.actorId, cart.requestId))
      return {ShopAuthority::reject(cart, "duplicate_request")};
    SimEvents out = ShopAuthority::applyShopBuyCart(cart, state, state.shopAuthorityPorts());
    // The first event tells whether the purchase went through. Anything else is returned as it is
    // and not recorded, so a refused cart may be sent again under the same request id.
    auto bought = out.empty() ? nullptr : eventAs<ShopPurchaseEvent>(out.front());
    if (!bought) return out;
    // The purchase is the world's before the next intent runs: a sale or a
    // second cart in the same step sees the bought rows and the spent gold,
    // and the event's after-values, applied again by the host, change
    // nothing.
    if (HeadlessActor* buyer = state.actorState(cart.actorId); buyer && bought->inventory) {
      // The after-values are assigned, not subtracted, which makes a second application harmless.
      // With 100 gold and a price of 30 the event says 70; setting 70 twice leaves 70, while
      // taking off 30 twice would leave 40.
      buyer->inventory = *bought->inventory;
      if (bought->goldAfter) buyer->gold = *bought->goldAfter;
      // Gold has its own after-value; currencyAfter is written to the actor just when the currency
      // is vyreCoins.
      if (bought->currencyId == "vyreCoins" && bought->currencyAfter) buyer->vyreCoins = *bought->currencyAfter;
    }
    // Noted after the purchase has succeeded. Noting it earlier would turn the retry of a refused
    // cart into a duplicate.
    if (!cart.requestId.empty()) notePurchase(state, cart.actorId, cart.requestId);
    return out;
  }
  if (intent.kind() != SimIntentKind::sellInventorySlot) return {};
  const auto& sale = static_cast<const SellInventorySlotIntent&>(intent);
  // Only at a shopkeeper; a sale that cannot happen says nothing.
  const HeadlessActor* seller = state.actorState(sale.actorId);
  // The null test must come first, since the vendor check takes the seller by reference.
  if (!seller || !NpcAuthority::actorMayUseVendor(*seller, "ulf", state)) return {};
  // The sale rule gets a lookup instead of the seller found above, so it resolves the id itself
  // and handles a missing actor through nullopt.
  return shop_sell::applySellInventorySlot(sale, [&state](const std::string& id) -> std::optional<items::ItemActorRef> {
    HeadlessActor* a = state.actorState(id);
    if (!a) return std::nullopt;
    return items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags};
  });
}

}  // namespace vorthune
