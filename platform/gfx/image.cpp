// Images over Cairo image surfaces; raw RGBA in and out, crop, PNG out.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/image_pixels.h"

namespace engine::gfx {

namespace detail {

namespace {
// Keeps raster images as premultiplied 32-bit pixels in Cairo image surfaces and converts them
// from and to straight RGBA bytes and PNG. New pixels come in through a surface that is wrapped
// once into a shared store, so copies of an image handle see the same pixels. Code that touches
// the pixel words directly flushes the surface first, and after writing marks it dirty so that
// Cairo takes up the change. Rows are stepped by the surface's stride in words, which may exceed
// the width. An image without a store yields empty results, zero or false.
std::atomic<uint64_t> nextImageId{1};
}

// Takes over the caller's reference to the surface, which the destructor gives back. Ids start at
// 1, so the 0 that `uniqueId` gives for no image never matches a new store.
ImageData::ImageData(cairo_surface_t* s)
    : surface(s),
      id(nextImageId++),
      width(cairo_image_surface_get_width(s)),
      height(cairo_image_surface_get_height(s)) {}
ImageData::~ImageData() { cairo_surface_destroy(surface); }

// Owns `s` from the call on: a failed surface is destroyed here before the throw, so callers have
// nothing to release on either path.
Image wrapSurface(cairo_surface_t* s) {
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (s) cairo_surface_destroy(s);
    throw std::bad_alloc();
  }
  return Image(std::make_shared<ImageData>(s));
}

cairo_surface_t* surfaceOf(const Image& img) { return img.data() ? img.data()->surface : nullptr; }

}  // namespace detail

using detail::chA;
using detail::chB;
using detail::chG;
using detail::chR;

Image Image::create(int width, int height) {
  width = std::clamp(width, 1, 16384);
  height = std::clamp(height, 1, 16384);
  return detail::wrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

Image Image::fromRgba(std::span<const uint8_t> rgba, int width, int height, int rowBytes) {
  if (width <= 0 || height <= 0) return {};
  if (rowBytes <= 0) rowBytes = width * 4;
  // The last row needs no padding: at width 2, height 3 and rowBytes 12 the least size is 12 * 2 +
  // 8 = 32 bytes, not 36.
  if (rowBytes < width * 4 || rgba.size() < size_t(rowBytes) * (height - 1) + size_t(width) * 4) return {};
  Image img = create(width, height);
  cairo_surface_t* s = detail::surfaceOf(img);
  // `create` clamps its size, so a width of 20000 would give a surface 16384 wide and the loop
  // below would write past its rows. Such input gives no image.
  if (cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height) return {};
  cairo_surface_flush(s);
  uint32_t* px = detail::pixelsOf(s);
  int stride = detail::strideWordsOf(s);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rgba.data() + size_t(y) * rowBytes;
    uint32_t* out = px + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t a = in[4 * x + 3];
      out[x] = detail::pack(a, detail::mul255(in[4 * x], a), detail::mul255(in[4 * x + 1], a),
                            detail::mul255(in[4 * x + 2], a));
    }
  }
  cairo_surface_mark_dirty(s);
  return img;
}

int Image::width() const { return _d ? _d->width : 0; }
int Image::height() const { return _d ? _d->height : 0; }

static uint32_t unpremultiply(uint32_t p, uint8_t out[4]) {
  uint32_t a = chA(p);
  if (a == 0) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return 0;
  }
  // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. The cap
  // holds a channel greater than its alpha at 255, where the cast to a byte would otherwise wrap.
  auto u = [a](uint32_t c) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
  out[0] = u(chR(p)); out[1] = u(chG(p)); out[2] = u(chB(p)); out[3] = uint8_t(a);
  return a;
}

std::vector<uint8_t> Image::toRgba() const {
  std::vector<uint8_t> out;
  if (!_d) return out;
  int w = width(), h = height();
  out.resize(size_t(w) * h * 4);
  cairo_surface_flush(_d->surface);
  const uint32_t* px = detail::pixelsOf(_d->surface);
  int stride = detail::strideWordsOf(_d->surface);
  // Input rows are `stride` words apart, while output rows are packed at `w` pixels with no gap.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) unpremultiply(px[size_t(y) * stride + x], &out[(size_t(y) * w + x) * 4]);
  return out;
}

