// Sprite-strip animations: twins, clones and the tileset strips.
#include <gtest/gtest.h>

#include "assets/tile_animation.h"

using namespace vorthune;

namespace tile_animation_test {

// Builds a one-row strip of 16 by 16 frames at 0.12 s each. With `twin` the mirrored strip is made
// up front; without it the third constructor argument is true, which leaves the mirroring to
// whoever draws.
std::shared_ptr<TileAnimation> stripOf(int frames, bool twin) {
  auto img = engine::gfx::Image::create(16 * frames, 16);
  auto strip = engine::e2d::SpriteAnimation::fromStrip(img, frames, {16, 16}, 0.12);
  auto anim = std::make_shared<TileAnimation>(strip, nullptr, !twin);
  if (twin) anim->createVerticalTransform();
  return anim;
}

TEST(TileAnimation, ClonesAdvanceApartAndShareTheirSprites) {
  auto kind = stripOf(4, true);
  auto a = kind->clone(), b = kind->clone();
  // 0.13 s is just over one 0.12 s frame, so `a` moves exactly one frame on while `b`, never
  // updated, stays at 0. Only the playing position is per clone; images and mirrored strip are
  // shared.
  a->update(0.13);
  EXPECT_EQ(a->current().currentIndex(), 1);
  EXPECT_EQ(b->current().currentIndex(), 0);
  EXPECT_TRUE(a->strip()->frames[0].sprite.image().sameAs(b->strip()->frames[0].sprite.image()));
  EXPECT_EQ(a->mirroredStrip(), kind->mirroredStrip());
}

TEST(TileAnimation, ACloneStartsAfreshAndKeepsHowItIsMirrored) {
  auto kind = stripOf(3, true);
  kind->walkProgress = 40;
  kind->update(0.13);
  auto c = kind->clone();
  EXPECT_EQ(c->walkProgress, 0);
  EXPECT_EQ(c->current().currentIndex(), 0);
  EXPECT_TRUE(c->hasTwin());
  EXPECT_FALSE(c->mirrorWhenDrawn());
  // A tileset strip has no twin: its owner mirrors it when drawing.
  auto tiles = stripOf(3, false);
  EXPECT_FALSE(tiles->hasTwin());
  EXPECT_TRUE(tiles->clone()->mirrorWhenDrawn());
}

TEST(TileAnimation, AnchoredStridesWalkARowOrAColumn) {
  // Tile 5,7 is the bottom right tile of the first 2 by 2 frame: left (5 - 1) * 16 = 64, top (7 -
  // 1) * 16 = 96. Each frame moves one tile, so the third starts at 64 + 2 * 16 = 96 and frames
  // overlap.
  const auto row = TileAnimation::anchoredStripSources(5, 7, 1, 0, 3, 2, 2);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], engine::gfx::Rect::fromLTWH(64, 96, 32, 32));
  EXPECT_EQ(row[2], engine::gfx::Rect::fromLTWH(96, 96, 32, 32));
  const auto column = TileAnimation::anchoredStripSources(5, 7, 0, 1, 3, 1, 2);
  EXPECT_EQ(column[1], engine::gfx::Rect::fromLTWH(80, 112, 16, 32));
  EXPECT_EQ(column[2].left, column[0].left);
  // A negative frame count gives an empty list.
  EXPECT_TRUE(TileAnimation::anchoredStripSources(0, 0, 1, 0, -4, 1, 1).empty());
}

}  // namespace tile_animation_test
