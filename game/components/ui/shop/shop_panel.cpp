/*
 * Draws the shop overlay and carries a purchase from tap to answer. The panel state rebuilds from
 * the bag, night reign, shop and overlay managers, picking the goods by vendor, pane and category.
 * A tap or long press becomes a cart, gathers an element for each rolled wand, is priced again and
 * is then bought locally or sent as an intent under a fresh request id. Answers return through the
 * shop's single result listener, where a correlator matches them to that id, and their text
 * becomes the one notice line. Dialogs, timers and the listener can outlive the panel, so their
 * callbacks check a shared alive flag before touching it.
 */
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
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/shop/shop_states.h"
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

namespace {

// Anything other than Vyre Coins reads as gold.
const char* currencyWord(ShopCurrency c) { return c == ShopCurrency::vyreCoins ? "Vyre Coins" : "gold"; }

// The count picks singular or plural: 1 gives "Bought 1 item for 30 gold", 3 gives "Bought 3 items
// for 90 gold".
std::string boughtText(int64_t count, const std::string& spent) {
  return count == 1 ? "Bought 1 item for " + spent : "Bought " + std::to_string(count) + " items for " + spent;
}

}  // namespace

// ---------------------------------------------------------------- texts

V shopTextLine(const std::string& s, double size, uint32_t color, int weight, int lines, TextAlign align) {
  // The string goes through L10n::render here, so callers hand over plain English text and should
  // not render it first. Text beyond the allowed lines ends in an ellipsis.
  TextOptions o;
  o.style.fontSize = size;
  o.style.fontWeight = weight;
  o.style.color = Color(color);
  o.maxLines = lines;
  o.overflow = TextOverflow::ellipsis;
  o.align = align;
  return text(L10n::render(s), o);
}

// The cell builder is held by shared pointer because rows are built while scrolling, after this
// call has returned. Columns must be at least 1, as the count is divided by it.
V shopLazyGrid(int64_t count, int columns, double cellHeight, double spacing,
               std::shared_ptr<const std::function<V(int64_t)>> cell) {
  // Only the rows in view are built and laid out: a bag or a vendor of a
  // hundred goods shows a few rows of them.
  const int rows = int((count + columns - 1) / columns);
  // Each row is the cell height plus the spacing, which leaves the gap below the cells. Rows are
  // rounded up: 10 goods in 4 columns give (10 + 3) / 4 = 3 rows.
  return make<LazyList>(rows, cellHeight + spacing, [count, columns, cellHeight, spacing, cell](BuildContext&, int r) -> V {
    std::vector<V> cells;
    // The last row stops at the count: with 10 goods in 4 columns, row 2 covers indexes 8 and 9
    // only.
    for (int64_t i = int64_t(r) * columns; i < std::min(count, int64_t(r + 1) * columns); ++i) cells.push_back((*cell)(i));
    GridOptions g;
    g.columns = columns;
    g.crossSpacing = spacing;
    g.mainAxisExtent = cellHeight;
    return grid(std::move(cells), g);
  });
}

V shopCellBox(const BoxDecoration& d, V child) {
  // The outline is the ring between two fills: a stroked one takes the
  // canvas's slow road, and a panel draws a hundred of them.
  const Color fill = d.color.value_or(Color::transparent());
  // A reference into the caller's decoration, used only until this function returns.
  const BorderSide& line = d.border;
  BoxDecoration outer;
  // On an opaque fill, a translucent line is blended into the fill beforehand, so the ring gets
  // the colour the line would show when drawn over it. Otherwise the line colour is used as given.
  outer.color = fill.alpha() == 255 ? Color::lerp(fill, line.color.withAlpha(255), line.color.opacity()) : line.color;
  outer.borderRadius = d.borderRadius;
  outer.shadows = d.shadows;
  BoxDecoration inner;
  inner.color = fill;
  // Shrinking the inner corner by the line width keeps the ring even round the bend: radius 8 with
  // a line of 1 gives 7. The floor of 0 covers lines wider than the radius.
  inner.borderRadius = std::max(0.0, d.borderRadius - line.width);
  std::vector<V> layers{positionedFill(decoratedBox(outer)),
                        positionedFill(padding(EdgeInsets::all(line.width), decoratedBox(inner)))};
  // A null child is left out. A given one fills the whole box, ring included, so it must bring its
  // own padding.
  if (child) layers.push_back(positionedFill(child));
  return stack(std::move(layers));
}

V shopDimmedTile(V face, double opacity, double radius) {
  // The panel's own fill laid over the tile looks as the tile faded into
  // it, without a layer of its own for every dimmed tile.
  BoxDecoration veil;
  // The veil is the complement of the wanted opacity: 0.3 puts a 0.7 veil on top, and 1 leaves the
  // tile as it was. This only looks like fading where the tile sits on kPanel.
  veil.color = Color(palette::kPanel).withOpacity(1 - opacity);
  veil.borderRadius = radius;
  return stack({face, positionedFill(decoratedBox(veil))});
}