uint32_t Image::premultipliedPixel(int x, int y) const {
  if (!_d || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  cairo_surface_flush(_d->surface);
  return detail::pixelsOf(_d->surface)[size_t(y) * detail::strideWordsOf(_d->surface) + x];
}

std::vector<uint32_t> premultipliedPixels(const Image& image) {
  std::vector<uint32_t> out;
  const auto& d = image.data();
  if (!d) return out;
  const int w = image.width(), h = image.height();
  out.resize(size_t(w) * size_t(h));
  cairo_surface_flush(d->surface);
  const uint32_t* px = detail::pixelsOf(d->surface);
  const int stride = detail::strideWordsOf(d->surface);
  for (int y = 0; y < h; ++y) std::memcpy(out.data() + size_t(y) * w, px + size_t(y) * stride, size_t(w) * 4);
  return out;
}

// Copies nothing and holds no reference to the store. The flush happens only here, not when the
// rows are read later.
PixelRows pixelRowsOf(const Image& image) {
  const auto& d = image.data();
  if (!d) return {};
  cairo_surface_flush(d->surface);
  return {detail::pixelsOf(d->surface), detail::strideWordsOf(d->surface), d->width, d->height};
}

bool writePremultiplied(Image& image, std::span<const uint32_t> pixels) {
  const auto& d = image.data();
  if (!d) return false;
  const int w = image.width(), h = image.height();
  // A count that doesn't fit exactly is refused before any pixel changes.
  if (pixels.size() != size_t(w) * size_t(h)) return false;
  cairo_surface_flush(d->surface);
  uint32_t* px = detail::pixelsOf(d->surface);
  const int stride = detail::strideWordsOf(d->surface);
  for (int y = 0; y < h; ++y) std::memcpy(px + size_t(y) * stride, pixels.data() + size_t(y) * w, size_t(w) * 4);
  cairo_surface_mark_dirty(d->surface);
  // The id stays the same when the pixels are replaced, so a cache keyed by id alone would go
  // stale; the generation tells the two contents apart.
  ++d->generation;
  return true;
}

Color Image::pixel(int x, int y) const {
  uint8_t c[4];
  // Outside the image the pixel is 0, which has zero alpha and so becomes transparent black
  // without a division.
  unpremultiply(premultipliedPixel(x, y), c);
  return Color::fromARGB(c[3], c[0], c[1], c[2]);
}

Image Image::crop(const IRect& r) const {
  if (!_d) return {};
  // Clips the rectangle to the image: left -3 and width 5 on an image 10 wide keep columns 0 to 2,
  // the end excluded, so the result is 2 wide rather than padded to 5.
  int l = std::max(0, r.left), t = std::max(0, r.top);
  int rr = std::min(width(), r.left + r.width), bb = std::min(height(), r.top + r.height);
  if (rr <= l || bb <= t) return {};
  Image out = create(rr - l, bb - t);
  cairo_surface_flush(_d->surface);
  cairo_surface_t* d = detail::surfaceOf(out);
  const uint32_t* src = detail::pixelsOf(_d->surface);
  uint32_t* dst = detail::pixelsOf(d);
  int ss = detail::strideWordsOf(_d->surface), ds = detail::strideWordsOf(d);
  for (int y = t; y < bb; ++y) std::memcpy(dst + size_t(y - t) * ds, src + size_t(y) * ss + l, size_t(rr - l) * 4);
  cairo_surface_mark_dirty(d);
  return out;
}

// Cairo hands over the PNG in pieces, so each call appends to the vector passed as `closure`.
static cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* v = static_cast<std::vector<uint8_t>*>(closure);
  v->insert(v->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> Image::encodePng() const {
  std::vector<uint8_t> out;
  if (!_d) return out;
  cairo_surface_flush(_d->surface);
  // A failure midway may leave some bytes in `out`; clearing them makes an empty result the sign
  // of failure.
  if (cairo_surface_write_to_png_stream(_d->surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

bool Image::writePng(const std::string& path) const {
  if (!_d) return false;
  cairo_surface_flush(_d->surface);
  return cairo_surface_write_to_png(_d->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

uint64_t Image::uniqueId() const { return _d ? _d->id : 0; }
uint64_t Image::generation() const { return _d ? _d->generation : 0; }

}  // namespace engine::gfx
