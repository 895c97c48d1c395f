#include "components/ui/forge/high_forge_columns.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "audio/game_sfx.h"
#include "components/ui/coin_icons.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/forge/forge_motion.h"
#include "components/ui/forge/forge_tooltips.h"
#include "components/ui/item_icons.h"
#include "components/ui/forge/crucible_omens.h"
#include "l10n/l10n.h"
#include "l10n/l10n_scope.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/items/item_row.h"
#include "utils/currency_format.h"
#include "components/ui/forge/high_forge_state.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

constexpr uint32_t kColGold = 0xFFD4A84B, kColFlame = 0xFFFF8A3D, kColBronze = 0xFF6B5340, kColWell = 0xFF4A3828,
                   kColAnswer = 0xFFFFD98A, kColAccent = 0xFFE08A6A;
constexpr double kGap = 8;
// The footer's height, and what the heading, the basin's rim and the
// tallest card need beside the grid.
constexpr double kFooterRoom = 60, kCardRoom = 285;
// Beside the card, the basin needs only the heading and its own rim and
// padding (8 a side) around the grid.
constexpr double kHeadRoom = 30, kBasinPad = 8;
// Stacked with the card beside the basin: the heading, the basin at 60 px
// slots beside a revelation card, and the footer; under it the satchel's
// heading and one row of tiles.
constexpr double kBesideNeed = 330, kSatchelRoom = 110;
// Beside the card the basin takes at most this share of the width.
constexpr double kBasinShare = 0.45;

// The item's glyph drawn by one painter instead of a stack of some fifteen
// boxes: its icon, its enhance level at the bottom right and, for a stack,
// the count at the bottom left in outlined digits (the offered count when
// given), each where and as the boxes of an icon, a text and an outlined
// number in a stack of the glyph's box would draw it.
class ItemGlyphPicture {
 public:
  ItemGlyphPicture(BuildContext& c, const Item& item, double fontSize, int64_t count)
      : _icon(item.classId, item.enhanceLevel) {
    L10nScope::watch(c);
    const TextStyle inherited = DefaultTextStyle::of(c);
    if (item.enhanceLevel > 0)
      _level = laidOutGameUiText("+" + std::to_string(item.enhanceLevel), false,
                                 gameTextStyle(fontSize, 700, Color(kColAnswer)), inherited);
    if (item.count() > 1) {
      // As an OutlinedNumberText: the outline under the fill.
      const std::string number = std::to_string(count >= 1 ? count : item.count());
      const OutlinedNumberText::Styles styles =
          OutlinedNumberText::stylesFor(gameTextStyle(fontSize, 700, Color(0xFFFFFFFF)), inherited);
      _outline = laidOutText(GameUiTheme::sanitizeDisplayText(L10n::render(number)), styles.outline, {});
      _count = laidOutGameUiText(number, true, styles.fill, inherited);
    }
  }
  // The badges stick out of the glyph's box by this much.
  static constexpr double kOverhang = 2;
  void paint(engine::gfx::Canvas& canvas, Offset g, Size box) const {
    _icon.paint(canvas, g, box);
    if (_level.layout)
      canvas.drawText(*_level.layout, g + Offset{box.width + kOverhang - _level.size.width,
                                                 box.height + kOverhang - _level.size.height});
    if (_count.layout) {
      const double h = std::max(_outline.size.height, _count.size.height);
      const Offset p = g + Offset{-kOverhang, box.height + kOverhang - h};
      canvas.drawText(*_outline.layout, p);
      canvas.drawText(*_count.layout, p);
    }
  }
  bool operator==(const ItemGlyphPicture& o) const {
    return o._icon == _icon && o._level.layout == _level.layout && o._count.layout == _count.layout &&
           o._outline.layout == _outline.layout;
  }

 private:
  ItemIconPicture _icon;
  LaidOutText _level, _outline, _count;
};

// The glyph as a box of its own.
class GlyphPainter : public CustomPainter {
 public:
  explicit GlyphPainter(ItemGlyphPicture glyph) : _glyph(std::move(glyph)) { overflow = ItemGlyphPicture::kOverhang; }
  void paint(engine::gfx::Canvas& canvas, Size size) override { _glyph.paint(canvas, {}, size); }
  void paintAt(engine::gfx::Canvas& canvas, Offset at, Size size) override { _glyph.paint(canvas, at, size); }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const GlyphPainter*>(&old);
    return !o || !(o->_glyph == _glyph);
  }

 private:
  ItemGlyphPicture _glyph;
};

