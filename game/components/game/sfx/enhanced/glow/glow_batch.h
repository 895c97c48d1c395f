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
  // At most this many sprites a pass; later ones are dropped (a flood of
  // relayed casts must not stall the frame).
  static constexpr size_t kMaxSprites = 8192;
  // The crisp square inside the white cell.
  static constexpr engine::gfx::Rect kPixel{272, 16, 304, 48};

  // `size` is half the drawn width in pixels; sprites of size <= 0, alpha
  // at most 0.002 or any number not finite are dropped.
  void push(double x, double y, double size, engine::gfx::Color colour,
            const engine::gfx::Rect& sprite = GlowAtlas::kSoft);
  // The streak cell with its bright head at (x, y), its faint end one
  // `length` back along `angle`.
  void pushStreak(double x, double y, engine::gfx::Color colour, double length, double angle);
  // The ring cell sized so its brightest circle lies at `radius`.
  void pushRing(double x, double y, double radius, engine::gfx::Color colour);
  // A fan of rays at (x, y), each four streaks pointing back to the centre,
  // the innermost in `inner`, fading outward.
  void pushRays(const double* angles, const double* lengths, size_t count, engine::gfx::Color colour,
                engine::gfx::Color inner, double x, double y, double lengthScale, double angleOffset);
  // A crisp square of `size`, its corner on whole pixels.
  void pushPixel(engine::gfx::Color colour, double x, double y, double size = 1);
  // One atlas draw of everything queued, each sprite modulated by its
  // colour; the batch keeps its sprites.
  void flush(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Paint& paint,
             const engine::gfx::Rect& cull) const;
  void clear();
  bool isEmpty() const { return _transforms.empty(); }
  size_t size() const { return _transforms.size(); }
  // The box round every queued sprite (empty when none).
  engine::gfx::Rect bounds() const { return _bounds; }
  const std::vector<engine::gfx::RSTransform>& transforms() const { return _transforms; }
  const std::vector<engine::gfx::Rect>& sources() const { return _sources; }
  const std::vector<engine::gfx::Color>& colours() const { return _colours; }
  // Appends every sprite's transform, cell and colour (a steady layer's key).
  void appendKey(std::vector<double>& key) const;

 private:
  void add(const engine::gfx::RSTransform& t, const engine::gfx::Rect& source, engine::gfx::Color colour);
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
  std::vector<engine::gfx::Color> _colours;
  engine::gfx::Rect _bounds;
};

}  // namespace vorthune
