// The enhancement glow of gear (declared with the item icon services, which
// bake it into icon frames).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <emmintrin.h>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "components/game/appearance/glow_silhouette_cache.h"
#include "components/game/appearance/outfit_colorizer.h"
#include "components/game/sfx/light_math.h"
#include "components/game/items/item_icon_services.h"
#include "platform/gfx/image_pixels.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

namespace {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;


const EnhanceVfxStyle kGlowStyles[8] = {
    {48, 0.08, 0.06, 0.08, 2, 0, {{48, 0.06, 0.3, 0.16, 1, std::numbers::pi / 4, 0, false}}},
    {352, 0.6, 0.14, 0.12, 0.5, 0, {{352, 0.55, 0.4, 0.22, 1, std::numbers::pi / 4, 0, false}}},
    {208, 0.55, 0.2, 0.14, 0.5, 0, {{208, 0.5, 0.46, 0.26, 1, std::numbers::pi / 4, 0, false}}},
    {272, 0.5, 0.26, 0.16, 1, 0,
     {{272, 0.45, 0.5, 0.28, 1, std::numbers::pi / 4, 0, false}, {272, 0.1, 0.28, 0.1, 1, std::numbers::pi / 4, 0.35, false}}},
    {42, 0.45, 0.32, 0.18, 1, 0, {{42, 0.4, 0.54, 0.34, 1, std::numbers::pi / 4, 0, false}}},
    {186, 0.38, 0.4, 0.2, 1, 0,
     {{186, 0.34, 0.58, 0.36, 1, std::numbers::pi / 4, 0, false}, {186, 0.04, 0.4, 0.12, 1, -std::numbers::pi / 4, 0.5, false}}},
    {322, 0.3, 0.46, 0.22, 2, 0,
     {{322, 0.26, 0.62, 0.38, 1, std::numbers::pi / 4, 0, false}, {322, 0.03, 0.55, 0.14, 2, -std::numbers::pi / 4, 0.25, false}}},
    {60, 0.06, 0.5, 0.3, 1.5, 30,
     {{60, 0.04, 0.5, 0.3, 1, std::numbers::pi / 4, 0, false},
      {0, 0.45, 0.55, 0.34, 1.5, -std::numbers::pi / 4, 0.33, true},
      {60, 0.04, 0.5, 0.38, 0.5, 0, 0.66, false}}},
};

Color hsvColor(double h, double s, double v, double alpha) {
  int r = 0, g = 0, b = 0;
  OutfitColorizer::_hsvToRgb({h, s, v}, r, g, b);
  return Color::fromARGB(Color::alphaByte(std::clamp(alpha, 0.0, 1.0)), r, g, b);
}

Paint unfiltered() {
  Paint p;
  p.antiAlias = false;
  p.filterQuality = engine::gfx::FilterQuality::none;
  return p;
}

Paint maskPaint() {
  Paint p = unfiltered();
  p.blendMode = BlendMode::dstIn;
  return p;
}

double fract(double x) { return x - std::floor(x); }

double sweepOf(double phase, double speed) {
  return std::fmod(phase * speed / 2.0, 2 * std::numbers::pi) / (2 * std::numbers::pi);
}

void paintMasked(Canvas& canvas, const Rect& rect, int64_t level, const WeaponUpgradeGlow::SpriteCallback& draw,
                 double phase) {
  canvas.saveLayer(rect, Paint());
  const Paint tint = WeaponUpgradeGlow::glowTintPaint(level, phase);
  draw(canvas, rect, &tint);
  const Paint mask = maskPaint();
  draw(canvas, rect, &mask);
  canvas.restore();
}

void paintWave(Canvas& canvas, const Rect& rect, const WeaponUpgradeGlow::SpriteCallback& draw, const EnhanceWave& wave,
               double intensity, double phase) {
  const auto g = enhanceBandGradient(rect, wave, intensity, phase);
  if (!g) return;
  Paint band = unfiltered();
  band.blendMode = BlendMode::plus;
  band.shader = engine::gfx::Shader::linearGradient(g->from, g->to, {g->colors.begin(), g->colors.end()},
                                                    {g->stops.begin(), g->stops.end()});
  canvas.saveLayer(rect, Paint());
  canvas.drawRect(rect, band);
  const Paint mask = maskPaint();
  draw(canvas, rect, &mask);
  canvas.restore();
}

}  // namespace