V itemGlyph(BuildContext& c, const Item& item, double fontSize, int64_t count) {
  return make<CustomPaint>(std::make_shared<GlyphPainter>(ItemGlyphPicture(c, item, fontSize, count)), Size{});
}

// A tile's gestures: tap, hold for the whole, and a drag that carries the
// payload with the item's picture under the pointer.
V stackGestures(const Item& item, std::function<void()> onTap, std::function<void()> onHold,
                std::optional<ForgeDragPayload> drag, V face) {
  GestureCallbacks g;
  if (onTap) g.onTap = std::move(onTap);
  if (onHold) g.onLongPress = std::move(onHold);
  V out = (g.onTap || g.onLongPress) ? gestureDetector(std::move(face), std::move(g), HitBehavior::opaque) : std::move(face);
  if (!drag) return out;
  DraggableOptions<ForgeDragPayload> o;
  o.feedback = sizedBox(44, 44, ItemSprites::icon(item.classId));
  return draggable(std::move(*drag), std::move(out), std::move(o));
}

V diamond(double side) {
  BoxDecoration d;
  d.color = Color(kColWell).withOpacity(0.9);
  return center(rotate(0.7853981633974483, sizedBox(side, side, decoratedBox(d))));
}

V crucibleSlot(BuildContext& ctx, const ForgeCrucibleColumn& c, size_t index, double side) {
  const CrucibleEntry* e = index < c.entries.size() ? &c.entries[index] : nullptr;
  const bool highlighted = e && c.lit;
  BoxDecoration d;
  d.borderRadius = 6;
  d.color = Color(0xE0120D0A);
  if (!e) {
    d.border = {Color(kColWell).withOpacity(0.7), 1};
  } else if (highlighted) {
    d.border = {Color(kColAnswer).withOpacity(0.85), 1.5};
    d.shadows.push_back({Color(kColAnswer).withOpacity(0.35), {}, 8, 0});
  } else {
    d.border = {Color(kColBronze), 1};
  }
  V face = e ? padding(EdgeInsets::all(side * 0.12), itemGlyph(ctx, *e->item, 0.17 * side, e->count)) : diamond(0.16 * side);
  // The look fades round whatever the slot holds, so it outlives the gestures.
  const auto slot = [&](V inner) {
    return keyed("holy-forge-slot-" + std::to_string(index),
                 sizedBox(side, side, forgeFadingBox(d, ForgeMotion::kSlotFade, std::move(inner))));
  };
  if (!e) return slot(face);
  // While pending the grid has no actions: no tap, hold or drag.
  if (c.pending) return slot(forgeTileTooltip(ForgeTooltips::crucibleSlot(*e->item, e->count), false, face));
  std::function<void()> tap, hold;
  if (c.returnOne) tap = [f = c.returnOne, id = e->id] { f(id); };
  if (c.remove && e->count >= 2) hold = [f = c.remove, id = e->id] { f(id); };
  std::optional<ForgeDragPayload> drag;
  if (c.returnOne) drag = ForgeDragPayload{e->item->classId, true, e->id};
  const bool holds = bool(hold);
  V gestures = stackGestures(*e->item, std::move(tap), std::move(hold), std::move(drag), std::move(face));
  return slot(forgeTileTooltip(ForgeTooltips::crucibleSlot(*e->item, e->count), holds, std::move(gestures)));
}

V crucibleGrid(const ForgeCrucibleColumn& c, double maxSide) {
  return layoutBuilder([c, maxSide](BuildContext& ctx, const Constraints& k) -> V {
    const double side = std::min(CrucibleLook::slotSide(k.maxWidth), maxSide);
    std::vector<V> rows;
    for (size_t r = 0; r < 3; ++r) {
      std::vector<V> cells;
      for (size_t col = 0; col < 4; ++col) {
        if (col) cells.push_back(sizedBox(kGap, 0));
        cells.push_back(crucibleSlot(ctx, c, r * 4 + col, side));
      }
      if (r) rows.push_back(sizedBox(0, kGap));
      rows.push_back(row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
    }
    return center(sizedBox(4 * side + 3 * kGap, 3 * side + 2 * kGap,
                           column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                    MainAxisSize::min})));
  });
}

