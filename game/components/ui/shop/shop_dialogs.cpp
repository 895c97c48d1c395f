// The shop's dialogs: the quantity dialog with its hold-to-repeat steps and
// the wand element picker.
#include "components/ui/shop/shop_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/shop_purchase_correlator.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/coin_icons.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/shop/shop_sell_view.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/items/wand_infusion.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_shop.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
namespace palette = inventory_ui::palette;

// ---------------------------------------------------------------- hold to repeat

namespace {

// Steps once on press and then repeats while the pointer stays down. The state object owns both
// timers, so they carry on across the rebuilds that each step causes.
class HoldStepButtonState : public ViewState<HoldStepButton> {
 public:
  V build(BuildContext&) override {
    const Color c(view().enabled ? palette::kGold : palette::kMuted);
    V face = padding(EdgeInsets::all(8), icon(view().icon, 28, c));
    // A disabled button has no pointer listener, so it may not hear the release of a press that
    // began while it was enabled. The check in tick() ends the repeat in that case.
    if (!view().enabled) return face;
    PointerCallbacks cb;
    cb.onDown = [this](const engine::PointerEvent&, Offset) { tapDown(); };
    cb.onUp = [this](const engine::PointerEvent&, Offset) { stopRepeat(); };
    // A cancelled pointer sends no release, so it has to stop the timers as well.
    cb.onCancel = [this](const engine::PointerEvent&, Offset) { stopRepeat(); };
    return pointerListener(face, cb, HitBehavior::opaque);
  }
  void didUpdateView(const HoldStepButton&) override {
    // A button turned off mid-hold stops at its next tick; nothing to do now.
  }
  // The timer callbacks hold `this`, so they must not outlive the state.
  void dispose() override { stopRepeat(); }

 private:
  void tapDown() {
    if (!view().enabled) return;
    GameSfx::sliderTick();
    // The callback is copied before the call, so it stays alive while it runs even if the step
    // replaces the view that held it.
    if (auto s = view().step) s();
    // Ends a hold that is still running, for example from a second finger, before a new one
    // starts; otherwise two repeats could run at once.
    stopRepeat();
    // A press shorter than 400 ms gives exactly one step. After that the periodic timer steps
    // every 80 ms, about 12 times a second.
    _delay = engine::Executor::current().addTimer(engine::milliseconds(400), [this] {
      _delay = {};
      _repeat = engine::Executor::current().addPeriodicTimer(engine::milliseconds(80), [this] { tick(); });
    });
  }
  void tick() {
    // Read anew: the dialog rebuilds the button after every step.
    if (!view().enabled) {
      stopRepeat();
      return;
    }
    GameSfx::sliderTick();
    if (auto s = view().step) s();
  }
  // Also runs with empty handles, such as on dispose without a press. Both timers are cleared
  // because a release can come during the delay or during the repeat.
  void stopRepeat() {
    _delay.cancel();
    _repeat.cancel();
    _delay = {};
    _repeat = {};
  }
  engine::Timer _delay, _repeat;
};

}  // namespace

std::unique_ptr<ViewStateBase> HoldStepButton::createState() const { return std::make_unique<HoldStepButtonState>(); }

// ---------------------------------------------------------------- quantity dialog

int64_t BuyQuantityQuestion::maxAffordable() const {
  // offer.count is the number of units in one purchase, so the result is a number of packs.
  return maxBuyQuantity(balance, bagRows, freeSlots, offer.itemId, offer.count, offer.price);
}

