#include "components/game/animation/spell_burst.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "components/game/animation/fx_stamps.h"
#include "core/numbers.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

DamageElement damageElementForTint(Color c) {
  const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double delta = mx - mn;
  const double value = mx;
  const double saturation = mx > 0 ? delta / mx : 0;
  double hue = 0;
  if (delta > 0) {
    if (mx == r)
      hue = 60 * std::fmod((g - b) / delta, 6.0);
    else if (mx == g)
      hue = 60 * ((b - r) / delta + 2);
    else
      hue = 60 * ((r - g) / delta + 4);
  }
  if (hue < 0) hue += 360;
  if (saturation < 0.18) return DamageElement::physical;
  if (hue < 15 || hue >= 335) return value < 0.75 ? DamageElement::blood : DamageElement::fire;
  if (hue < 45) return DamageElement::fire;
  if (hue < 70) return DamageElement::lightning;
  if (hue < 165) return DamageElement::earth;
  if (hue < 255) return DamageElement::ice;
  return DamageElement::death;
}

namespace {

// A spark's soft dot at device resolution, baked once per colour, radius (a
// quarter pixel) and place in the pixel (a quarter each way), beside one
// pixel of the colour for the sparks' squares: a fight throws hundreds of
// sparks a frame at zoom 3, and filling or drawing each on its own cost
// more than the rest of its burst. A colour's pieces share one sheet, so a
// burst draws all its sparks as one batch, in their order. A quarter pixel
// either way does not show.
class SparkSheets {
 public:
  static constexpr int kMaxRadius4 = 64;  // 16 device px; larger dots are filled
  static constexpr int kSide = 512;       // room for every dot a colour's sparks take
  static int padFor(int radius4) { return (radius4 + 3) / 4 + 1; }
  static engine::gfx::Rect squareCell() { return engine::gfx::Rect::fromLTWH(0, 0, 1, 1); }
  // Under a whole zoom of up to four a square comes baked at its device
  // size (`side` pixels of a cell four wide): copied as it is, where the
  // pixel scaled up is looked up and sampled again each time.
  static constexpr int kMaxSquareSide = 4;
  static engine::gfx::Rect deviceSquareCell(int side) {
    return engine::gfx::Rect::fromLTWH(kSide - 4, kSide - 4 * side, 4, side);
  }

  // A baked dot: its inked pixels in the sheet (none for a dot too faint to
  // leave any), and their corner from the corner of the place it was baked in.
  struct Dot {
    engine::gfx::Rect cell;
    int dx = 0, dy = 0;
    bool inked() const { return cell.width() > 0; }
  };

  struct Sheet {
    engine::gfx::Image image;
    std::unordered_map<uint32_t, Dot> dots;
    int x = 1, y = 0, rowHeight = 1;  // the next free place; the square's pixel is at (0, 0)
  };

  Sheet& sheet(Color color) {
    auto it = _sheets.find(color.value);
    if (it != _sheets.end()) return it->second;
    if (_sheets.size() >= 8) _sheets.clear();  // a few colours fill a few sheets
    Sheet& s = _sheets[color.value];
    start(s, color);
    return s;
  }

  // The dot, baked when new; none when the sheet is full.
  std::optional<Dot> dot(Sheet& s, Color color, int radius4, int fx, int fy) {
    const uint32_t key = uint32_t(radius4) | uint32_t(fx) << 8 | uint32_t(fy) << 12;
    auto it = s.dots.find(key);
    if (it != s.dots.end()) return it->second;
    // Rows four pixels wide at a time blend without a pixel-by-pixel tail.
    const int pad = padFor(radius4), side = (2 * pad + 2 + 3) & ~3;
    if (s.x + side > kSide) {
      s.x = 0;
      s.y += s.rowHeight;
      s.rowHeight = 0;
    }
    // The last rows hold the device squares.
    if (s.y + side > kSide - 4 * kMaxSquareSide) return std::nullopt;
    const engine::gfx::Rect cell = engine::gfx::Rect::fromLTWH(s.x, s.y, side, side);
    {
      engine::gfx::Canvas c(s.image);
      c.clipRect(cell);
      c.drawCircle({s.x + pad + fx / 4.0, s.y + pad + fy / 4.0}, radius4 / 4.0, Paint::fill(color));
    }
    // Only the inked pixels are blitted: a round dot leaves its square's
    // corners clear, and the place's slack more than half of it.
    int x0 = side, y0 = side, x1 = 0, y1 = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (s.image.premultipliedPixel(s.x + x, s.y + y) >> 24) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x + 1);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y + 1);
        }
    Dot d;
    if (x0 < x1) {
      const int w = std::min((x1 - x0 + 3) & ~3, side);
      x0 = std::min(x0, side - w);
      d = {engine::gfx::Rect::fromLTWH(s.x + x0, s.y + y0, w, y1 - y0), x0, y0};
    }
    s.x += side;
    s.rowHeight = std::max(s.rowHeight, side);
    return s.dots.emplace(key, d).first->second;
  }

  // A full sheet starts over, clear.
  static void start(Sheet& s, Color color) {
    s = Sheet{};
    s.image = engine::gfx::Image::create(kSide, kSide);
    engine::gfx::Canvas c(s.image);
    Paint p = Paint::fill(color);
    p.antiAlias = false;
    c.drawRect(squareCell(), p);
    for (int side = 1; side <= kMaxSquareSide; ++side) {
      const engine::gfx::Rect cell = deviceSquareCell(side);
      c.drawRect(engine::gfx::Rect::fromLTWH(cell.left, cell.top, side, side), p);
    }
  }

 private:
  std::unordered_map<uint32_t, Sheet> _sheets;
};

