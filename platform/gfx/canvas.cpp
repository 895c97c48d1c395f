// Canvas: public drawing calls. Each either records itself (recording
// canvas) or goes through the raster pipeline.
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "platform/embed/app_root.h"
#include "platform/gfx/detail/canvas_digest.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/image_data.h"
#include "platform/gfx/text.h"

namespace engine::gfx {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A draw uses its geometry before it returns, so a path that outlives the
// call is handed over by reference: the geometry's callback then fits in
// place and copies nothing.
Geometry borrowedShapeGeometry(const Path& path, const Paint& p) {
  // The geometry keeps a pointer and a reference to the caller's `path` and owns nothing, so that
  // path must stay alive and unchanged until the draw returns. `localBounds` is the bare outline;
  // a stroke's width is not added here.
  Geometry g;
  g.kind = p.style == PaintingStyle::stroke ? Geometry::Kind::stroke : Geometry::Kind::fill;
  g.localBounds = path.getBounds();
  g.evenOdd = path.fillType == PathFillType::evenOdd;
  g.path = [&path](cairo_t* c) { Canvas::Impl::appendPath(c, path); };
  g.shape = &path;
  return g;
}

// The paths of the simple shapes, one per nesting depth, kept between draws
// with their room: drawing a warm frame's rectangles and ovals allocates
// nothing.
class CanvasShapeScratch {
 public:
  // The depth is read before it is raised: the outermost scratch takes path 0, one made while it
  // lives takes path 1. The depth rises by one at a time, so one `emplace_back` is enough. The
  // path still holds the previous draw's outline, hence the reset.
  CanvasShapeScratch() : _depth(depth()++) {
    if (pool().size() <= _depth) pool().emplace_back();
    Path& p = pool()[_depth];
    p.reset();
    p.fillType = PathFillType::nonZero;
  }
  // Scratches must end in the reverse order of their making, which plain locals do by themselves.
  // Copying is deleted because a copy would lower the depth a second time and give a path still in
  // use to the next draw.
  ~CanvasShapeScratch() { --depth(); }
  CanvasShapeScratch(const CanvasShapeScratch&) = delete;
  CanvasShapeScratch& operator=(const CanvasShapeScratch&) = delete;
  Path& path() { return pool()[_depth]; }

 private:
  static size_t& depth() {
    // One depth and one pool a thread, so canvases on different threads share no path and need no
    // lock.
    static thread_local size_t d = 0;
    return d;
  }
  // A deque: growing it keeps the paths of outer draws where they are.
  static std::deque<Path>& pool() {
    static thread_local std::deque<Path> p;
    return p;
  }
  size_t _depth;
};
}  // namespace

Canvas::Canvas() : _impl(std::make_unique<Impl>()) {
  // A list that is not null is what makes this a recording canvas; the raster paths test for it
  // and stop.
  _impl->recording = std::make_shared<std::vector<Picture::Op>>();
  Impl::State s;
  // A recording has no target to take a clip from, so it starts with one that no ordinary picture
  // reaches. Its width, 200000000, still fits a 32-bit int.
  s.clip = {-100000000, -100000000, 100000000, 100000000};
  _impl->states.push_back(s);
}

Canvas::Canvas(FrameDigest& digest, int width, int height) : _impl(std::make_unique<Impl>()) {
  // A digest canvas gets a list too, so that the `recording` tests keep it off the raster code,
  // but `RECORD` leaves the list empty when a digest is set. The digest is held by pointer and
  // must outlive the canvas.
  _impl->recording = std::make_shared<std::vector<Picture::Op>>();
  _impl->digest = &digest;
  Impl::State s;
  s.clip = {0, 0, std::max(width, 0), std::max(height, 0)};
  _impl->states.reserve(32);
  _impl->states.push_back(s);
}

