#pragma once
// Pixel probes shared by the graphics tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace gfxtest {

using namespace engine::gfx;

// Premultiplied channels of a pixel as 0..255 ints.
struct Px {
  int a, r, g, b;
};
inline Px px(const Image& img, int x, int y) {
  uint32_t p = img.premultipliedPixel(x, y);
  return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}
inline ::testing::AssertionResult near(const Px& got, const Px& want, int tol) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.a, want.a) <= tol && d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got argb(" << got.a << "," << got.r << "," << got.g << "," << got.b
                                       << ") want (" << want.a << "," << want.r << "," << want.g << ","
                                       << want.b << ")";
}
// The first pixel two rows of `width`-pixel words differ at, as
// "x,y a vs b", or empty.
inline std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i])
      return std::to_string(i % size_t(width)) + "," + std::to_string(i / size_t(width)) + " " +
             std::to_string(a[i]) + " vs " + std::to_string(b[i]);
  return a.size() == b.size() ? std::string() : "sizes differ";
}
// How many pixels two images of one size differ at.
inline int differingPixels(const Image& a, const Image& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.premultipliedPixel(x, y) != b.premultipliedPixel(x, y);
  return n;
}
inline uint64_t alphaSum(const Image& img) {
  uint64_t s = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s += img.premultipliedPixel(x, y) >> 24;
  return s;
}
inline int coveredPixels(const Image& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.premultipliedPixel(x, y) >> 24) != 0;
  return n;
}
inline bool samePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.premultipliedPixel(x, y) != b.premultipliedPixel(x, y)) return false;
  return true;
}
inline int maxDiff(const Image& a, const Image& b) {
  int m = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      uint32_t p = a.premultipliedPixel(x, y), q = b.premultipliedPixel(x, y);
      for (int s = 0; s < 32; s += 8) m = std::max(m, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
    }
  return m;
}
// The largest difference of one channel of the straight (not premultiplied)
// colours; 256 when the sizes differ.
inline int maxChannelDifference(const Image& a, const Image& b) {
  const auto x = a.toRgba(), y = b.toRgba();
  if (x.size() != y.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
  return worst;
}
// How two images of one size differ, premultiplied channel by channel: the
// largest difference, and how many pixels differ by more than `tolerance`
// in some channel, out of the pixels inked in `a`.
struct PixelDifference {
  int largest = 0, beyond = 0, inked = 0;
};
inline PixelDifference pixelDifference(const Image& a, const Image& b, int tolerance) {
  PixelDifference d;
  if (a.width() != b.width() || a.height() != b.height()) return {256, a.width() * a.height(), 0};
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.premultipliedPixel(x, y), q = b.premultipliedPixel(x, y);
      int worst = 0;
      for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
      d.largest = std::max(d.largest, worst);
      d.beyond += worst > tolerance;
      d.inked += (p >> 24) != 0;
    }
  return d;
}
// An image filled with a solid colour.
inline Image solid(int w, int h, Color c) {
  Image img = Image::create(w, h);
  Canvas cv(img);
  cv.drawColor(c, BlendMode::src);
  return img;
}
// Premultiplied words of a side x side square that vary in every channel,
// with clear patches: a background that shows any rounding of a draw over it.
inline std::vector<uint32_t> busyBackground(int side) {
  std::vector<uint32_t> v(size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint32_t a = (x / 7 + y / 5) % 4 == 0 ? 0 : uint32_t(80 + (x * 5 + y * 3) % 176);
      auto ch = [a](uint32_t c) { return c % (a + 1); };
      v[size_t(y) * side + x] = (a << 24) | (ch(uint32_t(x * 3 + y)) << 16) | (ch(uint32_t(y * 7 + x)) << 8) |
                                ch(uint32_t(x + y * 5));
    }
  return v;
}

// busyBackground with whole bands of clear and of opaque pixels between the
// translucent ones: a kept draw must lay its edges over all three alike.
inline std::vector<uint32_t> bandedBackground(int side) {
  std::vector<uint32_t> v(size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int band = (x / 11 + y / 7) % 4;
      const uint32_t a = band == 0 ? 0 : band == 1 ? 255 : uint32_t(60 + (x * 5 + y * 3) % 196);
      auto ch = [a](uint32_t c) { return c % (a + 1); };
      v[size_t(y) * side + x] =
          (a << 24) | (ch(uint32_t(x * 7 + y)) << 16) | (ch(uint32_t(y * 11)) << 8) | ch(uint32_t(x + y * 2));
    }
  return v;
}

// A white atlas: cell 0 (0..16) opaque, cell 1 (16..32) a soft disc.
Image whiteAtlas();

}  // namespace gfxtest
