/*
 * Paints the white sprite sheet once and turns glow requests into parallel lists of transforms,
 * cells and colours for a single atlas draw. The push methods drop unusable or invisible input,
 * then hand over to add, which enforces the cap and grows the bounds. Because the sheet is white,
 * the colour of each sprite supplies its tint when flushed. The scale factors in the push methods
 * depend on the geometry painted here, so the two must change together. A flush leaves the batch
 * filled; clear starts the next one.
 */
#include "components/game/sfx/enhanced/glow/glow_batch.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "components/game/sfx/light_math.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/picture.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Rect;

namespace {
void radialCell(engine::gfx::Canvas& canvas, double left, std::vector<Color> colours, std::vector<double> stops) {
  engine::gfx::Paint p;
  // The radius reaches the cell's edge, and each caller ends its colours in clear, so a sprite
  // fades out before the next cell.
  p.shader = engine::gfx::Shader::radialGradient({left + 32, 32}, 32, std::move(colours), std::move(stops));
  canvas.drawRect(Rect::fromLTWH(left, 0, 64, 64), p);
}

std::optional<engine::gfx::Image> paintSheet() {
  // Both share the same RGB and differ in alpha alone, so fading to clear adds no dark fringe.
  const Color white(0xFFFFFFFF), clear(0x00FFFFFF);
  engine::gfx::PictureRecorder recorder;
  engine::gfx::Canvas& c = recorder.beginRecording();
  const auto a = [&](int byte) { return white.withOpacity(byte / 255.0); };
  radialCell(c, 0, {white, a(0xB0), a(0x30), clear}, {0, 0.25, 0.65, 1});
  radialCell(c, 64, {white, white, a(0x60), a(0x10), clear}, {0, 0.3, 0.55, 0.8, 1});
  // The peak at stop 0.78 is the figure pushRing divides by.
  radialCell(c, 128, {clear, clear, a(0x70), white, a(0x60), clear}, {0, 0.5, 0.68, 0.78, 0.9, 1});
  engine::gfx::Paint streak;
  // Within its cell the bar runs from 6 to 60, faint to bright; pushStreak relies on these
  // positions.
  streak.shader = engine::gfx::Shader::linearGradient({198, 32}, {252, 32}, {clear, white.withOpacity(0x40 / 255.0), white},
                                                      {0, 0.55, 1});
  streak.maskFilter = engine::gfx::MaskFilter::blur(1.6);
  c.drawRRect(engine::gfx::RRect::fromRectXY(Rect::fromLTRB(198, 27, 252, 37), 5, 5), streak);
  // The whole cell is filled although kPixel reads only its middle, so filtering at the square's
  // edge still meets white.
  c.drawRect(Rect::fromLTWH(256, 0, 64, 64), engine::gfx::Paint::fill(white));
  const engine::gfx::Picture picture = recorder.endRecording();
  engine::gfx::Image image = picture.toImageSync(320, 64);
  if (image.width() != 320) return std::nullopt;
  return image;
}
}  // namespace

const engine::gfx::Image* GlowAtlas::ensure() {
  // The static owns the image, so the returned pointer stays valid between frames.
  static const std::optional<engine::gfx::Image> sheet = paintSheet();
  return sheet ? &*sheet : nullptr;
}

void GlowBatch::add(const engine::gfx::RSTransform& t, const Rect& source, Color colour) {
  // Checked before the first push, so the three lists keep equal lengths and the bounds cover only
  // accepted sprites.
  if (_transforms.size() >= kMaxSprites) return;
  _transforms.push_back(t);
  _sources.push_back(source);
  _colours.push_back(colour);
  const double w = source.width(), h = source.height();
  const double c = t.scos, s = t.ssin;
  // A corner (u, v) maps to (c u - s v + tx, s u + c v + ty), so the extremes come from the signs
  // of each term. A quarter turn of a 64 cell at scale 1 spans tx - 64 to tx and ty to ty + 64.
  const Rect box = Rect::fromLTRB(t.tx + std::min(0.0, c * w) + std::min(0.0, -s * h),
                                  t.ty + std::min(0.0, s * w) + std::min(0.0, c * h),
                                  t.tx + std::max(0.0, c * w) + std::max(0.0, -s * h),
                                  t.ty + std::max(0.0, s * w) + std::max(0.0, c * h));
  // The first box replaces the empty one; merging could stretch the bounds to the origin.
  _bounds = _transforms.size() == 1 ? box : _bounds.expandToInclude(box);
}

