#include "components/game/sfx/light_effect.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/light_math.h"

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
  if (const auto* disc = cache.clearDisc(strength, core)) {
    canvas.drawImageRect(*disc, src, dst, discPaint(false));
  } else {
    Paint p;
    p.blendMode = engine::gfx::BlendMode::dstOut;
    p.shader = engine::gfx::Shader::radialGradient(c, r, {base.withOpacity(strength), base.withAlpha(0)}, {core, 1});
    canvas.drawCircle(c, r, p);
  }
  if (!applyHue) return;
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
