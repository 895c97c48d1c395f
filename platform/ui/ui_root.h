#pragma once
// The root of a UI tree and its frame pipeline. Each frame runs, in order:
// input (delivered as it comes), timers and microtasks, tickers, the
// per-frame callbacks (the game update), the build of dirty elements, layout,
// paint and the post-frame callbacks. It is the AppRoot that the game hands
// to engine::runApp.
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine::gfx {
class Canvas;
}

#include "platform/embed/app_root.h"
#include "platform/gfx/image.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"
#include "platform/ui/gestures.h"
#include "platform/ui/render_box.h"
#include "platform/ui/scheduler.h"

namespace engine::ui {

// What the screen is: its size, the insets the system keeps (0 on the
// desktop) and the pixel ratio.
struct ScreenMetrics {
  Size size;
  EdgeInsets padding;
  double devicePixelRatio = 1;
  bool operator==(const ScreenMetrics&) const = default;
  bool isPortrait() const { return size.height > size.width; }
  // The nearest metrics (a docked pane has its own), or the root's.
  static ScreenMetrics of(BuildContext& c);
};

class UiRoot : public AppRoot {
 public:
  UiRoot();
  ~UiRoot() override;
  UiRoot(const UiRoot&) = delete;
  UiRoot& operator=(const UiRoot&) = delete;
  // The UI of the game (the last one made that still lives).
  static UiRoot* current();

  void setView(V view);
  Element* rootElement() const { return _rootElement.get(); }
  RenderBox* renderRoot() const { return _rootElement ? _rootElement->renderBox() : nullptr; }
  Size viewSize() const { return _size; }

  // ---- AppRoot
  void resize(int width, int height, double devicePixelRatio) override;
  void frame(double dt, Duration timestamp) override;
  void paint(PixelTarget& target) override;
  bool pendingDamage(bool& full, std::vector<DamageRect>& rects) override;
  bool pointer(const PointerEvent& e) override;
  bool key(const KeyEvent& e) override;
  void text(const std::string& utf8) override;
  void focusChanged(bool focused) override;
  bool wantsFrames() const override;
  double restFor() const override;
  void rested(double seconds) override { _scheduler.noteRested(seconds); }

  // ---- pipeline steps (frame runs them all)
  void buildDirty();
  // Lays out the root when it asked for it, then every repaint boundary
  // that asked on its own.
  void layout();
  // Paints what changed since the last paint into a canvas whose target
  // still shows that paint (`preserved`), else everything. False when there
  // was nothing to paint.
  // `drawn`, when given, receives what was painted.
  struct Damage;
  bool paintFrame(gfx::Canvas& canvas, bool preserved, Damage* drawn = nullptr);

  // ---- what the next paint redraws
  struct Damage {
    bool full = false;
    std::vector<Rect> rects;  // logical pixels
    bool empty() const { return !full && rects.empty(); }
  };
  Damage pendingDamage();
  void damageAll();
  // The box's damage areas (RenderBox::collectDamage) are redrawn.
  void addPaintDamage(RenderBox* box);
  void scheduleBoundaryLayout(RenderBox* boundary);
  bool hasDirtyElements() const { return !_dirty.empty(); }

  HitTestResult hitTest(Offset global) const;
  FocusManager& focus() { return _focus; }
  GestureArena& gestures() { return _arena; }
  FrameScheduler& scheduler() { return _scheduler; }
  void requestFrame();
  void scheduleBuildFor(Element* e);
  void forgetDirty(Element* e);

  // Every element, parents before children.
  void visitElements(const std::function<void(Element&)>& fn) const;

 private:
  Size _size{1280, 720};
  double _dpr = 1;
  V _appView;
  std::unique_ptr<Element> _rootElement;
  std::vector<Element*> _dirty;
  bool _building = false;
  FocusManager _focus;
  GestureArena _arena;
  FrameScheduler _scheduler;
  MouseTracker _mouse;
  std::map<int, HitTestResult> _pointerPaths;
  struct BoxRef {
    RenderBox* box;
    std::weak_ptr<const int> life;
  };
  std::vector<BoxRef> _paintDamage;
  std::vector<BoxRef> _boundaryLayouts;
  bool _inFrame = false;
  bool _fullDamage = true;
  // What lies below each box that keeps its backdrop, as of the last frame
  // painted on the screen (`through` is that frame's number while current).
  struct Backdrop {
    RenderBox* box;
    std::weak_ptr<const int> life;
    gfx::Image pixels;
    uint64_t through = 0;
    uint64_t reached = 0;   // the last frame whose plain paint reached it
    bool promoted = false;  // a whole frame was painted to make it current
  };
  std::vector<Backdrop> _backdrops;
  uint64_t _screenFrames = 0;
  // The frame's device areas, kept for their room.
  std::vector<gfx::Rect> _areas;
  std::vector<gfx::IRect> _pixelAreas;
  Backdrop* soleBackdropOwner();
  friend class ScreenFramePaint;
  Offset _lastHover{-1, -1};
  UiRoot* _previous = nullptr;
  void mountRoot();
};

// True while a text field holds the keyboard focus.
bool isTextInputFocused();

}  // namespace engine::ui
