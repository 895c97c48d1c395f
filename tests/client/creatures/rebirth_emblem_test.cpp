#include <gtest/gtest.h>

#include <set>

#include "components/game/creatures/nameplate_badges.h"
#include "components/ui/character/rebirth_emblem.h"
#include "platform/testing/tester.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace rebirth_emblem_test {

using namespace vorthune;
using T = RebirthEmblemTier;

TEST(RebirthEmblem, TiersFollowTheRebirthCount) {
  EXPECT_EQ(rebirth_emblem_tier::forRebirths(0), std::nullopt);
  EXPECT_EQ(rebirth_emblem_tier::forRebirths(-3), std::nullopt);
  const std::pair<int64_t, T> cases[] = {{1, T::bronze},   {4, T::silver},   {9, T::gold},    {10, T::vyre},
                                         {49, T::phoenix}, {50, T::eternal}, {1000, T::eternal}};
  for (const auto& [n, want] : cases) EXPECT_EQ(rebirth_emblem_tier::forRebirths(n), want) << n;
}

TEST(RebirthEmblem, ArtSizesAndCellCounts) {
  struct Case {
    T tier;
    double w, h;
  };
  const Case sizes[] = {{T::bronze, 7, 7},  {T::silver, 7, 7},   {T::gold, 11, 11},
                        {T::vyre, 15, 18},  {T::phoenix, 17, 18}, {T::eternal, 17, 18}};
  for (const Case& c : sizes) {
    const auto s = RebirthEmblemPainter::sizeOf(c.tier, 1);
    EXPECT_EQ(s.width, c.w) << int(c.tier);
    EXPECT_EQ(s.height, c.h) << int(c.tier);
  }
  EXPECT_NEAR(RebirthEmblemPainter::sizeOf(T::bronze).width, 2.1, 1e-9);
  EXPECT_EQ(RebirthEmblemPainter::sizeOf(T::eternal, 2).width, 34);
  EXPECT_EQ(RebirthEmblemPainter::sizeOf(T::eternal, 2).height, 36);

  // Bronze: 13 core cells and 12 of outline; silver only adds the gem.
  const auto& bronze = RebirthEmblemArt::pixels(T::bronze, 0);
  EXPECT_EQ(bronze.size(), 25u);
  size_t outline = 0;
  for (const auto& p : bronze) outline += p.ink == RebirthEmblemInk::outline;
  EXPECT_EQ(outline, 12u);
  const auto& silver = RebirthEmblemArt::pixels(T::silver, 0);
  ASSERT_EQ(silver.size(), bronze.size());
  for (size_t i = 0; i < silver.size(); ++i) {
    const auto& s = silver[i];
    if (s.x == 0 && s.y == 0) EXPECT_EQ(s.ink, RebirthEmblemInk::gem);
    else if (s.x == 0 && s.y == -1) EXPECT_EQ(s.ink, RebirthEmblemInk::gemLight);
    else EXPECT_EQ(s.ink, bronze[i].ink) << s.x << "," << s.y;
  }
  // The flame's tip comes and goes with the frame.
  for (int f = 0; f < 4; ++f) EXPECT_EQ(RebirthEmblemArt::pixels(T::vyre, f).size(), f % 2 == 0 ? 83u : 82u) << f;
  // No cell twice in any tier or frame.
  for (int t = 0; t < 6; ++t)
    for (int f = 0; f < 4; ++f) {
      std::set<std::pair<int, int>> seen;
      for (const auto& p : RebirthEmblemArt::pixels(T(t), f)) EXPECT_TRUE(seen.insert({p.x, p.y}).second);
    }
}

TEST(RebirthEmblem, FramesRunSixASecond) {
  EXPECT_EQ(RebirthEmblemPainter::frameAt(1000), 2);
  EXPECT_EQ(RebirthEmblemPainter::frameAt(1166), 2);
  EXPECT_EQ(RebirthEmblemPainter::frameAt(1167), 3);
  EXPECT_EQ(RebirthEmblemPainter::frameAt(0), 0);
  EXPECT_EQ(RebirthEmblemArt::pixels(T::eternal, 5).size(), RebirthEmblemArt::pixels(T::eternal, 1).size());
}

