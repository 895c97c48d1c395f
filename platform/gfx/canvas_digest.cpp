#include "platform/gfx/detail/canvas_digest.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/text.h"

namespace engine::gfx::detail {

void fold(FrameDigest& d, Offset o) {
  d.add(o.x);
  d.add(o.y);
}

void fold(FrameDigest& d, const Rect& r) {
  d.add(r.left);
  d.add(r.top);
  d.add(r.right);
  d.add(r.bottom);
}

void fold(FrameDigest& d, const RRect& r) {
  fold(d, r.rect);
  for (const Radius& c : {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft}) {
    d.add(c.x);
    d.add(c.y);
  }
}

void fold(FrameDigest& d, const Matrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) d.add(v);
}

void fold(FrameDigest& d, Color c) { d.add(uint64_t(c.value)); }

void fold(FrameDigest& d, const Image& image) {
  // The id names the pixels' owner for the process's life; the generation
  // moves with every write into them.
  if (!image) {
    d.add(uint64_t(0));
    return;
  }
  d.add(image.uniqueId());
  d.add(image.generation());
}

void fold(FrameDigest& d, const Path& p) {
  d.add(uint64_t(p.verbs().size()));
  for (Path::Verb v : p.verbs()) d.add(uint64_t(v));
  for (Offset o : p.points()) fold(d, o);
  fold(d, p.fillType);
}

namespace {

void foldColorFilter(FrameDigest& d, const ColorFilter& f) {
  fold(d, f.kind);
  for (float v : f.m) d.add(double(v));
  fold(d, f.color);
  fold(d, f.blendMode);
}

void foldShader(FrameDigest& d, const Shader& s) {
  fold(d, s.kind);
  fold(d, s.p0);
  fold(d, s.p1);
  d.add(s.radius);
  d.add(s.startAngle);
  d.add(s.endAngle);
  d.add(uint64_t(s.colors.size()));
  for (Color c : s.colors) fold(d, c);
  d.add(uint64_t(s.stops.size()));
  for (double v : s.stops) d.add(v);
  fold(d, s.tileX);
  fold(d, s.tileY);
  fold(d, s.matrix);
  fold(d, s.image);
  fold(d, s.quality);
}

void foldImageFilter(FrameDigest& d, const ImageFilter* f) {
  if (!f) {
    d.add(uint64_t(0));
    return;
  }
  fold(d, f->kind);
  d.add(f->sigmaX);
  d.add(f->sigmaY);
  fold(d, f->tile);
  foldColorFilter(d, f->color);
  foldImageFilter(d, f->outer.get());
  foldImageFilter(d, f->inner.get());
  d.add(f->time);
  d.add(f->strength);
  d.add(f->amplitude);
  d.add(f->wavelength);
}

}  // namespace

void fold(FrameDigest& d, const Paint& p) {
  fold(d, p.color);
  fold(d, p.style);
  d.add(p.strokeWidth);
  fold(d, p.strokeCap);
  fold(d, p.strokeJoin);
  d.add(p.strokeMiterLimit);
  fold(d, p.blendMode);
  d.add(p.antiAlias);
  fold(d, p.filterQuality);
  d.add(p.shader != nullptr);
  if (p.shader) foldShader(d, *p.shader);
  d.add(p.colorFilter.has_value());
  if (p.colorFilter) foldColorFilter(d, *p.colorFilter);
  foldImageFilter(d, p.imageFilter.get());
  d.add(p.maskFilter.has_value());
  if (p.maskFilter) d.add(p.maskFilter->sigma);
  d.add(uint64_t(p.dashes.size()));
  for (double v : p.dashes) d.add(v);
  d.add(p.dashOffset);
}

void fold(FrameDigest& d, const Vertices& v) {
  fold(d, v.mode);
  d.add(uint64_t(v.positions.size()));
  for (float f : v.positions) d.add(double(f));
  d.add(uint64_t(v.colors.size()));
  for (uint32_t c : v.colors) d.add(uint64_t(c));
  d.add(uint64_t(v.indices.size()));
  for (uint16_t i : v.indices) d.add(uint64_t(i));
}

