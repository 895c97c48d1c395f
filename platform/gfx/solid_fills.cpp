#include "platform/gfx/solid_fills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/image_pixels.h"

namespace engine::gfx {

namespace {

bool separable(BlendMode m) {
  switch (m) {
    case BlendMode::srcOver:
    case BlendMode::plus:
    case BlendMode::multiply:
    case BlendMode::screen:
    case BlendMode::overlay:
    case BlendMode::darken:
    case BlendMode::lighten:
    case BlendMode::colorDodge:
    case BlendMode::colorBurn:
    case BlendMode::hardLight:
    case BlendMode::softLight:
    case BlendMode::difference:
    case BlendMode::exclusion:
      return true;
    default:
      return false;
  }
}

void drawEach(Canvas& canvas, const Rect& rect, std::span<const SolidFill> fills) {
  for (const SolidFill& f : fills) {
    Paint p = Paint::fill(f.color);
    p.blendMode = f.mode;
    canvas.drawRect(rect, p);
  }
}

struct Tables {
  std::vector<SolidFill> fills;
  std::array<uint8_t, 256> r{}, g{}, b{};
  // When every channel's table is a saturating add of a constant, or a
  // product with mul255's rounding, the pass runs four pixels a step.
  enum class Form { table, add, multiply } form = Form::table;
  uint8_t kr = 0, kg = 0, kb = 0;
};

int mul255(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

void findForm(Tables& t) {
  const auto adds = [](const std::array<uint8_t, 256>& c) {
    for (int i = 0; i < 256; ++i)
      if (c[i] != std::min(255, i + c[0])) return false;
    return true;
  };
  const auto multiplies = [](const std::array<uint8_t, 256>& c) {
    for (int i = 0; i < 256; ++i)
      if (c[i] != mul255(i, c[255])) return false;
    return true;
  };
  if (adds(t.r) && adds(t.g) && adds(t.b)) {
    t.form = Tables::Form::add;
    t.kr = t.r[0], t.kg = t.g[0], t.kb = t.b[0];
  } else if (multiplies(t.r) && multiplies(t.g) && multiplies(t.b)) {
    t.form = Tables::Form::multiply;
    t.kr = t.r[255], t.kg = t.g[255], t.kb = t.b[255];
  } else {
    t.form = Tables::Form::table;
  }
}

// One opaque row through the tables; the add and multiply forms take four
// pixels a step and the table the rest.
void passRow(const Tables& t, uint32_t* row, int width) {
  int x = 0;
  if (t.form == Tables::Form::add) {
    const __m128i k = _mm_set1_epi32(int(uint32_t(t.kr) << 16 | uint32_t(t.kg) << 8 | t.kb));
    for (; x + 4 <= width; x += 4) {
      auto* at = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), k));
    }
  } else if (t.form == Tables::Form::multiply) {
    const __m128i m = _mm_set_epi16(255, t.kr, t.kg, t.kb, 255, t.kr, t.kg, t.kb);
    for (; x + 4 <= width; x += 4) {
      auto* at = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(at, detail::scaleQuad255(_mm_loadu_si128(at), m));
    }
  }
  for (; x < width; ++x) {
    const uint32_t p = row[x];
    row[x] = 0xFF000000u | uint32_t(t.r[(p >> 16) & 0xFF]) << 16 | uint32_t(t.g[(p >> 8) & 0xFF]) << 8 |
             t.b[p & 0xFF];
  }
}

// Device edges past this are left to the library.
constexpr double kFarEdge = 1 << 24;

// A device edge within a millionth of a whole pixel is on it.
double snappedEdge(double v) { return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : v; }

bool sameFills(std::span<const SolidFill> a, std::span<const SolidFill> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].color.value != b[i].color.value || a[i].mode != b[i].mode) return false;
  return true;
}

// The chain drawn onto the 256 opaque grey levels.
const Tables& tablesFor(std::span<const SolidFill> fills) {
  thread_local Tables last;
  thread_local bool built = false;
  if (built && sameFills(last.fills, fills)) return last;
  Image ramp = Image::create(256, 1);
  std::vector<uint32_t> grey(256);
  for (uint32_t i = 0; i < 256; ++i) grey[i] = 0xFF000000u | i << 16 | i << 8 | i;
  writePremultiplied(ramp, grey);
  {
    Canvas c(ramp);
    drawEach(c, Rect::fromLTWH(0, 0, 256, 1), fills);
  }
  const std::vector<uint32_t> out = premultipliedPixels(ramp);
  for (size_t i = 0; i < 256; ++i) {
    last.r[i] = uint8_t(out[i] >> 16);
    last.g[i] = uint8_t(out[i] >> 8);
    last.b[i] = uint8_t(out[i]);
  }
  last.fills.assign(fills.begin(), fills.end());
  findForm(last);
  built = true;
  return last;
}

}  // namespace

