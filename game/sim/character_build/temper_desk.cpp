/*
 * Brings gear to +9 for a fixed number of gems and a price by item group, then raises it one level
 * at a time at a chance. TemperDesk holds the rules, which only compute costs and refusals, and
 * TemperAuthority applies them to an actor. Both intents follow one path: temperStart finds actor,
 * row and gems, the desk names a block or none, gems and gold are taken, and the row is found
 * again by its id before its level is set. Nothing is taken until every check has passed. The
 * answer is a refusal event, or a result event followed by the equipment as it then stands.
 */
#include "sim/character_build/temper_desk.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imports/item_balance.h"
#include "sim/character_build/enhance_authority.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"
#include "sim/salvage.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Price by temper group. groupOf keeps the index in 1..11, so the 0 in front only fills the unused
// place; group 4 costs 7900. Adding a group means changing both this table and that clamp.
constexpr std::array<int64_t, 12> kTemperGold = {0,     1000,  2000,   4000,   7900,   15800,
                                                 31600, 63100, 125900, 251200, 501200, 1000000};

items::ItemActorRef temperRef(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

// A refusal is an ordinary craft result with success false. `missing` maps a gem's class id to the
// units still lacking and stays empty for refusals other than missingGems.
SimEventPtr temperRefusal(const std::string& actorId, std::string_view action, TemperBlock b,
                          const std::string& instanceId, std::map<int64_t, int64_t> missing = {}) {
  ForgeCraftResultEvent e;
  e.actorId = actorId;
  e.action = std::string(action);
  e.success = false;
  e.reason = std::string(temperBlockName(b));
  e.itemInstanceId = instanceId;
  e.missing = std::move(missing);
  e.attempts = 1;
  return makeEvent(std::move(e));
}

// Takes `units` of a class from the bag, from its first row on through the
// later rows of the class.
void temperConsume(items::Bag& bag, int64_t classId, int64_t units) {
  // Zero units is a normal call: a rise paid wholly with the first gem asks for none of the
  // second. Whether the bag holds enough is not checked here, so callers must have done it.
  if (units < 1) return;
  for (size_t i = 0; i < bag.size(); ++i)
    if (bag[i].itemClassId == classId && bag[i].count > 0) {
      items::InventoryRowLookup::consumeUnits(bag, int64_t(i), units);
      return;
    }
}

// The row's place after the gems were taken: its bag index, else its slot.
void temperPlace(const HeadlessActor& a, const std::string& instanceId, const std::optional<int64_t>& slot,
                 ItemEnhancedEvent& e) {
  // A worn item keeps its slot when the bag changes, so the slot found at the start still holds. A
  // bag index may have shifted, which is why it is searched by id and only after the gems were
  // taken.
  if (slot) {
    e.targetSlotIndex = slot;
    return;
  }
  for (size_t i = 0; i < a.inventory.size(); ++i)
    if (a.inventory[i].itemInstanceId == instanceId) e.targetInventoryIndex = int64_t(i);
}

// Looks in the bag first, then in the worn items, and gives null when neither has the id. The
// pointer leads into those containers, so it should be used before they change again.
HeadlessInventoryEntry* temperRow(HeadlessActor& a, const std::string& instanceId) {
  for (auto& row : a.inventory)
    if (row.itemInstanceId == instanceId) return &row;
  for (auto& [slot, row] : a.equipment)
    if (row.itemInstanceId == instanceId) return &row;
  return nullptr;
}

// What both intents check first: the actor, the temperer's grant, the row
// and the gems held. Without an actor or a row, `refusal` is the answer.
struct TemperStart {
  HeadlessActor* actor = nullptr;
  // Points at the owned row as it was found; not to be used after gems are taken from the bag, as
  // that may move rows.
  HeadlessInventoryEntry* row = nullptr;
  std::optional<int64_t> slot;
  // Units held of the two gems, counted before any are taken. The checks and the split of the cost
  // both work from these numbers.
  int64_t first = 0, second = 0;
  SimEvents refusal;
};

// An unknown actor gives an empty refusal, so the intent is answered with no event at all. An
// actor without the temperer's grant hears notHere before the item is looked up, and an id it does
// not own is reported as notGear. `actor` and `row` are set only when all of this passed.
TemperStart temperStart(HeadlessDungeonState& world, const std::string& actorId, const std::string& instanceId,
                        std::string_view action) {
  TemperStart s;
  HeadlessActor* a = world.actorState(actorId);
  if (!a) return s;
  if (!NpcAuthority::actorMayUseCapability(*a, NpcCapability::temperer, world)) {
    s.refusal = {temperRefusal(a->id, action, TemperBlock::notHere, instanceId)};
    return s;
  }
  const std::optional<items::OwnedRow> owned = items::InventoryRowLookup::findOwned(temperRef(*a), instanceId);
  if (!owned || !owned->row) {
    s.refusal = {temperRefusal(a->id, action, TemperBlock::notGear, instanceId)};
    return s;
  }
  s.actor = a;
  s.row = owned->row;
  s.slot = owned->equipmentSlot;
  s.first = items::InventoryRowLookup::heldUnits(a->inventory, TemperDesk::kFirstGem);
  s.second = items::InventoryRowLookup::heldUnits(a->inventory, TemperDesk::kSecondGem);
  return s;
}

}  // namespace

