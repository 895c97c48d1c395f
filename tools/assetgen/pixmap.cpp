/*
 * Turns shapes into on/off masks, shades masks into a pixmap, and packs finished pixels as PNG or
 * WebP bytes. The curved and free-form shapes are built as Cairo paths that rasterise() reduces to
 * a Mask; the fill functions then colour the mask's pixels through Pixmap::set, which blends.
 * Colours stay unpremultiplied until encodePng converts them for Cairo. The finishing passes
 * depend on order: outline() overwrites translucent pixels beside solid ones, so a ground shadow
 * that must stay whole is added after it.
 */
#include "pixmap.h"

#include <cairo.h>
#include <webp/encode.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

uint8_t channel(Argb c, int shift) { return static_cast<uint8_t>((c >> shift) & 0xFF); }

// Source-over blending on unpremultiplied colours, which is why the mix is divided by the
// resulting alpha.
Argb blendOver(Argb dst, Argb src) {
  const unsigned sa = alphaOf(src);
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const unsigned da = alphaOf(dst);
  // Over an opaque pixel the result stays opaque: kShadow has alpha 96, and 96 + 255 * 159 / 255
  // is 255.
  const unsigned oa = sa + da * (255 - sa) / 255;
  if (oa == 0) return kClear;
  auto mix = [&](int shift) {
    const unsigned s = channel(src, shift), d = channel(dst, shift);
    return (s * sa + d * da * (255 - sa) / 255 + oa / 2) / oa;
  };
  return (Argb(oa) << 24) | (Argb(mix(16)) << 16) | (Argb(mix(8)) << 8) | Argb(mix(0));
}

// Rasterises a path with Cairo into an A8 surface without antialiasing.
template <typename Build>
Mask rasterise(int w, int h, Build&& build) {
  Mask m(w, h);
  // A zero-sized mask has nothing to draw, so it returns before any Cairo object exists.
  if (w <= 0 || h <= 0) return m;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  build(cr);
  // Cairo may still hold pending drawing; the flush must come before the pixels are read directly.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Cairo pads its rows, so step by the stride and not by the width.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (data[y * stride + x] >= 128) m.set(x, y);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

// Each value 0 to 15 appears once, spread so that neighbouring pixels get very different
// thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

void Pixmap::set(int x, int y, Argb c) {
  if (!inside(x, y)) return;
  Argb& d = _px[idx(x, y)];
  d = blendOver(d, c);
}

// The loops are clipped to the pixmap, and a zero or negative size draws nothing. A translucent
// colour blends once per pixel.
void Pixmap::rect(int x, int y, int w, int h, Argb c) {
  for (int j = std::max(0, y); j < std::min(_h, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(_w, x + w); ++i) set(i, j, c);
}

void Pixmap::line(int x0, int y0, int x1, int y1, Argb c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // `err` holds the combined x and y error, with dy kept negative. From (0,0) to (3,1) it starts
  // at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  for (;;) {
    set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Pixmap::blit(const Pixmap& src, int dx, int dy) {
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      Argb c = src.get(x, y);
      if (alphaOf(c)) set(dx + x, dy + y, c);
    }
}

// Reads outside `src` come back clear and are still written, so a rectangle that overhangs the
// source erases those target pixels. Writes outside the target are dropped.
void Pixmap::copyFrom(const Pixmap& src, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(dx + x, dy + y, src.get(sx + x, sy + y));
}

// The rectangle may reach past the edges; the overhang is clear, so this can also add a margin.
Pixmap Pixmap::crop(int x, int y, int w, int h) const {
  Pixmap out(w, h);
  out.copyFrom(*this, x, y, w, h, 0, 0);
  return out;
}

Pixmap Pixmap::mirrored() const {
  Pixmap out(_w, _h);
  for (int y = 0; y < _h; ++y)
    for (int x = 0; x < _w; ++x) out.put(_w - 1 - x, y, get(x, y));
  return out;
}

// Cells are paired by flat index, so both masks need the same width for the shapes to line up.
void Mask::unite(const Mask& o) {
  for (size_t i = 0; i < _on.size() && i < o._on.size(); ++i) _on[i] = _on[i] || o._on[i];
}
void Mask::subtract(const Mask& o) {
  for (size_t i = 0; i < _on.size() && i < o._on.size(); ++i)
    if (o._on[i]) _on[i] = 0;
}
bool Mask::empty() const {
  for (auto v : _on)
    if (v) return false;
  return true;
}

Mask ellipseMask(int w, int h, double cx, double cy, double rx, double ry) {
  return rasterise(w, h, [&](cairo_t* cr) {
    // A zero scale would put the Cairo context into an error state; leaving here gives an empty
    // mask.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // A unit circle, stretched to the two radii by the scale above.
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
  });
}

Mask polygonMask(int w, int h, const Points& pts) {
  return rasterise(w, h, [&](cairo_t* cr) {
    if (pts.size() < 3) return;
    cairo_move_to(cr, pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
}

Mask rectMask(int w, int h, int x, int y, int rw, int rh) {
  Mask m(w, h);
  for (int j = y; j < y + rh; ++j)
    for (int i = x; i < x + rw; ++i) m.set(i, j);
  return m;
}

Mask strokeMask(int w, int h, const Points& pts, double width) {
  return rasterise(w, h, [&](cairo_t* cr) {
    if (pts.empty()) return;
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_move_to(cr, pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
    // A lone point has no direction. This tiny segment gives it one, so the square caps draw a dot
    // about `width` across.
    if (pts.size() == 1) cairo_line_to(cr, pts[0].first + 0.01, pts[0].second);
    cairo_stroke(cr);
  });
}

void fillMask(Pixmap& p, const Mask& m, Argb c) {
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.at(x, y)) p.set(x, y, c);
}

void fillBevel(Pixmap& p, const Mask& m, const Ramp& r, int baseStep) {
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) {
      if (!m.at(x, y)) continue;
      // Pixels outside the mask read as off, so a shape touching the mask's border gets a bevel
      // there too.
      const bool up = !m.at(x, y - 1), left = !m.at(x - 1, y);
      const bool down = !m.at(x, y + 1), right = !m.at(x + 1, y);
      int step = baseStep;
      if (up && left) step = baseStep + 2;
      else if (up || left) step = baseStep + 1;
      // Runs last so the dark side wins: a top-right corner is up and right and ends dark. With
      // baseStep 1 the inside is 1, a top edge 2, the top-left corner 3 and a bottom edge 0.
      if (down || right) step = baseStep - 1;
      p.set(x, y, r[step]);
    }
}

void fillRound(Pixmap& p, const Mask& m, const Ramp& r, double cx, double cy, double radius) {
  const double rr = radius > 0.5 ? radius : 0.5;
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) {
      if (!m.at(x, y)) continue;
      // Distance from a light spot up and to the left of the centre.
      const double lx = cx - 0.45 * rr, ly = cy - 0.45 * rr;
      // Measured from the pixel's centre in units of the radius. For radius 10 around (16, 16) the
      // light sits at (11.5, 11.5).
      const double d = std::hypot(x + 0.5 - lx, y + 0.5 - ly) / rr;
      int step = d < 0.35 ? 3 : d < 0.85 ? 2 : d < 1.3 ? 1 : 0;
      // Gives 0 or -1 whatever the band was; Ramp's index clamps -1 to 0, so this rim takes the
      // darkest step.
      if (!m.at(x + 1, y) || !m.at(x, y + 1)) step = std::min(step, 1) - 1;
      p.set(x, y, r[step]);
    }
}

void outline(Pixmap& p, Argb c) {
  // Neighbours are tested in an untouched copy. Testing `p` itself would let fresh outline pixels
  // count as solid and spread the line.
  Pixmap src = p;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      if (alphaOf(src.get(x, y)) == 255) continue;
      auto solid = [&](int i, int j) { return alphaOf(src.get(i, j)) == 255; };
      if (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1)) p.put(x, y, c);
    }
}

void dither(Pixmap& p, vorthune::Rng& rng, Argb from, Argb to, double amount) {
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      if (p.get(x, y) != from) continue;
      const double t = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
      // Drawn only for pixels of colour `from`, so the picture's content decides how far the
      // shared generator advances and what later users of it get.
      const double n = rng.nextDouble();
      if (0.5 * t + 0.5 * n < amount) p.put(x, y, to);
    }
}