namespace {

// The added light of a glow (sparkles, the full-set aura) is the same for
// every figure of a crowd that wears the same tier at the same phase and is
// placed at the same fraction of a device pixel. The second figure to draw
// one in a frame draws it once more, into a clear overlay, and it and every
// later one add that overlay: adding to clear pixels and then adding those
// gives what adding straight would (the sums saturate alike).
struct SharedGlowKey {
  int kind = 0;  // 1 sparkles, 2 the full-set aura
  int64_t level = 0;
  double phase = 0;
  Rect area;
  double pixel = 0;
  std::array<double, 6> device{};  // the transform's linear part and translation fractions
  bool operator==(const SharedGlowKey&) const = default;
};
struct SharedGlowKeyHash {
  size_t operator()(const SharedGlowKey& k) const {
    uint64_t h = uint64_t(k.kind) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.level);
    const double parts[] = {k.phase, k.area.left, k.area.top, k.area.right, k.area.bottom, k.pixel};
    auto mix = [&](double v) { h = (h ^ std::bit_cast<uint64_t>(v)) * 0x100000001B3ull; };
    for (double v : parts) mix(v);
    for (double v : k.device) mix(v);
    return size_t(h ^ (h >> 29));
  }
};
struct SharedGlow {
  bool made = false;
  bool direct = false;  // too large to share: each figure draws its own
  engine::gfx::Image overlay;
  int x0 = 0, y0 = 0;  // the overlay's place, from the whole part of the translation
};
struct SharedGlowStore {
  std::unordered_map<SharedGlowKey, SharedGlow, SharedGlowKeyHash> entries;
  double phase = 0;
};
SharedGlowStore& sharedGlowStore() {
  static auto* store = new SharedGlowStore();
  return *store;
}

// False when `draw` is to draw straight (the first of a frame, a recording,
// an odd transform); true when the shared overlay was added instead.
bool paintSharedGlow(Canvas& canvas, SharedGlowKey key, const Rect& bounds,
                     const std::function<void(Canvas&)>& draw) {
  if (canvas.isRecording() || !GlowSilhouetteCache::shareAddedLight()) return false;
  const engine::gfx::Matrix m = canvas.getTransform();
  if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f) || std::abs(m.e) > 1e7 || std::abs(m.f) > 1e7) return false;
  const double ie = std::floor(m.e), jf = std::floor(m.f);
  key.device = {m.a, m.b, m.c, m.d, m.e - ie, m.f - jf};
  SharedGlowStore& store = sharedGlowStore();
  // A new phase is a new frame: what the last one shared is done with.
  if (store.phase != key.phase || store.entries.size() > 256) {
    store.entries.clear();
    store.phase = key.phase;
  }
  auto [it, fresh] = store.entries.try_emplace(key);
  if (fresh) return false;
  SharedGlow& g = it->second;
  if (g.direct) return false;
  if (!g.made) {
    g.made = true;
    const engine::gfx::Matrix local{m.a, m.b, m.c, m.d, m.e - ie, m.f - jf};
    const Rect box = local.mapRect(bounds);
    if (!std::isfinite(box.left + box.top + box.right + box.bottom) || box.width() > 1024 || box.height() > 1024) {
      g.direct = true;
      return false;
    }
    g.x0 = int(std::floor(box.left)) - 1;
    g.y0 = int(std::floor(box.top)) - 1;
    const int w = int(std::ceil(box.right)) + 1 - g.x0, h = int(std::ceil(box.bottom)) + 1 - g.y0;
    engine::gfx::Image drawn = engine::gfx::Image::create(std::max(1, w), std::max(1, h));
    {
      Canvas c(drawn);
      c.setTransform(engine::gfx::Matrix::translation(-g.x0, -g.y0) * local);
      draw(c);
    }
    // Only the box of what was drawn is added: most of the bounds stay clear.
    const std::vector<uint32_t> px = engine::gfx::premultipliedPixels(drawn);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[size_t(y) * size_t(w) + size_t(x)]) {
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
          y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
    if (x1 > x0) {
      g.overlay = drawn.crop({x0, y0, x1 - x0, y1 - y0});
      g.x0 += x0;
      g.y0 += y0;
    }
  }
  if (!g.overlay) return true;  // nothing shows
  static const Paint add = [] {
    Paint p = unfiltered();
    p.blendMode = BlendMode::plus;
    return p;
  }();
  canvas.save();
  canvas.setTransform(engine::gfx::Matrix::translation(ie + g.x0, jf + g.y0));
  canvas.drawImage(g.overlay, {0, 0}, add);
  canvas.restore();
  return true;
}

}  // namespace

