/*
 * Runs the forge on the world model: learning recipes, timed forging, infusing rites, socketing
 * shards, and rolling recipe and skin drops. A forging has two stages. cook checks the offer and
 * parks the intent in _running without taking anything; tickForgings counts the time down and
 * calls finish, which checks everything again, pays and rolls. Handlers work directly on the
 * actor's bag, gold and codex, and erasing a bag row moves the rows after it, so indices, pointers
 * and references must be found again or used up before that. Outcomes go back as events.
 */
#include "sim/character_build/forge_authority.h"

#include <cstdlib>
#include "sim/character_build/holy_forge_authority.h"
#include "sim/character_build/temper_desk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/rng.h"
#include "core/world_sim_log.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/forge/forge_skins.h"
#include "sim/items/bag_rules.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/equip_authority.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_row.h"
#include "sim/items/wand_infusion.h"
#include "sim/lands.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/items/gear_classes.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/hunter_class.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

constexpr size_t kMaxCookRows = 12;

items::ItemActorRef itemRef(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

SimEventPtr equipmentEvent(HeadlessActor& a) { return forgeEquipmentChanged(a); }

ForgeCraftResultEvent result(const std::string& actorId, std::string action, bool success) {
  ForgeCraftResultEvent e;
  e.actorId = actorId;
  e.action = std::move(action);
  e.success = success;
  return e;
}

// A failed result as a one-element list. The action defaults to "craft", so learning and infusing
// have to name theirs.
SimEvents refusal(const std::string& actorId, std::string reason, std::string action = "craft",
                  int64_t recipeId = 0) {
  ForgeCraftResultEvent e = result(actorId, std::move(action), false);
  e.reason = std::move(reason);
  e.recipeItemId = recipeId;
  return {makeEvent(std::move(e))};
}

// The returned function keeps a reference to the bag: it counts the bag as it is at the time of
// each call and must not outlive it.
HeldCount bagHeld(const std::vector<HeadlessInventoryEntry>& bag) {
  return [&bag](int64_t id) { return items::InventoryRowLookup::heldUnits(bag, id); };
}

int64_t indexOfInstance(const std::vector<HeadlessInventoryEntry>& bag, const std::string& id) {
  for (size_t i = 0; i < bag.size(); ++i)
    if (bag[i].itemInstanceId && *bag[i].itemInstanceId == id) return int64_t(i);
  return -1;
}

// Takes one cost from the bag: from the offered rows first (the crucible's
// own stacks, re-found by instance id since erasing shifts rows), then from
// the last rows of each class for what a direct forging asks.
void spend(HeadlessActor& a, const ForgeCost& cost, std::vector<ForgeIngredient>* offered) {
  // Nothing here checks that the actor can pay. Gold is simply subtracted and units that cannot be
  // found are not reported, so callers must have tested the cost beforehand.
  a.gold -= cost.gold;
  for (const auto& [id, need0] : cost.items()) {
    int64_t need = need0;
    if (offered) {
      for (auto& ing : *offered) {
        if (need <= 0) break;
        if (ing.itemClassId != id || ing.count <= 0) continue;
        const int64_t at = indexOfInstance(a.inventory, ing.itemInstanceId);
        if (at < 0) continue;
        auto& row = a.inventory[size_t(at)];
        // The smallest of three limits: what is still owed, what was offered from this row and
        // what the row holds now. Owing 5 with 3 offered from a stack of 10 takes 3, and the next
        // offered row or the loop below covers the other 2.
        const int64_t take = std::min({need, ing.count, row.count});
        row.count -= take;
        // The offer itself shrinks too, so a later attempt paid from the same list cannot take
        // more from a row than the player put in.
        ing.count -= take;
        need -= take;
        if (row.count <= 0) a.inventory.erase(a.inventory.begin() + at);
      }
    }
    // Walks backwards so that erasing row i moves only rows already visited; a forward walk would
    // skip the row that slides into its place.
    for (int64_t i = int64_t(a.inventory.size()) - 1; i >= 0 && need > 0; --i) {
      auto& row = a.inventory[size_t(i)];
      if (row.itemClassId != id) continue;
      const int64_t take = std::min(need, row.count);
      row.count -= take;
      need -= take;
      if (row.count <= 0) a.inventory.erase(a.inventory.begin() + i);
    }
  }
}

// The forged row itself, appended to the bag; answers the success result.
ForgeCraftResultEvent forge(HeadlessActor& a, const std::optional<std::string>& element, int64_t look,
                            const std::string& name, ForgeRandom* random, int64_t recipeId, int64_t templateId,
                            int64_t statRoll, int64_t skin) {
  items::CraftedItemData data;
  data.name = ForgeCrafting::normalizeName(name).value_or(name);
  data.look = ForgeCrafting::storedLook(templateId, look);
  data.roll = statRoll;
  data.skin = skin;
  if (ItemBalanceData::kindFor(templateId) == ItemKind::ring) {
    // Only rings draw an attribute. A caller without a generator gets a fresh entropy one, bound
    // to a local so that the reference stays valid.
    ForgeRandom fallback = random ? ForgeRandom{} : forgeEntropyRandom();
    ForgeRandom& r = random ? *random : fallback;
    static constexpr items::CraftedRingAttribute kAttrs[] = {items::CraftedRingAttribute::attackSpeed,
                                                            items::CraftedRingAttribute::cooldownReduction,
                                                            items::CraftedRingAttribute::healingReceived};
    // The clamp keeps the index inside the three attributes whatever the supplied generator
    // returns.
    data.ringAttr = kAttrs[size_t(std::clamp<int64_t>(r.nextInt(3), 0, 2))];
  }
  HeadlessInventoryEntry::Init init;
  init.count = 1;
  init.attackElement = element;
  init.materialTier = items::GearTiers::forgedTier(templateId);
  // The new item is bound to its maker's account key, the same key that infuse compares later.
  init.boundPlayerName = UniqueItemRules::accountKey(a);
  init.craft = data;
  HeadlessInventoryEntry row = HeadlessInventoryEntry::instantiate(templateId, std::move(init));
  // The bag gets a copy, so the local row can still fill the event. The append may reallocate the
  // bag, which ends pointers and references into it.
  a.inventory.push_back(row);

  ForgeCraftResultEvent e = result(a.id, "craft", true);
  e.recipeItemId = recipeId;
  e.itemClassId = templateId;
  e.itemInstanceId = row.itemInstanceId;
  e.name = data.name;
  e.goldAfter = a.gold;
  e.artClassId = ForgeCrucibleCraft::forgedArt(templateId, look);
  e.materialTier = row.materialTier;
  return e;
}

// The roll is printed with four decimals, so a value just below the limit can look like a success:
// 0.49996 prints as 0.5000 with success=false. The success field is the one to read.
std::string rollLine(const std::string& actorId, const ForgeCruciblePlan& plan, const std::string& classKey,
                     double roll, bool success) {
  char r[32];
  std::snprintf(r, sizeof r, "%.4f", roll);
  return "forge roll actorId=" + actorId + " group=" + std::to_string(plan.group) + " class=" + classKey +
         " rarity=" + std::string(forgeSkinRarityKey(plan.rarity)) + " roll=" + r +
         " success=" + (success ? "true" : "false");
}

}  // namespace

