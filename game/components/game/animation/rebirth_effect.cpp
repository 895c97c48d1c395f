/*
 * Presents a reincarnation as pixel art: a light pillar with a flash, rings and motes, plus rays
 * and a halo on arrival. present shows a smaller effect on the tile left and a full one on the
 * tile reached. Time is cut into twelfths of a second: render calls buildFrame when the step
 * changes, and drawFrame turns the resulting rectangles into an image once and blits it again on
 * the frames between. Fading is done by dithering instead of alpha, so the pixels stay opaque and
 * a later one simply replaces an earlier one.
 */
#include "components/game/animation/rebirth_effect.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/sfx/transient_light.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "sim/protocol/event_build.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::Vector2;

namespace {
constexpr uint32_t kRebirthWhite = 0xFFFFFFFF, kRebirthCream = 0xFFFFF4C2, kRebirthGold = 0xFFFFD447,
                   kRebirthAmber = 0xFFE89B2C, kRebirthRust = 0xFFB8641E;
// Opaque, all of them: the frame image relies on the last pixel hiding those below.
static_assert((kRebirthWhite & kRebirthCream & kRebirthGold & kRebirthAmber & kRebirthRust) >> 24 == 0xFF);
constexpr int kRebirthBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Remainder in 0..m-1 for negative values as well: -3 % 4 is -3 in C++, and this returns 1. Rows
// above the tile are negative, and lit uses the result as an array index.
int64_t rebirthMod(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}
int64_t rebirthRound(double v) { return int64_t(std::llround(v)); }

void rebirthShow(CreatureManager& manager, int64_t floor, int64_t x, int64_t y, bool arrival) {
  if (!manager.shouldPresentFxOnFloor(floor)) return;
  manager.runFxOnFloor(floor, [&] {
    manager.addFx(std::make_shared<RebirthHolyEffect>(x, y, arrival));
    const Vector2 centre{double(x) * 16 + 8, double(y) * 16 + 8};
    manager.addFx(std::make_shared<TransientLight>(0xC8FFE28C, manager.lightSources(), centre, arrival ? 3.2 : 1.4,
                                                   arrival ? 6 : 3));
  });
}
}  // namespace

// Ordered dither: v is roughly the share of pixels lit. 0.5 lights thresholds 0 to 7, half of each
// 4 by 4 cell; 0 or less lights none, and anything above 15/16 is solid, so intensities over 1
// merely stay solid longer while fading.
bool RebirthHolyEffect::lit(int64_t x, int64_t y, double v) {
  return 16 * v > kRebirthBayer[rebirthMod(y, 4) * 4 + rebirthMod(x, 4)];
}

// Smooth rise from a to the peak 1 at b and smooth fall to c, zero outside. pulse(0, 0.35, 2.6, s)
// gives 0.5 at s = 0.175 and again at 1.475.
double RebirthHolyEffect::pulse(double a, double b, double c, double s) {
  if (s <= a || s >= c) return 0;
  double w = s < b ? (s - a) / (b - a) : 1 - (s - b) / (c - b);
  w = std::clamp(w, 0.0, 1.0);
  return w * w * (3 - 2 * w);
}

RebirthHolyEffect::RebirthHolyEffect(int64_t tileX, int64_t tileY, bool arrival)
    : ClassicEffect({double(tileX) * 16, double(tileY) * 16}, {16, 16}, Anchor::topLeft(), fx_priority::rebirth),
      _arrival(arrival) {
  _paint.antiAlias = false;
  Rng& u = Rng::unseeded();
  const int n = arrival ? 60 : 24;
  _motes.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    Mote m{};
    m.angle = u.nextDouble() * 2 * M_PI;
    m.radius = arrival ? 2 + 22 * u.nextDouble() : 2 + 9 * u.nextDouble();
    const bool negative = u.nextBool();
    m.speed = (negative ? -1 : 1) * (1.2 + 2.2 * u.nextDouble());
    m.rise = arrival ? 18 + 46 * u.nextDouble() : 18 + 30 * u.nextDouble();
    m.delay = arrival ? 1.4 * u.nextDouble() : 0.5 * u.nextDouble();
    m.size = u.nextDouble() < 0.25 ? 2 : 1;
    m.sparkle = arrival && u.nextDouble() < 0.3;
    _motes.push_back(m);
  }
}