void paintEnhanceSparkles(Canvas& canvas, const Rect& area, int64_t level, double phase, double p) {
  if (!(p > 0)) return;
  const int64_t count = WeaponUpgradeGlow::sparkleCount(level);
  for (int64_t i = 0; i < count; ++i) {
    const double o = double(i % 3 + 2);
    const double r = phase / (4 * std::numbers::pi) * o + 0.37 * double(i);
    const double f = fract(r);
    const int64_t wrap = int64_t(std::round(2 * o));
    int64_t cycle = int64_t(std::floor(r)) % wrap;
    if (cycle < 0) cycle += wrap;
    const double v = std::pow(std::sin(f * std::numbers::pi), 2);
    if (v < 0.05) continue;
    const double hx = fract(std::sin(12.9898 * double(i) + 78.233 * double(cycle)) * 43758.5453);
    const double hy = fract(std::sin(12.9898 * double(i + 97) + 78.233 * double(cycle)) * 43758.5453);
    const double col = std::floor((area.left + p / 2 + std::max(0.0, area.width() - p) * hx) / p);
    const double row = std::floor((area.top + p / 2 + std::max(0.0, area.height() - p) * hy) / p);
    const double cx = col * p + p / 2, cy = row * p + p / 2;
    Paint dot = unfiltered();
    dot.blendMode = BlendMode::plus;
    dot.color = Color::white().withAlpha(int(std::round(v * 255)));
    canvas.drawRect(Rect::fromLTWH(cx - p / 2, cy - p / 2, p, p), dot);
    if (v > 0.6) {
      dot.color = Color::white().withAlpha(std::clamp(int(std::round((v - 0.6) * 255 * 1.6)), 0, 255));
      const std::pair<double, double> around[] = {{p, 0.0}, {-p, 0.0}, {0.0, p}, {0.0, -p}};
      for (auto [dx, dy] : around) canvas.drawRect(Rect::fromLTWH(cx + dx - p / 2, cy + dy - p / 2, p, p), dot);
    }
  }
}

std::optional<EnhanceBandGradient> enhanceBandGradient(const Rect& rect, const EnhanceWave& wave, double intensity,
                                                       double phase) {
  const Color c = wave.color(intensity, phase);
  if (c.opacity() < 0.01) return std::nullopt;
  const double position = fract(sweepOf(phase, wave.speed) + wave.phaseOffset);
  const double w = wave.bandWidth;
  const double m = -w + position * (2 * w + 1);
  const double n = std::fabs(std::cos(wave.angle)) + std::fabs(std::sin(wave.angle));
  const double ax = std::cos(wave.angle) / n, ay = std::sin(wave.angle) / n;
  const engine::gfx::Offset centre = rect.center();
  const Color soft = c.withOpacity(c.opacity() * 0.4);
  EnhanceBandGradient g;
  g.from = {centre.x - ax * rect.width() / 2, centre.y - ay * rect.height() / 2};
  g.to = {centre.x + ax * rect.width() / 2, centre.y + ay * rect.height() / 2};
  g.colors = {c.withAlpha(0), soft, c, soft, c.withAlpha(0)};
  g.stops = {clamp01(m - w), clamp01(m - 0.45 * w), clamp01(m), clamp01(m + 0.45 * w), clamp01(m + w)};
  return g;
}

Color enhanceTintColor(int64_t level, double phase) {
  return WeaponUpgradeGlow::glowColor(level, phase)
      .withOpacity(WeaponUpgradeGlow::tintAlpha(WeaponUpgradeGlow::pulseAlpha(level, phase)));
}

Color EnhanceWave::color(double intensity, double phase) const {
  const double h = rainbow ? hue + phase * 90.0 / std::numbers::pi : hue;
  return hsvColor(h, saturation, 1.0, std::clamp(alpha * intensity, 0.0, 1.0));
}

EnhanceVfxTier WeaponUpgradeGlow::tierOf(int64_t level) {
  if (level <= 0) return EnhanceVfxTier::none;
  if (level <= 2) return EnhanceVfxTier::shimmer;
  if (level <= 4) return EnhanceVfxTier::crimson;
  if (level <= 6) return EnhanceVfxTier::azure;
  if (level <= 8) return EnhanceVfxTier::bursts;
  if (level == 9) return EnhanceVfxTier::aura;
  if (level <= 11) return EnhanceVfxTier::gloss;
  if (level <= 13) return EnhanceVfxTier::flash;
  return EnhanceVfxTier::radiance;
}

