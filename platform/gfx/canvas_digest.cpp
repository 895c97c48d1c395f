#include "platform/gfx/detail/canvas_digest.h"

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
