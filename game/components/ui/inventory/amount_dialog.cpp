/*
 * Asks how many items of a stack to take and gives the answer through a future. A maximum of 1 or
 * less is answered at once; otherwise the starting amount is clamped and a dialog opens. Slider,
 * minus and plus buttons and typed digits all write one shared value, which is read back as a
 * whole number for the readout and for the confirmed result. Confirm, Enter and Cancel end in the
 * same step, which stops the typing timer and hands the result to the callback that pops the
 * route.
 */
#include "components/ui/inventory/amount_dialog.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/ui/inventory/inventory_rules.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/focus.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

// Digits 0-9 and the keypad's 0-9.
std::optional<char> amountDigitOf(uint32_t keyval) {
  // Each range is shifted to '0', so keypad value 0xffb7 gives 0xffb7 - 0xffb0 = 7 and therefore
  // '7'.
  if (keyval >= 0x30 && keyval <= 0x39) return char('0' + (keyval - 0x30));
  if (keyval >= 0xffb0 && keyval <= 0xffb9) return char('0' + (keyval - 0xffb0));
  return std::nullopt;
}

// Holds the amount while the dialog is open. It relies on a maximum of at least 2, which
// showAmountSliderDialog ensures before building the view.
class AmountSliderDialogState : public ViewState<AmountSliderDialog> {
 public:
  void initState() override { _value = double(view().question.initial); }
  // The timer's callback captures this state, so it must not outlive it.
  void dispose() override { _typedTimer.cancel(); }

