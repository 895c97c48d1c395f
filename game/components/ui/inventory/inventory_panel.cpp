/*
 * Builds the bag and gear panel in its desktop, phone and single-section forms, and turns taps,
 * holds and drops on its cells into calls on the equipment manager. Each cell follows the
 * manager's notifier through a small comparable look, and its kept view is handed back while that
 * look is unchanged. One selection, the panel's own or one lent by the caller, decides both which
 * item's card is open and which gem is armed. While a gem is armed, a tap on another item tries to
 * apply the gem instead of using, equipping or taking off that item.
 */
#include "components/ui/inventory/inventory_panel.h"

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
#include "components/ui/inventory/ground_drop.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/inventory/item_details_view.h"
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
#include "sim/forge/forge_crafting.h"
#include "sim/items/item_row.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

constexpr uint32_t kMuted = 0xFF8A7A66;

// The 5 by 3 gear layout, -1 where no slot sits.
constexpr int64_t kGearLayout[5][3] = {{-1, 11, -1}, {0, 8, 7}, {1, 2, 3}, {4, 9, 5}, {-1, 10, 6}};

// The catalogue's name of an item class, "Item <id>" for one it lacks.
std::string itemNameOf(int64_t classId) {
  const ItemData* def = ItemImport::byId(classId);
  return def ? def->row.name : "Item " + std::to_string(classId);
}

}  // namespace

// ---- selection ------------------------------------------------------------------------------

void InventorySelection::clear() {
  // Listeners are told even if nothing was selected before.
  source.reset();
  index.reset();
  showDetails = false;
  notifyListeners();
}

// Works as a toggle: selecting bag place 4 opens its card, and selecting place 4 again clears it.
// Passing `open` as false clears whatever is selected.
void InventorySelection::select(InventorySource s, int64_t i, bool open) {
  if (open && !is(s, i)) {
    source = s;
    index = i;
    showDetails = true;
    notifyListeners();
  } else {
    clear();
  }
}

// ---- the panel ------------------------------------------------------------------------------

namespace {

class InventoryState : public ViewState<Inventory> {
 public:
  void initState() override {
    // A selection from the options lets separate gear, backpack and card views share one choice.
    // The pointer is set once here, and dispose takes the listener off this same object.
    _selection = view().options.selection ? view().options.selection : &_ownSelection;
    _listener = _selection->addListener([this] { setState(); });
    // The parts follow the notifier themselves; only an open card, which
    // shows one item whole, is built again with the panel.
    _managerListener = view().manager->inventoryNotifier.addListener([this] {
      // The check runs on every change of the bag, but the panel itself is built again only while
      // a card is open, because the cells, purse and figures listen for themselves.
      clearVanishedSelectionAfterFrame();
      if (_selection->showDetails) setState();
    });
  }
  // A selected item used up, moved or dropped by other means (the bar, the
  // world) leaves nothing selected once the frame that showed it is over.
  void clearVanishedSelectionAfterFrame() {
    // Only an empty cell counts as vanished. With nothing selected, or no character bound, there
    // is nothing to look up and the answer is no.
    auto vanished = [this] {
      if (!_selection->source || !_selection->index || !view().manager->bound()) return false;
      InventoryHolder& c = view().manager->character();
      const int64_t i = *_selection->index;
      return !(*_selection->source == InventorySource::equipment ? c.equipment().at(i) : c.inventory().at(i));
    };
    // The notifier may fire several times in one frame; the pending flag keeps that to one queued
    // callback.
    if (_clearPending || !vanished()) return;
    _clearPending = true;
    auto alive = mountedFlag();
    engine::Executor::current().addPostFrameCallback([this, alive, vanished](engine::Duration) {
      // Must come before any member is touched: the state may have been disposed of between the
      // notification and the end of the frame.
      if (!*alive) return;
      _clearPending = false;
      // Asked a second time, because the cell may have been filled again before the frame ended,
      // and then the selection stays.
      if (vanished()) _selection->clear();
    });
  }
  void dispose() override {
    // Both listeners hold `this`, and the lent selection and the manager can outlive this state,
    // so each must be taken off here.
    _selection->removeListener(_listener);
    view().manager->inventoryNotifier.removeListener(_managerListener);
  }