namespace {

// Holds the picked quantity, which counts purchases and not units: with packs of 5 at 20 gold, a
// quantity of 3 buys 15 units for 60 gold. The limit is worked out from the question again on each
// build and each step.
class BuyQuantityDialogState : public ViewState<BuyQuantityDialog> {
 public:
  V build(BuildContext& c) override {
    const BuyQuantityQuestion& q = view().question;
    const int64_t max = q.maxAffordable();
    const ItemData* def = ItemImport::byId(q.offer.itemId);
    // Runes name their charges even for a single one, as in " (1 charge)"; other items mention a
    // pack only from 2 units up.
    std::string pack;
    if (def && def->row.kind == ItemKind::rune) {
      if (auto l = shopOfferCountLabel(q.offer.count, def)) pack = " (" + *l + ")";
    } else if (q.offer.count >= 2) {
      pack = " (pack of " + std::to_string(q.offer.count) + ")";
    }
    const bool coins = q.currency == ShopCurrency::vyreCoins;
    V price = coins ? vyreCoinAmountLabel(formatExactCurrency(q.offer.price) + " each" + pack, inventory_ui::itemPanelText(14, palette::kParchment, 500),
                                          18, false)
                    : shopTextLine(formatExactCurrency(q.offer.price) + " gold each" + pack, 14, palette::kParchment);
    // Minus goes dead at 1 and plus at the limit. During a hold this is what ends the repeat: the
    // step that reaches the limit rebuilds the button as disabled, and its next tick stops. With a
    // limit of 0 both are off.
    auto stepper = row({keyed("shop-qty-minus", make<HoldStepButton>("remove", _qty > 1, [this] { step(-1); })),
                        sizedBox(56, 0, center(keyed("shop-qty-value", shopTextLine(std::to_string(_qty), 22, palette::kInk, 700)))),
                        keyed("shop-qty-plus", make<HoldStepButton>("add", _qty < max, [this] { step(1); }))},
                       FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::max});
    const std::string maxLabel = "Max (" + std::to_string(max < 1 ? 0 : max) + ")";
    ButtonOptions mo;
    mo.kind = ButtonKind::text;
    mo.label = L10n::render(maxLabel);
    mo.color = Color(max >= 1 ? palette::kGold : palette::kMuted);
    // Without a handler the Max button stays visible but does nothing, in the muted colour.
    if (max >= 1) mo.onPressed = GameSfx::withClick([this] { setMax(); });
    // The quantity never drops below 1, so the total shows the price of one purchase even when the
    // player can afford none.
    const std::string total = formatExactCurrency(q.offer.price * _qty);
    // A balance below 1 is left out of the line. The total is written exactly, the balance in
    // compact form.
    const std::string available = q.balance >= 1 ? " - " + formatCompactCurrency(q.balance) + " available" : "";
    V totalLine = coins ? row({shopTextLine("Total ", 14, palette::kInk), vyreCoinAmountLabel(total + available, inventory_ui::itemPanelText(14, palette::kInk, 500), 18, false)},
                              FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})
                        : shopTextLine("Total " + total + " gold" + available, 14, palette::kInk);
    DialogFrame f;
    f.title = L10n::render("Buy " + q.itemName);
    f.maxWidth = 380;
    f.content = {scrollView(column({keyed("shop-qty-price", price), sizedBox(0, 12), stepper, sizedBox(0, 8),
                                    keyed("shop-qty-max", center(button(mo))), sizedBox(0, 8),
                                    keyed("shop-qty-total", totalLine)},
                                   FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
                            nullptr, ScrollOptions{.shrinkWrap = true})};
    auto done = view().onDone;
    std::function<void()> buy;
    // The quantity is read at the click, not at build time. If nothing can be bought, `buy` stays
    // empty and the button gets no action.
    if (max >= 1) buy = GameSfx::withClick([done, this] { if (done) done(_qty); });
    f.actions = {keyed("shop-qty-cancel", textButton(L10n::render("Cancel"), GameSfx::withClick([done] {
                                                       if (done) done(std::nullopt);
                                                     }))),
                 keyed("shop-qty-buy", filledButton(L10n::render("Buy"), buy))};
    return keyed("shop-qty-dialog", dialogFrame(c, std::move(f)));
  }

 private:
  // Moves the quantity within 1 and the limit, and rebuilds only on a real change.
  void step(int64_t delta) {
    // std::clamp requires the upper bound to be no lower than the lower one, so a limit of 0 is
    // raised to 1 here.
    const int64_t upper = std::max<int64_t>(1, view().question.maxAffordable());
    const int64_t next = std::clamp(_qty + delta, int64_t(1), upper);
    if (next != _qty) setState([&] { _qty = next; });
  }
  void setMax() {
    const int64_t m = view().question.maxAffordable();
    // A limit of 0 leaves the quantity alone, which keeps it at 1 or more.
    if (m > 0) setState([&] { _qty = m; });
  }
  int64_t _qty = 1;
};

}  // namespace

