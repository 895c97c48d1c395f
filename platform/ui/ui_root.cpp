#include "platform/ui/ui_root.h"

#include <algorithm>

namespace engine::ui {
namespace {

UiRoot* gCurrentRoot = nullptr;

// The box at the top: its child fills the view.
class RenderRootBox : public RenderBox {
 protected:
  Size performLayout(const Constraints& c) override {
    if (auto* ch = child()) {
      ch->offset = {};
      ch->layout(Constraints::tight(c.biggest()));
    }
    return c.biggest();
  }
};

class RootView : public SingleChildBoxView {
 public:
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderRootBox>(); }
};

}  // namespace

ScreenMetrics ScreenMetrics::of(BuildContext& c) {
  if (auto* m = ValueScope<ScreenMetrics>::maybeOf(c)) return *m;
  ScreenMetrics m;
  if (c.rootOrNull()) m.size = c.root().viewSize();
  return m;
}

UiRoot::UiRoot() : _previous(gCurrentRoot) {
  gCurrentRoot = this;
  _scheduler.onFrameRequested = [] { engine::scheduleFrame(); };
}

UiRoot::~UiRoot() {
  if (_rootElement) _rootElement->unmount();
  _rootElement.reset();
  if (gCurrentRoot == this) gCurrentRoot = _previous;
}

UiRoot* UiRoot::current() { return gCurrentRoot; }

bool isTextInputFocused() {
  auto* r = UiRoot::current();
  return r && r->focus().isTextInputFocused();
}

void UiRoot::setView(V view) {
  _appView = std::move(view);
  mountRoot();
}

void UiRoot::mountRoot() {
  auto root = make<RootView>();
  ScreenMetrics m{_size, {}, _dpr};
  root->child = _appView ? make<ValueScope<ScreenMetrics>>(m, _appView) : nullptr;
  if (!_rootElement) {
    _rootElement = inflate(root);
    _rootElement->_root = this;
    _rootElement->mount(nullptr);
  } else {
    _rootElement->update(root);
  }
  damageAll();
  requestFrame();
}

void UiRoot::resize(int width, int height, double devicePixelRatio) {
  Size s{double(std::max(width, 0)), double(std::max(height, 0))};
  if (s == _size && devicePixelRatio == _dpr) return;
  _size = s;
  _dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
  damageAll();
  if (_rootElement) mountRoot();
}

void UiRoot::requestFrame() { _scheduler.requestFrame(); }

void UiRoot::scheduleBuildFor(Element* e) {
  _dirty.push_back(e);
  requestFrame();
}

void UiRoot::forgetDirty(Element* e) {
  for (auto& d : _dirty)
    if (d == e) d = nullptr;
}

void UiRoot::buildDirty() {
  if (_building) return;
  _building = true;
  // Parents first, so a child rebuilt by its parent is not built twice.
  for (int pass = 0; !_dirty.empty() && pass < 100; ++pass) {
    _dirty.erase(std::remove(_dirty.begin(), _dirty.end(), nullptr), _dirty.end());
    std::stable_sort(_dirty.begin(), _dirty.end(), [](Element* a, Element* b) { return a->depth() < b->depth(); });
    for (size_t i = 0; i < _dirty.size(); ++i) {
      Element* e = _dirty[i];
      if (!e) continue;
      _dirty[i] = nullptr;
      if (e->dirty()) e->rebuild();
      e->_inDirtyList = false;
    }
    _dirty.erase(std::remove(_dirty.begin(), _dirty.end(), nullptr), _dirty.end());
  }
  _building = false;
}

void UiRoot::layout() {
  auto* r = renderRoot();
  if (!r) {
    _boundaryLayouts.clear();
    return;
  }
  // A boundary whose size changed asks its parent, which may reach the root:
  // a few rounds settle it.
  for (int round = 0; round < 16; ++round) {
    if (r->needsLayout() || r->constraints() != Constraints::tight(_size)) {
      r->layout(Constraints::tight(_size));
      _fullDamage = true;
    }
    if (_boundaryLayouts.empty()) break;
    auto pending = std::move(_boundaryLayouts);
    _boundaryLayouts.clear();
    auto depth = [](const RenderBox* b) {
      int d = 0;
      for (; b; b = b->parent()) ++d;
      return d;
    };
    std::vector<std::pair<int, RenderBox*>> order;
    for (auto& ref : pending)
      if (!ref.life.expired() && ref.box->needsLayout()) order.emplace_back(depth(ref.box), ref.box);
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [d, b] : order) {
      // An outer boundary laid out earlier in this round may have done it.
      if (!b->needsLayout()) continue;
      Size before = b->size();
      b->layout(b->constraints());
      if (b->size() != before && b->parent()) b->parent()->markNeedsLayout();
    }
  }
}

void UiRoot::damageAll() {
  _fullDamage = true;
  _paintDamage.clear();
  requestFrame();
}

void UiRoot::addPaintDamage(RenderBox* box) {
  if (!box) return;
  if (!_fullDamage) {
    // A box gone since it was listed may have left its address to this one:
    // its entry then names this box. Gone boxes are dropped on the way, as
    // many frames may pass between paints (a test run that asks for few).
    bool known = false;
    std::erase_if(_paintDamage, [&](BoxRef& ref) {
      if (ref.box == box) {
        if (ref.life.expired()) ref.life = box->liveness();
        known = true;
        return false;
      }
      return ref.life.expired();
    });
    if (!known) _paintDamage.push_back({box, box->liveness()});
  }
  if (_inFrame)
    _scheduler.requestPaint();
  else
    requestFrame();
}

