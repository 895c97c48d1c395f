/*
 * Draws the exchange desk window from the shared overlay state and the player's bag. Taps and
 * typed digits call setters on that state, whose notification rebuilds the panel, so the widgets
 * keep no selection of their own; the amount field's text is the exception and is synchronised on
 * each update. Bag counts are read afresh in each build, and the panel listens to the equipment
 * notifier as well so that they follow changes in the bag.
 */
#include "components/ui/exchange/exchange_panel.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/exchange/exchange_state.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "sim/npcs/npc_catalog.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kDeskGold{0xFFD4A84B};
constexpr Color kDeskInk{0xFFEDE3D0};
constexpr Color kDeskMuted{0xFF8A7A66};
constexpr Color kDeskRed{0xFFC45C5C};

TextStyle deskStyle(double size, Color c = kDeskInk, int weight = 500) {
  return inventory_ui::itemPanelText(size, c.value, weight);
}

V countCorner(int64_t n) {
  return positioned(PositionedSpec{NAN, NAN, 3, 2, NAN, NAN},
                    make<OutlinedNumberText>(std::to_string(n), deskStyle(11, Color(0xFFFFFFFF), 700)));
}

// Dimming fades the icon but leaves the tile tappable, so an item the player has too few of can
// still be chosen to see its offers. Without a count, no number is drawn in the corner.
V pickTile(int64_t itemId, const std::string& name, bool selected, bool dimmed, std::optional<int64_t> count,
           std::function<void()> tap, const std::string& key) {
  BoxDecoration d;
  // The selected fill has alpha 0x40, about a quarter opaque, so the panel behind shines through
  // the gold.
  d.color = Color(selected ? 0x40D4A84B : 0xFF2A211A);
  d.border = selected ? BorderSide{kDeskGold, 2} : BorderSide{Color(0xFF6B5340), 1};
  d.borderRadius = 6;
  std::vector<V> layers{positionedFill(padding(EdgeInsets::all(5), opacity(dimmed ? 0.45 : 1, ItemSprites::icon(itemId))))};
  if (count) layers.push_back(countCorner(*count));
  V face = sizedBox(48, 48, decoratedBox(d, stack(std::move(layers), {Alignment::topLeft(), StackFit::expand})));
  return keyed(key, tooltip(name, tapTarget(face, GameSfx::withClick(std::move(tap)), 6)));
}

V itemSlot(int64_t itemId, int64_t count, const std::string& key) {
  BoxDecoration d;
  d.color = Color(0xFF2A211A);
  d.border = BorderSide{Color(0xFF4A3A2C), 1};
  d.borderRadius = 6;
  return keyed(key, sizedBox(52, 52, decoratedBox(d, stack({positionedFill(padding(EdgeInsets::all(5), ItemSprites::icon(itemId))),
                                                           countCorner(count)},
                                                          {Alignment::topLeft(), StackFit::expand}))));
}

V stepButton(const std::string& iconName, std::function<void()> action, const std::string& key) {
  ButtonOptions o;
  o.kind = ButtonKind::outlined;
  o.icon = iconName;
  o.iconSize = 16;
  o.minHeight = 32;
  o.semanticLabel = iconName == "minus" ? "Less" : "More";
  o.color = kDeskGold;
  // The action is tested before it is wrapped in the click sound, so an empty action reaches the
  // button as null and not as a callable that does nothing.
  o.onPressed = action ? GameSfx::withClick(std::move(action)) : nullptr;
  return keyed(key, button(std::move(o)));
}

// The amount typed: digits only, three at most; what reads as 1..999 sets
// the amount, an empty field or 0 leaves it. A rebuild with another amount
// writes the amount back into the field.
class AmountField : public StatefulView {
 public:
  explicit AmountField(int64_t amount) : amount(amount) {}
  int64_t amount;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Typing runs in a circle: onChanged sets the shared amount, the notification rebuilds the panel,
// and didUpdateView calls sync. The text must survive that circle unless it disagrees with the
// amount.
class AmountFieldState : public ViewState<AmountField> {
 public:
  void initState() override { _field.setText(std::to_string(view().amount)); }
  void didUpdateView(const AmountField&) override { sync(); }
  V build(BuildContext&) override {
    TextFieldOptions o;
    o.digitsOnly = true;
    o.maxLength = 3;
    o.style = deskStyle(14);
    o.onChanged = [](const std::string& t) {
      int64_t v = 0;
      auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      // The parse has to consume the whole text. An empty field fails to parse, so the player can
      // clear it and type a new number without the amount jumping.
      if (ec == std::errc() && p == t.data() + t.size() && v > 0) exchangeOverlayState().setAmount(v);
    };
    return sizedBox(64, NAN, textField(&_field, o));
  }

