#pragma once
// Turns a fresh bot actor into a fighter of its class and level: class and
// skill points, experience, combat skills from a proficiency rating, the
// class look and full vitals.
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/bots/balance_class_build.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

// How a bot's gear may differ from its class build (the arena's mirror
// bots: no uniques, the player's own armour group, no enhancement).
struct BotGearOptions {
  bool allowUniqueGear = true;
  std::optional<int64_t> armorEquipmentGroup;
  std::optional<int64_t> gearEnhanceLevel;
  std::optional<int64_t> gearMaterialTier;
};

struct VirtualPlayerLoadout {
  static constexpr int64_t kDefaultLevel = 20;
  static constexpr int64_t kAmmoStack = 200;
  static void equip(HeadlessActor& bot, HeadlessDungeonState& world, std::string_view classId,
                    std::optional<int64_t> gearGroup, int64_t level, std::optional<int64_t> summonCreatureId,
                    std::optional<int64_t> weaponProficiency, const BotGearOptions& gear = {});
  // The gear group given, else the level's default; labelled for bots.
  static BalanceStage stageForLevel(int64_t level, std::optional<int64_t> gearGroup);
  // The gear group a level fights with: 1 below 30 .. 9 from 1000.
  static int64_t defaultGearGroup(int64_t level);
  // The rating over 5, rounded up; 0 for no rating.
  static int64_t skillLevelForProficiencyRating(int64_t rating);
  static CharacterPieceAppearance appearanceFor(std::string_view classId);
  static CombatSkill equippedWeaponSkill(std::string_view classId);
};

}  // namespace vorthune