void groundShadow(Pixmap& p, double cx, double baseY, double rx, double ry) {
  Mask m = ellipseMask(p.width(), p.height(), cx, baseY, rx, ry);
  // Pixels with any alpha are left alone, so the shadow can be added after the object and still
  // appear behind it.
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if (m.at(x, y) && !p.opaque(x, y)) p.put(x, y, kShadow);
}

std::vector<uint8_t> encodePng(const Pixmap& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width(), p.height());
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < p.width(); ++x) {
      const Argb c = p.get(x, y);
      const unsigned a = alphaOf(c);
      // Cairo's ARGB32 wants premultiplied colour; 127 rounds to nearest. For kShadow, red 26 at
      // alpha 96 becomes (2496 + 127) / 255 = 10.
      auto pm = [&](int shift) { return (channel(c, shift) * a + 127) / 255; };
      row[x] = (Argb(a) << 24) | (Argb(pm(16)) << 16) | (Argb(pm(8)) << 8) | Argb(pm(0));
    }
  }
  // Tells Cairo that the pixels were changed behind its back, before it reads them for the PNG.
  cairo_surface_mark_dirty(s);
  std::vector<uint8_t> out;
  auto status = cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* bytes, unsigned int len) {
        auto* v = static_cast<std::vector<uint8_t>*>(closure);
        v->insert(v->end(), bytes, bytes + len);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  // Released before the status check, so the throw does not leak the surface.
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("PNG encoding failed");
  return out;
}

std::vector<uint8_t> encodeWebp(const Pixmap& p) {
  std::vector<uint8_t> rgba(static_cast<size_t>(p.width()) * p.height() * 4);
  size_t i = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const Argb c = p.get(x, y);
      // WebP takes bytes in R, G, B, A order with plain alpha, so nothing is premultiplied here.
      rgba[i++] = channel(c, 16);
      rgba[i++] = channel(c, 8);
      rgba[i++] = channel(c, 0);
      rgba[i++] = alphaOf(c);
    }
  uint8_t* encoded = nullptr;
  const size_t n = WebPEncodeLosslessRGBA(rgba.data(), p.width(), p.height(), p.width() * 4, &encoded);
  if (n == 0 || !encoded) throw std::runtime_error("WebP encoding failed");
  // The buffer belongs to libwebp: copy it first, then release it with WebPFree.
  std::vector<uint8_t> out(encoded, encoded + n);
  WebPFree(encoded);
  return out;
}

uint64_t seedFor(std::string_view path, uint64_t salt) {
  uint64_t h = 1469598103934665603ull ^ (salt * 0x9E3779B97F4A7C15ull);
  // Unsigned bytes keep characters above 127 from being sign-extended into the high bits of the
  // hash. A changed path or salt starts a different random sequence in painters seeded from it.
  for (unsigned char ch : path) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace assetgen
