#pragma once
// Pets worn in slot 7: the fixed table of thirteen pets, fed time and the
// bonuses a fed pet gives, and feeding one unit of the pet's food.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/protocol/intent_items.h"
#include "sim/items/equip_authority.h"

namespace vorthune::items {

enum class PetStat { maxHp, maxMana, damage, attackSpeed, hpRegen, manaRegen };
enum class PetTemper { aggressive, defensive, hybrid };

struct PetSpec {
  int64_t petItemId;
  int64_t foodItemId;
  int64_t reachTiles, sweepTiles;
  const char* spriteAsset;
  int64_t frameWidth, frameHeight;
  bool flipsWithHeading;
  PetTemper temper;
  std::vector<std::pair<PetStat, double>> bonuses;
};

inline constexpr double kPetFullSeconds = 28800;
inline constexpr double kPetFeedSeconds = 14400;
inline constexpr int64_t kPetSlot = 7;

struct PetCatalog {
  static const std::vector<PetSpec>& all();
  static const PetSpec* forItem(std::optional<int64_t> classId);
  static const PetSpec* eatenBy(int64_t classId);
  static double fedSeconds(std::optional<double> fed);
  static double fedFraction(std::optional<double> fed) { return fedSeconds(fed) / kPetFullSeconds; }
  static bool isHungry(std::optional<double> fed) { return fedSeconds(fed) <= 0; }
  static bool canFeed(int64_t foodClassId, int64_t petClassId, std::optional<double> fed);
  static double bonusForActor(const EquipmentMap& equipment, PetStat stat);
  static double bonusForItemClassIds(const std::vector<int64_t>& ids, PetStat stat);
};

struct PetFeedAuthority {
  static std::vector<EquipmentChangedEvent> feed(const FeedPetIntent& intent, const EquipActorLookup& world);
};

// Makes pet food rare in creature loot; the creature import reads this test.
void installPetFoodDrops();

}  // namespace vorthune::items
