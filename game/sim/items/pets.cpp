/*
 * Looks pets up in one constant table and turns their fed time into stat bonuses. Two indexes, one
 * by pet id and one by food id, point into that table and are built on first use. Hunger, feeding
 * and worn bonuses all read the time through fedSeconds, so they agree on what a missing or broken
 * value means. Feeding finds the food row, then the pet, asks canFeed, raises the pet's time and
 * last removes one unit of food. Each refusal returns an empty list before the time or the food is
 * changed.
 */
#include "sim/items/pets.h"

#include <algorithm>
#include <map>

#include "imports/monster_services.h"

namespace vorthune::items {
namespace {
using S = PetStat;
using T = PetTemper;

// The stored pointers stay good because the table is a static const vector that never grows.
// emplace keeps the first entry, so of two rows with the same id the earlier one wins.
std::map<int64_t, const PetSpec*> indexBy(int64_t PetSpec::*field) {
  std::map<int64_t, const PetSpec*> out;
  for (const auto& p : PetCatalog::all()) out.emplace(p.*field, &p);
  return out;
}
const std::map<int64_t, const PetSpec*>& byPet() {
  static const auto m = indexBy(&PetSpec::petItemId);
  return m;
}
const std::map<int64_t, const PetSpec*>& byFood() {
  static const auto m = indexBy(&PetSpec::foodItemId);
  return m;
}
double bonusOf(const PetSpec& p, PetStat stat) {
  for (const auto& [s, v] : p.bonuses) {
    if (s == stat) return v;
  }
  return 0;
}
}  // namespace

// Rows fill PetSpec by position, so a member added in the middle of that struct shifts the columns
// here. Food ids must stay unique, as eatenBy can name just one pet for each.
const std::vector<PetSpec>& PetCatalog::all() {
  // clang-format off
  static const std::vector<PetSpec> pets = {
      {11461, 11465, 4, 1, "critters/bat_pet.png", 15, 9, false, T::hybrid,
       {{S::maxHp, 3}, {S::maxMana, 3}, {S::hpRegen, 3}}},
      {11462, 11466, 5, 1, "critters/owl_pet.png", 15, 11, false, T::defensive, {{S::maxMana, 7}, {S::manaRegen, 8}}},
      {11463, 11467, 5, 2, "critters/imp_pet.png", 13, 12, false, T::aggressive, {{S::damage, 5}, {S::attackSpeed, 5}}},
      {11464, 11468, 6, 2, "critters/wyvern_pet.png", 24, 11, true, T::hybrid, {{S::damage, 5}, {S::maxHp, 5}}},
      {11469, 11478, 6, 2, "critters/death_wyvern_pet.png", 24, 11, true, T::aggressive,
       {{S::damage, 8}, {S::attackSpeed, 7}}},
      {11470, 11479, 6, 2, "critters/bronze_wyvern_pet.png", 24, 11, true, T::defensive,
       {{S::maxHp, 17}, {S::maxMana, 17}}},
      {11471, 11480, 6, 2, "critters/fire_wyvern_pet.png", 24, 11, true, T::hybrid,
       {{S::damage, 7}, {S::maxMana, 7}, {S::manaRegen, 7}}},
      {11472, 11481, 8, 2, "critters/great_death_wyvern_pet.png", 34, 15, true, T::aggressive,
       {{S::damage, 17}, {S::attackSpeed, 13}}},
      {11473, 11482, 8, 2, "critters/great_bronze_wyvern_pet.png", 34, 15, true, T::defensive,
       {{S::maxHp, 27}, {S::maxMana, 27}}},
      {11474, 11483, 8, 2, "critters/great_fire_wyvern_pet.png", 34, 15, true, T::hybrid,
       {{S::damage, 13}, {S::maxHp, 13}, {S::maxMana, 13}}},
      {11475, 11484, 8, 2, "critters/pumpkin_pet.png", 13, 12, false, T::defensive, {{S::maxHp, 50}, {S::maxMana, 50}}},
      {11476, 11485, 8, 2, "critters/raven_pet.png", 15, 10, false, T::aggressive, {{S::damage, 50}}},
      {11477, 11486, 8, 2, "critters/wisp_pet.png", 11, 12, false, T::hybrid,
       {{S::damage, 33}, {S::maxHp, 33}, {S::maxMana, 33}}},
  };
  // clang-format on
  return pets;
}

const PetSpec* PetCatalog::forItem(std::optional<int64_t> classId) {
  if (!classId) return nullptr;
  auto it = byPet().find(*classId);
  return it == byPet().end() ? nullptr : it->second;
}
const PetSpec* PetCatalog::eatenBy(int64_t classId) {
  auto it = byFood().find(classId);
  return it == byFood().end() ? nullptr : it->second;
}
// No recorded time counts as a full 28800 seconds; zero, negative and NaN values give 0, and
// larger ones are capped at 28800.
double PetCatalog::fedSeconds(std::optional<double> fed) {
  if (!fed) return kPetFullSeconds;
  if (!(*fed > 0)) return 0;  // NaN reads as used up
  return std::min(*fed, kPetFullSeconds);
}
// A pet with no recorded time refuses food too, since it reads as full.
bool PetCatalog::canFeed(int64_t foodClassId, int64_t petClassId, std::optional<double> fed) {
  const auto* pet = forItem(petClassId);
  return pet && pet->foodItemId == foodClassId && fedSeconds(fed) < kPetFullSeconds;
}
double PetCatalog::bonusForActor(const EquipmentMap& equipment, PetStat stat) {
  auto it = equipment.find(kPetSlot);
  if (it == equipment.end()) return 0;
  const auto* pet = forItem(it->second.itemClassId);
  // A hungry pet stays in its slot but adds nothing until it is fed.
  if (!pet || isHungry(it->second.wearRemainingSeconds)) return 0;
  return bonusOf(*pet, stat);
}
// Ids carry no fed time, so each pet counts here as if fed, and an id listed twice adds its bonus
// twice.
double PetCatalog::bonusForItemClassIds(const std::vector<int64_t>& ids, PetStat stat) {
  double sum = 0;
  for (auto id : ids) {
    if (const auto* pet = forItem(id)) sum += bonusOf(*pet, stat);
  }
  return sum;
}

std::vector<EquipmentChangedEvent> PetFeedAuthority::feed(const FeedPetIntent& in, const EquipActorLookup& world) {
  auto actor = world(in.actorId);
  if (!actor) return {};
  auto& bag = actor->items.inventory;
  int64_t food = InventoryRowLookup::resolve(bag, in.foodInventoryIndex, in.foodItemInstanceId);
  if (food < 0 || bag[size_t(food)].count <= 0) return {};
  // Exactly one target must be named: with both or neither the two sides are equal and the request
  // is refused.
  if (in.targetInventoryIndex.has_value() == in.targetSlotIndex.has_value()) return {};
  HeadlessInventoryEntry* target = nullptr;
  if (in.targetInventoryIndex) {
    int64_t t = InventoryRowLookup::resolve(bag, *in.targetInventoryIndex, in.targetItemInstanceId);
    if (t < 0 || t == food) return {};
    target = &bag[size_t(t)];
  } else {
    if (*in.targetSlotIndex != kPetSlot) return {};
    auto it = actor->items.equipment.find(kPetSlot);
    if (it == actor->items.equipment.end()) return {};
    // The instance id is compared only when the request carries a valid one; otherwise the pet now
    // in the slot is taken.
    if (ItemInstanceIds::isValid(in.targetItemInstanceId) && it->second.itemInstanceId != in.targetItemInstanceId)
      return {};
    target = &it->second;
  }
  if (!PetCatalog::canFeed(bag[size_t(food)].itemClassId, target->itemClassId, target->wearRemainingSeconds))
    return {};
  // The old time is brought into range before the sum. A pet at 20000 seconds would reach 34400
  // and is held at 28800, while a hungry one goes from 0 to 14400.
  target->wearRemainingSeconds =
      std::min(PetCatalog::fedSeconds(target->wearRemainingSeconds) + kPetFeedSeconds, kPetFullSeconds);
  // The target pointer is not used past this point: consuming may remove the food row.
  InventoryRowLookup::consumeUnits(bag, food, 1);
  return {EquipAuthority::equipmentChangedEvent(in.actorId, actor->items)};
}

void installPetFoodDrops() {
  pet_food_drops::install([](int64_t itemId) { return PetCatalog::eatenBy(itemId) != nullptr; });
}

}  // namespace vorthune::items
