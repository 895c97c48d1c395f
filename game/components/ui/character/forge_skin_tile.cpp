/*
 * Builds one forge skin tile: the item's icon in a bordered box with the skin's name as tooltip. A
 * locked skin's icon is wrapped in a render box that paints it through a dark colour filter, and a
 * lock is stacked over it.
 */
#include "components/ui/character/forge_skin_tile.h"

#include "audio/game_sfx.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/render_box.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {

using namespace engine::ui;

// A value outside the enum gets the same brown as common.
Color forgeSkinRarityColor(ForgeSkinRarity r) {
  switch (r) {
    case ForgeSkinRarity::common: return Color(0xFF6B5340);
    case ForgeSkinRarity::uncommon: return Color(0xFF5FBF5A);
    case ForgeSkinRarity::rare: return Color(0xFF4A90E2);
    case ForgeSkinRarity::epic: return Color(0xFFA45EE5);
    case ForgeSkinRarity::legendary: return Color(0xFFF0A030);
  }
  return Color(0xFF6B5340);
}

namespace {

// Each of red, green and blue becomes 0.07 of their sum and alpha 0.85 of
// itself: a dark shape that shows what is there without showing its look.
engine::gfx::ColorFilter lockedSilhouette() {
  // Red 200, green 100 and blue 50 add up to 350, so each channel becomes 24.5: a dark grey with
  // no hue left.
  constexpr float k = 0.07f;
  return engine::gfx::ColorFilter::matrix({k, k, k, 0, 0, k, k, k, 0, 0, k, k, k, 0, 0, 0, 0, 0, 0.85f, 0});
}

// Its child painted through the silhouette, in a layer as large as it paints.
class RenderSilhouette : public RenderBox {
 public:
  void paint(PaintContext& ctx, Offset origin) override {
    engine::gfx::Paint p;
    p.colorFilter = lockedSilhouette();
    // The filter works on the layer as a whole when restore() draws it back, so the children must
    // be painted between the two calls.
    ctx.canvas.saveLayer(paintReach(origin, size()), p);
    paintChildren(ctx, origin);
    ctx.canvas.restore();
  }
};

class Silhouette : public SingleChildBoxView {
 public:
  explicit Silhouette(V c) { child = std::move(c); }
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderSilhouette>(); }
  // Nothing to carry over, as the filter is fixed and the view has no settings.
  void updateRenderBox(RenderBox&) const override {}
};

}  // namespace

V forgeSkinTile(const ForgeSkinTileLook& s) {
  ItemIconOptions io;
  io.unique = false;
  io.materialTier = items::GearTiers::tierOfGroup(s.gearGroup);
  V art = sizedBox(s.size, s.size, ItemSprites::icon(s.art, io));
  if (!s.unlocked) {
    // The lock is a sibling of the silhouette, not its child, so the filter does not darken it.
    PositionedSpec corner;
    corner.right = 0, corner.bottom = 0;
    art = sizedBox(
        s.size, s.size,
        stack({positionedFill(make<Silhouette>(art)),
               positioned(corner, keyed("forge-skin-lock", opacity(0.54, icon("lock", 11, Color(0xFFFFFFFF)))))}));
  }
  BoxDecoration d;
  d.color = Color(s.selected ? 0xFF3A2E24 : 0xFF2A211B);
  // Selection replaces the rarity colour; a locked tile keeps its rarity at 0.45 opacity.
  d.border = s.selected ? BorderSide{Color(0xFFD4A84B), 2}
                        : BorderSide{forgeSkinRarityColor(s.rarity).withOpacity(s.unlocked ? 1 : 0.45), 1.5};
  d.borderRadius = 4;
  V tile = tooltip(L10n::render(s.name),
                   sizedBox(s.size + 8, s.size + 8, decoratedBox(d, padding(EdgeInsets::all(3), center(art)))));
  // Locked tiles take taps too; only a missing handler leaves the tile inert.
  if (s.onTap) tile = onTap(std::move(tile), GameSfx::withClick(s.onTap));
  return tile;
}

}  // namespace vorthune
