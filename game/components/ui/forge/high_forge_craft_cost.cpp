/*
 * Shows what a planned forging costs next to what the player holds. `forgeCraftCostReadout` takes
 * the plan's total, hands it to `forgeCostBlock` for the gold and material rows, and adds
 * `forgeCraftBlockLine` when the plan is blocked. The numbers are compared here only for colours
 * and hints; whether the forging may go ahead was already settled in the plan.
 */
#include "components/ui/forge/high_forge_craft_cost.h"

#include "components/catalogs/item_import.h"
#include "components/ui/coin_icons.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "sim/forge/forge_texts.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {
constexpr uint32_t kShort = 0xFFC45C5C, kCostInk = 0xFFEDE3D0, kCostName = 0xFFC4B49A, kCostHint = 0xFFA89A86;
}  // namespace


// The price is written out exactly while the purse is abbreviated. At a cost of 500 with 300 held,
// `spellOut` makes the hint name 300 held and 200 more needed; without it the hint names just the
// 300, though the price is still red.
V forgeCostBlock(const ForgeCost& cost, const ForgeCraftHoldings& h, bool spellOut) {
  const bool poor = h.gold < cost.gold;
  const std::string held = formatCompactCurrency(h.gold);
  const std::string hint =
      spellOut && poor ? L10n::trf("(you have {held}, {missing} more needed)",
                                   {{"held", held}, {"missing", formatCompactCurrency(cost.gold - h.gold)}})
                       : L10n::trf("(you have {held})", {{"held", held}});
  std::vector<V> rows{keyed("forge-cost-gold",
                            row({make<GoldAmountLabel>(formatExactCurrency(cost.gold), gameTextStyle(14, 700, Color(poor ? kShort : kCostInk)),
                                                       16.0),
                                 sizedBox(8, 0),
                                 keyed("forge-cost-gold-hint",
                                       gameUiText(hint, false, gameTextStyle(12, 500, Color(spellOut && poor ? kShort : kCostHint))))},
                                {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
                      sizedBox(0, 6)};
  for (const auto& [id, need] : cost.items()) {
    // Counts all stacks of the class together. With 3 held of 5 needed the row ends in "3 / 5" in
    // red, and `spellOut` puts "2 more" before it.
    const int64_t have = h.held(id);
    std::vector<V> cells{sizedBox(22, 22, ItemSprites::icon(id)), sizedBox(6, 0),
                         expanded(gameUiText(ForgeTexts::itemName(id), false, gameTextStyle(12, 500, Color(kCostName))))};
    if (spellOut && have < need) {
      cells.push_back(keyed("forge-missing-" + std::to_string(id),
                            gameUiText(L10n::trf("{count} more", {{"count", std::to_string(need - have)}}), false,
                                       gameTextStyle(10, 600, Color(kShort)))));
      cells.push_back(sizedBox(8, 0));
    }
    cells.push_back(keyed("forge-cost-count-" + std::to_string(id),
                          gameUiText(std::to_string(have) + " / " + std::to_string(need), false,
                                     gameTextStyle(12, 700, Color(have < need ? kShort : kCostInk)))));
    rows.push_back(keyed("forge-cost-" + std::to_string(id),
                         row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max})));
    rows.push_back(sizedBox(0, 3));
  }
  return keyed("forge-cost-block",
               column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

// Without a block or a class the text is empty, but a keyed line is still returned, so callers
// check the block first if they want no gap.
V forgeCraftBlockLine(const ForgeCraftSelection& s) {
  const std::string text = s.plan && s.plan->block && s.craftClass
                               ? ForgeTexts::crucibleBlockMessage(*s.plan->block, *s.craftClass, s.shortfall, s.group)
                               : std::string();
  return keyed("forge-craft-block", gameUiText(text, true, gameTextStyle(12, 600, Color(0xFFFFAB40))));
}

std::optional<V> forgeCraftCostReadout(const ForgeCraftSelection& s, const ForgeCraftHoldings& h) {
  // A selection has no plan when it was resolved without holdings, a class or a tier; there is
  // then no cost to show.
  if (!s.plan || !s.craftClass) return std::nullopt;
  TextStyle heading = gameTextStyle(13, 600, Color(0xFF9A7A3A));
  heading.letterSpacing = 1.4;
  // The plan's total already covers the whole amount and a skin's extra materials, so nothing is
  // multiplied here.
  std::vector<V> lines{sizedBox(0, 4), gameUiText(L10n::render("INGREDIENTS (in your satchel / needed)"), false, heading),
                       sizedBox(0, 6), forgeCostBlock(s.plan->totalCost(), h, true)};
  if (s.plan->block) {
    lines.push_back(sizedBox(0, 6));
    lines.push_back(forgeCraftBlockLine(s));
  }
  return keyed("forge-craft-cost",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

}  // namespace vorthune