SimEventPtr forgeEquipmentChanged(HeadlessActor& a) {
  return makeEvent(items::EquipAuthority::equipmentChangedEvent(a.id, itemRef(a)));
}

ForgeRandom forgeEntropyRandom() {
#ifdef VORTHUNE_TEST_SEAMS
  // VORTHUNE_DEBUG_FORGE_ROLL=<0..1>: every forge draw is that share of its
  // range, so a scripted road's forging ends alike on every run.
  if (const char* fixed = std::getenv("VORTHUNE_DEBUG_FORGE_ROLL"); fixed && *fixed) {
    char* end = nullptr;
    const double r = std::strtod(fixed, &end);
    // The whole text must be a number from 0 up to but not including 1; otherwise the normal
    // entropy draws are used. With 0.5, nextDouble gives 0.5 and nextInt(3) gives int(1.5) = 1.
    // The cap at bound - 1 keeps the result in range even if the product rounds up.
    if (end && *end == '\0' && r >= 0.0 && r < 1.0)
      return ForgeRandom{
          [r] { return r; },
          [r](int64_t bound) { return bound > 0 ? std::min<int64_t>(int64_t(r * double(bound)), bound - 1) : 0; }};
  }
#endif
  return ForgeRandom{[] { return Rng::unseeded().nextDouble(); },
                     [](int64_t bound) { return Rng::unseeded().nextInt(bound); }};
}

// An empty factory falls back to entropy draws. The factory is asked for a new generator for each
// matched holy-forge recipe and each finished forging.
ForgeCraftingAuthority::ForgeCraftingAuthority(ForgeRandomFactory random)
    : _random(random ? std::move(random) : ForgeRandomFactory(forgeEntropyRandom)) {}

// Either condition is enough: standing in a place that HolyForgeAccess allows, or having an NPC
// with the holy forge capability available.
bool ForgeCraftingAuthority::actorMayUseHolyForge(const HeadlessDungeonState& world, const HeadlessActor& actor) {
  return HolyForgeAccess::placeAllows(actor.floorId, actor.worldX, actor.worldY) ||
         NpcAuthority::actorMayUseCapability(actor, NpcCapability::holyForge, world);
}

// Pays the cost on a copy of the bag and counts the rows left, since only an emptied stack frees a
// place. With 20 rows in a bag of 20, a cost that uses up one stack leaves 19 and one new row
// fits; if a single unit of that stack remains, 20 + 1 is too many.
bool ForgeCraftingAuthority::fitsAfterSpending(const std::vector<HeadlessInventoryEntry>& bag, int64_t bagSize,
                                               const ForgeCost& cost, int64_t rows) {
  std::vector<HeadlessInventoryEntry> copy = bag;
  for (const auto& [id, need0] : cost.items()) {
    int64_t need = need0;
    for (int64_t i = int64_t(copy.size()) - 1; i >= 0 && need > 0; --i) {
      if (copy[size_t(i)].itemClassId != id) continue;
      const int64_t take = std::min(need, copy[size_t(i)].count);
      copy[size_t(i)].count -= take;
      need -= take;
      if (copy[size_t(i)].count <= 0) copy.erase(copy.begin() + i);
    }
  }
  return bagSize >= rows + int64_t(copy.size());
}

