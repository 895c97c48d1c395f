// Many small kept images laid one to one in a single walk: a crowd's name
// plates and bars are hundreds of blits a frame, and each alone paid the
// draw's checks, the target's flush and dirty mark and a clip walk for a
// few hundred pixels.
#include <algorithm>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

bool Canvas::drawImagesOneToOne(std::span<const PlacedImage> images) {
  Impl& im = *_impl;
  if (im.muted) return true;
  // The same conditions under which drawImageRect lays such an image's rows itself.
  if (im.recording || im.layers.empty() || !fastBlitsEnabled()) return false;
  if (!(im.st().clipSimple || im.st().region)) return false;
  if (im.layers.back().skip || im.st().clip.empty()) return true;
  struct Source {
    const uint32_t* pixels;
    int stride;
    DevRect at;
    uint32_t alpha;
  };
  static thread_local std::vector<Source> sources;
  sources.clear();
  DevRect all{0, 0, 0, 0};
  for (const PlacedImage& p : images) {
    if (p.alpha == 0) continue;
    PixelRows rows = p.rows;
    if (!rows.data) {
      if (!p.image || !*p.image) continue;
      cairo_surface_t* s = surfaceOf(*p.image);
      cairo_surface_flush(s);
      rows = {pixelsOf(s), strideWordsOf(s), p.image->width(), p.image->height()};
    }
    const DevRect at{p.x, p.y, p.x + rows.width, p.y + rows.height};
    if (at.empty()) continue;
    all = sources.empty() ? at
                          : DevRect{std::min(all.x0, at.x0), std::min(all.y0, at.y0), std::max(all.x1, at.x1),
                                    std::max(all.y1, at.y1)};
    sources.push_back({rows.data, rows.stride, at, p.alpha});
  }
  fastBlitsTaken() += long(sources.size());
  if (sources.empty()) return true;
  const bool wide = hasWideRegisters();
  // A region's rectangles are disjoint, so each keeps the images' order.
  im.withPixels(all, [wide](const PixelView& v, const DevRect& r) {
    for (const Source& s : sources) {
      const DevRect q = s.at.intersect(r);
      if (q.empty()) continue;
      for (int y = q.y0; y < q.y1; ++y)
        layRowOneToOne(v.row(y, q.x0), s.pixels + size_t(y - s.at.y0) * size_t(s.stride) + size_t(q.x0 - s.at.x0),
                       q.width(), s.alpha, nullptr, nullptr, wide);
    }
  });
  return true;
}

}  // namespace engine::gfx
