#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "e2d_support.h"
#include "platform/engine2d/sprite.h"

using namespace e2dtest;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Paint;

namespace {

constexpr uint32_t kYellow = 0xFFFFD000, kRed = 0xFFE02020, kBlue = 0xFF2040E0;

// A 16x16 figure: yellow top half, bottom half red on the left and blue on
// the right, so mirroring is visible.
Image figure() {
  std::vector<uint8_t> px(16 * 16 * 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint32_t c = y < 8 ? kYellow : (x < 8 ? kRed : kBlue);
      uint8_t* p = &px[size_t(y * 16 + x) * 4];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = 0xFF;
    }
  }
  return Image::fromRgba(px, 16, 16);
}

// A strip of `n` 4x4 frames, frame i filled with grey level 10 * (i + 1).
Image strip(int n) {
  Image img = Image::create(4 * n, 4);
  Canvas c(img);
  for (int i = 0; i < n; ++i) {
    int v = 10 * (i + 1);
    c.drawRect(Rect::fromLTWH(4 * i, 0, 4, 4), Paint::fill(Color::fromARGB(255, v, v, v)));
  }
  return img;
}

bool near(Color a, Color b, int tol = 3) {
  return std::abs(a.alpha() - b.alpha()) <= tol && std::abs(a.red() - b.red()) <= tol &&
         std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

}  // namespace

TEST(SpriteAnimation, FramesAdvanceByTheirOwnDurations) {
  struct Case {
    const char* what;
    std::vector<double> steps;
    bool loop;
    std::vector<double> dts;
    std::vector<int> frames;  // index after each update
    bool done;
  };
  const std::vector<Case> cases = {
      {"steps of 0.12 s", {0.12, 0.12, 0.12}, true, {0.1, 0.03, 0.12, 0.12}, {0, 1, 2, 0}, false},
      {"uneven durations", {0.5, 0.1, 0.2}, true, {0.45, 0.1, 0.1, 0.2}, {0, 1, 2, 0}, false},
      {"one long frame crosses several", {0.1, 0.1, 0.1, 0.1}, true, {0.35}, {3}, false},
      {"whole cycles change nothing", {0.1, 0.1}, true, {1.05}, {0}, false},
      {"no loop stops on the last frame", {0.1, 0.1}, false, {0.15, 0.1, 5.0}, {1, 1, 1}, true},
      {"a zero step shows for one update", {0.0, 0.1}, true, {0.01, 0.05, 0.06}, {1, 1, 0}, false},
      {"nan and negative time do nothing", {0.1, 0.1}, true, {double(NAN), -1.0, 0.0}, {0, 0, 0}, false},
  };
  Image img = strip(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto anim = std::make_shared<SpriteAnimation>();
    anim->loop = c.loop;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      anim->frames.push_back({Sprite(img, Rect::fromLTWH(4.0 * double(i), 0, 4, 4)), c.steps[i]});
    }
    SpriteAnimationTicker t(anim);
    int completions = 0;
    t.onComplete = [&] { ++completions; };
    std::vector<int> seen;
    for (double dt : c.dts) {
      t.update(dt);
      seen.push_back(t.currentIndex());
    }
    EXPECT_EQ(seen, c.frames);
    EXPECT_EQ(t.done(), c.done);
    EXPECT_EQ(completions, c.done ? 1 : 0);
  }
}

TEST(SpriteAnimation, PlayersOfOneAnimationAdvanceIndependentlyAndShareSprites) {
  Image img = strip(3);
  auto anim = SpriteAnimation::fromStrip(img, 3, {4, 4}, 0.12);
  SpriteAnimationTicker a(anim), b(anim);
  a.update(0.13);
  EXPECT_EQ(a.currentIndex(), 1);
  EXPECT_EQ(b.currentIndex(), 0);
  EXPECT_TRUE(a.getSprite()->image().sameAs(b.getSprite()->image()));
  EXPECT_EQ(anim->frames[2].sprite.src(), Rect::fromLTWH(8, 0, 4, 4));
  // The twin strip holds mirrored copies with the same timing.
  auto twin = anim->flipped();
  ASSERT_EQ(twin->frames.size(), 3u);
  EXPECT_EQ(twin->frames[1].stepTime, 0.12);
  EXPECT_EQ(twin->frames[1].sprite.image().pixel(0, 0), Color::fromARGB(255, 20, 20, 20));
}

TEST(Sprite, FlippedCopyMirrorsEachRowAndSourceRectsStayInsideTheImage) {
  Sprite s(figure());
  Sprite f = s.flipped();
  ASSERT_TRUE(f.valid());
  EXPECT_EQ(f.image().pixel(0, 12), Color(kBlue));
  EXPECT_EQ(f.image().pixel(15, 12), Color(kRed));
  EXPECT_EQ(f.image().pixel(3, 2), Color(kYellow));
  // A source rect reaching past the image is cut to it; one outside is empty.
  EXPECT_EQ(Sprite(figure(), Rect::fromLTWH(8, 8, 40, 40)).src(), Rect::fromLTWH(8, 8, 8, 8));
  EXPECT_FALSE(Sprite(figure(), Rect::fromLTWH(20, 0, 4, 4)).valid());
}