void RebirthHolyEffect::present(CreatureManager& manager, const ReincarnationEvent& e) {
  const bool moved = e.fromFloorId != e.floorId || e.fromTileX != e.tileX || e.fromTileY != e.tileY;
  // A source floor of 0 shows no departure, and a rebirth on the same tile shows just the arrival.
  if (moved && e.fromFloorId != 0) rebirthShow(manager, e.fromFloorId, e.fromTileX, e.fromTileY, false);
  rebirthShow(manager, e.floorId, e.tileX, e.tileY, true);
}

void RebirthHolyEffect::onMount() {
  _glowEndsItself = true;
  if (GlowSpawners* g = enhanced()) _glow = g->holyPillar(_arrival, {position.x + 8, position.y + 13});
}

void RebirthHolyEffect::update(double dt) {
  _age += dt;
  if (_age >= duration()) end();
}

// Plots a dithered outline around column 8 and the given row. About 6 * rx samples come close to
// the circumference, so rx 6 takes 36; neighbours that round to the same pixel are added once.
void RebirthHolyEffect::ellipse(double rx, double ry, int64_t row, uint32_t color, double v) {
  if (rx < 1) return;
  const int n = std::clamp(int(std::ceil(6 * rx)), 12, 240);
  int64_t px = INT64_MIN, py = INT64_MIN;
  for (int p = 0; p < n; ++p) {
    const double a = 2 * M_PI * p / n;
    const int64_t x = 8 + rebirthRound(std::cos(a) * rx), y = row + rebirthRound(std::sin(a) * ry);
    if (x == px && y == py) continue;
    px = x;
    py = y;
    if (lit(x, y, v)) pixel(x, y, color);
  }
}

