/*
 * Draws the account stash beside the hero's bag and turns taps, drags and buttons into calls on
 * the stash and equipment managers. The free functions ahead of the panel hold its rules: which
 * slot a deposit goes to, which typed gold amounts count, and how a stash entry becomes an item
 * for display. Of what is on screen, the panel state itself keeps just the inspected cell and the
 * chosen category; the rest is read from the managers during a build, and a listener on the stash
 * asks for a rebuild. While mounted, the panel also lends the stash a dialog that asks how many of
 * a stack to withdraw, and takes it back on dispose.
 */
#include "components/ui/stash/stash_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/items/item_factory.h"
#include "components/ui/inventory/amount_dialog.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/inventory/item_details_view.h"
#include "components/ui/shell_dialog.h"
#include "components/catalogs/item_import.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "sim/items/item_row.h"
#include "utils/currency_format.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

// ---- rules ----------------------------------------------------------------------------------

int64_t stashTabUsedCount(const StashTabSnapshot& tab) {
  // An entry with a class id below 1 is not counted, so slots holding nothing, class 0 and class 7
  // give 1.
  return std::count_if(tab.slots.begin(), tab.slots.end(),
                       [](const auto& e) { return e && e->itemClassId >= 1; });
}

namespace {

// Without an active tab the capacity falls back to 100, so the badge reads "0 / 100" and the grid
// is still laid out.
int64_t stashTabCapacity(const std::optional<StashTabSnapshot>& tab) { return tab ? tab->width * tab->height : 100; }

// `slots` may be shorter than width * height, and positions past its end count as empty. In a 10
// by 10 tab whose vector holds 40 filled slots, the scan passes 0 to 39 and returns 40. None comes
// back when all 100 positions are held.
std::optional<int64_t> firstEmptyStashSlot(const StashTabSnapshot& tab) {
  const int64_t cap = tab.width * tab.height;
  for (int64_t s = 0; s < cap; ++s)
    if (s >= int64_t(tab.slots.size()) || !tab.slots[size_t(s)]) return s;
  return std::nullopt;
}

// An empty slot or a class id of 0 or less has no category, so such a slot cannot switch on
// "Withdraw all".
std::optional<ItemCategory> stashEntryCategory(const std::optional<HeadlessInventoryEntry>& e) {
  if (!e || e->itemClassId <= 0) return std::nullopt;
  return items::itemCategoryForClass(e->itemClassId);
}

}  // namespace

// Picks the slot a bag item is sent to: a stack that can take it comes first, then the first empty
// slot of the active tab. The result is none when no tab is active, or when the tab is full and no
// stack was found; `depositBag` then does nothing and the details card offers no deposit. A null
// item skips the search for a stack.
std::optional<int64_t> stashDepositSlotFor(const StashStateManager& stash, const Item* item) {
  const std::optional<StashTabSnapshot> tab = stash.activeTab();
  if (!tab) return std::nullopt;
  if (item && stash.snapshot) {
    const HeadlessInventoryEntry entry = headlessInventoryEntryFromItem(*item);
    if (auto target = findStackTarget(entry, *stash.snapshot, tab->tabId)) {
      if (target->tabId == tab->tabId) return target->slot;
      // Here the stack lies in another tab, while the returned number is a slot of the active one.
      // If the active tab is full, 0 is returned, so a deposit that has a stack to join is not
      // refused for want of an empty slot.
      return firstEmptyStashSlot(*tab).value_or(0);
    }
  }
  return firstEmptyStashSlot(*tab);
}

std::string stashCategoryText(ItemCategory c) {
  if (c == ItemCategory::all) return "all items";
  std::string label = itemCategoryLabel(c);
  // The parameter is unsigned because `std::tolower` is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return "all " + label;
}

// Reads a typed amount and gives none unless it is a whole number from 1 to `max`. With a max of
// 500, " 250 " gives 250, while blank text, "0", "501" and "12a" give none. A number too large for
// 64 bits is refused as well, since `from_chars` reports it as an error.
std::optional<int64_t> goldDialogAmount(const std::string& text, int64_t max) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::nullopt;
  size_t b = text.find_last_not_of(" \t\r\n");
  const char* first = text.data() + a;
  // One past the last character that is kept, as `from_chars` takes a half-open range.
  const char* last = text.data() + b + 1;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // `from_chars` stops without an error at the first character it can't use, so "12a" would pass
  // as 12 if `end` were not compared with `last`.
  if (ec != std::errc() || end != last) return std::nullopt;
  if (v < 1 || v > max) return std::nullopt;
  return v;
}

