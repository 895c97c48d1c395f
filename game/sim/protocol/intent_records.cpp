#include "sim/protocol/intent_records.h"

#include <algorithm>
#include <array>

namespace vorthune {

namespace {
constexpr std::array<std::string_view, 5> kCategoryNames = {"all", "weapons", "armor", "consumables", "materials"};
}

std::string_view itemCategoryName(ItemCategory c) { return kCategoryNames[static_cast<size_t>(c)]; }

ItemCategory itemCategoryFromName(std::optional<std::string_view> name) {
  if (!name) return ItemCategory::all;
  for (size_t i = 0; i < kCategoryNames.size(); ++i) {
    if (*name == kCategoryNames[i]) return static_cast<ItemCategory>(i);
  }
  return ItemCategory::all;
}

std::string_view marketplaceCommodityKindName(MarketplaceCommodityKind k) {
  return k == MarketplaceCommodityKind::vyreCoins ? "vyreCoins" : "item";
}

std::string_view guildRoleName(GuildRole r) {
  switch (r) {
    case GuildRole::leader: return "leader";
    case GuildRole::officer: return "officer";
    case GuildRole::member: return "member";
  }
  return "member";
}

}  // namespace vorthune