  V build(BuildContext&) override {
    EquipmentStateManager& m = *view().manager;
    InventoryHolder& c = m.character();
    const Inventory::Options& o = view().options;
    // The gear, backpack and card views return here without the frame, the scrim or the layers,
    // for a caller that places them itself.
    if (o.view == InventoryView::gear)
      return gearSection(c, {.compact = true, .portrait = true, .slotSize = o.slotSize});
    if (o.view == InventoryView::backpack) {
      // As many 48-wide columns as the width holds, four at least.
      return layoutBuilder([this](BuildContext&, const Constraints& k) -> V {
        const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 200;
        return bagSection(view().manager->character(), true, std::max(4, int(std::floor((w - 10) / 48))));
      });
    }
    if (o.view == InventoryView::card) {
      // With no card to show this view still has to return something, so the null becomes an empty
      // box.
      V card = detailsPopup(c);
      return card ? card : emptyBox();
    }
    InventoryPanel frame;
    frame.title = "Backpack";
    // The frame's layout asks whether a subtitle is present, while the view set next is what it
    // draws. That view follows the notifier, so the count changes without the frame being built
    // again.
    frame.subtitle = subtitleText();
    frame.subtitleView = selectBuilder<std::string>(
        &m.inventoryNotifier, [this] { return subtitleText(); },
        [](BuildContext&, const std::string& t) { return itemPanelLine(t, itemPanelText(13, kMuted)); });
    frame.onClose = o.onClose;
    frame.mobileScheme = o.mobileScheme;
    const bool mobile = o.mobileScheme;
    frame.body = layoutBuilder([this, mobile](BuildContext&, const Constraints& k) -> V {
      // Read again here rather than captured, since this builder can run at a later layout than
      // the build that made it.
      InventoryHolder& c = view().manager->character();
      const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 920;
      const double h = std::isfinite(k.maxHeight) ? k.maxHeight : 600;
      EquipmentStateManager& m = *view().manager;
      constexpr FlexOptions kStretch{MainAxisAlignment::start, CrossAxisAlignment::stretch};
      // Tested before the portrait form, which takes what is left, a square body included. The
      // flex factors 5 and 7 split the width: of a 744-wide body 720 remain after padding and gap,
      // 300 for the gear and 420 for the bag.
      if (usesPhoneLayout(w, mobile) && w > h) {
        // Landscape: the gear and all six figures beside a six-wide bag.
        return keyed("inventory-phone-landscape",
                     padding(EdgeInsets::all(8),
                             row({expanded(column({expanded(gearSection(c, {.compact = true})), sizedBox(0, 6),
                                                   inventoryStatsRow(m, true, InventoryStatsShape::singleRow)},
                                                  kStretch),
                                           5),
                                  sizedBox(8, 0), expanded(bagSection(c, true, 6), 7)},
                                 kStretch)));
      }
      if (usesPhoneLayout(w, mobile)) {
        // Portrait: the gear as tall as its cells need, the vitals and the
        // purse, and a five-wide bag under them.
        return keyed(
            "inventory-phone-portrait",
            padding(EdgeInsets::all(8), column({gearSection(c, {.compact = true, .portrait = true}), sizedBox(0, 6),
                                                inventoryStatsRow(m, true, InventoryStatsShape::vitalsOnly),
                                                sizedBox(0, 6), expanded(bagSection(c, true, 5))},
                                               kStretch)));
      }
      // The gear column keeps 286 whatever the window's width; the bag takes the rest in five
      // columns.
      return keyed(
          "inventory-desktop-body",
          padding(EdgeInsets::all(14),
                  row({sizedBox(286, NAN,
                                column({expanded(gearSection(c, {})), sizedBox(0, 12), inventoryStatsRow(m, false)},
                                       kStretch)),
                       sizedBox(12, 0), expanded(bagSection(c, false, 5))},
                      kStretch)));
    });
    std::vector<V> layers;
    BoxDecoration scrim;
    scrim.color = Color(0xCC000000);
    // The lowest layer. A tap on it closes the panel, and an item let go over it, outside the
    // panel, is put on the ground. It is opaque to hits, so the pointer does not reach through it
    // to what lies below.
    layers.push_back(positionedFill(keyed(
        "inventory-scrim", groundDropTarget(gestureDetector(decoratedBox(scrim), GestureCallbacks{.onTap = o.onClose},
                                                            HitBehavior::opaque)))));
    layers.push_back(positionedFill(make<InventoryPanel>(frame)));
    // Added last so that it lies over the panel; without an open card the layer is left out.
    if (V card = detailsPopup(c)) layers.push_back(positionedFill(card));
    return stack(std::move(layers));
  }

 private:
  // ---- cells
  // What a cell shows. A cell follows the notifier and is built again only
  // when this changes; when the panel is built again (a selection), the
  // cell's kept view is handed back while this still holds, so the
  // framework skips the whole cell and its kept raster is copied instead
  // of drawn again.
  struct CellLook {
    // Compared by pointer, so another item in the cell is a change even when it has the same class
    // and count.
    ItemPtr item;
    // Copied out of the item because the same object can change in place: a stack going from 5 to
    // 4 keeps its pointer, and only this copy makes the two looks differ.
    int64_t count = 0, enhance = 0, tier = 0;
    bool selected = false;
    // Stays idle in both looks made here. The frame around the gear cell shows the fit, so a drag
    // does not make the kept cell out of date.
    EquipSlotFit fit = EquipSlotFit::idle;
    // The two-handed item whose presence blocks an empty slot; borrowed from the equipment, not
    // owned.
    const Item* ghost = nullptr;
    bool operator==(const CellLook&) const = default;
  };
  // The look a view was built for, kept beside it; the view may be used again only while a new
  // look equals this one.
  struct CachedCell {
    CellLook look;
    V view;
  };
  static CellLook lookOf(ItemPtr item, bool selected, EquipSlotFit fit, const Item* ghost) {
    CellLook l;
    // The numbers are read before the item is moved into the look; after the move `item` no longer
    // points at it. An empty cell gives zeros.
    l.count = item ? item->count() : 0;
    l.enhance = item ? item->enhanceLevel : 0;
    l.tier = item ? item->materialTier : 0;
    l.item = std::move(item);
    l.selected = selected;
    l.fit = fit;
    l.ghost = ghost;
    return l;
  }
  CellLook bagLook(int64_t i) {
    InventoryHolder& c = view().manager->character();
    return lookOf(c.inventory().at(i), _selection->is(InventorySource::inventory, i), EquipSlotFit::idle, nullptr);
  }
  CellLook gearLook(int64_t slot) {
    InventoryHolder& c = view().manager->character();
    Equipment& e = c.equipment();
    ItemPtr item = e.at(slot);
    // Asked only for an empty slot, so an item that sits there hides any blocker.
    const Item* blocker = item ? nullptr : twoHandedBlocker(e, slot);
    return lookOf(std::move(item), _selection->is(InventorySource::equipment, slot), EquipSlotFit::idle, blocker);
  }

