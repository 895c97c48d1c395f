/*
 * Turns a matched forge offering, or a request to strip one rite from a crafted piece, into
 * changes of the actor's bag and gold plus the events that report them. A match enters at the
 * cook's switch and goes to the shard, ring, rite, sigil or wing code, while unbinding has its own
 * entry. These paths share one pattern: check everything, roll where chance is involved, change
 * the rows, then build the events. Bag rows are addressed by index, so removing one moves the
 * later ones; the code therefore removes from the highest index down and copies what the events
 * need before it erases. Most refusals return no events, but a changed shard price and a refused
 * unbinding answer with a reason.
 */
#include "sim/character_build/holy_forge_authority.h"

#include <algorithm>
#include <array>

#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/items/bag_rules.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_row.h"
#include "sim/items/wand_infusion.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_shop.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/salvage.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

using Bag = std::vector<HeadlessInventoryEntry>;

// Guards the casts to size_t below: a negative index would otherwise turn into a huge one.
bool inBag(const Bag& bag, int64_t index) { return index >= 0 && index < int64_t(bag.size()); }

// Every consumed row other than `target` (when given), inside the bag,
// holding at least its amount.
bool consumesHeld(const Bag& bag, const std::map<int64_t, int64_t>& consumes, int64_t target) {
  // The target may not appear among its own materials, because the caller changes that row in
  // place and still needs it after spending. An amount below 1 is refused too, since subtracting
  // it later would leave the stack as it is or make it grow.
  for (const auto& [row, amount] : consumes) {
    if (row == target || !inBag(bag, row) || amount < 1 || bag[size_t(row)].count < amount) return false;
  }
  return true;
}

// Takes the amounts, highest row first so that a removed row never shifts
// one still to be taken; answers how many removed rows lay before `watch`.
int64_t spendRows(Bag& bag, const std::map<int64_t, int64_t>& consumes, int64_t watch = -1) {
  // Needs a map that consumesHeld accepted, as nothing here checks the indices again. With
  // consumes {1: 1, 4: 2}, watch 3 and exactly those counts held, row 4 goes first and is not
  // counted, then row 1 goes and is, so the answer is 1 and the watched row now sits at 2.
  int64_t before = 0;
  // The map is sorted by row, so walking it backwards gives the highest index first.
  for (auto it = consumes.rbegin(); it != consumes.rend(); ++it) {
    auto& row = bag[size_t(it->first)];
    row.count -= it->second;
    if (row.count <= 0) {
      bag.erase(bag.begin() + it->first);
      if (it->first < watch) ++before;
    }
  }
  return before;
}

// The bag holds the granted class after `freed` rows went: an existing
// stack of a stacking class not in `leaving`, else a free slot.
bool grantFits(const HeadlessActor& a, int64_t classId, const std::set<int64_t>& leaving, int64_t freed) {
  const Bag& bag = a.inventory;
  if (items::headlessStackableItem(classId)) {
    // Rows in `leaving` are skipped even if some units would remain in them; the caller decides
    // which rows cannot take the grant.
    for (size_t i = 0; i < bag.size(); ++i)
      if (!leaving.count(int64_t(i)) && bag[i].itemClassId == classId) return true;
  }
  // In a full bag of 40 with one row freed, 39 < 40 holds and the grant fits; with none freed it
  // does not.
  return int64_t(bag.size()) - freed < a.inventorySize();
}

std::optional<std::string> lastInstanceOf(const Bag& bag, int64_t classId) {
  // Searches from the end, so the last row of the class answers when there are several. The result
  // is also empty when that row carries no instance id.
  for (auto it = bag.rbegin(); it != bag.rend(); ++it)
    if (it->itemClassId == classId) return it->itemInstanceId;
  return std::nullopt;
}

std::optional<std::string> newElement(int64_t classId, ForgeRandom& random) {
  // A class that rolls its element on creation gets a random one, with the index clamped into the
  // table. Other classes, and calls without an integer generator, get the element resolved from
  // the class alone.
  if (items::SimWandInfusion::rollsOnCreate(classId) && random.nextInt) {
    const auto& k = items::SimWandInfusion::kElements;
    return std::string(k[size_t(std::clamp<int64_t>(random.nextInt(int64_t(k.size())), 0, int64_t(k.size()) - 1))]);
  }
  return items::SimWandInfusion::resolveElement(classId);
}

