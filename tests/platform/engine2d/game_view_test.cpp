#include <gtest/gtest.h>

#include "e2d_support.h"
#include "platform/engine2d/fps_text.h"
#include "platform/engine2d/game_view.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/scheduler.h"

#include <cmath>

using namespace e2dtest;
using engine::milliseconds;
using engine::testing::Tester;
namespace ui = engine::ui;

namespace {

class Counter : public Component {
 public:
  std::vector<double> dts;
  void update(double dt) override { dts.push_back(dt); }
};

class Walker : public PositionComponent, public TapCallbacks, public KeyboardHandler {
 public:
  Walker() : PositionComponent({0, 0}, {20, 20}) {}
  std::vector<Vector2> taps;
  std::vector<size_t> heldCounts;
  bool passKeys = false;
  void onTapDown(TapDownEvent& e) override {
    taps.push_back(e.localPosition);
    e.stopPropagation();
  }
  bool onKeyEvent(const KeyboardEvent&, const KeySet& held) override {
    heldCounts.push_back(held.size());
    return passKeys;
  }
};

struct Hosted {
  std::shared_ptr<Game> game = std::make_shared<Game>();
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
  std::shared_ptr<Walker> walker = std::make_shared<Walker>();
  Tester t{{400, 300}};
  Hosted() {
    game->world().add(counter);
    game->world().add(walker);
    game->camera().viewfinder.anchor = Anchor::topLeft();  // world = box coordinates
    auto view = ui::make<GameView>(game);
    view->key = "game-view";
    // Inset by 40, 30 so box and window coordinates differ.
    t.mount(ui::padding(ui::EdgeInsets::only(40, 30, 0, 0), view));
    t.pump(milliseconds(16));
  }
};

}  // namespace

TEST(GameView, AttachesWithItsBoxSizeAndTicksEveryFrame) {
  Hosted h;
  EXPECT_TRUE(h.game->isMounted());
  EXPECT_EQ(h.game->size(), Vector2(360, 270));
  EXPECT_EQ(h.game->camera().viewport.size, Vector2(360, 270));
  size_t before = h.counter->dts.size();
  h.t.pump(milliseconds(16));
  h.t.pump(milliseconds(20));
  ASSERT_EQ(h.counter->dts.size(), before + 2);
  EXPECT_NEAR(h.counter->dts.back(), 0.020, 1e-9);
  h.t.resize({500, 300});
  h.t.pump(milliseconds(16));
  EXPECT_EQ(h.game->size(), Vector2(460, 270));
}

TEST(GameView, PointersArriveInBoxCoordinatesAndFocusTheGameForKeys) {
  Hosted h;
  h.t.tapAt({40 + 5, 30 + 7});
  ASSERT_EQ(h.walker->taps.size(), 1u);
  EXPECT_EQ(h.walker->taps[0], Vector2(5, 7));

  // A handler that stops the key makes it handled for the UI.
  EXPECT_TRUE(h.t.sendKey('w', engine::KeyPhase::Down, "w"));
  EXPECT_EQ(h.walker->heldCounts, std::vector<size_t>({1}));
  EXPECT_EQ(h.game->keysPressed().size(), 1u);
  // One that passes leaves it unused.
  h.walker->passKeys = true;
  EXPECT_FALSE(h.t.sendKey('w', engine::KeyPhase::Up, "w"));
  EXPECT_TRUE(h.game->keysPressed().empty());
}

TEST(GameView, LosingTheFocusReleasesHeldKeysAndDisposalDetaches) {
  Hosted h;
  h.t.tapAt({45, 35});
  h.t.sendKey(engine::ui::keys::arrowLeft.keyval);
  ASSERT_EQ(h.game->keysPressed().size(), 1u);
  auto& state = h.t.stateOf<GameViewElement>(engine::testing::find::byKey("game-view"));
  state.focusNode().unfocus();
  h.t.pump(milliseconds(16));
  EXPECT_TRUE(h.game->keysPressed().empty());

  h.t.mount(ui::padding(ui::EdgeInsets::all(0), nullptr));
  h.t.pump(milliseconds(16));
  EXPECT_FALSE(h.game->isAttached());
  EXPECT_FALSE(h.walker->isMounted());
}

