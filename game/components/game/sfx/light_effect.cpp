#include "components/game/sfx/light_effect.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/light_math.h"
#include "platform/gfx/cover_mask.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

double LightEffect::safeRadius() const { return std::clamp(finiteOr(radius, 0), 0.0, 4096.0); }

bool LightEffect::affectsRect(const Rect& r) const {
  const double rad = safeRadius();
  if (!(rad > 0) || !anchor) return false;
  const auto c = centre();
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  const double nx = std::clamp(c.x, r.left, r.right), ny = std::clamp(c.y, r.top, r.bottom);
  return std::hypot(c.x - nx, c.y - ny) <= rad * 16;
}

bool LightEffect::appendDrawKey(std::vector<double>& key) const {
  if (typeid(*this) != typeid(LightEffect)) return false;
  const auto c = anchor ? centre() : engine::gfx::Offset{0, 0};
  key.insert(key.end(), {anchor ? 1.0 : 0.0, c.x, c.y, safeRadius(), double(baseColor), applyHue ? 1.0 : 0.0,
                         coreStop, intensity});
  return true;
}

namespace {
const Paint& discPaint(bool hue) {
  static const Paint clear = [] {
    Paint p;
    p.blendMode = engine::gfx::BlendMode::dstOut;
    p.filterQuality = engine::gfx::FilterQuality::low;
    return p;
  }();
  static const Paint tint = [] {
    Paint p;
    p.filterQuality = engine::gfx::FilterQuality::low;
    return p;
  }();
  return hue ? tint : clear;
}

// Where a disc of radius `r` about `c` lands on the device's whole pixels:
// its size on a step of two (within a pixel of its own), its corner the
// whole pixel nearest the centre less half that (within half a pixel).
// None where the canvas draws no pixels of its own (a recording, a digest:
// those keep the scaled draw's commands) or the disc's size is not one
// covers are kept for.
struct DiscPlace {
  int x, y, size;
};
std::optional<DiscPlace> placeDisc(const engine::gfx::Canvas& canvas, engine::gfx::Offset c, double r) {
  if (canvas.isRecording() || canvas.isDigesting() || canvas.muted()) return std::nullopt;
  const engine::gfx::Matrix m = canvas.getTransform();
  if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(std::abs(m.a - m.d) <= 1e-9 * m.a)) return std::nullopt;
  const double d = 2 * r * m.a;
  const engine::gfx::Offset at = m.apply(c);
  if (!(d >= LightDiscCache::kMinCover && d <= LightDiscCache::kMaxCover) || !(std::abs(at.x) < 1e7) ||
      !(std::abs(at.y) < 1e7))
    return std::nullopt;
  const int size = 2 * int(std::lround(d / 2));
  return DiscPlace{int(std::floor(at.x + 0.5)) - size / 2, int(std::floor(at.y + 0.5)) - size / 2, size};
}

// Lays a kept cover; false when the light must be drawn its general way
// (a want of a bake is counted: the picture is not the steady one).
bool layCover(engine::gfx::Canvas& canvas, const std::optional<DiscPlace>& place, bool hue, double core, Color colour) {
  if (!place) return false;
  auto& cache = LightDiscCache::instance();
  const auto* cover = hue ? cache.hueCover(place->size) : cache.clearCover(core, place->size);
  if (!cover) {
    cache.noteMiss();
    return false;
  }
  return engine::gfx::layCoverMask(canvas, *cover, place->x, place->y, colour,
                                   hue ? engine::gfx::BlendMode::srcOver : engine::gfx::BlendMode::dstOut);
}
}  // namespace

void LightEffect::render(engine::gfx::Canvas& canvas) const {
  const double rad = safeRadius();
  if (!(rad > 0) || !anchor) return;
  const auto c = centre();
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
  const double r = rad * 16;
  const Rect dst = Rect::fromCircle(c, r);
  static const Rect src = Rect::fromLTWH(0, 0, LightDiscCache::kSize, LightDiscCache::kSize);
  const Color base(baseColor);
  const double strength = clamp01((applyHue ? 0.92 : base.opacity()) * clampFinite(intensity, 0, 1));
  const double core = clamp01(coreStop);
  auto& cache = LightDiscCache::instance();
  // The strength and colour the baked discs are quantised to, laid
  // through the shape's cover.
  const auto place = placeDisc(canvas, c, r);
  const Color clear = Color::white().withAlpha(LightDiscCache::levelByte(LightDiscCache::alphaLevel(strength)));
  if (layCover(canvas, place, false, core, clear)) {
    // laid
  } else if (const auto* disc = cache.clearDisc(strength, core)) {
    canvas.drawImageRect(*disc, src, dst, discPaint(false));
  } else {
    Paint p;
    p.blendMode = engine::gfx::BlendMode::dstOut;
    p.shader = engine::gfx::Shader::radialGradient(c, r, {base.withOpacity(strength), base.withAlpha(0)}, {core, 1});
    canvas.drawCircle(c, r, p);
  }
  if (!applyHue || layCover(canvas, place, true, core, Color(LightDiscCache::quantise(baseColor)))) return;
  if (const auto* disc = cache.hueDisc(baseColor)) {
    canvas.drawImageRect(*disc, src, dst, discPaint(true));
  } else {
    Paint p;
    p.shader = engine::gfx::Shader::radialGradient(
        c, r, {base, base.withOpacity(base.opacity() * 0.35), base.withAlpha(0)}, {0, 0.45, 1});
    canvas.drawCircle(c, r, p);
  }
}

void LightSources::removeLightSource(const std::shared_ptr<LightEffect>& light) {
  auto it = std::find(_lights.begin(), _lights.end(), light);
  if (it != _lights.end()) _lights.erase(it);
}

void LightSources::addDarknessMaskPainter(const void* owner, MaskPainter painter) {
  if (!owner || !painter || hasDarknessMaskPainter(owner)) return;
  _masks.push_back({owner, std::move(painter)});
}

void LightSources::removeDarknessMaskPainter(const void* owner) {
  std::erase_if(_masks, [owner](const Mask& m) { return m.owner == owner; });
}

bool LightSources::hasDarknessMaskPainter(const void* owner) const {
  return std::any_of(_masks.begin(), _masks.end(), [owner](const Mask& m) { return m.owner == owner; });
}

void LightSources::_paintDarknessMasks(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view) const {
  // A painter never adds or removes painters while it paints.
  for (size_t i = 0; i < _masks.size(); ++i) _masks[i].paint(canvas, view);
}

}  // namespace vorthune