// Without a generator the draw is 1.0, which is not below any chance up to 1, so a roll compared
// with `<` then fails.
double draw(ForgeRandom& random) { return random.nextDouble ? random.nextDouble() : 1.0; }

int64_t pick(ForgeRandom& random, size_t n) {
  // Needs n of at least 1, since the clamp's upper bound would otherwise fall below its lower one;
  // callers refuse empty candidate lists first. Without a generator the first candidate is taken.
  return std::clamp<int64_t>(random.nextInt ? random.nextInt(int64_t(n)) : 0, 0, int64_t(n) - 1);
}

SimEvents unbindRefusal(const RiteUnbindIntent& in, RiteUnbindBlock b) {
  ForgeCraftResultEvent e;
  e.actorId = in.actorId;
  e.action = "unbind";
  e.success = false;
  e.reason = std::string(riteUnbindBlockName(b));
  e.recipeItemId = in.recipeItemId;
  e.itemInstanceId = in.itemInstanceId;
  e.attempts = 1;
  return {makeEvent(std::move(e))};
}

}  // namespace

// ---------------------------------------------------------------- cook

SimEvents HolyForgeCookAuthority::applyMatch(const HolyForgeCookIntent& intent, HeadlessDungeonState& world,
                                             HeadlessActor& a, const HolyForgeRecipeMatch& m, ForgeRandom& random) {
  const Bag& bag = a.inventory;
  // An intent that names no expected cost never counts as differing. Where the flag is read, it
  // stops the player from paying a price other than the one they agreed to.
  const bool priceDiffers = intent.expectedGoldCost && *intent.expectedGoldCost != m.goldCost;
  switch (m.recipe) {
    case HolyForgeRecipeId::shardSocketing: {
      if (!inBag(bag, m.targetIndex) || !inBag(bag, m.secondIndex)) return {};
      const auto& target = bag[size_t(m.targetIndex)];
      const auto& shard = bag[size_t(m.secondIndex)];
      if (priceDiffers) {
        ItemShardAppliedEvent e;
        e.actorId = a.id;
        e.reason = "price_changed";
        e.goldSpent = m.goldCost;
        e.goldAfter = a.gold;
        e.shardClassId = shard.itemClassId;
        e.targetInventoryIndex = m.targetIndex;
        e.itemClassId = target.itemClassId;
        e.itemInstanceId = target.itemInstanceId;
        return {makeEvent(std::move(e))};
      }
      // The match only knows row indices, so the instance ids are read from the bag here and
      // passed along with them. A row without an id hands over an empty string.
      ApplyShardIntent apply;
      apply.actorId = a.id;
      apply.shardInventoryIndex = m.secondIndex;
      apply.shardItemInstanceId = shard.itemInstanceId.value_or("");
      apply.targetItemInstanceId = target.itemInstanceId.value_or("");
      apply.targetInventoryIndex = m.targetIndex;
      return ShardForgeAuthority::applyShard(apply, world);
    }
    case HolyForgeRecipeId::lifeRingFusion: {
      if (!inBag(bag, m.targetIndex) || !inBag(bag, m.secondIndex)) return {};
      // The ring code looks up the actor and checks both rows again, so this step only translates
      // the match into an intent. Two rows without ids would both give an empty string, which the
      // equality check there refuses.
      HolyForgeLifeRingIntent rings;
      rings.actorId = a.id;
      rings.inventoryIndexA = m.targetIndex;
      rings.inventoryIndexB = m.secondIndex;
      rings.itemInstanceIdA = bag[size_t(m.targetIndex)].itemInstanceId.value_or("");
      rings.itemInstanceIdB = bag[size_t(m.secondIndex)].itemInstanceId.value_or("");
      return HolyForgeRecipeAuthority::applyLifeRings(rings, world, random);
    }
    case HolyForgeRecipeId::tempering:
    case HolyForgeRecipeId::soulTempering:
      if (priceDiffers) return {};
      return HolyForgeRiteAuthority::apply(a, m, random);
    case HolyForgeRecipeId::sigilBinding: return HolyForgeSigils::apply(a, m);
    case HolyForgeRecipeId::wingCrafting:
      if (priceDiffers) return {};
      return WingCrafting::apply(a, m, random);
    // Any recipe without its own case lands here too; the rite code turns away those that
    // `handles` does not list.
    default: return HolyForgeRiteAuthority::apply(a, m, random);
  }
}

// ---------------------------------------------------------------- single-piece rites

