#pragma once
// The few outside item rules the bag and loot rules lean on, kept narrow so
// the owning subsystems can install theirs without these rules knowing them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports_in_force.h"
#include "sim/protocol/crafted_item_data.h"

namespace vorthune::items {

// What the item rules ask of the quest catalogue, which sits above them:
// whether a class is a chart item (one that binds to its account).
class ChartItems {
 public:
  virtual ~ChartItems() = default;
  virtual bool isChartItem(int64_t classId) const = 0;
};

struct ItemPorts {
  // The chart items of the quest catalogue (none: no class is a chart).
  const ChartItems* charts = nullptr;
  // The world's ring records (what `CraftedRingAttributes` hands out).
  RingAbilityMemo ringAbilities;

  // The ports of the world whose call runs on this thread (see
  // `PortsInForce`); a world puts its own in force with a `Scope`.
  static ItemPorts& current() { return PortsInForce<ItemPorts>::current(); }
  using Scope = PortsInForce<ItemPorts>::Scope;
};

// A forge recipe item: its balance row names a forge recipe.
bool isRecipeItem(int64_t classId);
bool isChartItem(int64_t classId);
// Recipe and chart items bind to an account.
bool isBoundClass(int64_t classId);
// Key compared by ownership and binding: the trimmed account id, else the
// name behind `kNameKeyPrefix`. A trimmed id never starts with white space,
// so no name can pose as an account id and own that account's items.
inline constexpr std::string_view kNameKeyPrefix = " name:";
std::string accountKey(const std::optional<std::string>& accountId, const std::string& name);
// True when the key is an actor's own account id, not its name.
bool hasAccountId(const std::optional<std::string>& accountId);

}  // namespace vorthune::items
