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
};

class RenderDecoratedBox : public RenderBox {
 public:
  BoxDecoration decoration;
  bool foreground = false;
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTestSelf(Offset) override { return decoration.color || decoration.gradient; }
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
  // Whether a new painter draws differently from the old one.
  virtual bool shouldRepaint(const CustomPainter& /*old*/) const { return true; }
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
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTestSelf(Offset) override { return painter != nullptr; }

 protected:
  Size performLayout(const Constraints& c) override;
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
    r.painter = painter;
    r.foregroundPainter = foregroundPainter;
    r.preferredSize = size;
  }
};
inline V customPaint(std::function<void(gfx::Canvas&, Size)> paint, Size size = {}, V child = nullptr) {
  return make<CustomPaint>(std::make_shared<FunctionPainter>(std::move(paint)), size, std::move(child));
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