SparkSheets& sparkSheets() {
  static SparkSheets d;
  return d;
}

}  // namespace

SpellBurstEffect::SpellBurstEffect(Color color, Color coreColor, Vector2 point, double duration, double radius,
                                   bool implode, int sparkCount)
    : ClassicEffect(point, {}, engine::e2d::Anchor::center(), fx_priority::spellBurst),
      _color(color),
      _coreColor(coreColor),
      _duration(fxSane(duration, 0, 60, 0)),
      _radius(fxSane(radius, 0, 2048, 0)),
      _implode(implode) {
  const double side = std::max(32.0, 2 * _radius + 8);
  size = {side, side};
  const double base = baseSpeedFor(_radius);
  const double spread = _radius > 40 ? 3.5 : 1.8;
  Rng& u = Rng::unseeded();
  const int n = std::clamp(sparkCount, 0, 512);
  _sparks.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    Spark s{};
    s.angle = u.nextDouble() * 2 * M_PI;
    s.cosAngle = std::cos(s.angle);
    s.sinAngle = std::sin(s.angle);
    s.speed = (0.55 + 0.7 * u.nextDouble()) * base;
    s.size = 1.4 + u.nextDouble() * spread;
    if (_implode) {
      s.startDistance = (0.7 + 0.35 * u.nextDouble()) * _radius;
      s.offsetX = s.cosAngle * s.startDistance;
      s.offsetY = s.sinAngle * s.startDistance;
    }
    _sparks.push_back(s);
  }
}

void SpellBurstEffect::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glowStarted = g->blast(position, damageElementForTint(_color), _radius,
                              _implode ? BlastShape::implode : BlastShape::burst, std::nullopt);
  });
}

void SpellBurstEffect::update(double dt) {
  _age += dt;
  if (_age >= _duration) {
    end();
    return;
  }
  if (_implode) {
    const double t = std::clamp(_age / _duration, 0.0, 1.0);
    for (auto& s : _sparks) {
      const double d = s.startDistance * (1 - t * t);
      s.offsetX = s.cosAngle * d;
      s.offsetY = s.sinAngle * d;
    }
    return;
  }
  const double k = std::pow(0.12, dt);
  for (auto& s : _sparks) {
    s.offsetX += s.cosAngle * s.speed * dt;
    s.offsetY += s.sinAngle * s.speed * dt;
    s.speed *= k;
  }
}

double SpellBurstEffect::ringRadiusAt(double t) const {
  return _implode ? _radius * (1 - 0.75 * t) : _radius * (0.25 + 0.75 * t);
}

