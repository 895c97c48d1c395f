#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/ui/detail/cover_bands.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

namespace {

// Damage in whole device pixels; many small areas become their bounds.
void deviceAreas(const std::vector<Rect>& logical, double dpr, double w, double h, std::vector<gfx::Rect>& out) {
  out.clear();
  for (const Rect& r : logical) {
    double l = std::floor(r.left * dpr), t = std::floor(r.top * dpr);
    double rr = std::ceil(r.right * dpr), b = std::ceil(r.bottom * dpr);
    gfx::Rect d = gfx::Rect{l, t, rr, b}.intersect({0, 0, w, h});
    if (!d.isEmpty()) out.push_back(d);
  }
  if (out.size() > 48) {
    gfx::Rect all = out.front();
    for (const auto& r : out) all = all.expandToInclude(r);
    out.assign(1, all);
  }
}

// The first box the tree paints, with where it lies (the root box paints
// only its child).
const RenderDecoratedBox* firstDecoratedBox(const RenderBox* root, Offset& at) {
  at = {0, 0};
  if (!root || root->children().empty()) return nullptr;
  const RenderBox* b = root->children().front();
  at = b->offset;
  return detail::firstPaintedDecoratedBox(b, at, true);
}

// Whether the first thing the tree paints is one opaque colour over the whole
// frame. Its fill replaces every pixel, so clearing the frame first would
// only be painted over (a modal over a full-screen backdrop).
bool opensWithOpaqueCover(const RenderBox* root, Size frame) {
  Offset at;
  const RenderDecoratedBox* d = firstDecoratedBox(root, at);
  if (!d) return false;
  const BoxDecoration& k = d->decoration;
  const bool plain = !d->foreground && k.color && k.color->alpha() == 255 && !k.gradient && !k.circle &&
                     k.borderRadius == 0 && k.shadows.empty();
  return plain && at.x <= 0 && at.y <= 0 && at.x + d->size().width >= frame.width &&
         at.y + d->size().height >= frame.height;
}

// The first box's fill when it is black at any opacity and nothing else (a
// modal's dimming scrim): over the frame just cleared to opaque black it
// leaves every pixel as it is (no colour, and the alpha stays whole), so the
// pass skips it.
const RenderBox* blackFillOverBlack(const RenderBox* root) {
  Offset at;
  const RenderDecoratedBox* d = firstDecoratedBox(root, at);
  const bool black = d && d->paintsAFlatFill() && (d->decoration.color->value & 0x00FFFFFFu) == 0;
  return black ? d : nullptr;
}

}  // namespace

// One paint of the screen. In a whole paint every box that keeps its
// backdrop copies the frame's areas as they are when it is reached: what the
// boxes before it painted there. In a frame whose changes all lie below one
// such box (`resumeAt`), that copy was put back first and the canvas stays
// muted until the box is reached, so nothing before it draws again.
class ScreenFramePaint final : public ScreenPaint {
 public:
  ScreenFramePaint(UiRoot& root, uint64_t frame, const std::vector<gfx::IRect>& areas, bool whole,
                   RenderBox* resumeAt)
      : _root(root), _frame(frame), _areas(areas), _whole(whole), _resumeAt(resumeAt) {}

  void backdropReached(RenderBox& box, gfx::Canvas& canvas) override {
    if (_resumeAt && !resumed) {
      if (&box != _resumeAt) return;  // before it nothing is drawn, nor kept
      // Inside a layer the box's pixels do not land on the screen as it
      // paints them: the frame is painted again the plain way.
      if (canvas.inLayer()) {
        failed = true;
        return;
      }
      canvas.setMuted(false);
      resumed = true;
      return;
    }
    keep(box, canvas);
  }

  bool resumed = false, failed = false;

 private:
  void keep(RenderBox& box, gfx::Canvas& canvas) {
    auto& list = _root._backdrops;
    auto it = std::find_if(list.begin(), list.end(), [&](const UiRoot::Backdrop& b) {
      return b.box == &box && !b.life.expired();
    });
    if (it == list.end()) {
      list.push_back({&box, box.liveness(), {}, 0, 0, false});
      it = list.end() - 1;
    }
    UiRoot::Backdrop& b = *it;
    b.reached = _frame;
    if (b.through == _frame) return;  // painted twice in one frame: the first holds
    const gfx::IRect target = canvas.targetBounds();
    if (target.width <= 0 || target.height <= 0) return;
    if (!b.pixels || b.pixels.width() != target.width || b.pixels.height() != target.height) {
      b.pixels = gfx::Image::create(target.width, target.height);
      b.through = 0;
    }
    // Pixels outside this frame's areas are right only if every frame since
    // the copy was made kept it.
    if (!_whole && b.through + 1 != _frame) return;
    if (canvas.readTargetPixels(b.pixels, _areas)) {
      b.through = _frame;
      b.promoted = false;
    }
  }

