// A clip made of pixel-snapped rectangles: the direct nearest blit must cover
// exactly the pixels a plain fill covers under the same clip.
#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

using namespace engine::gfx;

namespace region_clip_test_detail {

Image drawUnder(bool) {
  Image target = Image::create(64, 48);
  Image src = Image::create(4, 4);
  {
    Canvas s(src);
    s.drawColor(Color(0xFFFF0000), BlendMode::src);
  }
  Canvas c(target);
  c.scale(3, 3);
  Path clip;  // two overlapping fractional runs, as tile rows with bleed make
  clip.addRect(Rect::fromLTRB(1.83, 1.83, 10.17, 6.17));
  clip.addRect(Rect::fromLTRB(3.83, 5.83, 14.17, 12.17));
  c.clipPath(clip, false);
  Paint p;
  p.antiAlias = false;
  p.filterQuality = FilterQuality::none;
  c.drawImageRect(src, Rect::fromLTWH(0, 0, 4, 4), Rect::fromLTWH(0, 0, 20, 16), p);
  return target;
}

TEST(RegionClip, NearestBlitCoversTheClipExactly) {
  Image fast = drawUnder(true);
  // Reference: a plain fill through the same clip.
  Image ref = Image::create(64, 48);
  {
    Canvas c(ref);
    c.scale(3, 3);
    Path clip;
    clip.addRect(Rect::fromLTRB(1.83, 1.83, 10.17, 6.17));
    clip.addRect(Rect::fromLTRB(3.83, 5.83, 14.17, 12.17));
    c.clipPath(clip, false);
    Paint p;
    p.antiAlias = false;
    p.color = Color(0xFFFF0000);
    c.drawRect(Rect::fromLTWH(0, 0, 20, 16), p);
  }
  int differ = 0, covered = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      covered += ref.pixel(x, y).alpha() != 0;
      differ += (fast.pixel(x, y).alpha() != 0) != (ref.pixel(x, y).alpha() != 0);
    }
  EXPECT_GT(covered, 100);
  EXPECT_EQ(differ, 0);
}

}  // namespace region_clip_test_detail
