/*
 * Builds the codex tab's view tree: a heading with the learned count, a grid of classes against
 * gear groups 1 to 8, and below it a cost card for the picked pattern. Nothing is kept between
 * calls: the codex, the holdings and the picked pattern come in as arguments, and a tapped cell
 * only reports its pattern id through `pick`. The card appears when the view is next built with
 * that id as `picked`. Its cost comes in two parts, the class's base cost and the element
 * materials, for which forgeElementRows gathers the alternatives and forgeElementHeldMost chooses
 * the one to show.
 */
#include "components/ui/forge/high_forge_codex.h"

#include <algorithm>

#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/forge/high_forge_craft_cost.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "components/ui/rite_texts.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/wand_infusion.h"
#include "sim/lands.h"
#include "sim/progression/passive_families.h"
#include "sim/spells/spell_power_mana.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

// The class column's width, and the narrowest a group column may be before
// the grid scrolls sideways instead of squeezing its cells.
constexpr double kClassColumn = 130, kGroupMinWidth = 40;

constexpr uint32_t kCodexGold = 0xFFD4A84B, kCodexDark = 0xFF2A211B, kCodexEdge = 0xFF6B5340, kCodexMuted = 0xFF8A7A66,
                   kCodexInk = 0xFFEDE3D0;

// The class's picture: its first base item of the lowest group that has one.
int64_t classIconItemId(const ForgeCraftClass& c) {
  // Groups are tried from the lowest up and the first with a template ends the search. The bound
  // matches the grid's 8 columns.
  for (int64_t g = 1; g <= 8; ++g)
    if (const auto t = ForgeCrafting::templatesFor(c, g); !t.empty()) return t.front();
  // 0 stands for no item; classLabel then draws an empty box of the same size, so the names stay
  // aligned.
  return 0;
}

