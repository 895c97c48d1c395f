// The Market tab: categories, search, the "Active only" switch and the sort
// beside a ledger of 54 px rows built as they scroll in, and the order book
// of the selected goods beside it or, on a narrow screen, in its place.
#include <algorithm>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/ui/inventory/item_details_view.h"
#include "components/ui/marketplace/market_controls.h"
#include "components/ui/marketplace/marketplace_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using namespace market_colours;

// Each bound belongs to the wider layout: 900 gives wide, 899 medium, 640 still medium and 639
// narrow. The width is that of the box the view is given, not of the screen.
MarketLayout marketLayoutFor(double width) {
  if (width >= 900) return MarketLayout::wide;
  if (width >= 640) return MarketLayout::medium;
  return MarketLayout::narrow;
}

namespace {

// Serves both as the row height of the lazy list and as the height of the gold bar on a selected
// row, so the bar fills its row when the value changes.
constexpr double kRowHeight = 54;

// The switch has no default, so a compiler can warn when a new category lacks an icon. The return
// after it covers a value outside the enum, which a cast from an int could produce.
const char* categoryIcon(MarketCategory c) {
  switch (c) {
    case MarketCategory::all: return "storefront";
    case MarketCategory::vyreCoins: return "flame";
    case MarketCategory::weapons: return "hammer";
    case MarketCategory::ammunition: return "send";
    case MarketCategory::armor: return "shield";
    case MarketCategory::jewelry: return "diamond";
    case MarketCategory::potions: return "healing";
    case MarketCategory::runes: return "sparkles";
    case MarketCategory::gems: return "gem";
    case MarketCategory::materials: return "eco";
  }
  return "storefront";
}

// Cuts spaces, tabs and line ends from both ends: for " ab " the first kept index is 1 and the
// last 2, which gives a length of 2. Text of blanks alone returns early, because substr throws
// when it starts at npos.
std::string trimmedText(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Builds one ledger line: icon, name with its tags beneath, lowest ask, highest bid and, unless
// compact, the stock. The flex weights 5, 3, 3 and 2 are repeated in the header that goodsLedger
// builds, so a change to one has to be made in both or the columns drift apart.
V goodsRow(const MarketBrowseRow& r, bool striped, bool selected, bool compact, std::function<void()> onTap) {
  const bool offers = r.hasOffers();
  std::vector<V> under;
  const auto tags = MarketItemVisuals::tags(r.key);
  for (const auto& t : tags) {
    if (!under.empty()) under.push_back(sizedBox(4, 0));
    under.push_back(marketTag(t.label, t.colour));
  }
  // The note takes the line under the name only when no tag uses it, and the narrow row goes
  // without it.
  if (tags.empty() && !offers && !compact) under.push_back(text(L10n::render("No offers"), MarketStyle::plain(10.5, kMuted)));
  std::vector<V> nameCol{marketText(r.name, MarketStyle::plain(13, offers ? kInk : kMuted, 600))};
  // Tags that do not fit are clipped and not wrapped, since the row height is fixed and has no
  // room for another line.
  if (!under.empty()) nameCol.push_back(clipRect(row(std::move(under), {MainAxisAlignment::start, CrossAxisAlignment::center})));
  TextStyle bidStyle = MarketStyle::price();
  bidStyle.color = Color(kBuy);
  std::vector<V> cells{opacity(offers ? 1 : 0.6, marketFramedIcon(r.key, 38)), sizedBox(10, 0),
                       expanded(column(std::move(nameCol), {MainAxisAlignment::center, CrossAxisAlignment::start}), 5),
                       expanded(align(Alignment::centerRight(), marketGoldAmount(r.lowestAsk)), 3),
                       expanded(align(Alignment::centerRight(), marketGoldAmount(r.highestBid, bidStyle)), 3)};
  if (!compact) {
    // The cell shows supply and demand as a bare pair, such as "12 / 3", and the tooltip puts
    // words to the two numbers. Goods without offers get a dash instead of a pair of zeros.
    V stock = offers ? tooltip(std::to_string(r.supply) + L10n::render(" for sale - ") + std::to_string(r.demand) +
                                   L10n::render(" wanted"),
                               text(formatExactCurrency(r.supply) + " / " + formatExactCurrency(r.demand),
                                    MarketStyle::numeric(12)))
                     : text("-", MarketStyle::plain(12, kMuted));
    cells.push_back(expanded(align(Alignment::centerRight(), stock), 2));
  }
  BoxDecoration d;
  // Selection wins over striping, so a selected row has the same tint at even and odd places.
  d.color = selected ? Color(kGold).withOpacity(0.14) : Color(striped ? 0xFF1E1915 : 0xFF18140F);
  V body = decoratedBox(d, row({sizedBox(3, kRowHeight, selected ? coloredBox(Color(kGold)) : emptyBox()),
                                expanded(padding(EdgeInsets::symmetric(10, 0), row(std::move(cells))))}));
  return tapTarget(body, GameSfx::withClick(std::move(onTap)), 0);
}

// Keeps no state: the chip draws the value it was given and reports the opposite on a tap, so it
// changes only when its owner rebuilds it with the new value. Compact drops the words and leaves
// the tooltip to explain the icon.
V toggleChip(bool value, std::function<void(bool)> onChanged, bool compact) {
  const Color c(value ? kGold : kMuted);
  BoxDecoration d;
  d.color = value ? Color(kGold).withOpacity(0.12) : Color(0xFF17130F);
  d.border = BorderSide{value ? Color(kGold).withOpacity(0.8) : Color(0xFF4A3F33), 1};
  d.borderRadius = 6;
  std::vector<V> parts{icon(value ? "check" : "stop", 15, c)};
  if (!compact) {
    parts.push_back(sizedBox(6, 0));
    parts.push_back(text(L10n::render("Active only"), MarketStyle::plain(12, c.value, 600)));
  }
  return tooltip(L10n::render("Show only goods with active offers"),
                 keyed("market-active-only",
                       tapTarget(container({.height = 34, .padding = EdgeInsets::symmetric(10, 0), .decoration = d},
                                           row(std::move(parts), {MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                  MainAxisSize::min})),
                                 GameSfx::withClick([onChanged, value] { onChanged(!value); }))));
}

// One item has a sentence of its own, so that 1 reads "1 item" and 2 reads "2 items". The rail
// calls this for counts above zero only.
V countBadge(int64_t n, bool bright) {
  BoxDecoration d;
  d.color = Color(kGold).withOpacity(bright ? 0.35 : 0.15);
  d.borderRadius = 8;
  return tooltip(L10n::render(n == 1 ? std::string("1 item with active offers")
                                     : std::to_string(n) + " items with active offers"),
                 container({.padding = EdgeInsets::symmetric(6, 1), .decoration = d},
                           text(std::to_string(n), MarketStyle::plain(10, bright ? kInk : kMuted, 700))));
}

// The left column of the wide layout, 188 across. The categories scroll inside the expanded
// middle, so on a short screen the list gives way and the house rules keep their place at the
// bottom.
V categoryRail(MarketCategory selected, const std::map<MarketCategory, int64_t>& counts,
               std::function<void(MarketCategory)> onSelect) {
  std::vector<V> items;
  // Categories come from casting the index, so the enum must run from 0 without gaps up to
  // kMarketCategoryCount. Its order is also the order on screen, and the index goes into the
  // control key.
  for (int i = 0; i < kMarketCategoryCount; ++i) {
    const auto cat = MarketCategory(i);
    const bool sel = cat == selected;
    const Color c(sel ? kGold : kMuted);
    std::vector<V> parts{sizedBox(3, 34, sel ? coloredBox(Color(kGold)) : emptyBox()), sizedBox(8, 0),
                         icon(categoryIcon(cat), 16, c), sizedBox(8, 0),
                         expanded(marketText(marketCategoryLabel(cat),
                                             MarketStyle::plain(12.5, sel ? kInk : kMuted, sel ? 600 : 500)))};
    // A category missing from the map and one with a count of zero are treated alike: neither gets
    // a badge.
    if (auto it = counts.find(cat); it != counts.end() && it->second > 0) {
      parts.push_back(countBadge(it->second, sel));
      parts.push_back(sizedBox(6, 0));
    }
    BoxDecoration d;
    if (sel) d.color = Color(kGold).withOpacity(0.10);
    items.push_back(keyed("market-category-" + std::to_string(i),
                          tapTarget(decoratedBox(d, row(std::move(parts))),
                                    GameSfx::withClick([onSelect, cat] { onSelect(cat); }), 0)));
  }
  std::vector<V> rules{padding(EdgeInsets::only(0, 0, 0, 6),
                               text(L10n::render("HOUSE RULES"), MarketStyle::columnLabel()))};
  // These lines are literals, so a changed fee, duration or slot limit has to be entered here by
  // hand as well.
  for (auto [ic, line] : {std::pair{"report", "3% fee on completed sales"}, std::pair{"hourglass", "Offers last 7 days"},
                          std::pair{"inventory", "20 sell + 20 buy slots"}, std::pair{"mail", "Trades arrive in your Mailbox"}})
    rules.push_back(padding(EdgeInsets::symmetric(0, 2),
                            row({icon(ic, 13, Color(kMuted)), sizedBox(6, 0),
                                 expanded(marketText(line, MarketStyle::plain(11, kMuted), 2))})));
  BoxDecoration box;
  box.border = BorderSide{Color(0xFF3A3128), 1};
  box.borderRadius = 6;
  return sizedBox(188, kInfinity,
                  column({marketSectionHeader("Categories", 0xFFB89A5C),
                          expanded(scrollView(column(std::move(items), {MainAxisAlignment::start,
                                                                        CrossAxisAlignment::stretch, MainAxisSize::min}))),
                          padding(EdgeInsets::all(6),
                                  decoratedBox(box, padding(EdgeInsets::all(8),
                                                            column(std::move(rules), {MainAxisAlignment::start,
                                                                                      CrossAxisAlignment::stretch,
                                                                                      MainAxisSize::min}))))},
                         {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
}

// Offers the same choice as the rail, in a line that scrolls sideways, for layouts that cannot
// spare a column. It shows no counts. It reuses the rail's control keys, which do not clash
// because arrange builds one or the other.
V categoryStrip(MarketCategory selected, std::function<void(MarketCategory)> onSelect) {
  std::vector<V> chips;
  for (int i = 0; i < kMarketCategoryCount; ++i) {
    const auto cat = MarketCategory(i);
    const bool sel = cat == selected;
    const Color c(sel ? kGold : kMuted);
    BoxDecoration d;
    d.color = sel ? Color(kGold).withOpacity(0.12) : Color(0xFF17130F);
    d.border = BorderSide{sel ? Color(kGold).withOpacity(0.8) : Color(0xFF3A3128), 1};
    d.borderRadius = 14;
    chips.push_back(padding(
        EdgeInsets::only(0, 0, 6, 0),
        keyed("market-category-" + std::to_string(i),
              tapTarget(container({.height = 28, .padding = EdgeInsets::symmetric(10, 0), .decoration = d},
                                  row({icon(categoryIcon(cat), 14, c), sizedBox(6, 0),
                                       text(L10n::render(marketCategoryLabel(cat)), MarketStyle::plain(12, c.value, 600))},
                                      {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min})),
                        GameSfx::withClick([onSelect, cat] { onSelect(cat); })))));
  }
  ScrollOptions o;
  o.axis = Axis::horizontal;
  return column({padding(EdgeInsets::symmetric(0, 6), sizedBox(kInfinity, 30, scrollView(row(std::move(chips), {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}), nullptr, o))),
                 sizedBox(kInfinity, 1, coloredBox(Color(0xFF3A3128)))},
                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

// Holds what the player has set in the tab: search text, category, sort, the switch, and whether a
// narrow screen shows the detail. Offers, summaries and the selected goods stay with the view's
// owner and are read through view() on each build, so a change on either side leads to fresh rows.
class MarketBrowseViewState : public ViewState<MarketBrowseView> {
 public:
  // Read once at the start. A later view with another initialSearch leaves the text in the field
  // alone.
  void initState() override { _search.setText(view().initialSearch); }

  V build(BuildContext&) override {
    // The width is known only during layout, so the layout is chosen inside this builder and
    // follows a resized window.
    return layoutBuilder([this](BuildContext&, const Constraints& box) -> V { return arrange(box.maxWidth); });
  }

 private:
  // Filled on first use and kept as long as the state lives, so that typing in the search field
  // does not gather the catalogue again on each rebuild.
  const std::vector<MarketCatalogEntry>& catalogue() {
    if (!_catalogue) _catalogue = MarketItemVisuals::catalog();
    return *_catalogue;
  }

  V arrange(double width) {
    const MarketBrowseView& v = view();
    // Kept in a member because the lazy list asks for rows by index after this method has
    // returned. It has to be filled before goodsLedger runs, which takes the list's length from
    // it.
    _rows = buildMarketBrowseRows(catalogue(), _category, _activeOnly, _search.text(), _sort, v.summaries);
    const MarketLayout layout = marketLayoutFor(width);
    // Trimmed for the message only, so a search of mere blanks does not produce a message quoting
    // nothing. The row filter gets the text as typed.
    const std::string query = trimmedText(_search.text());
    // The first reason that applies is given: the search text, then the switch, then the category.
    // With "xyz" typed and the switch on, the player reads that no goods match "xyz".
    const std::string empty = !query.empty() ? "No goods match \"" + query + "\"."
                              : _activeOnly  ? "Nobody is trading these goods right now. Turn off \"Active only\" to post the first offer."
                                             : "No goods in this category.";
    auto select = [this](MarketCategory cat) { setState([&] { _category = cat; }); };
    V ledger = goodsLedger(layout, empty);
    std::function<void()> back;
    // Left empty in the wide and medium layouts, where the detail stands beside the ledger;
    // marketItemDetail then leaves out its back line.
    if (layout == MarketLayout::narrow) back = [this] { setState([&] { _showDetail = false; }); };
    V detail = marketItemDetail(v.selectedKey, v.offers, v.myOfferIds, v.onFill, v.onCreate, back);
    V rule = sizedBox(1, kInfinity, coloredBox(Color(0xFF3A3128)));
    switch (layout) {
      case MarketLayout::wide:
        return keyed("market-layout-wide",
                     row({categoryRail(_category, marketCategoryOfferCounts(v.summaries), select), expanded(ledger), rule,
                          sizedBox(360, kInfinity, detail)},
                         {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
      // The detail takes 44% of the width, held between 280 and 340: a width of 640 gives 281.6,
      // while 800 would give 352 and is cut to 340.
      case MarketLayout::medium:
        return keyed("market-layout-medium",
                     column({categoryStrip(_category, select),
                             expanded(row({expanded(ledger), rule,
                                           sizedBox(std::clamp(0.44 * width, 280.0, 340.0), kInfinity, detail)},
                                          {MainAxisAlignment::start, CrossAxisAlignment::stretch}))},
                            {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
      case MarketLayout::narrow:
        // Both conditions are needed. _showDetail can still be true after the owner has dropped
        // the selection, and the ledger must then come back instead of an empty detail with no way
        // to pick goods.
        if (_showDetail && v.selectedKey) return keyed("market-layout-narrow-detail", detail);
        return keyed("market-layout-narrow", column({categoryStrip(_category, select), expanded(ledger)},
                                                    {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
    }
    // Reached only by a value outside the enum, as each case above returns.
    return ledger;
  }

  // Compact means something wider here than in goodsLedger: the caller sets it for medium and
  // narrow alike. At a width of 700 the toolbar shows bare icons while the rows still keep their
  // stock column.
  V toolbar(bool compact) {
    // The text lives in the controller, so an empty setState is enough to make arrange filter the
    // rows again.
    V search = expanded(marketTextField({.controller = &_search,
                                         .hint = "Search the Auction House",
                                         .prefix = icon("magnifier", 16, Color(kMuted)),
                                         .onChanged = [this](const std::string&) { setState([] {}); },
                                         .key = "market-search"}));
    // Menu ids are strings, so the enum's number goes out through to_string and comes back through
    // stoi. The current sort is passed to the menu in the same form, and the two must stay alike
    // for it to be recognised.
    std::vector<MenuItem> items;
    for (MarketSort s : {MarketSort::alphabetical, MarketSort::bestSell, MarketSort::bestBuy, MarketSort::volume})
      items.push_back(MenuItem{std::to_string(int(s)), L10n::render(marketSortLabel(s))});
    auto openMenu = [this, items](BuildContext& at) {
      // The menu answers later, when the tab may already be gone. The flag is taken before the
      // menu opens and checked before setState.
      auto alive = mountedFlag();
      showMenu(at, at.globalRect(), items, std::to_string(int(_sort))).then([this, alive](const std::optional<std::string>& id) {
        if (!id || !alive || !*alive) return;
        // Played here and not on the button, so a dismissed menu makes no sound.
        GameSfx::ui("ui/click");
        setState([&] { _sort = MarketSort(std::stoi(*id)); });
      });
    };
    std::vector<V> sortParts{icon("sort", 15, Color(kGold))};
    if (!compact) {
      sortParts.push_back(sizedBox(6, 0));
      sortParts.push_back(text(L10n::render(marketSortLabel(_sort)), MarketStyle::plain(12, kInk, 600)));
    }
    BoxDecoration d;
    d.border = BorderSide{Color(0xFF4A3F33), 1};
    d.borderRadius = 6;
    // The inner builder gives the button an element of its own. The menu is anchored to that
    // element's rectangle; with the context of the whole tab it would open by the tab's edges.
    V sort = tooltip(L10n::render("Sort goods"),
                     keyed("market-sort", builder([openMenu, d, sortParts](BuildContext& at) -> V {
                       return tapTarget(container({.height = 34, .padding = EdgeInsets::symmetric(10, 0), .decoration = d},
                                                  row(sortParts, {MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                  MainAxisSize::min})),
                                        [openMenu, &at] { openMenu(at); });
                     })));
    return padding(EdgeInsets::all(8),
                   row({search, sizedBox(8, 0),
                        toggleChip(_activeOnly, [this](bool on) { setState([&] { _activeOnly = on; }); }, compact),
                        sizedBox(8, 0), sort}));
  }

  // Stacks the toolbar, the column heads and the list. The list is expanded and takes the height
  // that is left, so the heads stay in place while the rows scroll.
  V goodsLedger(MarketLayout layout, const std::string& emptyMessage) {
    const bool compact = layout == MarketLayout::narrow;
    TextStyle head = MarketStyle::columnLabel();
    auto right = [&](const char* s) { return align(Alignment::centerRight(), text(L10n::render(s), head)); };
    // The 48 matches a row's icon of 38 and gap of 10, and the 13 of padding around the header
    // matches the row's bar of 3 and padding of 10. GOODS therefore starts at 61, right above the
    // names.
    std::vector<V> header{sizedBox(48, 0), expanded(text(L10n::render("GOODS"), head), 5),
                          expanded(right(compact ? "PRICE" : "LOWEST PRICE"), 3),
                          expanded(right(compact ? "BID" : "HIGHEST BID"), 3)};
    if (!compact) header.push_back(expanded(right("STOCK"), 2));
    V list;
    if (_rows.empty()) {
      list = marketEmptyState("search", "No goods found", emptyMessage);
    } else {
      list = make<LazyList>(int(_rows.size()), kRowHeight, [this, compact](BuildContext&, int i) -> V {
        const MarketBrowseRow& r = _rows[size_t(i)];
        // The highlight follows the owner's selectedKey and not the tap itself: a tap only reports
        // the key, and the row lights up once the view comes back with it.
        const bool sel = view().selectedKey && *view().selectedKey == r.key;
        // The key is copied into the closure because _rows is replaced on each rebuild, which
        // would leave a reference to r dangling.
        return keyed("market-row-" + std::to_string(i), goodsRow(r, i % 2 == 0, sel, compact, [this, key = r.key] {
                       // Set in every layout though only the narrow one reads it, so a window made
                       // narrow after a pick opens on the detail.
                       setState([&] { _showDetail = true; });
                       if (auto f = view().onSelect) f(key);
                     }));
      });
    }
    return column({toolbar(layout != MarketLayout::wide),
                   padding(EdgeInsets::symmetric(13, 4), row(std::move(header))), expanded(list)},
                  {MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

  TextEditingController _search;
  MarketCategory _category = MarketCategory::all;
  MarketSort _sort = MarketSort::alphabetical;
  bool _activeOnly = true, _showDetail = false;
  std::optional<std::vector<MarketCatalogEntry>> _catalogue;
  std::vector<MarketBrowseRow> _rows;
};

}  // namespace

std::unique_ptr<ViewStateBase> MarketBrowseView::createState() const { return std::make_unique<MarketBrowseViewState>(); }

// ---------------------------------------------------------------- detail

namespace {

// The label is put in capitals before it is translated, so the text looked up is "LOWEST PRICE"
// and not "Lowest price".
V statBox(const std::string& label, V value) {
  std::string up = label;
  // The cast is needed because toupper is undefined for negative values, and a plain char above
  // 127 can be negative.
  for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  BoxDecoration d;
  d.border = BorderSide{Color(0xFF3A3128), 1};
  d.borderRadius = 6;
  return decoratedBox(d, padding(EdgeInsets::all(8), column({text(L10n::render(up), MarketStyle::columnLabel()),
                                                            sizedBox(0, 4), value},
                                                           {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                            MainAxisSize::min})));
}

// Shows one offer with the action that answers it: Buy on a sell offer, Sell on a buy offer. The
// player's own offer carries a tag in place of the button, so it cannot be filled from here.
V bookRow(const MarketplaceOffer& o, bool mine, bool canAct, std::function<void()> onTap) {
  const bool sell = o.side == MarketplaceSide::sell;
  const MarketTradeQuote total = MarketTradeQuote::of(o.remainingQuantity, o.unitPriceGold);
  TextStyle priceStyle = MarketStyle::price(13);
  if (!sell) priceStyle.color = Color(kBuy);
  std::vector<V> mid{marketGoldAmount(o.unitPriceGold, priceStyle, 13)};
  // A single unit needs no total, as it would repeat the unit price. The quote's total is
  // optional, so it is tested before it is read.
  if (o.remainingQuantity > 1 && total.total)
    mid.push_back(text(L10n::render("Total ") + formatExactCurrency(*total.total), MarketStyle::plain(10.5, kMuted)));
  V action;
  if (mine) {
    action = marketTag("Yours", kGold);
  } else {
    // Buying is open whatever canAct says; selling into a bid gets its callback only when canAct
    // is true.
    action = keyed("market-book-" + o.id,
                   marketButton({.label = sell ? "Buy" : "Sell",
                                 .onTap = (sell || canAct) ? onTap : nullptr,
                                 .tone = sell ? MarketButtonTone::buy : MarketButtonTone::sell,
                                 .compact = true}));
  }
  BoxDecoration d;
  d.color = mine ? Color(kGold).withOpacity(0.08) : Color(0xFF18140F);
  d.border = BorderSide{mine ? Color(kGold).withOpacity(0.5) : Color(0xFF2E2720), 1};
  d.borderRadius = 6;
  return keyed("market-book-row-" + o.id,
               padding(EdgeInsets::symmetric(0, 2),
                       decoratedBox(d, padding(EdgeInsets::symmetric(10, 6),
                                               row({sizedBox(64, NAN, text(formatExactCurrency(o.remainingQuantity) + "x",
                                                                         MarketStyle::plain(13, kInk, 700))),
                                                    expanded(column(std::move(mid), {MainAxisAlignment::center,
                                                                                     CrossAxisAlignment::start,
                                                                                     MainAxisSize::min})),
                                                    action})))));
}

V bookEmpty(const std::string& s) {
  return padding(EdgeInsets::symmetric(0, 12), center(marketText(s, MarketStyle::plain(11.5, kMuted), 2, TextAlign::center)));
}

// Shows name, tags and holdings of the selected goods. Coins have no item class to describe, so
// they keep the preset subtitle and skip the item details.
V detailHeader(const MarketplaceItemKey& key, int64_t owned) {
  const bool coin = key.kind == MarketplaceCommodityKind::vyreCoins;
  std::string subtitle = "Premium currency", bagLine;
  std::vector<V> tags;
  for (const auto& t : MarketItemVisuals::tags(key)) tags.push_back(marketTag(t.label, t.colour));
  if (coin) {
    bagLine = "You own " + formatCompactCurrency(owned);
  } else {
    // The key is dressed as a stash entry of one piece, so the subtitle and stat lines come from
    // the same code that describes stashed items. The entry is a local and never enters the bag.
    HeadlessInventoryEntry row;
    row.itemClassId = key.itemClassId;
    row.count = 1;
    row.enhanceLevel = key.enhanceLevel;
    row.materialTier = key.materialTier;
    row.attackElement = key.attackElement;
    const auto details = inventory_ui::ItemDetailsViewData::fromStashEntry(row);
    subtitle = details.subtitle.empty() ? "Item" : details.subtitle;
    // Stat lines other than Material and Enhance become tags behind those from MarketItemVisuals.
    // The test is on the untranslated label, so renaming either one where the details are made
    // would let it through.
    for (const auto& line : details.statLines)
      if (line.label != "Material" && line.label != "Enhance")
        tags.push_back(marketTag(L10n::render(line.label) + " " + line.value, 0xFFA89880));
    bagLine = owned < 1 ? "None in your bag" : "In your bag: " + std::to_string(owned);
  }
  std::vector<V> right{marketText(MarketItemVisuals::name(key), MarketStyle::plain(16, kInk, 700), 2),
                       marketText(subtitle, MarketStyle::plain(11.5, kMuted))};
  if (!tags.empty()) right.push_back(padding(EdgeInsets::only(0, 4, 0, 0), wrap(std::move(tags), WrapOptions{.spacing = 4, .runSpacing = 4})));
  right.push_back(padding(EdgeInsets::only(0, 4, 0, 0),
                          keyed("market-detail-owned", marketText(bagLine, MarketStyle::plain(12, 0xFFC4B49A)))));
  return row({marketFramedIcon(key, 64, true), sizedBox(12, 0),
              expanded(column(std::move(right), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))},
             {MainAxisAlignment::start, CrossAxisAlignment::start});
}

}  // namespace

// Builds the order book of one item from the offers passed in, and reads the bag and the coins
// anew on each call. onFill and onCreate may be empty, since each closure tests them before the
// call; an empty onBack removes the back line.
V marketItemDetail(const std::optional<MarketplaceItemKey>& key, const std::vector<MarketplaceOffer>& offers,
                   const std::set<std::string>& myOfferIds, std::function<void(const MarketplaceOffer&)> onFill,
                   std::function<void(MarketplaceSide, const MarketplaceItemKey&)> onCreate,
                   std::function<void()> onBack) {
  if (!key)
    return marketEmptyState("storefront", "Select goods to inspect",
                            "Pick an entry from the ledger to see every buy and sell offer, or to post one of your own.");
  // Prices, totals and both offer lists below are taken from this one book, so the figures in the
  // boxes agree with the rows.
  const MarketOrderBook book = MarketOrderBook::forKey(offers, *key);
  // Decides three things further down: whether Sell has an action, what its tooltip says, and
  // whether buy offers can be answered.
  const int64_t owned = MarketItemVisuals::ownedCount(*key, marketplaceBag(), marketplaceVyreCoins());
  std::vector<V> col;
  if (onBack)
    col.push_back(align(Alignment::centerLeft(),
                        keyed("market-detail-back",
                              tapTarget(padding(EdgeInsets::symmetric(0, 4),
                                                row({icon("undo", 15, Color(kGold)), sizedBox(6, 0),
                                                     text(L10n::render("Back to ledger"), MarketStyle::plain(12.5, kGold, 700))},
                                                    {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
                                        GameSfx::withClick(onBack)))));
  col.push_back(detailHeader(*key, owned));
  col.push_back(sizedBox(0, 12));
  TextStyle bid = MarketStyle::price(14);
  bid.color = Color(kBuy);
  col.push_back(row({expanded(statBox("Lowest price", marketGoldAmount(book.lowestAsk(), MarketStyle::price(14)))),
                     sizedBox(8, 0), expanded(statBox("Highest bid", marketGoldAmount(book.highestBid(), bid)))}));
  col.push_back(sizedBox(0, 8));
  col.push_back(row({expanded(statBox("For sale", keyed("market-detail-supply", text(formatExactCurrency(book.supply()), MarketStyle::numeric(14))))),
                     sizedBox(8, 0),
                     expanded(statBox("Wanted", keyed("market-detail-demand", text(formatExactCurrency(book.demand()), MarketStyle::numeric(14)))))}));
  col.push_back(sizedBox(0, 10));
  // Copied because key is a reference to the caller's value, while the closures live on with the
  // buttons.
  const MarketplaceItemKey k = *key;
  std::function<void()> sell, bidNow = [onCreate, k] { if (onCreate) onCreate(MarketplaceSide::buy, k); };
  // With nothing owned, sell stays empty and the button has no action. A bid asks for no holdings,
  // so bidNow is set in either case.
  if (owned >= 1) sell = [onCreate, k] { if (onCreate) onCreate(MarketplaceSide::sell, k); };
  col.push_back(row({expanded(keyed("market-detail-sell",
                                    marketButton({.label = "Sell", .onTap = sell, .icon = "receipt",
                                                  .tone = MarketButtonTone::sell, .expand = true,
                                                  .tooltip = owned >= 1 ? "Post a sell offer" : "You have none to sell"}))),
                     sizedBox(8, 0),
                     expanded(keyed("market-detail-bid",
                                    marketButton({.label = "Place Bid", .onTap = bidNow, .icon = "bag",
                                                  .tone = MarketButtonTone::buy, .expand = true,
                                                  .tooltip = "Post a buy offer"})))}));
  col.push_back(sizedBox(0, 12));
  auto count = [](size_t n, uint32_t c) { return text(std::to_string(n), MarketStyle::plain(11, c, 700)); };
  col.push_back(marketSectionHeader("Sell offers", kSell, count(book.asks.size(), kSell), "receipt"));
  if (book.asks.empty()) col.push_back(bookEmpty("Nobody is selling. Place a bid to buy."));
  // Passes true because buying needs nothing in the bag. Each closure copies its offer, as book is
  // gone once this function returns.
  for (const auto& o : book.asks)
    col.push_back(bookRow(o, myOfferIds.contains(o.id), true, [onFill, o] { if (onFill) onFill(o); }));
  col.push_back(sizedBox(0, 8));
  col.push_back(marketSectionHeader("Buy offers", kBuy, count(book.bids.size(), kBuy), "bag"));
  if (book.bids.empty()) col.push_back(bookEmpty("Nobody is buying yet."));
  // Answering a bid means handing over goods, so the action depends on owning at least one.
  for (const auto& o : book.bids)
    col.push_back(bookRow(o, myOfferIds.contains(o.id), owned > 0, [onFill, o] { if (onFill) onFill(o); }));
  return keyed("market-detail", scrollView(padding(EdgeInsets::all(12), column(std::move(col), {MainAxisAlignment::start,
                                                                                                CrossAxisAlignment::stretch,
                                                                                                MainAxisSize::min}))));
}

}  // namespace vorthune
