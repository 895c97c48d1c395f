/*
 * Draws a grid of craft classes against gear groups 1 to 8 and, under it, the ingredient card of
 * the picked pattern. Nothing is kept between calls: a tap hands a pattern id to the caller's
 * callback, and the new choice shows once the view is built again with that id as picked. Grid and
 * card meet only through the id, from which the card works out class and group again.
 */
#include "components/ui/ingame/high_forge_codex.h"

#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/high_forge_craft_cost.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/painting.h"
#include "platform/ui/layout.h"
#include "platform/ui/pointer_events.h"
#include "sim/forge/forge_texts.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

constexpr uint32_t kCodexGold = 0xFFD4A84B, kCodexDark = 0xFF2A211B, kCodexEdge = 0xFF6B5340,
                   kCodexMuted = 0xFF8A7A66, kCodexInk = 0xFFEDE3D0;

// The class's picture: its first base item of the lowest group that has one.
int64_t classIconItemId(const ForgeCraftClass& c) {
  // Groups are tried from 1 upwards and the search ends at the first hit: a class with nothing in
  // groups 1 and 2 shows the first item of group 3.
  for (int64_t g = 1; g <= 8; ++g)
    if (const auto t = ForgeCrafting::templatesFor(c, g); !t.empty()) return t.front();
  // Zero means that no group has an item; classLabel then keeps the icon's slot but leaves it
  // empty, so the labels stay aligned.
  return 0;
}