// Turns a stash entry into an item so that the details card can treat it like one from the bag.
// Null when the factory gives nothing or throws; `detailsCard` then shows the entry itself, so one
// entry that cannot be built does not break the panel.
ItemPtr materializeStashEntry(const HeadlessInventoryEntry& e) {
  try {
    ItemFactory::Options o;
    o.count = e.count;
    o.enhanceLevel = e.enhanceLevel;
    o.materialTier = e.materialTier;
    if (e.attackElement) o.attackElement = damage_element::fromName(*e.attackElement);
    o.appliedShardClassIds = e.appliedShardClassIds;
    ItemPtr item = ItemFactory::create(e.itemClassId, false, o);
    if (!item) return nullptr;
    // Set again on the finished item, so it ends up with the entry's tier whatever the factory
    // made of the option.
    item->materialTier = e.materialTier;
    item->setCraft(e.craft);
    return item;
  } catch (const std::exception&) {
    return nullptr;
  }
}

engine::Future<std::optional<int64_t>> showStashWithdrawAmountDialog(BuildContext& context, int64_t initial,
                                                                     const std::string& itemName, int64_t max) {
  AmountQuestion q;
  q.title = "Withdraw amount";
  q.itemName = itemName;
  q.initial = initial;
  q.max = max;
  q.confirmLabel = "Withdraw";
  return showAmountSliderDialog(context, std::move(q));
}

// ---- the panel ------------------------------------------------------------------------------