bool HolyForgeRiteAuthority::handles(HolyForgeRecipeId r) {
  switch (r) {
    case HolyForgeRecipeId::tempering:
    case HolyForgeRecipeId::soulTempering:
    case HolyForgeRecipeId::reforge:
    case HolyForgeRecipeId::soulReforge:
    case HolyForgeRecipeId::soulSocket:
    case HolyForgeRecipeId::elementalAttunement: return true;
    default: return false;
  }
}

// Every return without events lies before the first change to the row, so a refused rite costs
// nothing. Once the switch is passed, materials and gold are spent whether or not the tempering
// roll succeeded.
SimEvents HolyForgeRiteAuthority::apply(HeadlessActor& a, const HolyForgeRecipeMatch& m, ForgeRandom& random) {
  Bag& bag = a.inventory;
  if (!handles(m.recipe) || !inBag(bag, m.targetIndex)) return {};
  if (!UniqueItemRules::actorOwnsBinding(a, bag[size_t(m.targetIndex)])) return {};
  if (!consumesHeld(bag, m.consumes, m.targetIndex)) return {};
  if (m.goldCost >= 1 && a.gold < m.goldCost) return {};
  HeadlessInventoryEntry& row = bag[size_t(m.targetIndex)];
  // The old values are kept because the switch overwrites the row and the events report before and
  // after.
  const int64_t classBefore = row.itemClassId, levelBefore = row.enhanceLevel;
  const std::optional<std::string> elementBefore = row.attackElement;
  bool success = true;
  switch (m.recipe) {
    case HolyForgeRecipeId::tempering:
    case HolyForgeRecipeId::soulTempering:
      success = draw(random) < m.chance;
      // A failed roll sets the level the match names for failure. If it names none, the piece
      // keeps its level: a piece at 7 stays at 7.
      row.enhanceLevel = success ? m.resultEnhanceLevel : m.failureEnhanceLevel.value_or(levelBefore);
      break;
    case HolyForgeRecipeId::reforge:
    case HolyForgeRecipeId::soulReforge: {
      // A stack is never reforged: its other units would become gear too.
      if (m.reforgeCandidates.empty() || row.count != 1 || items::headlessStackableItem(row.itemClassId))
        return {};
      const ItemBalanceEntry* e = ItemBalanceData::entryFor(row.itemClassId);
      if (!e || !salvage::salvageGearKindAccepted(e->kind, e->unique)) return {};
      // The class is replaced first, because the element is drawn for the new class and the
      // binding step should see the row as it will remain.
      const int64_t next = m.reforgeCandidates[size_t(pick(random, m.reforgeCandidates.size()))];
      row.itemClassId = next;
      row.attackElement = newElement(next, random);
      UniqueItemRules::ensureBinding(row, a);
      break;
    }
    case HolyForgeRecipeId::soulSocket: row.appliedShardClassIds = m.resultShardClassIds; break;
    case HolyForgeRecipeId::elementalAttunement:
      // A missing element, or the one the piece already has, is refused here, before anything is
      // paid for a rite that would change nothing.
      if (!m.attuneElement || m.attuneElement == row.attackElement) return {};
      row.attackElement = m.attuneElement;
      break;
    default: return {};
  }
  // `row` is a reference into the vector, and erasing a lower row shifts other entries into its
  // slot. The copy keeps the finished piece for the events whatever spendRows removes.
  const HeadlessInventoryEntry after = row;
  const int64_t shift = spendRows(bag, m.consumes, m.targetIndex);
  a.gold -= m.goldCost;
  // The piece moves down by one for each removed row before it: a target at 3 with rows 1 and 2
  // used up ends at 1. The client needs this new index.
  const int64_t at = m.targetIndex - shift;
  SimEvents out;
  if (m.recipe == HolyForgeRecipeId::tempering || m.recipe == HolyForgeRecipeId::soulTempering) {
    ItemEnhancedEvent e;
    e.actorId = a.id;
    e.gemKind = "high_forge";
    e.gemConsumed = true;
    e.success = success;
    e.itemClassId = after.itemClassId;
    e.itemInstanceId = after.itemInstanceId;
    e.targetInventoryIndex = at;
    e.enhanceLevelBefore = levelBefore;
    e.enhanceLevelAfter = after.enhanceLevel;
    e.materialTier = after.materialTier;
    e.goldSpent = m.goldCost;
    e.goldAfter = a.gold;
    out.push_back(makeEvent(std::move(e)));
  } else {
    HolyForgeRiteEvent e;
    e.actorId = a.id;
    e.rite = std::string(holyForgeRecipeName(m.recipe));
    e.success = true;
    e.itemClassIdBefore = classBefore;
    e.itemClassId = after.itemClassId;
    e.itemInstanceId = after.itemInstanceId;
    e.enhanceLevel = after.enhanceLevel;
    e.socketCount = int64_t(after.appliedShardClassIds.size());
    e.attackElementBefore = elementBefore;
    e.attackElement = after.attackElement;
    out.push_back(makeEvent(std::move(e)));
  }
  out.push_back(forgeEquipmentChanged(a));
  return out;
}