  V bagCell(InventoryHolder&, int64_t i) {
    return selectBuilder<CellLook>(
        &view().manager->inventoryNotifier, [this, i] { return bagLook(i); },
        [this, i](BuildContext&, const CellLook& look) { return bagCellView(i, look); });
  }

  V bagCellView(int64_t i, const CellLook& look) {
    const ItemPtr& item = look.item;
    const bool selected = look.selected;
    // Grows on demand: the first cell of place 99 makes room for 100 entries. The reference below
    // is taken after this, because a resize may move the entries.
    if (size_t(i) >= _bagCells.size()) _bagCells.resize(size_t(i) + 1);
    CachedCell& cache = _bagCells[size_t(i)];
    // Handing back the very same view is what lets the framework skip the cell; an equal but new
    // one would be built again.
    if (cache.view && cache.look == look) return cache.view;
    ItemCellSpec spec;
    spec.source = InventorySource::inventory;
    spec.index = i;
    spec.item = item;
    spec.selected = selected;
    // The callbacks hold the place and not the item, so a kept view acts on whatever the place
    // holds when it is used.
    spec.willAccept = [this, i](const ItemDragData& p) { return acceptsDrop(p, InventorySource::inventory, i); };
    spec.onAccept = [this, i](const ItemDragData& p) { onBagDrop(p, i); };
    spec.onTap = GameSfx::withClick([this, i] { onBagTap(i); });
    spec.onDoubleTap = GameSfx::withClick([this, i] { showDetailsOf(InventorySource::inventory, i); });
    // Set only for an item that may be dropped. The item is part of the look, so a new item in the
    // place decides this afresh.
    if (item && canDropInventoryItem(*item)) spec.onHoldDrop = [this, i] { dropWithAmount(i); };
    V v = keyed("bag-slot-" + std::to_string(i), rasterBoundary(itemCell(std::move(spec))));
    // Stored with the look it was built from, replacing the entry whole; storing one without the
    // other would hand back an outdated cell.
    cache = CachedCell{look, v};
    return v;
  }

  V gearCell(InventoryHolder&, int64_t slot) {
    return selectBuilder<CellLook>(
        &view().manager->inventoryNotifier, [this, slot] { return gearLook(slot); },
        [this, slot](BuildContext&, const CellLook& look) { return gearCellView(slot, look); });
  }

  V gearCellView(int64_t slot, const CellLook& look) {
    const ItemPtr& item = look.item;
    const bool selected = look.selected;
    const EquipSlotFit fit = look.fit;
    const Item* blocker = look.ghost;
    // A fixed array with no growth, unlike the bag's, so the slot must be in range. The gear
    // layout supplies 0 to 11, each once.
    CachedCell& cache = _gearCells[size_t(slot)];
    if (cache.view && cache.look == look) return cache.view;
    ItemCellSpec spec;
    spec.source = InventorySource::equipment;
    spec.index = slot;
    spec.item = item;
    spec.selected = selected;
    spec.fit = fit;
    // An empty slot blocked by a two-handed item shows that item's icon at 28 % with a \"2H\" tag,
    // so it does not look free; other empty slots show the drawing of what belongs there.
    if (blocker) {
      ItemIconOptions io;
      io.materialTier = blocker->materialTier;
      spec.emptyFace = stack({positionedFill(padding(EdgeInsets::all(6), opacity(0.28, ItemSprites::icon(blocker->classId, io)))),
                              positioned(PositionedSpec{NAN, NAN, 3, 3, NAN, NAN},
                                         keyed("two-handed-tag", text("2H", itemPanelText(9, palette::kGold, 700))))});
    } else {
      spec.emptyFace = emptyGearSlotFace(slot);
    }
    spec.willAccept = [this, slot](const ItemDragData& p) { return acceptsDrop(p, InventorySource::equipment, slot); };
    spec.onAccept = [this, slot](const ItemDragData& p) { onGearDrop(p, slot); };
    spec.onTap = GameSfx::withClick([this, slot] { onEquipmentTap(slot); });
    spec.onDoubleTap = GameSfx::withClick([this, slot] { showDetailsOf(InventorySource::equipment, slot); });
    // The tooltip is kept with the cell. Its text depends on the slot, the item and the blocker,
    // which are fixed or part of the look, so it changes when they do.
    V v = keyed("gear-slot-" + std::to_string(slot),
                tooltip(L10n::render(gearSlotDescription(slot, item.get(), blocker)),
                        rasterBoundary(itemCell(std::move(spec)))));
    cache = CachedCell{look, v};
    return v;
  }