  UiRoot& _root;
  uint64_t _frame;
  const std::vector<gfx::IRect>& _areas;
  bool _whole;
  RenderBox* _resumeAt;
};

UiRoot::Backdrop* UiRoot::soleBackdropOwner() {
  RenderBox* owner = nullptr;
  for (auto& ref : _paintDamage) {
    if (ref.life.expired()) continue;
    const RenderBox* top = ref.box;
    while (top->parent()) top = top->parent();
    if (top != renderRoot()) continue;  // shows nothing (pendingDamage skips it too)
    RenderBox* b = ref.box;
    while (b && !b->keepsBackdrop()) b = b->parent();
    if (!b || (owner && b != owner)) return nullptr;
    owner = b;
  }
  if (!owner) return nullptr;
  for (auto& b : _backdrops)
    if (b.box == owner && !b.life.expired()) return &b;
  return nullptr;
}

bool UiRoot::paintFrame(gfx::Canvas& canvas, bool preserved, Damage* drawn) {
  buildDirty();
  layout();
  Damage d = pendingDamage();
  if (!preserved) d.full = true;
  Backdrop* kept = d.full || d.empty() ? nullptr : soleBackdropOwner();
  _fullDamage = false;
  _paintDamage.clear();
  if (d.empty()) {
    if (drawn) *drawn = d;
    return false;
  }
  const uint64_t frame = ++_screenFrames;
  if (kept && kept->through + 1 != frame) {
    // Its copy fell behind (a frame did not reach it): one whole frame
    // makes it current again, once.
    if (!kept->promoted) {
      kept->promoted = true;
      d.full = true;
      d.rects.clear();
    }
    kept = nullptr;
  }
  if (drawn) *drawn = d;
  const gfx::Rect dev = canvas.getDeviceClipBounds();
  if (d.full) {
    _areas.assign(1, gfx::Rect{0, 0, dev.right, dev.bottom});
  } else {
    deviceAreas(d.rects, _dpr, dev.right, dev.bottom, _areas);
    if (_areas.empty()) return false;
  }
  auto& areas = _pixelAreas;
  areas.clear();
  for (const auto& a : _areas)
    areas.push_back({int(a.left), int(a.top), int(a.right) - int(a.left), int(a.bottom) - int(a.top)});
  canvas.save();
  if (!d.full) {
    gfx::Path clip;
    for (const auto& a : _areas) clip.addRect(a);
    canvas.setTransform(Matrix::identity());
    canvas.clipPath(clip, false);
  }
  auto* r = renderRoot();
  bool painted = false;
  if (kept && r && canvas.writeTargetPixels(kept->pixels, areas)) {
    ScreenFramePaint screen(*this, frame, areas, false, kept->box);
    PaintContext ctx{canvas, &screen};
    canvas.save();
    canvas.scale(_dpr);
    canvas.setMuted(true);
    r->paint(ctx, {0, 0});
    canvas.setMuted(false);
    canvas.restore();
    painted = screen.resumed && !screen.failed;
    if (painted) kept->through = frame;
  }
  if (!painted) {
    const bool cleared = !r || !opensWithOpaqueCover(r, _size);
    if (cleared) canvas.drawColor(gfx::Color::black(), gfx::BlendMode::src);
    ScreenFramePaint screen(*this, frame, areas, d.full, nullptr);
    PaintContext ctx{canvas, &screen};
    if (cleared && r) ctx.blankFill = blackFillOverBlack(r);
    canvas.save();
    canvas.scale(_dpr);
    if (r) r->paint(ctx, {0, 0});
    canvas.restore();
    // A box the plain paint no longer reaches shows nothing: its copy goes.
    std::erase_if(_backdrops, [frame](const Backdrop& b) { return b.life.expired() || b.reached != frame; });
  }
  canvas.restore();
  return true;
}

void UiRoot::paint(PixelTarget& target) {
  gfx::Canvas canvas(target);
  Damage drawn;
  paintFrame(canvas, target.preserved, &drawn);
  target.paintedAll = drawn.full;
  target.paintedAreas.clear();
  for (const Rect& r : drawn.rects) target.paintedAreas.push_back({r.left, r.top, r.right, r.bottom});
}

}  // namespace engine::ui