std::string_view temperBlockName(TemperBlock b) {
  // Indexed by the enum's value, so the order must follow the declaration of TemperBlock. The same
  // words are compared in reasonMessage, so a renamed one has to change there too.
  static constexpr std::string_view k[] = {"notHere",       "notGear",       "notOwner", "alreadyTempered",
                                           "missingGems",   "notEnoughGold", "tooLow",   "maxLevel"};
  return k[size_t(b)];
}

// ---------------------------------------------------------------- desk

int64_t TemperDesk::groupOf(int64_t itemClassId) {
  // The wing group wins over the group in the balance row, and a class with no row counts as group
  // 1. The clamp keeps the price table in range: a group of 0 pays as group 1, 1000 gold, and a
  // group of 14 as group 11, 1000000.
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemClassId);
  const int64_t group = HolyForgeRites::wingTemperGroup(itemClassId).value_or(row ? row->group : 1);
  return std::clamp<int64_t>(group, 1, 11);
}

int64_t TemperDesk::goldFor(int64_t itemClassId) { return kTemperGold[size_t(groupOf(itemClassId))]; }

// The first failing check is the one reported, so an item that is bound to someone else and also
// short of gems says notOwner. Each gem has its own minimum here, and a surplus of one does not
// make up for the other. Note the order of the arguments: the second gem's count comes first and
// the first gem's comes last.
std::optional<TemperBlock> TemperDesk::block(int64_t secondGems, int64_t enhanceLevel, int64_t gold,
                                             int64_t itemClassId, bool ownsBinding, int64_t firstGems) {
  if (!HolyForgeRites::supportsEnhance(itemClassId)) return TemperBlock::notGear;
  if (!ownsBinding) return TemperBlock::notOwner;
  if (enhanceLevel >= 9) return TemperBlock::alreadyTempered;
  if (firstGems < kFirstGemsToTemper || secondGems < kSecondGemsToTemper) return TemperBlock::missingGems;
  if (gold < goldFor(itemClassId)) return TemperBlock::notEnoughGold;
  return std::nullopt;
}

std::optional<TemperRise> TemperDesk::riseFor(int64_t itemClassId, int64_t enhanceLevel) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemClassId);
  // Levels 9 to 19 can rise, so 20 is the highest a rise can reach. Callers get no value outside
  // that range, for a class without a balance row and for one that cannot be enhanced.
  if (!row || !HolyForgeRites::supportsEnhance(itemClassId) || enhanceLevel < 9 || enhanceLevel > 19)
    return std::nullopt;
  TemperRise r;
  r.enhanceLevel = enhanceLevel;
  r.unique = row->unique;
  // A unique item rises by its own group, even when it is wings.
  const int64_t group = row->unique ? row->group : HolyForgeRites::wingTemperGroup(itemClassId).value_or(row->group);
  r.gems = HolyForgeRites::temperGemCost(enhanceLevel, group);
  r.gold = HolyForgeRites::temperGoldCost(enhanceLevel, group);
  r.chance = HolyForgeRites::temperChance(enhanceLevel);
  r.failureLevel = HolyForgeRites::temperFailureLevel(enhanceLevel);
  return r;
}

