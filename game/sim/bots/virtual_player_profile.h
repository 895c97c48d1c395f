#pragma once
// The classes bots may be made of, how typed class names resolve to them,
// and each class's fighting habits: the spells the bot brain works from and
// how close a ranged bot lets a foe come.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorthune {

struct VirtualPlayerProfile {
  std::string_view classId = "none";
  int64_t minRangeTiles = 1;
  bool ranged = false;
  std::span<const int64_t> buffSpellIds;
  std::span<const int64_t> offensiveSpellIds;
  bool keepsSummon = false;
  std::span<const int64_t> dotSpellIds;

  // The profile of a class id; an id naming no roster class gets the default
  // profile (melee, no spells) under its own id.
  static VirtualPlayerProfile forClass(std::optional<std::string_view> classId);
  // The roster class a class text names (by class id, alias or display
  // name), or none.
  static std::optional<std::string> resolveRosterClass(const std::optional<std::string>& classText);
  static bool isRosterClass(std::string_view classId);
  // "Fire Mage" for "fireMage"; "Hunter" for anything off the roster.
  static std::string_view displayName(std::string_view classId);
  // The roster in its order.
  static std::span<const std::string_view> roster();
  // Lower case without white space, "_" and "-": how typed class and
  // creature names are compared.
  static std::string nameKey(std::string_view text);
};

}  // namespace vorthune