// The expanded label takes the width left by icon and gap, so the row needs a bounded width. The
// grid gives it 130, which leaves 130 - 18 - 4 = 108 for the text.
V classLabel(const ForgeCraftClass& c) {
  const int64_t icon = classIconItemId(c);
  return row({keyed("forge-codex-class-icon-" + std::string(c.key),
                    sizedBox(18, 18, icon > 0 ? ItemSprites::icon(icon) : emptyBox())),
              sizedBox(4, 0), expanded(gameUiLine(std::string(c.label), 11, Color(kCodexInk), 600))},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

V cell(const Codex& codex, const ForgeCraftClass& c, int64_t g, std::optional<int64_t> picked,
       const std::function<void(int64_t)>& pick) {
  const auto patterns = ForgeCrafting::basePatternsOf(c.key, g);
  // A class without a pattern in this group gets a dot that cannot be tapped; returning here also
  // keeps front() below off an empty list.
  if (patterns.empty()) return center(gameUiText("\u00b7", false, gameTextStyle(12, 700, Color(kCodexMuted))));
  // The first pattern stands for the whole cell: its id alone decides the fill, the key and what a
  // tap passes on.
  const int64_t id = patterns.front();
  const bool learned = ForgeCrafting::knowsRecipe(codex, id);
  // An empty optional equals no id, so without a pick no cell is marked.
  const bool selected = picked == id;
  // Fill tells learned and border tells picked, so a cell can show both. The tap handler copies
  // the callback because it runs after this function has returned.
  return keyed("forge-codex-cell-" + std::to_string(id),
               tapTarget(sizedBox(kInfinity, 18,
                                  decoratedBox({.color = Color(learned ? kCodexGold : kCodexDark),
                                                .border = {Color(selected ? 0xFFFFFFFF : kCodexEdge), selected ? 2.0 : 1.0},
                                                .borderRadius = 3})),
                         [pick, id] { pick(id); }));
}

std::optional<V> ingredients(const Codex& codex, const ForgeCraftHoldings& h, int64_t pattern) {
  const ForgeRecipeDef* def = ForgeCrafting::recipeFor(pattern);
  const ForgeCraftClass* c = def && def->craftClass ? ForgeCraftClass::byKey(*def->craftClass) : nullptr;
  const int64_t g = ForgeCrafting::patternGearGroup(pattern);
  // No card comes of an id without a recipe, a recipe without a known craft class, or a group
  // below 1. The test must precede the cost call, which dereferences the class.
  if (!c || g < 1) return std::nullopt;
  TextStyle heading = gameTextStyle(13, 600, Color(0xFF9A7A3A));
  heading.letterSpacing = 1.4;
  const bool learned = ForgeCrafting::knowsRecipe(codex, pattern);
  V body = column({gameUiText(ForgeTexts::itemName(pattern), false, gameTextStyle(14, 700, Color(kCodexGold))), sizedBox(0, 2),
                   keyed("forge-codex-learned",
                         gameUiText(L10n::render(learned ? "Learned" : "Not learned"), false, gameTextStyle(12, 500, Color(kCodexMuted)))),
                   sizedBox(0, 8),
                   gameUiText(L10n::render("INGREDIENTS (in your satchel / needed)"), false, heading), sizedBox(0, 6),
                   forgeCostBlock(ForgeCrafting::baseCraftCost(*c, g, std::nullopt), h, false)},
                  {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  return keyed("forge-codex-ingredients",
               constrainedBox(Constraints{0, 420, 0, kInfinity},
                              hudFramedBox(Color(0xFF1E1A16), Color(kCodexEdge), 6, EdgeInsets::all(10), std::move(body))));
}

}  // namespace

std::string forgeCodexHeading(const Codex& codex) {
  const auto all = ForgeCrafting::baseRecipeIds();
  int64_t known = 0;
  // Each base recipe id is tested on its own, so with 12 of 40 known the heading ends in "12 /
  // 40".
  for (int64_t id : all) known += ForgeCrafting::knowsRecipe(codex, id) ? 1 : 0;
  return L10n::render("PATTERNS") + "  " + std::to_string(known) + " / " + std::to_string(all.size());
}

V forgeCodexView(const Codex& codex, const ForgeCraftHoldings& h, std::optional<int64_t> picked,
                 const std::function<void(int64_t)>& pick) {
  TextStyle heading = gameTextStyle(13, 600, Color(0xFF9A7A3A));
  heading.letterSpacing = 1.4;
  // This corner box has the same width, 130, as the class labels in the rows below, and the eight
  // columns share the rest equally in both places. That keeps each number above its cells, so
  // change the two widths together.
  std::vector<V> head{sizedBox(130, 18, gameUiText(L10n::render("Class / tier"), false, gameTextStyle(11, 600, Color(kCodexMuted))))};
  for (int64_t g = 1; g <= 8; ++g)
    head.push_back(expanded(keyed("forge-codex-grid-group-" + std::to_string(g),
                                  center(gameUiText(std::to_string(g), false, gameTextStyle(11, 700, Color(kCodexMuted)))))));
  std::vector<V> rows{row(std::move(head)), sizedBox(0, 4)};
  for (const auto& c : ForgeCraftClass::all()) {
    std::vector<V> cells{sizedBox(130, 18, classLabel(c))};
    for (int64_t g = 1; g <= 8; ++g)
      cells.push_back(expanded(padding(EdgeInsets::symmetric(2, 0), cell(codex, c, g, picked, pick))));
    rows.push_back(keyed("forge-codex-row-" + std::string(c.key), row(std::move(cells))));
    rows.push_back(sizedBox(0, 3));
  }
  std::vector<V> lines{keyed("forge-codex-heading", gameUiText(forgeCodexHeading(codex), false, heading)),
                       sizedBox(0, 6),
                       keyed("forge-codex-grid", column(std::move(rows), {MainAxisAlignment::start,
                                                                          CrossAxisAlignment::stretch,
                                                                          MainAxisSize::min}))};
  // The gap is added only together with a card, so a picked id that yields none leaves the grid
  // alone.
  if (picked)
    if (auto card = ingredients(codex, h, *picked)) {
      lines.push_back(sizedBox(0, 10));
      lines.push_back(std::move(*card));
    }
  return column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

}  // namespace vorthune