// The painter draws a badge as merged rectangles of one ink: every tier and
// frame covers exactly the pixels, in exactly the colours, that its cells
// drawn one by one do (the flame tiers' glow left out, drawn alike by both).
TEST(RebirthEmblem, MergedDrawingPaintsEveryCellAndNothingElse) {
  using engine::gfx::Canvas;
  using engine::gfx::Image;
  for (auto tier : {RebirthEmblemTier::bronze, RebirthEmblemTier::silver, RebirthEmblemTier::gold,
                    RebirthEmblemTier::vyre, RebirthEmblemTier::phoenix, RebirthEmblemTier::eternal})
    for (int frame = 0; frame < 4; ++frame)
      for (double pixel : {1.0, 2.0, 3.0}) {
        const auto b = RebirthEmblemArt::bounds(tier);
        Image painted = Image::create(80, 80), cells = Image::create(80, 80);
        {
          Canvas c(painted);
          c.drawColor(engine::gfx::Color(0xff000000));
          RebirthEmblemPainter::paint(c, tier, frame, 5, 7, pixel);
        }
        {
          Canvas c(cells);
          c.drawColor(engine::gfx::Color(0xff000000));
          if (rebirth_emblem_tier::animates(tier)) {
            // The glow under the badge, as the painter lays it.
            RebirthEmblemPainter::paint(c, tier, frame, 5, 7, pixel);
          }
          for (const auto& p : RebirthEmblemArt::pixels(tier, frame)) {
            auto paint = engine::gfx::Paint::fill(engine::gfx::Color(RebirthEmblemPainter::colorOf(tier, p.ink)));
            paint.antiAlias = false;
            c.drawRect(engine::gfx::Rect::fromLTWH(5 + double(p.x - b.minX) * pixel, 7 + double(p.y - b.minY) * pixel,
                                                   pixel, pixel),
                       paint);
          }
        }
        int differing = 0;
        for (int y = 0; y < 80; ++y)
          for (int x = 0; x < 80; ++x) differing += painted.premultipliedPixel(x, y) != cells.premultipliedPixel(x, y);
        EXPECT_EQ(differing, 0) << "tier " << int(tier) << " frame " << frame << " pixel " << pixel;
      }
}

// The panel element: the tier's box at its pixel size; still below the
// flame tier (its frames settle), turning its four frames from there on;
// nothing and no room without a rebirth.
TEST(RebirthEmblem, TheElementTakesItsTiersBoxAndTurnsFromTheFlameTierOn) {
  namespace find = engine::testing::find;
  engine::testing::Tester t;
  t.mount(engine::ui::center(engine::ui::make<RebirthEmblem>(1, 2)));
  t.pumpAndSettle();
  ASSERT_TRUE(t.exists(find::byKey("rebirth-emblem-frame-0")));
  EXPECT_DOUBLE_EQ(t.rectOf(find::byKey("rebirth-emblem-frame-0")).width(), 14) << "bronze: 7 cells at 2";
  t.mount(engine::ui::center(engine::ui::make<RebirthEmblem>(10, 2)));
  t.pump();
  const auto box = t.rectOf(find::byKey("rebirth-emblem-frame-0"));
  EXPECT_DOUBLE_EQ(box.width(), 30);
  EXPECT_DOUBLE_EQ(box.height(), 36);
  t.pump(engine::milliseconds(200));
  t.pump(engine::milliseconds(1));
  EXPECT_TRUE(t.exists(find::byKey("rebirth-emblem-frame-1"))) << "a quarter of 666 ms is one frame on";
  EXPECT_EQ(rebirthEmblemFrameOf(0.0), 0);
  EXPECT_EQ(rebirthEmblemFrameOf(0.26), 1);
  EXPECT_EQ(rebirthEmblemFrameOf(0.99), 3);
  t.mount(engine::ui::center(engine::ui::make<RebirthEmblem>(0, 2)));
  t.pumpAndSettle();
  EXPECT_FALSE(t.exists(find::byKey("rebirth-emblem-frame-0")));
}

}  // namespace rebirth_emblem_test
