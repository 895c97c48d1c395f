#pragma once
// Records owned by neighbouring rule sets that intents carry whole: the trade
// offer line, the crucible craft choice, the loot filter and the enumerations
// that travel by name.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sim/protocol/loot_filter_config.h"

namespace vorthune {

// One item stack put into a two-player trade.
struct TradeOfferLine {
  std::string itemInstanceId;
  int64_t quantity = 0;
  std::optional<int64_t> itemClassId;
  std::optional<int64_t> artClassId;
  std::optional<int64_t> materialTier;
  bool operator==(const TradeOfferLine&) const = default;
};

// What a crucible forging makes.
struct ForgeCraftChoice {
  int64_t amount = 1;
  std::string classKey;
  int64_t templateClassId = 0;
  std::string name;
  int64_t lookClassId = 0;
  bool operator==(const ForgeCraftChoice&) const = default;
};

enum class ItemCategory : uint8_t { all, weapons, armor, consumables, materials };
std::string_view itemCategoryName(ItemCategory c);

enum class MarketplaceCommodityKind : uint8_t { item, vyreCoins };

enum class GuildRole : uint8_t { leader, officer, member };
std::string_view guildRoleName(GuildRole r);

}  // namespace vorthune