namespace {

// Draws one square where it is told, and counts the paints that reach pixels.
class Square : public Component {
 public:
  double x = 10;
  int painted = 0, digested = 0;
  void render(engine::gfx::Canvas& canvas) override {
    ++(canvas.isDigesting() ? digested : painted);
    canvas.drawRect(engine::gfx::Rect::fromLTWH(x, 10, 8, 8), engine::gfx::Paint::fill(engine::gfx::Color(0xFFFF0000)));
  }
};

}  // namespace

TEST(GameView, AFrameThatShowsNothingNewIsNotPainted) {
  Hosted h;
  auto square = std::make_shared<Square>();
  h.game->world().add(square);
  h.t.pump(milliseconds(16));
  h.t.pump(milliseconds(16));
  const int settled = square->painted;
  EXPECT_GE(settled, 1);
  const size_t ticks = h.counter->dts.size();
  for (int i = 0; i < 10; ++i) h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, settled) << "a still world is not painted again";
  EXPECT_EQ(h.counter->dts.size(), ticks + 10) << "but it goes on ticking";
  EXPECT_EQ(h.t.root().restFor(), 0) << "with no stepped clock of its own, on every frame";

  square->x = 11;
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, settled + 1) << "a moved square is painted at once";
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, settled + 1);
}

// A test run's gated batch: frames whose pictures are never shown tick the
// game but leave the comparison to the next frame shown, which paints what
// differs from the last painted picture, however it got there.
TEST(GameView, FramesNeverShownLeaveTheirChangesToTheNextFrameShown) {
  Hosted h;
  auto square = std::make_shared<Square>();
  h.game->world().add(square);
  h.t.pump(milliseconds(16));
  h.t.pump(milliseconds(16));
  const int painted = square->painted, digested = square->digested;
  const size_t ticks = h.counter->dts.size();
  const auto unseen = [&](double x) {
    square->x = x;
    engine::FramePacing::setUnseen(true);
    h.t.pump(milliseconds(16));
    engine::FramePacing::setUnseen(false);
  };
  unseen(30);
  unseen(20);
  EXPECT_EQ(h.counter->dts.size(), ticks + 2) << "the game ticks on";
  EXPECT_EQ(square->digested, digested) << "but draws nothing to compare";
  EXPECT_EQ(square->painted, painted) << "nor to show";
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, painted + 1) << "the frame shown paints the square where it is now";
  const engine::gfx::Image whole = h.t.renderImage();
  for (const int x : {40 + 10 + 4, 40 + 20 + 4, 40 + 30 + 4})
    EXPECT_EQ(h.t.frameImage().premultipliedPixel(x, 30 + 14), whole.premultipliedPixel(x, 30 + 14))
        << "at x " << x << ", as a whole paint would";
  // Away and back between two frames shown: nothing to paint.
  const int shown = square->painted;  // the whole paint above counts too
  unseen(40);
  square->x = 20;
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, shown);
}

namespace {

// Draws its square in a new shade at each paint that reaches pixels, and in
// one shade for the digest: where the new shade shows, the game was painted.
class Tattle : public Component {
 public:
  int paints = 0;
  void render(engine::gfx::Canvas& canvas) override {
    const bool real = !canvas.isDigesting();
    if (real) ++paints;
    const uint32_t shade = real ? 0xFF000000u | uint32_t(paints * 40 % 256) : 0xFF0000FFu;
    canvas.drawRect(engine::gfx::Rect::fromLTWH(150, 100, 8, 8), engine::gfx::Paint::fill(engine::gfx::Color(shade)));
  }
};

}  // namespace

