#pragma once
// A raster image: premultiplied ARGB32 pixels, shared by handle.
//
// Images from the codec, a picture or raw RGBA are never drawn into again;
// `Image::create` gives a blank image that a `Canvas` may draw into.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/color.h"

namespace engine::gfx {

namespace detail { struct ImageData; }

struct IRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const IRect&) const = default;
};

// An image's rows for a drawer that keeps the image and lays it itself
// many times (a kept label): premultiplied words, `stride` words apart.
// Valid while the image lives and nothing draws into it.
struct PixelRows {
  const uint32_t* data = nullptr;
  int stride = 0, width = 0, height = 0;
};

class Image {
 public:
  Image() = default;  // no image

  // Transparent, width x height (each clamped to 1..16384).
  static Image create(int width, int height);
  // Straight (not premultiplied) RGBA bytes; rowBytes 0 means width * 4.
  static Image fromRgba(std::span<const uint8_t> rgba, int width, int height, int rowBytes = 0);

  explicit operator bool() const { return _d != nullptr; }
  bool valid() const { return _d != nullptr; }
  int width() const;
  int height() const;

  // Straight RGBA bytes, row after row.
  std::vector<uint8_t> toRgba() const;
  // The stored premultiplied pixel (0xAARRGGBB); 0 outside the image.
  uint32_t premultipliedPixel(int x, int y) const;
  // The pixel as a straight-alpha colour; transparent outside the image.
  Color pixel(int x, int y) const;

  // A copy of a part of the image, clipped to it; an empty part gives no image.
  Image crop(const IRect& r) const;
  std::vector<uint8_t> encodePng() const;
  // Writes a PNG file; false on any failure.
  bool writePng(const std::string& path) const;

  // Identity for caches; changes when a canvas drew into the image.
  uint64_t uniqueId() const;
  uint64_t generation() const;
  bool sameAs(const Image& o) const { return _d == o._d; }

  // Internal: the shared pixel store.
  const std::shared_ptr<detail::ImageData>& data() const { return _d; }
  explicit Image(std::shared_ptr<detail::ImageData> d) : _d(std::move(d)) {}

 private:
  std::shared_ptr<detail::ImageData> _d;
};

}  // namespace engine::gfx
