#pragma once
// The gear a hunter class fights with at a stage of progress: the best
// weapon, off-hand, wand, armour and ammunition the catalogue offers at a
// gear group or below. Bots are equipped with it, so a bot of a given level
// carries what a player of that level could.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

enum class BenchmarkWeaponMode { oneHand, twoHand, dualWield };

struct BenchmarkBuild {
  std::string classId = "swordsman";
  int64_t level = 1;
  int64_t armor = 0, flatElementalResistance = 0;
  int64_t oneHandDamage = 0, offHandDamage = 0, twoHandDamage = 0;
  int64_t oneHandUpgradeLevel = 0, offHandUpgradeLevel = 0, twoHandUpgradeLevel = 0;
  int64_t physicalProficiency = 0;
  std::map<std::string, int64_t> elementProficiency;
  int64_t partySize = 1;
  double combatUptimePercent = 85;
  BenchmarkWeaponMode weaponMode = BenchmarkWeaponMode::oneHand;
  std::optional<int64_t> armorLight, armorMedium, armorHeavy;
};

struct BalanceStage {
  int64_t group = 1;
  std::string label;
  int64_t levelSeedMin = 1, levelSeedMax = 1;
  double targetMinutesPerLevel = 10;
  int64_t equipmentGroup = 1;
  BenchmarkBuild benchmark;
};

struct ClassBuildSelection {
  std::string weaponFamilyName = "none";
  bool fightsBareHanded = false;
  std::optional<int64_t> mainWeaponClassId, offHandClassId, wandClassId, armorClassId, ammoClassId;
  bool operator==(const ClassBuildSelection&) const = default;
};

struct BalanceClassBuild {
  // Depends only on the class, the stage's equipment group, whether
  // uniques may be picked and the catalogue.
  static ClassBuildSelection forClass(bool allowUniques, std::string_view classId, const BalanceStage& stage);
};

}  // namespace vorthune
