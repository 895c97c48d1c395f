#include "platform/engine2d/game_view.h"

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/frame_digest.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/ui/scheduler.h"

namespace engine::e2d {

namespace {

// The share of the box past which a frame's damage is painted whole.
constexpr double kWholeShare = 0.5;
// Areas a frame's damage may keep apart: a step of the drifting motes over
// the view is a few dozen small ones, which a handful would merge into one
// over most of the view.
constexpr size_t kMaxAreas = 48;
// Frames between steps that must show nothing new before the view rests
// (at 60 frames a second, two between each of 20 steps: three steps'
// worth), and the steps it rests before it watches every frame again.
constexpr int kQuietFrames = 6;
constexpr int kRestedSteps = 20;
// A step closer than this is not worth a rest; one a little past it is
// reached by the first frame after it.
constexpr double kShortestRest = 0.004;
constexpr double kPastTheStep = 0.0005;

class GameBoxView : public ui::BoxView {
 public:
  std::shared_ptr<Game> game;
  std::function<void()> onPressed;
  std::unique_ptr<ui::RenderBox> createRenderBox() const override {
    auto box = std::make_unique<RenderGameBox>(game);
    box->onPressed = onPressed;
    return box;
  }
  void updateRenderBox(ui::RenderBox& box) const override {
    auto& g = static_cast<RenderGameBox&>(box);
    g.setGame(game);
    g.onPressed = onPressed;
  }
};

}  // namespace

std::unique_ptr<ui::ViewStateBase> GameView::createState() const { return std::make_unique<GameViewElement>(); }

void GameViewElement::initState() {
  _game = view().game;
  if (auto* s = ui::FrameScheduler::current()) {
    _frameCallback = s->addFrameCallback([this](double dt) { tick(dt); });
    s->requestFrame();
  }
}

void GameViewElement::didUpdateView(const GameView& old) {
  if (old.game == view().game) return;
  if (_game) _game->detach();
  _game = view().game;  // attached by its box at the next layout
}

void GameViewElement::dispose() {
  if (_frameCallback) {
    if (auto* s = ui::FrameScheduler::current()) s->removeFrameCallback(_frameCallback);
    _frameCallback = 0;
  }
  if (_game) _game->detach();
}

void GameViewElement::tick(double dt) {
  if (!_game || !_game->isAttached()) return;
  const std::optional<double> stepDue = _game->nextDrawStep();
  auto* scheduler = ui::FrameScheduler::current();
  _game->restedBeforeTick = scheduler ? scheduler->rested() : 0;
  _game->tick(dt);
  // The game always wants the next frame (its world lives on); its box is
  // painted again only when the frame shows something new, and then only
  // where it does.
  // A frame whose picture is never shown (a test run's gated batch) leaves
  // its changes to the next frame's comparison with the one last painted.
  bool changed = engine::FramePacing::unseen();
  if (mounted() && !changed)
    if (auto* box = context().renderBox()) {
      auto* gameBox = dynamic_cast<RenderGameBox*>(box);
      changed = frameChanged(*box, _damage);
      if (changed) {
        if (gameBox) gameBox->addFrameDamage(_damage);
        box->markNeedsPaint();
      } else if (gameBox) {
        gameBox->keepFrameDamage();
      }
    }
  const double rest = restAfter(stepDue, dt, changed);
  if (scheduler) {
    if (rest > 0)
      scheduler->restFor(rest);
    else
      scheduler->requestFrame();
  }
}

double GameViewElement::restAfter(std::optional<double> stepDue, double dt, bool changed) {
  const std::optional<double> next = _game->nextDrawStep();
  if (!stepDue || !next) {
    _quietFrames = _restedSteps = 0;
    return 0;
  }
  // A frame that reached no step and still changed: something moves on a
  // clock of its own.
  if (dt < *stepDue) {
    if (changed)
      _quietFrames = _restedSteps = 0;
    else
      ++_quietFrames;
  } else if (_quietFrames >= kQuietFrames && ++_restedSteps > kRestedSteps) {
    _quietFrames = _restedSteps = 0;
  }
  if (_quietFrames < kQuietFrames || !(*next > kShortestRest)) return 0;
  return *next + kPastTheStep;
}

bool GameViewElement::frameChanged(const ui::RenderBox& box, std::vector<Rect>& damage) {
  damage.clear();
  const ui::Size size = box.size();
  if (!_game->isMounted() || !(size.width > 0) || !(size.height > 0)) {
    _paintedDigest.reset();
    return true;
  }
  gfx::FrameDigest digest;
  digest.trackCalls(&_calls);
  {
    gfx::Canvas canvas(digest, int(std::ceil(size.width)), int(std::ceil(size.height)));
    canvas.clipRect(gfx::Rect::fromLTWH(0, 0, size.width, size.height));
    _game->renderTree(canvas);
  }
  const bool comparable = _paintedDigest && _paintedSize == size && !digest.sawUnknown();
  const bool same = comparable && *_paintedDigest == digest.value();
  bool offScreen = false;
  if (comparable && !same) {
    gfx::frameDamage(_paintedCalls, _calls, _areas, kMaxAreas);
    const Rect whole = Rect::fromLTWH(0, 0, size.width, size.height);
    double covered = 0;
    for (const gfx::IRect& a : _areas) {
      const Rect r = Rect::fromLTWH(a.left, a.top, a.width, a.height).intersect(whole);
      if (!(r.width() > 0 && r.height() > 0)) continue;
      damage.push_back(r);
      covered += r.width() * r.height();
    }
    // Calls that changed only outside the box change nothing on the screen.
    offScreen = damage.empty();
    // Most of the view changed: one plain paint of the box costs less than
    // the same pixels under a clip of many areas (which turns some direct
    // pixel paths off).
    if (covered > kWholeShare * whole.width() * whole.height()) damage.clear();
  }
  _paintedDigest = digest.value();
  _paintedSize = size;
  std::swap(_paintedCalls, _calls);
  return !same && !offScreen;
}

ui::KeyEventResult GameViewElement::onKey(const KeyEvent& e) {
  if (!_game) return ui::KeyEventResult::ignored;
  return _game->handleKey(KeyboardEvent::fromView(e)) ? ui::KeyEventResult::handled
                                                       : ui::KeyEventResult::ignored;
}

ui::V GameViewElement::build(ui::BuildContext&) {
  auto box = ui::make<GameBoxView>();
  box->game = _game;
  ui::FocusNode* node = &focusNode();
  box->onPressed = [node] { node->requestFocus(); };
  auto focus = ui::make<ui::Focus>(box, node);
  focus->autofocus = view().autofocus;
  focus->onKeyEvent = [this](ui::FocusNode&, const KeyEvent& e) { return onKey(e); };
  std::weak_ptr<const bool> alive = mountedFlag();
  focus->onFocusChange = [this, alive](bool has) {
    auto a = alive.lock();
    if (!has && a && *a && _game) _game->clearHeldKeys();
  };
  return focus;
}

void RenderGameBox::setGame(std::shared_ptr<Game> game) {
  if (game == _game) return;
  _game = std::move(game);
  markNeedsLayout();
}

ui::Size RenderGameBox::performLayout(const ui::Constraints& c) {
  ui::Size s = c.biggest();
  if (_game) {
    Vector2 v{s.width, s.height};
    if (!_game->isAttached()) {
      _game->attach(v);
    } else if (_game->size() != v) {
      _game->resize(v);
    }
  }
  return s;
}

void RenderGameBox::addFrameDamage(const std::vector<Rect>& areas) {
  if (areas.empty()) {
    _partial = false;
  } else if (!_pending) {
    _frameDamage = areas;
    _partial = true;
  } else if (_partial) {
    // Two frames ticked before one paint: both frames' changes show.
    _frameDamage.insert(_frameDamage.end(), areas.begin(), areas.end());
    if (_frameDamage.size() > 2 * kMaxAreas) {
      Rect all = _frameDamage.front();
      for (const Rect& r : _frameDamage) all = all.expandToInclude(r);
      _frameDamage.assign(1, all);
    }
  }
  _pending = true;
}

void RenderGameBox::keepFrameDamage() {
  if (!_pending) _partial = false;
}

void RenderGameBox::collectDamage(std::vector<Rect>& out) const {
  if (!_partial) {
    ui::RenderBox::collectDamage(out);
    return;
  }
  out.insert(out.end(), _frameDamage.begin(), _frameDamage.end());
}

void RenderGameBox::paint(ui::PaintContext& ctx, ui::Offset origin) {
  // A later request (a new layout, a new game) asks for the whole box.
  _partial = false;
  _pending = false;
  if (!_game || !_game->isMounted()) return;
  auto& canvas = ctx.canvas;
  canvas.save();
  canvas.translate(origin.x, origin.y);
  canvas.clipRect(Rect::fromLTWH(0, 0, size().width, size().height));
  _game->renderTree(canvas);
  canvas.restore();
}

void RenderGameBox::handleEvent(const PointerEvent& e, ui::Offset local) {
  if (!_game) return;
  if (e.phase == PointerPhase::Down && onPressed) onPressed();
  PointerEvent inBox = e;
  inBox.x = local.x;
  inBox.y = local.y;
  _game->handlePointer(inBox);
}

}  // namespace engine::e2d