std::optional<TemperBlock> TemperDesk::riseBlock(int64_t secondGems, int64_t enhanceLevel, int64_t gold,
                                                 int64_t itemClassId, bool ownsBinding, int64_t firstGems) {
  if (!HolyForgeRites::supportsEnhance(itemClassId)) return TemperBlock::notGear;
  if (!ownsBinding) return TemperBlock::notOwner;
  // Checked before riseFor is asked, because that gives no value both below 9 and above 19. After
  // this line an empty rise is read as maxLevel.
  if (enhanceLevel < 9) return TemperBlock::tooLow;
  const std::optional<TemperRise> rise = riseFor(itemClassId, enhanceLevel);
  if (!rise) return TemperBlock::maxLevel;
  // A unique item needs the full cost in each gem, any other item only in both together. At a cost
  // of 10, holding 12 and 8 is too little for a unique item, while 4 and 6 are enough for an
  // ordinary one.
  const bool shortOfGems = rise->unique ? firstGems < rise->gems || secondGems < rise->gems
                                        : firstGems + secondGems < rise->gems;
  if (shortOfGems) return TemperBlock::missingGems;
  if (gold < rise->gold) return TemperBlock::notEnoughGold;
  return std::nullopt;
}

// Takes the words temperBlockName produces, as carried in an event's reason; anything else gets
// the neutral last line. The missingGems text names fixed amounts, whereas riseNeedMessage builds
// its text from the cost of the given rise.
std::string TemperDesk::reasonMessage(std::string_view reason) {
  if (reason == "notHere") return "Move closer to talk.";
  if (reason == "notGear") return "This cannot be tempered.";
  if (reason == "notOwner") return "This item is bound to someone else.";
  if (reason == "alreadyTempered") return "Already +9 or higher; raise it in the other tab.";
  if (reason == "missingGems") return "You need 13 Soul Gems and 11 Blessed Gems.";
  if (reason == "notEnoughGold") return "Not enough gold.";
  if (reason == "tooLow") return "Bring it to +9 first, in the other tab.";
  if (reason == "maxLevel") return "Already at the highest level.";
  return "Nothing happens.";
}

std::string TemperDesk::riseNeedMessage(const TemperRise& rise) {
  const std::string n = std::to_string(rise.gems);
  if (rise.unique) return "You need " + n + " Soul Gems and " + n + " Blessed Gems.";
  return "You need " + n + " gems (Soul or Blessed).";
}

// ---------------------------------------------------------------- authority

SimEvents TemperAuthority::apply(const TemperIntent& intent, HeadlessDungeonState& world) {
  const std::string action = "temper";
  TemperStart start = temperStart(world, intent.actorId, intent.itemInstanceId, action);
  // Covers the unknown actor too, whose refusal is empty. Past this line both pointers are set.
  if (!start.actor || !start.row) return std::move(start.refusal);
  HeadlessActor* a = start.actor;
  const HeadlessInventoryEntry& row = *start.row;
  const int64_t first = start.first, second = start.second;
  if (const auto b = TemperDesk::block(second, row.enhanceLevel, a->gold, row.itemClassId,
                                       UniqueItemRules::actorOwnsBinding(*a, row), first)) {
    // Lists only the gems that fall short, each with its own gap: holding 3 fewer than needed of
    // the first gem and enough of the second gives a single entry of 3.
    std::map<int64_t, int64_t> missing;
    if (*b == TemperBlock::missingGems) {
      if (first < TemperDesk::kFirstGemsToTemper)
        missing[TemperDesk::kFirstGem] = TemperDesk::kFirstGemsToTemper - first;
      if (second < TemperDesk::kSecondGemsToTemper)
        missing[TemperDesk::kSecondGem] = TemperDesk::kSecondGemsToTemper - second;
    }
    return {temperRefusal(a->id, action, *b, intent.itemInstanceId, std::move(missing))};
  }
  // Class and price are copied while `row` still refers to the right item; after the gems are
  // taken that reference must not be read.
  const int64_t classId = row.itemClassId;
  const int64_t price = TemperDesk::goldFor(classId);
  temperConsume(a->inventory, TemperDesk::kFirstGem, TemperDesk::kFirstGemsToTemper);
  temperConsume(a->inventory, TemperDesk::kSecondGem, TemperDesk::kSecondGemsToTemper);
  a->gold -= price;
  // Taking the gems may have moved the row: find it again by its id.
  HeadlessInventoryEntry* target = temperRow(*a, intent.itemInstanceId);
  // Goes straight to 9 from any lower level, without a draw, so a tempering that passes the checks
  // cannot fail.
  if (target) target->enhanceLevel = 9;
  ForgeCraftResultEvent e;
  e.actorId = a->id;
  e.action = action;
  e.success = true;
  e.itemClassId = classId;
  e.itemInstanceId = intent.itemInstanceId;
  e.goldAfter = a->gold;
  e.materialTier = target ? target->materialTier : 0;
  e.attempts = 1;
  return {makeEvent(std::move(e)), makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, temperRef(*a)))};
}

