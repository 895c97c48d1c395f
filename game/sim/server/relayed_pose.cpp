/*
 * Replaces what a client's pose claims about its actor with values read from the live actor. stamp
 * writes identity, place and vitals, has putPresenceLoadout write the gear, then removes keys that
 * must not be relayed. The pose is edited in place and keys not touched here pass through as the
 * client sent them. A value the actor lacks therefore has to be nulled, zeroed or erased, or the
 * client's claim would survive.
 */
#include "sim/server/relayed_pose.h"

#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/armor_looks.h"
#include "sim/items/gear_classes.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {
const HeadlessInventoryEntry* wornAt(const HeadlessActor& a, items::EquipSlot slot) {
  // An equipment row with a class id of 0 or less counts as an empty slot. The pointer refers into
  // the actor's equipment and holds only while that row does.
  auto it = a.equipment.find(int64_t(slot));
  return it == a.equipment.end() || it->second.itemClassId <= 0 ? nullptr : &it->second;
}

const HeadlessInventoryEntry* weaponAt(const HeadlessActor& a, items::EquipSlot slot) {
  const HeadlessInventoryEntry* e = wornAt(a, slot);
  // Something other than a weapon in a hand slot reads as no weapon.
  return e && ItemBalanceData::kindFor(e->itemClassId) == ItemKind::weapon ? e : nullptr;
}

void putWeapon(boost::json::object& pose, const HeadlessInventoryEntry* w, const char* id, const char* element,
               const char* enhance, const char* tier) {
  // Each of the four keys is dealt with here too, so an empty hand cannot keep a claimed look,
  // element or grade.
  if (!w) {
    pose[id] = nullptr;
    pose.erase(element);
    pose[enhance] = 0;
    pose[tier] = 0;
    return;
  }
  pose[id] = items::CraftedItemData::artOf(w->itemClassId, w->craft ? &*w->craft : nullptr);
  if (w->attackElement)
    pose[element] = *w->attackElement;
  else
    pose.erase(element);
  pose[enhance] = w->enhanceLevel;
  pose[tier] = w->materialTier;
}

void putItem(boost::json::object& pose, const char* key, const HeadlessInventoryEntry* e) {
  if (e)
    pose[key] = e->itemClassId;
  else
    pose[key] = nullptr;
}
}  // namespace

void RelayedPose::putPresenceLoadout(boost::json::object& pose, const HeadlessActor& actor) {
  // Main hand first (slot 3), then the other hand (slot 1), weapons only.
  putWeapon(pose, weaponAt(actor, items::EquipSlot::rightHand), "weaponItemId", "weaponAttackElement",
            "weaponEnhanceLevel", "weaponMaterialTier");
  putWeapon(pose, weaponAt(actor, items::EquipSlot::leftHand), "secondaryWeaponItemId",
            "secondaryWeaponAttackElement", "secondaryWeaponEnhanceLevel", "secondaryWeaponMaterialTier");
  putItem(pose, "petItemId", wornAt(actor, items::EquipSlot::pet));
  putItem(pose, "wingsItemId", wornAt(actor, items::EquipSlot::wings));
  const HeadlessInventoryEntry* armor = wornAt(actor, items::EquipSlot::armor);
  // Zero stands for no armour as well as for armour without enhancement.
  pose["bodyEnhanceLevel"] = armor ? armor->enhanceLevel : 0;
  const std::string layers = items::ArmorLayerAuthority::forEquipment(actor.equipment).wireId();
  if (layers.empty())
    pose.erase("armorLayers");
  else
    pose["armorLayers"] = layers;
  if (auto chest = items::ChestLayerAuthority::forArmor(armor))
    pose["chestLayer"] = chest->wireId();
  else
    pose.erase("chestLayer");
  pose["headEnhanceLevel"] = 0;
  bool uniqueArmor = false;
  // A unique armour counts as carried whether it lies in the inventory or is worn, while the count
  // below takes worn items only. One worn unique armour plus another in the inventory gives true
  // and 1.
  for (const auto& row : actor.inventory)
    uniqueArmor = uniqueArmor || UniqueItemRules::isUniqueArmorClass(row.itemClassId);
  int64_t uniques = 0;
  for (const auto& [slot, row] : actor.equipment) {
    if (row.itemClassId <= 0) continue;
    uniqueArmor = uniqueArmor || UniqueItemRules::isUniqueArmorClass(row.itemClassId);
    if (UniqueItemRules::isUniqueItem(row.itemClassId, row.craft ? &*row.craft : nullptr)) ++uniques;
  }
  pose["uniqueArmorCarried"] = uniqueArmor;
  pose["uniqueEquippedCount"] = uniques;
}

void RelayedPose::stamp(boost::json::object& pose, const HeadlessActor& actor, const std::string& actorId,
                        const std::string& name, int64_t level) {
  pose["peerId"] = actorId;
  if (!name.empty()) pose["name"] = name;
  pose["floorId"] = actor.floorId;
  pose["x"] = actor.worldX;
  pose["y"] = actor.worldY;
  pose["hp"] = actor.hp;
  pose["maxHp"] = actor.maxHp;
  pose["level"] = level;
  pose["appearance"] = actor.appearance.toJson();
  pose["nightDash"] = actor.nightDashRemaining > 0;
  pose["stalk"] = actor.stalk;
  putPresenceLoadout(pose, actor);
  // Erased rather than overwritten, as the actor supplies no value for them here; erasing an
  // absent key does nothing.
  pose.erase("reputation");
  pose.erase("spriteId");
  pose.erase("admin");
  pose.erase("invisible");
}

}  // namespace vorthune
