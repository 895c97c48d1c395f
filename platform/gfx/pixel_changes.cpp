/*
 * Finds which pixels of an image a repaint changed, by comparing it with a copy taken beforehand.
 * copyAreas packs the areas' pixels into one flat vector, and walkChanges later reads that vector
 * back with a running index. The copy holds no positions, so both steps need the same areas in the
 * same order and an image of the same size. Both forms of changedBounds pass their work to
 * walkChanges.
 */
#include "platform/gfx/pixel_changes.h"

#include <algorithm>

#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

namespace {

// An area of left -3 and width 10 on an image 5 wide becomes left 0, width 5. One wholly outside
// gets width or height 0, so the loops over it do nothing.
IRect cut(const IRect& a, int w, int h) {
  const int l = std::max(a.left, 0), t = std::max(a.top, 0);
  const int r = std::min(a.left + a.width, w), b = std::min(a.top + a.height, h);
  return {l, t, std::max(r - l, 0), std::max(b - t, 0)};
}

}  // namespace

void copyAreas(const Image& image, std::span<const IRect> areas, std::vector<uint32_t>& out) {
  out.clear();
  if (!image) return;
  cairo_surface_t* s = detail::surfaceOf(image);
  // Cairo must finish pending drawing before the pixel memory is read directly.
  cairo_surface_flush(s);
  const uint32_t* px = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s);
  for (const IRect& area : areas) {
    const IRect a = cut(area, image.width(), image.height());
    for (int y = a.top; y < a.top + a.height; ++y) {
      const uint32_t* row = px + size_t(y) * size_t(stride) + a.left;
      out.insert(out.end(), row, row + a.width);
    }
  }
}

namespace {

// Bounds of an area's changed pixels, grown row by row.
struct Bounds {
  int l, t, r, b;
  // Starts inside out, so the first add sets all four sides and flush can tell that nothing was
  // added. r and b are inclusive, while x1 in add is one past the end.
  explicit Bounds(const IRect& a) : l(a.left + a.width), t(a.top + a.height), r(a.left - 1), b(a.top - 1) {}
  void add(int x0, int x1, int y) {
    l = std::min(l, x0), r = std::max(r, x1 - 1), t = std::min(t, y), b = std::max(b, y);
  }
  void flush(std::vector<IRect>* out) const {
    if (out && r >= l && b >= t) out->push_back({l, t, r - l + 1, b - t + 1});
  }
};

// One walk of the areas for both answers: the pixels that differ (into
// `changed`, when asked) and, with a filter, those whose filtered values
// differ (into `filtered`).
void walkChanges(const Image& image, std::span<const IRect> areas, std::span<const uint32_t> before,
                 const ColorFilter* filter, std::vector<IRect>* changed, std::vector<IRect>* filtered) {
  if (changed) changed->clear();
  if (filtered) filtered->clear();
  if (!image) return;
  // A filter that changes nothing is dropped, which saves filtering rows to reach the same bounds.
  if (filter && filter->isIdentity()) filter = nullptr;
  cairo_surface_t* s = detail::surfaceOf(image);
  cairo_surface_flush(s);
  const uint32_t* px = detail::pixelsOf(s);
  const int stride = detail::strideWordsOf(s);
  static thread_local std::vector<uint32_t> was, now;
  size_t at = 0;
  for (const IRect& area : areas) {
    const IRect a = cut(area, image.width(), image.height());
    Bounds raw(a), through(a);
    // The index moves on in the loop header so that the continues below still step past the row's
    // old pixels. A copy that is too short ends the comparison.
    for (int y = a.top; y < a.top + a.height && at + size_t(a.width) <= before.size(); ++y, at += size_t(a.width)) {
      const uint32_t* row = px + size_t(y) * size_t(stride) + a.left;
      const uint32_t* old = before.data() + at;
      int x0 = 0;
      while (x0 < a.width && row[x0] == old[x0]) ++x0;
      if (x0 == a.width) continue;
      // Needs no lower limit: the pixel at x0 is known to differ, so the scan stops there at the
      // latest.
      int x1 = a.width;
      while (row[x1 - 1] == old[x1 - 1]) --x1;
      raw.add(a.left + x0, a.left + x1, y);
      if (!filter) continue;
      // Only the pixels that changed can give another filtered value.
      const int n = x1 - x0;
      const auto filterInto = [&](const uint32_t* in, std::vector<uint32_t>& out) {
        out.resize(size_t(n));
        // False means the row was not handled, so it is copied and filtered in place.
        if (detail::colorFilterOpaqueRowInto(in, out.data(), n, *filter)) return;
        std::copy(in, in + n, out.begin());
        detail::applyColorFilter(out.data(), n, 1, n, *filter);
      };
      filterInto(old + x0, was);
      filterInto(row + x0, now);
      int f0 = 0, f1 = n;
      while (f0 < n && was[size_t(f0)] == now[size_t(f0)]) ++f0;
      if (f0 == n) continue;
      while (was[size_t(f1 - 1)] == now[size_t(f1 - 1)]) --f1;
      // f0 and f1 count from x0, not from the area's edge.
      through.add(a.left + x0 + f0, a.left + x0 + f1, y);
    }
    raw.flush(changed);
    // Without a filter every changed pixel counts as filtered-changed.
    (filter ? through : raw).flush(filtered);
  }
}

}  // namespace

void changedBounds(const Image& image, std::span<const IRect> areas, std::span<const uint32_t> before,
                   const ColorFilter* filter, std::vector<IRect>& out) {
  walkChanges(image, areas, before, filter, nullptr, &out);
}

void changedBounds(const Image& image, std::span<const IRect> areas, std::span<const uint32_t> before,
                   const ColorFilter& filter, std::vector<IRect>& changed, std::vector<IRect>& filtered) {
  walkChanges(image, areas, before, &filter, &changed, &filtered);
}

}  // namespace engine::gfx
