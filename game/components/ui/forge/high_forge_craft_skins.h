#pragma once
// The Craft tab's skin section: one tile per look of the base item's line,
// the looks past the unlocked ones locked; a tap picks the look.
#include <functional>
#include <optional>

#include "components/ui/forge/high_forge_craft_tab.h"
#include "platform/ui/element.h"

namespace vorthune {

// None without a base item, without a skin line or for a line of one look
// (one look is no choice). `pick` takes the look to store: 0 for the base.
std::optional<engine::ui::V> forgeCraftSkinPicker(const ForgeCraftSelection& s, int64_t lookClassId,
                                                  const ForgeCraftHoldings& holdings,
                                                  const std::function<void(int64_t)>& pick);

}  // namespace vorthune
