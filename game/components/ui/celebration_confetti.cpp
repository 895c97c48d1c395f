#include "components/ui/celebration_confetti.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include "core/rng.h"
#include "platform/gfx/image_pixels.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scheduler.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr uint32_t kConfettiPalette[] = {0xF2D48A, 0xD4A84B, 0xE8B15A, 0xE07A3D, 0xC45C5C,
                                         0xEDE3D0, 0x7DCEA0, 0x6CB4D4, 0xE8E4FF};
constexpr double kConfettiPi = 3.14159265358979323846;

}  // namespace

CelebrationConfettiPiece CelebrationConfettiPiece::launch(Size area, CelebrationConfettiKind kind,
                                                          const ConfettiRandom& u, double delay,
                                                          bool startWithinCanvas) {
  CelebrationConfettiPiece p;
  p.kind = kind;
  const size_t pick = std::min<size_t>(size_t(u() * std::size(kConfettiPalette)), std::size(kConfettiPalette) - 1);
  p.color = Color(0xFF000000 | kConfettiPalette[pick]).withOpacity(0.8 + 0.2 * u());
  const bool strip = u() > 0.25;
  p.width = strip ? 7 + 9 * u() : 5 + 5 * u();
  p.height = 3 + 2.5 * u();
  p.spin = (u() - 0.5) * 9;
  p.phase = u() * 2 * kConfettiPi;
  p.isCircle = strip ? false : u() < 0.5;
  p.rotation = u() * kConfettiPi;
  const double w = area.width, h = area.height;
  if (kind == CelebrationConfettiKind::rain) {
    p.x = u() * w;
    p.y = startWithinCanvas ? u() * h : -16 - 56 * u();
    p.vx = (u() - 0.5) * 36;
    p.vy = 80 + 170 * u();
    p.age = startWithinCanvas ? 1.0 : 0;
  } else {
    const double theta = (u() - 0.5) * 0.95 * kConfettiPi - kConfettiPi / 2;
    const double speed = 420 + 560 * u();
    p.x = 0.5 * w + (u() - 0.5) * 28;
    p.y = 0.36 * h + (u() - 0.5) * 12;
    p.vx = speed * std::cos(theta);
    p.vy = speed * std::sin(theta);
    p.age = 0;
  }
  p.delay = delay;
  return p;
}

void CelebrationConfettiPiece::advance(Size area, const ConfettiRandom& u, double dt) {
  if (delay > 0) {
    delay = std::max(0.0, delay - dt);
    return;
  }
  const bool rain = kind == CelebrationConfettiKind::rain;
  age += dt;
  vy += (rain ? 220 : 1280) * dt;
  x += vx * dt + std::sin(3.1 * age + phase) * 26 * dt;
  y += vy * dt;
  rotation += spin * dt;
  const bool spent = y > area.height + 28 || x < -48 || x > area.width + 48 || (!rain && age > 4.2);
  if (spent) {
    const double again = rain ? u() * 0.12 : u() * 0.28;
    *this = launch(area, kind, u, again, false);
    age = 0;
  }
}

double CelebrationConfettiPiece::paintAlpha() const {
  return color.opacity() * std::clamp(age / 0.08, 0.0, 1.0);
}

void CelebrationConfettiShow::fill(Size area) {
  _pieces.clear();
  _pieces.reserve(CelebrationConfettiPiece::kRainPieces + CelebrationConfettiPiece::kBurstPieces);
  for (int i = 0; i < CelebrationConfettiPiece::kRainPieces; ++i)
    _pieces.push_back(CelebrationConfettiPiece::launch(area, CelebrationConfettiKind::rain, _random, 0, true));
  for (int i = 0; i < CelebrationConfettiPiece::kBurstPieces; ++i)
    _pieces.push_back(CelebrationConfettiPiece::launch(area, CelebrationConfettiKind::burst, _random, 0.7 * _random()));
  ++_fills;
}