  bool acceptsDrop(const ItemDragData& p, InventorySource onto, int64_t index) const {
    EquipmentStateManager& m = *view().manager;
    if (!m.bound()) return false;
    InventoryHolder& c = m.character();
    // Looked up when the drag asks, not when the cell was built, so the answer fits what the cell
    // holds now.
    ItemPtr held = onto == InventorySource::equipment ? c.equipment().at(index) : c.inventory().at(index);
    // The class of the character decides what may be worn; the wearer lives on the stack and is
    // lent to the check for this call.
    const EquipWearer w{c.hunterClassId()};
    return canAcceptItemDrop(p, DropCell{onto, index, held}, c.equipment(), &w);
  }

  // ---- drops
  void onBagDrop(const ItemDragData& p, int64_t to) {
    EquipmentStateManager& m = *view().manager;
    if (p.source != InventorySource::inventory && p.source != InventorySource::equipment) return;
    ItemPtr target = m.getInventoryItem(to);
    // Feeding and gems come before the plain move; otherwise a gem dropped on a weapon would be
    // treated as a change of place.
    if (trySpecialDrop(p, target, InventorySource::inventory, to)) return;
    if (p.source == InventorySource::inventory) m.moveInventoryItem(p.item, p.index, to);
    else m.moveFromEquipmentToInventory(p.index, to);
    m.notifyUI();
  }

  void onGearDrop(const ItemDragData& p, int64_t slot) {
    EquipmentStateManager& m = *view().manager;
    if (p.source != InventorySource::inventory && p.source != InventorySource::equipment) return;
    // Fetched before anything moves, since the special drops need the item that was in the slot
    // when the drag ended.
    ItemPtr target = m.character().equipment().at(slot);
    if (trySpecialDrop(p, target, InventorySource::equipment, slot)) return;
    // From here it is a plain move: out of the bag into the slot, or from one slot to another. The
    // notification after it covers both.
    if (p.source == InventorySource::inventory) m.moveFromInventoryToEquipment(p.index, slot);
    else m.moveEquipmentItem(p.index, slot);
    m.notifyUI();
  }

  // Pet feeding and gems dragged onto their target (or a target onto its gem).
  bool trySpecialDrop(const ItemDragData& p, const ItemPtr& target, InventorySource targetSource, int64_t targetIndex) {
    EquipmentStateManager& m = *view().manager;
    // An empty target has nothing to feed or enhance, so the drop goes on as a move. A result of
    // true means the drop is used up and the caller must not move the item as well.
    if (!p.item || !target) return false;
    if (m.tryFeedPetDrop(p.item, p.index, p.source, target)) return true;
    const bool draggedGem = EnhanceGemRules::isGem(*p.item);
    // The drag works both ways. With a gem dragged onto a sword this is the target; with the sword
    // dragged onto the gem it is the dragged item, so the sword is named either way.
    const ItemPtr enhanced = draggedGem ? target : p.item;
    // Read before the attempt, which can change the level in place; the failure banner needs the
    // level from before and after.
    const int64_t levelBefore = enhanced->enhanceLevel;
    std::optional<EnhanceGemUseResult> r = m.tryEnhanceGemDrop(p.item, p.index, p.source, target, targetSource, targetIndex);
    // No result means this was not a gem drop at all, unlike a refusal, which is a result and ends
    // the drop with a banner.
    if (!r) return false;
    reportGemResult(*r, enhanced, levelBefore, draggedGem || EnhanceGemRules::isGem(*target));
    return true;
  }

  void reportGemResult(EnhanceGemUseResult r, const ItemPtr& enhanced, int64_t levelBefore, bool gemInvolved) {
    EquipmentStateManager& m = *view().manager;
    auto banner = [&m](const std::string& t) { m.showBanner(t); };
    const std::string name = itemNameOf(enhanced->classId);
    // The first two results keep the selection, so an armed gem stays armed for another target.
    // The failures and the remaining results clear it, and the remaining ones show no banner from
    // here.
    switch (r) {
      case EnhanceGemUseResult::notApplicable: banner("Could not enhance item"); return;
      case EnhanceGemUseResult::invalidTarget:
        // `gemInvolved` changes only the wording for an invalid target.
        banner(gemInvolved ? "That item cannot be enhanced with this gem" : "Could not enhance item");
        return;
      case EnhanceGemUseResult::soulGemFailure:
        _selection->clear();
        banner(weapon_upgrade::blessFailureBanner(name));
        return;
      case EnhanceGemUseResult::blessedFailure:
        _selection->clear();
        banner(weapon_upgrade::blessedFailureBanner(name, levelBefore, enhanced->enhanceLevel));
        return;
      default: _selection->clear(); return;
    }
  }

  // The amount question for a stack, then the drop while the cell still
  // holds the very item (it may have been used meanwhile).
  void dropWithAmount(int64_t index) {
    EquipmentStateManager& m = *view().manager;
    ItemPtr item = m.getInventoryItem(index);
    if (!item || !canDropInventoryItem(*item)) return;
    // Shaped like a drag from the bag, so holding a cell and dropping from the card share the
    // question and the checks of a real drag.
    dropDraggedWithAmount(ItemDragData{item, index, InventorySource::inventory});
  }

