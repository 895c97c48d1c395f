#include "components/game/animation/damage_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/game/creatures/snapped_raster.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

DamageNumberParts damageNumberParts(int64_t value) {
  // The magnitude in unsigned arithmetic: the most negative int has no positive twin.
  const uint64_t m = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  const std::string sign = value < 0 ? "-" : "";
  if (m >= 10'000'000) return {sign + std::to_string(m / 1'000'000), "M"};
  if (m >= 100'000) return {sign + std::to_string(m / 1'000), "K"};
  return {std::to_string(value), ""};
}

Color damageNumberColor(DamageElement element, bool crit, std::optional<Color> colorOverride) {
  if (colorOverride) return *colorOverride;
  if (crit) return Color(0xFFFFD54A);
  switch (element) {
    case DamageElement::physical: return Color(0xFFD32F45);
    case DamageElement::blood: return Color(0xFFFF1744);
    case DamageElement::fire: return Color(0xFFFF6A20);
    case DamageElement::ice: return Color(0xFF7AD8FF);
    case DamageElement::lightning: return Color(0xFFFFE066);
    case DamageElement::earth: return Color(0xFFA8D060);
    case DamageElement::death: return Color(0xFFB0006A);
  }
  return Color(0xFFD32F45);
}

namespace {
uint64_t nextDamageNumberId() {
  static uint64_t counter = 0;
  return ++counter;
}
}  // namespace

DamageAnimation::DamageAnimation(int64_t amount, int64_t stackIndex, DamageElement element,
                                 std::optional<Color> colorOverride, std::string prefix, bool crit)
    : _amount(amount),
      _stackIndex(std::clamp<int64_t>(stackIndex, 0, 1000)),
      _element(element),
      _prefix(std::move(prefix)),
      _crit(crit),
      _color(damageNumberColor(element, crit, colorOverride)),
      _id(nextDamageNumberId()) {
  position = {5.25, -13 - kBaseFontSize * double(_stackIndex)};
  _startY = position.y;
  const DamageNumberParts parts = damageNumberParts(amount);
  _text = _prefix + parts.text();
  _fontSize = kBaseFontSize * (crit ? 1.25 : 1) * (parts.suffix == "K" ? 1.4 : parts.suffix == "M" ? 1.8 : 1);
}

void DamageAnimation::animateFrame(double dt) {
  if (done || !(dt > 0)) return;
  const double remaining = kLifetime - _elapsed;
  if (remaining > 0) {
    dt = std::min(dt, remaining);
    _elapsed += dt;
    const double t = _elapsed / kLifetime;
    position.y = _startY - kRise * t;
    alpha = std::clamp<int64_t>(std::llround((1 - t) * 255), 0, 255);
    if (_elapsed < kLifetime) return;
  }
  done = true;
}

int64_t damageStackIndex(const DamageAnimations& list) {
  int64_t n = 0;
  for (const auto& a : list)
    if (!a.done && a.elapsed() <= 0.15) ++n;
  return n;
}

void tickDamageAnimations(DamageAnimations& list, double dt) {
  for (auto& a : list) a.animateFrame(dt);
  std::erase_if(list, [](const DamageAnimation& a) { return a.done; });
}

bool removeDamageNumber(DamageAnimations& list, uint64_t id) {
  return std::erase_if(list, [id](const DamageAnimation& a) { return a.id() == id; }) > 0;
}

