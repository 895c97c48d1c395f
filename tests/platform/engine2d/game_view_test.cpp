#include <gtest/gtest.h>

#include "e2d_support.h"
#include "platform/engine2d/game_view.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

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
  int painted = 0;
  void render(engine::gfx::Canvas& canvas) override {
    if (!canvas.isDigesting()) ++painted;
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

  square->x = 11;
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, settled + 1) << "a moved square is painted at once";
  h.t.pump(milliseconds(16));
  EXPECT_EQ(square->painted, settled + 1);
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
