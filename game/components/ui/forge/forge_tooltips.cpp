/*
 * Builds the tooltip texts from an item's display name and the gestures its tile answers to, then
 * wraps the tile so that a long press either opens the tooltip or is left to the tile.
 */
#include "components/ui/forge/forge_tooltips.h"

#include <utility>

#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"
#include "l10n/l10n.h"
#include "platform/ui/navigator.h"

namespace vorthune {

namespace forge_tooltips_impl {

std::string nameOf(const Item& item) {
  // The craft is optional and goes in as a null pointer when the item has none.
  return L10n::render(
      ItemDisplay::name(ItemInstanceView{item.classId, item.enhanceLevel, item.craft() ? &*item.craft() : nullptr}));
}

}  // namespace forge_tooltips_impl

std::string ForgeTooltips::satchel(const Item& item, bool holds) {
  if (!holds) return forge_tooltips_impl::nameOf(item);
  return L10n::trf("{name} \u00b7 hold for the whole stack \u00b7 drag for an amount",
                   {{"name", forge_tooltips_impl::nameOf(item)}});
}

std::string ForgeTooltips::crucibleSlot(const Item& item, int64_t offered) {
  // Below two units there is no part to choose, so hold and drag are not mentioned.
  if (offered < 2) return L10n::trf("Return {name} to satchel", {{"name", forge_tooltips_impl::nameOf(item)}});
  return L10n::trf("Return one {name} \u00b7 hold for all \u00b7 drag for an amount",
                   {{"name", forge_tooltips_impl::nameOf(item)}});
}

// Pass the same `holds` that chose the satchel text, or the tip would promise a hold that opens
// the tooltip instead.
engine::ui::V forgeTileTooltip(std::string text, bool holds, engine::ui::V tile) {
  return engine::ui::tooltip(std::move(text), std::move(tile),
                             {.wait = engine::milliseconds(ForgeTooltips::kWaitMs), .openOnLongPress = !holds});
}

}  // namespace vorthune