std::string shopRejectionMessage(const std::string& reason) {
  // Built once and shared by all calls. The keys are reason codes compared exactly, so a code that
  // changes elsewhere falls through to the general text below.
  static const std::map<std::string, std::string, std::less<>> texts{
      {"insufficient_gold", "Purchase rejected: not enough gold"},
      {"insufficient_vyre_coins", "Purchase rejected: not enough Vyre Coins"},
      {"inventory_full", "Purchase rejected: inventory full"},
      {"potion_cap", "Purchase rejected: carried potion limit reached"},
      {"unknown_offer", "Purchase rejected: unknown offer"},
      {"account_required", "Purchase rejected: sign in to use Vyre Coins"},
      {"account_service_unavailable", "Purchase rejected: account service unavailable"},
      {"account_state_conflict", "Purchase rejected: account changed, please retry"},
      {"purchase_commit_failed", "Purchase rejected: could not save purchase"},
      {"duplicate_request", "Purchase already processed"},
      {"element_required", "Purchase rejected: choose the wand's element"},
      {"invalid_element", "Purchase rejected: that element is not offered"},
      {"night_reign_scheduled", "Purchase rejected: Zorer Iziru is already scheduled"},
      {"night_reign_running", "Purchase rejected: Zorer Iziru is already running"},
      {"night_reign_purchase_pending", "Purchase rejected: another Zorer Iziru purchase is in progress"},
      {"night_reign_unavailable", "Purchase rejected: Zorer Iziru cannot be started from here"},
  };
  auto it = texts.find(reason);
  // A reason without an entry still gives the player a plain refusal, not the raw code.
  return it != texts.end() ? it->second : "Purchase rejected";
}

std::string shopFormatCurrency(int64_t amount, ShopCurrency currency) {
  // Spells out the exact amount, where the cards and balance bar use the compact form.
  return formatExactCurrency(amount) + " " + currencyWord(currency);
}

std::string shopResultMessage(const SimEvent& event) {
  if (const auto* bought = eventAs<ShopPurchaseEvent>(event)) {
    // A night reign call arrives as a purchase event too. It is told apart by its vendor id and
    // gets its own text without count or price.
    if (bought->vendorId == "night_reign") return "Zorer Iziru called for the whole server";
    const std::string spent =
        formatExactCurrency(bought->currencySpent) + (bought->currencyId == "vyreCoins" ? " Vyre Coins" : " gold");
    // The count here is the number of entries in the event's item list.
    return boughtText(int64_t(bought->items.size()), spent);
  }
  if (const auto* refused = eventAs<ShopPurchaseRejectedEvent>(event)) return shopRejectionMessage(refused->reason);
  // Any other event yields an empty string.
  return "";
}

std::string shopRequestId(int64_t micros, int64_t counter) {
  // The counter keeps two requests apart when they share the same microsecond: micros 5000 and
  // counter 2 give "shop-5000-2".
  return "shop-" + std::to_string(micros) + "-" + std::to_string(counter);
}

int shopGridColumns(double width, bool narrow) {
  // Target tile width, from which the column count is worked out.
  const double t = narrow ? 108 : 120;
  const double w = std::isfinite(width) ? width : 860;
  // Since n tiles have only n - 1 gaps, one gap of 8 is added before dividing by tile plus gap. A
  // wide 860 gives 844 / 128 = 6.59, so 6 columns; a narrow 420 gives 404 / 116 = 3.48, so 3. The
  // clamp keeps at least 2 even when the tiles get tighter than the target.
  return int(std::clamp(std::floor((w - 24 + 8) / (t + 8)), 2.0, 8.0));
}

std::optional<std::string> nightReignDisabledReason(const NightReignState& s) {
  // The phase is asked before the run, so a state with both reports the scheduled text. An empty
  // result means the call may be offered; the card and buyNightReign both rely on this answer.
  if (s.phase() != NightReignPhase::idle) return std::string("Zorer Iziru is already scheduled");
  if (s.run()) return std::string("Zorer Iziru is already running");
  return std::nullopt;
}

std::vector<ShopOffer> shopPanelOffers(ShopVendor vendor, ShopCategory category, const ShopOverlayStateManager& shop) {
  // The personal vendor skips the category, the land and the item filter, so a category chosen
  // earlier cannot hide its goods.
  if (vendor == ShopVendor::personal) return ShopCatalog::offersFor(vendor, ShopCategory::all, std::nullopt);
  std::vector<ShopOffer> out = ShopCatalog::offersFor(vendor, category, shop.landId);
  // An unset list means no filter. A list that is set but empty removes every offer, and the panel
  // then shows its empty text.
  if (shop.onlyItemIds) {
    const auto& only = *shop.onlyItemIds;
    std::erase_if(out, [&](const ShopOffer& o) { return std::find(only.begin(), only.end(), o.itemId) == only.end(); });
  }
  return out;
}

