/*
 * Builds the widgets shared by the marketplace screens, from buttons, amounts and item headers to
 * dialogs, tabs and input fields. The free functions turn a spec or a few values into a view tree
 * and keep nothing between calls, so a change in data means building again. Small pure helpers
 * choose colours, format amounts, parse digits and clamp quantities, and the builders lay out
 * their results. The quantity field is the exception: its state object holds the text and hold
 * timers, while the number belongs to the caller, leaves through onChanged and returns as a new
 * value.
 */
#include "components/ui/marketplace/market_controls.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/ui/coin_icons.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using namespace market_colours;

uint32_t marketToneColour(MarketButtonTone tone) {
  switch (tone) {
    case MarketButtonTone::primary: return kGold;
    case MarketButtonTone::secondary: return 0xFFA89880;
    case MarketButtonTone::buy: return kBuy;
    case MarketButtonTone::sell: return kSell;
    case MarketButtonTone::danger: return kRed;
  }
  // Reached just for a value outside the listed tones. With no default label in the switch,
  // compilers can warn when a newly added tone has no case.
  return kGold;
}

TextStyle MarketStyle::plain(double size, uint32_t colour, int weight) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = Color(colour);
  return s;
}
TextStyle MarketStyle::price(double size) { return plain(size, 0xFFF2DFA8, 600); }
TextStyle MarketStyle::numeric(double size) { return plain(size, 0xFFE8E0D0, 500); }
TextStyle MarketStyle::columnLabel() {
  TextStyle s = plain(10, 0xFFB89A5C, 700);
  s.letterSpacing = 1.2;
  return s;
}

V marketText(const std::string& s, TextStyle style, int lines, TextAlign align) {
  auto t = make<GameUiText>(s, true, std::move(style));
  t->maxLines = lines;
  // Wrapping is on just when more than one line is allowed. A single-line text stays on its line
  // and ends in an ellipsis when it runs out of room.
  t->softWrap = lines > 1;
  t->overflow = TextOverflow::ellipsis;
  t->textAlign = align;
  return t;
}

// ---------------------------------------------------------------- buttons

V marketButton(MarketButtonSpec spec) {
  const Color c(marketToneColour(spec.tone));
  // The callback doubles as the enabled flag: an empty onTap gives a dimmed button that takes no
  // input, so callers disable a button by leaving the callback out.
  const bool enabled = bool(spec.onTap);
  const double h = spec.compact ? 28 : 36, fs = spec.compact ? 11.5 : 13;
  std::vector<V> content;
  if (!spec.icon.empty()) {
    content.push_back(icon(spec.icon, spec.compact ? 14 : 17, c));
    // The gap is added when both icon and label exist, so an icon-only button stays centred.
    if (!spec.label.empty()) content.push_back(sizedBox(6, 0));
  }
  if (!spec.label.empty()) {
    V label = marketText(spec.label, MarketStyle::plain(fs, c.value, 700), 1, TextAlign::center);
    // An expanded button fills its row, so the label is made flexible and can shrink to an
    // ellipsis beside the icon. Otherwise the row hugs its content and the label keeps its natural
    // width.
    content.push_back(spec.expand ? flexible(label) : label);
  }
  BoxDecoration d;
  d.color = c.withOpacity(0.16);
  d.border = BorderSide{c.withOpacity(0.7), 1};
  d.borderRadius = 6;
  V face = container({.height = h, .padding = EdgeInsets::symmetric(spec.compact ? 8 : 14, 0), .decoration = d},
                     row(std::move(content), {MainAxisAlignment::center, CrossAxisAlignment::center,
                                              spec.expand ? MainAxisSize::max : MainAxisSize::min}));
  if (!enabled) face = ignorePointer(opacity(0.4, face));
  else face = tapTarget(face, GameSfx::withClick(spec.onTap));
  // Wrapped last, outside the ignorePointer layer, so enabled and disabled buttons both carry the
  // tooltip.
  if (spec.tooltip) face = tooltip(L10n::render(*spec.tooltip), face);
  return face;
}

// ---------------------------------------------------------------- amounts

