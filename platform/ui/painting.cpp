#include "platform/ui/painting.h"

#include <algorithm>

#include "platform/gfx/paint.h"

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

void BoxDecoration::paint(gfx::Canvas& canvas, const Rect& r) const {
  for (const auto& s : shadows) {
    gfx::Paint p = gfx::Paint::fill(s.color);
    if (s.blurRadius > 0) p.maskFilter = gfx::MaskFilter::blur(gfx::blurRadiusToSigma(s.blurRadius));
    Rect sr{r.left + s.offset.x - s.spreadRadius, r.top + s.offset.y - s.spreadRadius,
            r.right + s.offset.x + s.spreadRadius, r.bottom + s.offset.y + s.spreadRadius};
    canvas.drawRRect(shape(sr), p);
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

void RenderDecoratedBox::paint(PaintContext& ctx, Offset origin) {
  Rect r = Rect::fromLTWH(origin.x, origin.y, size().width, size().height);
  if (!foreground) decoration.paint(ctx.canvas, r);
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
  ctx.canvas.saveLayer(std::nullopt, p);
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
  ctx.canvas.clipRect(gfx::Rect::fromLTWH(0, 0, size().width, size().height));
  ctx.canvas.transform(_transform);
  ch->paint(ctx, {0, 0});
  ctx.canvas.restore();
}

// ---------------------------------------------------------------- custom paint

Size RenderCustomPaint::performLayout(const Constraints& c) {
  if (auto* ch = child()) {
    ch->offset = {};
    return ch->layout(c);
  }
  return c.constrain(preferredSize);
}

void RenderCustomPaint::paint(PaintContext& ctx, Offset at) {
  if (painter) {
    ctx.canvas.save();
    ctx.canvas.translate(at.x, at.y);
    painter->paint(ctx.canvas, size());
    ctx.canvas.restore();
  }
  paintChildren(ctx, at);
  if (foregroundPainter) {
    ctx.canvas.save();
    ctx.canvas.translate(at.x, at.y);
    foregroundPainter->paint(ctx.canvas, size());
    ctx.canvas.restore();
  }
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

void RenderImage::paint(PaintContext& ctx, Offset at) {
  if (!image || opacity <= 0) return;
  gfx::IRect src = source.value_or(gfx::IRect{0, 0, image.width(), image.height()});
  Size inner{double(src.width), double(src.height)};
  Offset k = fitScale(fit, inner, size());
  Size drawn{inner.width * k.x, inner.height * k.y};
  Offset o = alignment.along(size(), drawn);
  gfx::Paint p;
  p.color = Color::black().withOpacity(opacity);
  p.filterQuality = quality;
  // Unsmoothed images are pixel art: hard edges, and the canvas's direct
  // blit instead of a Cairo pattern draw (icons fill whole screens).
  p.antiAlias = quality != gfx::FilterQuality::none;
  bool clip = drawn.width > size().width + 0.5 || drawn.height > size().height + 0.5;
  if (clip) {
    ctx.canvas.save();
    ctx.canvas.clipRect(gfx::Rect::fromLTWH(at.x, at.y, size().width, size().height));
  }
  ctx.canvas.drawImageRect(image, gfx::Rect::fromLTWH(src.left, src.top, src.width, src.height),
                           gfx::Rect::fromLTWH(at.x + o.x, at.y + o.y, drawn.width, drawn.height), p);
  if (clip) ctx.canvas.restore();
}

}  // namespace engine::ui
