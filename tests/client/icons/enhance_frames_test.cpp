/*
 * Tests the shared cache of baked enhancement frames, where a picture is looked up by key, level
 * and one of 48 animation steps. The fixture feeds the cache a hand-driven frame stamp, because
 * the number of bakes allowed depends on whether the stamp has moved on. The tests fill the cache
 * until it evicts, spend the budget of three bakes to see which older step stands in, and then
 * check key identity, bake sizes and the painter that draws the result. As the cache is one
 * instance for the whole process, it is cleared around each test.
 */
#include "components/ui/enhance_frames.h"

#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"

using namespace vorthune;
using engine::gfx::Image;

namespace {

class EnhanceFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames().clear();
    // The source captures this fixture and reads the stamp at call time, so a later change to it
    // takes effect at once. TearDown puts an empty source back because the cache outlives the
    // fixture.
    frames().setStampSource([this] { return stamp; });
  }
  void TearDown() override {
    frames().clear();
    frames().setStampSource({});
  }
  static EnhanceIconFrames& frames() { return EnhanceIconFrames::instance(); }
  // Needs a stamp to be set, as it adds 16 ms to the current one.
  void nextFrame() { stamp = *stamp + engine::milliseconds(16); }
  static Image sprite(int w = 16, int h = 16) {
    Image img = Image::create(w, h);
    engine::gfx::Canvas c(img);
    c.drawRect(engine::gfx::Rect::fromLTWH(2, 2, w - 4.0, h - 4.0), engine::gfx::Paint::fill(0xFF8899AA));
    return img;
  }
  std::optional<engine::Duration> stamp = engine::Duration(0);
};

TEST_F(EnhanceFramesTest, TheSixtyFifthKeyEvictsTheLeastRecentlyUsed) {
  Image img = sprite();
  std::vector<EnhanceCacheKey> keys;
  for (int i = 0; i < 65; ++i) keys.push_back(EnhanceCacheKey::path("items/k" + std::to_string(i) + ".png"));
  for (int i = 0; i < 64; ++i) {
    // Each key gets a frame of its own, since more than three bakes under one stamp would be
    // refused and the assertion below would fail.
    nextFrame();
    ASSERT_TRUE(frames().frame(keys[size_t(i)], 3, img, 0));
  }
  // Touching key 0 makes key 1 the oldest.
  Image kept = frames().frame(keys[0], 3, img, 0);
  nextFrame();
  frames().frame(keys[64], 3, img, 0);
  EXPECT_EQ(frames().cachedKeyCount(), 64u);
  EXPECT_TRUE(frames().holds(keys[0], 3));
  EXPECT_FALSE(frames().holds(keys[1], 3));
  EXPECT_TRUE(frames().holds(keys[64], 3));
  // The kept frame is still the same baked picture; the evicted key bakes anew.
  EXPECT_TRUE(frames().frame(keys[0], 3, img, 0).sameAs(kept));
  int64_t before = frames().bakeCount();
  nextFrame();
  // The bake count rises by one here, which shows that key 1 was really dropped and not just
  // hidden from the lookup.
  frames().frame(keys[1], 3, img, 0);
  EXPECT_EQ(frames().bakeCount(), before + 1);
}

TEST_F(EnhanceFramesTest, AFourthBakeInOneFrameFallsBackToTheNearestEarlierStep) {
  Image img = sprite();
  auto key = EnhanceCacheKey::path("items/sword.png");
  Image s10 = frames().frame(key, 5, img, 10);
  Image s12 = frames().frame(key, 5, img, 12);
  Image s40 = frames().frame(key, 5, img, 40);
  ASSERT_TRUE(s10 && s12 && s40);
  // Budget spent: step 15 shows 12, step 11 shows 10, step 5 wraps round to 40.
  EXPECT_TRUE(frames().frame(key, 5, img, 15).sameAs(s12));
  EXPECT_TRUE(frames().frame(key, 5, img, 11).sameAs(s10));
  // The search runs backwards and wraps at 48: from 5 down to 0, then 47, and on to 40. Steps 10
  // and 12 are closer by number but lie ahead.
  EXPECT_TRUE(frames().frame(key, 5, img, 5).sameAs(s40));
  // A key with nothing baked yet gets none.
  EXPECT_FALSE(frames().frame(EnhanceCacheKey::path("items/other.png"), 5, img, 0));
  // Next frame the budget is back.
  nextFrame();
  Image s15 = frames().frame(key, 5, img, 15);
  EXPECT_FALSE(s15.sameAs(s12));
  // Three bakes in the first frame and one for step 15; the fallbacks and the refused key add
  // nothing.
  EXPECT_EQ(frames().bakeCount(), 4);
}