void renderDamageAnimations(Canvas& canvas, const DamageAnimations& list, SnappedBatch* batch) {
  if (list.empty()) return;
  const double s = DamageLabelCache::deviceScale(canvas);
  const engine::gfx::Matrix m = canvas.getTransform();
  const bool oneToOne = m.isScaleTranslate() && std::abs(m.a - s) < 1e-9 && std::abs(m.d - s) < 1e-9 &&
                        std::abs(m.e) < 1e7 && std::abs(m.f) < 1e7;
  // Only labels laid one to one in pixels wait (a recording keeps its
  // calls); what is drawn otherwise goes over those before it.
  if (batch && (!oneToOne || canvas.isRecording())) {
    batch->flush(canvas);
    batch = nullptr;
  }
  static Paint labelPaint = [] {
    Paint p;
    p.filterQuality = engine::gfx::FilterQuality::low;
    return p;
  }();
  for (const auto& n : list) {
    const double a = double(n.alpha) / 255;
    if (a <= 0) continue;
    const DamageLabelImage& label =
        DamageLabelCache::instance().label(n.color(), n.crit(), n.labelText(), n.fontSize(), s);
    if (!label.image) continue;
    labelPaint.color = Color::white().withOpacity(a);
    const Rect dst = Rect::fromCenter({n.position.x, n.position.y}, label.size.width, label.size.height);
    if (oneToOne) {
      // Baked at this very scale: the label goes on whole device pixels, one
      // of its pixels to one of the screen's, its top-left (and so its text's
      // centre) within half a pixel of where the box puts it. The engine
      // composites that straight into the rows instead of resampling.
      const engine::gfx::IRect k =
          label.ink ? label.inkBox : engine::gfx::IRect{0, 0, label.image.width(), label.image.height()};
      const double left = std::floor(m.a * dst.left + m.e + 0.5) + k.left;
      const double top = std::floor(m.d * dst.top + m.f + 0.5) + k.top;
      if (batch) {
        batch->add(label.ink ? label.ink : label.image, int(left), int(top), uint8_t(labelPaint.color.alpha()));
        continue;
      }
      canvas.drawImageRect(label.ink ? label.ink : label.image, Rect::fromLTWH(0, 0, k.width, k.height),
                           Rect::fromLTWH((left - m.e) / m.a, (top - m.f) / m.d, k.width / m.a, k.height / m.d),
                           labelPaint);
      continue;
    }
    const Rect src = Rect::fromLTWH(0, 0, label.image.width(), label.image.height());
    if (label.ink && m.isScaleTranslate()) {
      // Only the inked part, over the whole device pixels it touches, with
      // the same mapping: the pixels this adds or leaves out sample nothing
      // but clear ones, and whole pixels take the compositor's quick path
      // instead of an edge mask.
      const double kx = src.width() / dst.width(), ky = src.height() / dst.height();
      const engine::gfx::IRect& k = label.inkBox;
      const Rect dev = m.mapRect(Rect::fromLTWH(dst.left + k.left / kx, dst.top + k.top / ky, k.width / kx,
                                                k.height / ky));
      const Rect wide = Rect::fromLTRB((std::floor(dev.left) - m.e) / m.a, (std::floor(dev.top) - m.f) / m.d,
                                       (std::ceil(dev.right) - m.e) / m.a, (std::ceil(dev.bottom) - m.f) / m.d);
      const Rect inkSrc = Rect::fromLTRB((wide.left - dst.left) * kx - k.left, (wide.top - dst.top) * ky - k.top,
                                         (wide.right - dst.left) * kx - k.left, (wide.bottom - dst.top) * ky - k.top);
      canvas.drawImageRect(label.ink, inkSrc, wide, labelPaint);
      continue;
    }
    canvas.drawImageRect(label.image, src, dst, labelPaint);
  }
}

std::vector<Color> damageHudGradientColors(Color c) {
  return {Color::lerp(c, Color(0xFFFFFFFF).withAlpha(c.alpha()), 0.25), c,
          Color::lerp(c, Color(0xFF000000).withAlpha(c.alpha()), 0.20)};
}

engine::gfx::TextStyle damageHudTextStyle(const Paint& paint, double fontSize) {
  engine::gfx::TextStyle st;
  st.fontFamilies = {"DamageNumbers"};
  st.fontWeight = 700;
  st.italic = true;
  st.letterSpacing = 0.35;
  st.height = 1.0;
  st.fontSize = fontSize;
  st.foreground = paint;
  return st;
}

// ---- label cache ------------------------------------------------------------------------

DamageLabelCache& DamageLabelCache::instance() {
  static DamageLabelCache cache;
  return cache;
}

double& DamageLabelCache::firstViewPixelRatio() {
  static double ratio = 1;
  return ratio;
}

size_t DamageLabelCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(k.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(k.color);
  mix(std::hash<double>()(k.fontSize));
  mix(k.crit ? 1 : 0);
  mix(std::hash<double>()(k.scale));
  return h;
}

double DamageLabelCache::deviceScale(const Canvas& canvas) {
  const auto m = canvas.getTransform();
  double ratio = firstViewPixelRatio();
  if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
  const double axis = std::sqrt(m.a * m.a + m.b * m.b) * ratio;
  // Labels are never baked larger than 64 device pixels per logical one.
  const double s = std::ceil(4 * std::clamp(std::isfinite(axis) ? axis : 1.0, 0.0, 64.0)) / 4;
  return std::max(0.25, s);
}

