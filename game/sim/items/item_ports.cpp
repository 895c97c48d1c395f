/*
 * Decides which item classes bind to an account, from the balance rows and the chart port in force
 * on the calling thread, and builds the key that bindings are compared by.
 */
#include "sim/items/item_ports.h"

#include "imports/catalog_json.h"
#include "imports/item_balance.h"

namespace vorthune::items {

bool isRecipeItem(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->forgeRecipe.has_value();
}

bool isChartItem(int64_t classId) {
  // With no chart port in force the answer is plain false.
  const ChartItems* charts = ItemPorts::current().charts;
  return charts && charts->isChartItem(classId);
}

bool isBoundClass(int64_t classId) { return isRecipeItem(classId) || isChartItem(classId); }

bool hasAccountId(const std::optional<std::string>& accountId) {
  return accountId && !codec::trimWhiteSpace(*accountId).empty();
}

std::string accountKey(const std::optional<std::string>& accountId, const std::string& name) {
  if (hasAccountId(accountId)) return std::string(codec::trimWhiteSpace(*accountId));
  std::string key(kNameKeyPrefix);
  key += name;
  return key;
}

}  // namespace vorthune::items