// ---------------------------------------------------------------- life rings

SimEvents HolyForgeRecipeAuthority::applyLifeRings(const HolyForgeLifeRingIntent& in, HeadlessDungeonState& world,
                                                   ForgeRandom& random) {
  HeadlessActor* a = world.actorState(in.actorId);
  if (!a || !ForgeCraftingAuthority::actorMayUseHolyForge(world, *a)) return {};
  // Two units of one stack cannot fuse: the rings must come from different rows with different
  // instance ids.
  if (in.inventoryIndexA == in.inventoryIndexB || in.itemInstanceIdA == in.itemInstanceIdB) return {};
  Bag& bag = a->inventory;
  // Index and id must agree, so a request made against an older bag layout is refused instead of
  // consuming whatever has moved into that row. The id and index are tested first because the row
  // is read after them.
  auto fusible = [&](int64_t index, const std::string& id) {
    if (!items::ItemInstanceIds::isValid(id) || !inBag(bag, index)) return false;
    const auto& row = bag[size_t(index)];
    if (row.itemInstanceId != id || row.count <= 0) return false;
    // Another account's ring must not fuse into one of this player's own.
    if (!UniqueItemRules::actorOwnsBinding(*a, row)) return false;
    return HolyForgeCrucible::isUnusedLifeRing(ForgeIngredient::fromEntry(index, row, 1));
  };
  if (!fusible(in.inventoryIndexA, in.itemInstanceIdA) || !fusible(in.inventoryIndexB, in.itemInstanceIdB)) return {};
  const int64_t classId = bag[size_t(in.inventoryIndexA)].itemClassId;
  if (bag[size_t(in.inventoryIndexB)].itemClassId != classId) return {};
  const auto rule = HolyForgeRecipes::ringFusionFor(classId);
  // The result must be a ring in the balance data as well as in the fusion rule. This is settled
  // before any ring is consumed.
  if (!rule || ItemBalanceData::kindFor(rule->resultClassId) != ItemKind::ring) return {};
  // Taking one unit empties a row only if it holds fewer than two. Counts of 1 and 3 free one
  // slot, counts of 1 and 1 free two.
  const int64_t freed = (bag[size_t(in.inventoryIndexA)].count < 2) + (bag[size_t(in.inventoryIndexB)].count < 2);
  if (!grantFits(*a, rule->resultClassId, {in.inventoryIndexA, in.inventoryIndexB}, freed)) return {};
  // Room for the result was checked before this roll, so a full bag refuses the fusion instead of
  // losing the rings. A chance of 1 or more skips the draw and so succeeds even without a
  // generator.
  const bool success = rule->chance >= 1 || draw(random) < rule->chance;
  // The higher index goes first; otherwise removing the lower row would shift the second ring out
  // from under its index.
  for (int64_t index :
       {std::max(in.inventoryIndexA, in.inventoryIndexB), std::min(in.inventoryIndexA, in.inventoryIndexB)})
    items::InventoryRowLookup::consumeUnits(bag, index, 1);
  if (success) items::applyBagItemGrant(bag, rule->resultClassId, 1, HeadlessDungeonState::isStackableItem);
  HolyForgeLifeRingEvent e;
  e.actorId = a->id;
  e.success = success;
  e.goldAfter = a->gold;
  e.resultClassId = success ? rule->resultClassId : 0;
  return {makeEvent(std::move(e)), forgeEquipmentChanged(*a)};
}

// ---------------------------------------------------------------- sigils

