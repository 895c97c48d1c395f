#pragma once
// Derives a player's combat sheet (the numbers every damage rule reads) from
// class, level, rank, combat skills and worn gear, and refreshes the defence
// numbers and vital caps kept on the actor at the same time.
#include <cstdint>
#include <memory>
#include <string>

#include "imports/monster_services.h"
#include "sim/progression/combat_sheet.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct CombatStateEvent;

struct CombatSheetAuthority {
  // `world` supplies the walk speed; without one the level's natural speed.
  static CombatSheetSnapshot rebuild(const HeadlessActor& actor, const HeadlessDungeonState* world = nullptr);
  // Rebuilds and registers the sheet, then the actor's armour, resistances and
  // vital caps. Armour the class may not wear is taken off before anything is
  // read, so a stripped piece never counts.
  static void applyToActor(HeadlessActor& actor, HeadlessDungeonState& world);
  static void applyToDungeon(HeadlessDungeonState& world, const std::string& actorId);
  static CombatStateEvent combatStateEventFor(const HeadlessActor& actor, const HeadlessDungeonState* world = nullptr);
  static int64_t ringExpMultiplierFor(const HeadlessActor& actor);

  // Parts of the rebuild other rules read.
  static int64_t totalDamage(const HeadlessActor& actor, int64_t level);
  static int64_t equippedWeaponDamage(const HeadlessActor& actor);
  static int64_t damageBonus(const HeadlessActor& actor);
  static WeaponFamily weaponFamily(const HeadlessActor& actor);
  // The combat skill the weapon in hand trains: its element's for a wand,
  // else its family's (bare hands without a weapon).
  static CombatSkill heldWeaponSkill(const HeadlessActor& actor);
  static int64_t armorPenetration(const HeadlessActor& actor);
  static int64_t effectiveDamage(const HeadlessInventoryEntry& entry);
  static double physicalDefensePercent(const HeadlessActor& actor);
  static CreatureResistanceSheet incomingResistances(const HeadlessActor& actor);
  static double ringElementResistanceBonus(const HeadlessActor& actor);
  static double proficiencyProgress(int64_t level, int64_t xpIntoLevel);
};

}  // namespace vorthune
