/*
 * Runs the training-doll step and draws its spotlight. sync() starts the step and asks for the
 * panel to open; finish() ends it and submits the done intent. While the spotlight is mounted, one
 * repeating animation drives the glow, the border and the bobbing arrow, and after the first frame
 * the surrounding scroll views are moved to show the card. The arrow finds the proficiency bar
 * through the layer link in the shared state, so the bar must be wrapped by
 * dollTutorialProficiencyTarget.
 */
#include "components/ui/doll_tutorial/doll_spotlight.h"

#include <algorithm>
#include <cmath>

#include "components/ui/overlay_frame.h"
#include "platform/gfx/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "components/ui/doll_tutorial/doll_tutorial_state.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

using namespace engine::ui;

void DollTutorialState::sync(const void* character, DollTutorialPhase phase) {
  // Repeated calls with the same character do nothing: after sync(A) a second sync(A) stops at
  // _shownFor, while sync(B) in the right phase starts a new step. Pointers are only compared, not
  // dereferenced.
  if (!character || character == _finishedFor || phase != DollTutorialPhase::showProficiency ||
      character == _shownFor)
    return;
  _shownFor = character;
  _active = true;
  // Comes last, so whatever the request wakes already finds the step active.
  request();
}

void DollTutorialState::finish() {
  // Counts every call, including those that find no running step.
  ++finishCalls;
  if (!_active) return;
  // Cleared before the submit below, so a finish() called from within it returns at the guard and
  // sends no second intent.
  _active = false;
  _finishedFor = _shownFor;
  if (world) {
    try {
      auto intent = std::make_shared<DollTutorialDoneIntent>();
      intent->actorId = std::string(kLocalActorId);
      world->submit(intent);
    } catch (...) {
      // The simulation keeps the phase; the next load shows the step again.
    }
  }
  // Reached with no world and after a failed submit too, so listeners learn of the end in either
  // case.
  notifyListeners();
}

// Leaves world and link as they are; only the step's own progress is wiped.
void DollTutorialState::resetForTest() {
  takeOpenRequest();
  _active = false;
  _shownFor = _finishedFor = nullptr;
  finishCalls = 0;
}

// For 22 by 20 the tip is at (11, 0), the head ends at y = 11 and the shaft runs from x = 7.04 to
// 14.96. The last edge back to the tip is left for the caller to close.
std::vector<Offset> dollTutorialUpArrow(double w, double h) {
  return {{w / 2, 0},       {0, 0.55 * h},        {0.32 * w, 0.55 * h}, {0.32 * w, h},
          {0.68 * w, h},    {0.68 * w, 0.55 * h}, {w, 0.55 * h}};
}

namespace {

constexpr Color kDollAmber{0xFFFFC93C};

void dollPaintArrow(engine::gfx::Canvas& canvas, Size size) {
  auto pts = dollTutorialUpArrow(size.width, size.height);
  engine::gfx::Path path;
  path.moveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x, pts[i].y);
  path.close();
  engine::gfx::Paint fill;
  fill.color = kDollAmber;
  canvas.drawPath(path, fill);
  engine::gfx::Paint stroke;
  stroke.color = Color(0xFF2E1A05);
  stroke.style = engine::gfx::PaintingStyle::stroke;
  stroke.strokeWidth = 2;
  stroke.strokeJoin = engine::gfx::StrokeJoin::round;
  // Drawn after the fill, so the dark outline stays whole on top of the amber.
  canvas.drawPath(path, stroke);
}

