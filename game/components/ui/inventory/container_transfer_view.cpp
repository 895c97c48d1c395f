/*
 * Shows the player's bag and an open container as two grids and turns taps and drops into calls on
 * the transfer state or the equipment manager. The view keeps no copy of the items: each build
 * reads both inventories afresh. A gesture first changes the inventories and then notifies the
 * transfer's notifier, whose listener rebuilds this view. Closing, by the panel or by the
 * backdrop, closes the transfer state and then tells the owner.
 */
#include "components/ui/inventory/container_transfer_view.h"

#include <cmath>

#include "audio/game_sfx.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

class InventoryTransferState : public ViewState<InventoryTransfer> {
 public:
  void initState() override { _listener = view().transfer->notifier.addListener([this] { setState(); }); }
  // The listener captures this state, so it has to be gone before the state is.
  void dispose() override { view().transfer->notifier.removeListener(_listener); }

  V build(BuildContext&) override {
    InventoryTransferStateManager& t = *view().transfer;
    // The lines below dereference both the container and the character, so nothing is drawn until
    // the transfer is open and both are present.
    if (!t.isOpen() || !t.currentInventory() || !t.character()) return emptyBox();
    vorthune::Inventory& bag = t.character()->inventory();
    vorthune::Inventory& chest = *t.currentInventory();
    InventoryPanel frame;
    // A container without an id gets a general title here and another one on its grid card.
    frame.title = chest.id.empty() ? "Treasure" : chest.id;
    frame.subtitle = "Loot";
    frame.width = 780;
    frame.height = 420;
    frame.mobileScheme = view().mobileScheme;
    frame.onClose = [this] { close(); };
    V middle = sizedBox(64, NAN, column({icon("sync", 22, Color(palette::kGold)), sizedBox(0, 6),
                                         text(L10n::render("Trade\nspoils"),
                                              TextOptions{itemPanelText(11, palette::kMuted, 600), std::nullopt,
                                                          TextOverflow::clip, TextAlign::center})},
                                        FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center}));
    V body = column({expanded(row({expanded(gridCard("Backpack", bag, InventorySource::inventory)), middle,
                                   expanded(gridCard(chest.id.empty() ? "Chest" : chest.id, chest,
                                                     InventorySource::transfer))},
                                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})),
                     sizedBox(0, 8),
                     center(text(L10n::render("Tap an item to pass it across"), itemPanelText(12, palette::kMuted)))},
                    FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    frame.body = padding(EdgeInsets::all(12), body);
    // The backdrop comes first in the stack, so it lies beneath the panel. Opaque hit testing lets
    // it take the taps that reach it, and such a tap closes the view.
    BoxDecoration scrim;
    scrim.color = Color(0xCC000000);
    return stack({positionedFill(keyed("transfer-scrim",
                                       gestureDetector(decoratedBox(scrim), GestureCallbacks{.onTap = [this] { close(); }},
                                                       HitBehavior::opaque))),
                  positionedFill(keyed("transfer-panel", make<InventoryPanel>(frame)))});
  }

 private:
  // The transfer state is closed before the owner hears of it, so the owner's callback runs after
  // the transfer has been told to close.
  void close() {
    view().transfer->close();
    if (view().onClose) view().onClose();
  }

  // After every gesture: one coalesced notification redraws both grids.
  void afterGesture() { view().transfer->notifier.notify(); }

  // Import means from the bag into the container, export the other way. Crossing over passes just
  // the source index: bag slot 3 dropped on container slot 7 calls importItem(3), and the slot
  // dropped on is not used. Within one grid both places count, so bag slot 3 dropped on bag slot 7
  // calls moveInventoryItem with 3 and 7.
  void onDrop(InventorySource onto, const ItemDragData& p, int64_t to) {
    InventoryTransferStateManager& t = *view().transfer;
    if (onto == InventorySource::inventory) {
      if (p.source == InventorySource::inventory) view().equipment->moveInventoryItem(p.item, p.index, to);
      else if (p.source == InventorySource::transfer) t.exportItem(p.index);
    } else {
      if (p.source == InventorySource::inventory) t.importItem(p.index);
      else if (p.source == InventorySource::transfer) t.moveTransferItem(p.item, p.index, to);
    }
    afterGesture();
  }

  // Builds one grid with its title and fill count. The source picks the widget keys and decides
  // which way a tap sends an item, so it has to match the inventory passed in.
  V gridCard(const std::string& title, vorthune::Inventory& inv, InventorySource source) {
    std::vector<V> cells;
    // A negative capacity would become a huge size_t, so it is raised to 0 first; the loop then
    // makes no cells.
    cells.reserve(size_t(std::max<int64_t>(inv.capacity, 0)));
    const std::string prefix = source == InventorySource::inventory ? "transfer-bag-slot-" : "transfer-chest-slot-";
    for (int64_t i = 0; i < inv.capacity; ++i) {
      ItemCellSpec c;
      c.source = source;
      c.index = i;
      c.item = inv.at(i);
      // Only places and items of the two grids: no gear, no gems here.
      c.willAccept = [source, i](const ItemDragData& p) {
        // Dropping an item back on its own slot is refused, so it causes no move and no redraw.
        if (p.source == source && p.index == i) return false;
        return p.item && (p.source == InventorySource::inventory || p.source == InventorySource::transfer);
      };
      c.onAccept = [this, source, i](const ItemDragData& p) { onDrop(source, p, i); };
      // Captures the slot index and not the item, so the tap acts on whatever the slot holds at
      // that moment.
      c.onTap = GameSfx::withClick([this, source, i] {
        if (source == InventorySource::inventory) view().transfer->importItem(i);
        else view().transfer->exportItem(i);
        afterGesture();
      });
      cells.push_back(keyed(prefix + std::to_string(i), itemCell(std::move(c))));
    }
    GridOptions g;
    g.columns = 5;
    g.mainSpacing = g.crossSpacing = 6;
    // The cells sit behind a shared pointer, so the scroll builder can be copied and run again
    // without giving up its list.
    return inventorySectionCard(
        title, keyed(source == InventorySource::inventory ? "transfer-bag-grid" : "transfer-chest-grid",
                     itemGridScrollbar([shared = std::make_shared<const std::vector<V>>(std::move(cells)),
                                        g](ScrollController* c) { return scrollView(grid(*shared, g), c); },
                                       g.mainSpacing)),
        keyed(source == InventorySource::inventory ? "transfer-bag-count" : "transfer-chest-count",
              text(std::to_string(inv.len()) + " / " + std::to_string(inv.capacity),
                   itemPanelText(11, palette::kParchment, 600))));
  }

  // Kept from initState because removing the listener needs it.
  ListenerId _listener{};
};

}  // namespace

std::unique_ptr<ViewStateBase> InventoryTransfer::createState() const {
  return std::make_unique<InventoryTransferState>();
}

}  // namespace vorthune::inventory_ui
