/*
 * Builds the trade window and the invitation strip anew from playerTradeState on each of its
 * notifications, keeping no trade data in the views themselves. Taps go back as calls on that
 * state: toggling a bag item, confirming, cancelling or answering an invitation. Gold takes a
 * longer path: goldRow opens a dialog, the dialog closes with the number from readGoldOffer, and
 * only then is the amount submitted. The own bag column also listens to the equipment notifier, so
 * it follows bag changes that leave the trade untouched.
 */
#include "components/ui/trade/player_trade_panel.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/ui/trade/player_trade.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/protocol/crafted_item_data.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kTradeGold{0xFFD4A84B};
constexpr Color kTradeInk{0xFFEDE3D0};
constexpr Color kTradeMuted{0xFF8A7A66};
constexpr Color kTradeBrown{0xFF6B5340};
// The card is 360 wide with padding 10, and a gap of 10 parts the columns, so each gets about 165.
// Four slots need 4*36 + 3*4 = 156 and fit on a line; a fifth would need 196 and wraps.
constexpr double kSlot = 36, kSlotGap = 4;

TextStyle tradeStyle(double size, Color c = kTradeInk, int weight = 500) {
  return inventory_ui::itemPanelText(size, c.value, weight);
}

// Common shape for both columns, so that tradeSlot need not know whether it draws a bag item or a
// line of the partner's offer.
struct TradeSlotView {
  int64_t classId = 0, quantity = 0;
  std::string instanceId;
  int64_t enhanceLevel = 0, materialTier = 0;
};

// The two flags differ in what they mark: offered gives the gold tint and the gold border, locked
// gives the gold border alone. The tint is kTradeGold with alpha 0x33, about 20 percent.
V tradeSlot(const TradeSlotView& s, bool offered, bool locked, std::function<void()> tap, const std::string& key) {
  BoxDecoration d;
  d.color = Color(offered ? 0x33D4A84B : 0xFF2A211A);
  d.border = offered || locked ? BorderSide{kTradeGold, 1.5} : BorderSide{Color(0xFF4A3A2C), 1};
  d.borderRadius = 4;
  std::vector<V> layers;
  // A class id of 0 draws an empty slot, which is what a partner line without any class id ends up
  // as.
  if (s.classId > 0) {
    ItemIconOptions io;
    io.enhanceLevel = s.enhanceLevel;
    io.materialTier = s.materialTier;
    layers.push_back(positionedFill(padding(EdgeInsets::all(3), ItemSprites::icon(s.classId, io))));
  }
  if (s.quantity > 1)
    layers.push_back(positioned(PositionedSpec{NAN, NAN, 2, 1, NAN, NAN},
                                make<OutlinedNumberText>(std::to_string(s.quantity), tradeStyle(10, Color(0xFFFFFFFF), 700))));
  V face = sizedBox(kSlot, kSlot, decoratedBox(d, stack(std::move(layers), {Alignment::topLeft(), StackFit::expand})));
  // Without a handler the slot gets neither tap target nor click sound. The key goes on last, so
  // it names the whole slot in both cases.
  if (tap) face = tapTarget(face, GameSfx::withClick(std::move(tap)), 4);
  return keyed(key, face);
}

