// Text passes from kept glyph masks (see detail/glyph_masks.h). The glyphs
// are placed as Pango's renderer places them and moved to the device as
// Cairo moves them, so a glyph's outline sits on the very 1/256 px grid
// points the general path would put it on; a mask made there once holds the
// pixels of every later draw at the same sub-pixel phase.
#include "platform/gfx/detail/glyph_masks.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/runtime/lru_cache.h"

namespace engine::gfx {

namespace glyph_mask_detail {

constexpr size_t kMaxGlyphs = 64;    // longer text takes the general path
constexpr int kMaxMaskSide = 2048;   // device pixels
constexpr double kMaxCoordinate = 1e6;

// A glyph as the general path hands it to Cairo.
struct Placed {
  cairo_scaled_font_t* font = nullptr;  // Pango's, borrowed
  unsigned long index = 0;
  double x = 0, y = 0;    // user space
  int64_t fx = 0, fy = 0; // device position, 1/256 px
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // device pixels its ink can touch
};

bool meets(const Placed& a, const Placed& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

constexpr int kMaxWindow = 4;  // glyphs in one mask

// A run of neighbouring glyphs (one to four) at the first one's sub-pixel
// phase, under one transform and stroke: everything its pixels depend on.
struct Key {
  std::array<cairo_scaled_font_t*, kMaxWindow> font{};
  std::array<uint64_t, kMaxWindow> glyph{};
  // The first glyph's phase, then each later glyph from the first, 1/256 px.
  std::array<int64_t, kMaxWindow> dx{}, dy{};
  std::array<uint64_t, 4> linear{};
  uint64_t width = 0, miter = 0, tolerance = 0;
  int count = 0, join = 0, antialias = 0, fillRule = 0;
  bool stroke = false;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int i = 0; i < k.count; ++i) {
      mix(uint64_t(reinterpret_cast<uintptr_t>(k.font[size_t(i)])));
      mix(k.glyph[size_t(i)]);
      mix(uint64_t(k.dx[size_t(i)]));
      mix(uint64_t(k.dy[size_t(i)]));
    }
    for (uint64_t v : k.linear) mix(v);
    mix(k.width);
    mix(k.miter);
    mix(k.tolerance);
    mix(uint64_t(k.count) << 24 | uint64_t(k.join) << 16 | uint64_t(k.antialias) << 8 | uint64_t(k.fillRule) << 1 |
        uint64_t(k.stroke));
    return size_t(h);
  }
};

// Coverage, trimmed to its ink; (ox, oy) is its top-left from the whole
// device pixel of the first glyph's position.
struct Mask {
  std::vector<uint8_t> px;
  int w = 0, h = 0, ox = 0, oy = 0;
};

// A kept mask holds a reference to the fonts of its key, so a key's font
// pointer is never reused for another font while the entry lives.
struct KeptMask {
  Mask mask;
  std::array<cairo_scaled_font_t*, kMaxWindow> fonts{};
  KeptMask(Mask m, const Key& k) : mask(std::move(m)), fonts(k.font) {
    for (cairo_scaled_font_t* f : fonts)
      if (f) cairo_scaled_font_reference(f);
  }
  KeptMask(KeptMask&& o) noexcept : mask(std::move(o.mask)), fonts(std::exchange(o.fonts, {})) {}
  KeptMask(const KeptMask&) = delete;
  KeptMask& operator=(const KeptMask&) = delete;
  ~KeptMask() {
    for (cairo_scaled_font_t* f : fonts)
      if (f) cairo_scaled_font_destroy(f);
  }
};

constexpr size_t kMaxKeptBytes = size_t(8) << 20;
using MaskCache = LruCache<Key, KeptMask, KeyHash>;

// Per thread, as the canvases are.
MaskCache& cache() {
  static thread_local MaskCache c(kMaxKeptBytes);
  return c;
}

// Cairo's own conversion to its 24.8 fixed point: to nearest, ties to even.
int64_t toFixed(double v) { return int64_t(std::nearbyint(v * 256.0)); }

bool isTranslation(const cairo_matrix_t& m) { return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1; }

// User space to the target's device space, the way Cairo moves glyphs
// there (the same arithmetic in the same order, so the same rounding).
struct ToDevice {
  cairo_matrix_t ctm, dev, aggregate;
  bool identity = false, translation = false;
  double tx = 0, ty = 0;