const EnhanceVfxStyle* WeaponUpgradeGlow::styleOf(int64_t level) {
  const EnhanceVfxTier t = tierOf(level);
  return t == EnhanceVfxTier::none ? nullptr : &kGlowStyles[size_t(t) - 1];
}

double WeaponUpgradeGlow::intensity(int64_t level) {
  if (level < 1) return 0;
  if (level <= 13) return 0.5 + double(level - 1) * 0.35 / 12.0;
  return 0.7 + 0.3 * std::clamp(double(level - 14) / 6.0, 0.0, 1.0);
}

Color WeaponUpgradeGlow::glowColor(int64_t level, double phase) {
  const EnhanceVfxStyle* s = styleOf(level);
  if (!s) return Color::transparent();
  return hsvColor(s->hue + std::sin(0.5 * phase) * s->hueSwing, s->saturation, 1.0, 1.0);
}

double WeaponUpgradeGlow::pulseAlpha(int64_t level, double phase) {
  const EnhanceVfxStyle* s = styleOf(level);
  if (!s) return 0;
  return std::clamp((s->baseAlpha + s->pulseAmplitude * (0.5 * std::sin(s->pulseSpeed * phase) + 0.5)) *
                        intensity(level),
                    0.0, 1.0);
}

double WeaponUpgradeGlow::tintAlpha(double a) { return std::clamp(a, 0.0, 1.0); }

Paint WeaponUpgradeGlow::glowTintPaint(int64_t level, double phase) {
  Paint p = unfiltered();
  p.colorFilter = engine::gfx::ColorFilter::mode(enhanceTintColor(level, phase), BlendMode::plus);
  return p;
}

int64_t WeaponUpgradeGlow::sparkleCount(int64_t level) { return level > 15 ? std::min<int64_t>(level, 20) - 14 : 0; }

int64_t WeaponUpgradeGlow::ringCount(int64_t level) {
  if (level >= 20) return 2;
  if (level >= 18) return 1;
  return 0;
}

void WeaponUpgradeGlow::paintWeaponWithGlow(Canvas& canvas, const Rect& rect, int64_t level,
                                            const SpriteCallback& sprite, double phase, const std::optional<Rect>& area,
                                            bool overlayOnly) {
  if (!sprite) return;
  if (!overlayOnly) sprite(canvas, rect, nullptr);
  if (showsGlow(level) && !rect.isEmpty()) paintEnhanceVfx(canvas, rect, level, area, sprite, phase);
}

void WeaponUpgradeGlow::paintEnhanceVfx(Canvas& canvas, const Rect& rect, int64_t level,
                                        const std::optional<Rect>& area, const SpriteCallback& draw, double phase) {
  const EnhanceVfxStyle* style = styleOf(level);
  if (!style || !draw) return;
  paintMasked(canvas, rect, level, draw, phase);
  const double strength = intensity(level);
  for (const EnhanceWave& wave : style->waves) paintWave(canvas, rect, draw, wave, strength, phase);
  paintEnhanceSparkles(canvas, area ? *area : rect, level, phase, rect.width() / 16.0);
}

namespace {
// The rings of +18 and +20, a sweep gradient along a stroke each.
void paintFullSetAuraRings(Canvas& canvas, const Rect& r, int64_t level, double phase) {
  const Color g = WeaponUpgradeGlow::glowColor(level, phase);
  const double W = r.width(), H = r.height(), cx = r.center().x;
  const double rx = 0.42 * W, ry = 0.14 * W, cy = r.top + 0.72 * H, p = W / 16.0;
  for (int64_t k = 0; k < WeaponUpgradeGlow::ringCount(level); ++k) {
    const double start = (0.5 * double(k) + 0.5) * phase + 2.1 * double(k);
    Paint ring = Paint::stroke(Color::white(), 0.9 * p);
    ring.blendMode = BlendMode::plus;
    ring.shader = engine::gfx::Shader::sweepGradient(r.center(), start, start + 2 * std::numbers::pi,
                                                     {g.withAlpha(0), g.withOpacity(0.3), Color(0x80FFFFFF),
                                                      g.withAlpha(0)},
                                                     {0, 0.45, 0.6, 1}, engine::gfx::TileMode::repeated);
    const double y = cy - double(k) * 0.12 * H;
    canvas.drawOval(Rect::fromLTRB(cx - rx, y - ry, cx + rx, y + ry), ring);
  }
}

// The six motes around the feet.
void paintFullSetAuraMotes(Canvas& canvas, const Rect& r, int64_t level, double phase) {
  const Color g = WeaponUpgradeGlow::glowColor(level, phase);
  const double W = r.width(), H = r.height(), cx = r.center().x;
  const double rx = 0.42 * W, ry = 0.14 * W, cy = r.top + 0.72 * H, p = W / 16.0;
  const Color mid = Color::lerp(g, Color::white(), 0.5);
  for (int k = 0; k < 6; ++k) {
    const double b = k * 2 * std::numbers::pi / 6 + 0.5 * phase;
    const double mx = cx + std::cos(b) * rx;
    const double my = cy + std::sin(b) * ry - std::sin(k + phase) * 1.5 * p;
    Paint mote = unfiltered();
    mote.blendMode = BlendMode::plus;
    mote.color = mid.withOpacity((0.5 * std::sin(b) + 0.5) * 0.45 + 0.45);
    canvas.drawRect(Rect::fromLTWH(mx - p / 2, my - p / 2, p, p), mote);
  }
}
}  // namespace

