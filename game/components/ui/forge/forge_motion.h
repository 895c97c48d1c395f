#pragma once
// The high forge's motion: the switch between the cards under the basin, the
// tiles' colour fades, the answer's grow-in and the kindle button's breathing
// glow. Each asks for frames only while it moves, and each frame repaints
// what moves rather than rebuilding what it wraps.
#include <memory>
#include <string>

#include "components/ui/forge/crucible_omens.h"
#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "platform/ui/painting.h"

namespace vorthune {

struct ForgeMotion {
  static constexpr engine::Duration kCardSwitch = engine::milliseconds(260);
  static constexpr engine::Duration kTileFade = engine::milliseconds(180);
  static constexpr engine::Duration kSlotFade = engine::milliseconds(220);
  static constexpr engine::Duration kGrowIn = engine::milliseconds(420);
  static constexpr double kGrowFrom = 0.92;

  // The look `t` (0..1) of the way from `a` to `b`: colours, border and
  // radius blended; shadows blended pairwise, a missing one as clear.
  static engine::ui::BoxDecoration lookBetween(const engine::ui::BoxDecoration& a, const engine::ui::BoxDecoration& b,
                                               double t);
  // The answer's scale at `t` (0..1) of its grow-in: 92 % to 100 % with a
  // slight overshoot before it settles.
  static double growScale(double t);
  // The kindle button's glow for the flame at `flame` (0..1, unsmoothed).
  static double kindleGlowOpacity(double flame) { return 0.25 + 0.2 * flame; }
  static double kindleGlowBlur(double flame) { return 14 + 6 * flame; }
};

// The card under the basin. A new `identity` fades the shown card out and
// `card` in over 260 ms while the height follows from one to the other; the
// same identity redraws in place. The card is keyed "holy-forge-card-"
// followed by its identity; the leaving one is a picture and takes no taps.
engine::ui::V forgeCardSwitcher(std::string identity, engine::ui::V card);

// `child` over a box of `look`; a new look is reached over `duration`. The
// first look shows at once.
engine::ui::V forgeFadingBox(engine::ui::BoxDecoration look, engine::Duration duration, engine::ui::V child);

// What a fading box draws over its look in place of a child: a tile face
// drawn by one painter instead of a subtree of boxes, each part where and as
// that box would have drawn it in the box laid at `at`.
class ForgeFacePainter {
 public:
  virtual ~ForgeFacePainter() = default;
  virtual void paint(engine::gfx::Canvas& canvas, engine::ui::Offset at, engine::ui::Size size) const = 0;
  virtual bool same(const ForgeFacePainter& other) const = 0;
  // How far the face draws outside the box.
  double overflow = 0;
};

// A box of `size` in the look of `look`, faded as `forgeFadingBox` fades,
// with `face` painted over it.
engine::ui::V forgeFadingFace(engine::ui::BoxDecoration look, engine::Duration duration,
                              std::shared_ptr<const ForgeFacePainter> face, engine::ui::Size size);

// `card` growing in from 92 % when it first shows; later redraws keep it whole.
engine::ui::V forgeGrowIn(engine::ui::V card);

// The enabled kindle button's `face` round `label`, its glow breathing with
// the flame: each tick repaints the button alone. A still flame draws the
// glow at its peak.
engine::ui::V forgeKindleFace(const ForgeFlame& flame, engine::ui::BoxDecoration face, engine::ui::V label);

}  // namespace vorthune
