/*
 * Runs the salvage window: tiles that tell a tap from a hold, a selection built from them, and a
 * batch sent to the world. Taps and holds reach the panel's selectSlot, which keeps the picked
 * items and their units. salvageSelected turns these into requests, opens a batch in the overlay
 * state and submits one intent per request, while a busy flag locks the selection. When the
 * overlay state has a completed summary, or a timeout has expired the batch, the panel's listener
 * unlocks the selection, empties it and shows the result in a dialog.
 */
#include "components/ui/shop/salvage_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/local_salvage.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/shop/shop_panel.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/protocol/intent_shop.h"
#include "sim/salvage.h"

namespace vorthune {

using namespace engine::ui;
namespace palette = inventory_ui::palette;

namespace {

// How long a press must last to count as a hold, and how often the ring is redrawn meanwhile. 375
// is not a multiple of 50: seven ticks reach 350, and the hold timer itself fills in the rest.
constexpr int64_t kSalvageHoldMs = 375;
constexpr int64_t kSalvageTickMs = 50;

V line(const std::string& s, double size, uint32_t color, int weight = 500, TextAlign align = TextAlign::start,
       int lines = 1) {
  return shopTextLine(s, size, color, weight, lines, align);
}

std::string plural(int64_t n, const char* one, const char* many) {
  // The singular is a whole sentence, while the plural is put right behind the number and so has
  // to begin with its own space: 3 gives "3 items could not be salvaged." Zero takes the plural
  // too.
  return n == 1 ? std::string(one) : std::to_string(n) + many;
}

}  // namespace

// Codes are matched exactly. One that is not listed gives nullopt, and the summary then leaves the
// reason out.
std::optional<std::string> salvageFailureText(const std::string& code) {
  if (code == "not_at_salvager") return std::string("You are no longer standing at the goblin.");
  if (code == "item_not_found") return std::string("The item was no longer in your bag.");
  if (code == "not_salvageable") return std::string("The goblin does not take that item.");
  if (code == "potion_cap") return std::string("You cannot carry more potions.");
  if (code == "bag_full") return std::string("Your bag has no room for the potions.");
  return std::nullopt;
}

// ---------------------------------------------------------------- tile

namespace {

// One bag cell and its press. A press starts two timers, one that fires the hold and one that
// fills the ring; it ends as a hold, as a tap on release, or as neither once the pointer has moved
// too far or the press is cancelled.
class SalvageSelectionTileState : public ViewState<SalvageSelectionTile> {
 public:
  void didUpdateView(const SalvageSelectionTile&) override {
    // A tile can be disabled in the middle of a press, when a batch starts. Without this its timer
    // would still run out and call onHold.
    if (!view().enabled) cancelHold();
  }
  // The timers' callbacks use this state, so they must not outlive it.
  void dispose() override { stopTimers(); }

