#pragma once
// Painting boxes: decorated box (fill, gradient, border, radius, shadows),
// clips, opacity, transforms and custom paint. All of them draw through the
// engine canvas.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

using Color = gfx::Color;


struct BorderSide {
  Color color = Color::transparent();
  double width = 0;
  bool operator==(const BorderSide&) const = default;
};

struct BoxShadow {
  Color color = Color(0x40000000);
  Offset offset;
  double blurRadius = 0;
  double spreadRadius = 0;
  bool operator==(const BoxShadow&) const = default;
};

struct Gradient {
  enum class Kind { linear, radial } kind = Kind::linear;
  Alignment begin = Alignment::topCenter(), end = Alignment::bottomCenter();  // linear
  Alignment center;                                                          // radial
  double radius = 0.5;  // radial, a share of the shorter side
  std::vector<Color> colors;
  std::vector<double> stops;
  static Gradient linear(Alignment b, Alignment e, std::vector<Color> c, std::vector<double> s = {}) {
    Gradient g;
    g.begin = b;
    g.end = e;
    g.colors = std::move(c);
    g.stops = std::move(s);
    return g;
  }
  std::shared_ptr<const gfx::Shader> shader(const Rect& r) const;
  bool operator==(const Gradient&) const = default;
};

struct BoxDecoration {
  std::optional<Color> color;
  std::optional<Gradient> gradient;
  BorderSide border;
  double borderRadius = 0;
  bool circle = false;
  std::vector<BoxShadow> shadows;
  bool operator==(const BoxDecoration&) const = default;
  gfx::RRect shape(const Rect& r) const;
  void paint(gfx::Canvas& canvas, const Rect& r) const;
  // How far the shadows may paint outside the box (a repaint boundary's
  // overflow around it).
  double shadowReach() const;
};

class RenderDecoratedBox : public RenderBox {
 public:
  BoxDecoration decoration;
  bool foreground = false;
  void paint(PaintContext& ctx, Offset origin) override;
  // The whole device pixels that this box's own fill, painted before
  // anything of its subtree, turns opaque when painted at `origin`: nothing
  // drawn there before it can show. None for a translucent, round or
  // foreground decoration.
  std::optional<Rect> opaqueCover(const gfx::Canvas& canvas, Offset origin) const;
  // Whether its own paint is one flat colour over its rectangle, before
  // its children.
  bool paintsAFlatFill() const;
  // Whether all it paints is one flat colour over its rectangle (a scrim).
  bool paintsOnlyAFlatFill() const { return paintsAFlatFill() && children().empty(); }
  bool hitTestSelf(Offset) override { return decoration.color || decoration.gradient; }

 private:
  void paintFillUnderChild(gfx::Canvas& canvas, const Rect& r, Offset origin) const;
};

class DecoratedBox : public SingleChildBoxView {
 public:
  DecoratedBox(BoxDecoration d, V c) : decoration(std::move(d)) { child = std::move(c); }
  BoxDecoration decoration;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderDecoratedBox>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderDecoratedBox&>(b).decoration = decoration; }
};
inline V decoratedBox(BoxDecoration d, V child = nullptr) { return make<DecoratedBox>(std::move(d), std::move(child)); }
inline V coloredBox(Color c, V child = nullptr) {
  BoxDecoration d;
  d.color = c;
  return decoratedBox(std::move(d), std::move(child));
}

// A box with the common settings in one place: size, padding, decoration
// and alignment of its child.
struct ContainerOptions {
  double width = NAN, height = NAN;
  EdgeInsets padding, margin;
  std::optional<BoxDecoration> decoration;
  std::optional<Color> color;
  std::optional<Alignment> alignment;
  std::optional<Constraints> constraints;
};
V container(ContainerOptions o, V child = nullptr);

// ---------------------------------------------------------------- clips

enum class ClipShape { rect, rrect, oval };
class RenderClip : public RenderBox {
 public:
  ClipShape shape = ClipShape::rect;
  double radius = 0;
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTest(HitTestResult& r, Offset local) override;
};

class Clip : public SingleChildBoxView {
 public:
  Clip(ClipShape s, double r, V c) : shape(s), radius(r) { child = std::move(c); }
  ClipShape shape;
  double radius;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderClip>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderClip&>(b);
    r.shape = shape;
    r.radius = radius;
  }
};
inline V clipRect(V child) { return make<Clip>(ClipShape::rect, 0, std::move(child)); }
inline V clipRRect(double radius, V child) { return make<Clip>(ClipShape::rrect, radius, std::move(child)); }
inline V clipOval(V child) { return make<Clip>(ClipShape::oval, 0, std::move(child)); }

// ---------------------------------------------------------------- opacity, transform

