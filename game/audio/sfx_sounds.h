#pragma once
// The sound keys of game facts: a monster's family by its name, the sound
// that opens a hunt, element casts and impacts, shots, and the footstep of
// a floor whose tiles name no surface.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

enum class WeaponFamily;

// The cast sound (at the caster) and the impact sound (where it lands).
struct SpellSound {
  std::optional<std::string> cast;
  std::optional<std::string> impact;
};

// The surface under a footstep: "stone", "wood", "grass", "forest",
// "crunchy", "sand", "snow", "ice" or "water".
struct FootstepSurface {
  static std::optional<std::string> of(int64_t groundGid, int64_t decorGid);
  static std::optional<std::string> forGround(int64_t gid);
  static std::string forTheme(std::string_view themeId);
};

struct SfxSounds {
  // By spell id; a spell without a row sounds by its element.
  static const std::map<int64_t, SpellSound>& spells();
  static const SpellSound* spell(int64_t spellId);
  static std::optional<std::string> wandImpact(std::string_view element);
  static std::optional<std::string> attackFor(WeaponFamily family);
  static std::string stepFor(int64_t floorId, int64_t groundGid, int64_t decorGid);
  static std::string familyFor(std::optional<std::string_view> monsterName);
  static std::string huntStartFor(const std::vector<std::optional<std::string>>& names);
  static std::optional<std::string> elementImpact(std::string_view element);
  static std::optional<std::string> wandShot(std::string_view element);
  static std::optional<std::string> shotFor(std::string_view kind);
  static std::string stepForFloor(int64_t floorId);
};

}  // namespace vorthune
