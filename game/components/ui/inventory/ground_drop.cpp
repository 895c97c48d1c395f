/*
 * Puts a dragged bag or gear item on the ground, asking first how many when it is a stack from the
 * bag. The drop target filters a drag by source and by whether its item may be dropped, clears the
 * shared dragged-item holder and passes the drag on. Gear and single items then drop at once,
 * while a stack waits for the dialog's answer. Both ways end in one function that checks the cell
 * again, since the drag data is a snapshot.
 */
#include "components/ui/inventory/ground_drop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include "components/game/items/weapon.h"
#include "audio/game_sfx.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/inventory/amount_dialog.h"
#include "components/ui/inventory/gear_glyphs.h"
#include "components/ui/inventory/gear_tiles.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/inventory/item_details_view.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/inventory_stats_row.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "components/ui/notifier_builder.h"
#include "components/catalogs/item_import.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "utils/compact_number.h"
#include "utils/currency_format.h"
#include "platform/ui/animation.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/gestures.h"
#include "platform/runtime/executor.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/items/item_row.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

// A dragged bag or gear item put down on the ground, while its cell still
// holds it.
void dropOnGround(EquipmentStateManager& m, const ItemDragData& p, std::optional<int64_t> amount) {
  if (!m.bound() || !p.item || !canDropInventoryItem(*p.item)) return;
  InventoryHolder& c = m.character();
  // The dialog may have stood open since the drag was recorded; if the cell no longer matches the
  // snapshot, nothing drops, so another item cannot go in its place.
  if (!dropCellUnchanged(p, c.inventory(), c.equipment())) return;
  if (p.source == InventorySource::equipment) m.dropEquipmentItem(p.index);
  else m.dropInventoryItem(p.index, amount);
}

}  // namespace

void dropWithAmountQuestion(BuildContext& context, EquipmentStateManager& m, const ItemDragData& p,
                            std::shared_ptr<const bool> alive, std::function<void()> beforeDrop) {
  if (!p.item || !canDropInventoryItem(*p.item)) return;
  if (p.source == InventorySource::equipment) {
    dropOnGround(m, p, std::nullopt);
    return;
  }
  if (p.source != InventorySource::inventory) return;
  // Nothing to choose for a count of 1 or less. Neither this way nor the gear way runs
  // `beforeDrop`.
  if (p.item->count() <= 1) {
    dropOnGround(m, p, std::nullopt);
    return;
  }
  AmountQuestion q;
  q.title = "Drop amount";
  const ItemData* def = ItemImport::byId(p.item->classId);
  q.itemName = def ? def->row.name : "Item " + std::to_string(p.item->classId);
  // The slider starts at the whole stack: with a count of 37, confirming at once drops 37.
  q.initial = q.max = p.item->count();
  q.confirmLabel = "Drop";
  engine::Future<std::optional<int64_t>> f = showAmountSliderDialog(context, q);
  EquipmentStateManager* manager = &m;
  // `p` is captured as a copy, because the caller's reference need not last until the dialog
  // closes.
  f.onComplete([manager, alive, f, p, beforeDrop] {
    // The flag comes first, so an answer that arrives after the asker left the tree touches
    // nothing else.
    if (!*alive || f.hasError()) return;
    std::optional<int64_t> amount = f.get();
    if (!amount) return;
    if (beforeDrop) beforeDrop();
    dropOnGround(*manager, p, amount);
  });
}

V groundDropTargetFor(std::function<void(const ItemDragData&)> onDrop, V child) {
  DragTargetOptions<ItemDragData> o;
  o.onWillAccept = [](const ItemDragData& p) {
    return p.item && (p.source == InventorySource::inventory || p.source == InventorySource::equipment) &&
           canDropInventoryItem(*p.item);
  };
  o.onAccept = [onDrop = std::move(onDrop)](const ItemDragData& p) {
    // Cleared before `onDrop`, so the gear frames stop showing the drag even if a dialog opens
    // next.
    inventoryDraggedItem().setValue(nullptr);
    onDrop(p);
  };
  return dragTarget<ItemDragData>([child](BuildContext&, const ItemDragData*) { return child; }, std::move(o));
}

namespace {

// Keeps no selection, so it passes no `beforeDrop`.
class InventoryGroundDropTargetState : public ViewState<InventoryGroundDropTarget> {
 public:
  V build(BuildContext&) override {
    return groundDropTargetFor(
        [this](const ItemDragData& p) {
          dropWithAmountQuestion(context(), *view().manager, p, mountedFlag(), nullptr);
        },
        view().child ? view().child : emptyBox());
  }
};

}  // namespace

std::unique_ptr<ViewStateBase> InventoryGroundDropTarget::createState() const {
  return std::make_unique<InventoryGroundDropTargetState>();
}

}  // namespace vorthune::inventory_ui
