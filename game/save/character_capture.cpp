/*
 * Converts a live character to the world state a save holds, and a save to the plan a restore
 * follows. `captureWorldState` writes the bag as parallel lists and the equipment as maps keyed by
 * slot number; `planRestore` reads both back, drops retired items, repairs potions and ammunition,
 * and derives level and maximums anew. `savedFigure` shares the equipment and class reading with
 * it, so a drawn figure follows the same saved gear. `stashLeftovers` moves items it is handed
 * into the solo stash.
 */
#include "save/character_capture.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "core/numbers.h"
#include "imports/item_services.h"
#include "save/save_migrations.h"
#include "sim/combat/death_marker.h"
#include "sim/items/armor_looks.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/equip_authority.h"
#include "sim/items/retired_items.h"
#include "sim/items/starting_weapons.h"
#include "sim/progression/character_progress.h"
#include "sim/quests/quest_catalog.h"
#include "sim/shops/stash_authority.h"

namespace vorthune {

namespace {

constexpr int64_t kLegacyRubyClass = 8534;
constexpr int64_t kRubyClass = 8505;

// Rounds up, so 0.2 seconds left is saved as 1 and not as 0. Times below zero become 0, because
// restore takes a negative number to mean that the item has no wear at all.
int64_t wearSecondsOf(const std::optional<double>& wear) {
  if (!wear) return world_state_rows::kNoWear;
  return std::max<int64_t>(0, truncateToInt(std::ceil(*wear)));
}

// The element is saved just for weapons that use mana per shot; for other items it is left out,
// even if one is set.
std::optional<std::string> savedElement(const SavedItem& item) {
  if (item.isWeapon && item.attackElement && item.manaPerShot > 0) return item.attackElement;
  return std::nullopt;
}

// Takes a copy, so the snapshot's own order is untouched, and the same set of ids is saved the
// same way whatever order it was gathered in.
std::vector<int64_t> sorted(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Saved parallel lists may be shorter than the id list; a missing position reads as the fallback
// instead of running past the end.
template <class T>
T at(const std::vector<T>& list, size_t i, T fallback) {
  return i < list.size() ? list[i] : fallback;
}

// A bag row's element: missing or none gives none, "" and unknown names physical.
std::optional<std::string> bagElement(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  return std::string(damage_element::name(damage_element::fromName(*stored)));
}

// Reads the data and writes it out again, so what the plan carries is in the form
// `CraftedItemData` produces. Data it can't read gives none: the item survives, its crafted part
// does not.
std::optional<boost::json::object> craftedOf(const boost::json::object* stored) {
  if (!stored) return std::nullopt;
  auto data = items::CraftedItemData::fromJson(boost::json::value(*stored));
  if (!data) return std::nullopt;
  boost::json::value v = data->toJson();
  return v.is_object() ? std::optional(v.as_object()) : std::nullopt;
}

// The limit of two digits keeps `std::stoll` from overflowing or throwing. "7" gives slot 7 if
// there is such a slot; "", "1a" and "123" give none.
std::optional<int64_t> defaultSlotOf(const std::string& key, int64_t /*schema*/) {
  if (key.empty() || key.size() > 2 || !std::all_of(key.begin(), key.end(), ::isdigit)) return std::nullopt;
  const int64_t slot = std::stoll(key);
  return slot < static_cast<int64_t>(kEquipmentSlotCount) ? std::optional(slot) : std::nullopt;
}

}  // namespace

// Restore leaves such items out of bag and equipment alike, with nothing given in exchange.
bool _isRetiredItem(int64_t classId) {
  return classId == 702 || classId == 703 || classId == 710 || items::RetiredItems::isRetired(classId);
}

// Most values come from the snapshot. What belongs to the hero's own world comes from `ctx` in
// solo play, and otherwise from the previous save, so a visit to another world does not overwrite
// it. Without a previous save the defaults apply.
CharacterWorldState captureWorldState(const CharacterSnapshot& c, const CaptureContext& ctx) {
  CharacterWorldState w;
  const CharacterSave* save = ctx.currentSave;
  // Every list gets exactly one entry per item, since position i must mean the same item in all of
  // them; a push that is skipped would shift the values of later items. Empty slots are not
  // recorded: items in slots 0 and 2 become rows 0 and 1.
  for (const auto& slot : c.bag) {
    if (!slot) continue;
    const SavedItem& item = *slot;
    w.inventoryItemIds.push_back(item.classId);
    w.inventoryCounts.push_back(item.count);
    w.inventoryWearSeconds.push_back(wearSecondsOf(item.wearRemainingSeconds));
    // The tier is written under both names. Restore reads `inventoryMaterialTiers` and turns to
    // this list only where that one is too short.
    w.inventoryUpgradeLevels.push_back(item.materialTier);
    w.inventoryMaterialTiers.push_back(item.materialTier);
    w.inventoryEnhanceLevels.push_back(item.enhanceLevel);
    w.inventoryAttackElements.push_back(savedElement(item));
    w.inventoryAppliedShardClassIds.push_back(item.appliedShardClassIds);
    w.inventoryCrafted.push_back(item.crafted);
    w.inventoryInstanceIds.push_back(item.instanceId);
  }
  // Unlike the bag lists these maps are sparse: a key is set when there is something to say, and
  // restore fills in count 1, tier 0, enhancement 0 and no wear for absent ones.
  for (size_t i = 0; i < c.equipment.size(); ++i) {
    if (!c.equipment[i]) continue;
    const SavedItem& item = *c.equipment[i];
    const std::string key = std::to_string(i);
    w.equipmentItemIds.set(key, item.classId);
    // Other slots save no count and therefore come back as a single item.
    if (static_cast<int64_t>(i) == kAmmoSlot) w.equipmentCounts.set(key, item.count);
    if (item.wearRemainingSeconds) w.equipmentWearSeconds.set(key, wearSecondsOf(item.wearRemainingSeconds));
    if (item.materialTier > 0) {
      w.equipmentMaterialTiers.set(key, item.materialTier);
      w.equipmentUpgradeLevels.set(key, item.materialTier);
    }
    if (item.enhanceLevel > 0) w.equipmentEnhanceLevels.set(key, item.enhanceLevel);
    if (auto e = savedElement(item)) w.equipmentAttackElements.set(key, *e);
    if (!item.appliedShardClassIds.empty()) w.equipmentAppliedShardClassIds.set(key, item.appliedShardClassIds);
    if (item.crafted) w.equipmentCrafted.set(key, *item.crafted);
  }
  // Restore hands this number to `resolveSavedSlot` together with each key, so it has to agree
  // with how the keys above are numbered.
  w.equipmentSlotSchemaVersion = 1;

  w.maxHitPoints = std::max<int64_t>(1, c.maxHitPoints);
  // A hero captured at 0 hit points is saved with full health: with a maximum of 80, both 0 and -5
  // are saved as 80. The maximum is raised to at least 1 first, which keeps the clamp's bounds in
  // order. Mana has no such rule, and 0 stays 0.
  w.hitPoints = std::clamp<int64_t>(c.hitPoints <= 0 ? w.maxHitPoints : c.hitPoints, 1, w.maxHitPoints);
  w.maxMana = std::max<int64_t>(0, c.maxMana);
  w.mana = std::clamp<int64_t>(std::max<int64_t>(0, c.mana), 0, w.maxMana);
  w.experience = c.experience;
  w.gridX = c.gridX;
  w.gridY = c.gridY;
  // Floor and story chapter are carried over from the previous save, not read from the snapshot.
  w.floorId = save ? save->world.floorId : 0;
  w.gold = c.gold;
  w.activeInstance = ctx.activeInstance;
  w.hotbarItemIds = c.hotbarSlots;
  w.hotbarHealthPotionItemId = c.healthPotionBind;
  w.hotbarManaPotionItemId = c.manaPotionBind;
  w.storyChapter = save ? save->world.storyChapter : 1;
  w.storyFlags = c.storyFlags;
  w.questLog = c.questLog;
  w.playTimeSeconds = ctx.playTimeSeconds;
  w.combatSkills = c.combatSkills;
  w.hunterClassId = c.hunterClassId;
  w.hunterRankId = c.hunterRankId;
  w.capturedSummonCreatureId = c.capturedSummonCreatureId;
  w.celebratedSpellUnlockIds = sorted(c.celebratedSpellUnlockIds);
  // Not carried over like the values below: outside solo play the monster state is left empty.
  w.monsterWorld = ctx.soloPlay ? ctx.monsterWorld : std::nullopt;
  // Sorted like the id lists. If solo play supplies no list, the saved one stands, since an empty
  // list would fill the chests again.
  if (ctx.soloPlay && ctx.takenChestItems) {
    w.takenChestItems = *ctx.takenChestItems;
    std::sort(w.takenChestItems.begin(), w.takenChestItems.end());
  } else if (save) {
    // Emptied chests stay empty when no world answered this capture.
    w.takenChestItems = save->world.takenChestItems;
  }
  if (ctx.soloPlay && ctx.nightReignGoldHeld) {
    w.nightReignGoldHeld = std::max<int64_t>(0, *ctx.nightReignGoldHeld);
  } else if (save) {
    w.nightReignGoldHeld = save->world.nightReignGoldHeld;
  }
  if (ctx.soloPlay && ctx.soloMarket) {
    w.soloMarket = *ctx.soloMarket;
  } else if (save) {
    w.soloMarket = save->world.soloMarket;
  }
  // What did not read stays with the save whatever the world holds.
  if (save) w.soloMarketUnread = save->world.soloMarketUnread;

  // Rates of somebody else's world must not end up in the save, so outside solo play the earlier
  // ones are kept. `planRestore` makes the same split when it picks the rates to use.
  if (ctx.soloPlay) {
    w.xpMultiplier = std::max<int64_t>(1, c.xpMultiplier);
    w.dropRateMultiplier = std::max<int64_t>(1, c.dropRateMultiplier);
    w.difficulty = c.difficulty;
  } else {
    w.xpMultiplier = save ? save->world.xpMultiplier : 1;
    w.dropRateMultiplier = save ? save->world.dropRateMultiplier : 1;
    w.difficulty = save ? save->world.difficulty : GameDifficulty::normal;
  }
  w.discoveredTeleportStoneIds = c.discoveredTeleportStoneIds;
  std::sort(w.discoveredTeleportStoneIds.begin(), w.discoveredTeleportStoneIds.end());
  w.arenaLastMatchAt = c.arenaLastMatchAt;
  // Checked against the clock here and once more in `planRestore`, because time passes between
  // saving and loading.
  w.deathMarker = DeathMarkerAuthority::activeOrNull(c.deathMarker, ctx.nowEpochMs);
  w.activityStartedAtByGiver = c.activityStartedAtByGiver;
  w.zezavuTaskStartTimes = c.zezavuTaskStartTimes;
  w.lastPlayerAttackAt = c.lastPlayerAttackAt;
  w.lastPlayerKillAt = c.lastPlayerKillAt;
  w.passiveCooldownReadyAt = c.passiveCooldownReadyAt;
  w.pvpWeeklyKills = c.pvpWeeklyKills;
  w.outfits = c.outfits;
  w.forgeCodex = sorted(c.forgeCodex);
  w.forgeSkins = sorted(c.forgeSkins);
  w.skillPoints = c.skillPoints;
  w.rebirths = c.rebirths;
  if (ctx.soloPlay && ctx.soloStash) w.soloStash = *ctx.soloStash;
  else w.soloStash = save ? save->world.soloStash : std::nullopt;
  return w;
}

// Health and mana potions have separate allowances, used up in bag order, so earlier stacks win.
// If the limit were 10, health stacks of 6, 7 and 2 would become 6 and 4, and the third would be
// removed. Stacks with a count of 0 or less go too.
void _trimLoadedPotionInventory(std::vector<SavedItem>& bag) {
  int64_t health = kPotionCarryLimit, mana = kPotionCarryLimit;
  for (size_t i = 0; i < bag.size();) {
    auto kind = items::InventoryPotionPolicy::carryKindFor(bag[i].classId);
    if (!kind) {
      ++i;
      continue;
    }
    int64_t& allowance = *kind == items::PotionCarryKind::health ? health : mana;
    const int64_t keep = std::clamp<int64_t>(bag[i].count, 0, allowance);
    if (keep > 0) {
      bag[i].count = keep;
      allowance -= keep;
      ++i;
    } else {
      // `i` stays put, as the next item has moved into this position.
      bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// A bow in the bag counts as much as a worn one. An empty ammo slot gets the starting arrows, and
// an arrow stack below 1 is refilled; a stack with arrows left, or ammunition of another class, is
// not touched.
void _ensureAmmoIfBow(std::vector<SavedItem>& bag, std::vector<PlannedEquip>& equipment) {
  auto isBow = [](const SavedItem& i) { return i.classId == items::kBowClassId; };
  const bool hasBow = std::any_of(bag.begin(), bag.end(), isBow) ||
                      std::any_of(equipment.begin(), equipment.end(), [&](const PlannedEquip& e) { return isBow(e.item); });
  if (!hasBow) return;
  auto ammo = std::find_if(equipment.begin(), equipment.end(),
                           [](const PlannedEquip& e) { return e.slot == kAmmoSlot; });
  if (ammo == equipment.end()) {
    SavedItem arrows;
    arrows.classId = items::kArrowClassId;
    arrows.count = items::kStartingArrowCount;
    equipment.push_back({kAmmoSlot, arrows});
  } else if (ammo->item.classId == items::kArrowClassId && ammo->item.count < 1) {
    ammo->item.count = items::kStartingArrowCount;
  }
}

namespace {

// The saved equipment as a restore reads it, retired items left out, each
// with the slot its key names under `rules` (none: today's slot numbers).
std::vector<PlannedEquip> savedEquipment(const CharacterWorldState& w, const RestoreRules* rules) {
  std::vector<PlannedEquip> out;
  for (const auto& [key, classId] : w.equipmentItemIds) {
    if (!classId || _isRetiredItem(*classId)) continue;
    SavedItem item;
    item.classId = *classId;
    const int64_t* count = w.equipmentCounts.find(key);
    item.count = count ? *count : 1;
    const int64_t* tier = w.equipmentMaterialTiers.find(key);
    // The tier is looked up under its own name first and under the upgrade levels second, as for
    // the bag.
    if (!tier) tier = w.equipmentUpgradeLevels.find(key);
    item.materialTier = tier ? *tier : 0;
    const int64_t* enhance = w.equipmentEnhanceLevels.find(key);
    item.enhanceLevel = enhance ? *enhance : 0;
    if (const std::string* e = w.equipmentAttackElements.find(key)) {
      item.attackElement = std::string(damage_element::name(damage_element::fromName(*e)));
    }
    if (const auto* shards = w.equipmentAppliedShardClassIds.find(key)) item.appliedShardClassIds = *shards;
    if (const int64_t* wear = w.equipmentWearSeconds.find(key); wear && *wear >= 0)
      item.wearRemainingSeconds = double(*wear);
    item.crafted = craftedOf(w.equipmentCrafted.find(key));
    const int64_t schema = w.equipmentSlotSchemaVersion;
    const std::optional<int64_t> slot = rules ? rules->resolveSavedSlot(key, schema) : defaultSlotOf(key, schema);
    // An item whose key names no slot is still returned, and the caller decides: `planRestore`
    // puts it in the bag, `savedFigure` does not draw it.
    out.push_back({slot, std::move(item)});
  }
  return out;
}

// The world's row of a saved item.
HeadlessInventoryEntry inventoryEntryOf(const SavedItem& item) {
  HeadlessInventoryEntry::Init init;
  init.count = item.count;
  init.enhanceLevel = item.enhanceLevel;
  init.materialTier = item.materialTier;
  init.attackElement = item.attackElement;
  init.wearRemainingSeconds = item.wearRemainingSeconds;
  if (item.crafted) init.craft = items::CraftedItemData::fromJson(boost::json::value(*item.crafted));
  HeadlessInventoryEntry row = HeadlessInventoryEntry::instantiate(item.classId, init);
  // The shards are set on the finished row, not through `init`.
  row.appliedShardClassIds = item.appliedShardClassIds;
  return row;
}

// The class a restore gives the hero before its gear goes on; none for a
// classless save (which may be given one at random as it loads).
std::optional<std::string> restoredHunterClassId(const CharacterWorldState& world) {
  // An unknown id and the explicit "none" class are treated alike; a known class comes back under
  // the id its enum value has.
  const auto cls = hunter_class::fromId(world.hunterClassId);
  if (cls && *cls != HunterClass::none) return std::string(hunter_class::id(*cls));
  return std::nullopt;
}

}  // namespace

// Changes `save` as well as reading it: the outfits are normalized, and an old default hotbar may
// be replaced. The outfits come first because the plan copies them further down.
RestorePlan planRestore(CharacterSave& save, const RestoreContext& ctx) {
  save.normalizeOutfits();
  CharacterWorldState& w = save.world;
  RestorePlan p;
  p.displayName = save.name;
  p.appearance = save.appearance;
  p.celebratedSpellUnlockIds = w.celebratedSpellUnlockIds;
  p.experience = w.experience;
  // The level is worked out from experience, and the maximums from level, class and skill points;
  // the saved maximums are not used. Current values are then fitted to the new ones: 150 saved hit
  // points under a maximum of 120 become 120, and 0 becomes 1.
  p.level = CharacterProgress::levelFromExperience(w.experience);
  p.maxHitPoints = CharacterProgress::maxHitPointsFor(p.level, w.hunterClassId, w.skillPoints);
  p.maxMana = CharacterProgress::maxManaFor(w.hunterClassId, p.level, w.skillPoints);
  p.hitPoints = std::clamp<int64_t>(w.hitPoints, 1, std::max<int64_t>(1, p.maxHitPoints));
  p.mana = std::clamp<int64_t>(w.mana, 0, std::max<int64_t>(0, p.maxMana));
  p.combatSkills = w.combatSkills;
  p.hunterClassId = restoredHunterClassId(w);
  // Offered from level 3 on, in solo play, to a hero whose save names no usable class.
  if (!p.hunterClassId) p.tryUnlockHunterClass = p.level > 2 && ctx.soloPlay;
  p.rebirths = w.rebirths;
  p.skillPoints = w.skillPoints;
  p.hunterRankId = w.hunterRankId;
  p.capturedSummonCreatureId = w.capturedSummonCreatureId;
  p.gridX = w.gridX;
  p.gridY = w.gridY;
  // A grid cell is 16 pixels wide, so cell 5 starts at pixel 80.
  p.pixelX = static_cast<double>(w.gridX) * 16.0;
  p.pixelY = static_cast<double>(w.gridY) * 16.0;
  p.gold = std::max<int64_t>(0, w.gold);
  p.rates = ctx.soloPlay ? w.worldRates() : ctx.worldRates;
  p.questLog = QuestCatalog::questLogToJson(QuestCatalog::savedQuestLogFromJson(w.questLog));
  p.storyFlags = w.storyFlags;
  // Only the size is recorded. The bag built below is not cut to it, so the plan can hold more
  // items than fit.
  p.bagCapacity = items::BackpackUpgrade::sizeFor(storyFlagsFromJson(w.storyFlags));
  p.discoveredTeleportStoneIds = w.discoveredTeleportStoneIds;
  p.arenaLastMatchAt = w.arenaLastMatchAt;
  p.deathMarker = DeathMarkerAuthority::activeOrNull(w.deathMarker, ctx.nowEpochMs);
  p.activityStartedAtByGiver = w.activityStartedAtByGiver;
  p.zezavuTaskStartTimes = w.zezavuTaskStartTimes;
  p.lastPlayerAttackAt = w.lastPlayerAttackAt;
  p.lastPlayerKillAt = w.lastPlayerKillAt;
  p.passiveCooldownReadyAt = w.passiveCooldownReadyAt;
  p.pvpWeeklyKills = w.pvpWeeklyKills;
  p.outfits = w.outfits;
  p.forgeCodex = w.forgeCodex;
  p.forgeSkins = w.forgeSkins;

  // The id list decides how many rows there are; the other lists are consulted by position.
  for (size_t i = 0; i < w.inventoryItemIds.size(); ++i) {
    SavedItem item;
    item.classId = w.inventoryItemIds[i];
    item.count = at(w.inventoryCounts, i, int64_t{1});
    // One item of the old class becomes two of the new: a stack of 3 is restored as 6. A count
    // above half the int64 maximum is not doubled, as that would overflow. The retirement test
    // comes after this and sees the new class.
    if (item.classId == kLegacyRubyClass) {
      item.classId = kRubyClass;
      item.count = item.count > std::numeric_limits<int64_t>::max() / 2 ? item.count : item.count * 2;
    }
    if (_isRetiredItem(item.classId)) continue;
    item.materialTier = i < w.inventoryMaterialTiers.size() ? w.inventoryMaterialTiers[i]
                                                            : at(w.inventoryUpgradeLevels, i, int64_t{0});
    item.enhanceLevel = at(w.inventoryEnhanceLevels, i, int64_t{0});
    item.attackElement = bagElement(at(w.inventoryAttackElements, i, std::optional<std::string>{}));
    item.appliedShardClassIds = at(w.inventoryAppliedShardClassIds, i, std::vector<int64_t>{});
    if (int64_t wear = at(w.inventoryWearSeconds, i, int64_t{-1}); wear >= 0) item.wearRemainingSeconds = double(wear);
    if (i < w.inventoryCrafted.size() && w.inventoryCrafted[i]) item.crafted = craftedOf(&*w.inventoryCrafted[i]);
    item.instanceId = at(w.inventoryInstanceIds, i, std::optional<std::string>{});
    p.bag.push_back(std::move(item));
  }

  const RestoreRules* rules = ctx.rules;
  for (PlannedEquip& e : savedEquipment(w, rules)) {
    if (e.slot) p.equipment.push_back(std::move(e));
    else p.bag.push_back(std::move(e.item));  // an invalid key sends the item to the bag
  }
  // Both repairs wait until bag and equipment are complete: potions sent over from an invalid slot
  // count towards the limit, and a bow is found wherever it ended up.
  _trimLoadedPotionInventory(p.bag);
  _ensureAmmoIfBow(p.bag, p.equipment);

  std::vector<std::optional<int64_t>> hotbar = w.hotbarItemIds;
  // Applies when no hotbar has been loaded yet and the rules recognize the saved one as an old
  // default. The result is also written to the save, so that save and plan agree.
  if (!ctx.hotbarLoaded && rules && rules->isLegacyDefaultHotbar(hotbar)) {
    const auto defaults = items::HotbarAuthority::defaultSlots();
    for (size_t i = 0; i < hotbar.size() && i < defaults.size(); ++i) hotbar[i] = defaults[i];
    w.hotbarItemIds = hotbar;
  }
  // The plan's hotbar has its own length: a shorter saved list is padded with empty slots, and a
  // longer one is cut.
  for (size_t i = 0; i < p.hotbar.size(); ++i) p.hotbar[i] = i < hotbar.size() ? hotbar[i] : std::nullopt;
  p.healthPotionBind = items::HotbarAuthority::sanitizeHealthPotionBind(w.hotbarHealthPotionItemId);
  p.manaPotionBind = items::HotbarAuthority::sanitizeManaPotionBind(w.hotbarManaPotionItemId);
  return p;
}

SavedFigure savedFigure(const CharacterSave& save, const RestoreRules* rules) {
  std::vector<PlannedEquip> planned = savedEquipment(save.world, rules);
  // Gear its hero may not wear the restore puts in the bag: not drawn on.
  if (rules) planned = rules->wornOnRestore(planned, restoredHunterClassId(save.world));
  // If two saved keys lead to the same slot, the later one replaces the earlier.
  EquipmentMap worn;
  for (const PlannedEquip& e : planned)
    if (e.slot) worn.insert_or_assign(*e.slot, inventoryEntryOf(e.item));
  return {save.normalizedAppearance(), items::ArmorLayerAuthority::forEquipment(worn)};
}

// Returns the items the stash did not take, in their original order; the caller has to deal with
// them. A world without a solo stash starts from a fresh snapshot.
std::vector<SavedItem> stashLeftovers(CharacterWorldState& world, const std::vector<SavedItem>& leftovers) {
  std::vector<SavedItem> kept;
  if (leftovers.empty()) return kept;
  AccountStashSnapshot stash = world.soloStash ? *world.soloStash : AccountStashSnapshot();
  bool placed = false;
  for (const SavedItem& item : leftovers) {
    HeadlessInventoryEntry row = inventoryEntryOf(item);
    if (StashAuthority::placeInStash(stash, row)) placed = true;
    else kept.push_back(item);
  }
  // Stored only when something went in, so a failed attempt neither creates a stash nor alters the
  // one there.
  if (placed) world.soloStash = std::move(stash);
  return kept;
}

}  // namespace vorthune