// Recipes the actor should not be given again: those in the codex and those still lying unlearned
// in the bag. Both the drop rolls and the craft quests use this set.
std::set<int64_t> ForgeCraftingAuthority::excludedRecipes(const HeadlessActor& actor) {
  std::set<int64_t> out = actor.forgeCodex;
  for (const auto& row : actor.inventory)
    if (ForgeCrafting::isRecipeItem(row.itemClassId)) out.insert(row.itemClassId);
  return out;
}

namespace {

// The pattern key of a weapon skill; none for the elemental ones.
std::optional<std::string> weaponKeyOfSkill(CombatSkill skill) {
  // Staff and bare-handed skills share the "club" key.
  switch (skill) {
    case CombatSkill::dagger: return "dagger";
    case CombatSkill::sword: return "sword";
    case CombatSkill::axe: return "axe";
    case CombatSkill::club:
    case CombatSkill::staff:
    case CombatSkill::bareHanded: return "club";
    case CombatSkill::distance: return "distance";
    default: return std::nullopt;
  }
}

// The first weapon in the given order decides; later ones are not looked at.
std::optional<std::string> equippedWeaponKey(const std::vector<int64_t>& equippedIds) {
  for (int64_t id : equippedIds)
    if (const ForgeCraftClass* c = ForgeCraftClass::ofItem(id); c && c->category == ForgeCraftCategory::weapon)
      return std::string(c->key);
  return std::nullopt;
}

// Picks the weapon class a craft quest asks for. The first favoured skill that has a weapon key
// decides, and the held weapon replaces that key only when its family trains the same skill. If
// the favoured skills include none with a key, the answer is "wand". Vampires and classes without
// favoured skills get the class of the held weapon, or "sword" when they hold none.
std::string weaponClassFor(std::optional<HunterClass> hunterClass, const std::vector<int64_t>& equippedIds) {
  const std::optional<std::string> held = equippedWeaponKey(equippedIds);
  const HunterClass c = hunterClass.value_or(HunterClass::none);
  if (c != HunterClass::vampire) {
    const auto favored = hunter_class::favoredSkills(c);
    for (CombatSkill skill : favored) {
      const std::optional<std::string> key = weaponKeyOfSkill(skill);
      if (!key) continue;
      // A class of the sword holding a two-handed sword forges that.
      const std::optional<WeaponFamily> family = items::WeaponFamilies::tryParse(held);
      if (family && combat_skill::forWeaponFamily(*family) == skill) return *held;
      return *key;
    }
    if (!favored.empty()) return "wand";
  }
  return held.value_or("sword");
}

// The subclass preferred for the hunter class picks the key; the last return covers a value
// outside the three cases.
std::string armorClassFor(std::optional<HunterClass> hunterClass) {
  switch (items::ArmorEligibility::preferredSubclass(hunterClass)) {
    case ArmorSubclass::heavy: return "heavy";
    case ArmorSubclass::armor: return "armor";
    case ArmorSubclass::light: return "light";
  }
  return "light";
}

}  // namespace

std::optional<std::string> ForgeCraftingAuthority::craftQuestClassFor(const QuestBalanceEntry& quest,
                                                                      std::optional<HunterClass> hunterClass,
                                                                      const std::vector<int64_t>& equippedIds) {
  if (quest.craftCategory == std::optional<std::string>("weapon")) return weaponClassFor(hunterClass, equippedIds);
  if (quest.craftCategory == std::optional<std::string>("armor")) return armorClassFor(hunterClass);
  return std::nullopt;
}

