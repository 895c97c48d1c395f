/*
 * Moves a hero between the live Character and the plain values a save is made of, in both
 * directions. Capturing copies fields out and turns each item into a SavedItem; restoring writes a
 * plan's fields back and rebuilds its items through the item factory. The same two item
 * conversions serve the bag, the worn gear and the trial run that tells what would stay worn.
 * Restoring depends on its order: class and progression come before the gear, and the gear before
 * the vitals, which are clamped to the resulting maxima. Rows that a restore cannot build or place
 * go back to its caller.
 */
#include "components/game/player/character_save_port.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character.h"
#include "save/save_migrations.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

SavedItem CharacterSavePort::savedItemOf(const Item& item) {
  SavedItem s;
  s.classId = item.classID();
  s.count = item.count();
  s.wearRemainingSeconds = item.wearRemainingSeconds;
  s.materialTier = item.materialTier;
  s.enhanceLevel = item.enhanceLevel;
  s.appliedShardClassIds = item.appliedShardClassIds;
  s.instanceId = item.instanceId;
  // Craft data is kept only when it serialises to a JSON object; any other JSON value leaves the
  // row without craft data.
  if (item.craft()) {
    boost::json::value v = item.craft()->toJson();
    if (v.is_object()) s.crafted = v.as_object();
  }
  // Only weapons fill these fields. The element is stored by name, which itemFromSaved turns back
  // with fromName; it does not read isWeapon or manaPerShot, so those stay as the factory sets
  // them.
  if (const auto* w = dynamic_cast<const Weapon*>(&item)) {
    s.isWeapon = true;
    s.manaPerShot = w->manaPerShot;
    if (w->attackElement) s.attackElement = std::string(damage_element::name(*w->attackElement));
  }
  return s;
}

ItemPtr CharacterSavePort::itemFromSaved(const SavedItem& saved) {
  ItemFactory::Options o;
  // A row always stands for at least one unit: a saved count of 0 or -3 becomes 1, while 25 stays
  // 25.
  o.count = std::max<int64_t>(1, saved.count);
  o.enhanceLevel = saved.enhanceLevel;
  o.materialTier = saved.materialTier;
  o.appliedShardClassIds = saved.appliedShardClassIds;
  if (saved.attackElement) o.attackElement = damage_element::fromName(*saved.attackElement);
  ItemPtr item = ItemFactory::create(saved.classId, false, o);
  // Callers have to check for null and keep the saved row themselves, since nothing of it survives
  // here.
  if (!item) return nullptr;
  // Counted kinds take the saved count; the others ignore it.
  item->setCount(*o.count);
  // Set again after creation, so the item ends up with exactly the saved list whatever the factory
  // did with the option.
  item->appliedShardClassIds = saved.appliedShardClassIds;
  // Zero seconds left is a real value and is restored; a negative one is ignored and leaves what
  // the factory set.
  if (saved.wearRemainingSeconds && *saved.wearRemainingSeconds >= 0)
    item->wearRemainingSeconds = *saved.wearRemainingSeconds;
  if (saved.crafted) item->setCraft(items::CraftedItemData::fromJson(boost::json::value(*saved.crafted)));
  // An empty id counts as no id, so it never overwrites the one the new item already has.
  if (saved.instanceId && !saved.instanceId->empty()) item->instanceId = saved.instanceId;
  return item;
}

// Each planned row ends in one of three ways: worn, in the returned list, or in `unmade`. Order
// matters, because a later piece can push off one that was put on earlier in the same call.
std::vector<std::pair<ItemPtr, SavedItem>> CharacterSavePort::putOn(Equipment& equipment,
                                                                    const std::vector<PlannedEquip>& planned,
                                                                    const EquipWearer& wearer,
                                                                    std::vector<SavedItem>& unmade) {
  std::vector<std::pair<ItemPtr, SavedItem>> off;
  for (const PlannedEquip& e : planned) {
    ItemPtr item = itemFromSaved(e.item);
    if (!item) {
      unmade.push_back(e.item);
      continue;
    }
    std::vector<ItemPtr> displaced;
    // A row without a slot is never offered to the equipment. Refused pieces return with their
    // original saved row.
    if (!e.slot || !equipment.addItem(*e.slot, item, &displaced, &wearer)) {
      off.emplace_back(item, e.item);
      continue;
    }
    // A pushed-off piece is no longer tied to its planned row, so its row is made anew from the
    // item.
    for (const ItemPtr& d : displaced)
      if (d) off.emplace_back(d, savedItemOf(*d));
  }
  return off;
}