// Draws the sprite component at the origin and reports a few pixels.
TEST(SpriteComponent, PaintCarriesOpacityAndTintAndMirroringFlipsThePicture) {
  Harness h(nullptr, {64, 32});
  h.game->camera().viewfinder.anchor = Anchor::topLeft();  // world = screen
  auto plain = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{0, 0});
  auto faded = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{16, 0});
  faded->setOpacity(0.5);
  auto tinted = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{32, 0});
  tinted->paint.colorFilter = engine::gfx::ColorFilter::mode(Color(0xFF00FF00), engine::gfx::BlendMode::srcATop);
  auto mirrored = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{48, 0});
  mirrored->flipHorizontallyAroundCenter();
  for (auto& c : {plain, faded, tinted, mirrored}) h.game->world().add(c);
  h.frame();
  h.render();
  EXPECT_EQ(h.image.pixel(2, 12), Color(kRed));
  EXPECT_EQ(h.image.pixel(14, 12), Color(kBlue));
  EXPECT_TRUE(near(h.image.pixel(18, 12), Color(kRed).withAlpha(128), 2)) << std::hex << h.image.pixel(18, 12).value;
  EXPECT_EQ(h.image.pixel(34, 4), Color(0xFF00FF00));
  EXPECT_EQ(h.image.pixel(50, 12), Color(kBlue));  // left side now shows the right half
  EXPECT_EQ(h.image.pixel(62, 12), Color(kRed));
  EXPECT_EQ(mirrored->toRect(), Rect::fromLTWH(48, 0, 16, 16));  // same box after the flip
  EXPECT_EQ(h.image.pixel(40, 20).alpha(), 0);
}

namespace {
// A floor of coloured squares, drawn only where the camera looks.
class Floor : public Component {
 public:
  Floor(const Camera& cam, int cols, int rows) : Component(-10), _cam(cam), _cols(cols), _rows(rows) {}
  static Color colorAt(int x, int y) {
    static const Color palette[] = {Color(0xFF2E7D32), Color(0xFF388E3C), Color(0xFF6D4C41), Color(0xFF1565C0)};
    return palette[(x + 2 * y) % 4];
  }
  void render(Canvas& c) override {
    Rect view = _cam.visibleWorldRect();
    int x0 = std::max(0, int(std::floor(view.left / 16))), x1 = std::min(_cols, int(std::ceil(view.right / 16)));
    int y0 = std::max(0, int(std::floor(view.top / 16))), y1 = std::min(_rows, int(std::ceil(view.bottom / 16)));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) c.drawRect(Rect::fromLTWH(x * 16, y * 16, 16, 16), Paint::fill(colorAt(x, y)));
    }
  }

 private:
  const Camera& _cam;
  int _cols, _rows;
};
}  // namespace

TEST(SceneRender, TiledFloorAndThreeSpritesUnderAZoomedCamera) {
  Harness h(nullptr, {320, 240});
  auto& cam = h.game->camera();
  h.game->world().add(std::make_shared<Floor>(cam, 20, 15));
  // Three figures: one plain, one mirrored and anchored at its bottom centre,
  // one drawn over the first (higher priority) and half transparent.
  auto hero = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{80, 64});
  auto foe = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{120, 96}, std::nullopt, Anchor::bottomCenter());
  foe->flipHorizontally();
  auto ghost = std::make_shared<SpriteComponent>(Sprite(figure()), Vector2{88, 64}, std::nullopt, Anchor::topLeft(), 5);
  ghost->setOpacity(0.5);
  for (auto& c : {hero, foe, ghost}) h.game->world().add(c);
  cam.setZoom(3);
  cam.follow(hero);
  h.frame();
  h.render();

  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(h.image.writePng((dir / "engine2d_scene.png").string()));

  auto at = [&](Vector2 world) {
    Vector2 s = cam.worldToScreen(world);
    return h.image.pixel(int(s.x), int(s.y));
  };
  // The view is centred on the hero's position (80, 64): it shows world
  // x 26.67..133.33 and y 24..104.
  Rect view = cam.visibleWorldRect();
  EXPECT_NEAR(view.left, 80 - 160 / 3.0, 1e-9);
  EXPECT_NEAR(view.right, 80 + 160 / 3.0, 1e-9);
  EXPECT_NEAR(view.top, 24, 1e-9);
  EXPECT_NEAR(view.bottom, 104, 1e-9);
  EXPECT_EQ(h.image.pixel(160, 120), Color(kYellow));      // hero's top-left pixel at the centre
  EXPECT_EQ(at({40.5, 30.5}), Floor::colorAt(2, 1));       // floor tiles
  EXPECT_EQ(at({130.5, 100.5}), Floor::colorAt(8, 6));
  EXPECT_EQ(at({81, 76}), Color(kRed));                    // hero's bottom-left, uncovered
  // The ghost's left half (world x 88..96) lies over the hero's right half.
  EXPECT_TRUE(near(at({90, 76}), Color::lerp(Color(kBlue), Color(kRed), 0.5), 3)) << std::hex << at({90, 76}).value;
  // Foe: bottom centre at (120, 96), box 112..128 x 80..96, mirrored.
  EXPECT_EQ(at({113, 92}), Color(kBlue));
  EXPECT_EQ(at({127, 92}), Color(kRed));
  EXPECT_EQ(at({120, 82}), Color(kYellow));
  // Each world unit is three pixels: a tile edge lands on a pixel edge.
  Vector2 edge = cam.worldToScreen({96, 96});
  EXPECT_EQ(h.image.pixel(int(edge.x) - 1, int(edge.y) + 1), Floor::colorAt(5, 6));
  EXPECT_EQ(h.image.pixel(int(edge.x), int(edge.y) + 1), Floor::colorAt(6, 6));
}