void GlowBatch::push(double x, double y, double size, Color colour, const Rect& sprite) {
  // Written as a negated comparison so that NaN fails too.
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(x) || !std::isfinite(y)) return;
  if (!(colour.opacity() > 0.002)) return;
  const double scale = size / 32;
  add(engine::gfx::RSTransform::fromComponents(0, scale, sprite.width() / 2, sprite.height() / 2, x, y), sprite,
      colour);
}

void GlowBatch::pushStreak(double x, double y, Color colour, double length, double angle) {
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y))
    return;
  if (!(colour.opacity() > 0.002)) return;
  // The anchor at 56 sits 50 texels from the faint end, hence the divisor. Thickness scales along:
  // a 25 pixel streak has scale 0.5, so its 10 texel bar becomes 5 pixels.
  add(engine::gfx::RSTransform::fromComponents(angle, length / 50, 56, 32, x, y), GlowAtlas::kStreak, colour);
}

void GlowBatch::pushRays(const double* angles, const double* lengths, size_t count, Color colour, Color inner, double x,
                         double y, double lengthScale, double angleOffset) {
  for (size_t k = 0; k < count; ++k) {
    const double l = lengths[k] * lengthScale;
    if (!(l > 0)) continue;
    const double phi = angles[k] + angleOffset, c = std::cos(phi), s = std::sin(phi);
    for (int seg = 0; seg < 4; ++seg) {
      // For a ray of 40 the heads sit at 4.8, 14.8, 24.8 and 34.8, each streak 13 long so that it
      // overlaps the next, with opacity falling from 1 to 0.25. The half turn below points the
      // bright heads at the centre.
      const double d = l / 4 * seg + 0.12 * l;
      const Color base = seg == 0 ? inner : colour;
      pushStreak(x + c * d, y + s * d, base.withOpacity(base.opacity() * (1 - seg / 4.0)), l / 4 * 1.3,
                 phi + std::numbers::pi);
    }
  }
}

void GlowBatch::pushRing(double x, double y, double radius, Color colour) {
  // A radius of 39 needs a half width of 50, as the bright circle lies at 0.78 of it.
  push(x, y, radius / 0.78, colour, GlowAtlas::kRing);
}

void GlowBatch::pushPixel(Color colour, double x, double y, double size) {
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(x) || !std::isfinite(y)) return;
  if (!(colour.opacity() > 0.002)) return;
  // std::round rounds halves away from zero.
  add(engine::gfx::RSTransform::fromComponents(0, size / 32, 0, 0, std::round(x - size / 2), std::round(y - size / 2)),
      kPixel, colour);
}

void GlowBatch::flush(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Paint& paint,
                      const Rect& cull) const {
  if (_transforms.empty()) return;
  canvas.drawAtlas(atlas, _transforms, _sources, _colours, engine::gfx::BlendMode::modulate, &cull, paint);
}

void GlowBatch::appendKey(std::vector<double>& key) const {
  // The count comes first, so keys built from several batches in a row stay distinct; nine numbers
  // follow per sprite.
  key.push_back(double(_transforms.size()));
  for (size_t i = 0; i < _transforms.size(); ++i) {
    const auto& t = _transforms[i];
    const Rect& s = _sources[i];
    key.insert(key.end(), {t.scos, t.ssin, t.tx, t.ty, s.left, s.top, s.right, s.bottom, double(_colours[i].value)});
  }
}

// The vectors keep their capacity, so refilling a batch to a similar size allocates nothing.
void GlowBatch::clear() {
  _transforms.clear();
  _sources.clear();
  _colours.clear();
  _bounds = Rect{};
}

}  // namespace vorthune