bool CelebrationConfettiShow::layout(Size area) {
  const bool usable = std::isfinite(area.width) && std::isfinite(area.height) && area.width > 0 && area.height > 0;
  if (!usable) return false;
  if (_pieces.empty() || std::abs(area.width - _size.width) > 1) fill(area);
  _size = area;
  return true;
}

bool CelebrationConfettiShow::onTick(double elapsed) {
  const std::optional<double> previous = _previous;
  _previous = elapsed;
  if (!previous) return false;
  if (_size.width <= 0 || _size.height <= 0 || _pieces.empty()) return false;
  const double dt = elapsed - *previous;
  // After a stall the pieces freeze for a frame instead of jumping.
  if (dt <= 0 || dt > 0.1) return false;
  for (auto& p : _pieces) p.advance(_size, _random, dt);
  return true;
}

Rect CelebrationConfettiShow::paintBounds(const CelebrationConfettiPiece& p) {
  // Any rotation stays within half the diagonal; two more pixels hold the
  // smoothed edge.
  const double r = (p.isCircle ? p.width / 2 : 0.5 * std::hypot(p.width, p.height)) + 2;
  return Rect{p.x - r, p.y - r, p.x + r, p.y + r};
}

namespace {

bool confettiShown(const CelebrationConfettiPiece& p) { return p.delay <= 0 && p.paintAlpha() > 0; }

}  // namespace

namespace {

double confettiArea(const Rect& r) { return r.isEmpty() ? 0 : r.width() * r.height(); }

// A place on a Z-order curve of 32 px cells, so that boxes near each other
// on screen sit near each other in the list.
uint32_t confettiOrder(const Rect& r) {
  const Offset c = r.center();
  auto spread = [](uint32_t v) {
    v &= 0x3FF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    return (v | (v << 1)) & 0x55555555;
  };
  const auto cell = [](double v) { return uint32_t(std::clamp(v / 32, 0.0, 1023.0)); };
  return spread(cell(c.x)) | (spread(cell(c.y)) << 1);
}

}  // namespace