  V build(BuildContext&) override {
    const AmountQuestion& q = view().question;
    const int64_t amount = rounded();
    std::vector<V> content;
    TextOptions name;
    name.style = itemPanelText(14, palette::kParchment, 600);
    name.maxLines = 2;
    name.overflow = TextOverflow::ellipsis;
    content.push_back(text(L10n::render(q.itemName), name));
    if (q.hint) {
      content.push_back(sizedBox(0, 4));
      content.push_back(keyed("amount-slider-hint", text(L10n::render(*q.hint), itemPanelText(12, 0xFF9E9E9E))));
    }
    content.push_back(sizedBox(0, 10));
    content.push_back(keyed("amount-slider-value",
                            center(text(std::to_string(amount) + " / " + std::to_string(q.max),
                                        itemPanelText(28, palette::kGold, 800)))));
    content.push_back(sizedBox(0, 8));
    SliderOptions so;
    so.min = 1;
    so.max = double(q.max);
    // A range of 1..20 has 19 steps, which puts each stop on a whole number. The cap keeps the
    // count within int; for a maximum above 1,000,001 the stops fall between whole numbers and
    // rounded() settles the amount.
    so.divisions = int(std::min<int64_t>(q.max - 1, 1'000'000));
    so.label = std::to_string(amount);
    // Moving the slider drops the digits typed so far, so the next digit starts a new number
    // instead of extending the old one.
    so.onChanged = [this](double v) {
      setState([&] {
        _value = v;
        _typed.clear();
      });
    };
    ButtonOptions minusO, plusO;
    minusO.tooltip = L10n::render("Less");
    plusO.tooltip = L10n::render("More");
    content.push_back(row({keyed("amount-slider-minus", iconButton("remove", GameSfx::withClick([this] { nudge(-1); }), minusO)),
                           expanded(keyed("amount-slider", slider(_value, so))),
                           keyed("amount-slider-plus", iconButton("add", GameSfx::withClick([this] { nudge(1); }), plusO))},
                          FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center}));
    content.push_back(sizedBox(0, 14));
    ButtonOptions gold;
    gold.color = Color(palette::kGold);
    content.push_back(row({expanded(sizedBox(0, 0)),
                           keyed("amount-slider-cancel",
                                 outlinedButton(L10n::render("Cancel"), GameSfx::withClick([this] { finish(std::nullopt); }))),
                           sizedBox(10, 0),
                           keyed("amount-slider-confirm", filledButton(L10n::render(q.confirmLabel),
                                                                      GameSfx::withClick([this] { finish(rounded()); }),
                                                                      gold))}));
    BoxDecoration d;
    d.color = Color(palette::kCard);
    d.border = BorderSide{Color(palette::kGold), 1.5};
    d.borderRadius = 12;
    V body = column({text(L10n::render(q.title), itemPanelText(18, palette::kGold, 700)), sizedBox(0, 12),
                     column(std::move(content), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                            MainAxisSize::min})},
                    FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
    auto f = make<Focus>(keyed("amount-slider-dialog",
                               sizedBox(368, NAN, decoratedBox(d, padding(EdgeInsets::all(24), body)))),
                         &_focus);
    // Takes the keyboard as soon as the dialog appears, so digits and Enter work without a click
    // first.
    f->autofocus = true;
    f->onKeyEvent = [this](FocusNode&, const engine::KeyEvent& e) { return onKey(e); };
    return center(f);
  }

 private:
  // The one way the value becomes an amount: 7.5 rounds to 8, and the result stays within 1..max.
  int64_t rounded() const {
    return std::clamp<int64_t>(int64_t(std::llround(_value)), 1, view().question.max);
  }
  // Steps from the rounded amount, not the raw value: 7.4 counts as 7, so plus gives 8. At either
  // end the clamp leaves the amount where it is.
  void nudge(int64_t step) {
    setState([&] {
      _typed.clear();
      _value = double(std::clamp<int64_t>(rounded() + step, 1, view().question.max));
    });
  }
  // Runs after each change to the typed digits and restarts the pause from that key press. When
  // typedAmount gives nothing, the previous amount stays.
  void applyTyped() {
    _typedTimer.cancel();
    // A pause of a second starts a new number; emptied without a redraw.
    _typedTimer = engine::Executor::current().addTimer(engine::milliseconds(1000), [this] { _typed.clear(); });
    if (auto a = typedAmount(_typed, view().question.max)) setState([&] { _value = double(*a); });
  }
  // Acts on key presses only, so releasing a digit key does not enter it twice. Backspace counts
  // as handled even with nothing typed, while keys without a meaning here are passed on.
  KeyEventResult onKey(const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down) return KeyEventResult::ignored;
    if (auto digit = amountDigitOf(e.keyval)) {
      _typed.push_back(*digit);
      applyTyped();
      return KeyEventResult::handled;
    }
    if (e.keyval == keys::backspace.keyval) {
      if (!_typed.empty()) {
        _typed.pop_back();
        applyTyped();
      }
      return KeyEventResult::handled;
    }
    if (e.keyval == keys::enter.keyval || e.keyval == keys::numpadEnter.keyval) {
      finish(rounded());
      return KeyEventResult::handled;
    }
    return KeyEventResult::ignored;
  }
  // An empty result means cancelled. The timer stops before the callback, since the callback may
  // take the dialog down.
  void finish(std::optional<int64_t> result) {
    _typedTimer.cancel();
    if (view().onDone) view().onDone(result);
  }

  double _value = 1;
  std::string _typed;
  engine::Timer _typedTimer;
  FocusNode _focus{"amount-slider"};
};

}  // namespace

std::unique_ptr<ViewStateBase> AmountSliderDialog::createState() const {
  return std::make_unique<AmountSliderDialogState>();
}

// A plain function, not a coroutine: the question is copied into the builder.
engine::Future<std::optional<int64_t>> showAmountSliderDialog(BuildContext& context, AmountQuestion q) {
  using Amount = std::optional<int64_t>;
  // No amount to choose (nothing, or exactly one): answered without a dialog.
  if (q.max <= 1) return engine::Future<Amount>::value(amountWithoutDialog(q.max));
  // The maximum is at least 2 here, so the clamp has a valid range: with a maximum of 5, an
  // initial 0 becomes 1 and 9 becomes 5.
  q.initial = std::clamp<int64_t>(q.initial, 1, q.max);
  std::function<V(BuildContext&)> build = [q](BuildContext& c) -> V {
    return make<AmountSliderDialog>(q, [&c](std::optional<int64_t> r) {
      if (r) popRoute(c, *r);
      else popRoute(c);
    });
  };
  return showDialogFor<int64_t>(context, build);
}

}  // namespace vorthune::inventory_ui
