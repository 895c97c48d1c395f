/*
 * Requests for attacks, spells, runes, healing and character growth, as aggregates whose base
 * fixes the kind, so a caller fills in only the fields that matter. A target is an entity number
 * or an actor id; where both are allowed they are separate optionals, and the struct itself does
 * not prevent both or neither being set. Attack defaults describe a physical melee hit without
 * armour penetration.
 */
#pragma once
// Combat, spell and character-build intents.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

// Apart from the target, the fields match those of AttackEntityIntent, so a change to one attack's
// options probably belongs in both.
struct AttackActorIntent : SimIntentOf<SimIntentKind::attackActor> {
  std::string actorId;
  std::string targetActorId;
  std::string attackKind = "melee";
  std::optional<int64_t> spellId;
  std::string element = "physical";
  int64_t armorPenetration = 0;
  std::optional<std::string> weaponFamily;
  VORTHUNE_EQ(AttackActorIntent);
};

struct AttackEntityIntent : SimIntentOf<SimIntentKind::attackEntity> {
  std::string actorId;
  int64_t entityId = 0;
  std::string attackKind = "melee";
  std::optional<int64_t> spellId;
  std::string element = "physical";
  int64_t armorPenetration = 0;
  std::optional<std::string> weaponFamily;
  VORTHUNE_EQ(AttackEntityIntent);
};

// With both optionals empty the intent names no target at all.
struct SetCombatTargetIntent : SimIntentOf<SimIntentKind::setCombatTarget> {
  std::string actorId;
  std::optional<int64_t> entityId;
  std::optional<std::string> targetActorId;
  VORTHUNE_EQ(SetCombatTargetIntent);
};

struct CastSpellIntent : SimIntentOf<SimIntentKind::castSpell> {
  std::string actorId;
  int64_t spellId = 0;
  std::optional<int64_t> entityId;
  std::optional<std::string> targetActorId;
  // X and Y are separate optionals; test both before treating them as a tile.
  std::optional<int64_t> centerTileX;
  std::optional<int64_t> centerTileY;
  std::string element = "physical";
  int64_t armorPenetration = 0;
  VORTHUNE_EQ(CastSpellIntent);
};

struct UseRuneIntent : SimIntentOf<SimIntentKind::useRune> {
  std::string actorId;
  int64_t itemClassId = 0;
  std::optional<int64_t> entityId;
  std::optional<std::string> targetActorId;
  std::string element = "physical";
  std::optional<int64_t> centerTileX;
  std::optional<int64_t> centerTileY;
  VORTHUNE_EQ(UseRuneIntent);
};

struct UseHealingItemIntent : SimIntentOf<SimIntentKind::useHealingItem> {
  std::string actorId;
  int64_t itemClassId = 0;
  VORTHUNE_EQ(UseHealingItemIntent);
};

// "sync_combat_sheet": taken only from inside the program.
struct CombatSheetIntent : SimIntentOf<SimIntentKind::syncCombatSheet> {
  std::string actorId;
  int64_t level = 1;
  int64_t totalDamage = 1;
  int64_t physicalDamageRating = 0;
  int64_t rankDamageBoostPercent = 0;
  // Keyed by element name. Shared intents are const, so look an element up with find, as
  // operator[] does not compile there, and handle a missing entry.
  std::map<std::string, int64_t> elementProficiency;
  int64_t armorPenetration = 0;
  int64_t armor = 0;
  double physicalResistancePercent = 0;
  int64_t mana = 0;
  int64_t maxMana = 0;
  bool magicShieldActive = false;
  double damageToManaPercent = 0;
  std::optional<std::string> hunterClassId;
  // Regeneration has percentages and whole amounts in separate fields, so 0 in one says nothing of
  // the other. The percentages are doubles and can hold a value such as 0.5.
  double regenHpPercentPerTick = 0;
  double regenManaPercentPerTick = 0;
  int64_t regenHpPerTick = 0;
  int64_t regenManaPerTick = 0;
  // Starts true, as in SetPvpEnabledIntent, so a sheet that leaves it unset says enabled.
  bool pvpEnabled = true;
  VORTHUNE_EQ(CombatSheetIntent);
};

struct RequestCombatStateIntent : SimIntentOf<SimIntentKind::requestCombatState> {
  std::string actorId;
  VORTHUNE_EQ(RequestCombatStateIntent);
};

struct SetPvpEnabledIntent : SimIntentOf<SimIntentKind::setPvpEnabled> {
  std::string actorId;
  bool pvpEnabled = true;
  VORTHUNE_EQ(SetPvpEnabledIntent);
};

struct AllocateSkillPointIntent : SimIntentOf<SimIntentKind::allocateSkillPoint> {
  std::string actorId;
  std::string nodeId;
  // Starts at 1, so naming just a node asks for a single point.
  int64_t count = 1;
  bool path = false;
  VORTHUNE_EQ(AllocateSkillPointIntent);
};

struct ResetSkillTreeIntent : SimIntentOf<SimIntentKind::resetSkillTree> {
  std::string actorId;
  std::string npcId;
  VORTHUNE_EQ(ResetSkillTreeIntent);
};

struct UseUnlearningTomeIntent : SimIntentOf<SimIntentKind::useUnlearningTome> {
  std::string actorId;
  VORTHUNE_EQ(UseUnlearningTomeIntent);
};

struct ReincarnateIntent : SimIntentOf<SimIntentKind::reincarnate> {
  std::string actorId;
  VORTHUNE_EQ(ReincarnateIntent);
};

struct GrantExperienceIntent : SimIntentOf<SimIntentKind::grantExperience> {
  std::string actorId;
  int64_t baseExperience = 0;
  VORTHUNE_EQ(GrantExperienceIntent);
};

}  // namespace vorthune