SimEvents HolyForgeSigils::apply(HeadlessActor& a, const HolyForgeRecipeMatch& m) {
  if (m.recipe != HolyForgeRecipeId::sigilBinding || !recipes().count(m.resultClassId)) return {};
  Bag& bag = a.inventory;
  // No row is the target here, so -1 is passed and every material is held to the same checks. The
  // loop below relies on this when it indexes the bag.
  if (!consumesHeld(bag, m.consumes, -1)) return {};
  std::set<int64_t> leaving;
  int64_t emptied = 0;
  for (const auto& [row, amount] : m.consumes) {
    if (!isRelic(bag[size_t(row)].itemClassId)) return {};
    leaving.insert(row);
    // Only a row taken in full frees its slot: 5 of 5 relics counts, 3 of 5 does not.
    if (bag[size_t(row)].count == amount) ++emptied;
  }
  // A partly taken relic row stays, and so is no stack for the sigil.
  if (!grantFits(a, m.resultClassId, leaving, emptied)) return {};
  spendRows(bag, m.consumes);
  items::applyBagItemGrant(bag, m.resultClassId, 1, HeadlessDungeonState::isStackableItem);
  HolyForgeRiteEvent e;
  e.actorId = a.id;
  e.rite = std::string(holyForgeRecipeName(m.recipe));
  e.success = true;
  e.itemClassId = m.resultClassId;
  // Read after the grant, since the sigil's row may not exist before it.
  e.itemInstanceId = lastInstanceOf(bag, m.resultClassId);
  return {makeEvent(std::move(e)), forgeEquipmentChanged(a)};
}

// ---------------------------------------------------------------- wings

SimEvents WingCrafting::apply(HeadlessActor& a, const HolyForgeRecipeMatch& m, ForgeRandom& random) {
  Bag& bag = a.inventory;
  if (m.recipe != HolyForgeRecipeId::wingCrafting || !inBag(bag, m.targetIndex) || m.reforgeCandidates.empty())
    return {};
  if (m.goldCost >= 1 && m.goldCost > a.gold) return {};
  if (!UniqueItemRules::actorOwnsBinding(a, bag[size_t(m.targetIndex)])) return {};
  if (!consumesHeld(bag, m.consumes, m.targetIndex)) return {};
  HeadlessInventoryEntry& target = bag[size_t(m.targetIndex)];
  const int64_t classBefore = target.itemClassId, levelBefore = target.enhanceLevel;
  const std::optional<std::string> instance = target.itemInstanceId;
  // One draw decides success, and only a success makes the second draw that picks the wing class.
  const bool success = draw(random) < m.chance;
  std::map<int64_t, int64_t> consumes = m.consumes;
  if (success) {
    // The target row itself becomes the wing, keeping its place and instance id. Level, tier,
    // shards, element, wear time and craft data belong to the old piece and are cleared so that
    // they do not carry over.
    target.itemClassId = m.reforgeCandidates[size_t(pick(random, m.reforgeCandidates.size()))];
    target.enhanceLevel = 0;
    target.materialTier = 0;
    target.appliedShardClassIds.clear();
    target.attackElement.reset();
    target.wearRemainingSeconds.reset();
    target.craft.reset();
  } else {
    // On failure one unit of the target is lost with the materials. It joins a copy of the map, so
    // spendRows still removes everything from the highest row down. The key is new, because
    // consumesHeld refused a map that already held it.
    consumes[m.targetIndex] = 1;
  }
  // Read before spendRows, which may erase the target or shift another row into its slot; from
  // there on the reference must not be used.
  const int64_t classAfter = target.itemClassId;
  a.gold -= m.goldCost;
  spendRows(bag, consumes);
  HolyForgeRiteEvent e;
  e.actorId = a.id;
  e.rite = std::string(holyForgeRecipeName(m.recipe));
  e.success = success;
  e.itemClassIdBefore = classBefore;
  e.itemClassId = success ? classAfter : classBefore;
  e.itemInstanceId = instance;
  e.enhanceLevel = success ? 0 : levelBefore;
  e.goldAfter = a.gold;
  return {makeEvent(std::move(e)), forgeEquipmentChanged(a)};
}

// ---------------------------------------------------------------- unbinding

std::string_view riteUnbindBlockName(RiteUnbindBlock b) {
  // Indexed by the enum value, so the strings must stay in the order of RiteUnbindBlock. The same
  // strings are compared in reasonMessage, and a renamed one would fall through to its general
  // answer.
  static constexpr std::string_view k[] = {"notHere", "notCrafted", "notWeapon", "notOwner", "noSuchRite",
                                           "notEnoughGold"};
  return k[size_t(b)];
}

bool RiteUnbinding::takesUnbinding(int64_t itemClassId) {
  // Both weapons and armour pass, although the refusal for other classes is called notWeapon. A
  // class unknown to the forge is refused as well.
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  return c && (c->category == ForgeCraftCategory::weapon || c->category == ForgeCraftCategory::armor);
}