// Runs the real putOn on a scratch Equipment, so the answer follows the same rules as a restore
// without touching a hero. Displaced and unmade rows are dropped here; the result is in slot
// order, not plan order.
std::vector<PlannedEquip> CharacterSavePort::wornOnRestore(const std::vector<PlannedEquip>& planned,
                                                           const EquipWearer& wearer) {
  Equipment worn;
  std::vector<SavedItem> unmade;
  putOn(worn, planned, wearer, unmade);
  std::vector<PlannedEquip> kept;
  for (int64_t slot = 0; slot < Equipment::kSlotCount; ++slot)
    if (const ItemPtr item = worn.at(slot)) kept.push_back({slot, savedItemOf(*item)});
  return kept;
}

CharacterSnapshot CharacterSavePort::snapshot() const {
  const Character& h = _hero;
  CharacterSnapshot s;
  s.appearance = h.appearance;
  // A dead hero is written with 0 hit points. Restore raises such a value to 1, so a plan carrying
  // that 0 does not load a dead hero.
  s.hitPoints = h.dead() ? 0 : h.hitPoints;
  s.maxHitPoints = h.maxHitPoints;
  s.mana = h.mana;
  s.maxMana = h.maxMana;
  s.experience = h.experience;
  s.gridX = h.gridPosition.x();
  s.gridY = h.gridPosition.y();
  s.gold = h.gold;
  s.bag.reserve(h.inventory.items.size());
  // Empty cells are written as empty entries, so each row keeps its index in the bag.
  for (const ItemPtr& i : h.inventory.items) {
    if (i) s.bag.push_back(savedItemOf(*i));
    else s.bag.push_back(std::nullopt);
  }
  // Bounded by both sizes, so a slot past the end of the snapshot's array is never written.
  for (int64_t slot = 0; slot < Equipment::kSlotCount && size_t(slot) < s.equipment.size(); ++slot)
    if (ItemPtr i = h.equipment.at(slot)) s.equipment[size_t(slot)] = savedItemOf(*i);
  if (_bar) s.hotbarSlots.assign(_bar->begin(), _bar->end());
  s.storyFlags = storyFlagsToJson(h.storyFlags);
  s.questLog = QuestCatalog::questLogToJson(h.questLog);
  s.hunterClassId = h.hunterClassId;
  s.xpMultiplier = std::max<int64_t>(1, h.worldXpRate);
  s.dropRateMultiplier = std::max<int64_t>(1, h.worldDropRate);
  s.difficulty = h.difficulty;
  s.skillPoints = h.skillPoints;
  s.combatSkills = h.elementProgress.toJson();
  s.rebirths = h.rebirths;
  s.celebratedSpellUnlockIds.assign(h.celebratedSpellUnlockIds.begin(), h.celebratedSpellUnlockIds.end());
  s.discoveredTeleportStoneIds = h.discoveredTeleportStoneIds;
  const ActorRecords& r = h.records;
  s.hunterRankId = r.hunterRankId;
  s.capturedSummonCreatureId = r.capturedSummonCreatureId;
  s.arenaLastMatchAt = r.arenaLastMatchAt;
  s.lastPlayerAttackAt = r.lastPlayerAttackAt;
  s.lastPlayerKillAt = r.lastPlayerKillAt;
  s.deathMarker = r.deathMarker;
  s.activityStartedAtByGiver = r.activityStartedAtByGiver;
  s.passiveCooldownReadyAt = r.passiveCooldownReadyAt;
  s.zezavuTaskStartTimes = r.zezavuTaskStartTimes;
  s.pvpWeeklyKills = r.pvpWeeklyKills;
  s.outfits = r.outfits;
  s.forgeCodex.assign(r.forgeCodex.begin(), r.forgeCodex.end());
  s.forgeSkins.assign(r.forgeSkins.begin(), r.forgeSkins.end());
  return s;
}