// The title must arrive already translated, because it may be a partner's name, which is not a
// text to look up. The empty line is passed as its source text and translated here.
V tradeColumn(const std::string& title, std::vector<V> slots, const std::string& emptyLine, const std::string& key) {
  std::vector<V> rows{text(title, TextOptions{.style = tradeStyle(12, kTradeGold, 700), .maxLines = 1,
                                              .overflow = TextOverflow::ellipsis}),
                      sizedBox(0, 6)};
  if (slots.empty())
    rows.push_back(text(L10n::render(emptyLine), tradeStyle(11, kTradeMuted)));
  else
    rows.push_back(wrap(std::move(slots), WrapOptions{.spacing = kSlotGap, .runSpacing = kSlotGap}));
  return keyed(key, column(rows, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
}

// The own column follows the bag as well as the trade.
V ownBagColumn() {
  // This builder listens to the bag only. Trade changes reach it because playerTradePanel, which
  // listens to the trade state, builds this column again.
  return listenableBuilder(&equipmentStateManager().notifier, [](BuildContext&) -> V {
    PlayerTradeState& s = playerTradeState();
    std::vector<V> slots;
    for (const ItemPtr& it : s.bagItemsForOffer()) {
      // The dereference relies on bagItemsForOffer returning only items that have an instance id.
      // The id is copied because the tap handler below outlives this loop.
      const std::string id = *it->instanceId;
      const items::CraftedItemData* craft = it->craft() ? &*it->craft() : nullptr;
      TradeSlotView v{items::CraftedItemData::artOf(it->classId, craft), it->count(), id, it->enhanceLevel,
                      it->materialTier};
      // Locked is false here, so a gold border in the own column means offered and nothing else.
      // Tapping an offered item goes through the same toggle as tapping one that is not.
      slots.push_back(tradeSlot(v, s.isOffered(id), false, [id] { playerTradeState().toggleBagOffer(id); },
                                "trade-bag-" + id));
    }
    return tradeColumn(L10n::render("Your bag"), std::move(slots), "No tradable items.", "trade-own-column");
  });
}

V partnerColumn(const PlayerTradeState& s) {
  std::vector<V> slots;
  size_t n = 0;
  for (const TradeOfferLine& l : s.partnerLines) {
    // The art class wins over the item class: with no art class and item class 12 the icon is that
    // of 12, and with neither it is 0 and the slot stays empty. The enhance level is passed as 0
    // for partner lines.
    TradeSlotView v{l.artClassId.value_or(l.itemClassId.value_or(0)), l.quantity, l.itemInstanceId, 0,
                    l.materialTier.value_or(0)};
    // The null handler makes the partner's slots read-only. Keys count positions, so two lines of
    // the same item still get different keys.
    slots.push_back(tradeSlot(v, false, s.partnerConfirmed, nullptr, "trade-partner-" + std::to_string(n++)));
  }
  V offered = tradeColumn(s.partnerName ? *s.partnerName : L10n::render("Partner"), std::move(slots),
                         "Nothing offered.", "trade-partner-column");
  if (!s.partnerConfirmed) return offered;
  // The partner's confirmation shows even when it offers nothing, whose
  // slots would otherwise carry the only mark of it.
  return column({offered, sizedBox(0, 6),
                 keyed("trade-partner-confirmed",
                       text("\u2713 " + L10n::render("Confirmed"), tradeStyle(12, kTradeGold, 700)))},
                {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min});
}

// The gold question: digits only, focused at once; Offer or Enter closes it
// with the clamped value.
class GoldOfferDialog : public StatefulView {
 public:
  // Both numbers are a snapshot from the moment the dialog opens; the limit does not move while
  // the player types.
  GoldOfferDialog(int64_t current, int64_t most) : current(current), most(most) {}
  int64_t current, most;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class GoldOfferDialogState : public ViewState<GoldOfferDialog> {
 public:
  void initState() override {
    // An offer of 0 leaves the field empty, so the player sees the range hint and need not delete
    // a zero first.
    if (view().current >= 1) _field.setText(std::to_string(view().current));
  }
  V build(BuildContext& c) override {
    // Offering closes the dialog with a number even for an empty field, which reads as 0. Cancel
    // closes it without a value, and goldRow tells the two apart by that.
    auto offer = [this, &c] { popRoute(c, readGoldOffer(_field.text(), view().most)); };
    TextFieldOptions o;
    o.digitsOnly = true;
    o.autofocus = true;
    o.hint = "0\u2013" + formatExactCurrency(view().most);
    o.onSubmitted = [offer](const std::string&) { offer(); };
    std::vector<V> rows{overlayText("Offer gold", 18, 800, kOverlayGold), sizedBox(0, 10),
                        keyed("trade-gold-field", textField(&_field, o)), sizedBox(0, 12),
                        row({keyed("trade-gold-cancel", textButton(L10n::render("Cancel"), GameSfx::withClick([&c] { popRoute(c); }))),
                             sizedBox(10, 0),
                             keyed("trade-gold-offer", filledButton(L10n::render("Offer"), GameSfx::withClick(offer)))},
                            {MainAxisAlignment::end, CrossAxisAlignment::center})};
    return center(sizedBox(300, NAN, overlayCard(rows, "trade-gold-dialog")));
  }

 private:
  TextEditingController _field;
};

std::unique_ptr<ViewStateBase> GoldOfferDialog::createState() const { return std::make_unique<GoldOfferDialogState>(); }

V goldRow(BuildContext& c, const PlayerTradeState& s) {
  // The limit is asked for at every build. At 0 the prompt stays empty and the plus button below
  // gets no handler.
  const int64_t most = playerTradeState().maxDraftGold();
  std::function<void()> prompt;
  if (most > 0)
    prompt = [&c, current = s.ownGold, most] {
      // The type argument has to match what the dialog pops, the int64_t of readGoldOffer.
      showDialogFor<int64_t>(c, [current, most](BuildContext&) -> V { return make<GoldOfferDialog>(current, most); })
          .then([](std::optional<int64_t> v) {
            // No value means the dialog was left without an offer, and the standing offer is kept.
            // A 0 is a value and is submitted.
            if (v) playerTradeState().submitGoldOffer(*v);
          });
    };
  ButtonOptions plus;
  plus.iconSize = 16;
  plus.minHeight = 28;
  plus.tooltip = L10n::render("Set gold offer");
  plus.semanticLabel = "Set gold offer";
  plus.color = kTradeGold;
  std::vector<V> items{text(L10n::render("Gold: ") + formatExactCurrency(s.ownGold), tradeStyle(12)),
                       keyed("trade-gold-plus", iconButton("plus", prompt ? GameSfx::withClick(prompt) : nullptr, plus)),
                       spacer()};
  if (s.partnerGold > 0)
    items.push_back(keyed("trade-partner-gold",
                          text(L10n::trf("Partner: {gold}", {{"gold", formatExactCurrency(s.partnerGold)}}), tradeStyle(12, kTradeGold))));
  return row(items, {MainAxisAlignment::start, CrossAxisAlignment::center});
}

}  // namespace

int64_t readGoldOffer(const std::string& field, int64_t most) {
  int64_t v = 0;
  const char* end = field.data() + field.size();
  auto [p, ec] = std::from_chars(field.data(), end, v);
  // from_chars stops at the first character it can't use and still reports success, so the end
  // check is what turns "12a" into 0 instead of 12. A number too long for int64_t sets the error
  // and also gives 0, not the limit.
  if (ec != std::errc() || p != end || field.empty()) v = 0;
  // With a limit of 500, "750" gives 500 and "-5" gives 0. The inner max keeps the upper bound
  // from falling below 0, since std::clamp is undefined when its bounds are reversed.
  return std::clamp<int64_t>(v, 0, std::max<int64_t>(most, 0));
}

V playerTradePanel() {
  return listenableBuilder(&playerTradeState(), [](BuildContext& c) -> V {
    const PlayerTradeState& s = playerTradeState();
    if (!s.isOpen()) return emptyBox();
    ButtonOptions close;
    close.iconSize = 16;
    close.minHeight = 28;
    close.semanticLabel = "Close trade";
    close.color = kTradeMuted;
    V title = row({expanded(text(L10n::trf("Trade - {name}", {{"name", s.partnerName ? *s.partnerName : L10n::render("player")}}),
                                 TextOptions{.style = tradeStyle(15, kTradeGold, 800), .maxLines = 1,
                                             .overflow = TextOverflow::ellipsis})),
                   keyed("trade-close", iconButton("close", GameSfx::withClick([] { playerTradeState().cancelTrade(); }), close))},
                  {MainAxisAlignment::start, CrossAxisAlignment::center});
    V columns = row({expanded(ownBagColumn()), sizedBox(10, 0), expanded(partnerColumn(s))},
                    {MainAxisAlignment::start, CrossAxisAlignment::start});
    ButtonOptions wide;
    wide.expand = true;
    // Only the label depends on ownConfirmed. The press calls confirmTrade in both cases, so what
    // a repeated press does is decided there.
    V confirm = keyed("trade-confirm",
                      filledButton(L10n::render(s.ownConfirmed ? "Confirmed \u2014 waiting for partner" : "Confirm trade"),
                                   GameSfx::withClick([] { playerTradeState().confirmTrade(); }), wide));
    BoxDecoration d;
    d.color = Color(0xF2161210);
    d.border = {kTradeBrown, 1};
    d.borderRadius = 8;
    // Only the two columns sit in the scroll view. The title, the gold row and the confirm button
    // stay in view however many items the bag holds.
    V card = decoratedBox(
        d, padding(
               EdgeInsets::all(10),
               column({title, sizedBox(0, 6), flexible(scrollView(columns, nullptr, ScrollOptions{.shrinkWrap = true})),
                       sizedBox(0, 8), goldRow(c, s), sizedBox(0, 8), confirm},
                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
    // The width is fixed at 360, while the height follows the content up to 420; beyond that the
    // columns scroll.
    card = constrainedBox(Constraints{360, 360, 0, 420}, absorbPointer(card, false));
    return keyed("trade-panel", align(Alignment::topCenter(), padding(EdgeInsets::only(0, 48, 0, 0), card)));
  });
}

V playerTradeInviteOverlay() {
  return listenableBuilder(&playerTradeState(), [](BuildContext&) -> V {
    const auto& invite = playerTradeState().pendingInvite;
    if (!invite) return emptyBox();
    BoxDecoration d;
    d.color = Color(0xF2161210);
    d.border = {kTradeGold, 1};
    d.borderRadius = 8;
    V strip = decoratedBox(
        d, padding(EdgeInsets::symmetric(12, 8),
                   row({expanded(text(L10n::trf("{name} wants to trade", {{"name", invite->fromName}}),
                                      TextOptions{.style = tradeStyle(14), .maxLines = 1, .overflow = TextOverflow::ellipsis})),
                        keyed("trade-invite-decline",
                              textButton(L10n::render("Decline"), GameSfx::withClick([] { playerTradeState().declineInvite(); }))),
                        sizedBox(8, 0),
                        keyed("trade-invite-accept",
                              filledButton(L10n::render("Accept"), GameSfx::withClick([] { playerTradeState().acceptInvite(); })))},
                       {MainAxisAlignment::start, CrossAxisAlignment::center})));
    // The empty handler takes taps that land on the strip beside its buttons, so they don't act on
    // what lies underneath.
    return keyed("trade-invite-prompt",
                 align(Alignment::topCenter(), padding(EdgeInsets::only(8, 8, 8, 0), onTap(strip, [] {}))));
  });
}

}  // namespace vorthune