void fold(FrameDigest& d, const RSTransform& t) {
  for (double v : {t.scos, t.ssin, t.tx, t.ty}) d.add(v);
}

}  // namespace engine::gfx::detail

namespace engine::gfx {

DevRect Canvas::Impl::digestShapeBounds(const Rect& local, const Paint& p, bool stroke) const {
  if (isUnbounded(p.blendMode) || !finiteRect(local)) return st().clip;
  Geometry g;
  g.kind = stroke ? Geometry::Kind::stroke : Geometry::Kind::fill;
  g.localBounds = local;
  const double spread =
      ((p.maskFilter ? 3 * p.maskFilter->sigma : 0) + (p.imageFilter ? p.imageFilter->outset() : 0)) * deviceScale();
  const int outset = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin))))
                                           : kMaxFilterMargin;
  // One pixel more than the raster draw's own bounds: anti-aliasing.
  return deviceBounds(g, p, outset + 1);
}

void Canvas::Impl::listDigestCall(std::vector<DigestCall>& calls, uint64_t hash, const DevRect& bounds,
                                  bool fresh) const {
  DevRect b = bounds.intersect(st().clip);
  if (b.empty()) return;
  // A blurred layer spreads each pixel over its neighbours, past the clip
  // inside it; the clip it composites under is the root's at the widest.
  if (st().digestSpread > 0) b = b.inflate(st().digestSpread).intersect(states.front().clip);
  calls.push_back({hash, b.x0, b.y0, b.x1, b.y1, fresh});
}

void Canvas::digestChange(uint64_t content, std::span<const Rect> changed) {
  if (_impl->muted || !_impl->digest) return;
  FrameDigest call;
  call.add(_impl->st().digestState);
  call.add(content);
  _impl->digest->add(call.value());
  std::vector<DigestCall>* calls = _impl->digest->trackedCalls();
  if (!calls) return;
  for (const Rect& r : changed) {
    const DevRect b = finiteRect(r) ? DevRect::roundOut(_impl->st().m.mapRect(r)) : _impl->st().clip;
    _impl->listDigestCall(*calls, call.value(), b, true);
  }
}

void Canvas::Impl::noteRecordedBounds(const DevRect& bounds) {
  DevRect b = bounds.intersect(st().clip);
  if (b.empty()) return;
  if (st().digestSpread > 0) b = b.inflate(st().digestSpread).intersect(states.front().clip);
  recordedBounds = !recordedBounds ? b
                                   : DevRect{std::min(recordedBounds->x0, b.x0), std::min(recordedBounds->y0, b.y0),
                                             std::max(recordedBounds->x1, b.x1), std::max(recordedBounds->y1, b.y1)};
}

DevRect Canvas::Impl::digestTextBounds(const TextLayout& layout, Offset offset, const Paint* foreground) const {
  // Glyphs overhang their lines, and shadows and glows reach further: a
  // line's height and more on every side.
  const double w = std::max(layout.width(), layout.longestLine()), h = layout.height();
  const Rect box = Rect::fromLTWH(offset.x, offset.y, w, h).inflate(h + 32);
  return digestShapeBounds(box, foreground ? *foreground : Paint(), false);
}

DevRect Canvas::Impl::digestPictureBounds(const Picture& picture) const {
  const auto& drawn = picture.cullRect();
  if (!drawn || !finiteRect(*drawn)) return st().clip;
  if (drawn->isEmpty()) return {};
  return DevRect::roundOut(st().m.mapRect(*drawn)).inflate(1);
}