class RenderOpacity : public RenderBox {
 public:
  double opacity = 1;
  void paint(PaintContext& ctx, Offset origin) override;
};

class Opacity : public SingleChildBoxView {
 public:
  Opacity(double o, V c) : opacity(o) { child = std::move(c); }
  double opacity;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderOpacity>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderOpacity&>(b).opacity = opacity; }
};
inline V opacity(double o, V child) { return make<Opacity>(o, std::move(child)); }

// Paints and hit-tests the child through a transform about an alignment
// point of the box; layout is untouched.
class RenderTransform : public RenderBox {
 public:
  Matrix transform;
  Alignment origin = Alignment::center();
  Matrix effective() const;
  Matrix childTransform(const RenderBox& child) const override;
  void paint(PaintContext& ctx, Offset origin) override;
  // The child is hit where it is drawn, also outside this box.
  bool hitTest(HitTestResult& r, Offset local) override;
};

class Transform : public SingleChildBoxView {
 public:
  Transform(Matrix m, V c, Alignment o = Alignment::center()) : transform(m), origin(o) { child = std::move(c); }
  Matrix transform;
  Alignment origin;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderTransform>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderTransform&>(b);
    r.transform = transform;
    r.origin = origin;
  }
};
inline V transform(Matrix m, V child, Alignment origin = Alignment::center()) {
  return make<Transform>(m, std::move(child), origin);
}
inline V scale(double s, V child, Alignment origin = Alignment::center()) {
  return transform(Matrix::scaling(s, s), std::move(child), origin);
}
inline V translate(Offset by, V child) { return transform(Matrix::translation(by.x, by.y), std::move(child)); }
inline V rotate(double radians, V child) { return transform(Matrix::rotation(radians), std::move(child)); }

// ---------------------------------------------------------------- custom paint

class CustomPainter {
 public:
  virtual ~CustomPainter() = default;
  virtual void paint(gfx::Canvas& canvas, Size size) = 0;
  // Paints the box laid at `at`: `paint` in the box's own coordinates by
  // default. A painter that stands in for a subtree of boxes overrides it to
  // draw each part where, and as, that box would have drawn it.
  virtual void paintAt(gfx::Canvas& canvas, Offset at, Size size);
  // Whether a new painter draws differently from the old one.
  virtual bool shouldRepaint(const CustomPainter& /*old*/) const { return true; }
  // When set, the box paints again each time it notifies, without a rebuild.
  // It must outlive the boxes that use the painter.
  Listenable* repaint = nullptr;
  // The areas (in the box's coordinates) that the next paint changes; the
  // whole box grown by `overflow` by default.
  virtual void damage(Size size, std::vector<Rect>& out) const {
    out.push_back(Rect{-overflow, -overflow, size.width + overflow, size.height + overflow});
  }
  // How far the painter draws outside the box.
  double overflow = 0;
};

// A painter from a function.
class FunctionPainter : public CustomPainter {
 public:
  explicit FunctionPainter(std::function<void(gfx::Canvas&, Size)> f) : _f(std::move(f)) {}
  void paint(gfx::Canvas& canvas, Size size) override {
    if (_f) _f(canvas, size);
  }

 private:
  std::function<void(gfx::Canvas&, Size)> _f;
};

class RenderCustomPaint : public RenderBox {
 public:
  std::shared_ptr<CustomPainter> painter, foregroundPainter;
  Size preferredSize;
  // Sets both painters and follows their repaint notifiers.
  void setPainters(std::shared_ptr<CustomPainter> p, std::shared_ptr<CustomPainter> fg);
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTestSelf(Offset) override { return painter != nullptr; }
  void collectDamage(std::vector<Rect>& out) const override;
  double paintOverflow() const override;

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  Subscription _repaint, _foregroundRepaint;
};

class CustomPaint : public SingleChildBoxView {
 public:
  CustomPaint(std::shared_ptr<CustomPainter> p, Size s, V c = nullptr) : painter(std::move(p)), size(s) {
    child = std::move(c);
  }
  std::shared_ptr<CustomPainter> painter, foregroundPainter;
  Size size;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderCustomPaint>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderCustomPaint&>(b);
    r.setPainters(painter, foregroundPainter);
    r.preferredSize = size;
  }
};
inline V customPaint(std::function<void(gfx::Canvas&, Size)> paint, Size size = {}, V child = nullptr) {
  return make<CustomPaint>(std::make_shared<FunctionPainter>(std::move(paint)), size, std::move(child));
}

// ---------------------------------------------------------------- repaint boundary