  V build(BuildContext&) override {
    const SalvageSelectionTile& v = view();
    if (!v.item) return emptyBox();
    const bool selected = v.selectedUnits.has_value();
    BoxDecoration d;
    d.color = Color(palette::kCell);
    d.borderRadius = 6;
    d.border = BorderSide{selected ? Color(palette::kGold) : v.salvageable ? Color(palette::kCardLine) : Color(palette::kCardLine).withOpacity(0.4),
                          selected ? 2.5 : 1.0};
    if (selected) d.shadows = {BoxShadow{Color(palette::kGold).withOpacity(0.35), {0, 0}, 8, 0}};
    ItemIconOptions io;
    io.enhanceLevel = v.item->enhanceLevel;
    std::vector<V> layers{positionedFill(padding(EdgeInsets::all(4), ItemSprites::icon(v.item->classId, io)))};
    if (v.item->count() > 1) {
      const int64_t count = v.item->count();
      // A stack of 5 with 1 unit picked reads "1/5". Picked whole or not picked at all it reads
      // "5", and the colour tells the two apart. Single items get no number.
      const std::string label = selected && *v.selectedUnits < count
                                    ? std::to_string(*v.selectedUnits) + "/" + std::to_string(count)
                                    : std::to_string(count);
      TextStyle s;
      s.fontSize = 11;
      s.fontWeight = 700;
      s.color = Color(selected ? palette::kGold : palette::kInk);
      layers.push_back(positioned(PositionedSpec{.right = 3, .bottom = 2},
                                  keyed("salvage-count", make<OutlinedNumberText>(label, s))));
    }
    // 150 ms held gives 150 / 375 = 0.4, an arc of 144 degrees starting at the top. The clamp
    // keeps the sweep within one full turn.
    const double progress = std::clamp(double(_heldMs) / double(kSalvageHoldMs), 0.0, 1.0);
    if (progress > 0)
      layers.push_back(positionedFill(center(customPaint(
          [progress](engine::gfx::Canvas& canvas, Size) {
            engine::gfx::Paint p;
            p.style = engine::gfx::PaintingStyle::stroke;
            p.strokeWidth = 3;
            p.color = Color(palette::kGold);
            // The arc's square is inset by 1.5, half the stroke width, so the 3 wide line stays
            // inside the 28 x 28 box: 1.5 + 25 + 1.5.
            canvas.drawArc(engine::gfx::Rect::fromLTWH(1.5, 1.5, 25, 25), -M_PI / 2, 2 * M_PI * progress, false, p);
          },
          Size{28, 28}))));
    V face = shopCellBox(d, stack(std::move(layers)));
    // Returns before the listener is attached, so an item the goblin does not take is shown dimmed
    // and reacts to nothing.
    if (!v.salvageable) return ignorePointer(shopDimmedTile(face, 0.3, 6));
    PointerCallbacks cb;
    // Down and move both take the position from the event itself, so the distance between them is
    // measured in one coordinate space.
    cb.onDown = [this](const engine::PointerEvent& e, Offset) { down(Offset{e.x, e.y}); };
    cb.onMove = [this](const engine::PointerEvent& e, Offset) { move(Offset{e.x, e.y}); };
    cb.onUp = [this](const engine::PointerEvent&, Offset) { up(); };
    cb.onCancel = [this](const engine::PointerEvent&, Offset) { cancelHold(); };
    return pointerListener(face, cb, HitBehavior::opaque);
  }