void UiRoot::scheduleBoundaryLayout(RenderBox* boundary) {
  _boundaryLayouts.push_back({boundary, boundary->liveness()});
  requestFrame();
}

UiRoot::Damage UiRoot::pendingDamage() {
  Damage d;
  d.full = _fullDamage;
  // An idle frame asks too: it must not allocate.
  if (d.full || _paintDamage.empty()) return d;
  Rect view{0, 0, _size.width, _size.height};
  std::vector<Rect> local;
  local.reserve(64);
  d.rects.reserve(64);
  for (auto& ref : _paintDamage) {
    if (ref.life.expired()) continue;
    // A box that left the tree, or one below a hidden page, shows nothing.
    const RenderBox* top = ref.box;
    while (top->parent()) top = top->parent();
    if (top != renderRoot()) continue;
    local.clear();
    ref.box->collectDamage(local);
    Matrix m = ref.box->transformToRoot();
    for (const Rect& lr : local) {
      Rect g = m.mapRect(lr).intersect(view);
      if (g.width() > 0 && g.height() > 0) d.rects.push_back(g);
    }
  }
  return d;
}

bool UiRoot::pendingDamage(bool& full, std::vector<DamageRect>& rects) {
  buildDirty();
  layout();
  Damage d = pendingDamage();
  full = d.full;
  rects.clear();
  for (const Rect& r : d.rects) rects.push_back({r.left, r.top, r.right, r.bottom});
  return !d.empty();
}

void UiRoot::frame(double dt, Duration timestamp) {
  _scheduler.clearFrameRequest();
  // Paint damage the frame adds is painted right after it.
  _inFrame = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{_inFrame};
  if (auto* ex = Executor::currentOrNull()) ex->drainMicrotasks();
  _scheduler.tickTickers(timestamp);
  _scheduler.runFrameCallbacks(dt);
  _scheduler.noteRested(0);
  buildDirty();
  layout();
  // A build during layout (layout builders) may leave more to build.
  if (!_dirty.empty()) {
    buildDirty();
    layout();
  }
}

bool UiRoot::wantsFrames() const {
  return _scheduler.frameRequested() || _scheduler.hasActiveTickers() || _scheduler.hasFrameCallbacks() ||
         !_dirty.empty();
}

double UiRoot::restFor() const { return _dirty.empty() ? _scheduler.restAllowed() : 0; }

HitTestResult UiRoot::hitTest(Offset global) const {
  HitTestResult r;
  if (auto* box = renderRoot()) box->hitTest(r, global);
  return r;
}

bool UiRoot::pointer(const PointerEvent& e) {
  Offset pos{e.x, e.y};
  switch (e.phase) {
    case PointerPhase::Down: {
      // The pointer is in use: focus rings hide until the keyboard moves the focus.
      _focus.setHighlight(false);
      // Pointer events see the layout the user sees.
      buildDirty();
      layout();
      auto hits = hitTest(pos);
      _pointerPaths[e.pointer] = hits;
      for (auto& entry : hits.path())
        if (entry.alive()) entry.box->handleEvent(e, entry.toLocal.apply(pos));
      _arena.close(e.pointer);
      _mouse.update(hits, pos);
      return !hits.path().empty();
    }
    case PointerPhase::Move:
    case PointerPhase::Up:
    case PointerPhase::Cancel: {
      auto it = _pointerPaths.find(e.pointer);
      if (it == _pointerPaths.end()) return false;
      HitTestResult hits = it->second;
      if (e.phase != PointerPhase::Move) _pointerPaths.erase(it);
      // A box may have left the tree since the press (a tap closed its page).
      for (auto& entry : hits.path())
        if (entry.alive()) entry.box->handleEvent(e, entry.toLocal.apply(pos));
      if (e.phase == PointerPhase::Up) _arena.sweep(e.pointer);
      if (e.phase == PointerPhase::Cancel) _arena.sweep(e.pointer);
      if (e.phase != PointerPhase::Cancel) _mouse.update(hitTest(pos), pos);
      return true;
    }
    case PointerPhase::Hover: {
      _lastHover = pos;
      _mouse.update(hitTest(pos), pos);
      return false;
    }
    case PointerPhase::Scroll: {
      auto hits = hitTest(pos);
      for (auto& entry : hits.path())
        if (entry.alive() && entry.box->handleScroll(e, entry.toLocal.apply(pos))) return true;
      return false;
    }
  }
  return false;
}

bool UiRoot::key(const KeyEvent& e) { return _focus.dispatchKey(e); }

void UiRoot::text(const std::string& utf8) { _focus.dispatchText(utf8); }

void UiRoot::focusChanged(bool focused) {
  // Keys released while the window had no focus never came up.
  if (!focused) _focus.clearHeldKeys();
}

void UiRoot::visitElements(const std::function<void(Element&)>& fn) const {
  if (!_rootElement) return;
  std::vector<Element*> stack{_rootElement.get()};
  while (!stack.empty()) {
    Element* e = stack.back();
    stack.pop_back();
    fn(*e);
    std::vector<Element*> kids;
    e->visitChildren([&](Element& c) { kids.push_back(&c); });
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace engine::ui
