#pragma once
// The Craft tab's cost readout: what one forging of the amount asks of the
// purse and the satchel, held against needed, and the planner's reason when
// the forging cannot go ahead.
#include <optional>

#include "components/ui/forge/high_forge_craft_tab.h"
#include "platform/ui/element.h"

namespace vorthune {

// The gold row ("(you have <held>)"; with `spellOut` and too little gold
// "(you have <held>, <missing> more needed)") and one row per material,
// "<held> / <needed>", red while short, "<n> more" beside it with `spellOut`.
engine::ui::V forgeCostBlock(const ForgeCost& cost, const ForgeCraftHoldings& holdings, bool spellOut);

// Why the planned forging `s` cannot go ahead, in the warning colour.
engine::ui::V forgeCraftBlockLine(const ForgeCraftSelection& s);

// The heading, the cost block of the plan's whole cost and, for a blocked
// plan, its message in the warning colour; none without a plan.
std::optional<engine::ui::V> forgeCraftCostReadout(const ForgeCraftSelection& s, const ForgeCraftHoldings& holdings);

}  // namespace vorthune