TEST_F(EnhanceFramesTest, StepZeroLooksBackFromFortySeven) {
  Image img = sprite();
  auto key = EnhanceCacheKey::path("a.png");
  Image s46 = frames().frame(key, 1, img, 46);
  Image s47 = frames().frame(key, 1, img, 47);
  // This third bake uses up the budget, so step 0 cannot be baked and has to borrow. Step 1 is
  // just as near as 47 but comes later, so it must not be chosen.
  frames().frame(key, 1, img, 1);
  EXPECT_TRUE(frames().frame(key, 1, img, 0).sameAs(s47));
  EXPECT_FALSE(frames().frame(key, 1, img, 0).sameAs(s46));
}

TEST_F(EnhanceFramesTest, WithoutFrameStampsEveryBakeIsAllowed) {
  // With no stamp the cache cannot tell frames apart, so the limit of three does not apply.
  stamp.reset();
  Image img = sprite();
  auto key = EnhanceCacheKey::path("a.png");
  for (int s = 0; s < 10; ++s) frames().frame(key, 2, img, s);
  EXPECT_EQ(frames().bakeCount(), 10);
}

TEST_F(EnhanceFramesTest, KeysShareFramesPerLevel) {
  Image img = sprite();
  auto bytes = makeImageBytes({1, 2, 3});
  auto a = EnhanceCacheKey::bytes(bytes), b = EnhanceCacheKey::bytes(bytes);
  auto other = EnhanceCacheKey::bytes(makeImageBytes({1, 2, 3}));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == other);  // by identity, not content
  EXPECT_TRUE(EnhanceCacheKey::path("x.png") == EnhanceCacheKey::path("x.png"));
  Image f = frames().frame(a, 4, img, 7);
  EXPECT_TRUE(frames().frame(b, 4, img, 7).sameAs(f));
  EXPECT_FALSE(frames().frame(a, 5, img, 7).sameAs(f));
  // The count is by key and level together: one key at levels 4 and 5 makes two entries.
  EXPECT_EQ(frames().cachedKeyCount(), 2u);
  int r = EnhanceIconFrames::restingStep(EnhanceCacheKey::path("x.png"));
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 48);
  EXPECT_EQ(r, EnhanceIconFrames::restingStep(EnhanceCacheKey::path("x.png")));
}

TEST_F(EnhanceFramesTest, BakeSizesAndAspectFit) {
  struct Case {
    int w, h, bw, bh;
  } cases[] = {{16, 16, 32, 32}, {32, 16, 32, 16}, {1, 100, 1, 32}, {100, 1, 32, 1}, {48, 16, 32, 11}, {3, 2, 32, 21}};
  for (const auto& c : cases) {
    EXPECT_EQ(EnhanceIconFrames::bakeSize(c.w, c.h), std::make_pair(c.bw, c.bh)) << c.w << "x" << c.h;
  }
  Image wide = sprite(32, 16);
  EXPECT_EQ(frames().frame(EnhanceCacheKey::path("wide"), 1, wide, 0).width(), 32);
  EXPECT_EQ(frames().frame(EnhanceCacheKey::path("wide"), 1, wide, 0).height(), 16);
  using engine::gfx::Rect;
  EXPECT_TRUE(EnhanceIconFrames::fitsSprite(wide, Rect::fromLTWH(0, 0, 64, 32)));
  // The sprite is twice as wide as high. A box 0.6 px too wide still passes as the same shape,
  // while a full pixel does not.
  EXPECT_TRUE(EnhanceIconFrames::fitsSprite(wide, Rect::fromLTWH(0, 0, 64.6, 32)));
  EXPECT_FALSE(EnhanceIconFrames::fitsSprite(wide, Rect::fromLTWH(0, 0, 65, 32)));
  EXPECT_FALSE(EnhanceIconFrames::fitsSprite(wide, Rect::fromLTWH(0, 0, 64, 0)));
  EXPECT_FALSE(EnhanceIconFrames::fitsSprite(Image(), Rect::fromLTWH(0, 0, 64, 32)));
}

TEST_F(EnhanceFramesTest, ThePainterDrawsBakedFramesAndZeroBoxesBakeNothing) {
  Image img = sprite();
  WeaponEnhanceIconPainter painter(img, EnhanceCacheKey::image(img), 6, 9);
  Image target = Image::create(48, 48);
  {
    engine::gfx::Canvas c(target);
    painter.paint(c, {48, 48});
  }
  EXPECT_EQ(frames().bakeCount(), 1);
  EXPECT_GT(target.pixel(24, 24).alpha(), 0);  // the sprite's body
  // The 16 px sprite is drawn three times as large, so its 2 px margin covers the first 6 px of
  // the target.
  EXPECT_EQ(target.pixel(1, 1).alpha(), 0);     // its transparent margin
  Image empty = Image::create(8, 8);
  {
    engine::gfx::Canvas c(empty);
    painter.paint(c, {0, 0});
  }
  EXPECT_EQ(frames().bakeCount(), 1);
  // A repaint is asked for only when the image, level or step changes.
  WeaponEnhanceIconPainter same(img, EnhanceCacheKey::image(img), 6, 9), step(img, EnhanceCacheKey::image(img), 6, 10);
  EXPECT_FALSE(same.shouldRepaint(painter));
  EXPECT_TRUE(step.shouldRepaint(painter));
}

}  // namespace