int64_t RiteUnbinding::goldFor(int64_t itemClassId) {
  static constexpr std::array<int64_t, 9> k = {0,       200000,  400000,   750000,  1500000,
                                               3000000, 6000000, 12500000, 25000000};
  // The group is clamped to 1 to 8, so the zero price in slot 0 is never charged. Group 0 pays
  // 200000 like group 1, and group 12 pays 25000000 like group 8.
  return k[size_t(std::clamp<int64_t>(items::GearTiers::groupOf(itemClassId), 1, 8))];
}

std::optional<RiteUnbindBlock> RiteUnbinding::block(const items::CraftedItemData* craft, int64_t gold,
                                                    int64_t itemClassId, bool ownsBinding, int64_t recipeId) {
  // The order decides which reason the player sees: a piece bound to someone else reports notOwner
  // even when gold is short too. An empty result means the unbinding may go ahead, and holding
  // exactly the price is enough.
  if (!craft) return RiteUnbindBlock::notCrafted;
  if (!takesUnbinding(itemClassId)) return RiteUnbindBlock::notWeapon;
  if (!ownsBinding) return RiteUnbindBlock::notOwner;
  if (std::find(craft->passives.begin(), craft->passives.end(), recipeId) == craft->passives.end())
    return RiteUnbindBlock::noSuchRite;
  if (gold < goldFor(itemClassId)) return RiteUnbindBlock::notEnoughGold;
  return std::nullopt;
}

items::CraftedItemData RiteUnbinding::without(const items::CraftedItemData& craft, int64_t recipeId) {
  items::CraftedItemData out = craft;
  // Removes only the first match, so a rite carried twice is still there once afterwards. An id
  // that is not carried returns an unchanged copy.
  const auto it = std::find(out.passives.begin(), out.passives.end(), recipeId);
  if (it != out.passives.end()) out.passives.erase(it);
  return out;
}

std::string RiteUnbinding::reasonMessage(std::string_view reason) {
  if (reason == "notHere") return "Move closer to talk.";
  if (reason == "notCrafted") return "Only crafted items carry rites.";
  if (reason == "notWeapon") return "Only weapons and armor can have a rite burned out.";
  if (reason == "notOwner") return "This item is bound to someone else.";
  if (reason == "noSuchRite") return "The item does not carry that rite.";
  if (reason == "notEnoughGold") return "Not enough gold.";
  return "Nothing happens.";
}

SimEvents RiteUnbindAuthority::apply(const RiteUnbindIntent& in, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(in.actorId);
  if (!a) return {};
  // An unknown actor gets no events at all, while from here on each refusal answers with its
  // reason.
  if (!QuestMasterUtilityAuthority::actorMayUse(world, *a)) return unbindRefusal(in, RiteUnbindBlock::notHere);
  HeadlessInventoryEntry* row = nullptr;
  if (items::ItemInstanceIds::isValid(in.itemInstanceId)) {
    // The row is found by instance id rather than by index, so it does not matter if the bag was
    // rearranged since the request. An invalid or unknown id leaves the pointer null and is
    // reported as notCrafted.
    for (auto& r : a->inventory)
      if (r.itemInstanceId == in.itemInstanceId) row = &r;
  }
  if (!row) return unbindRefusal(in, RiteUnbindBlock::notCrafted);
  if (const auto b = RiteUnbinding::block(row->craft ? &*row->craft : nullptr, a->gold, row->itemClassId,
                                          UniqueItemRules::actorOwnsBinding(*a, *row), in.recipeItemId))
    return unbindRefusal(in, *b);
  // The block check has already confirmed the craft data, the rite and the gold, so the
  // dereference and the subtraction rely on it. No row is erased here, which keeps the pointer
  // valid through to the event.
  a->gold -= RiteUnbinding::goldFor(row->itemClassId);
  row->craft = RiteUnbinding::without(*row->craft, in.recipeItemId);
  ForgeCraftResultEvent e;
  e.actorId = a->id;
  e.action = "unbind";
  e.success = true;
  e.recipeItemId = in.recipeItemId;
  e.itemClassId = row->itemClassId;
  e.itemInstanceId = row->itemInstanceId;
  e.name = row->craft->name;
  e.goldAfter = a->gold;
  e.attempts = 1;
  return {makeEvent(std::move(e)), forgeEquipmentChanged(*a)};
}

}  // namespace vorthune