Canvas::Canvas(PixelTarget& t) : _impl(Impl::take()) {
  // Four bytes a pixel, and rows are stepped in 32-bit words, so the stride must be a multiple of
  // 4: at a width of 100, 400 and 404 pass, 396 and 402 are refused.
  if (!t.data || t.width <= 0 || t.height <= 0 || t.stride < t.width * 4 || t.stride % 4 != 0)
    throw std::invalid_argument("canvas: bad pixel target");
  cairo_surface_t* s = cairo_image_surface_create_for_data(t.data, CAIRO_FORMAT_ARGB32, t.width, t.height, t.stride);
  // Cairo reports failure through an error surface, not a null one, and that surface is released
  // like any other.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw std::invalid_argument("canvas: pixel target refused");
  }
  _impl->initRaster(s, true);
}

Canvas::Canvas(Image& image) : _impl(Impl::take()) {
  if (!image) throw std::invalid_argument("canvas: no image");
  // The canvas keeps its own handle on the image, and `initRaster` is given an extra surface
  // reference, apart from the one the image holds.
  _impl->image = image;
  _impl->initRaster(cairo_surface_reference(detail::surfaceOf(image)), true);
}

Canvas::~Canvas() { Impl::give(std::move(_impl)); }

// Also true for a digest canvas, which has a list as well; `isDigesting` tells the two apart.
bool Canvas::isRecording() const { return _impl->recording != nullptr; }
bool Canvas::isDigesting() const { return _impl->digest != nullptr; }
bool Canvas::isTrackingCalls() const { return _impl->digest && _impl->digest->trackedCalls(); }

// A muted stretch draws nothing, so a digest leaves it out too.
void Canvas::setMuted(bool muted) { _impl->muted = muted && (!_impl->recording || _impl->digest); }
// `setMuted` refuses to mute a plain recording canvas: the drawing calls return on `muted` before
// they reach `RECORD`, so a muted stretch would be missing from the picture for good.
bool Canvas::muted() const { return _impl->muted; }

// The first layer is the target itself, so only a second one counts. A `saveLayer` on a muted
// canvas pushes no layer and is counted in `mutedLayers` instead.
bool Canvas::inLayer() const { return _impl->layers.size() > 1 || _impl->mutedLayers > 0; }