namespace {

// The shipped forge's answers to the craft quests.
class CraftQuestsFromForge final : public ForgeCraftQuestRules {
 public:
  std::optional<ForgeRecipeFacts> recipeFacts(int64_t recipeItemId) const override {
    const ForgeRecipeDef* def = ForgeCrafting::recipeFor(recipeItemId);
    if (!def) return std::nullopt;
    ForgeRecipeFacts facts;
    facts.basePattern = def->type == ForgeRecipeType::base;
    facts.gearGroup = ForgeCrafting::patternGearGroup(recipeItemId);
    const ForgeCraftClass* c = def->craftClass ? ForgeCraftClass::byKey(*def->craftClass) : nullptr;
    if (!c) {
      facts.basePattern = false;  // a pattern of no class counts for nothing
      return facts;
    }
    // Indexed by the enum's numeric value, so this list must keep the order of ForgeCraftCategory.
    // A new or moved enumerator there needs the same change here.
    static constexpr const char* kCategories[] = {"weapon", "armor", "jewelry"};
    facts.craftCategory = kCategories[static_cast<int>(c->category)];
    return facts;
  }
  ForgeQuestRecipe patternRecipeFor(const HeadlessDungeonState& world, const std::string& actorId,
                                    const QuestBalanceEntry& quest) const override {
    const HeadlessActor* actor = world.actors.find(actorId);
    if (!actor) return {};
    std::vector<int64_t> equipped;
    for (const auto& [slot, row] : actor->equipment) equipped.push_back(row.itemClassId);
    const std::optional<std::string> key =
        ForgeCraftingAuthority::craftQuestClassFor(quest, hunter_class::fromId(actor->hunterClassId), equipped);
    const std::optional<int64_t> recipe =
        key ? ForgeCrafting::baseRecipeId(*key, ForgeCraftQuest::gearGroupOf(quest)) : std::nullopt;
    // No pattern is offered when none exists for the class and gear group, when the actor knows it
    // or carries it, or when the story flag says it was granted before. The flag still counts if
    // the granted item has since left the bag.
    if (!recipe || ForgeCraftingAuthority::excludedRecipes(*actor).count(*recipe) ||
        actor->storyFlags.isTrue(ForgeCraftQuest::grantedPatternFlag(*recipe)))
      return {false, 0};
    return {false, *recipe};
  }
};

}  // namespace

// The port holds a bare pointer, so the rules object is static: it is created once and outlives
// the callers' use of the port.
ForgeCraftQuestPort ForgeCraftingAuthority::craftQuestPort() {
  static const CraftQuestsFromForge kForge;
  return ForgeCraftQuestPort{&kForge};
}

// Sends the complete codex rather than a change, so a receiver can replace its list. The learned
// id only marks which entry is new.
SimEventPtr ForgeCraftingAuthority::codexEvent(const HeadlessActor& actor, int64_t learned) {
  ForgeCodexEvent e;
  e.actorId = actor.id;
  e.recipeIds.assign(actor.forgeCodex.begin(), actor.forgeCodex.end());
  e.learnedRecipeId = learned;
  return makeEvent(std::move(e));
}

// Consumes one unit of a recipe item and adds its class id to the codex. A bad request or a
// missing row gets no answer, while an item that was found but cannot be learned gets a refusal
// and stays in the bag.
SimEvents ForgeCraftingAuthority::learn(const ForgeLearnRecipeIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a || !items::ItemInstanceIds::isValid(intent.itemInstanceId)) return {};
  const int64_t at = items::InventoryRowLookup::resolve(a->inventory, intent.inventoryIndex, intent.itemInstanceId);
  if (at < 0) return {};
  HeadlessInventoryEntry& row = a->inventory[size_t(at)];
  // Copied now because row may be erased below, while the id is still needed for the codex and the
  // events.
  const int64_t recipe = row.itemClassId;
  if (!ForgeCrafting::isRecipeItem(recipe)) return refusal(a->id, "unknownRecipe", "learn");
  if (!UniqueItemRules::actorOwnsBinding(*a, row)) return refusal(a->id, "notOwner", "learn", recipe);
  if (ForgeCrafting::knowsRecipe(a->forgeCodex, recipe)) return refusal(a->id, "already_known", "learn", recipe);
  if (--row.count <= 0) a->inventory.erase(a->inventory.begin() + at);
  a->forgeCodex.insert(recipe);
  ForgeCraftResultEvent done = result(a->id, "learn", true);
  done.recipeItemId = recipe;
  return {codexEvent(*a, recipe), makeEvent(std::move(done)), equipmentEvent(*a)};
}

bool ForgeCraftingAuthority::actorMayUseOccultist(const HeadlessDungeonState& world, const HeadlessActor& actor) {
  return NpcAuthority::actorMayUseCapability(actor, NpcCapability::occultist, world);
}