namespace {

enum class StashInspectPlace { bag, stash };

V stashCapacityBadge(int64_t used, int64_t capacity) {
  // A capacity of 0 does not read as full, and the next line avoids dividing by it. The clamp
  // keeps the bar inside its track of 44: 25 of 100 fills 11, and 120 of 100 fills 44 rather than
  // running over.
  const bool full = capacity >= 1 && used >= capacity;
  const double fraction = capacity <= 0 ? 0 : std::clamp(double(used) / double(capacity), 0.0, 1.0);
  const uint32_t colour = full ? 0xFFD9534F : palette::kGold;
  BoxDecoration track;
  track.color = Color(0xFF3A2E24);
  track.borderRadius = 2;
  V bar = sizedBox(44, 4, decoratedBox(track, align(Alignment::centerLeft(),
                                                    sizedBox(44 * fraction, 4, coloredBox(Color(colour))))));
  return row({bar, sizedBox(6, 0),
              text(std::to_string(used) + " / " + std::to_string(capacity), itemPanelText(11, full ? colour : palette::kParchment, 600))},
             FlexOptions{MainAxisAlignment::end, CrossAxisAlignment::center, MainAxisSize::min});
}

// The compact form drops the label, which can then still be read in the tooltip, along with the
// exact amount behind the shortened one.
V stashPill(const std::string& iconName, const std::string& label, int64_t amount, bool compact) {
  std::vector<V> parts{icon(iconName, 14, Color(palette::kParchment)), sizedBox(4, 0)};
  if (!compact) {
    parts.push_back(text(L10n::render(label), itemPanelText(12, palette::kParchment)));
    parts.push_back(sizedBox(6, 0));
  }
  parts.push_back(icon("coin", 12, Color(palette::kGold)));
  parts.push_back(sizedBox(3, 0));
  parts.push_back(flexible(itemPanelLine(formatCompactCurrency(amount), itemPanelText(12, palette::kGold, 700))));
  return tooltip(L10n::render(label + ": " + formatExactCurrency(amount) + " gold"),
                 row(std::move(parts), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
}

// An empty `onTap` is what disables the button: it turns grey and gets no tap target, but keeps
// its tooltip.
V stashBulkButton(const std::string& key, const std::string& iconName, const std::string& label,
                  const std::string& tip, std::function<void()> onTap) {
  // Taken before `onTap` is moved into the tap target, because a moved-from function no longer
  // tells reliably whether it was set.
  const bool enabled = static_cast<bool>(onTap);
  BoxDecoration d;
  d.color = Color(enabled ? 0xFF2A2018 : 0x80201812);
  d.border = BorderSide{Color(enabled ? 0xB3D4A84B : 0x664A3A2C), 1};
  d.borderRadius = 4;
  const uint32_t colour = enabled ? palette::kGold : 0xFF7A7068;
  V face = sizedBox(NAN, 22, decoratedBox(d, padding(EdgeInsets::symmetric(8, 0),
                                                     row({icon(iconName, 12, Color(colour)), sizedBox(4, 0),
                                                          text(L10n::render(label), itemPanelText(11, colour, 600))},
                                                         FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                     MainAxisSize::min}))));
  V content = enabled ? tapTarget(face, GameSfx::withClick(std::move(onTap)), 4) : face;
  return keyed(key, tooltip(L10n::render(tip), content));
}

// The resolver, the frame callback and the withdrawal's completion can run after the panel is
// gone. They hold the shared mounted flag and test it before they touch `this`; a new callback of
// that kind needs the same test.
class StashPanelState : public ViewState<StashPanel> {
 public:
  void initState() override {
    StashStateManager& s = *view().stash;
    _listener = s.addListener([this] { setState(); });
    auto alive = mountedFlag();
    _resolver = [this, alive](const HeadlessInventoryEntry& entry, int64_t maxCount,
                              std::optional<int64_t>) -> engine::Future<std::optional<int64_t>> {
      // Once the panel is unmounted there is no context to show a dialog in, so the answer is an
      // empty amount.
      if (!*alive) return engine::Future<std::optional<int64_t>>::value(std::optional<int64_t>());
      const ItemData* def = ItemImport::byId(entry.itemClassId);
      // A class that the catalog doesn't know still gets a readable name, such as "Item #42".
      const std::string name = def ? def->row.name : "Item #" + std::to_string(entry.itemClassId);
      // `maxCount` is passed both as the starting value and as the limit, so the question opens at
      // the full amount.
      return showStashWithdrawAmountDialog(context(), maxCount, name, maxCount);
    };
    s.withdrawAmountResolver = _resolver;
    // Marks the resolver as this panel's own; `dispose` compares the mark before it clears
    // anything.
    s.providersOwner = this;
  }
  void dispose() override {
    StashStateManager& s = *view().stash;
    // The listener captures `this`, so it has to go whoever owns the resolver by now.
    s.removeListener(_listener);
    // Another panel may have put its own in place meanwhile.
    if (s.providersOwner == this) {
      s.withdrawAmountResolver = nullptr;
      s.providersOwner = nullptr;
    }
  }

  V build(BuildContext&) override {
    StashStateManager& s = *view().stash;
    if (!s.isOpen) {
      // State is not changed in the middle of a build, so the leftover inspection is dropped after
      // the frame, and only if the stash is still closed by then.
      if (_inspectPlace) clearInspectAfterFrame([this] { return !view().stash->isOpen; });
      return emptyBox();
    }
    InventoryHolder& hero = view().equipment->character();
    // A deposit, a withdrawal or a drag can empty the inspected slot. `detailsCard` draws nothing
    // for an empty slot, so no stale card shows in the frame before the inspection is cleared.
    if (_inspectPlace && !inspectedStillThere()) clearInspectAfterFrame([this] { return !inspectedStillThere(); });
    const bool mobile = view().mobileScheme;
    return layoutBuilder([this, mobile, &hero](BuildContext&, const Constraints& k) -> V {
      // An unbounded side is infinite and can't be compared usefully, so 1280 by 720 stands in.
      // Without the mobile scheme, a space of 400 by 800 is compact and portrait, giving a frame
      // 700 high with stacked grids; 1000 by 700 is neither, giving 620 with the grids side by
      // side.
      const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 1280;
      const double h = std::isfinite(k.maxHeight) ? k.maxHeight : 720;
      const bool compact = mobile || w < 720;
      const bool portrait = w <= h;
      InventoryPanel frame;
      frame.title = "Account Stash";
      frame.subtitle = "Shared storage";
      frame.width = 920;
      frame.height = compact && portrait ? 700 : 620;
      frame.mobileScheme = mobile;
      frame.onClose = [this] { closePanel(); };
      StashStateManager& st = *view().stash;
      std::vector<V> body;
      // `tabRow` gives null without a snapshot or tabs, and the gap below it is then left out too.
      if (V tabs = tabRow()) {
        body.push_back(tabs);
        body.push_back(sizedBox(0, 6));
      }
      if (st.error) body.push_back(keyed("stash-error", text(*st.error, itemPanelText(12, 0xFFFF9A3C, 600))));
      if (st.isLoading) body.push_back(keyed("stash-loading", progressBar(std::nullopt, 2, Color(palette::kGold))));
      body.push_back(goldBar(hero));
      body.push_back(sizedBox(0, 6));
      body.push_back(categoryBar(hero));
      body.push_back(sizedBox(0, 6));
      V bag = bagGrid(hero);
      V stashGrid = stashGridCard();
      // Both conditions are needed: a mobile screen in landscape is compact but keeps the grids
      // side by side, where height is scarce.
      const bool stacked = compact && portrait;
      body.push_back(expanded(stacked ? column({expanded(bag), sizedBox(0, 8), expanded(stashGrid)},
                                               FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})
                                      : row({expanded(bag), sizedBox(10, 0), expanded(stashGrid)},
                                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})));
      body.push_back(sizedBox(0, 6));
      body.push_back(row({icon("touch", 12, Color(palette::kMuted)), sizedBox(6, 0),
                          expanded(itemPanelLine(L10n::render("Tap to inspect  ·  double-tap or drag to move"),
                                                 itemPanelText(11, palette::kMuted)))}));
      frame.body = padding(EdgeInsets::all(compact ? 8 : 14),
                           column(std::move(body), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}));
      BoxDecoration scrim;
      scrim.color = Color(0xCC000000);
      // The order is the paint order: the scrim lies below the panel, and the details card goes on
      // top of both. The scrim is opaque to hits, so a tap beside the panel lands on it and closes
      // the stash.
      std::vector<V> layers{
          positionedFill(keyed("stash-scrim", gestureDetector(decoratedBox(scrim),
                                                              GestureCallbacks{.onTap = [this] { closePanel(); }},
                                                              HitBehavior::opaque))),
          positionedFill(keyed("stash-panel", make<InventoryPanel>(frame)))};
      if (V card = detailsCard()) layers.push_back(positionedFill(card));
      return stack(std::move(layers));
    });
  }

 private:
  // ---- inspection
  bool inspectedStillThere() const {
    // True as well when nothing is inspected, as there is nothing to clear then. The test asks
    // whether the slot is filled, not by what: if another item moves into it, the inspection stays
    // and the card shows the new item.
    if (!_inspectPlace || !_inspectIndex) return true;
    if (*_inspectPlace == StashInspectPlace::bag) return view().equipment->getInventoryItem(*_inspectIndex) != nullptr;
    return view().stash->entryForStashSlot(*_inspectIndex).has_value();
  }
  // Lets `build` ask for a state change without making it on the spot. `stillSo` is evaluated
  // again after the frame, so an inspection that has become valid in the meantime is kept.
  void clearInspectAfterFrame(std::function<bool()> stillSo) {
    auto alive = mountedFlag();
    engine::Executor::current().addPostFrameCallback([this, alive, stillSo](engine::Duration) {
      if (*alive && stillSo()) setState([&] { clearInspect(); });
    });
  }
  void clearInspect() {
    _inspectPlace.reset();
    _inspectIndex.reset();
  }
  void toggleInspect(StashInspectPlace p, int64_t i) {
    setState([&] {
      // A second tap on the inspected cell closes its card. With nothing inspected both optionals
      // are empty and equal no value, so the first tap goes to the else branch.
      if (_inspectPlace == p && _inspectIndex == i) {
        clearInspect();
      } else {
        _inspectPlace = p;
        _inspectIndex = i;
      }
    });
  }
  bool inspected(StashInspectPlace p, int64_t i) const { return _inspectPlace == p && _inspectIndex == i; }

  void closePanel() {
    // Reset first, so a rebuild set off by closing the stash finds no inspection left to clear.
    // `onClose` runs last, when the stash has already been told to close.
    clearInspect();
    view().stash->close();
    if (view().onClose) view().onClose();
  }

  // ---- actions
  std::vector<HeadlessInventoryEntry> bagHeadlessEntries() const {
    // Null items are skipped, so a position in this list need not be the item's index in the bag.
    std::vector<HeadlessInventoryEntry> out;
    for (const ItemPtr& i : view().equipment->character().inventory().items)
      if (i) out.push_back(headlessInventoryEntryFromItem(*i));
    return out;
  }

  void depositBag(int64_t index) {
    ItemPtr item = view().equipment->getInventoryItem(index);
    // The slot is worked out at the moment of the deposit, not when the cell was built, because
    // the stash may have changed since.
    std::optional<int64_t> slot = stashDepositSlotFor(*view().stash, item.get());
    if (!slot) return;
    // The instance id goes along with the index, so the request names the item as well as its
    // place.
    view().stash->deposit(index, item ? item->instanceId : std::nullopt, *slot);
    if (inspected(StashInspectPlace::bag, index)) setState([&] { clearInspect(); });
  }

  void withdrawStash(int64_t slot) {
    InventoryHolder& hero = view().equipment->character();
    auto alive = mountedFlag();
    // No target slot is given here, unlike in `onBagDrop`, which passes the cell the item was
    // dropped on.
    engine::Future<void> f = view().stash->withdrawFromUi(slot, bagHeadlessEntries(), std::nullopt, hero.inventory().capacity);
    // The withdrawal may finish later, after the player has closed the panel or inspected
    // something else. The card is therefore closed only if it still shows this slot.
    f.onComplete([this, alive, slot] {
      if (*alive && inspected(StashInspectPlace::stash, slot)) setState([&] { clearInspect(); });
    });
  }

  // An item from the bag is deposited in exactly the slot it was dropped on, without the search
  // for a stack that `depositBag` makes. An item from the stash moves within it, and dropping it
  // on its own slot does nothing. Other sources are ignored.
  void onStashDrop(const ItemDragData& p, int64_t target) {
    StashStateManager& s = *view().stash;
    if (p.source == InventorySource::inventory) {
      s.deposit(p.index, p.item ? p.item->instanceId : std::nullopt, target);
    } else if (p.source == InventorySource::stash && p.index != target) {
      s.moveWithinStash(p.index, target);
    }
  }

  // The mirror of `onStashDrop`: a stash item is withdrawn to the chosen cell, and a bag item
  // changes places. The bag move also needs the dragged item itself, since it is passed on with
  // both indices.
  void onBagDrop(const ItemDragData& p, int64_t target) {
    if (p.source == InventorySource::stash) {
      view().stash->withdrawFromUi(p.index, bagHeadlessEntries(), target,
                                   view().equipment->character().inventory().capacity);
    } else if (p.source == InventorySource::inventory && p.item && p.index != target) {
      view().equipment->moveInventoryItem(p.item, p.index, target);
    }
  }

  // Bag cells pass the item they hold at that moment, while stash cells pass null, so for them the
  // drop rule is not told of an occupant.
  bool acceptsDrop(const ItemDragData& p, InventorySource onto, int64_t index, const ItemPtr& held) const {
    InventoryHolder& hero = view().equipment->character();
    const EquipWearer w{hero.hunterClassId()};
    return canAcceptItemDrop(p, DropCell{onto, index, held}, hero.equipment(), &w);
  }

  // ---- rows
  V tabRow() {
    StashStateManager& s = *view().stash;
    if (!s.snapshot) return nullptr;
    const std::vector<StashTabSnapshot> tabs = stashTabsOf(*s.snapshot);
    if (tabs.empty()) return nullptr;
    std::vector<V> buttons;
    for (const StashTabSnapshot& t : tabs) {
      const bool active = t.tabId == s.activeTabId();
      BoxDecoration d;
      d.color = Color(active ? palette::kGold : 0xFF2A2018);
      d.border = BorderSide{Color(active ? 0xFFF0D080 : palette::kCellLine), active ? 2.0 : 1.0};
      d.borderRadius = 4;
      const uint32_t ink = active ? 0xFF1A120C : palette::kParchment;
      // Copied for the tap callback, because `t` belongs to a local vector that is gone when the
      // tap comes. The label adds 1, so id 0 reads "Tab 1".
      const int64_t id = t.tabId;
      V face = decoratedBox(d, padding(EdgeInsets::symmetric(10, 4),
                                       row({text(L10n::render("Tab ") + std::to_string(t.tabId + 1), itemPanelText(12, ink, 700)),
                                            sizedBox(6, 0),
                                            text(std::to_string(stashTabUsedCount(t)) + "/" + std::to_string(t.width * t.height),
                                                 itemPanelText(10, ink))},
                                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center,
                                                       MainAxisSize::min})));
      buttons.push_back(keyed("stash-tab-" + std::to_string(id), tapTarget(face, GameSfx::withClick([this, id] {
                                StashStateManager& st = *view().stash;
                                // Compared before the switch, as afterwards the two ids could no
                                // longer show whether the tab had changed. Tapping the active tab
                                // gives the click without the switch sound.
                                if (id != st.activeTabId()) GameSfx::ui("ui/tab_switch");
                                st.setActiveTabId(id);
                              }), 4)));
      buttons.push_back(sizedBox(6, 0));
    }
    if (std::optional<int64_t> cost = nextStashExpansionCost(*s.snapshot)) {
      // As tall as the tab buttons beside it, so the row keeps its height.
      const bool enabled = !s.isLoading;
      BoxDecoration d;
      d.color = Color(enabled ? palette::kGold : 0xFF5A4A34);
      d.border = BorderSide{Color(0xFFF0D080), 1.0};
      d.borderRadius = 4;
      const uint32_t ink = 0xFF1A120C;
      V face = decoratedBox(d, padding(EdgeInsets::symmetric(10, 4),
                                       row({icon("add", 14, Color(ink)), sizedBox(4, 0),
                                            text(L10n::render(stashExpansionButtonLabel(*cost)), itemPanelText(12, ink, 700))},
                                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center,
                                                       MainAxisSize::min})));
      // Stays empty while the stash is loading; the button is then a faded face without a tap
      // target.
      std::function<void()> expand;
      if (enabled) expand = GameSfx::withClick([this] { view().stash->expandNextTab(); });
      buttons.push_back(keyed("stash-expand", expand ? tapTarget(face, expand, 4) : opacity(0.6, face)));
    }
    ScrollOptions so;
    so.axis = Axis::horizontal;
    return keyed("stash-tab-row", sizedBox(NAN, 32, scrollView(row(std::move(buttons), FlexOptions{MainAxisAlignment::start,
                                                                                                   CrossAxisAlignment::center,
                                                                                                   MainAxisSize::min}),
                                                             nullptr, so)));
  }

  V goldBar(InventoryHolder& hero) {
    StashStateManager& s = *view().stash;
    // Without a snapshot the stored gold reads 0, which also leaves the withdraw button without an
    // action.
    const int64_t stored = s.snapshot ? stashGoldOf(*s.snapshot) : 0;
    const int64_t carried = hero.gold();
    return layoutBuilder([this, stored, carried](BuildContext&, const Constraints& k) -> V {
      // An unbounded width counts as wide. At 459 the buttons shrink to icons and the pills drop
      // their labels; at 460 both are shown in full.
      const bool narrow = std::isfinite(k.maxWidth) && k.maxWidth < 460;
      std::function<void()> deposit, withdraw;
      // Below 1 gold the function stays empty, so no dialog opens with a range that allows no
      // amount. The limit passed on is the amount known at this build.
      if (carried >= 1) deposit = GameSfx::withClick([this, carried] { goldDialog(true, carried); });
      if (stored >= 1) withdraw = GameSfx::withClick([this, stored] { goldDialog(false, stored); });
      auto control = [narrow](const char* key, const char* iconName, const char* label, std::function<void()> onTap) {
        if (narrow) {
          ButtonOptions o;
          o.tooltip = L10n::render(std::string(label) + " gold");
          return keyed(key, sizedBox(34, 34, iconButton(iconName, std::move(onTap), o)));
        }
        ButtonOptions o;
        o.color = Color(palette::kGold);
        return keyed(key, outlinedButton(L10n::render(label), std::move(onTap), o));
      };
      return keyed("stash-gold-bar",
                   sizedBox(NAN, 36, row({keyed("stash-gold-carried", stashPill("backpack", "Backpack", carried, narrow)),
                                          expanded(sizedBox(0, 0)),
                                          control("stash-gold-deposit", "redo", "Deposit", deposit),
                                          sizedBox(8, 0),
                                          control("stash-gold-withdraw", "undo", "Withdraw", withdraw),
                                          expanded(sizedBox(0, 0)),
                                          keyed("stash-gold-stored", stashPill("inventory", "Stash", stored, narrow))},
                                         FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
    });
  }

  void goldDialog(bool deposit, int64_t max) {
    // Starts at the maximum, so confirming at once moves everything. It is shared because the
    // dialog's builder and its confirm button use it after this method has returned.
    auto field = std::make_shared<TextEditingController>(std::to_string(max));
    auto alive = mountedFlag();
    const std::string title = deposit ? "Deposit gold" : "Withdraw gold";
    std::function<V(BuildContext&)> build = [field, title, max](BuildContext& c) -> V {
      TextFieldOptions o;
      o.label = L10n::render("Amount (max " + std::to_string(max) + ")");
      o.autofocus = true;
      o.digitsOnly = true;
      DialogFrame f;
      f.title = L10n::render(title);
      f.maxWidth = 360;
      f.content = {keyed("stash-gold-field", textField(field.get(), o))};
      f.actions = {keyed("stash-gold-cancel", textButton(L10n::render("Cancel"), GameSfx::withClick([&c] { popRoute(c); }))),
                   keyed("stash-gold-confirm", filledButton(L10n::render("Confirm"), GameSfx::withClick([&c, field, max] {
                           // Text that `goldDialogAmount` refuses leaves the dialog open for
                           // another try; a valid amount closes it and becomes its result.
                           if (auto a = goldDialogAmount(field->text(), max)) popRoute(c, *a);
                         })))};
      return keyed("stash-gold-dialog", dialogFrame(c, std::move(f)));
    };
    auto result = showDialogFor<int64_t>(context(), build);
    // The completion works through this pointer and not through the panel state, which the dialog
    // may outlast.
    StashStateManager* s = view().stash;
    result.onComplete([result, s, deposit, field, alive] {
      (void)field;  // released with the dialog
      if (result.hasError()) return;
      std::optional<int64_t> amount = result.get();
      // Cancel pops the route without a value, so the amount is empty and no gold moves.
      if (!amount) return;
      if (deposit) s->depositGold(*amount);
      else s->withdrawGold(*amount);
    });
  }

  V categoryBar(InventoryHolder& hero) {
    StashStateManager& s = *view().stash;
    std::vector<V> tabs{
        expanded(itemCategoryTabs(_category, GameSfx::withClickOn<ItemCategory>([this](ItemCategory cat) {
                                    setState([&] {
                                      _category = cat;
                                      clearInspect();
                                    });
                                  }),
                                  "stash-category-"))};
    const std::optional<StashTabSnapshot> tab = s.activeTab();
    const vorthune::Inventory& bag = hero.inventory();
    // Decides whether a bulk button has anything to move. With one category chosen and just items
    // of others in the bag, `bagHas` stays false and "Deposit all" is greyed out.
    auto matches = [this](std::optional<ItemCategory> c) { return c && (_category == ItemCategory::all || *c == _category); };
    bool bagHas = false;
    for (const ItemPtr& i : bag.items)
      if (i && matches(items::itemCategoryForClass(i->classId))) {
        bagHas = true;
        break;
      }
    bool stashHas = false;
    if (tab) {
      const int64_t cap = tab->width * tab->height;
      // Bounded by both sizes, as the vector may hold fewer entries than the tab has room for.
      for (int64_t slot = 0; slot < cap && slot < int64_t(tab->slots.size()); ++slot)
        if (matches(stashEntryCategory(tab->slots[size_t(slot)]))) {
          stashHas = true;
          break;
        }
    }
    const bool ready = !s.isLoading && tab.has_value();
    const std::string what = stashCategoryText(_category);
    // Copied so that the tap moves the category the button and its tooltip were built for.
    const ItemCategory cat = _category;
    std::function<void()> depositAll, withdrawAll;
    if (ready && bagHas)
      depositAll = [this, cat] {
        // The card is closed before the move, which may empty the slot it shows.
        setState([&] { clearInspect(); });
        view().stash->depositAll(cat);
      };
    if (ready && stashHas)
      withdrawAll = [this, cat] {
        setState([&] { clearInspect(); });
        view().stash->withdrawAll(cat);
      };
    tabs.push_back(sizedBox(6, 0));
    tabs.push_back(stashBulkButton("stash-deposit-all", "redo", "Deposit all",
                                   "Deposit " + what + " into the stash", depositAll));
    tabs.push_back(sizedBox(6, 0));
    tabs.push_back(stashBulkButton("stash-withdraw-all", "undo", "Withdraw all",
                                   "Withdraw " + what + " into the backpack", withdrawAll));
    return keyed("stash-category-bar",
                 sizedBox(NAN, 24, row(std::move(tabs), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
  }

  // ---- grids
  static V stashGridOf(std::vector<V> cells, const std::string& key) {
    // The builders below can run again after this function has returned, for instance on a new
    // width, so the cells are held in shared, constant storage and not in a local.
    auto shared = std::make_shared<const std::vector<V>>(std::move(cells));
    return itemGridScrollbar(
        [shared, key](ScrollController* controller) {
          return layoutBuilder([shared, key, controller](BuildContext&, const Constraints& k) -> V {
            const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 400;
            GridOptions g;
            g.columns = std::max(1, int((w + 6) / 56));  // cells of at most 50 with 6 between
            g.mainSpacing = g.crossSpacing = 6;
            // A width of 400 gives 406 / 56, so 7 columns, and (400 - 36) / 7 = 52, which is
            // capped at 50. The result falls below 50 just for widths under 50, where the max
            // above keeps one column: a width of 40 gives 40.
            g.mainAxisExtent = std::min(50.0, (w - 6 * (g.columns - 1)) / g.columns);
            return keyed(key, scrollView(grid(*shared, g), controller));
          });
        },
        6);
  }

  V bagGrid(InventoryHolder& hero) {
    vorthune::Inventory& bag = hero.inventory();
    // These are real bag indices, not positions on screen. With a filter on, the cells might be 2,
    // 5 and 9, and keys, taps and drops still address those slots.
    const std::vector<int64_t> shown = bagCategorySlots(_category, bag);
    std::vector<V> cells;
    cells.reserve(shown.size());
    for (int64_t i : shown) {
      ItemCellSpec c;
      c.source = InventorySource::inventory;
      c.index = i;
      c.item = bag.at(i);
      c.selected = inspected(StashInspectPlace::bag, i);
      c.willAccept = [this, i](const ItemDragData& p) {
        // The item is looked up again during the drag, as the bag may have changed since the cell
        // was built.
        return acceptsDrop(p, InventorySource::inventory, i, view().equipment->getInventoryItem(i));
      };
      c.onAccept = [this, i](const ItemDragData& p) { onBagDrop(p, i); };
      // An index from `bag.len()` on is an empty cell: a tap on it closes the card, and it has no
      // double tap.
      const bool has = i < bag.len();
      c.onTap = GameSfx::withClick([this, i, has] {
        if (has) toggleInspect(StashInspectPlace::bag, i);
        else setState([&] { clearInspect(); });
      });
      if (has) c.onDoubleTap = [this, i] { depositBag(i); };
      cells.push_back(keyed("stash-bag-slot-" + std::to_string(i), itemCell(std::move(c))));
    }
    return inventorySectionCard("Backpack", stashGridOf(std::move(cells), "stash-bag-grid"),
                                stashCapacityBadge(bag.len(), bag.capacity));
  }

  V stashGridCard() {
    StashStateManager& s = *view().stash;
    const std::optional<StashTabSnapshot> tab = s.activeTab();
    const int64_t capacity = stashTabCapacity(tab);
    const std::vector<int64_t> shown = itemCategorySlots(
        _category,
        [&tab](int64_t i) -> std::optional<ItemCategory> {
          // Covers both a missing tab and a slot past the end of the vector, so the whole capacity
          // can be walked.
          if (!tab || i >= int64_t(tab->slots.size())) return std::nullopt;
          return stashEntryCategory(tab->slots[size_t(i)]);
        },
        capacity);
    std::vector<V> cells;
    cells.reserve(shown.size());
    for (int64_t slot : shown) {
      ItemCellSpec c;
      c.source = InventorySource::stash;
      c.index = slot;
      // Left unset past the end of the vector, which makes the cell an empty one that can still
      // take a drop.
      if (tab && slot < int64_t(tab->slots.size())) c.stashEntry = tab->slots[size_t(slot)];
      c.selected = inspected(StashInspectPlace::stash, slot);
      c.willAccept = [this, slot](const ItemDragData& p) {
        return acceptsDrop(p, InventorySource::stash, slot, nullptr);
      };
      c.onAccept = [this, slot](const ItemDragData& p) { onStashDrop(p, slot); };
      const bool has = c.stashEntry.has_value();
      c.onTap = GameSfx::withClick([this, slot, has] {
        if (has) toggleInspect(StashInspectPlace::stash, slot);
        else setState([&] { clearInspect(); });
      });
      if (has) c.onDoubleTap = [this, slot] { withdrawStash(slot); };
      cells.push_back(keyed("stash-slot-" + std::to_string(slot), itemCell(std::move(c))));
    }
    return inventorySectionCard("Stash", stashGridOf(std::move(cells), "stash-grid"),
                                stashCapacityBadge(tab ? stashTabUsedCount(*tab) : 0, capacity));
  }

  // ---- details
  V detailsCard() {
    // The slot is read anew on each build, so the card follows changes such as a smaller stack,
    // and disappears when the slot is empty.
    if (!_inspectPlace || !_inspectIndex) return nullptr;
    EquipmentStateManager* m = view().equipment;
    const int64_t index = *_inspectIndex;
    auto close = [this] { setState([&] { clearInspect(); }); };
    ItemDetailCallbacks cb;
    // Bind asks the action bar's popup with the card's name and subtitle.
    auto bindFor = [m](const ItemDetailsViewData& d) { return [m, d] { d.openBind(m->ports.world.get()); }; };
    if (*_inspectPlace == StashInspectPlace::bag) {
      ItemPtr item = m->getInventoryItem(index);
      if (!item) return nullptr;
      cb.onUse = [this, m, index] {
        // The card closes only when the manager reports success; otherwise it stays open on the
        // same item.
        if (m->useInventoryItem(index)) setState([&] { clearInspect(); });
      };
      cb.onEquip = [this, m, index] {
        if (m->equipInventoryItem(index)) setState([&] { clearInspect(); });
      };
      cb.onGemHint = [m] { m->showBanner("Withdraw the gem, then drag it onto a weapon, armor or unique necklace"); };
      // Uses the same rule as `depositBag`, so the action is not offered when the deposit would
      // find no slot.
      if (stashDepositSlotFor(*view().stash, item.get())) cb.onDeposit = [this, index] { depositBag(index); };
      const ItemDetailsViewData data = ItemDetailsViewData::fromItem(*item, false);
      cb.onBind = bindFor(data);
      return itemDetailsPopup(data, itemDetailsActions(*item, false, cb), close);
    }
    std::optional<HeadlessInventoryEntry> entry = view().stash->entryForStashSlot(index);
    if (!entry) return nullptr;
    cb.onWithdraw = [this, index] { withdrawStash(index); };
    if (ItemPtr item = materializeStashEntry(*entry)) {
      const ItemDetailsViewData data = ItemDetailsViewData::fromItem(*item, false);
      // Use, equip and deposit work on a bag index, so for an item in the stash they are left
      // unset and just withdraw and bind are handed over.
      ItemDetailCallbacks only;
      only.onWithdraw = cb.onWithdraw;
      only.onBind = bindFor(data);
      return itemDetailsPopup(data, itemDetailsActions(*item, false, only), close);
    }
    const ItemDetailsViewData data = ItemDetailsViewData::fromStashEntry(*entry);
    // `itemDetailsActions` needs an item and there is none here, so the two actions are written
    // out by hand.
    std::vector<ItemDetailAction> actions{{ItemActionKind::withdraw, "Withdraw", true, false, cb.onWithdraw},
                                          {ItemActionKind::bind, "Bind", false, false, bindFor(data)}};
    return itemDetailsPopup(data, std::move(actions), close);
  }

  // The place and the index are set and reset together; an index means nothing without knowing
  // which grid it belongs to.
  std::optional<StashInspectPlace> _inspectPlace;
  std::optional<int64_t> _inspectIndex;
  // One filter for both grids and both bulk buttons. Changing it also closes the card, whose cell
  // might no longer be shown.
  ItemCategory _category = ItemCategory::all;
  ListenerId _listener{};
  StashStateManager::AmountResolver _resolver;
};

}  // namespace

std::unique_ptr<ViewStateBase> StashPanel::createState() const { return std::make_unique<StashPanelState>(); }

}  // namespace vorthune::inventory_ui
