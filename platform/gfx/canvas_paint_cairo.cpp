// How a paint reads in Cairo's terms: blend modes as operators, shaders as
// patterns (with a mesh fan for the sweep Cairo lacks), stroke settings, and
// the image filters run over a layer's pixels before it is composited.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/detail/pixels.h"

namespace engine::gfx {

using namespace detail;

// Works on s in place, except that a wide blur may swap it for a smaller surface. s, owned and
// factor therefore describe the current surface together: after the call the caller must use all
// three as updated, release s when owned is true, and scale it up by factor when compositing.
void Canvas::Impl::applyImageFilter(const ImageFilter& f, cairo_surface_t*& s, bool& owned, const DevRect& rect,
                                    int& factor, double scale) {
  switch (f.kind) {
    case ImageFilter::Kind::compose:
      // Inner runs first, so outer receives whatever surface, ownership and factor it left behind.
      // A null side is skipped, leaving the other to work alone.
      if (f.inner) applyImageFilter(*f.inner, s, owned, rect, factor, scale);
      if (f.outer) applyImageFilter(*f.outer, s, owned, rect, factor, scale);
      return;
    case ImageFilter::Kind::color:
      // Cairo must finish pending drawing before the pixels are touched directly, and must be told
      // afterwards that they changed; the other filters keep the same order.
      cairo_surface_flush(s);
      applyColorFilter(pixelsOf(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                       strideWordsOf(s), f.color);
      cairo_surface_mark_dirty(s);
      return;
    case ImageFilter::Kind::shimmer: {
      cairo_surface_flush(s);
      // Anchored to the device's rows, so the ripples stay put as layers
      // come and go; a reduced surface ripples at its own scale.
      static thread_local ShimmerScratch scratch;
      // Lengths given in device pixels shrink with the surface: at factor 4 a layer starting at
      // device row 100 starts at reduced row 25, and a wavelength of 40 becomes 10 rows, which is
      // 40 again once scaled up.
      shimmerRows(pixelsOf(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), strideWordsOf(s),
                  rect.y0 / factor, f.time, f.strength, f.amplitude / factor, f.wavelength / factor, scratch);
      cairo_surface_mark_dirty(s);
      return;
    }
    case ImageFilter::Kind::blur: {
      double sx = f.sigmaX * scale, sy = f.sigmaY * scale;
      // Returns only when neither axis has a visible blur; s, owned and factor stay as they were.
      if (sx <= 0.2 && sy <= 0.2) return;
      cairo_surface_flush(s);
      // Wide blurs run at half or quarter resolution and are scaled back up
      // when composited: the result is indistinguishable and far cheaper.
      if (factor == 1) {
        // The narrower blur sets the reduction, with 1e9 standing in for an axis that hardly
        // blurs. Sigmas of 12 and 5 give 5, hence half resolution. A surface already reduced by an
        // earlier filter skips this and keeps its factor.
        double smin = std::min(sx > 0.2 ? sx : 1e9, sy > 0.2 ? sy : 1e9);
        int want = smin >= 8 ? 4 : smin >= 4 ? 2 : 1;
        if (want > 1) {
          int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
          // Sizes round up so the last partial block keeps a pixel: a width of 101 at a quarter
          // becomes 26.
          cairo_surface_t* low = newSurface((w + want - 1) / want, (h + want - 1) / want);
          downsample(pixelsOf(s), w, h, strideWordsOf(s), want, pixelsOf(low), strideWordsOf(low));
          // Release only after downsample has read the old pixels, and only if they were ours; a
          // borrowed surface stays with its owner.
          if (owned) releaseSurface(s);
          s = low;
          owned = true;
          factor = want;
        }
      }
      // Sigmas follow the resolution: 12 device pixels at factor 4 is a sigma of 3 here.
      gaussianBlur(pixelsOf(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                   strideWordsOf(s), sx / factor, sy / factor);
      cairo_surface_mark_dirty(s);
      (void)rect;
      return;
    }
  }
}

// Where native comes back false, the returned operator is only a placeholder and the caller has to
// do the blending itself.
cairo_operator_t Canvas::Impl::toCairo(BlendMode m, bool& native) {
  native = true;
  switch (m) {
    case BlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::src: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::dst: return CAIRO_OPERATOR_DEST;
    case BlendMode::srcOver: return CAIRO_OPERATOR_OVER;
    case BlendMode::dstOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::srcIn: return CAIRO_OPERATOR_IN;
    case BlendMode::dstIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::srcOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::dstOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::srcATop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::dstATop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::xor_: return CAIRO_OPERATOR_XOR;
    case BlendMode::plus: return CAIRO_OPERATOR_ADD;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::colorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::colorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::hardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::softLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::modulate: break;
  }
  native = false;
  return CAIRO_OPERATOR_OVER;
}

// True for modes where a fully transparent source still changes the destination, so pixels outside
// the drawn shape are affected too. With srcIn, for instance, zero source gives zero result,
// whereas srcOver leaves the pixel alone.
bool Canvas::Impl::isUnbounded(BlendMode m) {
  switch (m) {
    case BlendMode::clear: case BlendMode::src: case BlendMode::srcIn: case BlendMode::dstIn:
    case BlendMode::srcOut: case BlendMode::dstATop: case BlendMode::modulate:
      return true;
    default:
      return false;
  }
}

cairo_filter_t Canvas::Impl::toCairo(FilterQuality q) {
  switch (q) {
    case FilterQuality::none: return CAIRO_FILTER_NEAREST;
    case FilterQuality::low: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
  }
}

static cairo_extend_t extendOf(TileMode t) {
  switch (t) {
    case TileMode::clamp: return CAIRO_EXTEND_PAD;
    case TileMode::repeated: return CAIRO_EXTEND_REPEAT;
    case TileMode::mirror: return CAIRO_EXTEND_REFLECT;
    case TileMode::decal: return CAIRO_EXTEND_NONE;
  }
  return CAIRO_EXTEND_PAD;
}

namespace {

// The gradient's colour at t in 0..1, straight alpha.
std::array<double, 4> sweepColorAt(const Shader& s, double t) {
  // Needs at least one colour: the first is read unconditionally and n - 1 would wrap at zero.
  const size_t n = s.colors.size();
  // Stops count only when there is one per colour. Otherwise colours are spaced evenly, three of
  // them at 0, 0.5 and 1.
  const bool useStops = s.stops.size() == n;
  auto stopAt = [&](size_t i) {
    double v = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
    // A NaN stop passes through clamp unchanged, so it is caught here and placed at 0.
    return std::isfinite(v) ? v : 0.0;
  };
  auto rgba = [](Color c) {
    return std::array<double, 4>{c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity()};
  };
  if (t <= stopAt(0)) return rgba(s.colors[0]);
  for (size_t i = 1; i < n; ++i) {
    const double a = stopAt(i - 1), b = stopAt(i);
    if (t <= b) {
      // Earlier tests have put t above a, so stops 0.2 and 0.6 with t at 0.3 give f = 0.25. Two
      // equal stops make a hard edge: t on the stop takes the earlier colour, anything above moves
      // on to the next segment.
      const double f = b > a ? (t - a) / (b - a) : 1.0;
      auto c0 = rgba(s.colors[i - 1]), c1 = rgba(s.colors[i]);
      return {c0[0] + (c1[0] - c0[0]) * f, c0[1] + (c1[1] - c0[1]) * f, c0[2] + (c1[2] - c0[2]) * f,
              c0[3] + (c1[3] - c0[3]) * f};
    }
  }
  return rgba(s.colors[n - 1]);
}

}  // namespace

// Cairo has no angular gradient: a fan of mesh patches around the centre,
// each a thin wedge whose two edges carry the colours at their angles. The
// fan reaches `reach` from the centre (in the shader's space): past what is
// drawn, and no further, as the rasteriser's work grows with the patches.
cairo_pattern_t* Canvas::Impl::makeSweepPattern(const Shader& s, double reach) {
  const double span = s.endAngle - s.startAngle;
  // Adding the values tests them together, since one NaN or infinity spoils the sum. The negated
  // comparison rejects a NaN span as well as one too small to divide by.
  if (s.colors.empty() || !std::isfinite(s.p0.x + s.p0.y + s.startAngle + s.endAngle) || !(std::fabs(span) > 1e-9))
    return cairo_pattern_create_rgba(0, 0, 0, 0);
  const double kReach = std::isfinite(reach) && reach > 0 ? std::min(reach, 1e5) : 1e5;
  // The wedges cover the whole circle whatever the sweep's span, 2.8125 degrees each; the tile
  // mode colours those outside it.
  constexpr int kWedges = 128;
  const double full = 2 * std::numbers::pi;
  cairo_pattern_t* pat = cairo_pattern_create_mesh();
  for (int i = 0; i < kWedges; ++i) {
    const double a0 = full * i / kWedges, a1 = full * (i + 1) / kWedges;
    // Where around the sweep each edge lies, as 0..1 of the gradient.
    auto fraction = [&](double a) {
      // For a sweep from 0 to pi, an edge at 5/4 pi gives t = 1.25: repeated reads 0.25, mirror
      // 0.75, clamp 1, and decal returns -1 as the mark for transparent.
      double t = (a - s.startAngle) / span;
      if (s.tileX == TileMode::repeated) t -= std::floor(t);
      else if (s.tileX == TileMode::mirror) { t = std::fmod(std::fabs(t), 2.0); if (t > 1) t = 2 - t; }
      else if (t < 0 || t > 1) {
        if (s.tileX == TileMode::decal) return -1.0;
        t = std::clamp(t, 0.0, 1.0);
      }
      return t;
    };
    double t0 = fraction(a0), t1 = fraction(a1);
    // A wedge across the wrap-around seam takes the colour of its start.
    if (t0 >= 0 && t1 >= 0 && std::fabs(t1 - t0) > 0.5) t1 = t0;
    auto c0 = t0 < 0 ? std::array<double, 4>{0, 0, 0, 0} : sweepColorAt(s, t0);
    auto c1 = t1 < 0 ? std::array<double, 4>{0, 0, 0, 0} : sweepColorAt(s, t1);
    cairo_mesh_pattern_begin_patch(pat);
    cairo_mesh_pattern_move_to(pat, s.p0.x, s.p0.y);
    cairo_mesh_pattern_line_to(pat, s.p0.x + kReach * std::cos(a0), s.p0.y + kReach * std::sin(a0));
    cairo_mesh_pattern_line_to(pat, s.p0.x + kReach * std::cos(a1), s.p0.y + kReach * std::sin(a1));
    cairo_mesh_pattern_line_to(pat, s.p0.x, s.p0.y);
    // Corners follow the path's points: 0 and 3 both sit at the centre, 1 and 2 on the rim.
    // Pairing 0 with 1 and 2 with 3 keeps the colour constant along each radius.
    cairo_mesh_pattern_set_corner_color_rgba(pat, 0, c0[0], c0[1], c0[2], c0[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 1, c0[0], c0[1], c0[2], c0[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 2, c1[0], c1[1], c1[2], c1[3]);
    cairo_mesh_pattern_set_corner_color_rgba(pat, 3, c1[0], c1[1], c1[2], c1[3]);
    cairo_mesh_pattern_end_patch(pat);
  }
  return pat;
}

// Every path returns a pattern the caller must destroy; unusable shaders yield a transparent one
// rather than null.
cairo_pattern_t* Canvas::Impl::makePattern(const Shader& s, double sweepReach) {
  cairo_pattern_t* pat = nullptr;
  if (s.kind == Shader::Kind::image) {
    cairo_surface_t* surf = surfaceOf(s.image);
    if (!surf) return cairo_pattern_create_rgba(0, 0, 0, 0);
    pat = cairo_pattern_create_for_surface(surf);
    cairo_pattern_set_filter(pat, toCairo(s.quality));
    // A Cairo pattern has a single extend mode for both axes, and tileX supplies it.
    cairo_pattern_set_extend(pat, extendOf(s.tileX));
  } else if (s.kind == Shader::Kind::sweep) {
    pat = makeSweepPattern(s, sweepReach);
  } else {
    const bool ok = std::isfinite(s.p0.x + s.p0.y + s.p1.x + s.p1.y + s.radius);
    if (s.colors.empty() || !ok) return cairo_pattern_create_rgba(0, 0, 0, 0);
    // Any remaining kind is drawn as radial, growing from a zero circle at p0; the tiny minimum
    // radius keeps the two circles from coinciding.
    if (s.kind == Shader::Kind::linear) pat = cairo_pattern_create_linear(s.p0.x, s.p0.y, s.p1.x, s.p1.y);
    else pat = cairo_pattern_create_radial(s.p0.x, s.p0.y, 0, s.p0.x, s.p0.y, std::max(s.radius, 1e-6));
    size_t n = s.colors.size();
    bool useStops = s.stops.size() == n;
    for (size_t i = 0; i < n; ++i) {
      // Same placement rule as stopAt in sweepColorAt; change both together or sweeps and other
      // gradients will disagree.
      double t = useStops ? std::clamp(s.stops[i], 0.0, 1.0) : (n == 1 ? 0.0 : double(i) / double(n - 1));
      if (!std::isfinite(t)) t = 0;
      Color c = s.colors[i];
      cairo_pattern_add_color_stop_rgba(pat, t, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
    }
    cairo_pattern_set_extend(pat, extendOf(s.tileX));
  }
  Matrix inv;
  // Cairo's pattern matrix maps user space to pattern space, the reverse of the shader's, hence
  // the inverse: under a doubling matrix, user x = 10 reads pattern x = 5. A matrix that cannot be
  // inverted is ignored.
  if (!(s.matrix == Matrix::identity()) && s.matrix.invert(inv)) {
    cairo_matrix_t cm{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
    cairo_pattern_set_matrix(pat, &cm);
  }
  return pat;
}

void Canvas::Impl::setSource(cairo_t* c, const Paint& p) {
  if (p.shader) {
    // This stands when the shader's matrix has no inverse, so the fan is then as large as
    // makeSweepPattern allows.
    double reach = 1e5;
    if (p.shader->kind == Shader::Kind::sweep) {
      // The clip, in user space, bounds whatever this source paints; its
      // corners in the shader's own space bound how far the fan must reach.
      double x0, y0, x1, y1;
      // The extents depend on the context's current transform and clip, so both must be set for
      // the draw before this is called.
      cairo_clip_extents(c, &x0, &y0, &x1, &y1);
      Matrix toShader;
      const bool plain = p.shader->matrix == Matrix::identity();
      if (plain || p.shader->matrix.invert(toShader)) {
        reach = 0;
        for (const Offset q : {Offset{x0, y0}, Offset{x1, y0}, Offset{x0, y1}, Offset{x1, y1}}) {
          const Offset at = plain ? q : toShader.apply(q);
          // The farthest point of a rectangle from any centre is a corner, and an affine map
          // preserves that, so four distances are enough.
          reach = std::max(reach, std::hypot(at.x - p.shader->p0.x, at.y - p.shader->p0.y));
        }
        // The wedges' straight outer edges dip slightly inside the circle, which the margin
        // covers: 100 becomes 107. It also keeps reach above zero, which makeSweepPattern would
        // replace with its maximum.
        reach = reach * 1.05 + 2;
      }
    }
    cairo_pattern_t* pat = makePattern(*p.shader, reach);
    cairo_set_source(c, pat);
    // The context holds its own reference, so this drops only the one makePattern returned.
    cairo_pattern_destroy(pat);
  } else {
    Color col = p.color;
    cairo_set_source_rgba(c, col.red() / 255.0, col.green() / 255.0, col.blue() / 255.0, col.opacity());
  }
}

void Canvas::Impl::applyStroke(cairo_t* c, const Paint& p) {
  double w = p.strokeWidth;
  // Zero, negative and NaN widths all become hairlines.
  if (!(w > 0)) {
    double dx = 1, dy = 0;
    // Line widths are in user units, so the transform must already be in place: at a scale of 4
    // the width becomes 0.25. The device's x direction alone is measured.
    cairo_device_to_user_distance(c, &dx, &dy);
    w = std::hypot(dx, dy);  // hairline: one device pixel
  }
  cairo_set_line_width(c, w);
  cairo_set_line_cap(c, p.strokeCap == StrokeCap::round    ? CAIRO_LINE_CAP_ROUND
                        : p.strokeCap == StrokeCap::square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, p.strokeJoin == StrokeJoin::round   ? CAIRO_LINE_JOIN_ROUND
                         : p.strokeJoin == StrokeJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(c, std::max(1.0, p.strokeMiterLimit));
  // Cairo puts the context into an error state on negative or all-zero dashes, so one bad entry
  // discards the whole list and the line is drawn solid.
  bool dashOk = !p.dashes.empty();
  double sum = 0;
  for (double d : p.dashes) {
    if (!(d >= 0) || !std::isfinite(d)) dashOk = false;
    sum += d;
  }
  // Both branches set the dash, so a pattern left on the context by an earlier stroke cannot carry
  // over.
  if (dashOk && sum > 0) cairo_set_dash(c, p.dashes.data(), int(p.dashes.size()), p.dashOffset);
  else cairo_set_dash(c, nullptr, 0, 0);
}


}  // namespace engine::gfx
