#pragma once
// The high forge's tile tooltips: what a satchel tile or a crucible slot
// holds and what its gestures do with it. They wait 500 ms; where a long
// press has no work of its own, it opens them too.
#include <cstdint>
#include <string>

#include "platform/ui/element.h"

namespace vorthune {

class Item;

struct ForgeTooltips {
  static constexpr int64_t kWaitMs = 500;
  // The item's name; with a hold action, how to offer the whole or a part.
  static std::string satchel(const Item& item, bool holds);
  // How the slot gives back the `offered` units of its item.
  static std::string crucibleSlot(const Item& item, int64_t offered);
};

// `tile` with the tooltip `text`; a tile whose long press holds keeps the
// press for that and opens the tooltip on hover alone.
engine::ui::V forgeTileTooltip(std::string text, bool holds, engine::ui::V tile);

}  // namespace vorthune