const char* shopCategoryLabel(ShopCategory c) {
  // These labels also form the chips' widget keys, so changing one changes the key as well.
  switch (c) {
    case ShopCategory::all: return "All";
    case ShopCategory::potions: return "Potions";
    case ShopCategory::gems: return "Gems";
    case ShopCategory::weapons: return "Weapons";
    case ShopCategory::bows: return "Bows";
    case ShopCategory::armor: return "Armor";
    case ShopCategory::rings: return "Rings";
    case ShopCategory::ammo: return "Ammo";
    case ShopCategory::runes: return "Runes";
  }
  return "";
}

// ---------------------------------------------------------------- the panel

namespace {

// Holds what lasts between rebuilds: the notice, the category, the sprite cache and the open
// requests. Vendor and pane belong to the overlay manager and are read afresh on each build.
class ShopPanelState : public ViewState<ShopPanel> {
 public:
  void initState() override {
    // This state stays the sole owner of the flag and callbacks take weak pointers, so resetting
    // it in dispose makes all of them expire at once.
    _alive = std::make_shared<bool>(true);
    ShopOverlayStateManager& shop = shopOverlayStateManager();
    std::weak_ptr<bool> alive = _alive;
    shop.shopResultListener = [this, alive](const SimEvent& e) {
      if (alive.expired()) return;
      // The refusal text must be stored before the correlator runs: submitRequest reads it when
      // the answer arrives while the submit call is still on the stack.
      noteResult(e);
      _correlator.onAuthoritativeResult(e, [this, alive](const SimEvent& later) {
        if (alive.expired()) return;
        setState([&] { _notice = shopResultMessage(later); });
      });
    };
    // A change in any of these four redraws the panel, which keeps the balance, the night reign
    // card and the selected tab current.
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{
        &equipmentStateManager().inventoryNotifier, &nightReignState(), &shopOverlayStateManager(), view().manager});
    // The world pointer may be null, in which case the wallet is not refreshed on opening.
    if (shop.world) shop.world->refreshWallet();
  }
  void dispose() override {
    // Pending answer timeouts would otherwise still be scheduled after the panel is gone.
    for (engine::Timer& t : _expiry) t.cancel();
    *_alive = false;
    // From here on every weak copy reports expired, so late dialog results leave without using
    // this object.
    _alive.reset();
    // The listener captures this state, so it is taken off the shared shop manager along with it.
    shopOverlayStateManager().shopResultListener = nullptr;
  }

  V build(BuildContext&) override {
    // The builder gets a raw pointer, so _sources has to live as long as the built view; as a
    // member it does.
    return listenableBuilder(_sources.get(), [this](BuildContext&) -> V {
      TopOverlayStateManager& m = *view().manager;
      const ShopVendor vendor = m.shopVendor();
      const ShopPane pane = m.shopPane();
      auto close = [&m] { m.close(GamePanel::shop); };
      return layoutBuilder([this, vendor, pane, close](BuildContext&, const Constraints& k) -> V {
        // Unbounded constraints would break the comparison and the height factor below, so a 1280
        // by 720 area stands in for them.
        const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 1280;
        const double h = std::isfinite(k.maxHeight) ? k.maxHeight : 720;
        const bool narrow = w < 720;
        inventory_ui::InventoryPanel frame;
        // For ulf the title comes from the overlay state, for other vendors from the catalog.
        frame.title = vendor == ShopVendor::ulf ? shopOverlayStateManager().title : ShopCatalog::vendorTitle(vendor);
        if (vendor == ShopVendor::ulf && pane == ShopPane::sell)
          frame.subtitle = L10n::render("Tap sell one - Hold sell stack - 25% of shop price");
        frame.onClose = close;
        frame.width = narrow ? 420 : 860;
        // In the narrow layout the height follows the screen: 700 available gives 616. The wide
        // layout is a fixed 860 by 620.
        frame.height = narrow ? 0.88 * h : 620;
        frame.body = padding(EdgeInsets::all(12), body(vendor, pane, narrow));
        BoxDecoration scrim;
        scrim.color = Color(0xCC000000);
        // The scrim lies under the frame in the stack and is opaque to hits, so a tap that reaches
        // it closes the shop.
        return stack({positionedFill(keyed("shop-scrim", gestureDetector(decoratedBox(scrim),
                                                                         GestureCallbacks{.onTap = close},
                                                                         HitBehavior::opaque))),
                      positionedFill(keyed("shop-panel", make<inventory_ui::InventoryPanel>(frame)))});
      });
    });
  }