// Adds a rite to a forged item in the bag or worn. All checks come before the payment; after it
// the row has to be looked up again, and only then is it changed.
SimEvents ForgeCraftingAuthority::infuse(const ForgeInfuseIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a || !actorMayUseOccultist(world, *a) || !items::ItemInstanceIds::isValid(intent.itemInstanceId)) return {};
  HeadlessInventoryEntry* row = nullptr;
  for (auto& r : a->inventory)
    if (r.itemInstanceId == intent.itemInstanceId) row = &r;
  // Equipment is searched only when the bag did not hold the item; the same order is used again
  // after spending.
  for (auto& [slot, r] : a->equipment)
    if (!row && r.itemInstanceId == intent.itemInstanceId) row = &r;
  const std::string key = UniqueItemRules::accountKey(*a);
  // Forged gear carries its maker's key whatever its class.
  const bool owns = !row || !row->boundPlayerName || row->boundPlayerName->empty() || *row->boundPlayerName == key;
  const HeldCount held = bagHeld(a->inventory);
  // Below this check row and its craft data are dereferenced without another test, so infuseBlock
  // must report a block whenever it is handed a null craft.
  if (const auto block = ForgeCrafting::infuseBlock(a->forgeCodex, row && row->craft ? &*row->craft : nullptr,
                                                    a->gold, held, row ? row->itemClassId : 0, owns,
                                                    intent.recipeItemId, intent.uniqueTemplateClassId))
    return refusal(a->id, std::string(forgeCraftBlockName(*block)), "infuse", intent.recipeItemId);
  // The id, the first-rite flag and the cost are read before spending, because row may no longer
  // point at the item afterwards.
  const std::string instanceId = *row->itemInstanceId;
  const bool firstRite = row->craft->passives.empty();
  const ForgeCost cost = ForgeCrafting::infusionCostFor(*row->craft, row->itemClassId);
  // Spending can erase bag rows and move the item's row; find it again.
  spend(*a, cost, nullptr);
  row = nullptr;
  for (auto& r : a->inventory)
    if (r.itemInstanceId == instanceId) row = &r;
  for (auto& [slot, r] : a->equipment)
    if (!row && r.itemInstanceId == instanceId) row = &r;
  // Reached when the payment itself used up the item's row. The cost is already gone, so the
  // client still gets the changed state.
  if (!row) return {forgeEquipmentChanged(*a)};
  // Only the first rite can turn the item into a unique template; later rites keep the class. The
  // old element is saved before the class changes, since the new class and the old element
  // together decide the new one.
  if (firstRite && intent.uniqueTemplateClassId > 0) {
    const std::optional<std::string> old = row->attackElement;
    row->itemClassId = intent.uniqueTemplateClassId;
    row->attackElement = items::SimWandInfusion::resolveElement(row->itemClassId, old);
  }
  row->craft = row->craft->withPassive(intent.recipeItemId);
  // Worked out after the possible class change, so the tier belongs to the item's new class.
  row->materialTier = items::GearTiers::forgedTier(row->itemClassId);
  if (!row->boundPlayerName || row->boundPlayerName->empty()) row->boundPlayerName = key;
  ForgeCraftResultEvent done = result(a->id, "infuse", true);
  done.recipeItemId = intent.recipeItemId;
  done.itemClassId = row->itemClassId;
  done.itemInstanceId = row->itemInstanceId;
  done.name = row->craft->name;
  done.goldAfter = a->gold;
  return {makeEvent(std::move(done)), equipmentEvent(*a)};
}

// Learns a recipe straight from loot, without an item passing through the bag, so no equipment
// event is sent. No value means nothing was learned: not a recipe, bound to another account, or
// already known. The caller then still has the item to deal with.
std::optional<SimEvents> ForgeCraftingAuthority::learnFromLoot(HeadlessActor& a, int64_t itemClassId,
                                                               const std::optional<std::string>& bindingKey) {
  if (!ForgeCrafting::isRecipeItem(itemClassId)) return std::nullopt;
  if (bindingKey && !bindingKey->empty() && *bindingKey != UniqueItemRules::accountKey(a)) return std::nullopt;
  if (ForgeCrafting::knowsRecipe(a.forgeCodex, itemClassId)) return std::nullopt;
  a.forgeCodex.insert(itemClassId);
  ForgeCraftResultEvent done = result(a.id, "learn", true);
  done.recipeItemId = itemClassId;
  return SimEvents{codexEvent(a, itemClassId), makeEvent(std::move(done))};
}

// Turns the client's offer into ingredient amounts taken from real bag rows, or gives no value if
// part of it does not hold. Nothing is removed here. The parallel lists must have equal length,
// except that an empty counts list means one unit from each row.
std::optional<std::vector<ForgeIngredient>> HolyForgeCookResolution::resolveIngredients(
    const HolyForgeCookIntent& intent, const HeadlessActor& actor) {
  const auto& idx = intent.inventoryIndices;
  const auto& ids = intent.itemInstanceIds;
  if (idx.empty() || ids.size() != idx.size() || (!intent.counts.empty() && intent.counts.size() != idx.size()) ||
      idx.size() > kMaxCookRows) {
    return std::nullopt;
  }
  const auto& bag = actor.inventory;
  std::vector<int64_t> rows;
  for (size_t i = 0; i < idx.size(); ++i) {
    if (!items::ItemInstanceIds::isValid(ids[i])) return std::nullopt;
    int64_t at = -1;
    // The index is only a hint: if the row there no longer has the given id, the item is searched
    // by id, so an offer survives rows having moved.
    if (idx[i] >= 0 && idx[i] < int64_t(bag.size()) && bag[size_t(idx[i])].itemInstanceId == ids[i]) {
      at = idx[i];
    } else {
      at = indexOfInstance(bag, ids[i]);
    }
    // Two entries that end at the same row void the offer, because its units would otherwise count
    // twice.
    if (at < 0 || std::find(rows.begin(), rows.end(), at) != rows.end()) return std::nullopt;
    rows.push_back(at);
  }
  std::vector<ForgeIngredient> out;
  std::vector<bool> used(bag.size(), false);
  // All offered rows are marked before any filling starts, so topping up one entry cannot take
  // units from a row that a later entry names.
  for (int64_t r : rows) used[size_t(r)] = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int64_t wanted = intent.counts.empty() ? 1 : intent.counts[i];
    if (wanted < 1) return std::nullopt;
    const auto& row = bag[size_t(rows[i])];
    // An entry may ask for more than its row holds; other stacks of the same class fill the gap.
    // Wanting 12 from a row of 7 leaves rest = 5, and the next unused stack of 8 gives those 5. If
    // rest is still above zero at the end, the whole offer fails.
    const int64_t first = std::min(wanted, row.count);
    out.push_back(ForgeIngredient::fromEntry(rows[i], row, first));
    int64_t rest = wanted - first;
    for (size_t j = 0; j < bag.size() && rest > 0; ++j) {
      if (used[j] || bag[j].itemClassId != row.itemClassId || bag[j].count <= 0 || !bag[j].itemInstanceId) continue;
      used[j] = true;
      const int64_t take = std::min(rest, bag[j].count);
      out.push_back(ForgeIngredient::fromEntry(int64_t(j), bag[j], take));
      rest -= take;
    }
    if (rest > 0) return std::nullopt;
  }
  return out;
}

