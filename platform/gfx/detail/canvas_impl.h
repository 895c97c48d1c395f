#pragma once
// Internal: the Cairo side of Canvas, shared by the canvas, atlas, vertex and
// text code. Never included from a public header.
#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/picture.h"

namespace engine::gfx {

// Filters spread at most this far (device pixels): a huge sigma must not
// allocate a huge layer.
inline constexpr int kMaxFilterMargin = 256;

inline bool finiteRect(const Rect& r) { return std::isfinite(r.left + r.top + r.right + r.bottom); }

// Integer device rectangle [x0, x1) x [y0, y1).
struct DevRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  DevRect intersect(const DevRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  DevRect inflate(int d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  static DevRect roundOut(const Rect& r);
  bool operator==(const DevRect&) const = default;
};

// Direct access to the pixels of the layer being drawn.
struct PixelView {
  uint32_t* data = nullptr;
  int stride = 0;  // in pixels
  int x0 = 0, y0 = 0;  // device position of data[0]
  uint32_t* row(int y, int x) const { return data + size_t(y - y0) * stride + (x - x0); }
};

// What a draw does once its source is set: fill or stroke a path, paint the
// clip, or something of its own (images, text).
struct Geometry {
  enum class Kind { fill, stroke, paint, custom };
  Kind kind = Kind::fill;
  std::function<void(cairo_t*)> path;    // appends the path (fill and stroke)
  std::function<void(cairo_t*)> custom;  // does the whole draw
  bool evenOdd = false;
  Rect localBounds;                       // conservative, in local units
  // Set when the ink lies well inside localBounds: a filtered draw's scratch
  // area shrinks towards these (plus the filter's reach) in steps of four
  // device pixels, so a blur run at half or quarter resolution keeps the
  // grid localBounds gives it and its pixels stay the same.
  std::optional<Rect> tightBounds;
  bool boundsAreClip = false;             // covers the whole clip (paint)
  // The path `path` appends, when the draw has one (fill and stroke).
  const Path* shape = nullptr;
  // Nonzero: `custom` draws the same picture whenever the id and the offset
  // are the same, so a blurred draw of it may be kept and only composited.
  uint64_t pictureId = 0;
  Offset pictureAt;
};

// A callable borrowed for one call and never copied: a std::function would
// put a lambda of more than two pointers of captures on the heap, once per
// draw.
class PixelFn {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, PixelFn>) PixelFn(F&& f)  // NOLINT: converts like std::function
      : _obj(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        _call([](void* o, const PixelView& v, const DevRect& r) {
          (*static_cast<std::remove_reference_t<F>*>(o))(v, r);
        }) {}
  void operator()(const PixelView& v, const DevRect& r) const { _call(_obj, v, r); }

 private:
  void* _obj;
  void (*_call)(void*, const PixelView&, const DevRect&);
};

// A shared, read-only value whose nodes a thread keeps for its next values:
// the clips and clip regions a frame sets are made again every frame, and
// with their room kept (a clip's path, a region's rectangles) setting them
// allocates nothing. Counted without atomics: a canvas and its states stay
// on one thread at a time. `recycle(T&)` (found by lookup) drops what a kept
// node must not hold on to.
template <class T>
class PoolRef {
 public:
  PoolRef() = default;
  PoolRef(std::nullptr_t) {}  // NOLINT: as a null shared_ptr
  PoolRef(const PoolRef& o) : _n(o._n) {
    if (_n) ++_n->refs;
  }
  PoolRef(PoolRef&& o) noexcept : _n(o._n) { o._n = nullptr; }
  PoolRef& operator=(PoolRef o) noexcept {
    std::swap(_n, o._n);
    return *this;
  }
  ~PoolRef() { drop(); }

  // A node of the thread's pool (or a new one) held by this reference
  // alone, its value as `recycle` left it; `edit` writes it until the
  // reference is shared.
  static PoolRef fresh() {
    PoolRef r;
    Pool& p = pool();
    if (!p.free.empty()) {
      r._n = p.free.back();
      p.free.pop_back();
    } else {
      r._n = new Node();
    }
    r._n->refs = 1;
    return r;
  }
  T& edit() { return _n->value; }
  const T& operator*() const { return _n->value; }
  const T* operator->() const { return &_n->value; }
  const T* get() const { return _n ? &_n->value : nullptr; }
  explicit operator bool() const { return _n != nullptr; }
  bool operator==(std::nullptr_t) const { return _n == nullptr; }

 private:
  struct Node {
    T value;
    uint32_t refs = 0;
  };
  struct Pool {
    std::vector<Node*> free;
    bool alive = true;
    ~Pool() {
      alive = false;
      for (Node* n : free) delete n;
    }
  };
  static constexpr size_t kKept = 256;
  static Pool& pool() {
    static thread_local Pool p;
    return p;
  }
  void drop() {
    Node* n = _n;
    _n = nullptr;
    if (!n || --n->refs != 0) return;
    recycle(n->value);
    Pool& p = pool();
    if (p.alive && p.free.size() < kKept) {
      if (p.free.capacity() == 0) p.free.reserve(kKept);
      p.free.push_back(n);
    } else {
      delete n;
    }
  }
  Node* _n = nullptr;
};

inline void recycle(std::vector<DevRect>& v) { v.clear(); }
using RegionRef = PoolRef<std::vector<DevRect>>;

struct Canvas::Impl {
  struct Layer {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    DevRect rect;       // device area held by the surface
    DevRect content;    // the part of it the layer's own clip keeps
    bool owned = true;
    Paint paint;        // how the layer composites at restore
    double scale = 1;   // device scale when opened (for filter sigmas)
    bool skip = false;  // nothing visible can come out of it
    // Cairo surely no longer takes the surface for clear: something was
    // drawn into it since it was made or last cleared.
    bool written = false;
  };
  struct ClipEntry {
    Path path;
    Matrix m;
    bool aa = true;
  };
  // The clips in force, newest first; states share their common part, so a
  // save copies a pointer, not the clip paths.
  struct ClipNode {
    ClipEntry entry;
    PoolRef<ClipNode> prev;
    // A kept node keeps its path's room, not the clips before it.
    friend void recycle(ClipNode& n) { n.prev = nullptr; }
  };
  using ClipRef = PoolRef<ClipNode>;
  static ClipRef makeClip(const Path& path, const Matrix& m, bool aa, ClipRef prev) {
    ClipRef r = ClipRef::fresh();
    ClipNode& n = r.edit();
    n.entry.path = path;
    n.entry.m = m;
    n.entry.aa = aa;
    n.prev = std::move(prev);
    return r;
  }
  struct State {
    Matrix m;
    ClipRef clips;
    DevRect clip;
    bool clipSimple = true;  // the clip is exactly `clip`
    // When set (and not clipSimple), the clip is exactly the union of these
    // disjoint device rectangles, each inside `clip`: clips
    // made of pixel-snapped rectangles keep the direct pixel paths.
    RegionRef region;
    // When set (a shaped clip), the clip is an exact one (the whole of
    // `boxInner`, or the rectangles of `boxBase` inside it) cut by
    // anti-aliased axis-aligned rectangles that cover `boxInner` whole:
    // a shape inside `boxInner` comes out as if those cuts were not there.
    bool boxed = false;
    DevRect boxInner;
    RegionRef boxBase;
    bool layer = false;
    bool mutedLayer = false;  // a layer asked for while muted: a plain save
    // A digest canvas: the clips and layers in force, folded, so that each
    // call's own fold names the state it runs under.
    uint64_t digestState = 0;
    // How far the filters of the open layers spread a pixel (device pixels).
    int digestSpread = 0;
  };

  // Recording mode (a digest canvas is one that records nothing).
  std::shared_ptr<std::vector<Picture::Op>> recording;
  FrameDigest* digest = nullptr;
  // The images a recording draws (once each), kept with its picture so a
  // digest can tell when one of them is written to.
  std::vector<Image> recordedImages;
  void noteImage(const Image& image) {
    if (!image || !recording || digest) return;
    for (const Image& i : recordedImages)
      if (i.uniqueId() == image.uniqueId()) return;
    recordedImages.push_back(image);
  }
  void noteImagesOf(const Paint& p) {
    if (p.shader) noteImage(p.shader->image);
  }
  // Folds one drawing call of a digest canvas; `bounds()` names the device
  // pixels it may change, asked for only when the digest tracks calls.
  template <class Fold, class Bounds>
  void digestCall(const Fold& fold, const Bounds& bounds) {
    FrameDigest call;
    call.add(st().digestState);
    fold(call);
    digest->add(call.value());
    if (std::vector<DigestCall>* calls = digest->trackedCalls()) listDigestCall(*calls, call.value(), bounds());
  }
  template <class Fold>
  void digestStateChange(const Fold& fold) {
    FrameDigest f;
    f.add(st().digestState);
    fold(f);
    st().digestState = f.value();
  }
  void listDigestCall(std::vector<DigestCall>& calls, uint64_t hash, const DevRect& bounds, bool fresh = false) const;
  // A recording canvas: the device pixels its calls may change, so far
  // (the picture's bounds, which a digest names for it).
  std::optional<DevRect> recordedBounds;
  void noteRecordedBounds(const DevRect& bounds);
  // A digest's bounds of a layout drawn at `offset`.
  DevRect digestTextBounds(const TextLayout& layout, Offset offset, const Paint* foreground) const;
  // A digest's bounds of a picture played back here.
  DevRect digestPictureBounds(const Picture& picture) const;
  // A digest's bounds of a shape drawn with `p`: its local bounds (grown by
  // the stroke, mask and filter) on the device, or the clip for a mode that
  // changes pixels outside the shape.
  DevRect digestShapeBounds(const Rect& local, const Paint& p, bool stroke) const;
  // A layer opened on a digest or recording canvas (its state pushed).
  void digestOpenLayer(const std::optional<Rect>& bounds, const Paint& p);
  // Folds a sprite batch; a tracking digest lists each sprite on its own
  // where the batch's paint lets sprites land apart (no filter, a bounded
  // mode), so one moving mote damages its own pixels, not the batch's.
  void digestAtlas(const Image& atlas, std::span<const RSTransform> transforms, std::span<const Rect> sources,
                   std::span<const Color> colors, BlendMode colorMode, const Rect* cullRect, const Paint& p);
  // Raster mode.
  std::vector<Layer> layers;
  std::vector<State> states;
  Image image;  // set when drawing into an image
  bool muted = false;  // draws do nothing (Canvas::setMuted)
  int mutedLayers = 0;  // open layers asked for while muted

  Impl() = default;
  ~Impl();
  // A raster canvas's state from the thread's spares (or a new one), and
  // back: a frame opens its layers' canvases anew every frame, and a
  // spare keeps the room of its layer and state lists.
  static std::unique_ptr<Impl> take();
  static void give(std::unique_ptr<Impl> impl);
  void initRaster(cairo_surface_t* root, bool owned);
  void finish();

  State& st() { return states.back(); }
  const State& st() const { return states.back(); }
  Layer& top() { return layers.back(); }
  cairo_t* cr() { return layers.back().cr; }
  double deviceScale() const;
  void syncMatrix();

  // Transforms and clips (both modes track them).
  void concat(const Matrix& m);
  void clip(const Path& p, bool aa, bool fromRect);
  // The device rectangles of a path made only of axis-aligned rectangles,
  // when its pixel coverage is exactly theirs (no anti-aliasing or whole
  // pixels); false for any other path.
  static bool deviceRectsOf(const Path& p, const Matrix& m, bool aa, std::vector<DevRect>& out);
  void save();
  void saveLayer(const std::optional<Rect>& bounds, const Paint& p);
  void widenFilteredClip(State& ns, const std::optional<Rect>& bounds, int margin, DevRect& content);
  static DevRect filterGrid(const DevRect& rect, const Rect& bounds, const Matrix& m, int margin);
  void restore();

  // Raster drawing.
  void draw(const Paint& p, const Geometry& g);
  void setSource(cairo_t* cr, const Paint& p);
  void applyStroke(cairo_t* cr, const Paint& p);
  DevRect deviceBounds(const Geometry& g, const Paint& p, int outset) const;
  // Runs `fn` on the layer's pixels inside `area` and the clip; through a copy
  // written back via Cairo when the clip is not a plain rectangle.
  void withPixels(const DevRect& area, PixelFn fn);
  // Pixel-art image draws (nearest sampling, no anti-aliasing, plain source-over,
  // scale and translate only): our own blit. Sprites scaled up from a whole
  // pixel keep their sampled rows (per image, generation, source and size),
  // so a sprite drawn every frame is copied in runs. Shaped clips take it
  // too (through withPixels' copy): a draw samples the same source pixels
  // however it is clipped. False when the draw is not one.
  bool blitImageNearest(const Image& img, const Rect& src, const Rect& dst, const Paint& p);
  // An image draw that puts one source pixel on one whole device pixel
  // (scale and translate only, plain source-over, a rectangle or region
  // clip), whatever its filter: composited into the rows with the paint's
  // alpha, rounding as Cairo does, so the pixels are the same. False when
  // the draw is not one.
  bool blitImageOneToOne(const Image& img, const Rect& src, const Rect& dst, const Paint& p);
  // An opaque, unsmoothed source-over image draw under a turn, a skew or a
  // mirror: the second time the very same one is seen (image pixels,
  // transform, layer) its device pixels are kept from the general path,
  // drawn by `canvas`, and copied from then on (canvas_transformed_image.cpp).
  // False when the draw is not one, or is seen for the first time.
  bool blitTransformedImage(const Image& img, const Rect& src, const Rect& dst, const Paint& p, Canvas& canvas);
  // An unsmoothed image added (plus) whole pixel onto whole pixel, at full
  // alpha, under a plain clip: saturating adds straight into the pixels
  // (overlays of added light shared by a crowd). False when not one.
  bool blitImageAdded(const Image& img, const Rect& src, const Rect& dst, const Paint& p);
  // A solid fill of a rectangle on whole device pixels, plain source-over,
  // scale and translate only: written straight into the pixels (opaque) or
  // blended in place with Cairo's rounding. False when the draw is not one.
  bool fillSolidRect(const Rect& r, const Paint& p);
  // An anti-aliased fill of a path (a disc, a spark, a confetti piece, a
  // turned rectangle) with a colour or a plain radial gradient, source-over
  // or plus, under any invertible transform: our own scanline filler, within
  // two levels a channel of the general path; convex shapes and rings are
  // covered by area, within its sampling (a fifteenth of the fill's alpha)
  // more; ovals on the device axes and rings of two (see OvalCover) from
  // their equation, a level or two more again. False when the draw is not one.
  bool fastFill(const Path& path, const Paint& p);
  // fastFill of `path`, the oval `oval` as Path::addOval builds it.
  bool fastFillOval(const Path& path, const Rect& oval, const Paint& p);
  // The same for a stroke whose outline is one convex shape or a convex
  // ring: a closed convex polygon with miter (within the limit) or bevel
  // joins, a straight segment with round or square ends, a straight segment
  // with butt ends, or (through fastStrokeOval) a closed oval. The last
  // three only off the axes. False when the draw is not one.
  bool fastStroke(const Path& path, const Paint& p);
  bool fastStrokeOval(const Rect& oval, const Paint& p);
  bool fastCover(const Path& path, const Paint& p, bool stroke, const Rect* oval = nullptr);
  // Canvas::drawRadialBands in one pass, under a scale and translate with
  // no turn or stretch, the bands' edges from kOvalCoverMinRadius to
  // kOvalCoverMaxRadius device pixels, a plain clip or region, and no more
  // than eight bands. False when the draw is not one.
  bool fastRadialBands(Offset centre, std::span<const Canvas::RadialBand> bands);
  // A blurred solid fill of a rounded rectangle (a box shadow) under a scale
  // and translate: the blurred pixels are kept per shape, size, sub-pixel
  // offset, blur and colour, so a shadow that comes back frame after frame
  // is only composited. False when the draw is not one.
  bool drawCachedBlurredRRect(const RRect& r, const Paint& p);
  // A curved fill or stroke of a solid colour that Cairo would draw: its
  // coverage, as Cairo made it for the same shape on the same sub-pixel
  // grid, laid over the layer again (see kept_shapes.cpp). False when the
  // draw is not one or the clip could cut it.
  bool drawKeptShape(const Paint& p, const Geometry& g);
  // A fill through a linear or radial gradient, seen before under the same
  // transform on the same layer and wholly inside the clip, laid from the
  // pixels Cairo made for it once (kept_gradients.cpp).
  bool drawKeptGradient(const Paint& p, const Geometry& g);
  // Composites a surface whose pixel (0,0) sits at `at` (device), shrunk by `factor`.
  void composite(cairo_surface_t* src, DevRect at, int factor, BlendMode mode, double alpha,
                 cairo_surface_t* coverage = nullptr);
  // composite of a surface one to one, plain source-over at an opacity of
  // whole 8-bit steps, under a plain clip or region: written straight into
  // the pixels as Cairo would blend them. False when the draw is not one.
  bool compositeOneToOne(cairo_surface_t* src, const DevRect& at, double alpha);
  // composite of a surface shrunk by a power of two, added or laid over at
  // full strength under a plain clip or region: the library's bilinear
  // pixels from our own rows. False when the draw is not one.
  bool compositeUpscaled(cairo_surface_t* src, const DevRect& at, int factor, BlendMode mode, double alpha);
  // Applies an image filter to a surface covering `rect`; may replace the
  // surface by a smaller one and raise `factor`.
  void applyImageFilter(const ImageFilter& f, cairo_surface_t*& s, bool& owned, const DevRect& rect,
                        int& factor, double scale);

  static void appendPath(cairo_t* cr, const Path& p);
  static cairo_pattern_t* makePattern(const Shader& s, double sweepReach = 1e5);
  static cairo_pattern_t* makeSweepPattern(const Shader& s, double reach = 1e5);
  static cairo_operator_t toCairo(BlendMode m, bool& native);
  static cairo_filter_t toCairo(FilterQuality q);
  static bool isUnbounded(BlendMode m);
};

// Scratch surfaces: cleared, possibly reused; give them back with releaseSurface.
cairo_surface_t* newSurface(int w, int h);
namespace detail {
// Appends the geometry's path and fills, strokes or paints it with the
// source set on `c` at the paint's opacity.
void runGeometry(cairo_t* c, const Geometry& g, const Paint& p, bool unbounded, double alpha, Canvas::Impl& impl);
}  // namespace detail
void releaseSurface(cairo_surface_t* s);

namespace detail {
// One row of a one-to-one image blit: `s` laid over `d` at `alpha`
// (0..255), through `filter` when there is one (only at full alpha), with
// `scratch` room for n filtered pixels; `wide` where the processor has the
// wide registers.
void layRowOneToOne(uint32_t* d, const uint32_t* s, int n, uint32_t alpha, const ColorFilter* filter,
                    uint32_t* scratch, bool wide);
}  // namespace detail

}  // namespace engine::gfx