const DamageLabelImage& DamageLabelCache::label(Color color, bool crit, const std::string& text, double fontSize,
                                                double s) {
  Key key{text, color.value, fontSize, crit, s};
  if (auto it = _index.find(key); it != _index.end()) {
    _order.splice(_order.end(), _order, it->second);  // now most recently used
    return it->second->second;
  }
  if (_order.size() > kCapacity - 1) {
    _index.erase(_order.front().first);
    _order.pop_front();
  }
  _order.emplace_back(key, _bake(text, color, crit, fontSize, s));
  ++_bakes;
  auto last = std::prev(_order.end());
  _index.emplace(std::move(key), last);
  return last->second;
}

bool DamageLabelCache::contains(Color color, bool crit, const std::string& text, double fontSize, double s) const {
  return _index.count(Key{text, color.value, fontSize, crit, s}) != 0;
}

void DamageLabelCache::clear() {
  _index.clear();
  _order.clear();
}

namespace {
// The inked box of a label grown by two clear pixels, when that fits in the
// image: bilinear samples outside it then read only clear pixels.
std::optional<engine::gfx::IRect> inkBox(const engine::gfx::Image& image) {
  const int w = image.width(), h = image.height();
  const auto px = engine::gfx::premultipliedPixels(image);
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[size_t(y) * size_t(w) + size_t(x)] >> 24 != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return std::nullopt;
  constexpr int kMargin = 2;
  if (x0 < kMargin || y0 < kMargin || x1 >= w - kMargin || y1 >= h - kMargin) return std::nullopt;
  return engine::gfx::IRect{x0 - kMargin, y0 - kMargin, x1 - x0 + 1 + 2 * kMargin, y1 - y0 + 1 + 2 * kMargin};
}
}  // namespace

DamageLabelImage DamageLabelCache::_bake(const std::string& text, Color color, bool crit, double fs, double s) {
  using engine::gfx::MaskFilter;
  using engine::gfx::StrokeJoin;
  using engine::gfx::TextLayout;
  auto strokePaint = [](Color c, double width) {
    Paint p = Paint::stroke(c, width);
    p.strokeJoin = StrokeJoin::round;
    return p;
  };
  Paint shadow = strokePaint(Color::black().withOpacity(0.45), 0.26 * fs);
  shadow.maskFilter = MaskFilter::blur(0.05 * fs);
  Paint glow = strokePaint(Color(0xFFFF9628).withOpacity(0.8), 0.52 * fs);
  glow.maskFilter = MaskFilter::blur(0.25 * fs);
  const Paint outline = strokePaint(Color::black(), 0.26 * fs);

  // One layout for every pass: the passes differ only in the paint, which
  // shapes no glyph. The engine keeps the strokes and fills of glyphs as
  // masks by their sub-pixel spot, so a later label whose digits fall on the
  // same spots (labels of one length and size do) strokes nothing.
  TextLayout layout(text, damageHudTextStyle(outline, fs));
  layout.layout();
  const double w = layout.width(), h = layout.height();
  Paint fill;
  fill.shader = engine::gfx::Shader::linearGradient({w / 2, 0}, {w / 2, h}, damageHudGradientColors(color));

  const double pad = crit ? fs : 0.5 * fs;
  const engine::gfx::Size logical{w + 2 * pad, h + 2 * pad};
  const int pw = std::max(1, int(std::ceil(logical.width * s)));
  const int ph = std::max(1, int(std::ceil(logical.height * s)));
  engine::gfx::Image image = engine::gfx::Image::create(pw, ph);
  {
    Canvas c(image);
    c.scale(s);
    c.translate(pad, pad);
    layout.paintWith(c, {0.04 * fs, 0.09 * fs}, shadow);
    if (crit) layout.paintWith(c, {0, 0}, glow);
    layout.paintWith(c, {0, 0}, outline);
    layout.paintWith(c, {0, 0}, fill);
  }
  DamageLabelImage label{image, logical};
  if (const auto box = inkBox(image)) {
    label.inkBox = *box;
    label.ink = image.crop(*box);
  }
  return label;
}

DetachedDamageHud DetachedDamageHud::takeFrom(engine::e2d::Vector2 position, DamageAnimations& list, double lift) {
  // The numbers move over whole: no copy at a death.
  DetachedDamageHud hud(std::move(list), position, lift);
  list.clear();
  return hud;
}

}  // namespace vorthune