// Builds the plan from the current bag, gold, codex and skins. The intent must carry a craft
// choice, which is dereferenced here; cook makes sure of it. Both cook and finish call this, so
// the two stages judge by the same rules. No value means the materials do not form a forging,
// while a plan with a block is a forging that is refused for a stated reason.
std::optional<ForgeCruciblePlan> ForgeCraftingAuthority::planFor(
    const HeadlessActor& actor, const HolyForgeCookIntent& intent,
    const std::vector<ForgeIngredient>& ingredients) const {
  std::vector<CrucibleRow> rows;
  for (const auto& ing : ingredients) rows.push_back({ing.inventoryIndex, ing.itemClassId, ing.count});
  auto materials = ForgeCrucibleCraft::materialsOf(rows);
  if (!materials) return std::nullopt;
  const int64_t bagSize = actor.inventorySize();
  const auto& bag = actor.inventory;
  const FitsAfter one = [&](const ForgeCost& c) { return fitsAfterSpending(bag, bagSize, c); };
  const FitsMany many = [&](const ForgeCost& c, int64_t n) { return fitsAfterSpending(bag, bagSize, c, n); };
  return ForgeCrucibleCraft::plan(*intent.craft, actor.forgeCodex, one, many, actor.gold, *materials,
                                  actor.forgeSkins);
}

SimEvents ForgeCraftingAuthority::cook(const HolyForgeCookIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  // Refusals are spoken only for a crafting request; an offer without a craft choice gets an empty
  // answer.
  if (!actorMayUseHolyForge(world, *a)) return intent.craft ? refusal(a->id, "not_at_forge") : SimEvents{};
  auto ingredients = HolyForgeCookResolution::resolveIngredients(intent, *a);
  if (!ingredients) return intent.craft ? refusal(a->id, "stale_offering") : SimEvents{};
  // A holy-forge recipe wins over any crafting choice.
  if (const auto match = HolyForgeCrucible::match(*ingredients)) {
    ForgeRandom random = _random();
    return HolyForgeCookAuthority::applyMatch(intent, world, *a, *match, random);
  }
  if (!intent.craft) return {};
  // One forging at a time for each actor. The check comes after the recipe match above, so a
  // holy-forge recipe can still be cooked while a forging is running.
  if (_running.count(a->id)) return refusal(a->id, "already_forging");
  auto plan = planFor(*a, intent, *ingredients);
  if (!plan) return refusal(a->id, "not_a_forging");
  if (plan->block) {
    ForgeCraftResultEvent e = result(a->id, "craft", false);
    e.reason = std::string(forgeCraftBlockName(*plan->block));
    e.recipeItemId = plan->recipeItemId;
    e.missing = plan->missing;
    return {makeEvent(std::move(e))};
  }
  // Only the intent and the time are kept. The offered items and the gold stay with the actor
  // until finish, so leaving or failing the second check costs nothing.
  _running[a->id] = Forging{intent, kForgingSeconds};
  return {};
}

// Counts down the running forgings by dt seconds and returns the events of those that ended in
// this tick.
SimEvents ForgeCraftingAuthority::tickForgings(HeadlessDungeonState& world, double dt) {
  if (_running.empty()) return {};
  SimEvents out;
  for (auto it = _running.begin(); it != _running.end();) {
    HeadlessActor* a = world.actorState(it->first);
    if (!a) {
      it = _running.erase(it);  // the actor left this world: its forging is lost
      continue;
    }
    it->second.remaining -= dt;
    // The small margin absorbs rounding from repeated subtraction: taking 0.1 from 1.0 ten times
    // leaves about 1.4e-16 instead of 0, which would otherwise cost one more tick.
    if (it->second.remaining > 1e-9) {
      ++it;
      continue;
    }
    HolyForgeCookIntent intent = std::move(it->second.intent);
    // The entry is removed before finish runs, so the iterator is already past it and the actor
    // can start again even if finish refuses.
    it = _running.erase(it);
    ForgeRandom random = _random();
    SimEvents done = finish(world, *a, intent, random);
    out.insert(out.end(), done.begin(), done.end());
  }
  return out;
}

