#include "components/game/sfx/enhanced/glow/glow_batch.h"

#include <algorithm>
#include <cmath>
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
  p.shader = engine::gfx::Shader::radialGradient({left + 32, 32}, 32, std::move(colours), std::move(stops));
  canvas.drawRect(Rect::fromLTWH(left, 0, 64, 64), p);
}

std::optional<engine::gfx::Image> paintSheet() {
  const Color white(0xFFFFFFFF), clear(0x00FFFFFF);
  engine::gfx::PictureRecorder recorder;
  engine::gfx::Canvas& c = recorder.beginRecording();
  radialCell(c, 0, {white, white.withOpacity(0.35), clear}, {0, 0.4, 1});
  radialCell(c, 64, {white, white.withOpacity(0.8), clear}, {0, 0.3, 0.7});
  radialCell(c, 128, {clear, clear, white, clear}, {0, 0.62, 0.8, 1});
  engine::gfx::Paint streak;
  streak.shader = engine::gfx::Shader::linearGradient({192, 32}, {256, 32}, {clear, white, clear}, {0, 0.5, 1});
  c.drawRect(Rect::fromLTWH(192, 26, 64, 12), streak);
  c.drawRect(Rect::fromLTWH(256, 0, 64, 64), engine::gfx::Paint::fill(white));
  const engine::gfx::Picture picture = recorder.endRecording();
  engine::gfx::Image image = picture.toImageSync(320, 64);
  if (image.width() != 320) return std::nullopt;
  return image;
}
}  // namespace

const engine::gfx::Image* GlowAtlas::ensure() {
  static const std::optional<engine::gfx::Image> sheet = paintSheet();
  return sheet ? &*sheet : nullptr;
}

void GlowBatch::push(double x, double y, double size, Color colour, const Rect& sprite) {
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(x) || !std::isfinite(y)) return;
  if (colour.opacity() <= 0.002) return;
  const double scale = size / 32;
  _transforms.push_back(engine::gfx::RSTransform::fromComponents(0, scale, sprite.width() / 2, sprite.height() / 2, x, y));
  _sources.push_back(sprite);
  _colours.push_back(colour);
  const Rect box = Rect::fromLTRB(x - size, y - size, x + size, y + size);
  _bounds = _transforms.size() == 1 ? box : _bounds.expandToInclude(box);
}

void GlowBatch::flush(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Paint& paint,
                      const Rect& cull) const {
  if (_transforms.empty()) return;
  canvas.drawAtlas(atlas, _transforms, _sources, _colours, engine::gfx::BlendMode::modulate, &cull, paint);
}

void GlowBatch::clear() {
  _transforms.clear();
  _sources.clear();
  _colours.clear();
  _bounds = Rect{};
}

}  // namespace vorthune