void SpellBurstEffect::render(engine::gfx::Canvas& canvas) {
  if (_glowStarted) return;
  const double t = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
  const double e = 1 - t;
  const engine::gfx::Offset c{size.x / 2, size.y / 2};
  const double ring = ringRadiusAt(t);
  static Paint fill;
  fill.antiAlias = true;
  // Three discs and the ring about them, laid in one pass over their pixels.
  const double half = std::max(1.5, 0.04 * _radius) / 2;
  const engine::gfx::Canvas::RadialBand bands[] = {
      {0, ring, _color.withOpacity(0.28 * e)},
      {0, 0.72 * ring, _color.withOpacity(0.22 * e)},
      {0, 0.42 * ring, _coreColor.withOpacity(0.5 * e)},
      {std::max(0.0, ring - half), ring + half, _coreColor.withOpacity(0.65 * e)},
  };
  if (ring > 0) canvas.drawRadialBands(c, bands);
  const int level = int(std::clamp<int64_t>(roundHalfAway(200 * e), 0, 255));
  // The world position of the box's top-left: the pixel squares sit on the world's grid.
  const double left = position.x - size.x / 2, top = position.y - size.y / 2;
  // Under a plain zoom the dots come baked and the squares with them (see
  // SparkSheets), the dots placed on whole device pixels; any other
  // transform fills them and draws the squares.
  const engine::gfx::Matrix m = canvas.getTransform();
  const bool baked = m.b == 0 && m.c == 0 && m.a > 0 && m.a == m.d;
  const int squareSide = int(m.a);
  const bool deviceSquares = baked && double(squareSide) == m.a && squareSide <= SparkSheets::kMaxSquareSide;
  // Each piece carries its alpha as a white tint that scales the sheet's pixel.
  const Color dotTint = Color::white().withOpacity(0.35 * level / 255.0);
  const Color squareTint = Color::white().withOpacity(level / 255.0);
  const Color dotColor = _coreColor.withAlpha(255);
  static std::vector<engine::gfx::RSTransform> places;
  static std::vector<engine::gfx::Rect> cells;
  static std::vector<Color> tints;
  static Paint sheetPaint = [] {
    Paint p;
    p.antiAlias = false;
    p.filterQuality = engine::gfx::FilterQuality::none;
    return p;
  }();
  places.clear();
  cells.clear();
  tints.clear();
  SparkSheets::Sheet* sheet = baked ? &sparkSheets().sheet(dotColor) : nullptr;
  auto flush = [&] {
    if (!cells.empty())
      canvas.drawAtlas(sheet->image, places, cells, tints, engine::gfx::BlendMode::modulate, nullptr, sheetPaint);
    places.clear();
    cells.clear();
    tints.clear();
  };
  for (const auto& s : _sparks) {
    const engine::gfx::Offset at{c.x + s.offsetX, c.y + s.offsetY};
    const double r = s.size * (1 - 0.45 * t);
    // Rounded inline: the library's round is a call, made twice a spark.
    const int64_t radius4 = baked && std::isfinite(r * m.a) ? roundHalfAway(r * m.a * 4) : SparkSheets::kMaxRadius4 + 1;
    const engine::gfx::Offset dev = m.apply(at);
    if (radius4 <= SparkSheets::kMaxRadius4 && std::abs(dev.x) < 1e7 && std::abs(dev.y) < 1e7) {
      if (radius4 > 0 && dotTint.alpha() > 0) {
        const FxQuarterPixel q = fxQuarterPixel(dev);
        const int ix = q.ix, iy = q.iy, fx = q.fx, fy = q.fy;
        auto cell = sparkSheets().dot(*sheet, dotColor, int(radius4), fx, fy);
        if (!cell) {
          // Drawn before the sheet starts over: the batch points into it.
          flush();
          SparkSheets::start(*sheet, dotColor);
          cell = sparkSheets().dot(*sheet, dotColor, int(radius4), fx, fy);
        }
        if (cell && cell->inked()) {
          const int pad = SparkSheets::padFor(int(radius4));
          places.push_back({1 / m.a, 0, (ix - pad + cell->dx - m.e) / m.a, (iy - pad + cell->dy - m.f) / m.a});
          cells.push_back(cell->cell);
          tints.push_back(dotTint);
        }
      }
    } else {
      flush();
      fill.antiAlias = true;
      fill.color = _coreColor.withOpacity(0.35 * level / 255.0);
      canvas.drawCircle(at, r, fill);
    }
    const double wx = std::floor(position.x + s.offsetX), wy = std::floor(position.y + s.offsetY);
    if (baked) {
      if (deviceSquares) {
        // The device pixels whose centres the square covers, as the
        // pixel scaled up samples them.
        const engine::gfx::Offset corner = m.apply({wx - left, wy - top});
        if (std::abs(corner.x) < 1e7 && std::abs(corner.y) < 1e7) {
          const double X = std::ceil(corner.x - 0.5), Y = std::ceil(corner.y - 0.5);
          places.push_back({1 / m.a, 0, (X - m.e) / m.a, (Y - m.f) / m.a});
          cells.push_back(SparkSheets::deviceSquareCell(squareSide));
          tints.push_back(squareTint);
        }
        continue;
      }
      places.push_back({1, 0, wx - left, wy - top});
      cells.push_back(SparkSheets::squareCell());
      tints.push_back(squareTint);
      continue;
    }
    fill.antiAlias = false;
    fill.color = _coreColor.withOpacity(level / 255.0);
    canvas.drawRect(engine::gfx::Rect::fromLTWH(wx - left, wy - top, 1, 1), fill);
  }
  flush();
  fill.antiAlias = true;
}

}  // namespace vorthune