 private:
  void sync() {
    const std::string want = std::to_string(view().amount);
    int64_t v = 0;
    const std::string& t = _field.text();
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Compares by value, not by spelling: "05" with amount 5 is left alone, so the text isn't
    // rewritten under the cursor. After the plus button makes it 6, the field no longer matches
    // and is set to "6".
    const bool reads = ec == std::errc() && p == t.data() + t.size() && v == view().amount;
    if (!reads && t != want) _field.setText(want);
  }
  TextEditingController _field;
};

std::unique_ptr<ViewStateBase> AmountField::createState() const { return std::make_unique<AmountFieldState>(); }

V sectionLabel(const std::string& s) { return text(L10n::render(s), deskStyle(12, kDeskGold, 700)); }

// Expects a desk and offer that belong to the current selection, as exchangePanel checks. With
// rate 4, 30 held and amount 5 the cost is 20 and the exchange is offered; at amount 8 the cost is
// 32, so the shortage line appears and the button loses its action.
V deskBody(const ExchangeDesk& desk, const ExchangeOffer& offer, int64_t give, int64_t get) {
  ExchangeOverlayState& st = exchangeOverlayState();
  const int64_t held = exchangeHeld(give);
  const int64_t amount = st.amount();
  const int64_t cost = st.cost();
  std::vector<V> gives, gets;
  for (const ExchangeOffer& o : desk.offers) {
    const int64_t id = o.giveItemId;
    const int64_t have = exchangeHeld(id);
    // A tile is dimmed when the bag can't pay for even one unit: 3 held at rate 4 is dimmed, 4
    // held is not. The id is captured by value because the tap comes after the loop.
    gives.push_back(pickTile(id, desk.nameOf(id), id == give, have < desk.rate, have,
                             [id] { exchangeOverlayState().selectGive(id); }, "exchange-give-" + std::to_string(id)));
  }
  for (int64_t id : offer.getItemIds)
    gets.push_back(pickTile(id, desk.nameOf(id), id == get, false, std::nullopt,
                            [id] { exchangeOverlayState().selectGet(id); }, "exchange-get-" + std::to_string(id)));
  const WrapOptions w{.spacing = 6, .runSpacing = 6};
  const FlexOptions line{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min};
  V preview = row({itemSlot(give, cost, "exchange-preview-give"), sizedBox(10, 0), icon("arrow-forward", 20, kDeskGold),
                   sizedBox(10, 0), itemSlot(get, amount, "exchange-preview-get")},
                  line);
  // Minus has no action at amount 1, the lowest value. Plus needs no such test, since setAmount
  // clamps at the upper limit.
  V steps = row({stepButton("minus", amount >= 2 ? std::function<void()>([amount] { exchangeOverlayState().setAmount(amount - 1); }) : nullptr,
                            "exchange-less"),
                 sizedBox(6, 0), keyed("exchange-amount", make<AmountField>(amount)), sizedBox(6, 0),
                 stepButton("plus", [amount] { exchangeOverlayState().setAmount(amount + 1); }, "exchange-more"),
                 sizedBox(10, 0),
                 keyed("exchange-max", textButton(L10n::render("Max"), GameSfx::withClick([held] {
                         // Uses the count held when the panel was built; a change in the bag
                         // rebuilds the panel and so renews the captured number.
                         exchangeOverlayState().setAmount(exchangeOverlayState().maxAmount(held));
                       })))},
                line);
  std::vector<V> quick;
  for (int64_t step : {10, 100, 500}) {
    if (!quick.empty()) quick.push_back(sizedBox(6, 0));
    // Quick steps pass the held count so that addAmount stops at what the bag can pay for, whereas
    // plus and typed amounts may go beyond it and show the shortage.
    quick.push_back(keyed("exchange-plus-" + std::to_string(step),
                          outlinedButton("+" + std::to_string(step),
                                         GameSfx::withClick([step, held] { exchangeOverlayState().addAmount(step, held); }))));
  }
  std::vector<V> box{preview, sizedBox(0, 8),
                     text(L10n::trf("{cost} {give} for {amount} {get}", {{"cost", std::to_string(cost)},
                                                                         {"give", desk.nameOf(give)},
                                                                         {"amount", std::to_string(amount)},
                                                                         {"get", desk.nameOf(get)}}),
                          deskStyle(13)),
                     sizedBox(0, 8), steps, sizedBox(0, 8), row(quick, line)};
  const bool affordable = held >= cost;
  if (!affordable) {
    box.push_back(sizedBox(0, 8));
    box.push_back(keyed("exchange-shortage",
                        text(L10n::trf("You have {count} {item}.", {{"count", std::to_string(held)}, {"item", desk.nameOf(give)}}),
                             deskStyle(12, kDeskRed, 600))));
  }
  box.push_back(sizedBox(0, 10));
  box.push_back(keyed("exchange-submit", filledButton(L10n::render("Exchange"),
                                                      affordable ? GameSfx::withClick([] { exchangeOverlayState().exchange(); })
                                                                 : std::function<void()>())));
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min};
  return column({sectionLabel("YOU GIVE"), sizedBox(0, 6), wrap(std::move(gives), w), sizedBox(0, 12),
                 sectionLabel("YOU GET"), sizedBox(0, 6), wrap(std::move(gets), w), sizedBox(0, 14),
                 inventory_ui::inventorySectionCard(L10n::render("Exchange"), column(box, col))},
                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

}  // namespace

// Empty slots are skipped and a negative count adds nothing, so stacks of 20 and 5 beside an empty
// slot give 25.
int64_t exchangeHeld(int64_t itemClassId) {
  EquipmentStateManager& eq = equipmentStateManager();
  if (!eq.bound()) return 0;
  int64_t n = 0;
  for (const ItemPtr& it : eq.character().inventory().items)
    if (it && it->classId == itemClassId) n += std::max<int64_t>(it->count(), 0);
  return n;
}

V exchangePanel(std::function<void()> close) {
  // The builder gets a raw pointer, so the lambda also captures the shared pointer to keep the
  // merged source alive as long as the builder keeps the lambda.
  auto sources = std::make_shared<MergedListenable>(
      std::vector<Listenable*>{&exchangeOverlayState(), &equipmentStateManager().notifier});
  return listenableBuilder(sources.get(), [sources, close](BuildContext& c) -> V {
    ExchangeOverlayState& st = exchangeOverlayState();
    const NpcCatalogEntry* npc = NpcCatalog::byId(st.npcId());
    inventory_ui::InventoryPanel frame;
    frame.title = npc ? npc->name : L10n::render("Trader");
    frame.onClose = GameSfx::withClick(close);
    frame.width = 560;
    const ExchangeDesk* desk = st.desk();
    const ExchangeOffer* offer = st.offer();
    const double screenH = ScreenMetrics::of(c).size.height;
    // Both selections are dereferenced in the other branch, so a missing one must end here, with
    // an empty body of fixed height.
    if (!desk || !offer || !st.selectedGive || !st.selectedGet) {
      frame.height = 80 + 64;
      frame.body = sizedBox(NAN, 80);
    } else {
      frame.subtitle = desk->summary;
      // Grows with the screen up to a cap of 640: a height of 700 gives 560 + 64 = 624, while 900
      // would give 784 and is cut to 640.
      frame.height = std::min(640.0, screenH * 0.8 + 64);
      frame.body = scrollView(padding(EdgeInsets::all(12), deskBody(*desk, *offer, *st.selectedGive, *st.selectedGet)));
    }
    // The empty tap handler takes taps on the card itself; otherwise they could fall through to
    // the backdrop, whose tap closes the panel.
    V card = onTap(make<inventory_ui::InventoryPanel>(std::move(frame)), [] {});
    return keyed("exchange-panel", stack({positionedFill(onTap(coloredBox(Color(0x99000000)), close)), positionedFill(center(card))},
                                         {Alignment::topLeft(), StackFit::expand}));
  });
}

}  // namespace vorthune