V sectionHeading(const std::string& title, V trailing) {
  BoxDecoration dot;
  dot.circle = true;
  dot.color = Color(kColGold);
  BoxDecoration rule;
  rule.gradient = Gradient::linear(Alignment::centerLeft(), Alignment::centerRight(),
                                   {Color(kColGold).withOpacity(0.5), Color(kColGold).withOpacity(0)});
  std::vector<V> parts{sizedBox(6, 6, decoratedBox(dot)), sizedBox(8, 0),
                       gameUiText(L10n::render(title), false, gameTextStyle(12, 700, Color(kColGold))), sizedBox(10, 0),
                       expanded(sizedBox(NAN, 1, decoratedBox(rule)))};
  if (trailing) {
    parts.push_back(sizedBox(10, 0));
    parts.push_back(std::move(trailing));
  }
  return row(std::move(parts), {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

// A satchel tile's face in one painter instead of some twenty boxes: the
// item's glyph (icon, "+level" at the bottom right, the stack count in
// outlined digits at the bottom left) inside the tile's inner margin of 6,
// drawn at 40 % while offered, and then the offered flame mark over the top
// right corner. Each part lands where, and is drawn as, the boxes of
// `itemGlyph` in a stack of the tile would draw it.
class SatchelFace : public ForgeFacePainter {
 public:
  SatchelFace(BuildContext& c, const Item& item, bool offered)
      : _glyph(c, item, kGlyphFont, 0), _offered(offered) {
    if (offered) _flame = laidOutIcon(iconNamed("flame"), kFlameSide, Color(kColFlame));
    overflow = 4;
  }
  void paint(engine::gfx::Canvas& canvas, Offset at, Size size) const override {
    const Offset g = at + Offset{kInset, kInset};
    const Size box{std::max(0.0, size.width - 2 * kInset), std::max(0.0, size.height - 2 * kInset)};
    if (_offered) {
      engine::gfx::Paint fade;
      fade.color = Color::black().withOpacity(0.4);
      canvas.saveLayer(RenderBox::paintReach(g, box), fade);
    }
    _glyph.paint(canvas, g, box);
    if (_offered) {
      canvas.restore();
      paintLaidOutIcon(canvas, _flame, at + Offset{size.width + 4 - kFlameSide, -4}, kFlameSide);
    }
  }
  bool same(const ForgeFacePainter& other) const override {
    const auto* o = dynamic_cast<const SatchelFace*>(&other);
    return o && o->_glyph == _glyph && o->_offered == _offered;
  }

 private:
  static constexpr double kInset = 6, kGlyphFont = 10, kFlameSide = 14;
  ItemGlyphPicture _glyph;
  bool _offered;
  LaidOutText _flame;
};

V satchelTile(BuildContext& c, const ForgeSatchelColumn& s, int64_t i, double side) {
  const ItemPtr item = i < s.bag->len() ? s.bag->items[size_t(i)] : nullptr;
  const bool offered = item && s.offeredIndices.count(i);
  BoxDecoration d;
  d.borderRadius = 4;
  if (offered) {
    d.color = Color(0xFFB8431B).withOpacity(0.25);
    d.border = {Color(kColFlame).withOpacity(0.8), 1};
  } else {
    d.color = Color(0xFF181310);
    d.border = {item ? Color(kColBronze) : Color(kColBronze).withOpacity(0.4), 1};
  }
  const std::string key = "holy-forge-bag-" + std::to_string(i);
  if (!item) return keyed(key, sizedBox(side, side, decoratedBox(d)));
  V face = forgeFadingFace(d, ForgeMotion::kTileFade, std::make_shared<SatchelFace>(c, *item, offered), {side, side});
  if (s.pending) return keyed(key, forgeTileTooltip(ForgeTooltips::satchel(*item, false), false, face));
  std::function<void()> tap, hold;
  if (s.onTap) tap = [f = s.onTap, i] { f(i); };
  if (s.onHold && item->count() > 1) hold = [f = s.onHold, i] { f(i); };
  std::optional<ForgeDragPayload> drag;
  // An item still waiting for its instance id can be tapped, not dragged.
  if (items::ItemInstanceIds::isValid(item->instanceId)) drag = ForgeDragPayload{item->classId, false, *item->instanceId};
  const bool holds = bool(hold);
  V gestures = stackGestures(*item, std::move(tap), std::move(hold), std::move(drag), std::move(face));
  return keyed(key, forgeTileTooltip(ForgeTooltips::satchel(*item, holds), holds, std::move(gestures)));
}

}  // namespace

V forgeOmenFrame(V child, uint32_t border, double opacity, bool glow) {
  return crucibleOmenFrame(std::move(child), Color(border).withOpacity(opacity),
                           glow ? std::optional<uint32_t>(border) : std::nullopt);
}

V forgeOutcomeCard(const HolyForgeOutcome& o) {
  const uint32_t c = o.success ? kColAnswer : 0xFFC45C5C;
  V picture;
  if (o.itemClassId < 1) {
    picture = center(o.success ? icon("sparkles", 30, Color(c)) : icon("flame", 30, Color(0xFF8A7A66)));
  } else {
    // A new art replaces the picture rather than updating it; the icon
    // fills the box.
    const int64_t art = o.artClassId >= 1 ? o.artClassId : o.itemClassId;
    picture = keyed("holy-forge-outcome-art-" + std::to_string(art),
                    ItemSprites::icon(art, {.enhanceLevel = o.enhanceLevel, .materialTier = o.materialTier}));
  }
  // It grows in when it first shows; redraws of the same answer keep it whole.
  return keyed(std::string("holy-forge-outcome-") + (o.success ? "success" : "failure"),
               forgeGrowIn(forgeOmenFrame(row({sizedBox(40, 40, std::move(picture)), sizedBox(10, 0),
                                   expanded(column({gameUiText(L10n::render(o.success ? "The rite succeeds"
                                                                                      : "The flame consumes"),
                                                               false, gameTextStyle(14, 700, Color(c))),
                                                    sizedBox(0, 4),
                                                    keyed("holy-forge-outcome-message",
                                                          gameUiText(o.message, true,
                                                                     gameTextStyle(12, 500, Color(0xFFEDE3D0))))},
                                                   {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                    MainAxisSize::min}))}),
                              c, 0.8, true)));
}

V forgePendingCard(const ForgeFlame& flame) {
  const auto mark = [flame](BuildContext&) -> V {
    return scale(0.9 + 0.2 * flame.now(), icon("flame", 30, Color(kColFlame)));
  };
  V glyph = flame.ticks ? listenableBuilder(flame.ticks, mark) : make<Builder>(mark);
  return keyed("holy-forge-pending",
               forgeOmenFrame(row({sizedBox(40, 40, center(std::move(glyph))), sizedBox(10, 0),
                                   expanded(gameUiText(
                                       L10n::render("The forge roars. Your offering is in the flame..."), true,
                                       gameTextStyle(13, 600, Color(0xFFEDE3D0))))},
                                  {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}),
                              kColFlame, 0.7, true));
}

bool crucibleAcceptsDrag(const ForgeDragPayload& p, bool pending, const std::vector<CrucibleEntry>& entries) {
  if (pending || p.fromCrucible) return false;
  return CrucibleLook::fitsGear(p.classId, entries);
}

bool satchelAcceptsDrag(const ForgeDragPayload& p, bool pending) { return !pending && p.fromCrucible; }

int ForgeSatchelColumn::columnsFor(double width) {
  if (!std::isfinite(width)) return 10;
  return std::clamp(int(std::floor((width - 30) / 60)), 3, 10);
}

V ForgeSatchelColumn::view() const {
  const ForgeSatchelColumn s = *this;
  V grid = layoutBuilder([s](BuildContext& c, const Constraints& k) -> V {
    const int cols = columnsFor(k.maxWidth);
    const double inner = (std::isfinite(k.maxWidth) ? k.maxWidth : 600) - 20;
    const double side = std::max(0.0, std::floor((inner - 6 * (cols - 1)) / cols));
    const int64_t cells = std::max<int64_t>(s.bag ? s.bag->capacity : 0, s.bag ? s.bag->len() : 0);
    std::vector<V> tiles;
    tiles.reserve(size_t(cells));
    for (int64_t i = 0; i < cells; ++i) tiles.push_back(satchelTile(c, s, i, side));
    return padding(EdgeInsets::all(10), wrap(std::move(tiles), {.spacing = 6, .runSpacing = 6}));
  });
  BoxDecoration frame;
  frame.color = Color(0x33000000);
  frame.border = {Color(kColBronze).withOpacity(0.6), 1};
  frame.borderRadius = 8;
  DragTargetOptions<ForgeDragPayload> o;
  o.onWillAccept = [pending = pending](const ForgeDragPayload& p) { return satchelAcceptsDrag(p, pending); };
  o.onAccept = [ret = onReturn](const ForgeDragPayload& p) {
    if (ret) ret(p.id);
  };
  V body = dragTarget<ForgeDragPayload>(
      [framed = decoratedBox(frame, keyed("holy-forge-satchel-scrollbar", scrollView(std::move(grid))))](
          BuildContext&, const ForgeDragPayload*) { return framed; },
      std::move(o));
  return keyed("holy-forge-satchel",
               column({sectionHeading("SATCHEL", nullptr), sizedBox(0, 8), expanded(std::move(body))},
                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
}

V ForgeCrucibleColumn::view() const {
  const ForgeCrucibleColumn c = *this;
  return layoutBuilder([c](BuildContext&, const Constraints& k) -> V {
    return c.viewIn(std::isfinite(k.maxWidth) ? k.maxWidth : INFINITY,
                    std::isfinite(k.maxHeight) ? k.maxHeight : INFINITY);
  });
}

bool ForgeCrucibleColumn::cardBesideIn(double width) { return std::isfinite(width) && width >= kCardBesideWidth; }

double ForgeCrucibleColumn::stackedHeight(double width, double height) {
  if (!std::isfinite(height)) return 600;
  const double share = 0.64 * height;
  const double need = cardBesideIn(width) ? kBesideNeed : share;
  return std::max(0.0, std::min(std::max(share, need), height - kSatchelRoom));
}

V ForgeCrucibleColumn::viewIn(double width, double height) const {
  const double intensity = CrucibleLook::basinIntensity(pending, lit, entries.size());
  DragTargetOptions<ForgeDragPayload> o;
  o.onWillAccept = [pending = pending, entries = entries](const ForgeDragPayload& p) {
    return crucibleAcceptsDrag(p, pending, entries);
  };
  o.onAccept = [drop = dropOffer](const ForgeDragPayload& p) {
    if (drop) drop(p.id);
  };
  const bool beside = cardBesideIn(width);
  // The grid is built once per redraw; the flame's ticks repaint only the
  // basin's border, floor and glow around it. It yields to the card: under
  // the basin, on a short column the slots shrink so that the tallest card
  // (a revelation) shows above the footer; beside it, they share the
  // height left by the heading and the footer.
  const double room = beside ? kHeadRoom + 2 * kBasinPad + 2 * kGap : kCardRoom;
  double maxSide = std::isfinite(height) ? std::clamp((height - kFooterRoom - room) / 3, 32.0, 72.0) : 72.0;
  if (beside) maxSide = std::clamp((kBasinShare * width - 2 * kBasinPad - 3 * kGap) / 4, 32.0, maxSide);
  V basin = crucibleBasin(intensity, flame, repaintBoundary(crucibleGrid(*this, maxSide)));
  V target =
      dragTarget<ForgeDragPayload>([basin](BuildContext&, const ForgeDragPayload*) { return basin; }, std::move(o));
  std::vector<V> notes;
  if (card) notes.push_back(forgeCardSwitcher(cardIdentity, card));
  if (outcome) {
    if (!notes.empty()) notes.push_back(sizedBox(0, 8));
    notes.push_back(outcome);
  }
  if (toast) {
    if (!notes.empty()) notes.push_back(sizedBox(0, 8));
    notes.push_back(
        keyed("holy-forge-toast", center(gameUiText(*toast, false, gameTextStyle(12, 600, Color(kColAccent))))));
  }
  std::vector<V> parts{
      sectionHeading("CRUCIBLE", keyed("holy-forge-capacity",
                                       gameUiText(CrucibleLook::capacityText(entries.size()), false,
                                                  gameTextStyle(13, 600, Color(kColGold))))),
      sizedBox(0, 8)};
  if (beside) {
    // The basin keeps the side its slots need; the card takes the rest.
    const double basinWidth = 4 * maxSide + 3 * kGap + 2 * kBasinPad;
    parts.push_back(row({sizedBox(basinWidth, NAN, std::move(target)), sizedBox(12, 0),
                         expanded(column(std::move(notes), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                            MainAxisSize::min}))},
                        {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}));
  } else {
    parts.push_back(std::move(target));
    parts.push_back(sizedBox(0, 10));
    for (V& n : notes) parts.push_back(std::move(n));
  }
  // A boundary: the card switch's changing height lays out and redraws this column alone.
  V scrolled = repaintBoundary(scrollView(column(std::move(parts), {MainAxisAlignment::start,
                                                                    CrossAxisAlignment::stretch, MainAxisSize::min})));
  std::vector<V> col{expanded(std::move(scrolled))};
  if (footer) {
    col.push_back(sizedBox(0, 10));
    col.push_back(footer);
  }
  return keyed("holy-forge-crucible",
               column(std::move(col), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
}

}  // namespace vorthune
