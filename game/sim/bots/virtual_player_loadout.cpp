#include "sim/bots/virtual_player_loadout.h"

#include <algorithm>

#include "sim/character_build/combat_sheet_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

int64_t VirtualPlayerLoadout::defaultGearGroup(int64_t level) {
  if (level < 30) return 1;
  if (level < 75) return 3;
  if (level < 150) return 5;
  if (level < 400) return 6;
  if (level < 1000) return 8;
  return 9;
}

int64_t VirtualPlayerLoadout::skillLevelForProficiencyRating(int64_t rating) {
  if (rating <= 0) return 0;
  // Written so that the largest ratings do not overflow the rounding.
  const int64_t level = rating / 5 + (rating % 5 != 0 ? 1 : 0);
  return std::clamp<int64_t>(level, 0, 10000);
}

CharacterPieceAppearance VirtualPlayerLoadout::appearanceFor(std::string_view classId) {
  std::string_view set = "warrior";
  if (classId == "necromancer") set = "necromancer";
  else if (classId == "vampire") set = "vampire";
  else if (classId == "stalker") set = "stalker";
  else if (classId == "brawler") set = "barbarian";
  else if (classId == "fireMage" || classId == "iceMage" || classId == "deathMage" || classId == "natureMage" ||
           classId == "energyMage")
    set = "mage";
  CharacterPieceAppearance look;
  look.bodyId = look.faceId = look.hairId = std::string(set);
  return look;
}

CombatSkill VirtualPlayerLoadout::equippedWeaponSkill(std::string_view classId) {
  const auto c = hunter_class::fromId(classId);
  if (!c) return CombatSkill::bareHanded;
  if (*c == HunterClass::brawler) return CombatSkill::club;
  const auto favoured = hunter_class::favoredSkills(*c);
  for (CombatSkill s : favoured)
    if (combat_skill::isWeaponSkill(s)) return s;
  return favoured.empty() ? CombatSkill::bareHanded : favoured.front();
}

void VirtualPlayerLoadout::equip(HeadlessActor& bot, HeadlessDungeonState& world, std::string_view classId,
                                 std::optional<int64_t> /*gearGroup*/, int64_t level,
                                 std::optional<int64_t> summonCreatureId, std::optional<int64_t> weaponProficiency) {
  const int64_t l = std::clamp<int64_t>(level, 3, 10000);
  bot.hunterClassId = std::string(classId);
  bot.skillPoints = SkillTrees::trunkPoints(classId);
  bot.experience = CharacterProgress::experienceForLevel(l);
  bot.pvpEnabled = true;
  bot.ready = true;
  bot.appearance = appearanceFor(classId);

  const int64_t s = std::max<int64_t>(0, weaponProficiency ? skillLevelForProficiencyRating(*weaponProficiency) : l);
  ElementProgression progress;
  if (const auto c = hunter_class::fromId(classId)) {
    for (CombatSkill skill : hunter_class::favoredSkills(*c)) progress.setXp(skill, ElementProgression::totalXpForLevel(s));
  }
  progress.setLevel(equippedWeaponSkill(classId), s);
  bot.combatSkills = progress;

  // A bot carries nothing of its own: no bag and no gear a death could drop.
  bot.equipment.clear();
  bot.inventory.clear();

  if (classId == "necromancer" && summonCreatureId) {
    bot.capturedSummonCreatureId = summonCreatureId;
    bot.storyFlags.setTrue("consume_soul_first_victim");
  }
  CombatSheetAuthority::applyToActor(bot, world);
  bot.hp = bot.maxHp;
  bot.mana = bot.maxMana;
}

}  // namespace vorthune