// Repeats the checks of cook, because the actor may have moved, spent gold or changed the bag
// while the time ran.
SimEvents ForgeCraftingAuthority::finish(HeadlessDungeonState& world, HeadlessActor& a,
                                         const HolyForgeCookIntent& intent, ForgeRandom& random) {
  if (!actorMayUseHolyForge(world, a)) return refusal(a.id, "not_at_forge");
  auto ingredients = HolyForgeCookResolution::resolveIngredients(intent, a);
  if (!ingredients) return refusal(a.id, "stale_offering");
  auto plan = planFor(a, intent, *ingredients);
  if (!plan) return refusal(a.id, "not_a_forging");
  if (plan->block) {
    ForgeCraftResultEvent e = result(a.id, "craft", false);
    e.reason = std::string(forgeCraftBlockName(*plan->block));
    e.recipeItemId = plan->recipeItemId;
    e.missing = plan->missing;
    return {makeEvent(std::move(e))};
  }
  const ForgeCraftChoice& choice = *intent.craft;
  const int64_t n = plan->amount;
  std::optional<ForgeCraftResultEvent> last;
  int64_t forged = 0;
  for (int64_t i = 1; i <= n; ++i) {
    const double r = random.nextDouble();
    // A roll of 0.5 or more succeeds, so 0.5 itself is a success and 0.4999 is not.
    const bool ok = r >= 0.5;
    std::string line = rollLine(a.id, *plan, choice.classKey, r, ok);
    if (n > 1) line += " attempt=" + std::to_string(i) + "/" + std::to_string(n);
    WorldSimLog::info(line);
    // Paid before the outcome is looked at: a failed attempt costs as much as a successful one.
    // Since spend lowers the offered counts, the next attempt goes on with what is left of the
    // offer.
    spend(a, plan->cost, &*ingredients);
    if (!ok) continue;
    const int64_t templateId = ForgeCrucibleCraft::rollTemplate(choice.templateClassId, random.nextInt);
    const int64_t stat = ForgeCrucibleCraft::rollStat(random.nextInt);
    // Overwritten by each success, so the event describes the last item forged. If three attempts
    // go success, failure, success, it names the third attempt's item with attempts = 3 and forged
    // = 2.
    last = forge(a, plan->element, plan->lookClassId, choice.name, &random, plan->recipeItemId, templateId, stat,
                 int64_t(plan->rarity));
    ++forged;
  }
  ForgeCraftResultEvent e = last ? *last : result(a.id, "craft", false);
  e.success = forged > 0;
  if (!e.success) e.reason = "forge_failed";
  e.recipeItemId = plan->recipeItemId;
  // Set again because failed attempts after the last success also took gold.
  e.goldAfter = a.gold;
  // One item answers like a direct forging: attempts 1, forged 0.
  e.attempts = n;
  e.forged = n > 1 ? forged : 0;
  return {makeEvent(std::move(e)), equipmentEvent(a)};
}

// Sockets one shard from the bag into an item in the bag or worn, for gold. Invalid or outdated
// requests get an empty answer; lack of gold is the one refusal sent as an event.
SimEvents ShardForgeAuthority::applyShard(const ApplyShardIntent& in, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(in.actorId);
  if (!a || !items::ItemInstanceIds::isValid(in.shardItemInstanceId) ||
      !items::ItemInstanceIds::isValid(in.targetItemInstanceId) ||
      !ForgeCraftingAuthority::actorMayUseHolyForge(world, *a)) {
    return {};
  }
  // The index must match the instance id exactly; there is no search by id here, so a request made
  // before the rows moved is dropped.
  const int64_t si = in.shardInventoryIndex;
  if (si < 0 || si >= int64_t(a->inventory.size())) return {};
  {
    const auto& shard = a->inventory[size_t(si)];
    if (shard.itemInstanceId != in.shardItemInstanceId ||
        !ElementalShardCatalog::isSalvageableShardId(shard.itemClassId) || shard.count <= 0) {
      return {};
    }
  }
  // Exactly one of bag index and slot must be given; both or neither ends the request.
  if (in.targetInventoryIndex.has_value() == in.targetSlotIndex.has_value()) return {};
  HeadlessInventoryEntry* target = nullptr;
  if (in.targetSlotIndex) {
    auto it = a->equipment.find(*in.targetSlotIndex);
    if (it != a->equipment.end() && it->second.itemInstanceId == in.targetItemInstanceId) target = &it->second;
  } else {
    const int64_t ti = *in.targetInventoryIndex;
    if (ti >= 0 && ti < int64_t(a->inventory.size()) && ti != si &&
        a->inventory[size_t(ti)].itemInstanceId == in.targetItemInstanceId)
      target = &a->inventory[size_t(ti)];
  }
  if (!target || !UniqueItemRules::actorOwnsBinding(*a, *target)) return {};
  const int64_t shardId = a->inventory[size_t(si)].itemClassId;
  if (!items::CrystalSlotRules::canSocket(shardId, target->appliedShardClassIds, target->itemClassId)) return {};
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(target->itemClassId);
  const int64_t price = ElementalShardCatalog::applyGoldCostForRegularShard(shardId, row ? row->group : 0);
  // A price of zero or less means that this shard has no valid cost for the item, so nothing is
  // socketed rather than socketed for free.
  if (price <= 0) return {};

  // Filled in before the gold check, because the refusal names the same item, shard and price as
  // the success.
  ItemShardAppliedEvent e;
  e.actorId = a->id;
  e.goldSpent = price;
  e.shardClassId = shardId;
  e.targetInventoryIndex = in.targetInventoryIndex;
  e.targetSlotIndex = in.targetSlotIndex;
  e.itemClassId = target->itemClassId;
  e.itemInstanceId = target->itemInstanceId;
  if (a->gold < price) {
    e.reason = "insufficient_gold";
    e.goldAfter = a->gold;
    return {makeEvent(std::move(e))};
  }
  a->gold -= price;
  target->appliedShardClassIds = ElementalShardCatalog::withShardSocketed(target->appliedShardClassIds, shardId);
  // The shard goes last: erasing its row moves the rows behind it, the target among them.
  auto& shard = a->inventory[size_t(si)];
  if (--shard.count <= 0) {
    a->inventory.erase(a->inventory.begin() + si);
    e.shardConsumed = true;
  }
  e.success = true;
  e.goldAfter = a->gold;
  return {makeEvent(std::move(e)), equipmentEvent(*a)};
}