  void init(const cairo_matrix_t& c, double devX, double devY) {
    ctm = c;
    cairo_matrix_init_translate(&dev, devX, devY);
    identity = isTranslation(ctm) && ctm.x0 == 0 && ctm.y0 == 0 && devX == 0 && devY == 0;
    translation = isTranslation(ctm);
    tx = 0 + ctm.x0 + dev.x0;
    ty = 0 + ctm.y0 + dev.y0;
    cairo_matrix_init_translate(&aggregate, 0, 0);
    cairo_matrix_multiply(&aggregate, &aggregate, &ctm);
    cairo_matrix_multiply(&aggregate, &aggregate, &dev);
  }
  void map(double& x, double& y) const {
    if (identity) return;
    if (translation) {
      x += tx;
      y += ty;
      return;
    }
    cairo_matrix_transform_point(&aggregate, &x, &y);
  }
};

// Every attribute a run may carry that adds nothing but its glyphs to the
// path; anything else (underlines, backgrounds, shapes, rises) the general
// path draws.
bool plainRun(const PangoGlyphItem* run) {
  if (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) return false;
  for (GSList* a = run->item->analysis.extra_attrs; a; a = a->next) {
    switch (static_cast<PangoAttribute*>(a->data)->klass->type) {
      case PANGO_ATTR_FOREGROUND:
      case PANGO_ATTR_FOREGROUND_ALPHA:
      case PANGO_ATTR_LANGUAGE:
      case PANGO_ATTR_LETTER_SPACING:
      case PANGO_ATTR_LINE_HEIGHT:
      case PANGO_ATTR_ABSOLUTE_LINE_HEIGHT:
      case PANGO_ATTR_FONT_FEATURES:
      case PANGO_ATTR_FALLBACK:
        break;
      default:
        return false;
    }
  }
  return true;
}

// The glyphs of a layout at (x, y) in user space, in the order and at the
// positions Pango's renderer gives them to Cairo (pango_renderer_draw_layout
// and its line and glyph steps). False for a layout it does not take.
bool placeGlyphs(PangoLayout* layout, double x, double y, std::vector<Placed>& out) {
  bool ok = true;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    const int lineX = logical.x, lineY = pango_layout_iter_get_baseline(it);
    int xOff = 0;
    for (GSList* l = line ? line->runs : nullptr; l && ok; l = l->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(l->data);
      if (!plainRun(run) || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) {
        ok = false;
        break;
      }
      cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
      if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        ok = false;
        break;
      }
      cairo_matrix_t fm;
      cairo_scaled_font_get_font_matrix(font, &fm);
      if (fm.x0 != 0 || fm.y0 != 0) {
        ok = false;
        break;
      }
      const int width = pango_glyph_string_get_width(run->glyphs);
      xOff += run->start_x_offset;
      const double baseX = x + double(lineX + xOff) / PANGO_SCALE;
      const double baseY = y + double(lineY - run->y_offset) / PANGO_SCALE;
      int position = 0;
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
        if (gi.glyph != PANGO_GLYPH_EMPTY) {
          if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
            // Boxes for missing glyphs are drawn by the renderer itself.
            if (gi.glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) ok = false;
          } else {
            if (out.size() >= kMaxGlyphs) {
              ok = false;
              break;
            }
            Placed p;
            p.font = font;
            p.index = gi.glyph;
            p.x = baseX + double(position + gi.geometry.x_offset) / PANGO_SCALE;
            p.y = gi.geometry.y_offset == 0 ? baseY : baseY + double(gi.geometry.y_offset) / PANGO_SCALE;
            out.push_back(p);
          }
        }
        position += gi.geometry.width;
      }
      xOff += width + run->end_x_offset;
    }
  } while (ok && pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return ok;
}

// The pass's state that shapes a mask, read from the context.
struct PassState {
  cairo_matrix_t ctm;
  double devX = 0, devY = 0;
  ToDevice toDevice;
  double width = 0, miter = 0, tolerance = 0, reach = 0;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
  cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
  bool stroke = false;
};

