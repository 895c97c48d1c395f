#pragma once
// What the fast fill tests share: a busy background, a draw through the
// canvas's own fills and through the general path, their comparison, the
// shape kinds, and the pixels and totals a draw takes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/solid_fills.h"

namespace fast_fill_test_detail {

using namespace engine::gfx;

constexpr int kSide = 150;

// Premultiplied words that vary in every channel, some transparent.
inline const std::vector<uint32_t>& background() {
  static const std::vector<uint32_t> px = [] {
    std::vector<uint32_t> v(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t a = (x / 9 + y / 7) % 3 == 0 ? 0 : uint32_t(90 + (x * 7 + y * 3) % 166);
        auto ch = [a](uint32_t v) { return v % (a + 1); };
        v[size_t(y) * kSide + x] =
            (a << 24) | (ch(uint32_t(x * 5 + y)) << 16) | (ch(uint32_t(y * 11)) << 8) | ch(uint32_t(x * 3 + y * 2));
      }
    return v;
  }();
  return px;
}

struct Drawn {
  std::vector<uint32_t> pixels;
};

inline Drawn drawWith(bool fast, const std::function<void(Canvas&)>& draw) {
  Image img = Image::create(kSide, kSide);
  EXPECT_TRUE(writePremultiplied(img, background()));
  engine::gfx::detail::fastFillsEnabled() = fast;
  {
    Canvas c(img);
    draw(c);
  }
  engine::gfx::detail::fastFillsEnabled() = true;
  return {premultipliedPixels(img)};
}

// How far a fill covered by area may be from the general path: its 15
// sub-rows a pixel put an edge up to a fifteenth of a pixel from where the
// area has it, so a channel may differ by that part of the fill's alpha,
// plus two levels of rounding.
inline int areaTolerance(int alpha) { return 2 + alpha / 15; }
// How far an oval covered from its equation may be from the general path:
// as the area cover, and more, since the polygon the general path covers
// stands off the oval of its area by up to two thirds of its sag at the
// corners (0.05 px); measured, a level or two past the area cover's.
inline int ovalTolerance(int alpha) { return areaTolerance(alpha) + alpha / 85; }

// Largest channel difference, and how many pixels the draw changed at all.
struct Compared {
  int maxDiff = 0;
  int changed = 0;
};
inline Compared compare(const std::function<void(Canvas&)>& draw) {
  const Drawn a = drawWith(true, draw), b = drawWith(false, draw);
  Compared out;
  const auto& bg = background();
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int s = 0; s < 32; s += 8)
      out.maxDiff = std::max(out.maxDiff, std::abs(int((a.pixels[i] >> s) & 255) - int((b.pixels[i] >> s) & 255)));
    out.changed += b.pixels[i] != bg[i];
  }
  return out;
}

enum class Kind { disc, ellipse, ring, rotatedRect, roundedRect, radialDisc, radialFaded, star, plusDisc, line };
// The convex fills and rings, which the fast fills cover by area.
inline bool byArea(Kind k) { return k != Kind::star && k != Kind::line; }
// The most alpha a shape drawn by drawShape puts down.
inline int inkAlpha(Kind k, int alpha) {
  if (k == Kind::radialDisc) return std::max(alpha, 0xB0);
  if (k == Kind::radialFaded) return alpha * std::max(alpha, 0xB0) / 255;
  return alpha;
}
inline const char* name(Kind k) {
  switch (k) {
    case Kind::disc: return "disc";
    case Kind::ellipse: return "ellipse";
    case Kind::ring: return "ring";
    case Kind::rotatedRect: return "rotatedRect";
    case Kind::roundedRect: return "roundedRect";
    case Kind::radialDisc: return "radialDisc";
    case Kind::radialFaded: return "radialFaded";
    case Kind::star: return "star";
    case Kind::plusDisc: return "plusDisc";
    case Kind::line: return "line";
  }
  return "?";
}