TEST(GameView, AMovedThingRepaintsItsOwnAreaAndTheFrameStaysWhole) {
  Hosted h;
  auto square = std::make_shared<Square>();
  auto tattle = std::make_shared<Tattle>();
  h.game->world().add(square);
  h.game->world().add(tattle);
  h.t.pump(milliseconds(16));
  h.t.pump(milliseconds(16));
  // Window coordinates: the box is inset by 40, 30.
  const int tx = 40 + 154, ty = 30 + 104, sx = 40 + 10, sy = 30 + 14;
  const uint32_t tattleBefore = h.t.frameImage().premultipliedPixel(tx, ty);
  const uint32_t squareBefore = h.t.frameImage().premultipliedPixel(sx, sy);
  const int paints = tattle->paints;

  square->x = 12;
  h.t.pump(milliseconds(16));
  EXPECT_TRUE(h.t.lastFramePainted());
  EXPECT_EQ(tattle->paints, paints + 1) << "the game's tree is walked";
  EXPECT_EQ(h.t.frameImage().premultipliedPixel(tx, ty), tattleBefore) << "but far from the square nothing is painted";
  const uint32_t squareAfter = h.t.frameImage().premultipliedPixel(sx, sy);
  EXPECT_NE(squareAfter, squareBefore) << "the square's old place is painted over";
  const engine::gfx::Image whole = h.t.renderImage();
  EXPECT_EQ(squareAfter, whole.premultipliedPixel(sx, sy)) << "as a whole paint would";
  EXPECT_EQ(h.t.frameImage().premultipliedPixel(sx + 8, sy), whole.premultipliedPixel(sx + 8, sy));
}

namespace {

// A game whose drawing moves only on twentieths of a second of its own
// clock: a square one pixel further at each step.
class SteppedGame : public Game {
 public:
  double time = 0;
  std::vector<double> rests;  // what each tick was told the view let pass
  std::optional<double> nextDrawStep() const override { return (std::floor(time * 20) + 1) / 20 - time; }
  void update(double dt) override {
    time += dt;
    rests.push_back(restedBeforeTick);
    Game::update(dt);
  }
};

class SteppedSquare : public Component {
 public:
  explicit SteppedSquare(const SteppedGame& game) : game(game) {}
  const SteppedGame& game;
  void render(engine::gfx::Canvas& canvas) override {
    const double x = 10 + std::fmod(std::floor(game.time * 20), 100);
    canvas.drawRect(engine::gfx::Rect::fromLTWH(x, 40, 4, 4), engine::gfx::Paint::fill(engine::gfx::Color(0xFF00FF00)));
  }
};

struct SteppedHost {
  std::shared_ptr<SteppedGame> game = std::make_shared<SteppedGame>();
  std::shared_ptr<Square> square = std::make_shared<Square>();
  Tester t{{400, 300}};
  static constexpr engine::Duration kFrame{16667};
  SteppedHost() {
    game->world().add(std::make_shared<SteppedSquare>(*game));
    game->world().add(square);
    game->camera().viewfinder.anchor = Anchor::topLeft();
    t.mount(ui::make<GameView>(game));
    t.pump(kFrame);
  }
  // Frames at 60 a second until the view offers a rest (at most `limit`).
  int framesUntilRest(int limit = 120) {
    for (int i = 1; i <= limit; ++i) {
      t.pump(kFrame);
      if (t.root().restFor() > 0) return i;
    }
    return -1;
  }
  // Takes every rest offered, as the window does, until one is not.
  int takeRests(int limit = 40) {
    int rested = 0;
    for (; rested < limit && t.root().restFor() > 0; ++rested) {
      const double r = t.root().restFor();
      t.root().rested(r);
      t.pump(engine::Duration(int64_t(std::ceil(r * 1e6))));
    }
    return rested;
  }
};

}  // namespace

TEST(GameView, AWorldThatMovesOnlyOnItsStepsRestsBetweenThem) {
  SteppedHost h;
  // Three steps' worth of frames between steps that show nothing new.
  const int watched = h.framesUntilRest();
  ASSERT_GT(watched, 0);
  EXPECT_LE(watched, 12);
  const double rest = h.t.root().restFor();
  const std::optional<double> due = h.game->nextDrawStep();
  ASSERT_TRUE(due);
  EXPECT_GE(rest, *due) << "a rest ends past the step";
  EXPECT_LT(rest, *due + 0.002);

  // A host that takes the rests ticks on the steps alone; each step is shown,
  // and the time let pass reaches the game as such.
  const double before = h.game->time;
  int rested = 0;
  for (int i = 0; i < 40 && h.t.root().restFor() > 0; ++i) {
    const double r = h.t.root().restFor();
    h.t.root().rested(r);
    h.t.pump(engine::Duration(int64_t(std::ceil(r * 1e6))));
    EXPECT_TRUE(h.t.lastFramePainted()) << "the step after a rest moves the square";
    EXPECT_NEAR(h.game->rests.back(), r, 1e-12);
    ++rested;
  }
  // After a second of rests the view watches every frame again for a while.
  EXPECT_GE(rested, 19);
  EXPECT_LE(rested, 21);
  EXPECT_EQ(std::floor(h.game->time * 20) - std::floor(before * 20), rested) << "one step a rest";
  h.t.pump(SteppedHost::kFrame);
  EXPECT_EQ(h.game->rests.back(), 0) << "a frame after no rest was told of none";
  EXPECT_GT(h.framesUntilRest(), 3);
}

