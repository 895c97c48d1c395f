#pragma once
// The high forge's codex tab: one row per craft class, one column per gear
// group, a cell per base pattern lit when learned; a tap on a cell shows
// what forging one item of that pattern asks, a second tap closes it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/forge/high_forge_craft_tab.h"
#include "platform/ui/element.h"

namespace vorthune {

// "PATTERNS  <known> / <all>": the base patterns the codex knows (a known
// pattern's siblings of the same class and group count with it).
std::string forgeCodexHeading(const Codex& codex);

// One element material a pattern asks for: the count, one item per
// element that has a rune (any one serves) and what the row is called.
struct ForgeElementRow {
  int64_t count = 0;
  std::vector<int64_t> itemIds;
  std::string label;
};
// A wand's rune row and, from the fifth group on, its crystal-shard row;
// empty for classes that take no element.
std::vector<ForgeElementRow> forgeElementRows(const ForgeCraftClass& c, int64_t gearGroup);
// The alternative of a row the satchel holds most of; the first on a tie.
int64_t forgeElementHeldMost(const ForgeElementRow& row, const ForgeCraftHoldings& holdings);

// `picked` is the pattern whose card is open (none: no card); `pick`
// toggles a pattern.
engine::ui::V forgeCodexView(const Codex& codex, const ForgeCraftHoldings& holdings, std::optional<int64_t> picked,
                             const std::function<void(int64_t)>& pick);

}  // namespace vorthune
