/*
 * Turns a resolved `ForgeCraftSelection` into the views of a forging: the framed card with its
 * power ring, class chips and pickers, and the footer with the purse and the kindle button.
 * `forgeCraftTabBody` wraps `forgeCraftCard`, which stacks the header, the chips and whatever
 * `forgeCraftPickers` returns. Nothing is kept between builds: a class tap writes to the draft by
 * reference and then calls `changed`, so the selection has to be resolved again before a build
 * shows the edit. The footer stands apart and gets its gold, flags and actions by value.
 */
#include "components/ui/forge/high_forge_craft_card.h"

#include <algorithm>

#include "components/ui/coin_icons.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/forge/forge_motion.h"
#include "components/ui/item_icons.h"
#include "components/ui/forge/crucible_omens.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/text.h"
#include "sim/items/gear_tiers.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

constexpr uint32_t kGold = 0xFFD4A84B, kAnswer = 0xFFFFD98A, kMuted = 0xFF8A7A66, kHint = 0xFFC4B49A,
                   kHeading = 0xFF9A7A3A, kInk = 0xFFEDE3D0, kEdge = 0xFF6B5340;

TextStyle headingStyle() {
  TextStyle s = gameTextStyle(13, 600, Color(kHeading));
  s.letterSpacing = 1.4;
  return s;
}

}  // namespace

// The ring compares gathered materials with needed ones. For the crucible the gathered side is
// what lies in it; for the Craft tab it is the cost itself, so the bag's contents never lower the
// strength shown there.
ForgePower forgeCraftPower(const ForgeCraftSelection& s) {
  if (s.crucibleMaterials) {
    // The crucible's own materials against what the forging needs.
    if (!s.craftClass)
      return ForgePower{.minerals = int64_t(ForgeCrucibleCraft::mineralsOf(*s.crucibleMaterials).size())};
    // A class whose tier the materials do not settle has group 0; it is measured against an empty
    // cost, since a base cost is asked for only with a tier of 1 or more.
    const ForgeCost need = s.group > 0 ? ForgeCrafting::baseCraftCost(*s.craftClass, s.group, s.element,
                                                                      s.templateClassId)
                                       : ForgeCost{};
    return ForgePower::of(*s.craftClass, *s.crucibleMaterials, need);
  }
  if (!s.craftClass) return {};
  // Without a tier there is no cost to measure, but the category is still known and is passed on.
  if (s.group < 1) return ForgePower{.category = s.craftClass->category};
  const ForgeCost need = ForgeCrafting::baseCraftCost(*s.craftClass, s.group, s.element, s.templateClassId);
  // The same cost stands on both sides, so gathered equals needed for each material.
  return ForgePower::of(*s.craftClass, need.materials, need);
}

