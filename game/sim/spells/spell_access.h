#pragma once
// Which hunter class may cast which spell, the element of each spell, how
// much faster a caster's spells come off cooldown, and the small fixed spell
// sets other rules ask about. Pure and shared with the client, so a spell the
// client offers is one the server accepts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/progression/skill_point_map.h"

namespace vorthune {

struct SpellAccess {
  static bool spellVisibleForClassId(std::optional<std::string_view> classId, int64_t spellId);
  // The table's element; "physical" for a spell without one.
  static std::string_view elementForSpellId(int64_t spellId);
  static bool isHeavyMissileSpell(int64_t spellId);
  // Night Dash, Stalk and Final Trap start their cooldown when the effect ends.
  static bool startsCooldownAfterEffectEnds(int64_t spellId);
  // Tree cut x unique cut (x the tree's offensive cut), never below 0.2.
  static double spellCooldownMultiplier(std::optional<std::string_view> classId, bool offensive,
                                        const SkillPointMap& points, double uniqueReductionPercent);
  static double spellCooldownReductionPercent(std::optional<std::string_view> classId, bool offensive,
                                              const SkillPointMap& points, double uniqueReductionPercent);
};

struct ToggleSpells {
  static bool isToggle(int64_t spellId);
};

struct NightReignSpellGate {
  static bool isLightSpell(int64_t spellId);
  // The darkness of the Zorer Iziru event floor (104) blocks the light spells.
  static bool blocksLightSpell(int64_t floorId, int64_t spellId);
};

// Runes that cast a spell instead of striking: the magic wall rune.
struct RuneSpells {
  static std::optional<int64_t> spellFor(int64_t itemClassId);
  static bool isMagicWallRune(int64_t itemClassId);
  static bool isSpellRune(int64_t itemClassId) { return spellFor(itemClassId).has_value(); }
};

}  // namespace vorthune
