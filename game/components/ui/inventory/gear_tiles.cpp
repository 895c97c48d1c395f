#include "components/ui/inventory/gear_tiles.h"

#include <cctype>
#include <cmath>

#include "components/ui/inventory/gear_glyphs.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

// An empty gear slot: the drawing of what belongs there and, in a cell of
// 40 by 44 or more, its short name in capitals under it; a smaller cell
// shows the drawing alone at 64 % of its size.
V emptyGearSlotFace(int64_t slot) {
  const std::optional<GearGlyphKind> kind = gearGlyphForSlot(slot);
  if (!kind) return sizedBox(NAN, NAN);
  return layoutBuilder([slot, kind = *kind](BuildContext&, const Constraints& k) -> V {
    const double w = std::isfinite(k.maxWidth) ? k.maxWidth : 48, h = std::isfinite(k.maxHeight) ? k.maxHeight : 48;
    if (h < 44 || w < 40)
      return center(sizedBox(w * 0.64, h * 0.64, keyed("gear-glyph-" + std::to_string(slot), gearGlyph(kind))));
    const double box = h >= 64 ? 12 : 10;
    std::string label = L10n::render(gearSlotShortLabel(slot));
    for (char& ch : label) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    TextStyle style = itemPanelText(box - 1, kGearGlyphMuted, 600);
    style.letterSpacing = 0.8;
    style.height = 1;
    return padding(EdgeInsets::only(w * 0.18, h * 0.14, w * 0.18, 4),
                   column({expanded(keyed("gear-glyph-" + std::to_string(slot), gearGlyph(kind))), sizedBox(0, 2),
                           sizedBox(NAN, box,
                                    fittedBox(keyed("gear-slot-label-" + std::to_string(slot), text(label, style)),
                                              BoxFit::scaleDown))},
                          FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}));
  });
}

// A gear tile while something is dragged or armed: a gold glow and border
// where it may go, faded where it may not. The tree keeps its shape in
// every state, so the cell inside keeps its element and its raster; the
// zero-sized marker names the verdict.
V equipSlotFitFrame(int64_t slot, EquipSlotFit fit, V child) {
  const engine::Duration kFade = engine::milliseconds(140);
  const char* verdict = fit == EquipSlotFit::accepts ? "accepts" : fit == EquipSlotFit::rejects ? "rejects" : "idle";
  V marker = keyed("gear-fit-" + std::to_string(slot) + "-" + verdict, sizedBox(0, 0));
  V glowing = make<TweenAnimationBuilder>(
      fit == EquipSlotFit::accepts ? 1.0 : 0.0, kFade, [child, marker](BuildContext&, double g) -> V {
        BoxDecoration glow, edge;
        glow.borderRadius = edge.borderRadius = 4;
        if (g > 0) {
          glow.shadows = {BoxShadow{Color(palette::kGold).withOpacity(0.55 * g), {0, 0}, 10, 1}};
          edge.border = BorderSide{Color(palette::kGold).withOpacity(g), 2};
        }
        return stack({positionedFill(decoratedBox(glow)), child, positionedFill(ignorePointer(decoratedBox(edge))),
                      positioned(PositionedSpec{0, 0, NAN, NAN, NAN, NAN}, marker)});
      });
  return animatedOpacity(fit == EquipSlotFit::rejects ? 0.35 : 1.0, kFade, std::move(glowing));
}

}  // namespace vorthune::inventory_ui
