#pragma once
// A game inside the UI: the view that hosts a `Game` in a box of the layout.
//
// The box attaches the game with its size on its first layout (and passes
// later sizes on), draws the game's tree clipped to itself, and hands its
// pointers to the game in box coordinates. The state owns the focus node
// through which the game gets keys (a key no game handler stops goes on to
// the UI), ticks the game once per frame with the frame time, releases held
// keys when the focus leaves and detaches the game when it is disposed. A
// frame that would draw what is on the screen already is not painted, and
// one that changes a few small things (a bobbing arrow, a critter) paints
// only their areas. A game whose drawing moves only on a stepped clock of
// its own (`Game::nextDrawStep`), seen over a few steps, is ticked only on
// its steps, and watched at full rate again every second; anything that
// changes between steps, an input or a frame asked for ends that at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine2d/game.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"
#include "platform/ui/focus.h"
#include "platform/ui/render_box.h"

namespace engine::e2d {

class GameView : public ui::StatefulView {
 public:
  explicit GameView(std::shared_ptr<Game> game, bool autofocus = true)
      : game(std::move(game)), autofocus(autofocus) {}
  std::shared_ptr<Game> game;
  bool autofocus;
  // A node owned by the caller; the state makes its own when none is given.
  ui::FocusNode* focusNode = nullptr;
  std::unique_ptr<ui::ViewStateBase> createState() const override;
};

class GameViewElement : public ui::ViewState<GameView> {
 public:
  void initState() override;
  void didUpdateView(const GameView& old) override;
  void dispose() override;
  ui::V build(ui::BuildContext& context) override;

  ui::FocusNode& focusNode() { return view().focusNode ? *view().focusNode : _ownNode; }
  Game* game() const { return _game.get(); }
  // One frame of the game (the scheduler's frame callback).
  void tick(double dt);

 private:
  ui::KeyEventResult onKey(const KeyEvent& e);
  // Whether this frame of the game draws other pixels than the last one
  // painted: the tree is drawn on a digest canvas that lists its calls, and
  // the lists compared. `damage` gets where they differ (empty: everywhere).
  bool frameChanged(const ui::RenderBox& box, std::vector<Rect>& damage);
  // The time the next frames may pass unticked (0: none), after a tick of
  // `dt` that began `stepDue` before the game's next draw step.
  double restAfter(std::optional<double> stepDue, double dt, bool changed);
  std::shared_ptr<Game> _game;
  std::optional<uint64_t> _paintedDigest;
  ui::Size _paintedSize;
  // The calls of the last frame painted and of this one (kept, not freed).
  std::vector<gfx::DigestCall> _paintedCalls, _calls;
  std::vector<gfx::IRect> _areas;
  std::vector<Rect> _damage;
  ui::FocusNode _ownNode{"game-view"};
  int _frameCallback = 0;
  // Frames in a row, between two of the game's draw steps, that showed
  // nothing new, and steps rested since frames were last watched at full
  // rate.
  int _quietFrames = 0;
  int _restedSteps = 0;
};

// The box that draws the game and takes its pointers.
class RenderGameBox : public ui::RenderBox {
 public:
  explicit RenderGameBox(std::shared_ptr<Game> game) : _game(std::move(game)) {}
  void setGame(std::shared_ptr<Game> game);
  Game* game() const { return _game.get(); }
  // Asked for on a press, so that keys follow the pointer into the game.
  std::function<void()> onPressed;

  void paint(ui::PaintContext& ctx, ui::Offset origin) override;
  // The areas a frame just ticked changed, in box coordinates (none: the
  // whole box), added to those not painted yet; the next paint request then
  // names them. A paint uses them up.
  void addFrameDamage(const std::vector<Rect>& areas);
  // A frame that changed nothing: a request before the next one is whole.
  void keepFrameDamage();
  void collectDamage(std::vector<Rect>& out) const override;
  bool hitTestSelf(ui::Offset) override { return true; }
  void handleEvent(const PointerEvent& e, ui::Offset local) override;

 protected:
  ui::Size performLayout(const ui::Constraints& c) override;

 private:
  std::shared_ptr<Game> _game;
  std::vector<Rect> _frameDamage;
  bool _partial = false;  // _frameDamage names the request's areas
  bool _pending = false;  // damage added since the last paint
};

}  // namespace engine::e2d