V forgeCraftCardHeader(const ForgePower& power, const ForgeCraftClass* craftClass, int64_t artId,
                       int64_t templateClassId) {
  // The picture follows `artId`, which may be a skin, while the tier comes from the base item, so
  // a picked skin does not change the tier the icon is drawn with. An `artId` of 0 gives the
  // hammer.
  V look = artId >= 1 ? ItemSprites::icon(artId, {.materialTier = items::GearTiers::forgedTier(templateClassId)})
                      : center(icon("hammer", 28, Color(kMuted)));
  const std::string title = craftClass ? L10n::render(std::string(craftClass->label)) : L10n::render("Forging");
  return row({keyed("forge-power-ring", ForgePowerRing::view(power, ForgePowerRing::kSize, std::move(look))),
              sizedBox(12, 0),
              expanded(column({gameUiText(L10n::render("THE FORGE STIRS"), false, gameTextStyle(11, 600, Color(kMuted))),
                               sizedBox(0, 2),
                               keyed("holy-forge-recipe-title",
                                     gameUiText(title, false, gameTextStyle(16, 700, Color(kGold)))),
                               sizedBox(0, 4),
                               keyed("forge-power-line",
                                     gameUiText(power.line(), true, gameTextStyle(12, 500, Color(kHint))))},
                              {MainAxisAlignment::center, CrossAxisAlignment::start, MainAxisSize::min}))},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

// With no learned class the hint is the whole view and no chip row is built.
V forgeCraftClassChips(const Codex& codex, const std::optional<std::string>& classKey,
                       const std::function<void(const std::string&)>& pick) {
  const std::vector<ForgeClassChip> chips = forgeClassChips(codex);
  V hint = keyed("forge-craft-classes",
                 gameUiText(L10n::render(chips.empty() ? "No patterns learned." : "Forge into:"), true,
                            gameTextStyle(12, 600, Color(kInk))));
  if (chips.empty()) return hint;
  // Several class keys can share one chip, so the picked key is first mapped to its chip's key.
  // Without a picked class this stays empty and is compared with the chip keys as such.
  const std::string_view lit = classKey ? forgeChipKeyOf(*classKey) : std::string_view();
  std::vector<V> out;
  for (const ForgeClassChip& c : chips) {
    const bool selected = c.key == lit;
    std::function<void()> tap;
    // The lit chip gets no action, so tapping it cannot reset the base item and the look. The key
    // is copied into the lambda because `chips` is gone once this function returns.
    if (!selected) tap = [pick, classKey = c.picks] { pick(classKey); };
    out.push_back(forgeChip("forge-craft-class-" + c.key, L10n::render(c.label), std::move(tap), selected));
  }
  return column({std::move(hint), sizedBox(0, 4),
                 keyed("forge-craft-class-chips", wrap(std::move(out), {.spacing = 6, .runSpacing = 6}))},
                {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min});
}

// The chip callback holds `draft` by reference, so the draft must outlive the returned view;
// `changed` is copied. The pickers are left out while no class is resolved.
V forgeCraftCard(HighForgeDraft& draft, const ForgeCraftSelection& s, const Codex& codex,
                 const ForgeCraftHoldings& holdings, const std::function<void()>& changed) {
  const int64_t art = s.craftClass ? ForgeCrucibleCraft::forgedArt(s.templateClassId, draft.lookClassId) : 0;
  std::vector<V> lines{forgeCraftCardHeader(forgeCraftPower(s), s.craftClass, art, s.templateClassId),
                       sizedBox(0, 10),
                       forgeCraftClassChips(codex, s.craftClass ? std::optional<std::string>(s.craftClass->key)
                                                                : std::nullopt,
                                            [&draft, changed](const std::string& key) {
                         // Checked at the tap and not at the build, so a view built before the
                         // kindling was sent cannot edit the draft either.
                         if (draft.pending) return;
                         draft.classKey = key;
                         // Base item and look belong to the class just left. With 0 the next
                         // resolve falls back to the first base item of the new class, and the
                         // look to the base one.
                         draft.templateClassId = 0;
                         draft.lookClassId = 0;
                         changed();
                       })};
  if (auto pickers = forgeCraftPickers(draft, s, codex, holdings, changed)) {
    lines.push_back(sizedBox(0, 10));
    lines.push_back(std::move(*pickers));
  }
  return keyed("holy-forge-forging",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

// `waiting` wins over everything else: while it is set, neither the last outcome nor the card is
// built, so no picker can be reached during a kindling. An empty `outcome` simply adds no lines.
V forgeCraftTabBody(HighForgeDraft& draft, const ForgeCraftSelection& s, const Codex& codex,
                    const ForgeCraftHoldings& holdings, const std::function<void()>& changed, V waiting, V outcome) {
  std::vector<V> lines{sizedBox(0, 4), gameUiText(L10n::render("FORGE"), false, headingStyle()), sizedBox(0, 6)};
  if (waiting) {
    lines.push_back(std::move(waiting));
  } else {
    if (outcome) {
      lines.push_back(std::move(outcome));
      lines.push_back(sizedBox(0, 8));
    }
    // A missing plan counts as not ready, just like a blocked one; the frame then gets no glow
    // colour.
    const bool ready = s.plan && !s.plan->block;
    lines.push_back(keyed("forging", crucibleOmenFrame(forgeCraftCard(draft, s, codex, holdings, changed),
                                                       Color(kAnswer).withOpacity(0.65),
                                                       ready ? std::optional<uint32_t>(kAnswer) : std::nullopt)));
  }
  return keyed("holy-forge-craft",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

std::string forgePurseText(int64_t gold) { return formatCompactCurrency(gold); }

namespace {

// The kindle button: a glowing ember face while it can be pressed, a dull
// one while not; the glow breathes with the flame, or rests at its peak.
V kindleButton(std::function<void()> kindle, bool pending, const ForgeFlame& flame) {
  // The presence of the action alone decides whether the button can be pressed. `pending` changes
  // only the label, so the caller has to pass an empty `kindle` while a kindling waits.
  const bool enabled = bool(kindle);
  const Color ink = enabled ? Color(0xFFFFFFFF) : Color(kMuted);
  BoxDecoration face;
  face.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                   enabled ? std::vector<Color>{Color(0xFFE59A4A), Color(0xFFB8431B)}
                                           : std::vector<Color>{Color(0xFF3A2E24), Color(0xFF2A211B)});
  face.border = {Color(enabled ? kAnswer : kEdge), 1};
  face.borderRadius = 8;
  V label = row({icon("flame", 18, ink), sizedBox(8, 0),
                 gameUiText(L10n::render(pending ? "Forging..." : "Kindle the Forge"), false,
                            gameTextStyle(14, 700, ink))},
                {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
  label = padding(EdgeInsets::symmetric(18, 10), std::move(label));
  // Only the enabled face gets the flame; the disabled one is a plain box without a tap target.
  V body = enabled ? forgeKindleFace(flame, face, std::move(label)) : decoratedBox(face, std::move(label));
  return keyed("holy-forge-kindle", enabled ? tapTarget(std::move(body), std::move(kindle), 8) : std::move(body));
}

V purse(int64_t gold) {
  TextStyle caption = gameTextStyle(10, 600, Color(kMuted));
  caption.letterSpacing = 1.4;
  return keyed("holy-forge-purse",
               column({gameUiText(L10n::render("PURSE"), false, caption), sizedBox(0, 2),
                       make<GoldAmountLabel>(forgePurseText(gold), gameTextStyle(15, 700, Color(kGold)), 16.0)},
                      {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
}

}  // namespace

// The builder owns the footer, because it needs the width and so works from the constraints it is
// handed. The actions are copied out of it, not moved, so that building again finds them still
// there.
V forgeFooterView(ForgeFooter f) {
  return layoutBuilder([f = std::move(f)](BuildContext&, const Constraints& c) -> V {
    const bool oneRow = c.maxWidth >= ForgeFooter::kOneRowWidth;
    // Narrow, the purse gives way to the Empty button rather than push it out.
    std::vector<V> top;
    // At 420 or wider the spacer pushes the buttons to the right edge of the purse's row; at 419
    // the purse takes the free space and the kindle button goes to a second line.
    if (oneRow) top = {purse(f.gold), spacer()};
    else top = {expanded(align(Alignment::centerLeft(), purse(f.gold)))};
    if (f.showEmpty)
      top.push_back(keyed("holy-forge-empty", textButton(L10n::render("Empty"), f.empty, {.icon = "undo"})));
    if (oneRow) {
      if (f.showEmpty) top.push_back(sizedBox(8, 0));
      top.push_back(kindleButton(f.kindle, f.pending, f.flame));
      return keyed("holy-forge-footer", row(std::move(top), {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                             MainAxisSize::max}));
    }
    // On its own line the kindle button may still be wider than the column, with a long translated
    // label for instance; it is then scaled down, and it is never scaled up.
    return keyed("holy-forge-footer",
                 column({row(std::move(top), {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}),
                         sizedBox(0, 8),
                         align(Alignment::centerRight(),
                               fittedBox(kindleButton(f.kindle, f.pending, f.flame), BoxFit::scaleDown,
                                         Alignment::centerRight()))},
                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
  });
}

}  // namespace vorthune
