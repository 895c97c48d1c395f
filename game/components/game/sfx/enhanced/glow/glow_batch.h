#pragma once
// The glow sprite sheet and the batch every glow pass fills: one atlas draw
// per pass however many halos, motes and sparks it holds. The sheet is
// 320 x 64: soft, core, ring, streak and white cells of 64 pixels, painted
// once; when painting fails the sheet is none for the rest of the run.
#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace vorthune {

class GlowAtlas {
 public:
  static constexpr engine::gfx::Rect kSoft{0, 0, 64, 64};
  static constexpr engine::gfx::Rect kCore{64, 0, 128, 64};
  static constexpr engine::gfx::Rect kRing{128, 0, 192, 64};
  static constexpr engine::gfx::Rect kStreak{192, 0, 256, 64};
  static constexpr engine::gfx::Rect kWhite{256, 0, 320, 64};
  // The sheet, painted on first use; none once painting failed.
  static const engine::gfx::Image* ensure();
};

class GlowBatch {
 public:
  // `size` is half the drawn width in pixels; sprites of size <= 0 or alpha
  // at most 0.002 are dropped.
  void push(double x, double y, double size, engine::gfx::Color colour,
            const engine::gfx::Rect& sprite = GlowAtlas::kSoft);
  // One atlas draw of everything queued, each sprite modulated by its
  // colour; the batch keeps its sprites.
  void flush(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Paint& paint,
             const engine::gfx::Rect& cull) const;
  void clear();
  bool isEmpty() const { return _transforms.empty(); }
  size_t size() const { return _transforms.size(); }
  // The box round every queued sprite (empty when none).
  engine::gfx::Rect bounds() const { return _bounds; }

 private:
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
  std::vector<engine::gfx::Color> _colours;
  engine::gfx::Rect _bounds;
};

}  // namespace vorthune
