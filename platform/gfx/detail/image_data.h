#pragma once
// Internal: the pixel store behind Image (a Cairo image surface).
#include <cairo.h>

#include <atomic>
#include <cstdint>

#include "platform/gfx/image.h"

namespace engine::gfx::detail {

struct ImageData {
  cairo_surface_t* surface = nullptr;  // CAIRO_FORMAT_ARGB32, owned
  uint64_t id = 0;
  uint64_t generation = 0;
  // The surface's size, asked of every draw: the library's getters cost a
  // call each, and a frame's hundreds of small blits ask several times.
  int width = 0, height = 0;
  explicit ImageData(cairo_surface_t* s);
  ~ImageData();
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;
};

// Takes ownership of an ARGB32 image surface; throws std::bad_alloc on a failed surface.
Image wrapSurface(cairo_surface_t* s);
cairo_surface_t* surfaceOf(const Image& img);
inline uint32_t* pixelsOf(cairo_surface_t* s) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
}
inline int strideWordsOf(cairo_surface_t* s) { return cairo_image_surface_get_stride(s) / 4; }

}  // namespace engine::gfx::detail
