/*
 * Draws the bag as a grid of priced tiles and turns a tap or long press into a sale through the
 * shop state's trade world. The sale's outcome can reach the pane in three ways: through the sale
 * listener while the sell call is still running, through the same listener later, or, with no
 * simulation, as the change in the character's gold. The listener and sell() share a few counters
 * so that one sale writes one notice. The listener is hooked up in initState and taken off in
 * dispose, so sales are heard only while the pane is mounted.
 */
#include "components/ui/shop/shop_sell_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/game_sfx.h"
#include "components/ui/shop/shop_catalog.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/shop/shop_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/world_sales.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;

// A class sold as a unit is priced by class alone, so the size of the stack does not change the
// result. Other items are priced from the item itself. Both the tile and sell() ask here, so the
// price shown and the check before selling agree.
int64_t ulfSellPrice(const Item& item) {
  if (shop_sell::sellsAsUnit(item.classId)) return ShopCatalog::buybackUnitPrice(item.classId);
  return ShopCatalog::buybackPriceOf(item);
}

namespace {

V sellLine(const std::string& s, double size, uint32_t color, int weight = 500, TextAlign align = TextAlign::start) {
  return shopTextLine(s, size, color, weight, 1, align);
}

class UlfSellViewState : public ViewState<UlfSellView> {
 public:
  void initState() override {
    _alive = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = _alive;
    // The listener adds up gold and answers even when sell() is waiting on the stack, because
    // sell() reads both sums once its call returns. The weak pointer keeps a copy of the listener
    // that outlives this state from touching it.
    shopOverlayStateManager().saleListener = [this, alive](int64_t gold) {
      if (alive.expired()) return;
      _soldGold += gold;
      ++_sales;
      // A sale answered after the call returned (a remote world) says so now.
      if (!_inCall) setState([&] { _notice = "Sold for " + std::to_string(gold) + " gold"; });
    };
  }
  void dispose() override {
    *_alive = false;
    shopOverlayStateManager().saleListener = nullptr;
  }

  V build(BuildContext&) override {
    // Rebuilds on the inventory's notifier, so the tiles and the gold line are read afresh from
    // the character when the bag changes.
    return listenableBuilder(&equipmentStateManager().inventoryNotifier, [this](BuildContext&) -> V {
      EquipmentStateManager& e = equipmentStateManager();
      if (!e.bound()) return emptyBox();
      V grid = inventory_ui::inventorySelectionGrid(
          e.character().inventory(),
          [this](BuildContext&, int64_t slot, const ItemPtr& item) { return tile(item, slot); });
      std::vector<V> rows{keyed("shop-sell-gold", sellLine("Your gold: " + std::to_string(e.character().gold()), 14,
                                                           inventory_ui::palette::kGold, 700)),
                          sizedBox(0, 8), expanded(keyed("shop-sell-grid", grid))};
      if (_notice) {
        rows.push_back(sizedBox(0, 6));
        rows.push_back(keyed("shop-sell-notice", sellLine(*_notice, 13, 0xFFEDE3D0, 600)));
      }
      rows.push_back(sizedBox(0, 6));
      rows.push_back(sellLine(shopOverlayStateManager().title +
                                  " buys catalog items and listed item groups. Free shop goods cannot be sold back.",
                              11, inventory_ui::palette::kMuted, 500, TextAlign::center));
      return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    });
  }

 private:
  V tile(const ItemPtr& item, int64_t slot) {
    BoxDecoration d;
    d.color = Color(inventory_ui::palette::kCell);
    d.border = BorderSide{Color(inventory_ui::palette::kCellLine), 1};
    d.borderRadius = 6;
    const std::string key = "shop-sell-slot-" + std::to_string(slot);
    // An empty slot keeps its numbered key but gets no price and no gestures.
    if (!item) return keyed(key, inventory_ui::emptyInventorySelectionTile());
    const int64_t price = ulfSellPrice(*item);
    const bool sellable = price > 0;
    // The item as the bag shows it, its price under it.
    V face = column(
        {expanded(shopCellBox(d, inventory_ui::inventoryItemFace(*item, false))), sizedBox(0, 3),
         sellLine(sellable ? formatCompactCurrency(price) : "\u2014", 11,
                  sellable ? inventory_ui::palette::kGold : inventory_ui::palette::kMuted, 600, TextAlign::center)},
        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    // A price of 0 or less shows a dash and returns before the gestures are attached, so a tap on
    // such a tile sells nothing.
    if (!sellable) return keyed(key, shopDimmedTile(face, 0.45, 6));
    GestureCallbacks cb;
    cb.onTap = GameSfx::withClick([this, slot] { sell(slot, false); });
    cb.onLongPress = [this, slot] { sell(slot, true); };
    return keyed(key, gestureDetector(face, cb, HitBehavior::opaque));
  }

  void sell(int64_t slot, bool wholeSlot) {
    EquipmentStateManager& e = equipmentStateManager();
    if (!e.bound()) return;
    // The slot is read again here because the bag may have changed since the tile was built; an
    // emptied slot ends the sale silently.
    const ItemPtr item = e.character().inventory().at(slot);
    if (!item) return;
    const int64_t price = ulfSellPrice(*item);
    ShopOverlayStateManager& shop = shopOverlayStateManager();
    std::string notice;
    if (price <= 0) {
      notice = shop.title + " does not buy that";
    } else if (!shop.world) {
      notice = "Could not sell item";
    } else {
      const int64_t goldBefore = e.character().gold();
      // Cleared before each call so that gold from an earlier, late answer is not counted into
      // this sale.
      _soldGold = 0;
      _sales = 0;
      _inCall = true;
      const bool ok = shop.world->sell(slot, wholeSlot);
      _inCall = false;
      if (!ok) notice = "Could not sell item";
      else if (_sales > 0) notice = "Sold for " + std::to_string(_soldGold) + " gold";
      else if (!simulatingWorld(shop.world))
        notice = "Sold for " + std::to_string(e.character().gold() - goldBefore) + " gold";
      // Sent to a remote world: its answer brings the gold and the notice.
      else notice = "Selling\u2026";
    }
    setState([&] { _notice = notice; });
  }

  std::optional<std::string> _notice;
  std::shared_ptr<bool> _alive;
  // True only while the trade world's sell call runs; it stops the listener from setting a notice
  // that sell() is about to write itself.
  bool _inCall = false;
  int64_t _soldGold = 0, _sales = 0;
};

}  // namespace

std::unique_ptr<ViewStateBase> UlfSellView::createState() const { return std::make_unique<UlfSellViewState>(); }

}  // namespace vorthune
