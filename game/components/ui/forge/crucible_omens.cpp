/*
 * Turns the crucible's entries into a preview, the preview into the views of the forge's column,
 * and a matched preview into the cook intent. Entries are first reduced to ingredients and
 * evaluated against the gold; the preview then picks one of three cards: the revelation, the hints
 * or a quiet line. The card and the intent must be given the same preview and entries, because the
 * intent carries the match's price next to the rows as they lie. No state is kept between draws:
 * brightness comes in as a number and the flame is read while painting.
 */
#include "components/ui/forge/crucible_omens.h"

#include <algorithm>
#include <cmath>

#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/animation.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "sim/items/crystal_sockets.h"
#include "sim/protocol/intent_shop.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::Paint;

namespace {

// Kept as raw 0xAARRGGBB numbers because chanceColor hands them out as such; they are wrapped in
// Color where they are used.
constexpr uint32_t kOmenMet = 0xFF8FC46A, kOmenGold = 0xFFD4A84B, kOmenFlame = 0xFFFF8A3D, kOmenDanger = 0xFFC45C5C,
                   kOmenAnswer = 0xFFFFD98A, kOmenQuiet = 0xFF6B5340, kOmenAccent = 0xFFE08A6A, kOmenInk = 0xFFEDE3D0,
                   kOmenMuted = 0xFFA89A86;

TextStyle omenStyle(double size, int weight, uint32_t c) { return gameTextStyle(size, weight, Color(c)); }

// The text is a phrase to be translated. Strings already put together from names and numbers go to
// gameUiText directly instead.
V line(const std::string& text, double size, int weight, uint32_t c) {
  return gameUiText(L10n::render(text), false, omenStyle(size, weight, c));
}

// Mixes each 8-bit channel on its own and forces the result opaque, so the alpha of both inputs is
// ignored. Because t is clamped, a channel stays within 0..255 and cannot spill into its neighbour
// after the shift.
Color blend(uint32_t from, uint32_t to, double t) {
  const auto ch = [&](int shift) {
    const double a = double((from >> shift) & 0xFF), b = double((to >> shift) & 0xFF);
    return uint32_t(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))) << shift;
  };
  return Color(0xFF000000 | ch(16) | ch(8) | ch(0));
}

}  // namespace

// Without a glow no shadow is added at all. The fill's alpha is 0xF0, so a little of what lies
// behind still shows through.
V crucibleOmenFrame(V child, Color border, std::optional<uint32_t> glow) {
  BoxDecoration d;
  d.color = Color(0xF01A1512);
  d.border = {border, 1};
  d.borderRadius = 10;
  if (glow) d.shadows.push_back({Color(*glow).withOpacity(0.22), {}, 14, 0});
  return decoratedBox(d, padding(EdgeInsets::all(12), std::move(child)));
}

namespace {

// The ring is drawn either way and only the fill differs, so met and unmet marks take the same 12
// x 12 room and the rows stay aligned.
V dot(uint32_t c, bool filled) {
  BoxDecoration d;
  d.circle = true;
  if (filled) d.color = Color(c);
  d.border = {Color(c), 1.5};
  return sizedBox(12, 12, decoratedBox(d));
}

// Every omen except cold gets the stirring flame text, including a dormant one that came without
// hints. The omen's name is part of the key.
V quietCard(CrucibleOmen omen) {
  std::vector<V> rows;
  if (omen == CrucibleOmen::cold) {
    rows = {row({dot(kOmenMuted, false), sizedBox(8, 0), line("The crucible is cold.", 13, 600, kOmenMuted)})};
  } else {
    rows = {row({dot(kOmenFlame, false), sizedBox(8, 0),
                 line("The flame stirs, but finds no purpose.", 13, 600, kOmenInk)}),
            sizedBox(0, 4),
            line("Perhaps something is missing. Perhaps something does not belong.", 11, 500, kOmenMuted)};
  }
  return keyed(std::string("holy-forge-omen-") + crucibleOmenName(omen),
               crucibleOmenFrame(
                   column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}),
                   Color(kOmenQuiet).withOpacity(0.6), std::nullopt));
}