bool boundedOperator(cairo_operator_t op) {
  switch (op) {
    case CAIRO_OPERATOR_CLEAR:
    case CAIRO_OPERATOR_SOURCE:
    case CAIRO_OPERATOR_IN:
    case CAIRO_OPERATOR_OUT:
    case CAIRO_OPERATOR_DEST_IN:
    case CAIRO_OPERATOR_DEST_ATOP:
      return false;
    default:
      return true;
  }
}

bool readState(cairo_t* c, bool stroke, PassState& s) {
  if (cairo_status(c) != CAIRO_STATUS_SUCCESS || !boundedOperator(cairo_get_operator(c))) return false;
  cairo_surface_t* target = cairo_get_group_target(c);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &s.devX, &s.devY);
  if (sx != 1 || sy != 1 || s.devX != std::floor(s.devX) || s.devY != std::floor(s.devY)) return false;
  cairo_get_matrix(c, &s.ctm);
  const cairo_matrix_t& m = s.ctm;
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, s.devX, s.devY})
    if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate) return false;
  s.toDevice.init(m, s.devX, s.devY);
  s.stroke = stroke;
  s.tolerance = cairo_get_tolerance(c);
  s.antialias = cairo_get_antialias(c);
  s.fillRule = cairo_get_fill_rule(c);
  // A pixel past what a glyph's extents say: they come from the font at
  // its own size, rounded to 1/64 of its pixel, not at the size drawn.
  const double norm = std::sqrt(m.xx * m.xx + m.yx * m.yx + m.xy * m.xy + m.yy * m.yy);
  s.reach = 1;
  if (stroke) {
    if (cairo_get_dash_count(c) > 0) return false;
    s.width = cairo_get_line_width(c);
    s.join = cairo_get_line_join(c);
    s.cap = cairo_get_line_cap(c);
    s.miter = cairo_get_miter_limit(c);
    double half = s.width / 2;
    if (s.join == CAIRO_LINE_JOIN_MITER) half *= std::max(1.0, s.miter);
    s.reach += half * norm;
  }
  return std::isfinite(s.reach) && s.reach < kMaxMaskSide;
}

// Device positions and the pixels each glyph's ink can touch. False when
// something lies too far out.
bool locate(std::vector<Placed>& glyphs, const PassState& s) {
  for (Placed& g : glyphs) {
    double x = g.x, y = g.y;
    s.toDevice.map(x, y);
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
      return false;
    g.fx = toFixed(x);
    g.fy = toFixed(y);
    cairo_glyph_t one{g.index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(g.font, &one, 1, &e);
    if (!(e.width > 0) || !(e.height > 0)) {
      g.x0 = g.x1 = 0;  // no outline: nothing to draw
      continue;
    }
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int corner = 0; corner < 4; ++corner) {
      double cx = g.x + e.x_bearing + (corner & 1 ? e.width : 0);
      double cy = g.y + e.y_bearing + (corner & 2 ? e.height : 0);
      s.toDevice.map(cx, cy);
      lo[0] = std::min(lo[0], cx);
      lo[1] = std::min(lo[1], cy);
      hi[0] = std::max(hi[0], cx);
      hi[1] = std::max(hi[1], cy);
    }
    if (!(hi[0] - lo[0] < kMaxMaskSide) || !(hi[1] - lo[1] < kMaxMaskSide)) return false;
    g.x0 = int(std::floor(lo[0] - s.reach));
    g.y0 = int(std::floor(lo[1] - s.reach));
    g.x1 = int(std::ceil(hi[0] + s.reach));
    g.y1 = int(std::ceil(hi[1] + s.reach));
  }
  std::erase_if(glyphs, [](const Placed& g) { return g.x1 <= g.x0; });
  return true;
}

