/*
 * Tests item ids against a fixed set of ranges and then the balance catalogue, and filters JSON id
 * lists with that same test.
 */
#include "sim/items/retired_items.h"

#include <boost/json/value.hpp>
#include <array>
#include <utility>

#include "core/json.h"
#include "imports/item_balance.h"

namespace vorthune::items {
namespace {
// Both ends of each range are retired, so a single id is written as a pair of equal numbers.
constexpr std::array<std::pair<int64_t, int64_t>, 13> kRetiredRanges = {{
    {8501, 8503}, {8506, 8532}, {8535, 8535}, {9301, 9323}, {9325, 9328},
    {10422, 10422}, {10523, 10524}, {10533, 10536}, {10543, 10546}, {10553, 10557},
    {10564, 10568}, {10574, 10574}, {10590, 10590},
}};
}  // namespace

bool RetiredItems::isRetired(int64_t classId) {
  for (const auto& [lo, hi] : kRetiredRanges) {
    if (classId >= lo && classId <= hi) return true;
  }
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->isLook;
}

// A value that is not an array gives an empty list; order and duplicates are kept.
std::vector<int64_t> RetiredItems::withoutRetired(const boost::json::value& v) {
  std::vector<int64_t> out;
  const auto* a = v.if_array();
  if (!a) return out;
  for (const auto& el : *a) {
    if (!el.is_number()) continue;
    auto n = json::asInt(&el);
    if (!n || *n < 1 || isRetired(*n)) continue;
    out.push_back(*n);
  }
  return out;
}

}  // namespace vorthune::items