 private:
  // Stacks the rows from top to bottom. Only the goods area is expanded, so the tabs, chips,
  // notice and balance keep their own height and the grid takes the rest.
  V body(ShopVendor vendor, ShopPane pane, bool narrow) {
    {
      std::vector<V> rows;
      if (vendor == ShopVendor::ulf) {
        rows.push_back(tabBar(pane));
        rows.push_back(sizedBox(0, 8));
      }
      // Selling returns early: the chips, offers, notice and balance bar below belong to buying.
      if (vendor == ShopVendor::ulf && pane == ShopPane::sell) {
        rows.push_back(expanded(make<UlfSellView>()));
        return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
      }
      if (ShopCatalog::vendorUsesCategories(vendor)) {
        rows.push_back(categoryChips());
        rows.push_back(sizedBox(0, 8));
      }
      if (vendor == ShopVendor::personal) {
        rows.push_back(nightReignCard());
        rows.push_back(sizedBox(0, 8));
      }
      // Worked out on every build, so a change of land, filter or category takes effect without
      // any cached list to clear.
      const std::vector<ShopOffer> offers = shopPanelOffers(vendor, _category, shopOverlayStateManager());
      if (offers.empty())
        rows.push_back(expanded(keyed("shop-empty", center(shopTextLine("Nothing in this category", 14, palette::kParchment)))));
      else
        rows.push_back(expanded(offerGrid(offers, vendor, narrow)));
      if (_notice) {
        rows.push_back(sizedBox(0, 6));
        rows.push_back(keyed("shop-notice", shopTextLine(*_notice, 13, palette::kInk, 600)));
      }
      rows.push_back(sizedBox(0, 6));
      rows.push_back(balanceBar(balance(vendor), currencyOf(vendor)));
      return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    }
  }

  // The one place that ties vendor to currency. Balance, card prices and cart checks all follow
  // it, so they cannot disagree.
  static ShopCurrency currencyOf(ShopVendor v) { return v == ShopVendor::personal ? ShopCurrency::vyreCoins : ShopCurrency::gold; }

  // Coins come from the trade world and gold from the bound character. Without either source the
  // result is 0, so a priced purchase stops at the balance check.
  int64_t balance(ShopVendor vendor) const {
    EquipmentStateManager& e = equipmentStateManager();
    if (vendor == ShopVendor::personal) {
      const auto& world = shopOverlayStateManager().world;
      return world ? world->vyreCoins() : 0;
    }
    return e.bound() ? e.character().gold() : 0;
  }

  V tabBar(ShopPane pane) {
    std::vector<V> tabs;
    for (ShopPane p : {ShopPane::buy, ShopPane::sell}) {
      const bool selected = p == pane;
      BoxDecoration d;
      d.color = Color(selected ? 0xFF3A2E24 : 0xFF2A211B);
      std::vector<V> layers{positionedFill(decoratedBox(d)),
                            positionedFill(center(shopTextLine(p == ShopPane::buy ? "Buy" : "Sell", 14,
                                                           selected ? palette::kGold : palette::kParchment, selected ? 700 : 500)))};
      if (selected)
        layers.push_back(positioned(PositionedSpec{.left = 0, .right = 0, .bottom = 0, .height = 2},
                                    coloredBox(Color(palette::kGold))));
      TopOverlayStateManager* m = view().manager;
      auto choose = GameSfx::withClick([this, m, p] {
        // Tapping the tab already open changes nothing and leaves the notice standing.
        if (m->shopPane() == p) return;
        // Cleared without setState, as the redraw is left to the manager, which is one of
        // _sources.
        _notice.reset();
        m->setShopPane(p);
      });
      tabs.push_back(expanded(keyed(p == ShopPane::buy ? "shop-tab-buy" : "shop-tab-sell",
                                    tapTarget(sizedBox(NAN, 40, stack(std::move(layers))), choose, 0))));
    }
    return keyed("shop-tabs", row(std::move(tabs)));
  }