// Strokes or fills one piece (one glyph, or two) into a mask, as the
// general path does on the target: same transform, same device grid.
bool render(const Placed* g, int n, const PassState& s, Mask& out) {
  int x0 = g[0].x0, y0 = g[0].y0, x1 = g[0].x1, y1 = g[0].y1;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, g[i].x0);
    y0 = std::min(y0, g[i].y0);
    x1 = std::max(x1, g[i].x1);
    y1 = std::max(y1, g[i].y1);
  }
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || w > kMaxMaskSide || h > kMaxMaskSide) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // The target's device offset moved by the mask's corner: the glyphs land
  // on the same 1/256 px points, a whole number of pixels over.
  cairo_surface_set_device_offset(surface, s.devX - x0, s.devY - y0);
  cairo_t* c = cairo_create(surface);
  cairo_set_matrix(c, &s.ctm);
  cairo_set_tolerance(c, s.tolerance);
  cairo_set_antialias(c, s.antialias);
  cairo_set_fill_rule(c, s.fillRule);
  for (int i = 0; i < n; ++i) {
    cairo_set_scaled_font(c, g[i].font);
    const cairo_glyph_t one{g[i].index, g[i].x, g[i].y};
    cairo_glyph_path(c, &one, 1);
  }
  if (s.stroke) {
    cairo_set_line_width(c, s.width);
    cairo_set_line_join(c, s.join);
    cairo_set_line_cap(c, s.cap);
    cairo_set_miter_limit(c, s.miter);
    cairo_stroke(c);
  } else {
    cairo_fill(c);
  }
  const bool drawn = cairo_status(c) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(c);
  cairo_surface_flush(surface);
  if (drawn) {
    const uint8_t* px = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int ix0 = w, iy0 = h, ix1 = -1, iy1 = -1;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = px + size_t(y) * size_t(stride);
      for (int x = 0; x < w; ++x)
        if (row[x]) {
          ix0 = std::min(ix0, x);
          ix1 = std::max(ix1, x);
          iy0 = std::min(iy0, y);
          iy1 = y;
        }
    }
    out = Mask{};
    if (ix1 >= 0) {
      out.w = ix1 - ix0 + 1;
      out.h = iy1 - iy0 + 1;
      out.px.resize(size_t(out.w) * size_t(out.h));
      for (int y = 0; y < out.h; ++y)
        std::memcpy(&out.px[size_t(y) * size_t(out.w)], px + size_t(iy0 + y) * size_t(stride) + size_t(ix0),
                    size_t(out.w));
    }
    out.ox = x0 + ix0 - int(g[0].fx >> 8);
    out.oy = y0 + iy0 - int(g[0].fy >> 8);
  }
  cairo_surface_destroy(surface);
  ++detail::glyphMasksRendered();
  return drawn;
}