SimEvents TemperAuthority::applyRise(const TemperUpIntent& intent, HeadlessDungeonState& world, ForgeRandom random) {
  const std::string action = "temperUp";
  TemperStart start = temperStart(world, intent.actorId, intent.itemInstanceId, action);
  if (!start.actor || !start.row) return std::move(start.refusal);
  HeadlessActor* a = start.actor;
  const std::optional<int64_t> slot = start.slot;
  const HeadlessInventoryEntry& row = *start.row;
  const int64_t first = start.first, second = start.second;
  // A copy of everything the rise needs, with the level before it, so the steps after the payment
  // do not depend on the row.
  const std::optional<TemperRise> rise = TemperDesk::riseFor(row.itemClassId, row.enhanceLevel);
  const auto b = TemperDesk::riseBlock(second, row.enhanceLevel, a->gold, row.itemClassId,
                                       UniqueItemRules::actorOwnsBinding(*a, row), first);
  // riseBlock names a block whenever riseFor has no value, so the second test and the maxLevel
  // fallback only guard the uses of `rise` that follow.
  if (b || !rise) {
    const TemperBlock why = b.value_or(TemperBlock::maxLevel);
    std::map<int64_t, int64_t> missing;
    if (why == TemperBlock::missingGems && rise) {
      if (rise->unique) {
        if (first < rise->gems) missing[TemperDesk::kFirstGem] = rise->gems - first;
        if (second < rise->gems) missing[TemperDesk::kSecondGem] = rise->gems - second;
      } else {
        // Either gem would do, but the whole gap is listed under the first one: at a cost of 10,
        // holding 3 and 4 reports 3 of the first gem.
        missing[TemperDesk::kFirstGem] = rise->gems - (first + second);
      }
    }
    return {temperRefusal(a->id, action, why, intent.itemInstanceId, std::move(missing))};
  }
  const int64_t classId = row.itemClassId;
  if (rise->unique) {
    temperConsume(a->inventory, TemperDesk::kFirstGem, rise->gems);
    temperConsume(a->inventory, TemperDesk::kSecondGem, rise->gems);
  } else {
    // Spends the first gem before the second: at a cost of 10, holding 7 and 20 takes 7 and 3, and
    // holding 12 of the first takes 10 and none of the second. riseBlock has made sure that the
    // two together suffice.
    const int64_t fromFirst = std::min(first, rise->gems);
    temperConsume(a->inventory, TemperDesk::kFirstGem, fromFirst);
    temperConsume(a->inventory, TemperDesk::kSecondGem, rise->gems - fromFirst);
  }
  // Gems and gold are gone before the draw, so a failed rise costs as much as a successful one.
  a->gold -= rise->gold;
  // Without a random source the draw is 1.0, which fails for any chance up to 1. A draw equal to
  // the chance also fails: at a chance of 0.4, 0.39 succeeds and 0.4 does not.
  const double draw = random.nextDouble ? random.nextDouble() : 1.0;
  const bool success = draw < rise->chance;
  HeadlessInventoryEntry* target = temperRow(*a, intent.itemInstanceId);
  // Success adds exactly one level, 12 to 13 for example; failure sets the level that riseFor
  // looked up for the starting level.
  const int64_t after = success ? rise->enhanceLevel + 1 : rise->failureLevel;
  if (target) target->enhanceLevel = after;
  ItemEnhancedEvent e;
  e.actorId = a->id;
  e.gemKind = "high_forge";
  e.gemConsumed = true;
  e.success = success;
  e.itemClassId = classId;
  e.itemInstanceId = intent.itemInstanceId;
  temperPlace(*a, intent.itemInstanceId, slot, e);
  // Taken from `rise`, since the row already carries the new level by now.
  e.enhanceLevelBefore = rise->enhanceLevel;
  e.enhanceLevelAfter = after;
  e.materialTier = target ? target->materialTier : 0;
  e.goldSpent = rise->gold;
  e.goldAfter = a->gold;
  return {makeEvent(std::move(e)), makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, temperRef(*a)))};
}

}  // namespace vorthune