 private:
  void down(Offset at) {
    if (!view().enabled) return;
    _fired = _moved = false;
    _downAt = at;
    // Clears timers left from an earlier press that never got its release, so two holds cannot run
    // at once.
    stopTimers();
    _heldMs = 0;
    _hold = engine::Executor::current().addTimer(engine::milliseconds(kSalvageHoldMs), [this] {
      if (_fired) return;
      // The ticker stops first, so no late tick redraws the ring after the hold has fired.
      _ticker.cancel();
      _fired = true;
      setState([&] { _heldMs = kSalvageHoldMs; });
      // The callback is copied before the call because it changes the selection, which rebuilds
      // the panel and may replace this view while the callback runs.
      if (auto h = view().onHold) h();
    });
    _ticker = engine::Executor::current().addPeriodicTimer(engine::milliseconds(kSalvageTickMs), [this] {
      if (_fired) {
        _ticker.cancel();
        return;
      }
      // Capped at the hold time, so the ring cannot pass full if a tick comes late.
      setState([&] { _heldMs = std::min(kSalvageHoldMs, _heldMs + kSalvageTickMs); });
    });
  }
  void move(Offset at) {
    if (!_downAt || _fired) return;
    const double dx = at.x - _downAt->x, dy = at.y - _downAt->y;
    // Measured from where the press began, not from the last move, so a slow drift counts as well.
    // Once past the slop the press is over, and moving back does not revive it.
    if (std::hypot(dx, dy) > kTapSlop) {
      _moved = true;
      cancelHold();
    }
  }
  void up() {
    // Worked out before cancelHold, which clears _downAt. A press that fired as a hold is no tap;
    // otherwise letting go would at once unpick the stack just picked.
    const bool tap = !_fired && !_moved && _downAt && view().enabled;
    cancelHold();
    _fired = _moved = false;
    if (tap) GameSfx::withClick(view().onTap)();
  }
  void cancelHold() {
    stopTimers();
    _downAt.reset();
    // The rebuild is skipped when no ring was drawn, as on a quick tap that ends before the first
    // tick.
    if (_heldMs != 0) setState([&] { _heldMs = 0; });
  }
  void stopTimers() {
    _hold.cancel();
    _ticker.cancel();
  }
  engine::Timer _hold, _ticker;
  int64_t _heldMs = 0;
  // Set only while a press is being followed; move and up ignore the pointer without it.
  std::optional<Offset> _downAt;
  bool _fired = false, _moved = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> SalvageSelectionTile::createState() const {
  return std::make_unique<SalvageSelectionTileState>();
}

// ---------------------------------------------------------------- panel

namespace {

// One entry of the selection. The item is known by its pointer, and units is 1 after a tap or the
// stack's count at the time of a hold or "Mark all".
struct Picked {
  ItemPtr item;
  int64_t units = 1;
};

// Builds the result dialog from a finished batch. It only reports: what was granted is already
// settled, and its button does nothing but close.
V summaryDialog(BuildContext& c, const SalvageBatchSummary& s) {
  const auto rows = [](const std::vector<int64_t>& ids, bool material) {
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (int64_t id : ids) {
      // Equal ids are merged in the order they first appear: 7, 9, 7 becomes two of 7, then one of
      // 9. The linear search keeps that order, which a sorted map would lose.
      auto it = std::find_if(counts.begin(), counts.end(), [id](const auto& p) { return p.first == id; });
      if (it == counts.end()) counts.emplace_back(id, 1);
      else ++it->second;
    }
    std::vector<V> out;
    for (const auto& [id, n] : counts)
      out.push_back(row({sizedBox(30, 30, ItemSprites::icon(id)), sizedBox(8, 0),
                         expanded(line(ItemDisplay::nameForId(id), 13, palette::kInk)),
                         line("\u00d7" + std::to_string(n), material ? 15 : 13, material ? palette::kGold : palette::kInk,
                              material ? 700 : 500)},
                        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center}));
    return out;
  };
  const auto section = [](const std::string& title, const char* iconName, std::vector<V> body, const std::string& empty,
                          const std::string& key) {
    std::vector<V> rows{row({icon(iconName, 16, Color(palette::kGold)), sizedBox(6, 0), line(title, 12, palette::kGold, 700)})};
    if (body.empty()) rows.push_back(line(empty, 13, palette::kMuted));
    for (V& b : body) rows.push_back(std::move(b));
    return keyed(key, column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                          MainAxisSize::min}));
  };
  // The total is succeeded plus failed, so 3 and 1 read "3 of 4 items processed".
  std::vector<V> body{
      center(line("SALVAGED SUCCESSFULLY", 11, palette::kGold, 700)),
      center(line("Greedy Goblin\u2019s ledger", 18, palette::kInk, 700)),
      keyed("salvage-summary-count",
            center(line(std::to_string(s.succeededCount) + " of " + std::to_string(s.succeededCount + s.failedCount) +
                            " items processed",
                        13, palette::kInk))),
      sizedBox(0, 10),
      section("ITEMS PROCESSED", "search", rows(s.itemClassIds, false), "No items salvaged", "salvage-summary-items"),
      sizedBox(0, 10),
      section("MATERIALS RECOVERED", "sparkle", rows(s.grantClassIds, true), "No materials recovered",
              "salvage-summary-materials"),
      sizedBox(0, 10),
      keyed("salvage-summary-gold", row({icon("coin", 16, Color(palette::kGold)), sizedBox(6, 0), expanded(line("Gold earned", 13, palette::kInk)),
                                         line("+" + std::to_string(s.goldGained), 14, palette::kGold, 700)})),
  };
  // Items that got no answer have their own line, as their outcome is unknown: the text sends the
  // player to the bag instead of calling them failed.
  if (s.unanswered > 0)
    body.push_back(keyed("salvage-summary-unanswered",
                         line(plural(s.unanswered, "1 item got no answer from the goblin. Check your bag.",
                                     " items got no answer from the goblin. Check your bag."),
                              12, palette::kRed, 600, TextAlign::center, 3)));
  if (s.failedCount > 0) {
    std::string note = plural(s.failedCount, "1 item could not be salvaged.", " items could not be salvaged.");
    // A code without a text adds nothing to the note, and the number of items behind a reason is
    // not printed.
    for (const auto& [code, n] : s.failureReasons)
      if (auto t = salvageFailureText(code)) note += " " + *t;
    body.push_back(keyed("salvage-summary-failed", line(note, 12, palette::kRed, 600, TextAlign::center, 4)));
  }
  DialogFrame f;
  f.title = "";
  f.maxWidth = 500;
  // A long batch scrolls inside 560 units of height, so the collect button, which is not part of
  // the scrolled content, stays in reach.
  f.content = {constrainedBox(Constraints{0, 500, 0, 560},
                              scrollView(column(std::move(body), FlexOptions{MainAxisAlignment::start,
                                                                             CrossAxisAlignment::stretch,
                                                                             MainAxisSize::min}),
                                         nullptr, ScrollOptions{.shrinkWrap = true}))};
  ButtonOptions o;
  o.expand = true;
  f.actions = {keyed("salvage-summary-collect",
                     filledButton(L10n::render("Collect and continue"), GameSfx::withClick([&c] { popRoute(c); }), o))};
  return keyed("salvage-summary", dialogFrame(c, std::move(f)));
}

// The panel's state: what is picked, whether a batch is out, and the timer that gives up on it.
// Selection changes are refused while a batch is out, so what was sent and what is marked stay the
// same.
class SalvagePanelState : public ViewState<SalvagePanel> {
 public:
  void initState() override {
    _alive = std::make_shared<bool>(true);
    // Two separate subscriptions: the merged one only rebuilds the view, while the listener below
    // reacts once a batch is complete.
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&equipmentStateManager().notifier, &salvageOverlayStateManager()});
    _listener = salvageOverlayStateManager().addListener([this] { onSalvageResult(); });
  }
  void dispose() override {
    *_alive = false;
    // Cancelled here so a batch cannot expire into a panel that is gone. The listener captures
    // this state and has to be removed for the same reason.
    _timeout.cancel();
    salvageOverlayStateManager().removeListener(_listener);
  }

  V build(BuildContext&) override {
    return listenableBuilder(_sources.get(), [this](BuildContext&) -> V {
      // Comes before the units are counted, so the subtitle, the button's label and the grid all
      // speak of items still in the bag.
      pruneGone();
      auto close = [m = view().manager] { m->close(GamePanel::salvage); };
      inventory_ui::InventoryPanel frame;
      frame.title = L10n::render("Salvage Machine");
      const int64_t units = selectedUnits();
      frame.subtitle = L10n::render(_busy ? "Salvaging selected items\u2026"
                                    : units > 0
                                        ? std::to_string(units) + " selected"
                                        : "Tap one from a stack. Hold " + salvage::salvageStackHoldLabel() +
                                              " for the whole stack.");
      frame.onClose = close;
      frame.width = 920;
      frame.height = 600;
      frame.body = padding(EdgeInsets::all(12), body(units));
      BoxDecoration scrim;
      scrim.color = Color(0xCC000000);
      return stack({positionedFill(keyed("salvage-scrim", gestureDetector(decoratedBox(scrim),
                                                                          GestureCallbacks{.onTap = close},
                                                                          HitBehavior::opaque))),
                    positionedFill(keyed("salvage-panel", make<inventory_ui::InventoryPanel>(frame)))});
    });
  }

 private:
  V body(int64_t units) {
    EquipmentStateManager& e = equipmentStateManager();
    static const vorthune::Inventory kNoBag(0);
    const vorthune::Inventory& bag = e.bound() ? e.character().inventory() : kNoBag;
    V grid = inventory_ui::inventorySelectionGrid(bag, [this](BuildContext&, int64_t slot, const ItemPtr& item) -> V {
      auto t = std::make_shared<SalvageSelectionTile>();
      t->item = item;
      if (t->item) {
        t->salvageable = LocalSalvage::canSalvage(*t->item);
        // A tile counts as selected only when units are set, so an item outside the selection
        // leaves them empty.
        if (const Picked* p = find(t->item.get())) t->selectedUnits = p->units;
      }
      t->enabled = !_busy;
      // The callbacks keep the slot number, not the item; selectSlot reads the slot again when
      // called and acts on what lies there then.
      t->onTap = [this, slot] { selectSlot(slot, false); };
      t->onHold = [this, slot] { selectSlot(slot, true); };
      return keyed("salvage-slot-" + std::to_string(slot), V(t));
    });
    ButtonOptions mark;
    mark.icon = "check";
    mark.color = Color(palette::kGold);
    // An empty function while a batch is out leaves the button without an action.
    V markAll = keyed("salvage-mark-all", outlinedButton(L10n::render("Mark all"),
                                                         _busy ? std::function<void()>() : GameSfx::withClick([this] {
                                                           markAllItems();
                                                         }),
                                                         mark));
    ButtonOptions go;
    go.icon = "sparkle";
    go.expand = true;
    // Counts units, not rows: one stack of 5 reads "Salvage 5 items", a single unit "Salvage 1
    // item".
    const std::string label =
        units > 0 ? "Salvage " + std::to_string(units) + " " + (units == 1 ? "item" : "items") : "Select items to salvage";
    V salvageButton = keyed("salvage-go", filledButton(L10n::render(label),
                                                       units > 0 && !_busy ? GameSfx::withClick([this] { salvageSelected(); })
                                                                           : std::function<void()>(),
                                                       go));
    std::vector<V> rows{expanded(keyed("salvage-grid", grid)), sizedBox(0, 8),
                        row({expanded(markAll), sizedBox(8, 0), expanded(salvageButton, 2)},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})};
    if (auto jewels = jewelRewardLine()) {
      rows.push_back(sizedBox(0, 4));
      rows.push_back(keyed("salvage-jewels", center(line(*jewels, 12, palette::kGold, 600))));
    }
    rows.push_back(sizedBox(0, 4));
    rows.push_back(center(line("Tap selects one from a stack. Hold for " + salvage::salvageStackHoldLabel() +
                                   " to select the whole stack.",
                               11, palette::kMuted)));
    return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

  // The pointer leads into the selection's vector and is good only until an entry is added or
  // removed.
  Picked* find(const Item* item) {
    for (Picked& p : _selection)
      if (p.item.get() == item) return &p;
    return nullptr;
  }
  int64_t selectedUnits() const {
    int64_t n = 0;
    for (const Picked& p : _selection) n += p.units;
    return n;
  }
  // Rows that left the bag leave the pick too.
  void pruneGone() {
    EquipmentStateManager& e = equipmentStateManager();
    if (!e.bound()) {
      // Changed without setState because this runs inside the build that is about to draw the
      // result.
      _selection.clear();
      return;
    }
    const vorthune::Inventory& bag = e.character().inventory();
    // Matched by pointer, so an item that merely changed slots stays picked.
    std::erase_if(_selection, [&](const Picked& p) { return bag.indexOf(p.item.get()) < 0; });
  }

  void selectSlot(int64_t slot, bool wholeStack) {
    EquipmentStateManager& e = equipmentStateManager();
    // Checked here too, as a tap may still arrive from a tile built before the batch went out.
    if (_busy || !e.bound()) return;
    const ItemPtr item = e.character().inventory().at(slot);
    if (!item || !LocalSalvage::canSalvage(*item)) return;
    setState([&] {
      Picked* p = find(item.get());
      // A hold always ends with the whole stack picked; a tap toggles. On a stack of 5 a tap picks
      // 1, a hold then raises it to 5, and the next tap drops the entry altogether instead of
      // going back to 1.
      if (wholeStack) {
        // At least one unit, even if the count should read 0, so no entry adds nothing to the
        // total.
        if (p) p->units = std::max<int64_t>(1, item->count());
        else _selection.push_back({item, std::max<int64_t>(1, item->count())});
      } else if (p) {
        std::erase_if(_selection, [&](const Picked& q) { return q.item == item; });
      } else {
        _selection.push_back({item, 1});
      }
    });
  }

  void markAllItems() {
    EquipmentStateManager& e = equipmentStateManager();
    if (_busy || !e.bound()) return;
    const vorthune::Inventory& bag = e.character().inventory();
    // Replaces the selection instead of adding to it, so a stack with one unit picked becomes a
    // whole one and no item is entered twice.
    std::vector<Picked> all;
    for (int64_t slot = 0; slot < bag.capacity; ++slot)
      if (ItemPtr i = bag.at(slot); i && LocalSalvage::canSalvage(*i)) all.push_back({i, std::max<int64_t>(1, i->count())});
    setState([&] { _selection = std::move(all); });
  }

  std::optional<std::string> jewelRewardLine() const {
    std::vector<std::pair<int64_t, int64_t>> picked;
    // Passes class and units per entry, so a partly picked stack counts only for its picked part.
    // No summary means the panel shows no jewel line.
    for (const Picked& p : _selection) picked.emplace_back(p.item->classId, p.units);
    return salvage::salvageJewelSelectionSummary(picked);
  }

  // Turns the selection into a batch. Slots are looked up at this moment, since items may have
  // moved after they were picked, and an item no longer in the bag is left out.
  void salvageSelected() {
    EquipmentStateManager& e = equipmentStateManager();
    if (_busy || _selection.empty() || !e.bound()) return;
    const vorthune::Inventory& bag = e.character().inventory();
    std::vector<salvage::SalvageSelectionRecord> records;
    for (const Picked& p : _selection) {
      const int64_t index = bag.indexOf(p.item.get());
      if (index < 0) continue;
      records.push_back({index, p.item->classId, p.item->instanceId, p.units, p.item->count()});
    }
    const std::vector<salvage::SalvageBatchRequest> requests = salvage::salvageBatchRequests(records);
    // Leaves before a batch is opened, as one with no requests would have no answer to wait for.
    if (requests.empty()) return;
    SalvageOverlayStateManager& s = salvageOverlayStateManager();
    const int64_t now = tradeNowMicros(s.world);
    const std::string id = "salvage-" + std::to_string(now) + "-" + std::to_string(requests.size());
    // The batch is opened with the number of requests, and the panel marked busy, before anything
    // is sent, so an answer that arrives within submit finds both in place.
    s.beginBatch(id, int64_t(requests.size()));
    setState([&] { _busy = true; });
    if (TradeWorld* world = simulatingWorld(s.world)) {
      _timeout.cancel();
      std::weak_ptr<bool> alive = _alive;
      // Armed before the first submit: if the last answer came within the loop, onSalvageResult
      // cancels this timer, whereas one armed afterwards would keep running.
      _timeout = engine::Executor::current().addTimer(
          engine::milliseconds(SalvageOverlayStateManager::kBatchTimeoutMs), [alive, id] {
            // The closure holds the batch id and a weak pointer but not the panel, so it neither
            // keeps the panel's flag alive nor expires a batch other than its own.
            if (!alive.expired()) salvageOverlayStateManager().expireBatch(id);
          });
      for (const salvage::SalvageBatchRequest& r : requests) {
        auto intent = std::make_shared<SalvageItemIntent>();
        intent->actorId = "local";
        intent->inventoryIndex = r.index;
        intent->batchId = id;
        intent->salvageAll = r.salvageAll;
        intent->itemInstanceId = r.itemInstanceId;
        intent->itemClassId = r.itemClassId;
        world->submit(intent);
      }
      // From here on the panel waits; onSalvageResult takes over when the answers are in or the
      // time is up.
      return;
    }
    // With no simulating world, each request is reported back on the spot without gold or
    // materials, so the batch still gets an entry for each and does not wait for the timeout.
    for (const salvage::SalvageBatchRequest& r : requests) s.reportBatchItem(id, 0, 0, {}, r.itemClassId, false);
    e.notifyUI();
  }

  void onSalvageResult() {
    SalvageOverlayStateManager& s = salvageOverlayStateManager();
    // Runs at each change of the overlay state, so it leaves unless a summary is waiting and the
    // panel is still open.
    if (!s.completedSummary || !_alive || !*_alive || !view().manager->isOpen(GamePanel::salvage)) return;
    // Copied before the batch is cleared, because the dialog is built from it afterwards.
    const SalvageBatchSummary summary = *s.completedSummary;
    _timeout.cancel();
    s.clearCompletedBatch();
    // The whole selection goes, failed items included; to try those again the player has to pick
    // them anew.
    setState([&] {
      _busy = false;
      _selection.clear();
    });
    // A tap beside the dialog does not dismiss it, so the player leaves through its button.
    showDialog(context(), [summary](BuildContext& c) { return summaryDialog(c, summary); },
               ModalOptions{.barrierDismissible = false});
  }

  // In the order of picking, with at most one entry per item.
  std::vector<Picked> _selection;
  bool _busy = false;
  engine::Timer _timeout;
  // Checked by the listener and watched weakly by the timeout, which thus can tell that the panel
  // has gone without touching it.
  std::shared_ptr<bool> _alive;
  // The builder gets a raw pointer to this, so it belongs to the state and lasts as long.
  std::unique_ptr<MergedListenable> _sources;
  ListenerId _listener = 0;
};

}  // namespace

std::unique_ptr<ViewStateBase> SalvagePanel::createState() const { return std::make_unique<SalvagePanelState>(); }

// Null while the panel is closed. The manager is handed to the view, which uses it to close itself
// and to check that it is still open before showing a summary.
V salvageOverlayPanel(TopOverlayStateManager& manager) {
  if (!manager.isOpen(GamePanel::salvage)) return nullptr;
  return make<SalvagePanel>(manager);
}

}  // namespace vorthune