void Canvas::Impl::digestAtlas(const Image& atlas, std::span<const RSTransform> transforms,
                               std::span<const Rect> sources, std::span<const Color> colors, BlendMode colorMode,
                               const Rect* cullRect, const Paint& p) {
  const size_t n = std::min(transforms.size(), sources.size());
  const std::optional<Rect> cull = cullRect ? std::optional<Rect>(*cullRect) : std::nullopt;
  const auto spriteRect = [&](size_t i) {
    // The sprite's corners where its transform puts them.
    const RSTransform& t = transforms[i];
    const double w = sources[i].width(), h = sources[i].height();
    Rect r{1e300, 1e300, -1e300, -1e300};
    for (auto [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
      const double x = t.scos * u - t.ssin * v + t.tx, y = t.ssin * u + t.scos * v + t.ty;
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    }
    return r;
  };
  FrameDigest whole;
  whole.add(st().digestState);
  detail::foldAll(whole, detail::DigestOp::atlas, atlas, transforms.first(n), sources.first(n), colors, colorMode,
                  cull, p, st().m);
  digest->add(whole.value());
  std::vector<DigestCall>* calls = digest->trackedCalls();
  if (!calls || n == 0) return;
  // A filter or a colour filter acts on the batch as one layer, and an
  // unbounded mode reaches past the sprites: then the batch is one call.
  if (p.colorFilter || p.imageFilter || p.maskFilter || isUnbounded(p.blendMode)) {
    Rect all = spriteRect(0);
    for (size_t i = 1; i < n; ++i) all = all.expandToInclude(spriteRect(i));
    listDigestCall(*calls, whole.value(), digestShapeBounds(all, p, false));
    return;
  }
  // Sprites land one after another, each only on its own pixels: a pixel
  // no changed sprite covers is reached by the same sprites in the same
  // order. Each sprite's fold names the whole batch's settings as well.
  FrameDigest shared;
  shared.add(st().digestState);
  const bool hasColors = colors.size() >= n;
  detail::foldAll(shared, detail::DigestOp::atlas, atlas, colorMode, hasColors, cull, p, st().m);
  for (size_t i = 0; i < n; ++i) {
    FrameDigest one;
    one.add(shared.value());
    detail::foldAll(one, transforms[i], sources[i]);
    if (hasColors) detail::fold(one, colors[i]);
    listDigestCall(*calls, one.value(), digestShapeBounds(spriteRect(i), p, false));
  }
}

// Composited, a layer's pixel lands on its own pixel through its mode and
// colour filter, so the calls inside keep their own bounds; its filter's
// blur spreads them further. The layer itself is listed over the area it
// composites: a change of its paint changes all of that.
void Canvas::Impl::digestOpenLayer(const std::optional<Rect>& bounds, const Paint& p) {
  DevRect area = st().clip;
  const double spread =
      ((p.imageFilter ? p.imageFilter->outset() : 0) + (p.maskFilter ? 3 * p.maskFilter->sigma : 0)) * deviceScale();
  const int grow = std::isfinite(spread) ? int(std::ceil(std::clamp(spread, 0.0, double(kMaxFilterMargin))))
                                         : kMaxFilterMargin;
  if (bounds && finiteRect(*bounds))
    area = area.intersect(DevRect::roundOut(st().m.mapRect(*bounds)).inflate(grow + 1)).intersect(st().clip);
  if (digest) {
    digestStateChange([&](FrameDigest& f) { detail::foldAll(f, detail::DigestOp::saveLayer, bounds, p, st().m); });
    if (std::vector<DigestCall>* calls = digest->trackedCalls()) {
      DevRect b = area;
      if (st().digestSpread > 0) b = b.inflate(st().digestSpread).intersect(states.front().clip);
      if (!b.empty()) calls->push_back({st().digestState, b.x0, b.y0, b.x1, b.y1});
    }
  } else if (recording && (p.blendMode != BlendMode::srcOver || p.colorFilter)) {
    // Its mode or filter may change pixels where nothing inside is drawn.
    noteRecordedBounds(area);
  }
  st().digestSpread += grow > 0 ? grow + 1 : 0;
}

}  // namespace engine::gfx