V classLabel(const ForgeCraftClass& c) {
  const int64_t icon = classIconItemId(c);
  // Of the 130 px class column the icon and gap take 18 + 4, which leaves 108 for the name.
  return row({keyed("forge-codex-class-icon-" + std::string(c.key),
                    sizedBox(18, 18, icon > 0 ? ItemSprites::icon(icon) : emptyBox())),
              sizedBox(4, 0), expanded(gameUiLine(std::string(c.label), 11, Color(kCodexInk), 600))},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

V cell(const Codex& codex, const ForgeCraftClass& c, int64_t g, std::optional<int64_t> picked,
       const std::function<void(int64_t)>& pick) {
  const auto patterns = ForgeCrafting::basePatternsOf(c.key, g);
  // A class without a pattern in this group gets a plain dot with no tap target, so `pick` is
  // never called for it.
  if (patterns.empty()) return center(gameUiText("\u00b7", false, gameTextStyle(12, 700, Color(kCodexMuted))));
  // The first pattern stands for the whole cell: its id decides the fill, the tooltip, the key and
  // what a tap reports.
  const int64_t id = patterns.front();
  const bool learned = ForgeCrafting::knowsRecipe(codex, id);
  // An empty `picked` equals no id, so without an open card no cell gets the thicker white border.
  const bool selected = picked == id;
  const std::string tip =
      L10n::render(ForgeTexts::itemName(id)) + "\n" + L10n::render(learned ? "Learned" : "Not learned");
  // The infinite width lets the box fill its share of the row. The tap runs after this function
  // has returned, so it captures its own copies of `pick` and `id`.
  return keyed("forge-codex-cell-" + std::to_string(id),
               tooltip(tip, tapTarget(sizedBox(kInfinity, 18,
                                               decoratedBox({.color = Color(learned ? kCodexGold : kCodexDark),
                                                             .border = {Color(selected ? 0xFFFFFFFF : kCodexEdge),
                                                                        selected ? 2.0 : 1.0},
                                                             .borderRadius = 3})),
                                      [pick, id] { pick(id); })));
}

// One element material: the alternative held most, its name and held
// against needed, red while short.
V elementCostRow(const ForgeElementRow& r, const ForgeCraftHoldings& h, size_t i) {
  // Alternatives are not added up, as the materials must be of one element: holding 2 of one rune
  // and 3 of another with 4 needed shows "3 / 4" in red.
  const int64_t id = forgeElementHeldMost(r, h);
  const int64_t held = h.held(id);
  const std::string n = std::to_string(i);
  return keyed("forge-codex-element-row-" + n,
               row({keyed("forge-codex-element-icon-" + std::to_string(id), sizedBox(22, 22, ItemSprites::icon(id))),
                    sizedBox(6, 0), expanded(gameUiLine(r.label, 12, Color(0xFFC4B49A))), sizedBox(8, 0),
                    keyed("forge-codex-element-count-" + n,
                          gameUiText(std::to_string(held) + " / " + std::to_string(r.count), false,
                                     gameTextStyle(12, 700, Color(held < r.count ? 0xFFC45C5C : kCodexInk))))},
                   {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}));
}

// Gives no card when the pattern has no recipe, its recipe names no known class, or its gear group
// is below 1.
std::optional<V> ingredients(const Codex& codex, const ForgeCraftHoldings& h, int64_t pattern) {
  const ForgeRecipeDef* def = ForgeCrafting::recipeFor(pattern);
  const ForgeCraftClass* c = def && def->craftClass ? ForgeCraftClass::byKey(*def->craftClass) : nullptr;
  const int64_t g = ForgeCrafting::patternGearGroup(pattern);
  if (!c || g < 1) return std::nullopt;
  TextStyle heading = gameTextStyle(13, 600, Color(0xFF9A7A3A));
  heading.letterSpacing = 1.4;
  const bool learned = ForgeCrafting::knowsRecipe(codex, pattern);
  // No element is passed to baseCraftCost, since the codex has none chosen; the element materials
  // get their own rows below.
  V body = column(
      {gameUiText(ForgeTexts::itemName(pattern), false, gameTextStyle(14, 700, Color(kCodexGold))), sizedBox(0, 2),
       keyed("forge-codex-learned", gameUiText(L10n::render(learned ? "Learned" : "Not learned"), false,
                                               gameTextStyle(12, 500, Color(kCodexMuted)))),
       sizedBox(0, 8), gameUiText(L10n::render("INGREDIENTS (in your satchel / needed)"), false, heading),
       sizedBox(0, 6), forgeCostBlock(ForgeCrafting::baseCraftCost(*c, g, std::nullopt), h, false)},
      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  if (const auto rows = forgeElementRows(*c, g); !rows.empty()) {
    std::vector<V> lines;
    for (size_t i = 0; i < rows.size(); ++i) {
      lines.push_back(elementCostRow(rows[i], h, i));
      lines.push_back(sizedBox(0, 3));
    }
    // The base card moves into a new column as its first child, so the framing below handles one
    // body in both cases.
    body = column(
        {std::move(body), sizedBox(0, 6),
         keyed("forge-codex-element-cost",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}))},
        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }
  // The view stretches its lines: the card is loosened first so that it
  // keeps to its own width on a wide panel.
  return align(Alignment::topLeft(),
               keyed("forge-codex-ingredients",
                     constrainedBox(Constraints{0, 420, 0, kInfinity},
                                    hudFramedBox(Color(0xFF1E1A16), Color(kCodexEdge), 6, EdgeInsets::all(10),
                                                 std::move(body)))));
}

}  // namespace

// Prices the same craft once per element and merges the results: each element adds its own rune
// and shard ids as alternatives to the two rows.
std::vector<ForgeElementRow> forgeElementRows(const ForgeCraftClass& c, int64_t gearGroup) {
  if (!c.takesElement()) return {};
  const auto templates = ForgeCrafting::templatesFor(c, gearGroup);
  const int64_t first = templates.empty() ? 0 : templates.front();
  const auto runes = ForgeCrafting::runeIdsByElement();
  // The shard row has no label yet, because its size is known only after the loop.
  ForgeElementRow runeRow{0, {}, "Runes of one element"}, shardRow;
  int64_t shardSize = 0;
  // The order of kElements becomes the order of `itemIds`, and so decides which alternative wins a
  // tie.
  for (std::string_view e : items::SimWandInfusion::kElements) {
    const auto rune = runes.find(std::string(e));
    // An element without a rune is skipped before pricing, so it adds no shards either.
    if (rune == runes.end()) continue;
    const ForgeCost cost = ForgeCrafting::baseCraftCost(c, gearGroup, std::string(e), first);
    if (const int64_t* n = cost.materials.find(rune->second)) {
      runeRow.itemIds.push_back(rune->second);
      // Each element overwrites the count, here and for the shards, so a row is right only while
      // all elements ask for the same number.
      runeRow.count = *n;
    }
    for (const auto& [id, n] : cost.materials) {
      if (!ElementalShardCatalog::isSalvageableShardId(id)) continue;
      shardRow.itemIds.push_back(id);
      shardRow.count = n;
      shardSize = ElementalShardCatalog::tierIndexForRegularId(id);
    }
  }
  static constexpr const char* kShardLabels[] = {"Small crystal shards of that element",
                                                 "Medium crystal shards of that element",
                                                 "Large crystal shards of that element"};
  std::vector<ForgeElementRow> out;
  if (!runeRow.itemIds.empty()) out.push_back(std::move(runeRow));
  if (!shardRow.itemIds.empty()) {
    // The clamp keeps the index inside the three labels: a tier index above 2 reads as large, one
    // below 0 as small.
    shardRow.label = kShardLabels[std::clamp<int64_t>(shardSize, 0, 2)];
    out.push_back(std::move(shardRow));
  }
  return out;
}

int64_t forgeElementHeldMost(const ForgeElementRow& row, const ForgeCraftHoldings& holdings) {
  // Starts from the first id and moves on only for a strictly larger holding: with 2, 5 and 5
  // held, the second id wins. An empty row yields 0.
  int64_t best = row.itemIds.empty() ? 0 : row.itemIds.front(), most = holdings.held(best);
  for (int64_t id : row.itemIds)
    if (const int64_t n = holdings.held(id); n > most) {
      best = id;
      most = n;
    }
  return best;
}

std::string forgeCodexHeading(const Codex& codex) {
  const auto all = ForgeCrafting::baseRecipeIds();
  int64_t known = 0;
  // Uses the same test that lights a cell, so heading and grid agree on what is learned.
  for (int64_t id : all) known += ForgeCrafting::knowsRecipe(codex, id) ? 1 : 0;
  return L10n::render("PATTERNS") + "  " + std::to_string(known) + " / " + std::to_string(all.size());
}

V forgeCodexView(const Codex& codex, const ForgeCraftHoldings& h, std::optional<int64_t> picked,
                 const std::function<void(int64_t)>& pick) {
  TextStyle heading = gameTextStyle(13, 600, Color(0xFF9A7A3A));
  heading.letterSpacing = 1.4;
  // The corner cell is as wide as the class labels, so the expanded group numbers line up with the
  // cells below.
  std::vector<V> head{sizedBox(
      kClassColumn, 18, gameUiText(L10n::render("Class / tier"), false, gameTextStyle(11, 600, Color(kCodexMuted))))};
  for (int64_t g = 1; g <= 8; ++g)
    head.push_back(
        expanded(keyed("forge-codex-grid-group-" + std::to_string(g),
                       center(gameUiText(std::to_string(g), false, gameTextStyle(11, 700, Color(kCodexMuted)))))));
  std::vector<V> rows{row(std::move(head)), sizedBox(0, 4)};
  for (const auto& c : ForgeCraftClass::all()) {
    std::vector<V> cells{sizedBox(kClassColumn, 18, classLabel(c))};
    // The padding sits inside the expanded box; outside it, the columns would no longer match the
    // header's.
    for (int64_t g = 1; g <= 8; ++g)
      cells.push_back(expanded(padding(EdgeInsets::symmetric(2, 0), cell(codex, c, g, picked, pick))));
    rows.push_back(keyed("forge-codex-row-" + std::string(c.key), row(std::move(cells))));
    rows.push_back(sizedBox(0, 3));
  }
  // The grid needs at least 130 + 8 * 40 = 450 px and scrolls sideways below that. The heading and
  // the card stay outside the scroll view and do not move with it.
  std::vector<V> lines{
      keyed("forge-codex-heading", gameUiText(forgeCodexHeading(codex), false, heading)), sizedBox(0, 6),
      keyed("forge-codex-grid-scroll",
            scrollView(
                keyed("forge-codex-grid", column(std::move(rows), {MainAxisAlignment::start,
                                                                   CrossAxisAlignment::stretch, MainAxisSize::min})),
                nullptr, {.axis = Axis::horizontal, .minContentExtent = kClassColumn + 8 * kGroupMinWidth}))};
  // The gap is added only together with a card, so a picked pattern that yields none leaves no
  // blank space.
  if (picked)
    if (auto card = ingredients(codex, h, *picked)) {
      lines.push_back(sizedBox(0, 10));
      lines.push_back(std::move(*card));
    }
  return column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

}  // namespace vorthune