// Brings the spotlight into every scroll view around it, 10 % from the
// viewport's top, over 350 ms.
void dollSpotlightReveal(RenderBox& box) {
  // Goes on past the first viewport, because nested scroll views must each move for the box to
  // show.
  for (RenderBox* b = box.parent(); b; b = b->parent()) {
    auto* vp = dynamic_cast<RenderViewport*>(b);
    if (!vp || !vp->controller) continue;
    // Goes through root coordinates to express the box in the viewport's own space, so lead is its
    // distance from the visible edge, not from the start of the content.
    const Matrix toViewport = inverse(vp->transformToRoot()) * box.transformToRoot();
    const Rect r = toViewport.mapRect(Rect::fromLTWH(0, 0, box.size().width, box.size().height));
    const bool vertical = vp->axis == Axis::vertical;
    const double extent = vertical ? vp->size().height : vp->size().width;
    const double lead = vertical ? r.top : r.left;
    auto* c = vp->controller;
    // With offset 200, lead 350 and extent 600 the target is 200 + 350 - 60 = 490, or the end of
    // the content if that comes sooner. The inner max keeps the upper bound from falling below
    // zero, which clamp does not allow.
    const double target = std::clamp(c->offset() + lead - 0.1 * extent, 0.0, std::max(0.0, c->maxExtent()));
    if (std::abs(target - c->offset()) > 0.5) c->animateTo(target, engine::milliseconds(350), curves::easeOutCubic);
  }
}

class DollSpotlightView : public StatefulView {
 public:
  explicit DollSpotlightView(V c) : card(std::move(c)) {}
  V card;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class DollSpotlightState : public ViewState<DollSpotlightView> {
 public:
  void initState() override {
    _pulse = std::make_unique<AnimationController>(engine::milliseconds(900));
    _pulse->repeat(true);
    _sub = Subscription(_pulse.get(), [this] {
      if (mounted()) setState();
    });
    auto flag = mountedFlag();
    // After the first frame, bring the spotlight into view.
    engine::Executor::current().addPostFrameCallback([this, flag](engine::Duration) {
      // The callback may run after this state is gone, so the shared flag is tested before
      // anything is reached through this.
      if (!flag || !*flag) return;
      if (auto* box = context().renderBox()) dollSpotlightReveal(*box);
    });
  }
  void dispose() override {
    // The subscription listens to the controller and is therefore cancelled before the controller
    // is disposed.
    _sub.cancel();
    _pulse->dispose();
  }
  V build(BuildContext&) override {
    // As t goes from 0 to 1 the glow's opacity rises from 0.25 to 0.55, the border's from 0.6 to
    // 1, and the arrow's offset from 2 to 7. The arrow and the border ignore the pointer, so taps
    // reach the card below.
    const double t = curves::easeInOut(_pulse->value());
    BoxDecoration glow;
    glow.borderRadius = 6;
    glow.shadows = {BoxShadow{kDollAmber.withOpacity(0.25 + 0.3 * t), {0, 0}, 8 + 8 * t, 1 + 2 * t}};
    BoxDecoration border;
    border.borderRadius = 6;
    border.border = {kDollAmber.withOpacity(std::min(1.0, 0.6 + 0.4 * t)), 2};
    auto arrow = ignorePointer(layerLinkFollower(&dollTutorialState().link,
                                                 customPaint(dollPaintArrow, Size{22, 20}),
                                                 Offset{0, 2 + 5 * t}));
    // The card takes the column's width, so its glow and its border frame
    // the same box.
    auto card = stack({sizedBox(kInfinity, NAN, decoratedBox(glow, view().card)),
                       positionedFill(ignorePointer(decoratedBox(border))),
                       positioned({0, 0, NAN, NAN, NAN, NAN}, arrow)},
                      {Alignment::topLeft(), StackFit::loose});
    return keyed("doll-spotlight",
                 column({card, sizedBox(0, 8),
                         overlayText("Every hit on a Training Doll fills this bar. Tap anywhere to close.", 14, 600,
                                     kDollAmber)},
                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
  }

 private:
  std::unique_ptr<AnimationController> _pulse;
  Subscription _sub;
};

std::unique_ptr<ViewStateBase> DollSpotlightView::createState() const { return std::make_unique<DollSpotlightState>(); }

}  // namespace

V dollTutorialSpotlight(V card) { return make<DollSpotlightView>(std::move(card)); }

V dollTutorialProficiencyTarget(V bar) { return layerLinkTarget(&dollTutorialState().link, std::move(bar)); }

}  // namespace vorthune
