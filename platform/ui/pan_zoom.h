#pragma once
// A view that zooms and pans its child: the mouse wheel zooms about the
// pointer, one pointer dragged pans, two pointers pinch (zoom about their
// midpoint and pan with it). The child is laid out at the view's own size
// and the zoomed content never leaves a gap at the view's edges, so the
// scale stays at or above 1. Taps and drags of the child still reach it:
// the view watches raw pointer events beside the gesture arena.
#include <map>
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/notifier.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

// The zoom and pan, shared between the view and whoever reads or resets it.
// It notifies on every change.
class PanZoomController : public ChangeNotifier {
 public:
  explicit PanZoomController(double minScale = 1, double maxScale = 10);
  double scale() const { return _scale; }
  Offset translation() const { return _translation; }
  // Content to view: scale about the top-left corner, then translate.
  Matrix matrix() const;
  double minScale() const { return _minScale; }
  double maxScale() const { return _maxScale; }
  // Back to scale 1 with no pan.
  void reset();
  // Zooms by `factor` keeping the content point under `focal` (view
  // coordinates) where it is, as far as the scale limits and edges allow.
  void zoomAbout(Offset focal, double factor);
  void panBy(Offset delta);
  // The view's size, which bounds the pan; set by the view on layout.
  void setViewport(Size size);
  Size viewport() const { return _viewport; }
  // A point of the view in content coordinates.
  Offset toContent(Offset viewPoint) const;

 private:
  // Keeps the scale in its limits and the content over the whole view.
  void settle(double scale, Offset translation);
  double _minScale, _maxScale;
  double _scale = 1;
  Offset _translation{0, 0};
  Size _viewport{0, 0};
};

class RenderPanZoom : public RenderBox {
 public:
  RenderPanZoom();
  ~RenderPanZoom() override;
  void setController(std::shared_ptr<PanZoomController> c);
  const std::shared_ptr<PanZoomController>& controller() const { return _controller; }
  // The wheel's zoom per notch (48 logical pixels of scroll).
  double wheelStep = 1.25;
  Matrix childTransform(const RenderBox& child) const override;
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTest(HitTestResult& result, Offset local) override;
  void handleEvent(const PointerEvent& e, Offset local) override;
  bool handleScroll(const PointerEvent& e, Offset local) override;

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  void listen();
  std::shared_ptr<PanZoomController> _controller;
  ListenerId _listener = 0;
  bool _listening = false;
  struct Press {
    Offset at;           // last seen, view coordinates
    Offset start;        // where it went down
    bool moved = false;  // passed the drag slop
  };
  std::map<int, Press> _presses;
};

class PanZoom : public SingleChildBoxView {
 public:
  PanZoom(std::shared_ptr<PanZoomController> c, V child) : controller(std::move(c)) { this->child = std::move(child); }
  std::shared_ptr<PanZoomController> controller;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPanZoom>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderPanZoom&>(b).setController(controller); }
};
// Without a controller the view keeps one of its own.
inline V panZoom(std::shared_ptr<PanZoomController> controller, V child) {
  return make<PanZoom>(std::move(controller), std::move(child));
}

}  // namespace engine::ui