std::vector<SavedItem> CharacterSavePort::restore(const RestorePlan& plan) {
  Character& h = _hero;
  // Must be in place before celebrateNewSpellUnlocks at the end, which skips the ids already in
  // this set.
  h.celebratedSpellUnlockIds = {plan.celebratedSpellUnlockIds.begin(), plan.celebratedSpellUnlockIds.end()};
  h.rebirths = plan.rebirths;
  h.skillPoints = plan.skillPoints;
  // A plan without a class leaves the hero's present one standing; the hunter rank below works the
  // same way.
  if (plan.hunterClassId) h.hunterClassId = plan.hunterClassId;
  h.applyProgression(plan.experience, false);
  h.elementProgress = ElementProgression::fromJson(&plan.combatSkills);
  // A classless save from level 3 on, played without a server: its class
  // comes quietly from its trained skills (the recompute below takes it up).
  if (plan.tryUnlockHunterClass) h.tryUnlockHunterClass(false);
  h.displayName = plan.displayName;
  h.gold = std::max<int64_t>(0, plan.gold);
  h.worldXpRate = std::max<int64_t>(1, plan.rates.xp());
  h.worldDropRate = std::max<int64_t>(1, plan.rates.drop());
  h.difficulty = plan.rates.difficulty();
  h.questLog = QuestCatalog::questLogFromJson(&plan.questLog);
  h.storyFlags = storyFlagsFromJson(plan.storyFlags);
  // Set before the bag is filled, so the rows are added against the plan's capacity.
  h.inventory.capacity = std::max<int64_t>(1, plan.bagCapacity);
  h.discoveredTeleportStoneIds = plan.discoveredTeleportStoneIds;
  ActorRecords& r = h.records;
  if (plan.hunterRankId) r.hunterRankId = plan.hunterRankId;
  r.capturedSummonCreatureId = plan.capturedSummonCreatureId;
  r.arenaLastMatchAt = plan.arenaLastMatchAt;
  r.lastPlayerAttackAt = plan.lastPlayerAttackAt;
  r.lastPlayerKillAt = plan.lastPlayerKillAt;
  r.deathMarker = plan.deathMarker;
  r.activityStartedAtByGiver = plan.activityStartedAtByGiver;
  r.passiveCooldownReadyAt = plan.passiveCooldownReadyAt;
  r.zezavuTaskStartTimes = plan.zezavuTaskStartTimes;
  r.pvpWeeklyKills = plan.pvpWeeklyKills;
  r.outfits = plan.outfits;
  r.forgeCodex = {plan.forgeCodex.begin(), plan.forgeCodex.end()};
  r.forgeSkins = {plan.forgeSkins.begin(), plan.forgeSkins.end()};
  h.setAppearance(plan.appearance);
  const GridPosition tile = GridPosition::fromXY(plan.gridX, plan.gridY);
  h.setGridPositionAndWorldPosition(tile, {plan.pixelX, plan.pixelY});

  // The bag and the slots start empty; the plan holds everything they get.
  h.inventory.items.clear();
  for (int64_t slot = 0; slot < Equipment::kSlotCount; ++slot) h.equipment.removeItem(slot);
  std::vector<SavedItem> leftovers;
  for (const SavedItem& row : plan.bag) {
    ItemPtr item = itemFromSaved(row);
    if (!item || !h.inventory.addItem(item)) leftovers.push_back(row);
  }
  // The gear goes on after the bag is filled, so pieces that do not stay on get only the room the
  // bag rows left. The wearer's class is read here, after the plan or the quiet unlock above has
  // settled it.
  const auto toBag = putOn(h.equipment, plan.equipment, EquipWearer{h.hunterClassId}, leftovers);
  for (const auto& [item, row] : toBag)
    if (!h.inventory.addItem(item)) leftovers.push_back(row);
  h.onEquipmentChange();

  // The save's vitals over the maxima of its build (class and skill points).
  h.maxHitPoints = std::max<int64_t>(h.maxHitPoints, plan.maxHitPoints);
  h.maxMana = std::max<int64_t>(h.maxMana, plan.maxMana);
  // With a computed maximum of 180 and a planned one of 200, the maximum is 200: planned hit
  // points of 250 become 200, and 0 becomes 1. The inner max keeps the upper bound from falling
  // below the lower one, which std::clamp requires.
  h.hitPoints = std::clamp<int64_t>(plan.hitPoints, 1, std::max<int64_t>(1, h.maxHitPoints));
  h.mana = std::clamp<int64_t>(plan.mana, 0, std::max<int64_t>(0, h.maxMana));
  if (_bar) *_bar = plan.hotbar;
  // What the loaded character already has is marked, never announced.
  h.celebrateNewSpellUnlocks(false);
  return leftovers;
}

}  // namespace vorthune