MarketAmountText marketGoldAmountText(std::optional<int64_t> amount, bool compact) {
  // No amount is different from zero: nullopt shows a dash, while 0 goes through the formatter
  // like other numbers.
  if (!amount) return {"-", ""};
  if (!compact) return {formatExactCurrency(*amount), ""};
  // A compact figure loses digits, so the exact one travels along as the tooltip. The non-compact
  // branch leaves the tooltip empty, which the amount widgets read as "add no tooltip".
  return {formatCompactCurrency(*amount), formatExactCurrency(*amount) + " gold"};
}

MarketAmountText marketVyreAmountText(int64_t amount, bool compact) {
  if (!compact) return {formatExactCurrency(amount), ""};
  return {formatCompactCurrency(amount), formatExactCurrency(amount) + " Vyre Coins"};
}

V marketGoldIcon(double size) { return make<GoldCoinIcon>(size); }

V marketGoldAmount(std::optional<int64_t> amount, std::optional<TextStyle> style, double iconSize, bool compact) {
  const MarketAmountText t = marketGoldAmountText(amount, compact);
  // A missing amount gets muted text and no coin, and returns before the tooltip check.
  if (!amount) return text(t.text, style.value_or(MarketStyle::plain(12, kMuted)));
  // Scaling down keeps the digits of a long amount readable as a whole in a narrow cell, where an
  // ellipsis would hide part of the number. It does not enlarge short amounts, and right alignment
  // keeps columns of figures flush.
  V r = fittedBox(row({marketGoldIcon(iconSize), sizedBox(4, 0), text(t.text, style.value_or(MarketStyle::price()))},
                      {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                  BoxFit::scaleDown, Alignment::centerRight());
  return t.tooltip.empty() ? r : tooltip(L10n::render(t.tooltip), r);
}

V marketVyreAmount(int64_t amount, double coinSize, bool animate, bool compact) {
  const MarketAmountText t = marketVyreAmountText(amount, compact);
  TextStyle s = MarketStyle::price();
  s.color = Color(kVyre);
  V r = row({make<VyreCoinAnimation>(coinSize, animate), sizedBox(4, 0), text(t.text, s)},
            {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
  return t.tooltip.empty() ? r : tooltip(L10n::render(t.tooltip), r);
}

V marketSideBadge(MarketplaceSide side) {
  const bool sell = side == MarketplaceSide::sell;
  const Color c(sell ? kSell : kBuy);
  BoxDecoration d;
  d.color = c.withOpacity(0.15);
  d.borderRadius = 3;
  return container({.padding = EdgeInsets::symmetric(5, 1), .decoration = d},
                   text(sell ? "SELL" : "BUY", MarketStyle::plain(9.5, c.value, 800)));
}

V marketTag(const std::string& label, uint32_t colour) {
  const Color c(colour);
  BoxDecoration d;
  d.color = c.withOpacity(0.12);
  d.border = BorderSide{c.withOpacity(0.45), 1};
  d.borderRadius = 4;
  return container({.padding = EdgeInsets::symmetric(5, 1), .decoration = d},
                   marketText(label, MarketStyle::plain(10, colour, 600)));
}

namespace {
std::string upper(std::string s) {
  // The cast matters: toupper has undefined behaviour for negative values, which a plain char can
  // hold for non-ASCII bytes. The loop works byte by byte, so it does not handle multi-byte UTF-8
  // letters as characters.
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
}  // namespace

V marketSectionHeader(const std::string& title, uint32_t colour, V trailing, const std::string& iconName) {
  const Color c(colour);
  std::vector<V> parts;
  if (!iconName.empty()) parts.push_back(padding(EdgeInsets::only(0, 0, 6, 0), icon(iconName, 14, c)));
  TextStyle s = MarketStyle::plain(11, colour, 700);
  s.letterSpacing = 1.4;
  // Upper-casing comes before rendering, so L10n::render receives the upper-case form of the
  // title.
  parts.push_back(text(L10n::render(upper(title)), s));
  BoxDecoration line;
  line.gradient = Gradient::linear(Alignment::centerLeft(), Alignment::centerRight(),
                                   {c.withOpacity(0.6), c.withOpacity(0)});
  // The fading one-pixel rule takes the width left over by the title, which also pushes the
  // trailing view to the far edge.
  parts.push_back(expanded(padding(EdgeInsets::symmetric(8, 0), sizedBox(kInfinity, 1, decoratedBox(line)))));
  if (trailing) parts.push_back(trailing);
  return padding(EdgeInsets::symmetric(0, 6), row(std::move(parts)));
}

// The content sits in a scroll view, so a panel too short for the icon and both texts scrolls. The
// message is capped at 320 wide to keep its lines short on broad panels.
V marketEmptyState(const std::string& iconName, const std::string& title, const std::string& message) {
  return center(scrollView(padding(
      EdgeInsets::all(16),
      column({icon(iconName, 44, Color(kGold).withOpacity(0.45)), sizedBox(0, 10),
              marketText(title, MarketStyle::plain(15, kInk, 700), 2, TextAlign::center), sizedBox(0, 6),
              maxWidth(320, marketText(message, MarketStyle::plain(12, kMuted), 4, TextAlign::center))},
             {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}))));
}

// ---------------------------------------------------------------- goods

V marketItemIcon(const MarketplaceItemKey& key, double size, bool animate) {
  // Coins have no item sprite. Their animation is built at 32 and fitted into the requested size;
  // animate affects this branch alone.
  if (key.kind == MarketplaceCommodityKind::vyreCoins)
    return sizedBox(size, size, fittedBox(make<VyreCoinAnimation>(32, animate)));
  ItemIconOptions o;
  o.enhanceLevel = key.enhanceLevel;
  o.materialTier = key.materialTier;
  // An empty element name leaves elementGlow at its default and skips the name lookup.
  if (!key.element().empty()) o.elementGlow = damage_element::fromName(key.element());
  return sizedBox(size, size, ItemSprites::icon(key.itemClassId, o));
}

V marketFramedIcon(const MarketplaceItemKey& key, double size, bool animate, bool plain) {
  // Plain suppresses the glow even for an item that has one, so the neutral border below is used.
  // The later test asks whether a colour is present, not whether it is non-zero.
  const std::optional<uint32_t> glow = plain ? std::nullopt : MarketItemVisuals::glow(key);
  BoxDecoration d;
  d.color = Color(0xFF17120E);
  d.borderRadius = 6;
  if (glow) {
    d.border = BorderSide{Color(*glow).withOpacity(0.85), 1.5};
    d.shadows.push_back(BoxShadow{Color(*glow).withOpacity(0.35), {0, 0}, 6, 0});
  } else {
    d.border = BorderSide{Color(0xFF4A3F33), 1};
  }
  // The inner size matches the padding: 0.12 on both sides leaves 0.76. At size 52 that is 6.24 +
  // 39.52 + 6.24 = 52, so change the two factors together.
  return container({.width = size, .height = size, .padding = EdgeInsets::all(size * 0.12), .decoration = d},
                   marketItemIcon(key, size * 0.76, animate));
}

V marketItemHeader(const MarketplaceItemKey& key, V lineUnderName, std::optional<MarketplaceSide> side) {
  std::vector<V> right;
  V name = marketText(MarketItemVisuals::name(key), MarketStyle::plain(15, kInk, 700), 2);
  // The name is flexible beside the badge so that a long one wraps within the remaining width
  // instead of pushing past it.
  if (side) right.push_back(row({marketSideBadge(*side), sizedBox(6, 0), flexible(name)}));
  else right.push_back(name);
  const auto tags = MarketItemVisuals::tags(key);
  if (!tags.empty()) {
    std::vector<V> chips;
    for (const auto& t : tags) chips.push_back(marketTag(t.label, t.colour));
    right.push_back(padding(EdgeInsets::only(0, 4, 0, 0), wrap(std::move(chips), WrapOptions{.spacing = 4, .runSpacing = 4})));
  }
  if (lineUnderName) right.push_back(padding(EdgeInsets::only(0, 4, 0, 0), lineUnderName));
  return row({marketFramedIcon(key, 52, true), sizedBox(12, 0),
              expanded(column(std::move(right), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))});
}

// Allows one dot per 4 units of width, so 130 gives 32. The clamp turns negative room into 0 and
// caps very wide rows at 200. Callers must pass a finite value, because converting infinity to int
// is undefined.
int marketLeaderDots(double room) { return std::clamp(int(std::floor(room / 4)), 0, 200); }

V marketLedgerLine(const std::string& label, V amount, bool emphasised) {
  // The builder runs at layout time, after this function has returned, so it captures label and
  // amount by value.
  return layoutBuilder([label, amount, emphasised](BuildContext&, const Constraints& c) -> V {
    const double w = c.maxWidth;
    const bool bounded = std::isfinite(w);
    V l = marketText(label, MarketStyle::plain(12.5, emphasised ? kInk : kMuted, emphasised ? 700 : 500));
    if (bounded) l = maxWidth(0.55 * w, l);
    // Label and amount are capped so that neither can crowd out the other. At width 400 the label
    // gets at most 220 and the amount 164, leaving at least 16 for the leader, of which 8 is
    // padding. Below about 36 the formula turns negative, hence the max with 0.
    V a = bounded ? maxWidth(std::max(0.0, 0.45 * w - 16), amount) : amount;
    // A second layout builder is needed because the dot count depends on the space left once label
    // and amount have taken theirs. With unbounded width it draws no dots, and clipRect cuts off
    // dots that come out wider than 4 units.
    V leader = layoutBuilder([](BuildContext&, const Constraints& lc) -> V {
      const int n = std::isfinite(lc.maxWidth) ? marketLeaderDots(lc.maxWidth) : 0;
      return clipRect(text(std::string(size_t(n), '.'), MarketStyle::plain(11, 0xFF5A4E40)));
    });
    return padding(EdgeInsets::symmetric(0, 3), row({l, expanded(padding(EdgeInsets::symmetric(4, 0), leader)), a}));
  });
}

V marketNoticeBanner(const std::string& msg, bool isError, std::function<void()> onDismiss) {
  const Color c(isError ? kRed : kBuy);
  BoxDecoration d;
  d.color = c.withOpacity(0.14);
  d.borderRadius = 4;
  return keyed("market-notice",
               decoratedBox(d, row({sizedBox(3, 36, coloredBox(c)), sizedBox(8, 0),
                                    icon(isError ? "error" : "check", 16, c), sizedBox(8, 0),
                                    expanded(padding(EdgeInsets::symmetric(0, 6),
                                                     marketText(msg, MarketStyle::plain(12.5, kInk, 600), 3))),
                                    tooltip(L10n::render("Dismiss"),
                                            keyed("market-notice-dismiss",
                                                  tapTarget(padding(EdgeInsets::all(6), icon("close", 14, c)),
                                                            GameSfx::withClick(std::move(onDismiss)))))})));
}

V marketDialogFrame(MarketDialogSpec spec) {
  const Color accent(spec.accent);
  BoxDecoration d;
  d.color = Color(0xFA1A1511);
  d.border = BorderSide{accent.withOpacity(0.6), 1};
  d.borderRadius = 10;
  V top = container({.padding = EdgeInsets::symmetric(16, 12), .color = accent.withOpacity(0.12)},
                    row({icon(spec.icon, 20, accent), sizedBox(10, 0),
                         expanded(marketText(spec.title, MarketStyle::plain(16, spec.accent, 700)))}));
  V bottom = padding(EdgeInsets::all(12), wrap(std::move(spec.actions), WrapOptions{.spacing = 8, .runSpacing = 8,
                                                                                     .alignment = WrapAlignment::end}));
  // Title and actions stay outside the scroll view, so a long body scrolls between them while both
  // remain visible. Shrink-wrapping, together with the minimum-size column, lets a short dialog
  // hug its content.
  return center(padding(
      EdgeInsets::all(24),
      maxWidth(spec.maxWidth,
               decoratedBox(d, column({top,
                                       flexible(scrollView(padding(EdgeInsets::all(16), spec.body), nullptr,
                                                           ScrollOptions{.shrinkWrap = true})),
                                       bottom},
                                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})))));
}

// ---------------------------------------------------------------- tabs

std::string marketBadgeText(int64_t count) {
  // An empty string means "no badge", and the tab bar skips the pill for it. Zero and negative
  // counts give that, 99 gives "99" and 100 gives "99+".
  if (count <= 0) return "";
  return count > 99 ? "99+" : std::to_string(count);
}

V marketTabBar(std::vector<MarketTabSpec> tabs, int selectedIndex, std::function<void(int)> onSelect, bool compact) {
  std::vector<V> cells;
  for (int i = 0; i < int(tabs.size()); ++i) {
    // An index that matches no tab leaves the whole bar unselected.
    const bool sel = i == selectedIndex;
    const Color c(sel ? kGold : kMuted);
    std::vector<V> content{icon(tabs[i].icon, 17, c)};
    // In compact mode just the selected tab shows its label, and the others shrink to the icon
    // plus a possible badge.
    if (!compact || sel) {
      content.push_back(sizedBox(6, 0));
      content.push_back(flexible(marketText(tabs[i].label, MarketStyle::plain(13, c.value, sel ? 700 : 500))));
    }
    if (const std::string b = marketBadgeText(tabs[i].badge); !b.empty()) {
      BoxDecoration pill;
      pill.color = Color(0xFFC8362E);
      pill.borderRadius = 8;
      content.push_back(sizedBox(6, 0));
      content.push_back(keyed("market-tab-badge-" + std::to_string(i),
                              container({.padding = EdgeInsets::symmetric(5, 1), .decoration = pill},
                                        text(b, MarketStyle::plain(10, 0xFFFFFFFF, 700)))));
    }
    BoxDecoration d;
    if (sel) d.color = Color(kGold).withOpacity(0.10);
    // The two-unit strip at the bottom is present in unselected tabs too, just empty, so icons and
    // labels do not shift when the selection moves.
    V cell = column({expanded(center(row(std::move(content), {MainAxisAlignment::center, CrossAxisAlignment::center,
                                                               MainAxisSize::min}))),
                     sizedBox(kInfinity, 2, sel ? coloredBox(Color(kGold)) : emptyBox())},
                    {MainAxisAlignment::start, CrossAxisAlignment::stretch});
    // The index is captured by value because the tap comes long after the loop has ended. Tapping
    // the selected tab calls onSelect as well, so the receiver must tolerate a repeat.
    auto tap = onSelect ? std::function<void()>([onSelect, i] { onSelect(i); }) : nullptr;
    cells.push_back(expanded(keyed("market-tab-" + std::to_string(i),
                                   tapTarget(decoratedBox(d, cell), GameSfx::withClick(tap)))));
  }
  return sizedBox(kInfinity, compact ? 38 : 46, row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
}

// ---------------------------------------------------------------- fields

int64_t marketReadNumber(const std::string& s) {
  // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
  // Longer or empty input reads as 0.
  if (s.empty() || s.size() > 18) return 0;
  int64_t n = 0;
  for (char ch : s) {
    // One non-digit rejects the whole string: "12a" and "-5" both give 0, while "007" gives 7.
    // Callers cannot tell invalid input from a real zero.
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

V marketTextField(MarketTextFieldSpec spec) {
  TextFieldOptions o;
  o.hint = spec.hint.empty() ? "" : L10n::render(spec.hint);
  o.digitsOnly = spec.numeric;
  // The length limit is passed on for numeric fields with a positive maxLength; otherwise the
  // option keeps its default.
  if (spec.numeric && spec.maxLength > 0) o.maxLength = spec.maxLength;
  o.onChanged = spec.onChanged;
  o.style = MarketStyle::numeric(14);
  V field = textField(spec.controller, o);
  if (spec.centred) field = center(field);
  std::vector<V> parts;
  if (spec.prefix) parts.push_back(padding(EdgeInsets::only(8, 0, 4, 0), spec.prefix));
  parts.push_back(expanded(field));
  if (spec.suffix) parts.push_back(padding(EdgeInsets::only(4, 0, 8, 0), spec.suffix));
  V r = row(std::move(parts));
  return spec.key.empty() ? r : keyed(spec.key, r);
}

int64_t MarketQuantityField::stepped(int64_t value, int64_t max, int delta) {
  // A cap of at least 1 keeps the clamp bounds in order, which std::clamp requires. With max 0 the
  // result is 1; with value 5, max 3 and delta +1 it is 3.
  const int64_t cap = max > 0 ? max : 1;
  return std::clamp<int64_t>(value + delta, 1, cap);
}

namespace {

// Keeps no copy of the quantity. Typing, stepping and Max report a number through onChanged, and
// the display follows once the owner supplies the new value.
class MarketQuantityFieldState : public ViewState<MarketQuantityField> {
 public:
  void initState() override { _controller.setText(std::to_string(view().value)); }
  void didUpdateView(const MarketQuantityField&) override {
    // Compares numbers rather than text, so typing "007" for 7 is left alone and the text is not
    // rewritten under the user. If the owner answers with a different value, such as a clamped
    // one, the text is replaced.
    if (marketReadNumber(_controller.text()) != view().value) _controller.setText(std::to_string(view().value));
  }
  // The timer callbacks hold a raw this pointer, so they must be cancelled before the state goes
  // away.
  void dispose() override { stop(); }

  V build(BuildContext&) override {
    const MarketQuantityField& v = view();
    const bool minus = v.value > 1, plus = v.value < v.max;
    V field = marketTextField({.controller = &_controller,
                               .onChanged =
                                   [this](const std::string& s) {
                                     // Typed numbers go out unclamped: an emptied field reports 0,
                                     // and a figure above max is passed as it is. The receiver has
                                     // to apply the limits.
                                     if (auto f = view().onChanged) f(marketReadNumber(s));
                                   },
                               .numeric = true,
                               .maxLength = 10,
                               .centred = true,
                               .key = v.fieldKey});
    std::function<void()> toMax;
    // Also offered when the value lies above max, where it brings the quantity down. Left empty
    // otherwise, which disables the button. The callback reads view() when tapped, so it uses the
    // current limit.
    if (v.max >= 1 && v.value != v.max) toMax = [this] {
      if (auto f = view().onChanged) f(view().max);
    };
    return row({keyed("market-qty-minus", stepper("minus", minus, -1)), expanded(field),
                keyed("market-qty-plus", stepper("plus", plus, +1)), sizedBox(6, 0),
                keyed("market-qty-max", marketButton({.label = "Max", .onTap = toMax,
                                                      .tone = MarketButtonTone::secondary, .compact = true}))});
  }

 private:
  V stepper(const char* iconName, bool enabled, int delta) {
    V face = padding(EdgeInsets::all(6), icon(iconName, 20, Color(enabled ? kGold : kMuted)));
    PointerCallbacks cb;
    if (enabled) cb.onDown = [this, delta](const engine::PointerEvent&, Offset) { startHold(delta); };
    // Release and cancel stay connected even when the stepper is disabled. A hold that reaches the
    // limit disables its own button on rebuild, and the release must still stop the timers.
    cb.onUp = [this](const engine::PointerEvent&, Offset) { stop(); };
    cb.onCancel = [this](const engine::PointerEvent&, Offset) { stop(); };
    return pointerListener(face, cb, HitBehavior::opaque);
  }
  void step(int delta) {
    // Reads the view afresh on each step, so a held button continues from the value the owner last
    // supplied. At a limit the step changes nothing and returns without sound or callback.
    const int64_t next = MarketQuantityField::stepped(view().value, view().max, delta);
    if (next == view().value) return;
    GameSfx::sliderTick();
    if (auto f = view().onChanged) f(next);
  }
  void startHold(int delta) {
    // The first step happens on press, so a short tap counts once. Clearing old timers before
    // starting a new one keeps two holds from running together.
    step(delta);
    stop();
    _hold = engine::Executor::current().addTimer(engine::milliseconds(MarketQuantityField::kHoldDelayMs), [this, delta] {
      // The one-shot delay has fired, so its handle is cleared and the periodic timer takes over
      // until stop() is called.
      _hold = {};
      _repeat = engine::Executor::current().addPeriodicTimer(engine::milliseconds(MarketQuantityField::kRepeatMs),
                                                             [this, delta] {
                                                               // Guards against a tick arriving after the view has
                                                               // left the tree, where step() would have no view to
                                                               // work on.
                                                               if (!mounted()) return stop();
                                                               step(delta);
                                                             });
    });
  }
  // Cancels both phases, since a release can come during the initial delay or while repeating. It
  // is also called when neither timer is running.
  void stop() {
    _hold.cancel();
    _repeat.cancel();
    _hold = {};
    _repeat = {};
  }
  // Passed to the text field by pointer, so it lives in the state and keeps the typed text across
  // rebuilds.
  TextEditingController _controller;
  engine::Timer _hold, _repeat;
};

}  // namespace

std::unique_ptr<ViewStateBase> MarketQuantityField::createState() const {
  return std::make_unique<MarketQuantityFieldState>();
}

}  // namespace vorthune
