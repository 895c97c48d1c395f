#include "sim/items/item_ports.h"

#include "imports/catalog_json.h"
#include "imports/item_balance.h"

namespace vorthune::items {

bool isRecipeItem(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->forgeRecipe.has_value();
}

bool isChartItem(int64_t classId) {
  const auto& f = ItemPorts::current().isChartItem;
  return f && f(classId);
}

bool isBoundClass(int64_t classId) { return isRecipeItem(classId) || isChartItem(classId); }

std::string accountKey(const std::optional<std::string>& accountId, const std::string& name) {
  if (accountId) {
    std::string t = std::string(codec::trimWhiteSpace(*accountId));
    if (!t.empty()) return t;
  }
  return name;
}

}  // namespace vorthune::items
