/*
 * Builds a bot's class, skills, gear and vitals in one pass through equip, which overwrites what
 * the actor held before. The level and optional gear group become a balance stage,
 * BalanceClassBuild picks item classes for that stage, and these are instantiated into equipment
 * slots. The combat sheet is applied after all of that, and health and mana are filled last. The
 * other functions are stateless lookups that equip draws on.
 */
#include "sim/bots/virtual_player_loadout.h"

#include <algorithm>

#include "sim/protocol/character_piece_catalog.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/items/gear_classes.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/spells/summon_capture_flag.h"

namespace vorthune {

// The bounds are exclusive: level 29 gets group 1 and level 30 gets group 3. Groups 2, 4 and 7 are
// never a default and must be asked for.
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
  // A rating of 100 gives 20 and 101 gives 21; from 49996 upwards the result is 10000.
  return std::clamp<int64_t>(level, 0, 10000);
}

CharacterPieceAppearance VirtualPlayerLoadout::appearanceFor(std::string_view classId) {
  // Any class not named below, an unknown one included, keeps the warrior look.
  std::string_view set = "warrior";
  if (classId == "necromancer") set = "necromancer";
  else if (classId == "vampire") set = "vampire";
  else if (classId == "stalker") set = "stalker";
  else if (classId == "brawler") set = "barbarian";
  else if (classId == "fireMage" || classId == "iceMage" || classId == "deathMage" || classId == "natureMage" ||
           classId == "energyMage")
    set = "mage";
  return CharacterPieceCatalog::appearanceFor(set);
}

// Brawlers use clubs whatever their favoured list says. Other classes take the first favoured
// skill that is a weapon skill, else the first favoured one; an unknown class fights bare-handed.
CombatSkill VirtualPlayerLoadout::equippedWeaponSkill(std::string_view classId) {
  const auto c = hunter_class::fromId(classId);
  if (!c) return CombatSkill::bareHanded;
  if (*c == HunterClass::brawler) return CombatSkill::club;
  const auto favoured = hunter_class::favoredSkills(*c);
  for (CombatSkill s : favoured)
    if (combat_skill::isWeaponSkill(s)) return s;
  return favoured.empty() ? CombatSkill::bareHanded : favoured.front();
}

// Both seed bounds equal the level, so the stage covers exactly one level. The level is not
// clamped here; equip does that before calling.
BalanceStage VirtualPlayerLoadout::stageForLevel(int64_t level, std::optional<int64_t> gearGroup) {
  BalanceStage s;
  s.group = gearGroup.value_or(defaultGearGroup(level));
  s.label = "virtual-player";
  s.levelSeedMin = s.levelSeedMax = level;
  s.targetMinutesPerLevel = 10;
  s.equipmentGroup = s.group;
  s.benchmark.classId = "swordsman";
  s.benchmark.level = level;
  return s;
}

void VirtualPlayerLoadout::equip(HeadlessActor& bot, HeadlessDungeonState& world, std::string_view classId,
                                 std::optional<int64_t> gearGroup, int64_t level,
                                 std::optional<int64_t> summonCreatureId, std::optional<int64_t> weaponProficiency,
                                 const BotGearOptions& gear) {
  // The clamped level drives experience, gear stage and the skill fallback alike, so a bot asked
  // for at level 1 is built as level 3.
  const int64_t l = std::clamp<int64_t>(level, 3, 10000);
  bot.hunterClassId = std::string(classId);
  bot.skillPoints = SkillTrees::trunkPoints(classId);
  bot.experience = CharacterProgress::experienceForLevel(l);
  bot.pvpEnabled = true;
  bot.ready = true;
  bot.appearance = appearanceFor(classId);

  // With a rating of 100 the skills stand at 20 whatever the bot's level; without a rating they
  // follow the clamped level.
  const int64_t s = std::max<int64_t>(0, weaponProficiency ? skillLevelForProficiencyRating(*weaponProficiency) : l);
  ElementProgression progress;
  if (const auto c = hunter_class::fromId(classId)) {
    for (CombatSkill skill : hunter_class::favoredSkills(*c))
      progress.setXp(skill, ElementProgression::totalXpForLevel(s));
  }
  // Set separately because the weapon skill need not be among the favoured ones, as the brawler's
  // fixed club shows.
  progress.setLevel(equippedWeaponSkill(classId), s);
  bot.combatSkills = progress;

  // The class's best gear of the stage; a stage that offers neither armour
  // nor a usable weapon falls back to the first gear group.
  BalanceStage stage = stageForLevel(l, gearGroup);
  ClassBuildSelection pick = BalanceClassBuild::forClass(gear.allowUniqueGear, classId, stage);
  if (!pick.armorClassId && (pick.fightsBareHanded || (!pick.mainWeaponClassId && !pick.wandClassId))) {
    stage = stageForLevel(l, 1);
    pick = BalanceClassBuild::forClass(gear.allowUniqueGear, classId, stage);
  }
  // Compared with the stage really used, which may be the fallback. Only the armour is swapped,
  // and the first pick stays if the other group offers none.
  if (gear.armorEquipmentGroup && *gear.armorEquipmentGroup != stage.group) {
    const ClassBuildSelection armour =
        BalanceClassBuild::forClass(gear.allowUniqueGear, classId, stageForLevel(l, *gear.armorEquipmentGroup));
    if (armour.armorClassId) pick.armorClassId = armour.armorClassId;
  }
  // A bot carries nothing else: no bag and no gear but what it fights with.
  bot.equipment.clear();
  bot.inventory.clear();
  const int64_t group = gearGroup.value_or(stage.group);
  HeadlessInventoryEntry::Init grade;
  // Without an explicit level, gear of groups 8 and 9 is enhanced to 20: a level 400 bot with no
  // group given defaults to group 8 and gets it.
  grade.enhanceLevel = gear.gearEnhanceLevel.value_or(group >= 8 ? 20 : 0);
  grade.materialTier = gear.gearMaterialTier.value_or(0);
  // Here classId is an item class and hides the bot's class of the same name. An empty one leaves
  // the slot empty.
  const auto wear = [&](items::EquipSlot slot, std::optional<int64_t> classId) {
    if (classId) bot.equipment[int64_t(slot)] = HeadlessInventoryEntry::instantiate(*classId, grade);
  };
  if (!pick.fightsBareHanded)
    wear(items::EquipSlot::leftHand, pick.mainWeaponClassId ? pick.mainWeaponClassId : pick.wandClassId);
  wear(items::EquipSlot::rightHand, pick.offHandClassId);
  wear(items::EquipSlot::armor, pick.armorClassId);
  // Ammunition is worn only by distance builds and archers. It has its own Init, so the stack of
  // 200 does not take the grade of the other gear.
  if (pick.ammoClassId && (pick.weaponFamilyName == "distance" || classId == "archer")) {
    HeadlessInventoryEntry::Init quiver;
    quiver.count = kAmmoStack;
    bot.equipment[int64_t(items::EquipSlot::ammo)] = HeadlessInventoryEntry::instantiate(*pick.ammoClassId, quiver);
  }

  if (classId == "necromancer" && summonCreatureId) {
    bot.capturedSummonCreatureId = summonCreatureId;
    bot.storyFlags.setTrue(kFirstCaptureStoryFlag);
  }
  // Must follow the class, skills and gear set above, and the vitals are filled after it so that
  // they match the final maxima.
  CombatSheetAuthority::applyToActor(bot, world);
  bot.hp = bot.maxHp;
  bot.mana = bot.maxMana;
}

}  // namespace vorthune