void CelebrationConfettiShow::damage(std::vector<Rect>& out) const {
  _boxes.clear();
  _boxes.reserve(2 * _pieces.size());
  auto add = [&](const Rect& r) {
    if (!r.isEmpty()) _boxes.push_back({confettiOrder(r), r});
  };
  for (size_t i = 0; i < _pieces.size(); ++i) {
    const Rect was = i < _painted.size() ? _painted[i] : Rect{};
    const Rect now = confettiShown(_pieces[i]) ? paintBounds(_pieces[i]) : Rect{};
    if (was.isEmpty() || now.isEmpty()) {
      add(was);
      add(now);
      continue;
    }
    // A piece that moved a little is one box; one relaunched far away is two.
    const Rect both = was.expandToInclude(now);
    if (confettiArea(both) <= 2 * (confettiArea(was) + confettiArea(now))) {
      add(both);
    } else {
      add(was);
      add(now);
    }
  }
  // Pieces painted before a refill are no longer in the list.
  for (size_t i = _pieces.size(); i < _painted.size(); ++i) add(_painted[i]);
  std::sort(_boxes.begin(), _boxes.end(), [](const DamageBox& a, const DamageBox& b) { return a.order < b.order; });
  // Merge the neighbouring pair that adds the least area until few are left.
  while (_boxes.size() > kDamageBoxes) {
    size_t best = 0;
    double bestCost = 0;
    for (size_t i = 0; i + 1 < _boxes.size(); ++i) {
      const Rect& a = _boxes[i].rect;
      const Rect& b = _boxes[i + 1].rect;
      const double cost = confettiArea(a.expandToInclude(b)) - confettiArea(a) - confettiArea(b);
      if (i == 0 || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    _boxes[best].rect = _boxes[best].rect.expandToInclude(_boxes[best + 1].rect);
    _boxes.erase(_boxes.begin() + std::ptrdiff_t(best) + 1);
  }
  for (const DamageBox& b : _boxes) out.push_back(b.rect);
}

namespace {

constexpr double kConfettiCorner = 1.2;
// A pixel square reaches this far from its centre: no coverage lies beyond.
constexpr double kPixelReach = 0.70710678118654752;
// A sheet cell's side per unit of scale: the longest strip (16 by 5.5) at
// any angle, with the pixels its smoothed edge touches.
constexpr double kConfettiCellPerUnit = 24;
constexpr int kConfettiSheetColumns = 13;

void paintConfettiShape(engine::gfx::Canvas& canvas, const CelebrationConfettiPiece& p, const engine::gfx::Paint& paint) {
  canvas.save();
  canvas.translate(p.x, p.y);
  canvas.rotate(p.rotation);
  if (p.isCircle)
    canvas.drawCircle({0, 0}, p.width / 2, paint);
  else
    canvas.drawRRect(engine::gfx::RRect::fromRectXY(Rect{-p.width / 2, -p.height / 2, p.width / 2, p.height / 2},
                                                    kConfettiCorner, kConfettiCorner),
                     paint);
  canvas.restore();
}

// The share of a pixel square inside a straight edge whose signed distance
// from the pixel's centre is d (above 0: the centre lies outside), for an
// edge normal with absolute components a >= b (a² + b² = 1): the area the
// edge cuts off, a ramp between two parabolas.
inline double confettiEdgeCoverage(double d, double a, double b) {
  const double outer = 0.5 * (a + b);
  if (d >= outer) return 0;
  if (d <= -outer) return 1;
  const double inner = 0.5 * (a - b);
  if (d > inner) return (outer - d) * (outer - d) / (2 * a * b);
  if (d < -inner) return 1 - (outer + d) * (outer + d) / (2 * a * b);
  return 0.5 - d / a;
}

inline double confettiCoverageAlong(double d, double nx, double ny) {
  nx = std::abs(nx);
  ny = std::abs(ny);
  return confettiEdgeCoverage(d, std::max(nx, ny), std::min(nx, ny));
}

// A straight edge covers a pixel that a curved one of radius r crosses by
// about 1 / (24 r) more: the sliver between the arc and its tangent. Taken
// as that much farther out, a disc's pixels add up to its area.
inline double confettiBend(double r) { return r > 0 ? 1 / (24 * r) : 0; }

// A premultiplied pixel times k / 255 per channel, rounded.
inline uint32_t confettiScale(uint32_t px, uint32_t k) {
  uint32_t rb = (px & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((px >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// One piece in device pixels, its centre relative to its box's corner.
struct ConfettiSprite {
  double cx, cy;
  double halfWidth, halfHeight;  // a disc: its radius in halfWidth
  double cornerRadius;
  double cosine, sine;
  bool disc;
  uint32_t color;  // premultiplied, at the piece's alpha
};

inline uint32_t confettiPixel(const ConfettiSprite& s, double coverage) {
  const auto k = uint32_t(coverage * 255 + 0.5);
  return k >= 255 ? s.color : confettiScale(s.color, k);
}

// Covers a w x h box of premultiplied pixels (row after row, `stride` apart)
// with the piece, every pixel by the share of it that the shape covers.
// Only the pixels a row of the shape can reach are worked out.
void rasterConfettiSprite(uint32_t* out, size_t stride, int w, int h, const ConfettiSprite& s) {
  // Clears what a row leaves out of [i0, i1], which the row writes whole.
  auto span = [&](uint32_t* row, int i0, int i1) {
    std::fill(row, row + std::max(i0, 0), 0u);
    std::fill(row + std::min(std::max(i1 + 1, 0), w), row + w, 0u);
  };
  if (s.disc) {
    const double radius = s.halfWidth, reach = radius + kPixelReach, bend = confettiBend(radius);
    for (int j = 0; j < h; ++j) {
      uint32_t* row = out + size_t(j) * stride;
      const double dy = j + 0.5 - s.cy;
      const double half = std::abs(dy) < reach ? std::sqrt(reach * reach - dy * dy) : -1;
      const int i0 = std::max(0, int(std::ceil(s.cx - half - 0.5)));
      const int i1 = half < 0 ? -1 : std::min(w - 1, int(std::floor(s.cx + half - 0.5)));
      span(row, i0, i1);
      for (int i = i0; i <= i1; ++i) {
        const double dx = i + 0.5 - s.cx;
        const double dist = std::sqrt(dx * dx + dy * dy), d = dist - radius + bend;
        if (d <= -kPixelReach) row[i] = s.color;
        else if (d >= kPixelReach) row[i] = 0;
        else row[i] = confettiPixel(s, dist > 1e-9 ? confettiCoverageAlong(d, dx / dist, dy / dist) : 1.0);
      }
    }
    return;
  }
  // A rounded rectangle: (u, v) is a pixel centre in the piece's own axes.
  const double cs = s.cosine, sn = s.sine;
  const double corner = std::min({s.cornerRadius, s.halfWidth, s.halfHeight});
  const double ex = s.halfWidth - corner, ey = s.halfHeight - corner, bend = confettiBend(corner);
  const double reachU = s.halfWidth + kPixelReach, reachV = s.halfHeight + kPixelReach;
  // Both straight edges' normals have the same components, turned a quarter.
  const double na = std::max(std::abs(cs), std::abs(sn)), nb = std::min(std::abs(cs), std::abs(sn));
  for (int j = 0; j < h; ++j) {
    uint32_t* row = out + size_t(j) * stride;
    const double dy = j + 0.5 - s.cy;
    // The columns where |u| < reachU and |v| < reachV.
    double lo = -1e9, hi = 1e9;
    auto within = [&](double k, double c, double reach) {  // |k dx + c| < reach
      if (std::abs(k) < 1e-12) return std::abs(c) < reach;
      const double t0 = (-reach - c) / k, t1 = (reach - c) / k;
      lo = std::max(lo, std::min(t0, t1));
      hi = std::min(hi, std::max(t0, t1));
      return lo < hi;
    };
    if (!within(cs, sn * dy, reachU) || !within(-sn, cs * dy, reachV)) {
      span(row, w, w);
      continue;
    }
    const int i0 = std::max(0, int(std::ceil(s.cx + lo - 0.5)));
    const int i1 = std::min(w - 1, int(std::floor(s.cx + hi - 0.5)));
    span(row, i0, i1);
    const double dx0 = i0 + 0.5 - s.cx;
    double u = cs * dx0 + sn * dy, v = cs * dy - sn * dx0;
    for (int i = i0; i <= i1; ++i, u += cs, v -= sn) {
      const double qx = std::abs(u) - ex, qy = std::abs(v) - ey;
      if (qx > 0 && qy > 0) {
        // Round a corner: the edge runs across the radius.
        const double len = std::sqrt(qx * qx + qy * qy), d = len - corner + bend;
        if (d >= kPixelReach) {
          row[i] = 0;
          continue;
        }
        const double nu = std::copysign(qx, u) / len, nv = std::copysign(qy, v) / len;
        row[i] = confettiPixel(s, confettiCoverageAlong(d, cs * nu - sn * nv, sn * nu + cs * nv));
        continue;
      }
      const double d = std::max(qx, qy) - corner;
      if (d <= -kPixelReach) row[i] = s.color;
      else if (d >= kPixelReach) row[i] = 0;
      else row[i] = confettiPixel(s, confettiEdgeCoverage(d, na, nb));
    }
  }
}

}  // namespace

// A frame's pieces are small shapes by the dozen, each a handful of pixels
// to cover: worked out here pixel by pixel, at their exact place and angle,
// into one sheet that is written once and blitted piece by piece in order.
// False, drawing nothing, where the canvas cannot take that (a recording, a
// turn or skew, a scale too large for the sheet's cells).
bool CelebrationConfettiShow::paintSprites(engine::gfx::Canvas& canvas, const engine::gfx::Matrix& m) const {
  if (canvas.isRecording() || m.b != 0 || m.c != 0 || !(m.a > 0) || m.a != m.d || m.a > 4) return false;
  const double scale = m.a;
  const size_t n = _pieces.size();
  const int cell = int(std::ceil(kConfettiCellPerUnit * scale));
  const int columns = kConfettiSheetColumns, rows = int((n + size_t(columns) - 1) / size_t(columns));
  if (rows == 0) return true;
  if (!_sheet || _cellSize != cell || _sheet.height() != rows * cell) {
    _cellSize = cell;
    _sheet = engine::gfx::Image::create(columns * cell, rows * cell);
    _sheetPixels.assign(size_t(columns) * size_t(cell) * size_t(rows) * size_t(cell), 0);
    // Whole pixels onto whole pixels: the one-to-one blit (a paint without
    // smoothing would take the nearest-sample path, slower for the same pixels).
    _blitPaint = engine::gfx::Paint{};
    _blitPaint.color = engine::gfx::Color::black();
  }
  const size_t stride = size_t(columns) * size_t(cell);
  const Rect clip = canvas.getDeviceClipBounds();
  _cells.assign(n, SpriteCell{});
  bool sheetUsed = false;
  for (size_t i = 0; i < n; ++i) {
    const auto& p = _pieces[i];
    if (!confettiShown(p)) continue;
    SpriteCell& c = _cells[i];
    const Offset at = m.apply({p.x, p.y});
    const double halfWidth = p.width / 2 * scale, halfHeight = (p.isCircle ? p.width : p.height) / 2 * scale;
    const double reach = (p.isCircle ? halfWidth : std::hypot(halfWidth, halfHeight)) + kPixelReach;
    // Pixels whose centres lie within reach of the piece's.
    const double left = std::ceil(at.x - reach - 0.5), top = std::ceil(at.y - reach - 0.5);
    const double right = std::floor(at.x + reach - 0.5) + 1, bottom = std::floor(at.y + reach - 0.5) + 1;
    const bool fits = std::isfinite(left + top + right + bottom) && std::abs(left) < 1e8 && std::abs(top) < 1e8 &&
                      right - left <= cell && bottom - top <= cell;
    // A piece thinner than a pixel's reach would be covered twice at once.
    if (!fits || std::min(halfWidth, halfHeight) < kPixelReach) {
      c.vector = true;
      continue;
    }
    if (right <= clip.left || left >= clip.right || bottom <= clip.top || top >= clip.bottom) continue;
    c.left = int(left);
    c.top = int(top);
    c.width = int(right - left);
    c.height = int(bottom - top);
    const ConfettiSprite sprite{at.x - left,
                                at.y - top,
                                halfWidth,
                                halfHeight,
                                kConfettiCorner * scale,
                                std::cos(p.rotation),
                                std::sin(p.rotation),
                                p.isCircle,
                                p.color.withOpacity(p.paintAlpha()).premultiplied()};
    const size_t column = i % size_t(columns), row = i / size_t(columns);
    rasterConfettiSprite(&_sheetPixels[row * size_t(cell) * stride + column * size_t(cell)], stride, c.width,
                         c.height, sprite);
    sheetUsed = true;
  }
  if (sheetUsed) engine::gfx::writePremultiplied(_sheet, _sheetPixels);
  canvas.save();
  canvas.setTransform(engine::gfx::Matrix::identity());
  for (size_t i = 0; i < n; ++i) {
    const SpriteCell& c = _cells[i];
    if (c.vector) {
      canvas.setTransform(m);
      _paint.color = _pieces[i].color.withOpacity(_pieces[i].paintAlpha());
      paintConfettiShape(canvas, _pieces[i], _paint);
      canvas.setTransform(engine::gfx::Matrix::identity());
      continue;
    }
    if (c.width == 0) continue;
    const double sx = double(i % size_t(columns)) * cell, sy = double(i / size_t(columns)) * cell;
    canvas.drawImageRect(_sheet, Rect::fromLTWH(sx, sy, c.width, c.height),
                         Rect::fromLTWH(c.left, c.top, c.width, c.height), _blitPaint);
  }
  canvas.restore();
  return true;
}

void CelebrationConfettiShow::paint(engine::gfx::Canvas& canvas) const {
  _paint.style = engine::gfx::PaintingStyle::fill;
  _paint.antiAlias = true;
  _painted.assign(_pieces.size(), Rect{});
  for (size_t i = 0; i < _pieces.size(); ++i)
    if (confettiShown(_pieces[i])) _painted[i] = paintBounds(_pieces[i]);
  if (canvas.muted()) return;
  if (paintSprites(canvas, canvas.getTransform())) return;
  for (size_t i = 0; i < _pieces.size(); ++i) {
    const auto& p = _pieces[i];
    if (!confettiShown(p)) continue;
    _paint.color = p.color.withOpacity(p.paintAlpha());
    paintConfettiShape(canvas, p, _paint);
  }
}

namespace {

class ConfettiPainter : public CustomPainter {
 public:
  explicit ConfettiPainter(const CelebrationConfettiShow* s) : show(s) {}
  const CelebrationConfettiShow* show;
  void paint(engine::gfx::Canvas& canvas, Size) override { show->paint(canvas); }
  bool shouldRepaint(const CustomPainter&) const override { return false; }
  void damage(Size, std::vector<Rect>& out) const override { show->damage(out); }
};

class ConfettiView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ConfettiViewState : public ViewState<ConfettiView> {
 public:
  void initState() override {
    const auto seed = uint64_t(engine::FramePacing::epochMicros());
    _rng = std::make_shared<Rng>(seed);
    auto rng = _rng;
    _show = std::make_unique<CelebrationConfettiShow>([rng] { return rng->nextDouble(); });
    _painter = std::make_shared<ConfettiPainter>(_show.get());
    _painter->repaint = &_repaint;
    _ticker = std::make_unique<Ticker>([this](engine::Duration elapsed) {
      if (_show->onTick(std::chrono::duration<double>(elapsed).count())) _repaint.notifyListeners();
    });
    _ticker->start();
  }
  void dispose() override { _ticker.reset(); }
  V build(BuildContext&) override {
    auto* scheduler = FrameScheduler::current();
    if (scheduler && scheduler->reducedMotion) return emptyBox();
    return ignorePointer(layoutBuilder([this](BuildContext&, const Constraints& k) -> V {
      Size area = k.biggest();
      if (!_show->layout(area)) return emptyBox();
      // The pieces move over a still card and screen: a frame that moves
      // only them puts back what lies below and paints them and what is
      // above them, not the screen under them again.
      return keyed("celebration-confetti", backdropBoundary(make<CustomPaint>(_painter, area)));
    }));
  }

 private:
  std::shared_ptr<Rng> _rng;
  std::unique_ptr<CelebrationConfettiShow> _show;
  std::shared_ptr<ConfettiPainter> _painter;
  ChangeNotifier _repaint;
  std::unique_ptr<Ticker> _ticker;
};

std::unique_ptr<ViewStateBase> ConfettiView::createState() const { return std::make_unique<ConfettiViewState>(); }

}  // namespace

V celebrationConfetti() { return make<ConfettiView>(); }

V celebrationConfettiLayer(V child) {
  return stack({positionedFill(celebrationConfetti()), positionedFill(std::move(child))},
               {Alignment::topLeft(), StackFit::expand});
}

}  // namespace vorthune