// Keeps what changes below it to itself (see RenderBox::isRepaintBoundary).
// With `raster`, it also keeps its subtree's pixels, `overflow` beyond its
// edges, and draws them again unchanged until something below it changes;
// what the subtree paints further out is cut.
class RenderRepaintBoundary : public RenderBox {
 public:
  bool raster = false;
  double overflow = 0;
  // With a key, rasters are kept by key (up to `keep` of them): the subtree
  // promises the same pixels for the same key, so a key seen before is drawn
  // without painting the subtree (a pulse through a few levels).
  std::string cacheKey;
  int keep = 1;
  // Pixels per device pixel of the raster (below 1 for content that is
  // blurred anyway).
  double resolution = 1;
  // Keeps the screen below it (see RenderBox::keepsBackdrop).
  bool backdrop = false;
  bool isRepaintBoundary() const override { return true; }
  bool cachesRaster() const override { return raster; }
  bool keepsBackdrop() const override { return backdrop; }
  double paintOverflow() const override { return overflow; }
  void paint(PaintContext& ctx, Offset origin) override;
  void releaseKeptPixels() override { _rasters.clear(); }

 private:
  friend struct RasterBoundaryProbe;  // tests read its paints and the rasters it keeps
  struct Raster {
    std::string key;
    gfx::Image image;
    double sx = 0, sy = 0, fx = 0, fy = 0;
    int w = 0, h = 0;
  };
  std::vector<Raster> _rasters;  // most recently used last
  int _rasterPaints = 0;
};

struct RasterOptions {
  double overflow = 0;
  std::string cacheKey;
  int keep = 1;
  double resolution = 1;
};

class RepaintBoundary : public SingleChildBoxView {
 public:
  RepaintBoundary(V c, bool r, RasterOptions o) : raster(r), options(std::move(o)) { child = std::move(c); }
  bool raster;
  RasterOptions options;
  bool backdrop = false;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderRepaintBoundary>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& r = static_cast<RenderRepaintBoundary&>(b);
    r.backdrop = backdrop;
    if (r.raster != raster || r.overflow != options.overflow || r.resolution != options.resolution) r.markRasterDirty();
    r.raster = raster;
    r.overflow = options.overflow;
    r.cacheKey = options.cacheKey;
    r.keep = std::max(1, options.keep);
    r.resolution = options.resolution > 0 ? std::min(options.resolution, 1.0) : 1;
  }
};
inline V repaintBoundary(V child, double overflow = 0) {
  return make<RepaintBoundary>(std::move(child), false, RasterOptions{overflow});
}
// A boundary for a layer that moves over a still screen (confetti over a
// card): a frame whose only changes lie inside it puts back the pixels the
// boxes before it left and paints from it on, so the screen below is not
// painted again for it. It keeps a copy of the screen while it shows.
inline V backdropBoundary(V child) {
  auto v = make<RepaintBoundary>(std::move(child), false, RasterOptions{});
  v->backdrop = true;
  return v;
}
// A boundary that keeps its pixels: for content that changes seldom and costs
// much to paint (blurred shadows), so that changes around it stay cheap.
inline V rasterBoundary(V child, double overflow = 0) {
  return make<RepaintBoundary>(std::move(child), true, RasterOptions{overflow});
}
inline V rasterBoundary(V child, RasterOptions o) {
  return make<RepaintBoundary>(std::move(child), true, std::move(o));
}

// ---------------------------------------------------------------- image

class RenderImage : public RenderBox {
 public:
  gfx::Image image;
  double width = NAN, height = NAN;
  BoxFit fit = BoxFit::contain;
  Alignment alignment;
  std::optional<gfx::IRect> source;  // a part of the image (an atlas cell)
  gfx::FilterQuality quality = gfx::FilterQuality::none;
  double opacity = 1;
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTestSelf(Offset) override { return true; }

 protected:
  Size performLayout(const Constraints& c) override;
};

// An image in the box at `at` of `box`, as a RenderImage of that size draws it.
void paintImage(gfx::Canvas& canvas, Offset at, Size box, const gfx::Image& image, BoxFit fit, Alignment alignment,
                gfx::FilterQuality quality, const std::optional<gfx::IRect>& source = std::nullopt,
                double opacity = 1);

class ImageView : public BoxView {
 public:
  explicit ImageView(gfx::Image i) : image(std::move(i)) {}
  gfx::Image image;
  double width = NAN, height = NAN;
  BoxFit fit = BoxFit::contain;
  Alignment alignment;
  std::optional<gfx::IRect> source;
  gfx::FilterQuality quality = gfx::FilterQuality::none;
  double opacity = 1;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderImage>(); }
  void updateRenderBox(RenderBox& b) const override;
};
inline V image(gfx::Image img, double width = NAN, double height = NAN, BoxFit fit = BoxFit::contain) {
  auto v = make<ImageView>(std::move(img));
  v->width = width;
  v->height = height;
  v->fit = fit;
  return v;
}

}  // namespace engine::ui