V hintBox(const RiteHint& h, const std::vector<CrucibleEntry>& entries) {
  std::string title = L10n::render(CrucibleLook::riteTitle(h.recipe));
  // A rite without a known result class has an id of 0 or less and shows its title alone, with no
  // arrow.
  if (h.resultClassId > 0) title += " \u2192 " + ItemDisplay::nameForId(h.resultClassId);
  std::vector<V> rows{gameUiText(title, false, omenStyle(13, 700, kOmenGold)), sizedBox(0, 4)};
  for (const RiteRequirement& r : h.requirements) {
    const std::string status = HolyForgeCrucibleUi::requirementStatus(r);
    std::string progress = HolyForgeCrucibleUi::requirementProgress(r);
    // The tick is left out because the filled dot already says it, and an empty status would leave
    // a separator with nothing behind it.
    if (!status.empty() && status != "\u2713") progress += " \u00b7 " + status;
    // The order of the tests matters. A requirement that is not met and needs 3 turns red at 5
    // offered and flame at 2; one whose need is below 1 is caught earlier, so it stays flame even
    // though anything offered exceeds it.
    const uint32_t c = r.met() ? kOmenMet : r.needed < 1 ? kOmenFlame : r.have > r.needed ? kOmenDanger : kOmenFlame;
    TextStyle label = omenStyle(12, 500, kOmenInk);
    rows.push_back(row({dot(r.met() ? kOmenMet : kOmenMuted, r.met()), sizedBox(6, 0),
                        expanded(gameUiText(HolyForgeCrucibleUi::requirementLabel(r, h), false, label)), sizedBox(6, 0),
                        gameUiText(progress, false, omenStyle(12, 600, c))}));
    rows.push_back(sizedBox(0, 2));
  }
  for (RiteProblem p : h.problems)
    rows.push_back(gameUiText(HolyForgeCrucibleUi::problemLine(p, h), false, omenStyle(11, 600, kOmenDanger)));
  // Strays are row indices, so they are looked up by the entry's own index and not by its position
  // in the vector. A stray whose entry is gone or has no item adds no name, and the whole line is
  // dropped when no name was found.
  std::string strays;
  for (int64_t row : h.strays)
    for (const CrucibleEntry& e : entries)
      if (e.index == row && e.item) {
        if (!strays.empty()) strays += ", ";
        strays += ItemDisplay::nameForId(e.item->classId, e.item->enhanceLevel);
      }
  if (!strays.empty())
    rows.push_back(gameUiText(L10n::render("Does not belong: ") + strays, false, omenStyle(11, 600, kOmenAccent)));
  BoxDecoration d;
  d.color = Color(0x40000000);
  d.borderRadius = 6;
  return keyed(std::string("holy-forge-hint-") + std::string(holyForgeRecipeName(h.recipe)),
               decoratedBox(d, padding(EdgeInsets::all(8), column(std::move(rows), {MainAxisAlignment::start,
                                                                                    CrossAxisAlignment::stretch,
                                                                                    MainAxisSize::min}))));
}