  V categoryChips() {
    std::vector<V> chips;
    for (ShopCategory cat : {ShopCategory::all, ShopCategory::potions, ShopCategory::gems, ShopCategory::weapons,
                             ShopCategory::bows, ShopCategory::armor, ShopCategory::rings, ShopCategory::ammo,
                             ShopCategory::runes}) {
      const bool selected = cat == _category;
      BoxDecoration d;
      d.border = BorderSide{Color(selected ? 0xFFA8885C : palette::kCardLine), 1};
      d.borderRadius = 14;
      if (selected) d.color = Color(palette::kGold).withOpacity(0.18);
      V chip = decoratedBox(d, padding(EdgeInsets::symmetric(12, 6),
                                       shopTextLine(shopCategoryLabel(cat), 13, selected ? palette::kGold : palette::kParchment,
                                                selected ? 700 : 500)));
      // Keys are the lowercased labels, for example "shop-category-potions".
      std::string key = std::string("shop-category-") + shopCategoryLabel(cat);
      // The unsigned char parameter matters, because tolower is undefined for negative values
      // other than EOF.
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
      chips.push_back(keyed(key, tapTarget(chip, GameSfx::withClick([this, cat] {
                                             setState([&] {
                                               _category = cat;
                                               // The notice speaks of the last purchase, so it goes
                                               // when the player moves to another category.
                                               _notice.reset();
                                             });
                                           }),
                                           14)));
      chips.push_back(sizedBox(6, 0));
    }
    ScrollOptions so;
    // Nine chips may not fit a narrow panel, so the row scrolls sideways and takes only the width
    // it needs.
    so.axis = Axis::horizontal;
    return keyed("shop-categories",
                 sizedBox(NAN, 40, scrollView(row(std::move(chips), FlexOptions{MainAxisAlignment::start,
                                                                                CrossAxisAlignment::center,
                                                                                MainAxisSize::min}),
                                              nullptr, so)));
  }