inline void drawShape(Canvas& c, Kind kind, double r, int alpha) {
  Paint p = Paint::fill(Color(0xFF3A9BE0).withAlpha(alpha));
  switch (kind) {
    case Kind::disc: c.drawCircle({0, 0}, r, p); break;
    case Kind::ellipse: c.drawOval(Rect::fromCenter({0, 0}, 2 * r, 1.3 * r), p); break;
    case Kind::ring:
      p.style = PaintingStyle::stroke;
      p.strokeWidth = std::max(0.8, 0.3 * r);
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::rotatedRect: c.drawRect(Rect::fromCenter({0, 0}, 2 * r, 1.2 * r), p); break;
    case Kind::roundedRect:
      c.drawRRect(RRect::fromRectXY(Rect::fromCenter({0, 0}, 2 * r, 1.2 * r), 1.2, 1.2), p);
      break;
    case Kind::radialDisc:
    case Kind::radialFaded:
      p.color = Color::white().withAlpha(kind == Kind::radialFaded ? alpha : 255);
      p.shader = Shader::radialGradient(
          {0.2 * r, 0}, r, {Color(0xFFFFE8F5).withAlpha(alpha), Color(0xB0FF5EAC), Color(0x006C0048)}, {0, 0.4, 1});
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::star: {
      Path path;
      for (int i = 0; i < 10; ++i) {
        const double a = i * M_PI / 5, rr = i % 2 ? 0.45 * r : r;
        i == 0 ? path.moveTo(rr * std::cos(a), rr * std::sin(a)) : path.lineTo(rr * std::cos(a), rr * std::sin(a));
      }
      path.close();
      c.drawPath(path, p);
      break;
    }
    case Kind::plusDisc:
      p.blendMode = BlendMode::plus;
      c.drawCircle({0, 0}, r, p);
      break;
    case Kind::line:
      p.style = PaintingStyle::stroke;
      p.strokeWidth = 0.6 + 0.25 * r;
      c.drawLine({-r, -0.4 * r}, {r, 0.3 * r}, p);
      break;
  }
}

inline long taken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::fastFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::fastFillsTaken() - before;
}

// How many of them were covered by area.
inline long areaTaken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::areaFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::areaFillsTaken() - before;
}

inline long ovalTaken(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::ovalFillsTaken();
  drawWith(true, draw);
  return engine::gfx::detail::ovalFillsTaken() - before;
}

// A ring as effects build it: an oval and a smaller one about the same
// centre wound back.
inline void ringPath(Path& p, Offset c, double rx, double ry, double width, bool sameWay = false) {
  p.addOval(Rect::fromCenter(c, 2 * rx + width, 2 * ry + width));
  p.arcTo(Rect::fromCenter(c, 2 * rx - width, 2 * ry - width), 0, sameWay ? 2 * M_PI : -2 * M_PI, true);
  p.close();
}

// Total alpha over a clear background, by the fast fills and by the
// general path, and how many pixels the general path left partly covered.
struct Totals {
  double fast = 0, general = 0;
  int edge = 0;
};
inline Totals totals(const std::function<void(Canvas&)>& draw) {
  Totals t;
  for (bool fast : {true, false}) {
    Image img = Image::create(kSide, kSide);
    engine::gfx::detail::fastFillsEnabled() = fast;
    {
      Canvas c(img);
      draw(c);
    }
    engine::gfx::detail::fastFillsEnabled() = true;
    for (uint32_t px : premultipliedPixels(img)) {
      (fast ? t.fast : t.general) += (px >> 24) / 255.0;
      if (!fast) t.edge += (px >> 24) != 0 && (px >> 24) != 255;
    }
  }
  return t;
}

// Discs, ovals and rings on the axes, at sizes from the smallest the
// equation takes to wider than the canvas, off whole pixels, scaled and
// mirrored: each pixel within the area cover's tolerance of the general
// path, and the coverage in all that of its polygon.

}  // namespace fast_fill_test_detail
