// A raster canvas's state and its clips come from per-thread spares: what a
// canvas left behind (open saves, a layer, a transform, clips of every
// kind) must never show in the next canvas, and a kept clip node reused for
// a smaller path must clip by that path alone.
#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

using namespace engine::gfx;

namespace kept_canvas_state_test_detail {

// A canvas left with everything open: nested saves, a transform, a shaped
// clip, a region clip, a difference clip and a layer.
void leaveEverythingOpen(Image& image) {
  Canvas c(image);
  c.save();
  c.translate(7, 5);
  c.scale(2, 2);
  Path shape;
  shape.addOval(Rect::fromLTWH(0, 0, 9, 9));
  c.clipPath(shape, true);
  c.save();
  Path rects;
  rects.addRect(Rect::fromLTWH(0, 0, 3, 3));
  rects.addRect(Rect::fromLTWH(5, 5, 3, 3));
  c.clipPath(rects, false);
  c.clipRect(Rect::fromLTWH(1, 1, 2, 2), ClipOp::difference);
  c.saveLayer(std::nullopt, Paint::fill(Color(0x80FFFFFF)));
  c.drawColor(Color(0xFF00FF00));
}

TEST(KeptCanvasState, ANewCanvasStartsClearOfWhatTheLastOneLeftOpen) {
  for (int round = 0; round < 3; ++round) {
    Image first = Image::create(40, 30);
    leaveEverythingOpen(first);
    Image next = Image::create(20, 16);
    Canvas c(next);
    EXPECT_EQ(c.getSaveCount(), 1) << "round " << round;
    const Rect clip = c.getDeviceClipBounds();
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 20);
    EXPECT_EQ(clip.bottom, 16);
    c.drawColor(Color(0xFF0000FF), BlendMode::src);
    c.drawRect(Rect::fromLTWH(0, 0, 1, 1), Paint::fill(Color(0xFFFF0000)));
    // Every pixel painted, the corner at the origin: no clip, shift or layer carried over.
    EXPECT_EQ(next.pixel(0, 0).value, 0xFFFF0000u);
    EXPECT_EQ(next.pixel(1, 0).value, 0xFF0000FFu);
    EXPECT_EQ(next.pixel(19, 15).value, 0xFF0000FFu);
    EXPECT_EQ(next.pixel(10, 8).value, 0xFF0000FFu);
  }
}

TEST(KeptCanvasState, AReusedClipNodeClipsByItsNewPathAlone) {
  Image image = Image::create(32, 32);
  Canvas c(image);
  {
    // A clip of many verbs whose node goes back to the spares at restore.
    c.save();
    Path many;
    for (int i = 0; i < 8; ++i) many.addRect(Rect::fromLTWH(i * 4, 0, 2, 32));
    c.clipPath(many, true);
    c.restore();
  }
  c.save();
  Path small;
  small.addRect(Rect::fromLTWH(10, 10, 4, 4));
  c.clipPath(small, true);
  // A layer replays the clip chain from the nodes, so a stale verb would show there.
  c.saveLayer(std::nullopt, Paint::fill(Color(0xFFFFFFFF)));
  c.drawColor(Color(0xFFFF0000));
  c.restore();
  c.restore();
  EXPECT_EQ(image.pixel(11, 11).value, 0xFFFF0000u);
  EXPECT_EQ(image.pixel(0, 11).alpha(), 0) << "inside the old clip's first column";
  EXPECT_EQ(image.pixel(16, 1).alpha(), 0);
  EXPECT_EQ(image.pixel(15, 11).alpha(), 0);
}

}  // namespace kept_canvas_state_test_detail