  V nightReignCard() {
    const std::optional<std::string> reason = nightReignDisabledReason(nightReignState());
    const int64_t coins = balance(ShopVendor::personal);
    BoxDecoration d;
    d.color = Color(0xFF241C16);
    d.borderRadius = 8;
    // The gold edge shows only when the call is possible and the coins suffice; for whole numbers
    // the test equals coins >= kNightReignCallCoins.
    d.border = BorderSide{!reason && coins > kNightReignCallCoins - 1 ? Color(palette::kGold).withOpacity(0.55) : Color(palette::kCardLine), 1};
    V face = decoratedBox(
        d, padding(EdgeInsets::all(10),
                   row({expanded(column({shopTextLine("Start Zorer Iziru", 15, palette::kGold, 700),
                                         shopTextLine(reason ? *reason : "Calls the event for everyone on the server", 12,
                                                  palette::kParchment)},
                                        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start,
                                                    MainAxisSize::min})),
                        vyreCoinAmountLabel(formatCompactCurrency(kNightReignCallCoins), inventory_ui::itemPanelText(14, palette::kInk, 700), 16,
                                            true)},
                       FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
    // With a reason the card is dimmed and gets no tap target. Too few coins do not disable it:
    // the tap then goes to buyNightReign, which tells the price.
    if (reason) return keyed("shop-night-reign", opacity(0.5, face));
    return keyed("shop-night-reign", tapTarget(face, GameSfx::withClick([this] { buyNightReign(); }), 8));
  }

  V offerGrid(const std::vector<ShopOffer>& offers, ShopVendor vendor, bool narrow) {
    // The offers are copied into shared storage because the layout and its lazy rows are built
    // after the caller's local vector has gone.
    auto shared = std::make_shared<const std::vector<ShopOffer>>(offers);
    return layoutBuilder([this, shared, vendor, narrow](BuildContext&, const Constraints& k) -> V {
      // Columns follow the width the grid really gets, not the nominal width of the frame.
      const int cols = shopGridColumns(k.maxWidth, narrow);
      auto card = std::make_shared<const std::function<V(int64_t)>>(
          [this, shared, vendor](int64_t i) { return shopCard((*shared)[size_t(i)], currencyOf(vendor)); });
      return keyed("shop-offers", shopLazyGrid(int64_t(shared->size()), cols, narrow ? 136 : 148, 8, card));
    });
  }

  // Looks up each class's sprite once and keeps it for the life of the panel, since cards are
  // rebuilt on every scroll and notification. The returned reference stays valid because std::map
  // does not move its entries when others are added.
  const ImageBytes& spriteFor(int64_t classId) {
    auto it = _sprites.find(classId);
    if (it != _sprites.end()) return it->second;
    return _sprites.emplace(classId, ItemSprites::catalogBytesFor(classId)).first->second;
  }

  V shopCard(const ShopOffer& o, ShopCurrency currency) {
    const ItemData* def = ItemImport::byId(o.itemId);
    ItemIconOptions io;
    io.bytes = spriteFor(o.itemId);
    io.materialTier = 0;
    std::vector<V> iconLayers{positionedFill(center(sizedBox(48, 48, ItemSprites::icon(o.itemId, io))))};
    // The badge appears only when the helper returns a label for this count and item.
    if (auto badge = shopOfferCountLabel(o.count, def)) {
      BoxDecoration bd;
      bd.color = Color(0xE6161210);
      bd.border = BorderSide{Color(palette::kCardLine), 1};
      bd.borderRadius = 4;
      iconLayers.push_back(positioned(PositionedSpec{.right = 4, .bottom = 4},
                                      keyed("shop_offer_count_badge",
                                            decoratedBox(bd, padding(EdgeInsets::symmetric(4, 1),
                                                                     shopTextLine(*badge, 10, palette::kInk, 700))))));
    }
    std::vector<V> lines{sizedBox(NAN, 56, stack(std::move(iconLayers))),
                         shopTextLine(ItemDisplay::nameForId(o.itemId), 12, palette::kInk, 600, 1, TextAlign::center)};
    if (auto desc = shopOfferDescription(def)) lines.push_back(shopTextLine(*desc, 10, palette::kMuted, 500, 1, TextAlign::center));
    // Pushes the price to the bottom edge, so prices line up across a row whether or not a card
    // has a description.
    lines.push_back(spacer());
    lines.push_back(currency == ShopCurrency::vyreCoins
                        ? vyreCoinAmountLabel(formatCompactCurrency(o.price), inventory_ui::itemPanelText(12, palette::kGold, 700), 18, true)
                        : shopTextLine(formatCompactCurrency(o.price) + " gold", 12, palette::kGold, 700, 1, TextAlign::center));
    BoxDecoration d;
    d.color = Color(0xFF241C16);
    d.border = BorderSide{Color(palette::kCardLine), 1};
    d.borderRadius = 8;
    V face = shopCellBox(d, padding(EdgeInsets::all(6), column(std::move(lines), FlexOptions{MainAxisAlignment::start,
                                                                                          CrossAxisAlignment::stretch})));
    GestureCallbacks cb;
    // The callbacks hold their own copy, so they do not depend on the list this card was built
    // from.
    const ShopOffer offer = o;
    // A tap buys one at once; a long press asks for the quantity first. Both end in buyQuantities.
    cb.onTap = GameSfx::withClick([this, offer] { buyQuantities({{offer.itemId, 1}}); });
    cb.onLongPress = [this, offer] { buyBulk(offer); };
    return keyed("shop-offer-" + std::to_string(o.itemId), gestureDetector(face, cb, HitBehavior::opaque));
  }

  V balanceBar(int64_t amount, ShopCurrency currency) {
    BoxDecoration d;
    d.border = BorderSide{Color(palette::kCardLine), 1};
    V content = currency == ShopCurrency::vyreCoins
                    ? vyreCoinAmountLabel("Balance " + formatCompactCurrency(amount) + " ", inventory_ui::itemPanelText(14, palette::kInk, 600), 26,
                                          false)
                    : shopTextLine("Balance " + formatCompactCurrency(amount) + " gold", 14, palette::kInk, 600);
    return keyed("shop-balance", column({sizedBox(NAN, 1, coloredBox(Color(palette::kCardLine))),
                                         padding(EdgeInsets::symmetric(4, 6), content)},
                                        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                    MainAxisSize::min}));
  }

  // ---- buying

  bool shown() const { return _alive && *_alive && view().manager->isOpen(GamePanel::shop); }

  std::string nextRequestId() {
    // The counter restarts with each panel, and the time part keeps ids of successive panels
    // apart.
    return shopRequestId(tradeNowMicros(shopOverlayStateManager().world), ++_requestCounter);
  }

  void buyBulk(const ShopOffer& offer) {
    const ShopVendor vendor = view().manager->shopVendor();
    // The question carries a snapshot of balance and bag taken now. It serves the dialog only;
    // finishCart reads price and balance again.
    BuyQuantityQuestion q;
    q.offer = offer;
    q.itemName = ItemDisplay::nameForId(offer.itemId);
    q.currency = currencyOf(vendor);
    q.balance = balance(vendor);
    EquipmentStateManager& e = equipmentStateManager();
    // Without a bound character the bag rows and free slots keep their defaults.
    if (e.bound()) {
      const vorthune::Inventory& bag = e.character().inventory();
      for (const ItemPtr& i : bag.items)
        if (i) q.bagRows.emplace_back(i->count(), i->classId);
      q.freeSlots = bag.capacity - bag.len();
    }
    auto result = showBuyQuantityDialog(context(), q);
    std::weak_ptr<bool> alive = _alive;
    // Only the class id is carried over the wait, so the price is the one in force when the cart
    // is finished.
    const int64_t classId = offer.itemId;
    result.onComplete([this, result, alive, classId] {
      if (alive.expired() || result.hasError()) return;
      const std::optional<int64_t> n = result.get();
      // No answer, a quantity of 0, or a shop closed in the meantime all end the purchase
      // silently.
      if (n && *n > 0 && shown()) buyQuantities({{classId, *n}});
    });
  }

  // Asks the element of each rolled wand in turn, then buys.
  void buyQuantities(std::vector<std::pair<int64_t, int64_t>> cart) {
    if (cart.empty()) return;
    // One entry per cart line, not per piece: three wands of the same class bought together are
    // asked about once and share the element.
    auto wands = std::make_shared<std::vector<int64_t>>();
    for (const auto& [id, n] : cart)
      if (items::SimWandInfusion::rollsOnCreate(id)) wands->push_back(id);
    askElements(std::move(cart), wands, 0, {});
  }

  void askElements(std::vector<std::pair<int64_t, int64_t>> cart, std::shared_ptr<std::vector<int64_t>> wands,
                   size_t next, std::map<int64_t, std::string> elements) {
    // Each answer calls this again with the next index. With two wands it runs for 0 and 1, and at
    // 2 the cart is finished. A cart without wands gets here straight away and shows no picker.
    if (next >= wands->size()) {
      finishCart(cart, elements);
      return;
    }
    const int64_t wand = (*wands)[next];
    auto picked = showWandElementPicker(context(), ItemDisplay::nameForId(wand));
    std::weak_ptr<bool> alive = _alive;
    // Each step owns its cart and answers, because the caller's frame is gone when the picker
    // completes. The lambda is mutable so that it can add to them and move them on.
    picked.onComplete([this, picked, alive, cart, wands, next, elements, wand]() mutable {
      if (alive.expired() || picked.hasError() || !shown()) return;
      const std::optional<std::string> el = picked.get();
      // Leaving any picker without a choice drops the whole cart, not just that wand.
      if (!el) return;
      elements[wand] = *el;
      askElements(std::move(cart), wands, next + 1, std::move(elements));
    });
  }

  void finishCart(const std::vector<std::pair<int64_t, int64_t>>& cart, const std::map<int64_t, std::string>& elements) {
    const ShopVendor vendor = view().manager->shopVendor();
    const ShopCurrency currency = currencyOf(vendor);
    const ShopVendorDef* def = ShopImport::forVendor(vendor);
    // Totals come from the vendor's current definition: 2 at 30 and 1 at 5 give a price of 65 and
    // a count of 3. Lines with no positive count or no matching offer add nothing.
    int64_t totalPrice = 0, totalCount = 0;
    for (const auto& [id, n] : cart) {
      if (n <= 0 || !def) continue;
      const auto offer = std::find_if(def->offers.begin(), def->offers.end(), [id](const ShopOffer& o) { return o.itemId == id; });
      if (offer == def->offers.end()) continue;
      totalPrice += offer->price * n;
      totalCount += n;
    }
    // Nothing in the cart could be priced, so the earlier notice is left alone.
    if (totalCount == 0) return;
    std::optional<std::string> notice;
    try {
      const int64_t have = balance(vendor);
      const std::string bought = boughtText(totalCount, shopFormatCurrency(totalPrice, currency));
      ShopOverlayStateManager& shop = shopOverlayStateManager();
      // Checked here to tell the player the missing sum at once, without sending a request.
      if (have < totalPrice) {
        notice = "Need " + shopFormatCurrency(totalPrice, currency) + " (have " + formatCompactCurrency(have) + " " +
                 currencyWord(currency) + ")";
      } else if (!simulatingWorld(shop.world)) {
        // With no simulating world the purchase is made directly, which only ulf supports. The
        // result is known on return, so no request id or correlator is involved.
        if (vendor == ShopVendor::ulf && shop.world && shop.world->buyLocally(cart)) notice = bought;
        else notice = "Purchase rejected";
      } else {
        auto intent = std::make_shared<ShopBuyCartIntent>();
        intent->actorId = "local";
        // Quantities are keyed by class id, so a cart is expected to list each id once.
        for (const auto& [id, n] : cart) intent->quantities[id] = n;
        intent->vendorId = vendor == ShopVendor::personal ? "personal" : "ulf";
        intent->requestId = nextRequestId();
        intent->wandElements = elements;
        // The bought text is handed over beforehand and shown only if the answer comes back
        // accepted within the submit.
        notice = submitRequest(intent, intent->requestId, bought);
      }
    } catch (const std::exception&) {
      notice = "Could not buy items";
    }
    // The flag is checked again after the purchase calls, so a state disposed during them is not
    // redrawn.
    if (_alive && *_alive) setState([&] { _notice = notice; });
  }

  // Sends one request through the shop's port and says what its submit
  // told: `accepted` when the answer came inside it (solo play), a refusal's
  // reason, or the wait for a remote answer.
  std::string submitRequest(const SimIntentPtr& intent, const std::string& requestId, const std::string& accepted) {
    // The id must be registered before submitting, since the answer may arrive inside submit and
    // has to find its request.
    _correlator.registerRequest(requestId);
    // Drops the reason of an earlier refusal, so it cannot be shown for this request.
    _lastRefusal.reset();
    if (TradeWorld* world = simulatingWorld(shopOverlayStateManager().world)) world->submit(intent);
    switch (_correlator.finishSubmit(requestId)) {
      case ShopBuySubmitStatus::accepted: return accepted;
      case ShopBuySubmitStatus::pending:
        // The wait starts only for requests still open after the submit; accepted and refused ones
        // need no timer.
        expireLater(requestId);
        return "Purchase submitted";
      case ShopBuySubmitStatus::rejected: break;
    }
    // Falls back to the general text when no refusal event left a reason.
    return _lastRefusal.value_or("Purchase rejected");
  }

  // An answer that never comes must not leave "Purchase submitted" up for
  // good; the bag and balance still follow a late one through the bridge.
  void expireLater(const std::string& requestId) {
    std::weak_ptr<bool> alive = _alive;
    // The timer is kept in _expiry so that dispose can cancel it.
    _expiry.push_back(engine::Executor::current().addTimer(kShopAnswerTimeout, [this, alive, requestId] {
      // When expire returns false the notice is left alone, so a timeout does not overwrite the
      // text of a request already settled.
      if (alive.expired() || !_correlator.expire(requestId)) return;
      setState([&] { _notice = "No answer from the shop yet. Check your bag before buying again."; });
    }));
  }

  void buyNightReign() {
    // The card may have been drawn before the state changed, so the reason is asked again on the
    // tap.
    if (auto reason = nightReignDisabledReason(nightReignState())) {
      setState([&] { _notice = *reason; });
      return;
    }
    // Too few coins end the call before the dialog opens, with the price as notice.
    if (balance(ShopVendor::personal) < kNightReignCallCoins) {
      setState([&] { _notice = "Need " + formatExactCurrency(kNightReignCallCoins) + " Vyre Coins"; });
      return;
    }
    auto confirmed = showDialogFor<bool>(context(), [](BuildContext& dc) -> V {
      DialogFrame f;
      f.title = L10n::render("Start Zorer Iziru?");
      f.content = {shopTextLine("Calls Zorer Iziru for everyone on the server for " +
                                formatExactCurrency(kNightReignCallCoins) + " Vyre Coins.",
                            14, palette::kInk, 500, 3)};
      f.actions = {keyed("shop-night-reign-cancel", textButton(L10n::render("Cancel"), [&dc] { popRoute(dc, false); })),
                   keyed("shop-night-reign-start", filledButton(L10n::render("Start"), [&dc] { popRoute(dc, true); }))};
      return keyed("shop-night-reign-dialog", dialogFrame(dc, std::move(f)));
    });
    std::weak_ptr<bool> alive = _alive;
    confirmed.onComplete([this, confirmed, alive] {
      if (alive.expired() || confirmed.hasError()) return;
      // Only an explicit Start goes on. Cancel gives false and a dismissed dialog gives no value,
      // and neither equals true.
      if (confirmed.get() != std::optional<bool>(true) || !shown()) return;
      std::optional<std::string> notice;
      try {
        ShopOverlayStateManager& shop = shopOverlayStateManager();
        // Unlike ulf's goods, this call has no local path: without a simulating world it is
        // refused.
        if (!simulatingWorld(shop.world)) {
          notice = "Purchase rejected";
        } else {
          auto intent = std::make_shared<BuyNightReignIntent>();
          intent->actorId = "local";
          intent->requestId = nextRequestId();
          // Takes the same route as a cart, so refusals, the wait and the timeout behave alike.
          notice = submitRequest(intent, intent->requestId, "Zorer Iziru called for the whole server");
        }
      } catch (const std::exception&) {
        notice = "Could not start Zorer Iziru";
      }
      setState([&] { _notice = notice; });
    });
  }

 public:
  // Every answer passes here first: a refusal inside the submit keeps its text.
  void noteResult(const SimEvent& e) {
    // Stores the text of any refusal without looking at its request id; submitRequest clears it
    // just before sending and reads it right after.
    if (const auto* r = eventAs<ShopPurchaseRejectedEvent>(e)) _lastRefusal = shopRejectionMessage(r->reason);
  }

 private:
  // One line for all messages, each replacing the last. It stays until the next message or a
  // change of tab or category.
  std::optional<std::string> _notice;
  std::optional<std::string> _lastRefusal;
  // Kept across vendor and pane changes while the panel lives; a new panel starts at All.
  ShopCategory _category = ShopCategory::all;
  std::map<int64_t, ImageBytes> _sprites;
  int64_t _requestCounter = 0;
  ShopPurchaseRequestCorrelator _correlator;
  // Must not be handed out as a shared pointer, or the weak checks would still pass after dispose.
  std::shared_ptr<bool> _alive;
  std::unique_ptr<MergedListenable> _sources;
  std::vector<engine::Timer> _expiry;
};

}  // namespace

std::unique_ptr<ViewStateBase> ShopPanel::createState() const { return std::make_unique<ShopPanelState>(); }

V shopOverlayPanel(TopOverlayStateManager& manager) {
  // A null view stands for a closed shop. The panel keeps a pointer to the manager, which
  // therefore has to outlive it.
  if (!manager.isOpen(GamePanel::shop)) return nullptr;
  return make<ShopPanel>(manager);
}

}  // namespace vorthune