TEST(GameView, AnythingThatMovesBetweenStepsOrAFrameAskedForEndsTheRest) {
  SteppedHost h;
  ASSERT_GT(h.framesUntilRest(), 0);
  // A square that moves between two steps: no rest until frames are quiet
  // again for a while.
  h.square->x += 1;
  const double due = *h.game->nextDrawStep();
  h.t.pump(engine::Duration(int64_t(due * 1e6 / 2)));
  EXPECT_EQ(h.t.root().restFor(), 0);
  EXPECT_GT(h.framesUntilRest(), 3);

  // A frame asked for by anything else, or a second frame callback that
  // does not rest, bars it.
  auto* s = engine::ui::FrameScheduler::current();
  ASSERT_NE(s, nullptr);
  s->requestFrame();
  EXPECT_EQ(h.t.root().restFor(), 0);
  h.t.pump(SteppedHost::kFrame);
  while (h.t.root().restFor() == 0 && h.game->time < 10) h.t.pump(SteppedHost::kFrame);
  ASSERT_GT(h.t.root().restFor(), 0);
  const int other = s->addFrameCallback([](double) {});
  h.t.pump(SteppedHost::kFrame);
  EXPECT_EQ(h.t.root().restFor(), 0);
  s->removeFrameCallback(other);
  h.t.pump(SteppedHost::kFrame);
  EXPECT_GT(h.t.root().restFor(), 0);
}

TEST(GameView, AFrameRateReadoutChangesOnTheStepsAndLetsTheViewRest) {
  SteppedHost h;
  auto fps = std::make_shared<FpsTextComponent>(Vector2{300, 0}, true);
  h.game->add(fps);
  const auto readout = [&] {
    std::vector<uint32_t> px;
    for (int y = 0; y < 24; ++y)
      for (int x = 300; x < 380; ++x) px.push_back(h.t.frameImage().premultipliedPixel(x, y));
    return px;
  };
  ASSERT_GT(h.framesUntilRest(), 0);
  const std::vector<uint32_t> atFullRate = readout();
  // Each second of rests lowers the rate it counts, and each return to the
  // full rate raises it again: a number shown between two steps would keep
  // the view awake until the count settled, about a second later.
  for (int round = 0; round < 3; ++round) {
    EXPECT_GE(h.takeRests(), 19) << "round " << round;
    const int watched = h.framesUntilRest();
    EXPECT_GT(watched, 0) << "round " << round;
    EXPECT_LE(watched, 12) << "round " << round;
  }
  EXPECT_LT(fps->fps(), 40) << "the frames ticked, not the screen's";
  EXPECT_NE(readout(), atFullRate) << "the number shown still follows the count";
}

TEST(Game, AStepIsReachedWhenTheWaitForTheNextGrows) {
  struct Case {
    const char* what;
    std::optional<double> before, after;
    double dt;
    bool reached;
  };
  const double f = 1.0 / 60;
  const Case cases[] = {
      {"no steps", std::nullopt, std::nullopt, f, true},
      {"steps start", std::nullopt, 0.04, f, true},
      {"steps end", 0.02, std::nullopt, f, true},
      {"between steps", 0.04, 0.04 - f, f, false},
      {"onto a step", 0.05 / 3, 0.05, 0.05 / 3, true},
      {"past a step", 0.01, 0.05 - (f - 0.01), f, true},
      {"a rest over a step", 0.03, 0.05 - 0.0005, 0.0305, true},
      {"a rest over two steps", 0.03, 0.049, 0.081, true},
      {"a stall the clock took clamped", 0.04, 0.04, 0.5, true},
      {"a long session's rounding", 0.04, 0.04 - f + 1e-9, f, false},
      {"a clock that did not move", 0.04, 0.04, 0, false},
      {"not a number", 0.04, std::nan(""), f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Game::reachedDrawStep(c.before, c.after, c.dt), c.reached) << c.what;
}