V hintCard(const std::vector<RiteHint>& hints, const std::vector<CrucibleEntry>& entries) {
  std::vector<V> boxes;
  for (const RiteHint& h : hints) {
    if (!boxes.empty()) boxes.push_back(sizedBox(0, 6));
    boxes.push_back(hintBox(h, entries));
  }
  // crucibleOmenCard comes here only with at least one hint, so any size other than 1 means
  // several.
  const char* header = hints.size() == 1 ? "The flame stirs. It could become\u2026"
                                         : "The flame stirs. It could become one of these\u2026";
  return keyed(
      "holy-forge-omen-dormant",
      crucibleOmenFrame(
          column(
              {row({dot(kOmenFlame, false), sizedBox(8, 0), line(header, 13, 600, kOmenInk)}), sizedBox(0, 8),
               keyed("holy-forge-hints", column(std::move(boxes), {MainAxisAlignment::start,
                                                                   CrossAxisAlignment::stretch, MainAxisSize::min}))},
              {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
          Color(kOmenFlame).withOpacity(0.45), kOmenFlame));
}

// The caption is translated here, while the value arrives as a finished view, which lets the same
// tile hold a price or the chance meter.
V statTile(const char* caption, V value) {
  BoxDecoration d;
  d.color = Color(0x50000000);
  d.borderRadius = 6;
  return decoratedBox(
      d, padding(EdgeInsets::all(8), column({line(caption, 10, 700, kOmenMuted), sizedBox(0, 4), std::move(value)},
                                            {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})));
}

V chanceMeter(double chance) {
  const uint32_t c = CrucibleLook::chanceColor(chance);
  // Only the bar uses the clamped share; the label and the colour get the chance as it came. A
  // chance that is not finite draws an empty bar, since NaN would pass through the clamp into the
  // width.
  const double share = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 0.0;
  BoxDecoration fill;
  fill.gradient = Gradient::linear(Alignment::centerLeft(), Alignment::centerRight(),
                                   {Color(c).withOpacity(0.6), Color(c)});
  fill.borderRadius = 2;
  return column({keyed("holy-forge-chance",
                       gameUiText(HolyForgeCrucibleUi::chanceLabel(chance), false, omenStyle(15, 700, c))),
                 sizedBox(0, 4),
                 layoutBuilder([share, fill](BuildContext&, const Constraints& c) -> V {
                   // An unbounded column reports an infinite width, which would make the filled
                   // part infinite too, so 120 stands in for it. With a chance of 0.65 and a width
                   // of 200 the filled part is 130 wide.
                   const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 120;
                   return sizedBox(w, 4, stack({positionedFill(coloredBox(Color(0xFF2A221C))),
                                                positioned({.left = 0, .top = 0, .bottom = 0},
                                                           sizedBox(w * share, 4, decoratedBox(fill)))},
                                               {Alignment::topLeft(), StackFit::expand}));
                 })},
                {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min});
}

V revelationCard(const CruciblePreview& p, const std::vector<CrucibleEntry>& entries) {
  // The match is read without a test, so callers must have checked it, as crucibleOmenCard does.
  const HolyForgeRecipeMatch& m = *p.match;
  BoxDecoration portrait;
  portrait.circle = true;
  portrait.gradient = Gradient{};
  portrait.gradient->kind = Gradient::Kind::radial;
  portrait.gradient->colors = {Color(kOmenAnswer).withOpacity(0.45), Color(kOmenFlame).withOpacity(0.1),
                               Color(0x00000000)};
  portrait.border = {Color(kOmenAnswer).withOpacity(0.8), 1.5};
  // With reforge candidates present a question mark takes the place of the icon, so the portrait
  // does not present resultClassId as the outcome.
  V face = m.reforgeCandidates.empty() ? ItemSprites::icon(m.resultClassId) : center(line("?", 30, 700, kOmenAnswer));
  V result = sizedBox(76, 76, decoratedBox(portrait, padding(EdgeInsets::all(14), std::move(face))));
  const std::vector<ForgeIngredient> ingredients = crucibleIngredients(entries);
  // The first row pairs the portrait with the names and the last one the price with the chance. A
  // cost of 0 or less reads as no tithe instead of a price of 0. The lines added below appear only
  // when there is something to tell.
  std::vector<V> rows{
      row({result, sizedBox(12, 0),
           expanded(
               column({line("THE FORGE ANSWERS", 10, 700, kOmenAnswer),
                       keyed("holy-forge-recipe-title", line(CrucibleLook::riteTitle(m.recipe), 17, 700, kOmenGold)),
                       keyed("holy-forge-result-name",
                             gameUiText(HolyForgeCrucibleUi::resultName(m), false, omenStyle(13, 600, kOmenInk))),
                       gameUiText(HolyForgeCrucibleUi::successLine(m), false, omenStyle(11, 500, kOmenMuted))},
                      {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))}),
      sizedBox(0, 8),
      row({expanded(statTile(
               "COST", keyed("holy-forge-cost", m.goldCost > 0 ? gameUiText(formatExactCurrency(m.goldCost) + " gold",
                                                                            false, omenStyle(14, 700, kOmenGold))
                                                               : line("No tithe", 14, 700, kOmenMuted)))),
           sizedBox(8, 0), expanded(statTile("SUCCESS", chanceMeter(m.chance)))}),
  };
  if (auto consumes = HolyForgeCrucibleUi::consumptionLine(m, ingredients)) {
    rows.push_back(sizedBox(0, 6));
    rows.push_back(keyed("holy-forge-consumption",
                         gameUiText(L10n::render("Consumes ") + *consumes, false, omenStyle(11, 500, kOmenInk))));
  }
  if (auto failure = HolyForgeCrucibleUi::failureLine(m)) {
    rows.push_back(sizedBox(0, 4));
    rows.push_back(
        keyed("holy-forge-failure-line", gameUiText("\u26a0 " + *failure, false, omenStyle(11, 600, kOmenDanger))));
  }
  // On a matched rite a message means that something blocks it. It is the same text
  // crucibleRiteIntent puts into the toast, so the card and a refused press give the same reason.
  if (p.message) {
    rows.push_back(sizedBox(0, 4));
    rows.push_back(
        keyed("holy-forge-blocker", gameUiText(L10n::render(*p.message), false, omenStyle(12, 600, kOmenAccent))));
  }
  return keyed("holy-forge-revelation",
               crucibleOmenFrame(
                   column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
                   Color(kOmenAnswer).withOpacity(0.65), kOmenAnswer));
}

}  // namespace

// A missing plan and a blocked plan are treated alike: both fall through to the omen. A blocked
// omen still lights the crucible.
bool CrucibleLook::lit(bool pending, std::optional<bool> forgingPlanUnblocked, CrucibleOmen omen) {
  if (pending) return true;
  if (forgingPlanUnblocked.value_or(false)) return true;
  return omen == CrucibleOmen::ready || omen == CrucibleOmen::blocked;
}

// The first condition that holds decides, so a pending forging gives 1.0 whatever `lit` says, and
// the number of entries matters only while the crucible is unlit.
double CrucibleLook::basinIntensity(bool pending, bool lit, size_t entries) {
  if (pending) return 1.0;
  if (lit) return 0.75;
  return entries > 0 ? 0.3 : 0.12;
}

std::string CrucibleLook::capacityText(size_t entries) {
  return std::to_string(entries) + " / " + std::to_string(HighForgeOffering::kCapacity);
}

// 24 is taken off the width and the rest split into four: 200 gives 44, 400 gives 94 and is held
// at 72, and 20 gives -1 and is raised to 0. The early return covers unbounded widths and also
// NaN, which the clamp would let through.
double CrucibleLook::slotSide(double width) {
  if (!std::isfinite(width)) return kMaxSlot;
  return std::clamp((width - 24) / 4, 0.0, kMaxSlot);
}

// A cubic ease that is slow at both ends moves the glow between 82% and 100% of the intensity. For
// intensity 0.75 and flame 0.5 the eased value is 0.5, the factor 0.91 and the glow 0.6825.
double CrucibleLook::glow(double intensity, double flame) {
  const double t = std::clamp(flame, 0.0, 1.0);
  const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
  return std::clamp(intensity * (0.82 + 0.18 * eased), 0.0, 1.0);
}

// Goes from dark brown at 0 to pale brown at 1. At 0.5 the red channel is 74 + 94 x 0.5 = 121, and
// the whole colour is 0xFF796042.
uint32_t CrucibleLook::borderColor(double g) { return blend(0xFF4A3828, 0xFFA8885C, g).value; }

// Refuses only in one case: a crystal offered to exactly one piece of gear that is not unique and
// cannot take it. Each other path returns true and leaves the judgement to the preview.
bool CrucibleLook::fitsGear(int64_t classId, const std::vector<CrucibleEntry>& entries) {
  if (!HolyForgeRecipes::isCrystal(classId)) return true;
  const CrucibleEntry* gear = nullptr;
  const ItemBalanceEntry* gearRow = nullptr;
  int pieces = 0;
  for (const CrucibleEntry& e : entries) {
    // Empty entries, items without a balance row and anything that is neither weapon nor armour do
    // not count as gear.
    if (!e.item) continue;
    const ItemBalanceEntry* row = ItemBalanceData::entryFor(e.item->classId);
    if (!row || (row->kind != ItemKind::weapon && !itemKindIsArmourPiece(row->kind))) continue;
    ++pieces;
    gear = &e;
    gearRow = row;
  }
  // With no piece, or with a sword and a helmet together, there is no single target to check the
  // crystal against, so it may enter. Past this line exactly one piece was found, which is what
  // makes gear and gearRow non-null.
  if (pieces != 1) return true;
  if (gearRow->unique) return true;  // its sockets are the hints' to explain
  // The rule is given the shards already applied to the piece, not those lying beside it in the
  // crucible.
  return items::CrystalSlotRules::canSocket(classId, gear->item->appliedShardClassIds, gear->item->classId);
}

// Returns the untranslated phrase; callers pass it through L10n, either themselves or by way of
// line().
const char* CrucibleLook::riteTitle(HolyForgeRecipeId r) {
  using H = HolyForgeRecipeId;
  // There is no default case, so compilers that check enum switches can point out a recipe without
  // a title. The empty string after the switch serves values outside the enum.
  switch (r) {
    case H::shardSocketing: return "Elemental Binding";
    case H::lifeRingFusion: return "Ring Communion";
    case H::tempering: return "Tempering";
    case H::soulTempering: return "Soul Tempering";
    case H::reforge: return "Reforging";
    case H::soulReforge: return "Soul Reforging";
    case H::soulSocket: return "Soul Socket";
    case H::elementalAttunement: return "Elemental Attunement";
    case H::sigilBinding: return "Sigil Binding";
    case H::wingCrafting: return "Wing Forging";
  }
  return "";
}

uint32_t CrucibleLook::chanceColor(double c) {
  if (c >= 0.999) return kOmenMet;
  return c >= 0.5 ? kOmenGold : kOmenDanger;
}

// Holds only what should make the card change over: recipe and result for a match, the recipes in
// order for hints. Progress on a requirement, the price and the blocking message are not in it, so
// the card updates in place when they change.
std::string CrucibleLook::omenIdentity(const CruciblePreview& p) {
  if (p.match)
    return "match-" + std::string(holyForgeRecipeName(p.match->recipe)) + "-" + std::to_string(p.match->resultClassId);
  if (p.omen == CrucibleOmen::dormant && !p.hints.empty()) {
    std::string id = "hints";
    for (const RiteHint& h : p.hints) id += "-" + std::string(holyForgeRecipeName(h.recipe));
    return id;
  }
  return crucibleOmenName(p.omen);
}

// The result can be shorter than the entries, since those without an item are skipped. Each
// ingredient is therefore built with its entry's own index, and that index, not the position in
// this list, leads back to the row.
std::vector<ForgeIngredient> crucibleIngredients(const std::vector<CrucibleEntry>& entries) {
  std::vector<ForgeIngredient> out;
  out.reserve(entries.size());
  for (const CrucibleEntry& e : entries)
    if (e.item) out.push_back(HolyForgeCrucibleUi::ingredientFor(e.index, *e.item, e.count));
  return out;
}

CruciblePreview crucibleColumnPreview(const std::vector<CrucibleEntry>& entries, int64_t gold) {
  return HolyForgeCrucibleUi::evaluate(gold, crucibleIngredients(entries));
}

// Has three outcomes: no match returns null and leaves the toast as it was, a blocked match
// returns null with the reason in the toast, and a free match returns the cook and clears the
// toast.
SimIntentPtr crucibleRiteIntent(const CruciblePreview& p, const std::vector<CrucibleEntry>& entries,
                                std::optional<std::string>& toast) {
  if (!p.match) return nullptr;
  if (p.message) {
    toast = L10n::render(*p.message);
    return nullptr;
  }
  HolyForgeCookIntent in;
  in.actorId = "local";
  // The price the panel showed: the forge refuses the cook when its own differs.
  in.expectedGoldCost = p.match->goldCost;
  // The three lists run in parallel: the same position in each describes the same entry, so they
  // must be filled together.
  for (const CrucibleEntry& e : entries) {
    in.inventoryIndices.push_back(e.index);
    in.itemInstanceIds.push_back(e.id);
    in.counts.push_back(e.count);
  }
  // Clears a reason left by an earlier refused press, so that it is not shown beside a rite that
  // was sent.
  toast.reset();
  return makeIntent(std::move(in));
}

namespace {

class BasinPainter : public CustomPainter {
 public:
  BasinPainter(double intensity, ForgeFlame flame) : _intensity(intensity), _flame(std::move(flame)) {
    // Ticks of the flame repaint the basin without rebuilding it. The painter holds only a bare
    // pointer, so the notifier must outlive it; a still flame leaves it null.
    repaint = _flame.ticks;
    overflow = 20;
  }
  // The order builds the look: the blurred glow first, then the opaque floor, which hides the
  // glow's inner part and leaves only the halo outside, then the border on top.
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    const double g = CrucibleLook::glow(_intensity, _flame.now());
    const Rect r{0, 0, size.width, size.height};
    const auto shape = engine::gfx::RRect::fromRectXY(r, 12, 12);
    Paint glow = Paint::fill(Color(kOmenFlame).withOpacity(0.28 * g));
    glow.maskFilter = engine::gfx::MaskFilter::blur(8);
    canvas.drawRRect(shape, glow);
    Paint floor;
    // The gradient's centre lies below the basin, at y 120 for a height of 100, so the heat seems
    // to rise from under the bottom edge.
    floor.shader = engine::gfx::Shader::radialGradient(
        Offset{size.width / 2, size.height * 1.2}, 1.2 * std::max(size.width, size.height),
        {blend(0xFF120D0A, 0xFFB8431B, 0.85 * g), blend(0xFF120D0A, 0xFF3A1E10, 0.6 * g), Color(0xFF120D0A)},
        {0, 0.5, 1});
    canvas.drawRRect(shape, floor);
    canvas.drawRRect(shape, Paint::stroke(Color(CrucibleLook::borderColor(g)), 1.5));
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    // A ticking flame announces its own changes, so there it is enough to compare the notifiers. A
    // still one has nothing to announce a new value, so the values themselves are compared.
    const auto* o = dynamic_cast<const BasinPainter*>(&old);
    return !o || o->_intensity != _intensity || o->_flame.ticks != _flame.ticks ||
           (!_flame.ticks && o->_flame.now() != _flame.now());
  }

 private:
  double _intensity;
  ForgeFlame _flame;
};

}  // namespace

V crucibleBasin(double intensity, const ForgeFlame& flame, V grid) {
  // The grid is built once and captured, so the steps of the tween reuse the same view and make
  // only a new painter around it.
  V inner = padding(EdgeInsets::all(8), center(std::move(grid)));
  return keyed("holy-forge-basin",
               make<TweenAnimationBuilder>(intensity, engine::milliseconds(400),
                                           [flame, inner](BuildContext&, double shown) -> V {
                                             return make<CustomPaint>(std::make_shared<BasinPainter>(shown, flame),
                                                                      Size{}, inner);
                                           }));
}

V crucibleOmenCard(const CruciblePreview& p, const std::vector<CrucibleEntry>& entries) {
  // The match is tested before the omen, which is what allows revelationCard to read it unchecked.
  // A dormant preview without hints falls through to the quiet card.
  if (p.match) return revelationCard(p, entries);
  if (p.omen == CrucibleOmen::dormant && !p.hints.empty()) return hintCard(p.hints, entries);
  return quietCard(p.omen);
}

}  // namespace vorthune
