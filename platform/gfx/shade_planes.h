#pragma once
// A picture of black to dark red shades (a vignette's rim) kept as a byte
// of alpha and a byte of red a pixel, with each row's clear middle: laid
// over a frame it reads a quarter of the picture's bytes, or less, and the
// middle not at all (see Canvas::tintRect).
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"

namespace engine::gfx {

class ShadePlanes {
 public:
  ShadePlanes() = default;
  // The planes of `image`; none when a pixel has green or blue, or red
  // above its alpha (no premultiplied shade of black and red).
  static ShadePlanes of(const Image& image);

  explicit operator bool() const { return _width > 0; }
  int width() const { return _width; }
  int height() const { return _height; }
  // Whether any pixel has red: a black picture keeps no red.
  bool hasRed() const { return _red; }
  // Pixel (x, y)'s alpha and red.
  uint32_t alpha(int x, int y) const { return _red ? row(y)[2 * x] : 255u - row(y)[x]; }
  uint32_t red(int x, int y) const { return _red ? row(y)[2 * x + 1] : 0u; }
  // Row y as the tint reads it: a black picture's 255 - alpha a pixel (the
  // factor its over scales by), a red one's alpha and red side by side.
  const uint8_t* row(int y) const { return _bytes.data() + size_t(y) * size_t(_width) * (_red ? 2 : 1); }
  // Row y's longest run of clear pixels, [clearFrom, clearTo): empty when
  // the row has none.
  int clearFrom(int y) const { return _clear[size_t(y)].from; }
  int clearTo(int y) const { return _clear[size_t(y)].to; }

 private:
  struct Run {
    int from = 0, to = 0;
  };
  int _width = 0, _height = 0;
  bool _red = false;
  std::vector<uint8_t> _bytes;
  std::vector<Run> _clear;
};

namespace detail {
// The one walk of the rows: off, Canvas::tintRect declines on this thread
// (for a test to hold it against the draws it stands for); how many tints
// the thread laid that way; and the eight-pixel kernel,
// on where the processor has the wide registers (off, the four-pixel one
// lays every row, for a test to hold the two against each other).
bool& tintRowsEnabled();
long& tintsTaken();
bool& tintWideKernelEnabled();
}  // namespace detail

}  // namespace engine::gfx