bool paintLayout(cairo_t* c, PangoLayout* layout, bool stroke) {
  if (!detail::glyphMasksEnabled() || !cairo_has_current_point(c)) return false;
  PassState s;
  if (!readState(c, stroke, s)) return false;
  double ux = 0, uy = 0;
  cairo_get_current_point(c, &ux, &uy);
  static thread_local std::vector<Placed> glyphs;
  glyphs.clear();
  if (!placeGlyphs(layout, ux, uy, glyphs) || !locate(glyphs, s)) return false;
  const size_t n = glyphs.size();
  // Where no pixel is reached by glyphs more than `window` - 1 apart, the
  // union of all at a pixel is the union of the `window` consecutive glyphs
  // around it, and every other such run holds only some of those there: the
  // largest coverage of the runs is the exact one. Runs are cut where no
  // glyph's ink reaches across.
  int window = 1;
  static thread_local std::vector<uint8_t> cut;  // no ink meets across the gap before glyph i
  cut.assign(n + 1, 1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (meets(glyphs[i], glyphs[j])) {
        if (j - i >= size_t(kMaxWindow)) return false;
        window = std::max(window, int(j - i) + 1);
        for (size_t b = i + 1; b <= j; ++b) cut[b] = 0;
      }
  // Every piece's mask lies inside its glyphs' boxes, so the union of the
  // boxes holds them all; each is merged as soon as it is found, before a
  // later one can push it out of the cache.
  int rx0 = INT_MAX, ry0 = INT_MAX, rx1 = INT_MIN, ry1 = INT_MIN;
  for (const Placed& g : glyphs) {
    rx0 = std::min(rx0, g.x0);
    ry0 = std::min(ry0, g.y0);
    rx1 = std::max(rx1, g.x1);
    ry1 = std::max(ry1, g.y1);
  }
  if (n == 0) {
    cairo_new_path(c);  // what the general path's fill or stroke leaves
    ++detail::glyphMaskPassesTaken();
    return true;
  }
  if (rx1 - rx0 > kMaxMaskSide || ry1 - ry0 > kMaxMaskSide) return false;
  cairo_surface_t* combined = cairo_image_surface_create(CAIRO_FORMAT_A8, rx1 - rx0, ry1 - ry0);
  if (cairo_surface_status(combined) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(combined);
    return false;
  }
  cairo_surface_flush(combined);
  uint8_t* dst = cairo_image_surface_get_data(combined);
  const int stride = cairo_image_surface_get_stride(combined);

  Key key;
  key.linear = {std::bit_cast<uint64_t>(s.ctm.xx), std::bit_cast<uint64_t>(s.ctm.yx),
                std::bit_cast<uint64_t>(s.ctm.xy), std::bit_cast<uint64_t>(s.ctm.yy)};
  key.stroke = stroke;
  key.tolerance = std::bit_cast<uint64_t>(s.tolerance);
  key.antialias = int(s.antialias);
  key.fillRule = int(s.fillRule);
  if (stroke) {
    key.width = std::bit_cast<uint64_t>(s.width);
    key.miter = s.join == CAIRO_LINE_JOIN_MITER ? std::bit_cast<uint64_t>(s.miter) : 0;
    key.join = int(s.join);
  }
  MaskCache& kept = cache();
  static thread_local Mask scratch;
  // Finds or renders the mask of glyphs [i, i + span) and merges it.
  auto merge = [&](size_t i, size_t span) {
    const Placed& a = glyphs[i];
    key.count = int(span);
    for (size_t k = 0; k < size_t(kMaxWindow); ++k) {
      const bool in = k < span;
      key.font[k] = in ? glyphs[i + k].font : nullptr;
      key.glyph[k] = in ? glyphs[i + k].index : 0;
      key.dx[k] = !in ? 0 : k ? glyphs[i + k].fx - a.fx : a.fx & 255;
      key.dy[k] = !in ? 0 : k ? glyphs[i + k].fy - a.fy : a.fy & 255;
    }
    const KeptMask* found = kept.find(key);
    const Mask* m = found ? &found->mask : nullptr;
    if (!m) {
      if (!render(&a, int(span), s, scratch)) return false;
      // One too big to keep is used once, from the scratch.
      if (scratch.px.size() <= kMaxKeptBytes / 8) {
        const size_t bytes = scratch.px.size() + sizeof(KeptMask) + sizeof(Key);
        m = &kept.insert(key, KeptMask(std::move(scratch), key), bytes).mask;
        scratch = Mask{};
      } else {
        m = &scratch;
      }
    }
    const int px = int(a.fx >> 8) + m->ox - rx0, py = int(a.fy >> 8) + m->oy - ry0;
    if (px < 0 || py < 0 || px + m->w > rx1 - rx0 || py + m->h > ry1 - ry0) return false;
    for (int y = 0; y < m->h; ++y) {
      uint8_t* row = dst + size_t(py + y) * size_t(stride) + size_t(px);
      const uint8_t* src = &m->px[size_t(y) * size_t(m->w)];
      for (int x = 0; x < m->w; ++x) row[x] = std::max(row[x], src[x]);
    }
    return true;
  };
  bool ok = true;
  for (size_t start = 0; start < n && ok;) {
    size_t end = start + 1;
    while (end < n && !cut[end]) ++end;
    // One mask for a short run, else every window of it.
    const size_t span = std::min(end - start, size_t(window));
    for (size_t i = start; i + span <= end && ok; ++i) ok = merge(i, span);
    start = end;
  }
  if (ok) {
    cairo_new_path(c);
    cairo_surface_mark_dirty(combined);
    cairo_save(c);
    cairo_identity_matrix(c);
    // Identity user space is the device space without the target's offset.
    cairo_mask_surface(c, combined, double(rx0) - s.devX, double(ry0) - s.devY);
    cairo_restore(c);
    ++detail::glyphMaskPassesTaken();
  }
  cairo_surface_destroy(combined);
  return ok;
}

}  // namespace glyph_mask_detail

bool& detail::glyphMasksEnabled() {
  static thread_local bool on = true;
  return on;
}

long& detail::glyphMaskPassesTaken() {
  static thread_local long n = 0;
  return n;
}

long& detail::glyphMasksRendered() {
  static thread_local long n = 0;
  return n;
}

bool detail::paintGlyphMasks(cairo_t* c, PangoLayout* layout, bool stroke) {
  return glyph_mask_detail::paintLayout(c, layout, stroke);
}

}  // namespace engine::gfx
