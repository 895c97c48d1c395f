#pragma once
// The high forge's codex tab: one row per craft class, one column per gear
// group, a cell per base pattern lit when learned; a tap on a cell shows
// what forging one item of that pattern asks, a second tap closes it.
#include <cstdint>
#include <functional>
#include <optional>

#include "components/ui/ingame/high_forge_craft_tab.h"
#include "platform/ui/element.h"

namespace vorthune {

// "PATTERNS  <known> / <all>": the base patterns the codex knows (a known
// pattern's siblings of the same class and group count with it).
std::string forgeCodexHeading(const Codex& codex);

// `picked` is the pattern whose card is open (none: no card); `pick`
// toggles a pattern.
engine::ui::V forgeCodexView(const Codex& codex, const ForgeCraftHoldings& holdings, std::optional<int64_t> picked,
                             const std::function<void(int64_t)>& pick);

}  // namespace vorthune