IRect Canvas::targetBounds() const {
  if (_impl->recording || _impl->layers.empty()) return {};
  // The front of the stack is the target, whatever layers are open above it.
  cairo_surface_t* s = _impl->layers.front().surface;
  return {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
}

namespace {

// Copies rows of whole device pixels between the target and an image of
// its size.
bool copyTargetPixels(Canvas::Impl& impl, const Image& image, std::span<const IRect> rects, bool toImage) {
  // With a layer open the target does not yet hold what was drawn into that layer, so the copy is
  // refused, as it is for a recording canvas or an image of another size. False means that no
  // pixel was touched.
  if (impl.recording || impl.layers.size() != 1 || !image) return false;
  cairo_surface_t* target = impl.layers.front().surface;
  cairo_surface_t* other = detail::surfaceOf(image);
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  if (cairo_image_surface_get_width(other) != w || cairo_image_surface_get_height(other) != h) return false;
  // Cairo must finish its pending drawing on both surfaces before their memory is read or written
  // directly; the mark-dirty call below tells it afterwards what changed.
  cairo_surface_flush(target);
  cairo_surface_flush(other);
  cairo_surface_t* from = toImage ? target : other;
  cairo_surface_t* to = toImage ? other : target;
  const uint32_t* src = detail::pixelsOf(from);
  uint32_t* dst = detail::pixelsOf(to);
  const int ss = detail::strideWordsOf(from), ds = detail::strideWordsOf(to);
  for (const IRect& r : rects) {
    // Each rectangle is cut to the target: left -5 and width 20 give columns 0 to 15. One that
    // lies wholly outside is skipped and does not make the call fail.
    const int x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int x1 = std::min(r.left + r.width, w), y1 = std::min(r.top + r.height, h);
    if (x1 <= x0 || y1 <= y0) continue;
    // Row by row, because the two surfaces may have different strides.
    for (int y = y0; y < y1; ++y)
      std::memcpy(dst + size_t(y) * size_t(ds) + size_t(x0), src + size_t(y) * size_t(ss) + size_t(x0),
                  size_t(x1 - x0) * 4);
    cairo_surface_mark_dirty_rectangle(to, x0, y0, x1 - x0, y1 - y0);
  }
  // Only reading into the image changes its pixels, so only that direction raises its generation,
  // once a call however many rectangles there were.
  if (toImage) ++image.data()->generation;
  return true;
}

}  // namespace

bool Canvas::readTargetPixels(Image& into, std::span<const IRect> rects) {
  return copyTargetPixels(*_impl, into, rects, true);
}

bool Canvas::writeTargetPixels(const Image& from, std::span<const IRect> rects) {
  return copyTargetPixels(*_impl, from, rects, false);
}

// The lambda captures by value, so an operation holds its own copies of the arguments and can be
// replayed after the caller's are gone. Name only `c` and locals in it: a member would capture
// `this`, which may not live as long as the picture. The macro does not return; the caller goes on
// to keep its state.
#define RECORD(...)                                             \
  if (_impl->recording && !_impl->digest) {                     \
    _impl->recording->push_back([=](Canvas& c) { __VA_ARGS__; }); \
  }

// A digest canvas folds a state call and goes on keeping the state (the
// clip decides what later calls cull); a drawing call folds and ends there,
// naming the device pixels it may change when the digest tracks calls.
#define DIGEST_STATE(op, ...) \
  if (_impl->digest) detail::foldAll(*_impl->digest, detail::DigestOp::op __VA_OPT__(, ) __VA_ARGS__)
// The clip is folded twice: into the running digest, and through `digestStateChange` together with
// the matrix, since the same local rectangle clips other pixels under another transform. It
// expands to several statements, so it cannot be the body of an `if` without braces.
#define DIGEST_CLIP(op, ...)                                                                               \
  DIGEST_STATE(op, __VA_ARGS__);                                                                           \
  if (_impl->digest)                                                                                       \
    _impl->digestStateChange(                                                                              \
        [&](FrameDigest& f) { detail::foldAll(f, detail::DigestOp::op, __VA_ARGS__, _impl->st().m); })
// On a digest canvas this returns from the calling method, so it fits only void methods and must
// come after their `muted` test. `bounds` is worked out only when a digest asks for it or a
// recording notes it; a raster draw never evaluates it. The matrix is folded with the arguments,
// so a moved shape gives another digest.
#define DIGEST_DRAW(bounds, op, ...)                                                                             \
  if (_impl->digest) {                                                                                           \
    _impl->digestCall(                                                                                           \
        [&](FrameDigest& f) { detail::foldAll(f, detail::DigestOp::op __VA_OPT__(, ) __VA_ARGS__, _impl->st().m); }, \
        [&] { return bounds; });                                                                                 \
    return;                                                                                                      \
  }                                                                                                              \
  if (_impl->recording) _impl->noteRecordedBounds(bounds)
// Reads the caller's paint, which must be named `p`.
#define SHAPE_BOUNDS(local) _impl->digestShapeBounds(local, p, p.style != PaintingStyle::fill)

void Canvas::save() {
  DIGEST_STATE(save);
  RECORD(c.save());
  // State calls run on every kind of canvas, recordings included, so that the save count,
  // transform and clip can be asked for at any time.
  _impl->save();
}

void Canvas::saveLayer(const std::optional<Rect>& bounds, const Paint& paint) {
  DIGEST_STATE(saveLayer, bounds, paint);
  RECORD(c.saveLayer(bounds, paint));
  _impl->noteImagesOf(paint);
  // No early return for a recording before this point: it opens the layer in its own state too, so
  // that later bounds are worked out inside it.
  if (_impl->recording && !_impl->muted) {
    _impl->saveLayer(bounds, paint);
    _impl->digestOpenLayer(bounds, paint);
    return;
  }
  if (_impl->muted) {
    // Nothing is drawn into it, and an empty layer composited through some
    // modes or colour filters would still change the pixels below.
    _impl->save();
    // The mark sits on the saved state, so the matching `restore` knows to lower the count even
    // with plain saves nested in between.
    _impl->st().mutedLayer = true;
    ++_impl->mutedLayers;
    return;
  }
  _impl->saveLayer(bounds, paint);
}

void Canvas::restore() {
  DIGEST_STATE(restore);
  RECORD(c.restore());
  // Read before `_impl->restore()` takes the state away. The bottom state belongs to no save, so
  // an extra `restore` leaves the count alone.
  if (_impl->states.size() > 1 && _impl->st().mutedLayer) --_impl->mutedLayers;
  _impl->restore();
}

// The bottom state counts as one, so anything below 1 is taken as 1. From a count of 5, asking for
// 3 restores twice, and each step is folded or recorded as a `restore` of its own.
void Canvas::restoreToCount(int count) {
  while (getSaveCount() > std::max(count, 1)) restore();
}

int Canvas::getSaveCount() const { return int(_impl->states.size()); }

// These four go through `transform`, which folds and records them, so a picture holds only the
// resulting matrix. `skew` puts its arguments into the matrix as factors, not as angles.
void Canvas::translate(double dx, double dy) { transform(Matrix::translation(dx, dy)); }
void Canvas::scale(double sx, double sy) { transform(Matrix::scaling(sx, sy)); }
void Canvas::rotate(double r) { transform(Matrix::rotation(r)); }
void Canvas::skew(double sx, double sy) { transform(Matrix{1, sy, sx, 1, 0, 0}); }

void Canvas::transform(const Matrix& m) {
  DIGEST_STATE(transform, m);
  RECORD(c.transform(m));
  _impl->concat(m);
}

// Replaces the matrix where `transform` multiplies into it. In a replayed picture this also drops
// the transform the picture was being played under. `st().m` is written directly here, so
// `syncMatrix` has to follow.
void Canvas::setTransform(const Matrix& m) {
  DIGEST_STATE(setTransform, m);
  RECORD(c.setTransform(m));
  _impl->st().m = m;
  _impl->syncMatrix();
}

Matrix Canvas::getTransform() const { return _impl->st().m; }

void Canvas::clipRect(const Rect& r, ClipOp op, bool antiAlias) {
  DIGEST_CLIP(clipRect, r, op, antiAlias);
  RECORD(c.clipRect(r, op, antiAlias));
  // The clip keeps its own copy: one path a thread, its room kept.
  static thread_local Path p;
  p.reset();
  p.fillType = PathFillType::nonZero;
  // Clips only ever narrow, so cutting `r` out is written as keeping everything else: by the
  // even-odd rule a point inside `r` lies in both rectangles and is out, a point around it lies in
  // one and stays in.
  if (op == ClipOp::difference) {
    p.addRect(Rect::largest());
    p.fillType = PathFillType::evenOdd;
  }
  p.addRect(r);
  _impl->clip(p, antiAlias, true);
}

void Canvas::clipRRect(const RRect& r, bool antiAlias) {
  DIGEST_CLIP(clipRRect, r, antiAlias);
  RECORD(c.clipRRect(r, antiAlias));
  Path p;
  p.addRRect(r);
  _impl->clip(p, antiAlias, false);
}

void Canvas::clipPath(const Path& path, bool antiAlias) {
  DIGEST_CLIP(clipPath, path, antiAlias);
  RECORD(c.clipPath(path, antiAlias));
  _impl->clip(path, antiAlias, false);
}

Rect Canvas::getDeviceClipBounds() const {
  const DevRect& d = _impl->st().clip;
  if (d.empty()) return {};
  return {double(d.x0), double(d.y0), double(d.x1), double(d.y1)};
}

// A matrix that cannot be inverted, such as a scale by 0, gives an empty rectangle. Under a scale
// of 2, a device clip from 0 to 100 comes back as 0 to 50.
Rect Canvas::getLocalClipBounds() const {
  Matrix inv;
  if (!_impl->st().m.invert(inv)) return {};
  return inv.mapRect(getDeviceClipBounds());
}

void Canvas::drawColor(Color color, BlendMode mode) {
  Paint p;
  p.color = color;
  p.blendMode = mode;
  drawPaint(p);
}

// The drawing calls share this order: a muted canvas leaves first, a digest folds and returns, a
// recording stores the call, notes the paint's images and stops, and only a raster canvas goes on
// to draw. The image notes must come before the recording's return, or the picture would not list
// them.
void Canvas::drawPaint(const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(_impl->st().clip, paint, p);
  RECORD(c.drawPaint(p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  Geometry g;
  g.kind = Geometry::Kind::paint;
  g.boundsAreClip = true;
  _impl->draw(p, g);
}

void Canvas::drawRect(const Rect& r, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(r), rect, r, p);
  RECORD(c.drawRect(r, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  // The quick routes are tried in turn and the general one comes last. A route that returns false
  // must have drawn nothing, or the next would lay the shape down twice.
  if (_impl->fillSolidRect(r, p)) return;
  // A plain rectangle is passed as a rounded one with zero radii, so both shapes use the same blur
  // cache.
  if (_impl->drawCachedBlurredRRect(RRect::fromRectXY(r, 0, 0), p)) return;
  CanvasShapeScratch scratch;
  scratch.path().addRect(r);
  if (p.style == PaintingStyle::fill && _impl->fastFill(scratch.path(), p)) return;
  _impl->draw(p, borrowedShapeGeometry(scratch.path(), p));
}

void Canvas::drawRRect(const RRect& r, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(r.rect), rrect, r, p);
  RECORD(c.drawRRect(r, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  if (_impl->drawCachedBlurredRRect(r, p)) return;
  CanvasShapeScratch scratch;
  scratch.path().addRRect(r);
  if (p.style == PaintingStyle::fill && _impl->fastFill(scratch.path(), p)) return;
  // A rounded box's border is a convex ring: covered by area, as a path's
  // stroke is, instead of through the general stroker (a bag of bordered
  // cells spent a third of its first paint there).
  if (p.style == PaintingStyle::stroke && _impl->fastStroke(scratch.path(), p)) return;
  _impl->draw(p, borrowedShapeGeometry(scratch.path(), p));
}

void Canvas::drawDRRect(const RRect& outer, const RRect& inner, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(outer.rect), drrect, outer, inner, p);
  RECORD(c.drawDRRect(outer, inner, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  CanvasShapeScratch scratch;
  Path& path = scratch.path();
  path.addRRect(outer);
  path.addRRect(inner);
  // Between the two outlines a point lies in one box and is filled; inside the inner box it lies
  // in both and is not. The digest bounds come from the outer box alone, so the inner one has to
  // lie within it.
  path.fillType = PathFillType::evenOdd;
  _impl->draw(p, borrowedShapeGeometry(path, p));
}

void Canvas::drawCircle(Offset ctr, double radius, const Paint& p) {
  // Written as a negation so that NaN is turned away along with zero and negative radii.
  if (!(radius > 0)) return;
  drawOval(Rect::fromCircle(ctr, radius), p);
}

void Canvas::drawOval(const Rect& r, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(r), oval, r, p);
  RECORD(c.drawOval(r, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  CanvasShapeScratch scratch;
  scratch.path().addOval(r);
  if (p.style == PaintingStyle::fill && _impl->fastFillOval(scratch.path(), r, p)) return;
  if (p.style == PaintingStyle::stroke && _impl->fastStrokeOval(r, p)) return;
  _impl->draw(p, borrowedShapeGeometry(scratch.path(), p));
}

void Canvas::drawRadialBands(Offset centre, std::span<const RadialBand> bands) {
  if (_impl->muted || bands.empty()) return;
  // Nothing is folded or recorded here: the fallback below goes through `drawCircle` and
  // `drawPath`, which do that for themselves, one band at a time.
  if (_impl->fastRadialBands(centre, bands)) return;
  // As that many fills: a ring is its two circles by the even-odd rule.
  Paint p;
  p.antiAlias = true;
  for (const RadialBand& b : bands) {
    // A band from 4 to 10 is a ring and one from 0 to 10 a full disc; one from 10 to 10 has no
    // width and is skipped. The negated tests also skip a band with NaN for either radius.
    if (!(b.outer > 0) || !(b.outer > b.inner) || !std::isfinite(b.outer)) continue;
    p.color = b.color;
    if (!(b.inner > 0)) {
      drawCircle(centre, b.outer, p);
      continue;
    }
    // Made anew for each band, so the path starts empty. It stays in use while `drawPath` runs,
    // and any scratch made during that call takes the next depth.
    CanvasShapeScratch scratch;
    Path& ring = scratch.path();
    ring.addOval(Rect::fromCircle(centre, b.outer));
    ring.addOval(Rect::fromCircle(centre, b.inner));
    ring.fillType = PathFillType::evenOdd;
    drawPath(ring, p);
  }
}

void Canvas::drawLine(Offset a, Offset b, const Paint& p) {
  if (_impl->muted) return;
  // The end points may come in either order, so the box is sorted. The stroke flag is a fixed
  // true, since a line is stroked whatever the paint's style says.
  DIGEST_DRAW(_impl->digestShapeBounds(
                  Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, p, true),
              line, a, b, p);
  RECORD(c.drawLine(a, b, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  CanvasShapeScratch scratch;
  Path& path = scratch.path();
  path.moveTo(a.x, a.y);
  path.lineTo(b.x, b.y);
  if (_impl->fastStroke(path, p)) return;
  Geometry g = borrowedShapeGeometry(path, p);
  g.kind = Geometry::Kind::stroke;  // lines are always stroked
  _impl->draw(p, g);
}

void Canvas::drawArc(const Rect& oval, double start, double sweep, bool useCenter, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(oval), arc, oval, start, sweep, useCenter, p);
  RECORD(c.drawArc(oval, start, sweep, useCenter, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  CanvasShapeScratch scratch;
  Path& path = scratch.path();
  // With the centre, the contour runs from there to the arc and back, a pie slice. Without it the
  // arc starts its own contour, which is closed along the chord for a fill and left open for a
  // stroke.
  if (useCenter) {
    Offset ctr = oval.center();
    path.moveTo(ctr.x, ctr.y);
    path.arcTo(oval, start, sweep, false);
    path.close();
  } else {
    path.arcTo(oval, start, sweep, true);
    if (p.style == PaintingStyle::fill) path.close();
  }
  Geometry g = borrowedShapeGeometry(path, p);
  // The whole oval stands in for the path's own bounds. It holds any sweep and the centre too, and
  // it matches the box given to the digest.
  g.localBounds = oval;
  _impl->draw(p, g);
}

void Canvas::drawPath(const Path& path, const Paint& p) {
  if (_impl->muted) return;
  DIGEST_DRAW(SHAPE_BOUNDS(path.getBounds()), path, path, p);
  RECORD(c.drawPath(path, p));
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  if (p.style == PaintingStyle::fill && _impl->fastFill(path, p)) return;
  if (p.style == PaintingStyle::stroke && _impl->fastStroke(path, p)) return;
  _impl->draw(p, borrowedShapeGeometry(path, p));
}

void Canvas::drawPoints(std::span<const Offset> points, const Paint& p) {
  if (points.empty()) return;
  // All points go into one path and one draw, so the paint's opacity and effects apply once to the
  // whole set. A width of 6 gives circles of radius 3 or squares of side 6; zero or less counts as
  // 1.
  Path path;
  double w = p.strokeWidth > 0 ? p.strokeWidth : 1;
  for (auto pt : points) {
    if (p.strokeCap == StrokeCap::round) path.addCircle(pt, w / 2);
    else path.addRect(Rect::fromCenter(pt, w, w));
  }
  // The shapes already have the stroke's width in them, so they must be filled; the caller's
  // stroke style would only outline them.
  Paint fill = p;
  fill.style = PaintingStyle::fill;
  drawPath(path, fill);
}

void Canvas::drawImage(const Image& image, Offset topLeft, const Paint& p) {
  if (!image) return;
  drawImageRect(image, Rect::fromLTWH(0, 0, image.width(), image.height()),
                Rect::fromLTWH(topLeft.x, topLeft.y, image.width(), image.height()), p);
}

void Canvas::drawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& p) {
  if (_impl->muted) return;
  if (!image) return;
  DIGEST_DRAW(_impl->digestShapeBounds(dst, p, false), imageRect, image, src, dst, p);
  RECORD(c.drawImageRect(image, src, dst, p));
  _impl->noteImage(image);
  _impl->noteImagesOf(p);
  if (_impl->recording) return;
  if (src.isEmpty() || dst.isEmpty()) return;
  if (_impl->layers.back().skip || _impl->st().clip.empty()) return;
  // An opaque one-to-one draw lays whole rows: the nearest blit (which the
  // pixel-art paint asks for) gives the same pixels a column at a time. At
  // a lower opacity the two round the paint's alpha apart, so it stays.
  const bool rowsFirst = p.color.alpha() == 255;
  if (rowsFirst && _impl->blitImageOneToOne(image, src, dst, p)) return;
  if (_impl->blitImageNearest(image, src, dst, p)) return;
  if (!rowsFirst && _impl->blitImageOneToOne(image, src, dst, p)) return;
  if (_impl->blitTransformedImage(image, src, dst, p, *this)) return;
  if (_impl->blitImageAdded(image, src, dst, p)) return;
  cairo_surface_t* surf = detail::surfaceOf(image);
  const int iw = image.width(), ih = image.height();
  // The source is widened to whole pixels and cut to the image: 10.4 to 20.2 reads columns 10 to
  // 21. The 1e-9 absorbs rounding noise, so a left edge of 2.9999999999 starts at 3 and does not
  // pull in column 2.
  int ix0 = std::clamp(int(std::floor(src.left + 1e-9)), 0, iw),
      iy0 = std::clamp(int(std::floor(src.top + 1e-9)), 0, ih);
  int ix1 = std::clamp(int(std::ceil(src.right - 1e-9)), 0, iw),
      iy1 = std::clamp(int(std::ceil(src.bottom - 1e-9)), 0, ih);
  if (ix1 <= ix0 || iy1 <= iy0) return;
  // What the draw needs, kept here and read by reference (the draw runs
  // before this returns), so the callback copies nothing.
  struct {
    cairo_surface_t* surf;
    int ix0, iy0, ix1, iy1;
    bool whole;
    double sx, sy, alpha;
    cairo_filter_t filter;
    bool unbounded;
    Rect src, dst;
  } a{surf,
      ix0,
      iy0,
      ix1,
      iy1,
      ix0 == 0 && iy0 == 0 && ix1 == iw && iy1 == ih,
      src.width() / dst.width(),
      src.height() / dst.height(),
      p.color.opacity(),
      Impl::toCairo(p.filterQuality),
      Impl::isUnbounded(p.blendMode),
      src,
      dst};
  Geometry g;
  g.kind = Geometry::Kind::custom;
  g.localBounds = dst;
  g.custom = [&a](cairo_t* c) {
    // Sampling only reads the source rect: a sub-surface padded at its edges.
    cairo_surface_t* sub = a.whole
                               ? cairo_surface_reference(a.surf)
                               : cairo_surface_create_for_rectangle(a.surf, a.ix0, a.iy0, a.ix1 - a.ix0, a.iy1 - a.iy0);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(sub);
    // Cairo's pattern matrix goes from drawing space to image space. With source columns 10 to 20
    // drawn over 100 to 120, `sx` is 0.5 and the sub-surface starts at 10: x = 100 maps to 50 - 50
    // = 0, and x = 120 to 60 - 50 = 10.
    cairo_matrix_t pm{
        a.sx, 0, 0, a.sy, (a.src.left - a.ix0) - a.dst.left * a.sx, (a.src.top - a.iy0) - a.dst.top * a.sy};
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_filter(pat, a.filter);
    // Filtering at the border then repeats the edge pixel; without it the image's edges would
    // blend into transparency.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_save(c);
    cairo_set_source(c, pat);
    cairo_new_path(c);
    cairo_rectangle(c, a.dst.left, a.dst.top, a.dst.width(), a.dst.height());
    // A fill takes no alpha, and with an unbounded operator it would also change pixels outside
    // the rectangle. Clipping to the rectangle first and then painting covers both cases.
    if (a.alpha >= 1 && !a.unbounded) {
      cairo_fill(c);
    } else {
      cairo_clip(c);
      cairo_paint_with_alpha(c, a.alpha);
    }
    cairo_restore(c);
    cairo_pattern_destroy(pat);
    // The pattern holds its own reference to the surface, so this only gives back the one taken
    // above, whether it was the whole image or a part.
    cairo_surface_destroy(sub);
  };
  // The image is the colour source here, so a shader on the caller's paint is dropped, on a copy.
  Paint q = p;
  q.shader = nullptr;
  _impl->draw(q, g);
}

void Canvas::drawPicture(const Picture& picture) {
  if (_impl->muted) return;
  if (!picture) return;
  if (_impl->digest) {
    _impl->digestCall(
        [&](FrameDigest& d) {
          // The picture's calls are not walked: its id stands for them, and its images are folded
          // one by one beside it.
          detail::foldAll(d, detail::DigestOp::picture, _impl->st().m);
          d.add(picture.id());
          for (const Image& i : picture.images()) detail::fold(d, i);
        },
        [&] { return _impl->digestPictureBounds(picture); });
    return;
  }
  RECORD(c.drawPicture(picture));
  if (_impl->recording) {
    _impl->noteRecordedBounds(_impl->digestPictureBounds(picture));
    // The images of a nested picture are noted on the outer recording as well, since only one call
    // that plays it is stored.
    for (const Image& i : picture.images()) _impl->noteImage(i);
    return;
  }
  picture.playback(*this);
}

void Canvas::drawText(const TextLayout& layout, Offset offset) {
  if (_impl->muted) return;
  // Tested before `recording`, because a digest canvas has both set and would otherwise store the
  // text as an operation.
  if (_impl->digest) {
    digestText(layout, offset, nullptr);
    return;
  }
  if (_impl->recording) {
    _impl->noteRecordedBounds(_impl->digestTextBounds(layout, offset, nullptr));
    // The layout is copied once, and copies of the operation share that copy, so later changes to
    // the caller's layout do not reach the picture.
    auto copy = std::make_shared<TextLayout>(layout);
    _impl->recording->push_back([copy, offset](Canvas& c) { c.drawText(*copy, offset); });
    return;
  }
  layout.paint(*this, offset);
}

void Canvas::digestText(const TextLayout& layout, Offset offset, const Paint* foreground) {
  if (_impl->muted || !_impl->digest) return;
  // A layout's picture id changes with its text, styles and width.
  _impl->digestCall(
      [&](FrameDigest& d) {
        detail::foldAll(d, detail::DigestOp::text, offset, _impl->st().m);
        d.add(layout.pictureId());
        // Folded even when there is no foreground, so that text with a paint and text without one
        // differ from this point on.
        d.add(foreground != nullptr);
        if (foreground) detail::fold(d, *foreground);
      },
      [&] { return _impl->digestTextBounds(layout, offset, foreground); });
}

}  // namespace engine::gfx
