#pragma once
// The sound keys of game facts: a monster's family by its name, the sound
// that opens a hunt, element casts and impacts, shots, and the footstep of
// a floor whose tiles name no surface.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

struct SfxSounds {
  static std::string familyFor(std::optional<std::string_view> monsterName);
  static std::string huntStartFor(const std::vector<std::optional<std::string>>& names);
  static std::optional<std::string> elementImpact(std::string_view element);
  static std::optional<std::string> wandShot(std::string_view element);
  static std::optional<std::string> shotFor(std::string_view kind);
  static std::string stepForFloor(int64_t floorId);
};

}  // namespace vorthune