  void dropDraggedWithAmount(const ItemDragData& p) {
    // The selection is cleared once an amount was chosen, so a cancelled dialog leaves it. A
    // single item drops without this callback; its emptied cell is then noticed by the check after
    // the frame.
    dropWithAmountQuestion(context(), *view().manager, p, mountedFlag(), [this] { _selection->clear(); });
  }

  V groundDropTarget(V child) {
    return groundDropTargetFor([this](const ItemDragData& p) { dropDraggedWithAmount(p); }, std::move(child));
  }

  std::string subtitleText() {
    InventoryHolder& c = view().manager->character();
    // The gem prompt waits until the card is closed, as the targets can be tapped then. Otherwise
    // the line counts places, such as \"37 / 100\".
    if (armedGem(c) && !_selection->showDetails)
      return "Drag gem onto weapon, armor or unique necklace, or tap target";
    return std::to_string(c.inventory().len()) + " / " + std::to_string(c.inventory().capacity);
  }

  ItemPtr armedGem(InventoryHolder& c) {
    // There is no separate armed state: a gem is armed by being the selected bag item. Selected
    // gear, or no selection, arms nothing.
    if (_selection->source != InventorySource::inventory || !_selection->index) return nullptr;
    ItemPtr i = c.inventory().at(*_selection->index);
    return i && EnhanceGemRules::isGem(*i) ? i : nullptr;
  }

  // ---- sections
  // `portrait`: square cells as large as the width allows (at most 76), or
  // `slotSize`, and only the height they need; else five rows sharing the
  // height given. Only compact sections take the portrait form.
  struct GearShape {
    bool compact = false, portrait = false;
    std::optional<double> slotSize;
  };
  V gearSection(InventoryHolder& c, GearShape shape) {
    const bool compact = shape.compact, portrait = compact && shape.portrait;
    const double spacing = compact ? 4 : 6;
    V hint;
    // Compact sections have no room for the hint, so they leave it null and the card shows no
    // trailing part.
    if (!compact)
      hint = keyed("gear-drag-hint", tooltip(L10n::render(kGearSectionHintTooltip),
                                             itemPanelLine(L10n::render(gearSectionHint(armedGem(c) != nullptr)),
                                                           itemPanelText(11, palette::kGold))));
    SectionCardOptions card;
    card.trailing = hint;
    card.padding = compact ? 6 : 12;
    card.compact = compact;
    // Here this decides the height: when set, the card stretches its content over the height
    // given; in portrait the card closes around the grid, which has a height of its own.
    card.scrollable = !portrait;
    return inventorySectionCard(
        "Gear", portrait ? intrinsicGearGrid(spacing, shape.slotSize) : fillGearGrid(c, compact, spacing),
        std::move(card));
  }