void WeaponUpgradeGlow::paintFullSetAura(Canvas& canvas, const Rect& r, int64_t level, double phase) {
  if (level < 16) return;
  const double p = r.width() / 16.0;
  // The rings' strokes are drawn by the library, whose stroke rounding moves
  // with where a surface sits: each figure draws its own. Added light sums
  // in any order, so the shared motes may follow.
  paintFullSetAuraRings(canvas, r, level, phase);
  const SharedGlowKey key{2, level, phase, r, p};
  const auto motes = [&](Canvas& c) { paintFullSetAuraMotes(c, r, level, phase); };
  if (!paintSharedGlow(canvas, key, r.inflate(2 * p + 1), motes)) motes(canvas);
}

// ---- the glow silhouette cache

using engine::gfx::Image;

namespace {

struct GlowSilhouetteKeyHash {
  size_t operator()(const GlowSilhouetteKey& k) const {
    uint64_t h = k.owner * 0x9E3779B97F4A7C15ull;
    for (uint64_t v : {k.generation, uint64_t(k.frame), uint64_t(k.band)}) h = (h ^ v) * 0x100000001B3ull;
    return size_t(h ^ (h >> 29));
  }
};

struct GlowSilhouette {
  int nativeW = 0, nativeH = 0;
  int left = 0, top = 0, width = 0, height = 0;  // the box of the item's visible pixels
  std::vector<uint32_t> pixels;                  // premultiplied, the box only
  std::vector<uint32_t> work;                    // this frame's overlay
  Image overlay;
  uint64_t lastUsed = 0;
  // The overlay in `overlay` was composed for this level and phase: figures
  // of one look and gear painted in one frame share it.
  bool composed = false;
  int64_t composedLevel = 0;
  double composedPhase = 0;
};

struct GlowSilhouetteStore {
  std::unordered_map<GlowSilhouetteKey, GlowSilhouette, GlowSilhouetteKeyHash> entries;
  uint64_t clock = 0;
  int64_t builds = 0;
};

GlowSilhouetteStore& glowSilhouetteStore() {
  static auto* store = new GlowSilhouetteStore();
  return *store;
}

// Premultiplied pixel arithmetic on 0xAARRGGBB words.
// Each channel times k / 255, rounded; two channels per multiply (a channel
// times k stays below 2^16, so the lanes never carry into each other).
uint32_t glowScale(uint32_t p, uint32_t k) {
  if (k >= 255) return p;
  auto lanes = [k](uint32_t two) {
    const uint32_t t = two * k + 0x00800080u;
    return (((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu);
  };
  return lanes(p & 0x00FF00FFu) | (lanes((p >> 8) & 0x00FF00FFu) << 8);
}
// Saturating add of each channel.
uint32_t glowPlus(uint32_t s, uint32_t d) {
  uint32_t rb = (s & 0x00FF00FFu) + (d & 0x00FF00FFu);
  uint32_t ag = ((s >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu);
  rb = (rb | (((rb >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  ag = (ag | (((ag >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
  return rb | (ag << 8);
}
uint32_t glowOver(uint32_t s, uint32_t d) {
  const uint32_t ia = 255 - (s >> 24);
  if (ia == 0) return s;
  if (ia == 255) return d;
  return glowPlus(s, glowScale(d, ia));
}

GlowSilhouette makeGlowSilhouette(int w, int h, const WeaponUpgradeGlow::SpriteCallback& draw) {
  GlowSilhouette s;
  s.nativeW = w;
  s.nativeH = h;
  Image art = Image::create(w, h);
  {
    Canvas c(art);
    draw(c, Rect::fromLTWH(0, 0, w, h), nullptr);
  }
  const std::vector<uint32_t> all = engine::gfx::premultipliedPixels(art);
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (all[size_t(y) * w + x] >> 24) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  if (x1 <= x0 || y1 <= y0) return s;  // nothing visible: only sparkles show
  s.left = x0;
  s.top = y0;
  s.width = x1 - x0;
  s.height = y1 - y0;
  s.pixels.resize(size_t(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels[size_t(y) * s.width + x] = all[size_t(y + y0) * w + x + x0];
  s.work.resize(s.pixels.size());
  s.overlay = Image::create(s.width, s.height);
  return s;
}

GlowSilhouette& glowSilhouetteFor(const GlowSilhouetteKey& key, int w, int h,
                                  const WeaponUpgradeGlow::SpriteCallback& draw) {
  GlowSilhouetteStore& store = glowSilhouetteStore();
  auto it = store.entries.find(key);
  if (it == store.entries.end() || it->second.nativeW != w || it->second.nativeH != h) {
    if (it != store.entries.end()) store.entries.erase(it);
    if (store.entries.size() >= GlowSilhouetteCache::kCapacity) {
      auto oldest = std::min_element(store.entries.begin(), store.entries.end(), [](const auto& a, const auto& b) {
        return a.second.lastUsed < b.second.lastUsed;
      });
      store.entries.erase(oldest);
    }
    ++store.builds;
    it = store.entries.emplace(key, makeGlowSilhouette(w, h, draw)).first;
  }
  it->second.lastUsed = ++store.clock;
  return it->second;
}

// The gradient's premultiplied colour at t (0..1 along it), as a padded
// linear gradient interpolates between its stops.
uint32_t glowBandAt(const EnhanceBandGradient& g, double t) {
  // Padded: before the first stop its colour, from the last stop on the last.
  if (!(t > g.stops.front())) return g.colors.front().premultiplied();
  if (t >= g.stops.back()) return g.colors.back().premultiplied();
  size_t k = 0;
  while (k + 2 < g.stops.size() && t > g.stops[k + 1]) ++k;
  const double span = g.stops[k + 1] - g.stops[k];
  const double f = std::clamp(span > 1e-9 ? (t - g.stops[k]) / span : 1.0, 0.0, 1.0);
  // Color::lerp's rounding, inline: this runs for every pixel a band covers.
  // The value lies between two channel values, so it is never below zero,
  // where adding a half and truncating rounds as lround does.
  const uint32_t a = g.colors[k].value, b = g.colors[k + 1].value;
  auto ch = [f](uint32_t x, uint32_t y) {
    const double v = double(x) + (double(y) - double(x)) * f;
    return std::min<uint32_t>(255, uint32_t(v + 0.5));
  };
  const Color mixed = Color::fromARGB(int(ch(a >> 24, b >> 24)), int(ch((a >> 16) & 255, (b >> 16) & 255)),
                                      int(ch((a >> 8) & 255, (b >> 8) & 255)), int(ch(a & 255, b & 255)));
  return mixed.premultiplied();
}

// The light bands' colours for one native size, level and phase, shared by
// every silhouette drawn in a frame: a crowd of one glow tier otherwise works
// out the same gradient for every item of every figure. A band's place along
// its gradient is summed from the row start of the silhouette's box, so the
// colours are kept per box left edge and row, which keeps them bit for bit
// what each silhouette would work out alone.
class GlowBandRows {
 public:
  struct Wave {
    EnhanceBandGradient g;
    double dx = 0, dy = 0, len2 = 0, tx = 0;
    bool clearPads = false;
  };

  bool matches(int w, int h, int64_t level, double phase) const {
    return _w == w && _h == h && _level == level && _phase == phase;
  }
  void reset(int w, int h, int64_t level, double phase) {
    _w = w;
    _h = h;
    _level = level;
    _phase = phase;
    _waves.clear();
    const EnhanceVfxStyle* style = WeaponUpgradeGlow::styleOf(level);
    if (style) {
      const double strength = WeaponUpgradeGlow::intensity(level);
      const Rect whole = Rect::fromLTWH(0, 0, w, h);
      for (const EnhanceWave& wave : style->waves) {
        const auto g = enhanceBandGradient(whole, wave, strength, phase);
        if (!g) continue;
        Wave b;
        b.g = *g;
        b.dx = g->to.x - g->from.x;
        b.dy = g->to.y - g->from.y;
        b.len2 = b.dx * b.dx + b.dy * b.dy;
        if (!(b.len2 > 0)) continue;
        // Outside its end stops a band pads with its end colours; when those
        // are clear (as every band's are) such pixels take nothing.
        b.clearPads = g->colors.front().premultiplied() == 0 && g->colors.back().premultiplied() == 0;
        // t runs linearly along a row: one step per pixel instead of a division.
        b.tx = b.dx / b.len2;
        _waves.push_back(b);
      }
    }
    // Kept rows are only marked stale: a frame's glows allocate nothing.
    ++_epoch;
    _byLeft.resize(size_t(w));
  }
  size_t waveCount() const { return _waves.size(); }
  // The colours (premultiplied, before the item's coverage) of wave `k` for
  // columns left.. of row `y`, for a box whose left edge is `left`.
  const uint32_t* row(int left, int y, size_t k) {
    Left& l = _byLeft[size_t(left)];
    const int n = _w - left;
    if (l.epoch != _epoch) {
      l.epoch = _epoch;
      l.done.assign(size_t(_h), 0);
      l.colors.resize(size_t(_h) * _waves.size() * size_t(n));
    }
    uint32_t* out = &l.colors[(size_t(y) * _waves.size()) * size_t(n)];
    if (!l.done[size_t(y)]) {
      l.done[size_t(y)] = 1;
      for (size_t j = 0; j < _waves.size(); ++j) {
        const Wave& b = _waves[j];
        const double t0 = b.g.stops.front(), t1 = b.g.stops.back();
        const double py = y + 0.5 - b.g.from.y;
        const double rowT = ((left + 0.5 - b.g.from.x) * b.dx + py * b.dy) / b.len2;
        uint32_t* o = out + j * size_t(n);
        for (int x = 0; x < n; ++x) {
          const double t = rowT + x * b.tx;
          o[x] = b.clearPads && (!(t > t0) || t >= t1) ? 0 : glowBandAt(b.g, t);
        }
      }
    }
    return out + k * size_t(n);
  }

 private:
  struct Left {
    uint64_t epoch = 0;            // of the reset the rows below belong to
    std::vector<uint8_t> done;     // per row
    std::vector<uint32_t> colors;  // per row, wave and column
  };
  int _w = 0, _h = 0;
  int64_t _level = 0;
  double _phase = 0;
  std::vector<Wave> _waves;
  std::vector<Left> _byLeft;
  uint64_t _epoch = 0;
};

// Band colours of the last few sizes, levels and phases: weapons and bodies
// of one frame use two sizes, and their levels may differ.
struct GlowBandStore {
  std::array<GlowBandRows, 4> kept;
  size_t next = 0;
};
GlowBandStore& glowBandStore() {
  static auto* store = new GlowBandStore();
  return *store;
}

GlowBandRows& glowBandRowsFor(int w, int h, int64_t level, double phase) {
  GlowBandStore& store = glowBandStore();
  for (GlowBandRows& r : store.kept)
    if (r.matches(w, h, level, phase)) return r;
  GlowBandRows& r = store.kept[store.next];
  store.next = (store.next + 1) % store.kept.size();
  r.reset(w, h, level, phase);
  return r;
}

// The same steps four pixels at a time, with the same rounding: every
// channel in a 16-bit lane, times k / 255 as glowScale rounds it.
__m128i glowMul4(__m128i c, __m128i k) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, k), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// Each pixel's alpha in all four of its lanes, for the two pixels of a half.
__m128i glowAlphaLanes(__m128i half) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF); }
__m128i glowScale4(__m128i p, __m128i klo, __m128i khi) {
  const __m128i z = _mm_setzero_si128();
  return _mm_packus_epi16(glowMul4(_mm_unpacklo_epi8(p, z), klo), glowMul4(_mm_unpackhi_epi8(p, z), khi));
}
// glowOver of four: the band plus what is under it times the band's clearness.
__m128i glowOver4(__m128i band, __m128i under) {
  const __m128i z = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
  const __m128i ilo = _mm_sub_epi16(k255, glowAlphaLanes(_mm_unpacklo_epi8(band, z)));
  const __m128i ihi = _mm_sub_epi16(k255, glowAlphaLanes(_mm_unpackhi_epi8(band, z)));
  return _mm_adds_epu8(band, glowScale4(under, ilo, ihi));
}

// This frame's tint and light bands over the silhouette, into `work`: per
// pixel, the item brightened by the tint and kept to its own coverage, then
// the waves in order, each scaled by the item's alpha and over what the
// ones before left.
void composeGlowOverlay(GlowSilhouette& s, int64_t level, double phase) {
  const uint32_t tint = enhanceTintColor(level, phase).premultiplied();
  GlowBandRows* bands = WeaponUpgradeGlow::styleOf(level)
                            ? &glowBandRowsFor(s.nativeW, s.nativeH, level, phase)
                            : nullptr;
  const size_t waves = bands ? bands->waveCount() : 0;
  const size_t stride = size_t(s.nativeW - s.left);
  const __m128i tint4 = _mm_set1_epi32(int(tint)), z = _mm_setzero_si128();
  for (int y = 0; y < s.height; ++y) {
    // One call gives every wave's row, side by side.
    const uint32_t* row = waves ? bands->row(s.left, s.top + y, 0) : nullptr;
    const uint32_t* px = &s.pixels[size_t(y) * s.width];
    uint32_t* out = &s.work[size_t(y) * s.width];
    int x = 0;
    for (; x + 4 <= s.width; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
      const __m128i klo = glowAlphaLanes(_mm_unpacklo_epi8(p, z)), khi = glowAlphaLanes(_mm_unpackhi_epi8(p, z));
      // A clear pixel has alpha 0: every step below leaves it 0.
      __m128i o = glowScale4(_mm_adds_epu8(p, tint4), klo, khi);
      for (size_t k = 0; k < waves; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k * stride + size_t(x)));
        o = glowOver4(glowScale4(b, klo, khi), o);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), o);
    }
    for (; x < s.width; ++x) {
      const uint32_t p = px[x];
      const uint32_t a = p >> 24;
      uint32_t o = a ? glowScale(glowPlus(p, tint), a) : 0;
      if (a)
        for (size_t k = 0; k < waves; ++k) {
          const uint32_t band = glowScale(row[k * stride + size_t(x)], a);
          if (band) o = glowOver(band, o);
        }
      out[x] = o;
    }
  }
}

}  // namespace

void GlowSilhouetteCache::paint(Canvas& canvas, const Rect& rect, int64_t level, const std::optional<Rect>& area,
                                const GlowSilhouetteKey& key, engine::gfx::Size nativeSize,
                                const WeaponUpgradeGlow::SpriteCallback& draw, double phase) {
  if (!draw || rect.isEmpty() || !WeaponUpgradeGlow::styleOf(level)) return;
  if (canvas.isRecording()) {
    WeaponUpgradeGlow::paintEnhanceVfx(canvas, rect, level, area, draw, phase);
    return;
  }
  const int w = std::clamp(int(std::lround(nativeSize.width)), 1, 256);
  const int h = std::clamp(int(std::lround(nativeSize.height)), 1, 256);
  GlowSilhouette& s = glowSilhouetteFor(key, w, h, draw);
  if (!s.pixels.empty()) {
    if (!s.composed || s.composedLevel != level || s.composedPhase != phase) {
      composeGlowOverlay(s, level, phase);
      engine::gfx::writePremultiplied(s.overlay, s.work);
      s.composed = true;
      s.composedLevel = level;
      s.composedPhase = phase;
    }
    const double sx = rect.width() / w, sy = rect.height() / h;
    const Rect box = Rect::fromLTWH(rect.left + s.left * sx, rect.top + s.top * sy, s.width * sx, s.height * sy);
    canvas.drawImageRect(s.overlay, Rect::fromLTWH(0, 0, s.width, s.height), box, pixelArtPaint());
  }
  const Rect sparkleArea = area ? *area : rect;
  const double pixel = rect.width() / 16.0;
  if (WeaponUpgradeGlow::sparkleCount(level) == 0) return;
  const SharedGlowKey shared{1, level, phase, sparkleArea, pixel};
  const auto sparkles = [&](Canvas& c) { paintEnhanceSparkles(c, sparkleArea, level, phase, pixel); };
  if (!paintSharedGlow(canvas, shared, sparkleArea.inflate(2 * pixel + 1), sparkles)) sparkles(canvas);
}

size_t GlowSilhouetteCache::size() { return glowSilhouetteStore().entries.size(); }
int64_t GlowSilhouetteCache::builds() { return glowSilhouetteStore().builds; }
bool& GlowSilhouetteCache::shareAddedLight() {
  static bool on = true;
  return on;
}
void GlowSilhouetteCache::clear() {
  glowSilhouetteStore().entries.clear();
  sharedGlowStore().entries.clear();
  glowBandStore() = {};
}

}  // namespace vorthune
