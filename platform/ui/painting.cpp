#include "platform/ui/painting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gfx/paint.h"
#include "platform/ui/detail/cover_bands.h"

namespace engine::ui {


namespace {
gfx::Offset pointIn(const Rect& r, Alignment a) {
  return {r.left + (a.x + 1) / 2 * r.width(), r.top + (a.y + 1) / 2 * r.height()};
}
}  // namespace

std::shared_ptr<const gfx::Shader> Gradient::shader(const Rect& r) const {
  if (kind == Kind::radial) {
    double rad = radius * std::min(r.width(), r.height());
    return gfx::Shader::radialGradient(pointIn(r, center), rad, colors, stops);
  }
  return gfx::Shader::linearGradient(pointIn(r, begin), pointIn(r, end), colors, stops);
}

gfx::RRect BoxDecoration::shape(const Rect& r) const {
  double radius = circle ? std::min(r.width(), r.height()) / 2 : borderRadius;
  return gfx::RRect::fromRectXY(r, radius, radius);
}

double BoxDecoration::shadowReach() const {
  // The blur spreads 3 sigma and a device pixel of smoothing; 2 covers that
  // pixel at any scale down to one half.
  double reach = 0;
  for (const auto& s : shadows)
    reach = std::max(reach, 3 * gfx::blurRadiusToSigma(s.blurRadius) + s.spreadRadius +
                                std::max(std::abs(s.offset.x), std::abs(s.offset.y)) + 2);
  return reach;
}

namespace {

// The part of an opaque box `r` that its own fill covers whole, in whole
// device pixels: nothing drawn under it there can show. None when the
// canvas turns or shrinks the box below half a pixel per unit.
std::optional<Rect> coveredInside(const gfx::Canvas& canvas, const Rect& r, double radius) {
  const gfx::Matrix m = canvas.getTransform();
  if (m.b != 0 || m.c != 0 || !(m.a >= 0.5) || !(m.d >= 0.5)) return std::nullopt;
  // A rounded corner leaves the box's corner square of 0.3 radius (1 - 1/sqrt 2)
  // uncovered; two units more keep off the smoothed edge at any scale allowed.
  const Rect in = r.deflate(0.3 * radius + 2);
  if (!(in.width() > 0) || !(in.height() > 0)) return std::nullopt;
  const Rect dev = m.mapRect(in);
  const Rect whole{std::ceil(dev.left), std::ceil(dev.top), std::floor(dev.right), std::floor(dev.bottom)};
  if (!(whole.width() > 0) || !(whole.height() > 0)) return std::nullopt;
  return whole;
}

// Whether the decoration's fill leaves no pixel of its shape translucent.
bool fillsOpaque(const BoxDecoration& d) {
  const auto opaque = [](Color c) { return c.alpha() == 255; };
  return !d.circle && (d.gradient ? !d.gradient->colors.empty() &&
                                        std::all_of(d.gradient->colors.begin(), d.gradient->colors.end(), opaque)
                                  : d.color && opaque(*d.color));
}

}  // namespace

namespace detail {

void drawAroundInside(gfx::Canvas& canvas, const gfx::Matrix& m, const Rect& outer, const Rect& inside,
                      const std::function<void()>& draw) {
  const Rect bands[4] = {{outer.left, outer.top, outer.right, inside.top},
                         {outer.left, inside.bottom, outer.right, outer.bottom},
                         {outer.left, inside.top, inside.left, inside.bottom},
                         {inside.right, inside.top, outer.right, inside.bottom}};
  for (const Rect& band : bands) {
    if (!(band.width() > 0) || !(band.height() > 0)) continue;
    canvas.save();
    canvas.setTransform(gfx::Matrix::identity());
    canvas.clipRect(band);
    canvas.setTransform(m);
    draw();
    canvas.restore();
  }
}

}  // namespace detail

void BoxDecoration::paint(gfx::Canvas& canvas, const Rect& r) const {
  // Under an opaque fill a shadow shows only around the box: it is drawn in
  // four bands about the covered inside, so its blurred picture is blended
  // over a ring instead of the whole card. The pixels are the same.
  const bool opaqueFill = fillsOpaque(*this);
  const std::optional<Rect> covered =
      opaqueFill && !shadows.empty() && !canvas.isRecording() ? coveredInside(canvas, r, borderRadius) : std::nullopt;
  for (const auto& s : shadows) {
    gfx::Paint p = gfx::Paint::fill(s.color);
    if (s.blurRadius > 0) p.maskFilter = gfx::MaskFilter::blur(gfx::blurRadiusToSigma(s.blurRadius));
    Rect sr{r.left + s.offset.x - s.spreadRadius, r.top + s.offset.y - s.spreadRadius,
            r.right + s.offset.x + s.spreadRadius, r.bottom + s.offset.y + s.spreadRadius};
    const gfx::Matrix m = canvas.getTransform();
    const double spread = 3 * gfx::blurRadiusToSigma(s.blurRadius) * std::max(m.a, m.d);
    const Rect reach = m.mapRect(sr).inflate(spread + 4);
    // Bands pay off only for a blur the canvas keeps whole (within its
    // margin and size bounds): any other would be blurred once a band.
    if (!covered || s.blurRadius <= 0 || spread > 200 || reach.width() * reach.height() > 1e6) {
      canvas.drawRRect(shape(sr), p);
      continue;
    }
    const Rect o{std::floor(reach.left), std::floor(reach.top), std::ceil(reach.right), std::ceil(reach.bottom)};
    detail::drawAroundInside(canvas, m, o, *covered, [&] { canvas.drawRRect(shape(sr), p); });
  }
  if (color || gradient) {
    gfx::Paint p = gfx::Paint::fill(color.value_or(Color::black()));
    if (gradient && gradient->colors.size() >= 2) {
      p.shader = gradient->shader(r);
      p.color = Color::black();
    } else if (gradient && gradient->colors.size() == 1) {
      p.color = gradient->colors.front();
    }
    if (borderRadius > 0 || circle) canvas.drawRRect(shape(r), p); else canvas.drawRect(r, p);
  }
  if (border.width > 0 && border.color.alpha() > 0) {
    double h = border.width / 2;
    Rect in{r.left + h, r.top + h, r.right - h, r.bottom - h};
    gfx::Paint p = gfx::Paint::stroke(border.color, border.width);
    double radius = circle ? std::min(in.width(), in.height()) / 2 : std::max(0.0, borderRadius - h);
    canvas.drawRRect(gfx::RRect::fromRectXY(in, radius, radius), p);
  }
}

std::optional<Rect> RenderDecoratedBox::opaqueCover(const gfx::Canvas& canvas, Offset origin) const {
  if (foreground || !fillsOpaque(decoration)) return std::nullopt;
  return coveredInside(canvas, Rect::fromLTWH(origin.x, origin.y, size().width, size().height),
                       decoration.borderRadius);
}

void RenderDecoratedBox::paintFillUnderChild(gfx::Canvas& canvas, const Rect& r, Offset origin) const {
  // A flat fill whose child first paints an opaque box over it (a page's
  // backdrop under a full-window stage) is painted only around that box:
  // nothing between them can show what lies under the box.
  const BoxDecoration& d = decoration;
  const gfx::Matrix m = canvas.getTransform();
  // A recording may be replayed under another clip; a muted walk paints nothing.
  if (!paintsAFlatFill() || children().size() != 1 || canvas.isRecording() || canvas.muted() || m.b != 0 || m.c != 0)
    return d.paint(canvas, r);
  const Rect fill = m.mapRect(r);
  if (!detail::onWholePixels(fill)) return d.paint(canvas, r);
  const RenderBox* kid = children().front();
  Offset at = origin + kid->offset;
  const RenderDecoratedBox* cover = detail::firstPaintedDecoratedBox(kid, at, true);
  const std::optional<Rect> hole = cover ? cover->opaqueCover(canvas, at) : std::nullopt;
  const Rect in = hole ? hole->intersect(fill) : Rect{};
  if (!(in.width() > 0) || !(in.height() > 0)) return d.paint(canvas, r);
  detail::drawAroundInside(canvas, m, fill, in, [&] { d.paint(canvas, r); });
}

bool RenderDecoratedBox::paintsAFlatFill() const {
  const BoxDecoration& d = decoration;
  return !foreground && d.color && !d.gradient && !d.circle && d.borderRadius == 0 && d.shadows.empty() &&
         (d.border.width <= 0 || d.border.color.alpha() == 0);
}

void RenderDecoratedBox::paint(PaintContext& ctx, Offset origin) {
  Rect r = Rect::fromLTWH(origin.x, origin.y, size().width, size().height);
  if (ctx.blankFill == this) ctx.blankFill = nullptr;
  else if (!foreground) paintFillUnderChild(ctx.canvas, r, origin);
  paintChildren(ctx, origin);
  if (foreground) decoration.paint(ctx.canvas, r);
}

V container(ContainerOptions o, V child) {
  V v = std::move(child);
  if (o.alignment) v = align(*o.alignment, v);
  if (o.padding.horizontal() > 0 || o.padding.vertical() > 0) v = padding(o.padding, v);
  if (o.decoration || o.color) {
    BoxDecoration d = o.decoration.value_or(BoxDecoration{});
    if (o.color) d.color = o.color;
    v = decoratedBox(d, v);
  }
  Constraints c = o.constraints.value_or(Constraints{});
  if (!std::isnan(o.width)) c = Constraints::tightFor(o.width).enforce(c);
  if (!std::isnan(o.height)) c = Constraints{c.minWidth, c.maxWidth, o.height, o.height}.enforce(c);
  if (o.constraints || !std::isnan(o.width) || !std::isnan(o.height)) v = constrainedBox(c, v);
  if (o.margin.horizontal() > 0 || o.margin.vertical() > 0) v = padding(o.margin, v);
  return v ? v : constrainedBox(Constraints{}, nullptr);
}

// ---------------------------------------------------------------- clips

void RenderClip::paint(PaintContext& ctx, Offset origin) {
  Rect r = Rect::fromLTWH(origin.x, origin.y, size().width, size().height);
  ctx.canvas.save();
  switch (shape) {
    case ClipShape::rect: ctx.canvas.clipRect(r); break;
    case ClipShape::rrect: ctx.canvas.clipRRect(gfx::RRect::fromRectXY(r, radius, radius)); break;
    case ClipShape::oval: {
      gfx::Path p;
      p.addOval(r);
      ctx.canvas.clipPath(p);
      break;
    }
  }
  paintChildren(ctx, origin);
  ctx.canvas.restore();
}

bool RenderClip::hitTest(HitTestResult& r, Offset local) {
  if (shape == ClipShape::oval) {
    double rx = size().width / 2, ry = size().height / 2;
    if (rx <= 0 || ry <= 0) return false;
    double dx = (local.x - rx) / rx, dy = (local.y - ry) / ry;
    if (dx * dx + dy * dy > 1) return false;
  }
  return RenderBox::hitTest(r, local);
}

// ---------------------------------------------------------------- opacity, transform

void RenderOpacity::paint(PaintContext& ctx, Offset origin) {
  if (opacity <= 0) return;
  if (opacity >= 1) {
    paintChildren(ctx, origin);
    return;
  }
  gfx::Paint p;
  p.color = Color::black().withOpacity(opacity);
  // A layer as large as the clip costs a clear and a blend of the whole
  // clip for every faded tile of a grid: it covers only where the box paints.
  ctx.canvas.saveLayer(paintReach(origin, size()), p);
  paintChildren(ctx, origin);
  ctx.canvas.restore();
}

Matrix RenderTransform::effective() const {
  Offset o = origin.along(size(), {0, 0});
  return Matrix::translation(o.x, o.y) * transform * Matrix::translation(-o.x, -o.y);
}

Matrix RenderTransform::childTransform(const RenderBox& child) const {
  return effective() * Matrix::translation(child.offset.x, child.offset.y);
}

bool RenderTransform::hitTest(HitTestResult& r, Offset local) {
  if (!hitTestChildren(r, local)) return false;
  r.add(this);
  return true;
}

void RenderTransform::paint(PaintContext& ctx, Offset at) {
  ctx.canvas.save();
  ctx.canvas.translate(at.x, at.y);
  ctx.canvas.transform(effective());
  paintChildren(ctx, {0, 0});
  ctx.canvas.restore();
}

void RenderFittedBox::paint(PaintContext& ctx, Offset at) {
  auto* ch = child();
  if (!ch) return;
  ctx.canvas.save();
  ctx.canvas.translate(at.x, at.y);
  // Only a child that does not fit is cut; one that fits keeps what it paints
  // beyond its edges (a glow, a shadow).
  Rect placed = _transform.mapRect(Rect::fromLTWH(0, 0, ch->size().width, ch->size().height));
  const double slack = 0.5;
  if (placed.left < -slack || placed.top < -slack || placed.right > size().width + slack ||
      placed.bottom > size().height + slack)
    ctx.canvas.clipRect(gfx::Rect::fromLTWH(0, 0, size().width, size().height));
  ctx.canvas.transform(_transform);
  ch->paint(ctx, {0, 0});
  ctx.canvas.restore();
}

// ---------------------------------------------------------------- repaint boundary

void RenderRepaintBoundary::paint(PaintContext& ctx, Offset origin) {
  gfx::Canvas& canvas = ctx.canvas;
  if (backdrop && ctx.screen) ctx.screen->backdropReached(*this, canvas);
  const Matrix m = canvas.getTransform() * Matrix::translation(origin.x, origin.y);
  const double w = size().width, h = size().height;
  auto direct = [&] {
    paintChildren(ctx, origin);
    clearRasterDirty();
  };
  if (!raster || canvas.isRecording() || !m.isScaleTranslate() || !(w > 0) || !(h > 0)) return direct();
  // The raster covers whole device pixels; the box's own origin sits at a
  // fraction inside it, so a move by whole pixels keeps it usable.
  const double x0 = m.e - overflow * m.a, y0 = m.f - overflow * m.d;
  const double x1 = m.e + (w + overflow) * m.a, y1 = m.f + (h + overflow) * m.d;
  const double ix = std::floor(x0), iy = std::floor(y0);
  const double iw = std::ceil(x1) - ix, ih = std::ceil(y1) - iy;
  if (!(iw >= 1 && ih >= 1) || iw > 8192 || ih > 8192) return direct();
  const double fx = m.e - ix, fy = m.f - iy;
  const int rw = std::max(1, int(std::ceil(iw * resolution))), rh = std::max(1, int(std::ceil(ih * resolution)));
  auto fits = [&](const Raster& r) {
    auto same = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    return r.image && r.w == rw && r.h == rh && same(r.sx, m.a) && same(r.sy, m.d) && same(r.fx, fx) && same(r.fy, fy);
  };
  // The raster to show: the current one while nothing below changed, else
  // one kept for the same key, else a new painting of the subtree.
  int found = -1;
  if (!rasterDirty() && !_rasters.empty() && fits(_rasters.back()) && _rasters.back().key == cacheKey) {
    found = int(_rasters.size()) - 1;
  } else if (!cacheKey.empty()) {
    for (size_t i = 0; i < _rasters.size(); ++i)
      if (_rasters[i].key == cacheKey && fits(_rasters[i])) found = int(i);
  }
  if (found < 0) {
    Raster r{cacheKey, gfx::Image::create(rw, rh), m.a, m.d, fx, fy, rw, rh};
    {
      gfx::Canvas rc(r.image);
      rc.setTransform(Matrix{m.a * resolution, 0, 0, m.d * resolution, fx * resolution, fy * resolution});
      PaintContext inner{rc};
      paintChildren(inner, {0, 0});
    }
    ++_rasterPaints;
    if (cacheKey.empty()) _rasters.clear();
    _rasters.push_back(std::move(r));
    while (int(_rasters.size()) > keep) _rasters.erase(_rasters.begin());
  } else if (found != int(_rasters.size()) - 1) {
    Raster r = std::move(_rasters[size_t(found)]);
    _rasters.erase(_rasters.begin() + found);
    _rasters.push_back(std::move(r));
  }
  clearRasterDirty();
  canvas.save();
  gfx::Paint p;
  if (resolution < 1) {
    canvas.setTransform(Matrix{1 / resolution, 0, 0, 1 / resolution, ix, iy});
    p.filterQuality = gfx::FilterQuality::low;
    canvas.drawImage(_rasters.back().image, {0, 0}, p);
  } else {
    canvas.setTransform(Matrix::identity());
    // A copy at whole pixels: the canvas's direct blit, not a pattern draw.
    p.filterQuality = gfx::FilterQuality::none;
    p.antiAlias = false;
    canvas.drawImage(_rasters.back().image, {ix, iy}, p);
  }
  canvas.restore();
}

// ---------------------------------------------------------------- custom paint

Size RenderCustomPaint::performLayout(const Constraints& c) {
  if (auto* ch = child()) {
    ch->offset = {};
    return ch->layout(c);
  }
  return c.constrain(preferredSize);
}

void RenderCustomPaint::setPainters(std::shared_ptr<CustomPainter> p, std::shared_ptr<CustomPainter> fg) {
  Listenable* was = painter ? painter->repaint : nullptr;
  Listenable* wasFg = foregroundPainter ? foregroundPainter->repaint : nullptr;
  painter = std::move(p);
  foregroundPainter = std::move(fg);
  Listenable* now = painter ? painter->repaint : nullptr;
  Listenable* nowFg = foregroundPainter ? foregroundPainter->repaint : nullptr;
  if (now != was || !_repaint.source()) _repaint = Subscription(now, [this] { markNeedsPaint(); });
  if (nowFg != wasFg || !_foregroundRepaint.source())
    _foregroundRepaint = Subscription(nowFg, [this] { markNeedsPaint(); });
}

void RenderCustomPaint::collectDamage(std::vector<Rect>& out) const {
  if (painter) painter->damage(size(), out);
  if (foregroundPainter) foregroundPainter->damage(size(), out);
  if (!painter && !foregroundPainter) RenderBox::collectDamage(out);
}

double RenderCustomPaint::paintOverflow() const {
  return std::max(painter ? painter->overflow : 0.0, foregroundPainter ? foregroundPainter->overflow : 0.0);
}

void CustomPainter::paintAt(gfx::Canvas& canvas, Offset at, Size size) {
  canvas.save();
  canvas.translate(at.x, at.y);
  paint(canvas, size);
  canvas.restore();
}

void RenderCustomPaint::paint(PaintContext& ctx, Offset at) {
  if (painter) painter->paintAt(ctx.canvas, at, size());
  paintChildren(ctx, at);
  if (foregroundPainter) foregroundPainter->paintAt(ctx.canvas, at, size());
}

// ---------------------------------------------------------------- image

void ImageView::updateRenderBox(RenderBox& b) const {
  auto& r = static_cast<RenderImage&>(b);
  r.image = image;
  r.width = width;
  r.height = height;
  r.fit = fit;
  r.alignment = alignment;
  r.source = source;
  r.quality = quality;
  r.opacity = opacity;
}

Size RenderImage::performLayout(const Constraints& c) {
  double iw = source ? source->width : image ? image.width() : 0;
  double ih = source ? source->height : image ? image.height() : 0;
  double w = width, h = height;
  if (std::isnan(w) && std::isnan(h)) {
    w = iw;
    h = ih;
  } else if (std::isnan(w)) {
    w = ih > 0 ? h * iw / ih : 0;
  } else if (std::isnan(h)) {
    h = iw > 0 ? w * ih / iw : 0;
  }
  return c.constrain({w, h});
}

void paintImage(gfx::Canvas& canvas, Offset at, Size box, const gfx::Image& image, BoxFit fit, Alignment alignment,
                gfx::FilterQuality quality, const std::optional<gfx::IRect>& source, double opacity) {
  if (!image || opacity <= 0) return;
  gfx::IRect src = source.value_or(gfx::IRect{0, 0, image.width(), image.height()});
  Size inner{double(src.width), double(src.height)};
  Offset k = fitScale(fit, inner, box);
  Size drawn{inner.width * k.x, inner.height * k.y};
  Offset o = alignment.along(box, drawn);
  gfx::Paint p;
  p.color = Color::black().withOpacity(opacity);
  p.filterQuality = quality;
  // Unsmoothed images are pixel art: hard edges, and the canvas's direct
  // blit instead of a Cairo pattern draw (icons fill whole screens).
  p.antiAlias = quality != gfx::FilterQuality::none;
  bool clip = drawn.width > box.width + 0.5 || drawn.height > box.height + 0.5;
  if (clip) {
    canvas.save();
    canvas.clipRect(gfx::Rect::fromLTWH(at.x, at.y, box.width, box.height));
  }
  canvas.drawImageRect(image, gfx::Rect::fromLTWH(src.left, src.top, src.width, src.height),
                       gfx::Rect::fromLTWH(at.x + o.x, at.y + o.y, drawn.width, drawn.height), p);
  if (clip) canvas.restore();
}

void RenderImage::paint(PaintContext& ctx, Offset at) {
  paintImage(ctx.canvas, at, size(), image, fit, alignment, quality, source, opacity);
}

}  // namespace engine::ui