Color plusFillsColor(Color a, Color b) {
  const uint32_t sum = detail::plusPixel(detail::cairoPremultiplied(a), detail::cairoPremultiplied(b));
  const int alpha = int(sum >> 24);
  if (alpha == 0) return Color::transparent();
  // The least straight value the canvas premultiplies to the wanted one: at
  // one alpha the premultiplied value climbs by at most one a step, up to
  // the alpha itself, and no channel of the sum exceeds its alpha.
  auto straight = [alpha](uint32_t want) {
    int lo = 0, hi = 255;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (detail::chR(detail::cairoPremultiplied(Color::fromARGB(alpha, mid, 0, 0))) < want) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return Color::fromARGB(alpha, straight(detail::chR(sum)), straight(detail::chG(sum)), straight(detail::chB(sum)));
}

void drawSolidFills(Canvas& canvas, const Rect& rect, std::span<const SolidFill> fills) {
  if (fills.empty()) return;
  const Matrix m = canvas.getTransform();
  const auto& st = canvas.impl().st();
  bool fused = !canvas.isRecording() && !canvas.isDigesting() && !canvas.muted() && m.b == 0 && m.c == 0 &&
               (st.clipSimple || st.region);
  for (const SolidFill& f : fills) fused = fused && separable(f.mode);
  Rect dev = fused ? m.mapRect(rect) : Rect{};
  fused = fused && finiteRect(dev) && std::abs(dev.left) < kFarEdge && std::abs(dev.top) < kFarEdge &&
          std::abs(dev.right) < kFarEdge && std::abs(dev.bottom) < kFarEdge;
  if (!fused) {
    drawEach(canvas, rect, fills);
    return;
  }
  dev = {snappedEdge(dev.left), snappedEdge(dev.top), snappedEdge(dev.right), snappedEdge(dev.bottom)};
  // The pixels the rectangle covers whole take the tables. A view that sits
  // off whole pixels (a camera between them) leaves an edge row or column
  // covered in part: only those are drawn fill by fill.
  const DevRect outer = DevRect::roundOut(dev).intersect(st.clip);
  const DevRect inner = DevRect{int(std::ceil(dev.left)), int(std::ceil(dev.top)), int(std::floor(dev.right)),
                                int(std::floor(dev.bottom))}
                            .intersect(st.clip);
  if (outer.empty()) return;
  if (inner.empty()) {
    drawEach(canvas, rect, fills);
    return;
  }
  // Every pixel must be opaque for the tables to hold.
  bool opaque = true;
  canvas.impl().withPixels(inner, [&](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1 && opaque; ++y) {
      const uint32_t* row = v.row(y, r.x0);
      uint32_t all = 0xFF000000u;
      for (int x = 0; x < r.width(); ++x) all &= row[x];
      opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
  });
  if (!opaque) {
    drawEach(canvas, rect, fills);
    return;
  }
  const Tables& t = tablesFor(fills);
  canvas.impl().withPixels(inner, [&](const PixelView& v, const DevRect& r) {
    for (int y = r.y0; y < r.y1; ++y) passRow(t, v.row(y, r.x0), r.width());
  });
  const DevRect edges[] = {{outer.x0, outer.y0, outer.x1, inner.y0},
                           {outer.x0, inner.y1, outer.x1, outer.y1},
                           {outer.x0, inner.y0, inner.x0, inner.y1},
                           {inner.x1, inner.y0, outer.x1, inner.y1}};
  // Each part-covered piece under a clip of one rectangle: the library
  // rounds a part-covered pixel the same under any one rectangle, but not
  // under a clip of several, and a frame painted in parts must show the
  // pixels of the frame painted whole.
  const auto drawPiece = [&](const DevRect& e) {
    if (e.empty()) return;
    canvas.save();
    canvas.setTransform(Matrix::identity());
    canvas.clipRect(Rect{double(e.x0), double(e.y0), double(e.x1), double(e.y1)}, ClipOp::intersect, false);
    canvas.setTransform(m);
    drawEach(canvas, rect, fills);
    canvas.restore();
  };
  const RegionRef region = st.region;
  for (const DevRect& e : edges) {
    if (e.empty()) continue;
    if (!region) {
      drawPiece(e);
      continue;
    }
    for (const DevRect& r : *region) drawPiece(r.intersect(e));
  }
}

}  // namespace engine::gfx