std::unique_ptr<ViewStateBase> BuyQuantityDialog::createState() const {
  return std::make_unique<BuyQuantityDialogState>();
}

// The future yields the chosen number of purchases, or none when the player cancels. The question
// is captured by value, as the dialog is built again after this function has returned; its balance
// and bag rows therefore stay as they were at opening.
engine::Future<std::optional<int64_t>> showBuyQuantityDialog(BuildContext& c, BuyQuantityQuestion q) {
  return showDialogFor<int64_t>(c, [q](BuildContext& dc) -> V {
    // Both buttons end here: a number closes the route with a result, none closes it without one.
    return make<BuyQuantityDialog>(q, [&dc](std::optional<int64_t> n) {
      if (n) popRoute(dc, *n);
      else popRoute(dc);
    });
  });
}

// ---------------------------------------------------------------- wand elements

engine::Future<std::optional<std::string>> showWandElementPicker(BuildContext& c, const std::string& wandName) {
  // `name` is the value handed back to the caller and the key for the colour; `label` is only what
  // the player reads.
  struct Element {
    const char* name;
    const char* label;
  };
  static constexpr Element kElements[] = {{"blood", "Blood"}, {"fire", "Fire"},           {"ice", "Ice"},
                                          {"lightning", "Lightning"}, {"earth", "Earth"}, {"death", "Death"}};
  ModalOptions mo;
  // The first byte is the alpha: 0xCC is 204 of 255, so the barrier covers the game at 80%.
  mo.barrierColor = Color(0xCC0C0908);
  return showDialogFor<std::string>(
      c,
      [wandName](BuildContext& dc) -> V {
        std::vector<V> buttons;
        for (const Element& e : kElements) {
          // Fill, border, dot and text all derive from this one colour and differ only in opacity.
          const Color col(inventory_ui::wandElementColour(e.name));
          BoxDecoration d;
          d.color = col.withOpacity(0.16);
          d.border = BorderSide{col.withOpacity(0.85), 1};
          d.borderRadius = 12;
          BoxDecoration dot;
          dot.color = col;
          // Half of the 10 px side, which makes the square a round dot.
          dot.borderRadius = 5;
          V pill = sizedBox(NAN, 36, decoratedBox(d, padding(EdgeInsets::symmetric(12, 0),
                                                              row({sizedBox(10, 10, decoratedBox(dot)), sizedBox(7, 0),
                                                                   shopTextLine(e.label, 13, col.value)},
                                                                  FlexOptions{MainAxisAlignment::start,
                                                                              CrossAxisAlignment::center,
                                                                              MainAxisSize::min}))));
          // An owned string gives popRoute the same type the dialog was opened for, std::string,
          // where e.name would pass a const char*. The tap handler keeps its own copy.
          const std::string name = e.name;
          // A tap on a pill answers at once; there is no separate confirm step.
          buttons.push_back(keyed("wand-element-" + name,
                                  tapTarget(pill, GameSfx::withClick([&dc, name] { popRoute(dc, name); }), 12)));
        }
        DialogFrame f;
        f.title = L10n::render("Choose an element");
        f.background = Color(0xFF1F1814);
        f.maxWidth = 360;
        WrapOptions w;
        w.spacing = 8;
        w.runSpacing = 8;
        f.content = {sizedBox(320, NAN, column({shopTextLine(wandName, 14, palette::kInk, 600, 2), sizedBox(0, 10),
                                                 wrap(std::move(buttons), w)},
                                                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start,
                                                            MainAxisSize::min}))};
        // Closes without a value, so the caller receives none and can tell a cancel from a choice.
        f.actions = {keyed("wand-element-cancel",
                           outlinedButton(L10n::render("Cancel"), GameSfx::withClick([&dc] { popRoute(dc); })))};
        return keyed("wand-element-picker", dialogFrame(dc, std::move(f)));
      },
      mo);
}

}  // namespace vorthune
