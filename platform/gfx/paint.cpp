// Value helpers of paints, shaders, filters and geometry.
#include <algorithm>
#include <cmath>

#include "platform/gfx/paint.h"

namespace engine::gfx {

// Values of t outside 0..1 give the nearer end colour. Alpha is blended like the other channels
// and does not weight them.
Color Color::lerp(Color a, Color b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The product is signed, so a falling channel works too; lround takes halves away from zero: 10
  // to 20 at t = 0.25 is 12.5, stored as 13.
  auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
  return fromARGB(ch(a.alpha(), b.alpha()), ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

// Radii move by the same d as the sides, which keeps each rounded corner concentric with the old
// one. A negative d shrinks, and a radius stops at 0: 3 with d = -5 gives 0, a square corner.
// Growing rounds a square corner, 0 with d = 4 giving 4.
RRect RRect::inflate(double d) const {
  RRect r = *this;
  r.rect = rect.inflate(d);
  for (Radius* c : {&r.topLeft, &r.topRight, &r.bottomRight, &r.bottomLeft}) {
    c->x = std::max(0.0, c->x + d);
    c->y = std::max(0.0, c->y + d);
  }
  return r;
}

// The box around all four mapped corners, since under rotation or a negative scale any of them may
// end up leftmost or topmost.
Rect Matrix::mapRect(const Rect& r) const {
  Offset p[4] = {apply({r.left, r.top}), apply({r.right, r.top}), apply({r.left, r.bottom}),
                 apply({r.right, r.bottom})};
  // Seeded from a mapped corner; starting at zeros would pull the origin into every box.
  Rect o{p[0].x, p[0].y, p[0].x, p[0].y};
  for (auto& q : p) {
    o.left = std::min(o.left, q.x); o.top = std::min(o.top, q.y);
    o.right = std::max(o.right, q.x); o.bottom = std::max(o.bottom, q.y);
  }
  return o;
}

namespace {
// Sets what the three gradient kinds share. The result is still mutable, so each factory can add
// its geometry before handing it out as const.
std::shared_ptr<Shader> gradient(Shader::Kind kind, std::vector<Color> colors, std::vector<double> stops,
                                 TileMode tile, const std::optional<Matrix>& matrix) {
  auto s = std::make_shared<Shader>();
  s->kind = kind;
  s->colors = std::move(colors);
  s->stops = std::move(stops);
  s->tileX = s->tileY = tile;
  if (matrix) s->matrix = *matrix;
  return s;
}
}  // namespace

std::shared_ptr<const Shader> Shader::linearGradient(Offset from, Offset to, std::vector<Color> colors,
                                                     std::vector<double> stops, TileMode tile,
                                                     std::optional<Matrix> matrix) {
  auto s = gradient(Kind::linear, std::move(colors), std::move(stops), tile, matrix);
  s->p0 = from;
  s->p1 = to;
  return s;
}

std::shared_ptr<const Shader> Shader::radialGradient(Offset center, double radius, std::vector<Color> colors,
                                                     std::vector<double> stops, TileMode tile,
                                                     std::optional<Matrix> matrix) {
  auto s = gradient(Kind::radial, std::move(colors), std::move(stops), tile, matrix);
  s->p0 = center;
  s->radius = radius;
  return s;
}

std::shared_ptr<const Shader> Shader::sweepGradient(Offset center, double startAngle, double endAngle,
                                                    std::vector<Color> colors, std::vector<double> stops, TileMode tile,
                                                    std::optional<Matrix> matrix) {
  auto s = gradient(Kind::sweep, std::move(colors), std::move(stops), tile, matrix);
  s->p0 = center;
  s->startAngle = startAngle;
  s->endAngle = endAngle;
  return s;
}

std::shared_ptr<const Shader> Shader::imageShader(Image image, TileMode tileX, TileMode tileY,
                                                  std::optional<Matrix> matrix, FilterQuality quality) {
  auto s = std::make_shared<Shader>();
  s->kind = Kind::image;
  s->image = std::move(image);
  s->tileX = tileX; s->tileY = tileY;
  if (matrix) s->matrix = *matrix;
  s->quality = quality;
  return s;
}

// The matrix must match exactly. Mode dst keeps the pixel whatever the colour; other modes report
// false even where they change nothing, as srcOver with a transparent colour.
bool ColorFilter::isIdentity() const {
  if (kind == Kind::matrix) return m == identityMatrix();
  return blendMode == BlendMode::dst;
}

std::shared_ptr<const ImageFilter> ImageFilter::blur(double sigmaX, double sigmaY, TileMode tile) {
  auto f = std::make_shared<ImageFilter>();
  f->kind = Kind::blur;
  // With 0.0 as the first argument, a NaN sigma becomes 0 just as a negative one does.
  f->sigmaX = std::max(0.0, sigmaX); f->sigmaY = std::max(0.0, sigmaY);
  f->tile = tile;
  return f;
}

std::shared_ptr<const ImageFilter> ImageFilter::colorFilter(ColorFilter c) {
  auto f = std::make_shared<ImageFilter>();
  f->kind = Kind::color;
  f->color = c;
  return f;
}

ImageFilter ImageFilter::shimmerValue(double time, double strength, double amplitude, double wavelength) {
  ImageFilter f;
  f.kind = Kind::shimmer;
  // Finiteness is tested first because clamp lets NaN through. An infinite value also falls to the
  // low bound: amplitude 100 becomes 64, but infinity becomes 0.
  auto sane = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
  f.time = std::isfinite(time) ? time : 0;
  f.strength = sane(strength, 0, 1);
  f.amplitude = sane(amplitude, 0, 64);
  // The low bound of 1 keeps the wavelength a usable divisor.
  f.wavelength = sane(wavelength, 1, 4096);
  return f;
}

std::shared_ptr<const ImageFilter> ImageFilter::shimmer(double time, double strength, double amplitude,
                                                        double wavelength) {
  return std::make_shared<ImageFilter>(shimmerValue(time, strength, amplitude, wavelength));
}

std::shared_ptr<const ImageFilter> ImageFilter::compose(std::shared_ptr<const ImageFilter> outer,
                                                        std::shared_ptr<const ImageFilter> inner) {
  auto f = std::make_shared<ImageFilter>();
  f->kind = Kind::compose;
  f->outer = std::move(outer); f->inner = std::move(inner);
  return f;
}

double ImageFilter::outset() const {
  switch (kind) {
    // A Gaussian has nearly all its weight within three sigmas. The larger axis serves both:
    // sigmas 2 and 4 give 12.
    case Kind::blur: return 3 * std::max(sigmaX, sigmaY);
    case Kind::color: return 0;
    // Reaches add up, as the outer filter spreads what the inner has already spread: blurs of
    // sigma 2 and 4 give 6 + 12 = 18. A null side adds nothing.
    case Kind::compose: return (outer ? outer->outset() : 0) + (inner ? inner->outset() : 0);
    // The slide reads from the picture's own pixels and clamps at its edge.
    case Kind::shimmer: return 0;
  }
  return 0;
}

}  // namespace engine::gfx