// Maps a floor to the land whose rites can drop there. The haunted arena counts as hallowmere, and
// a floor with no land or with another land counts as mainland.
std::string ForgeCraftingAuthority::riteDropLand(int64_t floorId) {
  const Land* land = Lands::landOf(floorId);
  if (!land) return "mainland";
  if (land->id == "haunted_arena") return "hallowmere";
  for (std::string_view l : {"mainland", "kemet", "niflheim", "hallowmere"})
    if (land->id == l) return std::string(l);
  return "mainland";
}

// Rolls the recipes that one kill gives an actor and returns their ids without granting them. Any
// creature with a drop group above zero can give a base pattern; the rites further down need a
// boss. The rolls share world.random, so changing their order changes which draw each one gets.
std::vector<int64_t> ForgeCraftingAuthority::rollRecipeDrops(HeadlessDungeonState& world, const HeadlessActor& actor,
                                                             const CreatureBalanceEntry* creature, int64_t floorId) {
  std::vector<int64_t> out;
  // A bot learns nothing: recipes go to the players who hunt.
  if (!creature || world.virtualPlayerIds.contains(actor.id)) return out;
  const std::optional<int64_t> group = ForgeDrops::dropGroup(creature->group);
  if (!group || *group <= 0) return out;
  const ForgeDrops::NextDouble nextDouble = [&world] { return world.random.nextDouble(); };
  const ForgeDrops::NextInt nextInt = [&world](int64_t n) { return world.random.nextInt(n); };
  // Taken once before the rolls, so a recipe rolled earlier in this kill is not added to it.
  const Codex excluded = excludedRecipes(actor);
  const bool boss = creature->role == CreatureProgressionRole::boss;
  if (auto pattern = ForgeDrops::rollBaseRecipe(boss, excluded, *group, nextDouble, nextInt)) out.push_back(*pattern);
  if (!boss) return out;
  const std::string land = riteDropLand(floorId);
  const bool sigil = !creature->riteGroups.empty();
  // A boss with its own rite groups rolls only from those and may give several rites; the others
  // roll for a single passive recipe.
  if (sigil) {
    for (int64_t rite : ForgeDrops::rollSigilBossRites(excluded, land, nextDouble, nextInt, creature->riteGroups))
      out.push_back(rite);
  } else if (auto rite =
                 ForgeDrops::rollPassiveRecipe(*group, creature->champion, excluded, land, nextDouble, nextInt)) {
    out.push_back(*rite);
  }
  // A separate roll on top of the ones above, so one boss can drop a pattern, rites and a scaling
  // rite together.
  if (auto scaling = ForgeDrops::rollScalingRite(*group, creature->champion, excluded, land, creature->namedBoss,
                                                 nextDouble, nextInt, sigil))
    out.push_back(*scaling);
  return out;
}

// Turns each unlock from a boss kill into an event for the actor, using the world's generator for
// the draws.
SimEvents ForgeCraftingAuthority::rollSkinUnlocks(HeadlessDungeonState& world, HeadlessActor& actor,
                                                  const CreatureBalanceEntry* boss, bool summoned) {
  const ForgeSkins::NextDouble nextDouble = [&world] { return world.random.nextDouble(); };
  const ForgeSkins::NextInt nextInt = [&world](int64_t n) { return world.random.nextInt(n); };
  SimEvents out;
  for (ForgeSkinsEvent& e :
       ForgeSkinAuthority::rollBossKill(actor.id, actor.forgeSkins, boss, nextDouble, nextInt, summoned)) {
    // Logged before the event is moved from on the next line.
    WorldSimLog::info("forge skin unlocked actorId=" + actor.id + " key=" + std::to_string(e.unlocked));
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

}  // namespace vorthune
