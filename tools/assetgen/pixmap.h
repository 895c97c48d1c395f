#pragma once
// A small RGBA raster and the pixel-art drawing rules shared by every painter:
// hard-edged shapes (Cairo, antialiasing off), top-left bevel shading, the
// 1-px outline, dithered noise, and PNG / WebP encoding.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "palette.h"

namespace assetgen {

class Pixmap {
 public:
  Pixmap() = default;
  Pixmap(int w, int h, Argb fill = kClear) : _w(w), _h(h), _px(static_cast<size_t>(w) * h, fill) {}
  int width() const { return _w; }
  int height() const { return _h; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < _w && y < _h; }
  Argb get(int x, int y) const { return inside(x, y) ? _px[idx(x, y)] : kClear; }
  bool opaque(int x, int y) const { return alphaOf(get(x, y)) != 0; }
  // Opaque colours replace; translucent ones (shadows, glows) blend over.
  void set(int x, int y, Argb c);
  void put(int x, int y, Argb c) {  // plain replacement, alpha included
    if (inside(x, y)) _px[idx(x, y)] = c;
  }
  void rect(int x, int y, int w, int h, Argb c);
  void hline(int x0, int x1, int y, Argb c) { rect(x0, y, x1 - x0 + 1, 1, c); }
  void vline(int x, int y0, int y1, Argb c) { rect(x, y0, 1, y1 - y0 + 1, c); }
  void line(int x0, int y0, int x1, int y1, Argb c);  // 1-px Bresenham
  // Copies the opaque pixels of `src` (translucent ones blend).
  void blit(const Pixmap& src, int dx, int dy);
  // Copies a whole rectangle, transparency included.
  void copyFrom(const Pixmap& src, int sx, int sy, int w, int h, int dx, int dy);
  Pixmap crop(int x, int y, int w, int h) const;
  Pixmap mirrored() const;
  void clear(Argb c = kClear) { std::fill(_px.begin(), _px.end(), c); }
  const std::vector<Argb>& pixels() const { return _px; }

 private:
  size_t idx(int x, int y) const { return static_cast<size_t>(y) * _w + x; }
  int _w = 0, _h = 0;
  std::vector<Argb> _px;
};

// A shape's coverage, one byte a pixel.
class Mask {
 public:
  Mask(int w, int h) : _w(w), _h(h), _on(static_cast<size_t>(w) * h, 0) {}
  int width() const { return _w; }
  int height() const { return _h; }
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < _w && y < _h && _on[static_cast<size_t>(y) * _w + x]; }
  void set(int x, int y, bool v = true) {
    if (x >= 0 && y >= 0 && x < _w && y < _h) _on[static_cast<size_t>(y) * _w + x] = v;
  }
  void unite(const Mask& o);
  void subtract(const Mask& o);
  bool empty() const;

 private:
  int _w, _h;
  std::vector<uint8_t> _on;
};

using Points = std::vector<std::pair<double, double>>;
Mask ellipseMask(int w, int h, double cx, double cy, double rx, double ry);
Mask polygonMask(int w, int h, const Points& pts);
Mask rectMask(int w, int h, int x, int y, int rw, int rh);
// A thick stroke with square caps.
Mask strokeMask(int w, int h, const Points& pts, double width);

void fillMask(Pixmap& p, const Mask& m, Argb c);
// Bevel light: pixels facing up/left take the lit step, those facing
// down/right the dark step, the top-left corner pixels the highlight.
void fillBevel(Pixmap& p, const Mask& m, const Ramp& r, int baseStep = 1);
// Round light: bands by distance from the top-left of (cx, cy), plus the bevel rim.
void fillRound(Pixmap& p, const Mask& m, const Ramp& r, double cx, double cy, double radius);
// 1-px outline on every clear pixel that touches an opaque one (4-neighbours).
void outline(Pixmap& p, Argb c = kOutline);
// Ordered-dither noise: swaps some pixels of colour `from` to `to` (Bayer 4x4 threshold + noise).
void dither(Pixmap& p, vorthune::Rng& rng, Argb from, Argb to, double amount);

// Soft ground shadow under an object standing at (cx, baseY).
void groundShadow(Pixmap& p, double cx, double baseY, double rx, double ry);

std::vector<uint8_t> encodePng(const Pixmap& p);
std::vector<uint8_t> encodeWebp(const Pixmap& p);

// The seed of a picture: FNV-1a of its path and a salt.
uint64_t seedFor(std::string_view path, uint64_t salt = 0);

}  // namespace assetgen