void RebirthHolyEffect::buildFrame() {
  _batch.clear();
  ++_built;
  const int64_t n = int64_t(std::floor(_age * 12));
  _builtStep = n;
  const double s = double(n) / 12;
  _stepped = s;
  const double k = _arrival ? 1 : 0.6;

  // Rays.
  if (_arrival) {
    const double P = pulse(0.15, 0.7, 3.0, s);
    if (P > 0)
      for (int i = 0; i < 12; ++i) {
        const double th = i * M_PI / 6 + 0.6 * s, L = 16 * (2.2 + 0.4 * std::sin(3 * s + i));
        for (int e = 6; e < L; ++e) {
          const int64_t x = 8 + rebirthRound(std::cos(th) * e), y = 7 + rebirthRound(0.7 * std::sin(th) * e);
          if (lit(x, y, (1 - e / L) * P * 0.8)) pixel(x, y, i % 2 == 0 ? kRebirthGold : kRebirthCream);
        }
      }
  }

  // Pillar.
  const double D = _arrival ? pulse(0, 0.35, 2.6, s) : pulse(0, 0.2, 1.4, s);
  if (D > 0) {
    const int64_t H = rebirthRound(144 * k);
    const double T = _arrival ? 0.35 : 0.6;
    const double G = double(H) * std::clamp(s / T, 0.0, 1.0);
    int64_t first, last;
    // On arrival the top stays at 13 - H and the light comes down; on departure the foot stays at
    // row 12 and it climbs. At s = 0.25 the arrival covers rows -131 to -29, the departure -23 to
    // 12.
    if (_arrival) {
      first = 13 - H;
      last = 13 - H + rebirthRound(G) - 1;
    } else {
      first = 13 - rebirthRound(G);
      last = 12;
    }
    // One column wider per side on odd steps, which makes the edge flicker: 12 or 13 on arrival, 7
    // or 8 on departure.
    const int64_t W = rebirthRound(12 * k) + (n % 2 == 1 ? 1 : 0);
    for (int64_t y = first; y <= last; ++y) {
      const double h = std::clamp(double(y - first) / 24, 0.0, 1.0);
      // Two bright rows in eight; they move down two rows per step.
      const bool band = rebirthMod(y - 2 * n, 8) < 2;
      const double v = h * D;
      for (int64_t j = -W; j <= W; ++j) {
        const double m = double(std::llabs(j)) / double(W);
        uint32_t color;
        double iv;
        if (m <= 0.18) {
          color = kRebirthWhite;
          iv = 1.4 * v;
        } else if (m <= 0.45) {
          color = band ? kRebirthWhite : kRebirthCream;
          iv = 1.1 * v;
        } else if (m <= 0.75) {
          color = band ? kRebirthCream : kRebirthGold;
          iv = 0.8 * v;
        } else {
          color = kRebirthAmber;
          // The factor (1 - m) * 4 runs from 1 at m = 0.75 to 0 at the rim, so the outermost
          // column stays dark.
          iv = 0.45 * v * (1 - m) * 4;
        }
        if (lit(8 + j, y, iv)) pixel(8 + j, y, color);
      }
    }
  }

  // Ground flash.
  const double E = _arrival ? pulse(0.3, 0.42, 1.0, s) : pulse(0, 0.1, 0.5, s);
  if (E > 0) {
    const int64_t R = rebirthRound(32 * k);
    for (int64_t i = -R; i <= R; ++i)
      for (int64_t j = -R; j <= R; ++j) {
        const double g = std::sqrt(double(i * i + j * j)) / double(R);
        if (g > 1) continue;
        if (lit(8 + j, 9 + i, (1.2 - g) * E))
          pixel(8 + j, 9 + i, g < 0.4 ? kRebirthWhite : (g < 0.75 ? kRebirthCream : kRebirthGold));
      }
  }

  // Rings.
  static const double arrivalStarts[] = {0.38, 0.73, 1.08};
  const int rings = _arrival ? 3 : 1;
  for (int r = 0; r < rings; ++r) {
    const double start = _arrival ? arrivalStarts[r] : 0.05;
    const double f = (s - start) / 1.3;
    if (!(f > 0 && f < 1)) continue;
    // The radius grows from 6.4 to 54.4 on arrival and to 35.2 on departure, while the dither
    // thins out.
    const double rx = 16 * (3 * k * f + 0.4), iv = 1.3 * (1 - f);
    ellipse(rx, 0.55 * rx, 13, r % 2 == 0 ? kRebirthGold : kRebirthCream, iv);
    ellipse(rx, 0.55 * rx, 14, kRebirthRust, 0.7 * iv);
  }

  // Halo.
  if (_arrival) {
    const double Q = pulse(0.6, 1.2, 3.3, s);
    if (Q > 0) {
      // Bobs by one row, switching every three steps, a quarter of a second.
      const int64_t bob = ((n / 3) % 2) ^ 1;
      ellipse(6, 2, bob - 19, kRebirthGold, 1.4 * Q);
      ellipse(6, 2, bob - 18, kRebirthAmber, 0.9 * Q);
    }
  }

  // Motes.
  const double dur = duration();
  for (const Mote& m : _motes) {
    // A mote's own life runs from its delay to the end of the effect, so late ones rise faster and
    // none is cut off.
    const double f = (s - m.delay) / (dur - m.delay);
    if (f <= 0 || f >= 1) continue;
    const double phi = m.angle + 3 * m.speed * f, r = m.radius * (1 - 0.5 * f);
    const int64_t x = 8 + rebirthRound(std::cos(phi) * r);
    const int64_t y = 13 + rebirthRound(0.35 * std::sin(phi) * r) - rebirthRound(2 * m.rise * f);
    const double q = std::sin(M_PI * f);
    if (m.sparkle) {
      if (q < 0.15) continue;
      pixel(x, y, kRebirthWhite);
      // Bit 1 of the sum flips every two steps and swaps the sparkle's diagonals; the angle gives
      // motes different phases.
      if ((int64_t(std::floor(4 * m.angle)) + n) & 2) {
        pixel(x - 1, y - 1, kRebirthCream);
        pixel(x + 1, y + 1, kRebirthCream);
      } else {
        pixel(x + 1, y - 1, kRebirthCream);
        pixel(x - 1, y + 1, kRebirthCream);
      }
      continue;
    }
    if (m.size == 2 && (int64_t(std::floor(10 * m.angle)) + n) % 6 == 0) {
      pixel(x, y, kRebirthWhite);
      pixel(x - 1, y, kRebirthGold);
      pixel(x + 1, y, kRebirthGold);
      pixel(x, y - 1, kRebirthGold);
      pixel(x, y + 1, kRebirthGold);
      continue;
    }
    // Near the middle of its life a mote is a solid block of its size; before and after, it is a
    // single dithered pixel.
    if (q > 0.66) {
      _batch.add(m.size == 1 ? kRebirthGold : kRebirthCream, double(x), double(y), m.size, m.size);
    } else if (lit(x, y, 2 * q)) {
      pixel(x, y, q > 0.33 ? kRebirthGold : kRebirthAmber);
    }
  }
}

void RebirthHolyEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  // Compares steps, not ages: at 60 frames a second about five frames share one build.
  if (int64_t(std::floor(_age * 12)) != _builtStep) buildFrame();
  drawFrame(canvas);
}

void RebirthHolyEffect::drawFrame(engine::gfx::Canvas& canvas) {
  if (_drawn != _built) {
    _drawn = _built;
    const auto& rects = _batch.entries();
    // Every rectangle is opaque and on whole units: the last one over a
    // pixel is the one that shows, as when they are drawn in order.
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const auto& r : rects) {
      x0 = std::min(x0, int64_t(r.left));
      y0 = std::min(y0, int64_t(r.top));
      x1 = std::max(x1, int64_t(r.left + r.width));
      y1 = std::max(y1, int64_t(r.top + r.height));
    }
    _frameW = rects.empty() ? 0 : int(x1 - x0);
    _frameH = rects.empty() ? 0 : int(y1 - y0);
    // An empty list leaves _frameW at 0, so later draws of this step return early as well.
    if (_frameW == 0) return;
    _frameLeft = x0;
    _frameTop = y0;
    if (!_frame || _frame.width() < _frameW || _frame.height() < _frameH) {
      // Grown to the largest frame seen: later frames reuse it.
      _frame = engine::gfx::Image::create(std::max(_frameW, _frame ? _frame.width() : 0),
                                          std::max(_frameH, _frame ? _frame.height() : 0));
      _framePixels.assign(size_t(_frame.width()) * size_t(_frame.height()), 0);
    } else {
      // The whole buffer is cleared, since the last frame may have covered pixels this one does
      // not.
      std::fill(_framePixels.begin(), _framePixels.end(), 0);
    }
    // Rows are as long as the image, which may be wider than this frame.
    const size_t stride = size_t(_frame.width());
    for (const auto& r : rects) {
      const size_t left = size_t(int64_t(r.left) - x0), top = size_t(int64_t(r.top) - y0);
      for (size_t y = 0; y < size_t(r.height); ++y)
        std::fill_n(_framePixels.begin() + long((top + y) * stride + left), size_t(r.width), r.argb);
    }
    // At full alpha the plain and premultiplied colours are the same, so the values go in
    // unconverted.
    engine::gfx::writePremultiplied(_frame, _framePixels);
  }
  if (_frameW == 0) return;
  engine::gfx::Paint p = _paint;
  p.filterQuality = engine::gfx::FilterQuality::none;
  p.color = engine::gfx::Color(0xFF000000);
  canvas.drawImageRect(_frame, engine::gfx::Rect::fromLTWH(0, 0, _frameW, _frameH),
                       engine::gfx::Rect::fromLTWH(double(_frameLeft), double(_frameTop), _frameW, _frameH), p);
}

}  // namespace vorthune