  V fillGearGrid(InventoryHolder& c, bool compact, double spacing) {
    std::vector<V> rows;
    for (int r = 0; r < 5; ++r) {
      std::vector<V> cells;
      for (int col = 0; col < 3; ++col) {
        const int64_t slot = kGearLayout[r][col];
        V cell;
        // Each cell is a square as large as its share of the row and column allows, centred in it.
        if (slot >= 0) cell = aspectRatio(1, gearTile(c, slot));
        else if (r == 4 && col == 0) cell = aspectRatio(1, goldCell(c));
        // A spare place still takes its third of the row, so the slot in the middle column stays
        // in line with the rows above and below.
        cells.push_back(expanded(cell ? center(cell) : sizedBox(0, 0)));
        if (col < 2) cells.push_back(sizedBox(spacing, 0));
      }
      rows.push_back(expanded(row(std::move(cells), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})));
      if (r < 4) rows.push_back(sizedBox(0, spacing));
    }
    return padding(EdgeInsets::all(compact ? 2 : 6),
                   column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}));
  }

  // Fixed square cells; the first spare cell holds the damage and armour
  // summary and the bottom-left one the purse.
  V intrinsicGearGrid(double spacing, std::optional<double> slotSize) {
    return layoutBuilder([this, spacing, slotSize](BuildContext&, const Constraints& k) -> V {
      InventoryHolder& c = view().manager->character();
      // An unbounded width counts as three cells of 76 and two gaps: with a spacing of 4 that is 3
      // * 76 + 2 * 4 = 236.
      const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 3 * 76 + 2 * spacing;
      const double cell = slotSize ? *slotSize : intrinsicGearCellSize(w, spacing);
      std::vector<V> rows;
      // The layout has three spare places. The top-left one comes first and takes the summary,
      // this flag keeps the top-right one empty, and the bottom-left one is the purse.
      bool summaryPlaced = false;
      for (int r = 0; r < 5; ++r) {
        std::vector<V> cells;
        for (int col = 0; col < 3; ++col) {
          const int64_t slot = kGearLayout[r][col];
          V content;
          if (slot >= 0) content = gearTile(c, slot);
          else if (r == 4 && col == 0) content = goldCell(c);
          else if (!summaryPlaced) content = combatSummaryCell(), summaryPlaced = true;
          // A null content still takes a full cell, which keeps the columns in line.
          cells.push_back(sizedBox(cell, cell, content));
          if (col < 2) cells.push_back(sizedBox(spacing, 0));
        }
        rows.push_back(row(std::move(cells), FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center}));
        if (r < 4) rows.push_back(sizedBox(0, spacing));
      }
      return keyed("gear-intrinsic-grid",
                   column(std::move(rows),
                          FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
    });
  }

  // A gear cell in the frame that says whether the dragged item (or else
  // the gem a tap armed) may go there. Only the frame follows the drag; the
  // cell inside keeps its kept raster.
  V gearTile(InventoryHolder& c, int64_t slot) {
    EquipmentStateManager* m = view().manager;
    // Works out the fit from the current state at each call, so both builders below can share it
    // whichever notifier woke them.
    auto fit = [this, m, slot] { return gearFitOf(m->character(), slot); };
    // The drag's holder and the bag (which holds the armed gem) both move it.
    return selectBuilder<EquipSlotFit>(
        &inventoryDraggedItem(), fit,
        [m, fit, slot, cell = gearCell(c, slot)](BuildContext&, const EquipSlotFit&) -> V {
          // The inner builder is needed because arming a gem or changing gear does not move the
          // drag's holder. The captured cell is the same view in each build, so only the frame
          // around it changes.
          return selectBuilder<EquipSlotFit>(
              &m->inventoryNotifier, fit,
              [slot, cell](BuildContext&, const EquipSlotFit& f) { return equipSlotFitFrame(slot, f, cell); });
        });
  }

  EquipSlotFit gearFitOf(InventoryHolder& c, int64_t slot) {
    ItemPtr item = inventoryDraggedItem().value();
    // A drag in progress outranks an armed gem; the gem's targets light up when nothing is being
    // dragged.
    if (!item) item = armedGem(c);
    if (!item) return EquipSlotFit::idle;
    const EquipWearer w{c.hunterClassId()};
    return equipSlotFit(c.equipment(), slot, item.get(), &w);
  }

  V goldCell(InventoryHolder&) {
    EquipmentStateManager* m = view().manager;
    // Selects the amount alone, so moving items about does not build the purse again. The cell
    // shows the short form and the tooltip the exact one.
    return selectBuilder<int64_t>(
        &m->inventoryNotifier, [m] { return m->character().gold(); },
        [](BuildContext&, const int64_t& gold) -> V {
          BoxDecoration d;
          d.color = Color(0x8C000000);
          d.borderRadius = 4;
          return keyed(
              "gear-gold-cell",
              tooltip(
                  L10n::render(formatExactCurrency(gold) + " gold"),
                  decoratedBox(d, padding(EdgeInsets::all(4),
                                          fittedBox(column({icon("coin", 18, Color(kAccentGold)),
                                                            itemPanelLine(formatCompactCurrency(gold),
                                                                          itemPanelText(13, kAccentGold, 700))},
                                                           FlexOptions{MainAxisAlignment::center,
                                                                       CrossAxisAlignment::center, MainAxisSize::min}),
                                                    BoxFit::scaleDown)))));
        });
  }

  // The small damage and armour summary of the compact gear grid's first
  // spare cell, where the stats row does not show.
  V combatSummaryCell() {
    EquipmentStateManager* m = view().manager;
    using Pair = std::pair<int64_t, int64_t>;
    // Both totals are compared as one pair, so the cell is built again when either the damage or
    // the armour changes.
    return selectBuilder<Pair>(
        &m->inventoryNotifier,
        [m] {
          const Equipment& e = m->character().equipment();
          return Pair{e.equippedDamage(), e.equippedArmor()};
        },
        [](BuildContext&, const Pair& v) -> V {
          auto line = [](GearGlyphKind glyph, uint32_t colour, int64_t value, const char* label) {
            // Each line takes half the height, and a long number is scaled down rather than cut
            // off.
            return expanded(tooltip(
                L10n::render(label),
                fittedBox(row({sizedBox(15, 15, gearGlyph(glyph, Color(colour))), sizedBox(4, 0),
                               text(std::to_string(value), itemPanelText(14, colour, 700))},
                              FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}))));
          };
          BoxDecoration d;
          d.color = Color(0x8C000000);
          d.borderRadius = 4;
          return keyed("gear-combat-summary",
                       decoratedBox(d, padding(EdgeInsets::symmetric(4, 6),
                                               column({line(GearGlyphKind::sword, kAccentGold, v.first, "Damage"),
                                                       line(GearGlyphKind::shield, 0xFFEDE3D0, v.second, "Armor")}))));
        });
  }

  V categoryTabs() {
    // The change of category goes through setState because the bag section reads the category
    // while it is built.
    return itemCategoryTabs(
        _category, [this](ItemCategory c) { setState([&] { _category = c; }); }, "item-category-tab-");
  }

  V bagSection(InventoryHolder&, bool compact, std::optional<int> columns) {
    const double spacing = compact ? 4 : 6;
    EquipmentStateManager* m = view().manager;
    // Selects the list of places to show, not their contents. When a stack shrinks but the list
    // stays the same, the grid is left alone and just that cell is built again.
    V body = selectBuilder<std::vector<int64_t>>(
        &m->inventoryNotifier, [this, m] { return bagCategorySlots(_category, m->character().inventory()); },
        [this, compact, columns, spacing](BuildContext&, const std::vector<int64_t>& shown) {
          return bagBody(shown, compact, columns, spacing);
        });
    // A single tap uses or equips (see onBagTap); a double tap opens the card.
    V trailing =
        compact ? nullptr : itemPanelLine("Click to use / equip, double-click for details", itemPanelText(11, kMuted));
    return inventorySectionCard(
        "Backpack",
        column({categoryTabs(), sizedBox(0, spacing), expanded(body)},
               FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}),
        trailing, compact ? 6 : 12, compact);
  }

  // Only the rows in view are built: a full bag of a hundred places opens
  // at the cost of the few rows it shows.
  V bagBody(const std::vector<int64_t>& shown, bool compact, std::optional<int> columns, double spacing) {
    if (shown.empty()) return center(text(emptyCategoryText(_category), itemPanelText(13, kMuted)));
    // At least one column, since the column count is a divisor below.
    const int cols = std::max(1, columns.value_or(compact ? 4 : 5));
    // The rows are built later, as they scroll into view, when `shown` may be gone; the builders
    // share one copy that lives as long as they do.
    auto places = std::make_shared<const std::vector<int64_t>>(shown);
    return keyed("bag-grid", itemGridScrollbar(
                                 [this, places, cols, spacing](ScrollController* controller) -> V {
                                   return layoutBuilder([this, places, cols, spacing, controller](
                                                            BuildContext&, const Constraints& k) -> V {
                                     const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 240;
                                     // For a width of 240, five columns and a spacing of 4 this is
                                     // (240 - 16) / 5 = 44.8. A width too small for the gaps gives
                                     // 0 instead of a negative size.
                                     const double cell = std::max(0.0, (w - (cols - 1) * spacing) / cols);
                                     // Rounds up: 23 places in five columns give (23 + 4) / 5 = 5
                                     // rows, the last with two places unused.
                                     const int rows = int((places->size() + size_t(cols) - 1) / size_t(cols));
                                     // The list needs one fixed height per row to know which rows
                                     // are in view, so the gap under a row is part of that height.
                                     return make<LazyList>(
                                         rows, cell + spacing,
                                         [this, places, cols, spacing, cell](BuildContext&, int r) -> V {
                                           return bagRow(*places, r, cols, cell, spacing);
                                         },
                                         controller);
                                   });
                                 },
                                 spacing));
  }

  V bagRow(const std::vector<int64_t>& places, int r, int cols, double cell, double spacing) {
    InventoryHolder& c = view().manager->character();
    std::vector<V> cells;
    cells.reserve(size_t(2 * cols));
    for (int col = 0; col < cols; ++col) {
      // A position in the filtered list, not a bag place: row 2, column 3 of five is position 13,
      // and the entry there names the bag place the cell shows.
      const size_t at = size_t(r) * size_t(cols) + size_t(col);
      if (col > 0) cells.push_back(sizedBox(spacing, 0));
      // Past the end of the list an empty box of the same size fills the row.
      cells.push_back(sizedBox(cell, cell, at < places.size() ? bagCell(c, places[at]) : nullptr));
    }
    // The row is one gap shorter than the height the list gives it; aligning it to the top leaves
    // that gap below.
    return align(
        Alignment::topLeft(),
        row(std::move(cells), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
  }

  // ---- details
  V detailsPopup(InventoryHolder& c) {
    // Null means there is no card, and the callers either leave the layer out or put an empty box
    // in its place.
    if (!_selection->showDetails || !_selection->source || !_selection->index) return nullptr;
    const bool equipped = *_selection->source == InventorySource::equipment;
    const int64_t index = *_selection->index;
    ItemPtr item = equipped ? c.equipment().at(index) : c.inventory().at(index);
    // The selected item can vanish a moment before the selection is cleared after the frame; until
    // then there is simply no card.
    if (!item) return nullptr;
    ItemDetailCallbacks cb;
    EquipmentStateManager* m = view().manager;
    InventorySelection* sel = _selection;
    cb.onUnequip = [m, sel, index] {
      if (m->unequipEquipmentItem(index)) sel->clear();
    };
    // One callback serves both buttons, because `activate` looks at the item to decide between
    // using and equipping it. The card stays open if nothing was sent.
    cb.onUse = cb.onEquip = [this, index] {
      if (activate(index)) _selection->clear();
    };
    cb.onGemHint = [m] { m->showBanner("Drag onto a weapon, armor or unique necklace in Gear or Backpack"); };
    // A gem in the bag says how it is applied instead of what it is.
    std::optional<std::string> footnote;
    if (!equipped && EnhanceGemRules::isGem(*item)) footnote = kGemHintFootnote;
    const ItemDetailsViewData data =
        ItemDetailsViewData::fromItem(*item, equipped, c.equipment().equippedClassIds(), std::move(footnote));
    // Holds its own copy of the card's data, which has to outlive this function; the world is
    // looked up when the button is pressed.
    cb.onBind = [m, data] { data.openBind(m->ports.world.get()); };
    cb.onDrop = [this, index] { dropWithAmount(index); };
    // The two closing callbacks differ: the first drops the selection whatever it is, the second
    // goes through `dismissDetails`, which keeps a gem armed.
    return itemDetailsPopup(data, itemDetailsActions(*item, equipped, cb),
                            [sel] { sel->clear(); }, [this] { dismissDetails(); });
  }

  // ---- actions
  bool activate(int64_t index) {
    EquipmentStateManager& m = *view().manager;
    ItemPtr item = m.getInventoryItem(index);
    // False tells the caller that nothing was done, and a tap on the bag then opens the card
    // instead.
    if (!item) return false;
    // One click acts at once, so it says what it did once the world has
    // done it: a click meant to look never changes the gear in silence.
    const int64_t before = item->count();
    // Passes the result through unchanged and arranges the message only when the request was sent.
    // The count from before goes along, since the item itself may have changed by the time the
    // world answers.
    auto told = [&m, &item, before](bool sent, const char* did) {
      if (sent) m.tellWhenTheWorldAnswers(item, before, L10n::render(did) + L10n::render(itemNameOf(item->classId)));
      return sent;
    };
    // The forge tells a pattern or rite learnt ("Learned: ..."); a "Used"
    // over it would hide what the click did.
    if (isUsableItem(*item) && ForgeCrafting::isRecipeItem(item->classId)) return m.useInventoryItem(index);
    // Usable is asked before equippable, so an item that is both gets used.
    if (isUsableItem(*item)) return told(m.useInventoryItem(index), "Used ");
    if (isEquippableItem(*item)) return told(m.equipInventoryItem(index), "Equipped ");
    return false;
  }

  void onBagTap(int64_t index) {
    EquipmentStateManager& m = *view().manager;
    ItemPtr item = m.getInventoryItem(index);
    if (!item) {
      _selection->clear();
      return;
    }
    // The armed gem itself is let through: a second tap on it reaches the gem branch below, where
    // selecting the same place again clears the selection and so disarms it.
    if (ItemPtr gem = armedGem(m.character()); gem && gem != item) {
      applyGem(item);
      return;
    }
    // A gem is selected, not activated, since it needs a target; that selection is what arms it.
    if (EnhanceGemRules::isGem(*item)) {
      _selection->select(InventorySource::inventory, index, true);
      return;
    }
    // An item that could be neither used nor equipped shows its card, so the tap still has an
    // effect.
    if (activate(index)) _selection->clear();
    else _selection->select(InventorySource::inventory, index, true);
  }

  void onEquipmentTap(int64_t slot) {
    EquipmentStateManager& m = *view().manager;
    ItemPtr item = m.character().equipment().at(slot);
    if (!item) {
      _selection->clear();
      return;
    }
    // An armed gem comes first, so a tap meant to enhance a worn item does not take it off.
    if (armedGem(m.character())) {
      applyGem(item);
      return;
    }
    // If the item could not be taken off its card opens instead, or closes if it was the one
    // selected.
    if (m.unequipEquipmentItem(slot)) _selection->clear();
    else _selection->select(InventorySource::equipment, slot, true);
  }

  void applyGem(const ItemPtr& target) {
    EquipmentStateManager& m = *view().manager;
    // Callers must have found an armed gem just before, which guarantees that an index is set.
    const int64_t gemIndex = *_selection->index;
    ItemPtr gem = m.getInventoryItem(gemIndex);
    // Checked before the manager is asked, so an unsuitable target costs nothing and the gem stays
    // armed for the next tap.
    if (!gem || !EnhanceGemRules::accepts(*gem, *target)) {
      m.showBanner("That item cannot be enhanced with this gem");
      return;
    }
    // Taken before the gem is used, for the same reason as in the drag: the banner compares it
    // with the level afterwards.
    const int64_t levelBefore = target->enhanceLevel;
    const EnhanceGemUseResult r = m.useEnhanceGemOnItem(target, gemIndex);
    // A tap that applies nothing keeps the gem armed without a word.
    if (r == EnhanceGemUseResult::notApplicable) return;
    reportGemResult(r, target, levelBefore, false);
  }

  // With a gem armed only the card goes, so the next tap can pick its target.
  void dismissDetails() {
    if (armedGem(view().manager->character())) {
      // Source and index stay, because they are what arms the gem. The field is written directly,
      // so the listeners have to be told by hand.
      _selection->showDetails = false;
      _selection->notifyListeners();
      return;
    }
    _selection->clear();
  }

  void showDetailsOf(InventorySource s, int64_t i) {
    EquipmentStateManager& m = *view().manager;
    ItemPtr item = s == InventorySource::equipment ? m.character().equipment().at(i) : m.getInventoryItem(i);
    if (!item) return;
    // Sets the fields instead of calling `select`, which would close the card if this cell was
    // already selected, as it can be after the first tap of a double tap.
    _selection->source = s;
    _selection->index = i;
    _selection->showDetails = true;
    _selection->notifyListeners();
  }

  // Used when the options lend no selection; `_selection` points at one or the other from
  // initState on.
  InventorySelection _ownSelection;
  InventorySelection* _selection = nullptr;
  ListenerId _listener{}, _managerListener{};
  // Indexed by bag place, not by position in the grid, so a change of category finds the kept
  // cells again.
  std::vector<CachedCell> _bagCells;
  std::array<CachedCell, Equipment::kSlotCount> _gearCells{};
  ItemCategory _category = ItemCategory::all;
  // True from the moment a check is queued until it has run.
  bool _clearPending = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> Inventory::createState() const { return std::make_unique<InventoryState>(); }

}  // namespace vorthune::inventory_ui
