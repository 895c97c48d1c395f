/*
 * Turns item category and guild role enumerators into their lowercase names.
 */
#include "sim/protocol/intent_records.h"

#include <algorithm>
#include <array>

namespace vorthune {

namespace {
// Indexed by the enum's value, so the order must match ItemCategory: armor has value 2 and gives
// "armor".
constexpr std::array<std::string_view, 5> kCategoryNames = {"all", "weapons", "armor", "consumables", "materials"};
}

std::string_view itemCategoryName(ItemCategory c) { return kCategoryNames[static_cast<size_t>(c)]; }

std::string_view guildRoleName(GuildRole r) {
  switch (r) {
    case GuildRole::leader: return "leader";
    case GuildRole::officer: return "officer";
    case GuildRole::member: return "member";
  }
  // Reached only by a value outside the three enumerators, such as one cast from an integer.
  return "member";
}

}  // namespace vorthune
