// The frames-per-second readout and the named spans of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "e2d_support.h"
#include "platform/engine2d/fps_text.h"
#include "platform/runtime/timeline.h"

using namespace e2dtest;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;

namespace {

// Ink is any pixel that differs from opaque black, the background `drawn` lays down, so zero means
// the readout drew nothing.
int64_t inkedPixels(const Image& img) {
  int64_t n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y).value != Color(0xFF000000).value;
  return n;
}

// Each call gets a fresh image, so no text carries over from an earlier draw. The fill has to come
// before the render, or it would cover the text.
Image drawn(FpsTextComponent& fps) {
  Image img = Image::create(80, 24);
  Canvas canvas(img);
  canvas.drawColor(Color(0xFF000000));
  fps.render(canvas);
  return img;
}

}  // namespace

TEST(FpsText, AveragesTheLastSixtyFramesAndSkipsBadFrameTimes) {
  FpsTextComponent fps;
  EXPECT_EQ(fps.fps(), 0) << "before the first frame";
  for (int i = 0; i < 60; ++i) fps.update(1.0 / 30);
  EXPECT_NEAR(fps.fps(), 30, 1e-9);
  // A non-number or negative frame time counts for nothing.
  for (double bad : {std::nan(""), -1.0, double(INFINITY)}) fps.update(bad);
  EXPECT_NEAR(fps.fps(), 30, 1e-9);
  // The window slides: half old frames, half new ones, then only new ones.
  for (int i = 0; i < 30; ++i) fps.update(1.0 / 60);
  // Thirty frames of 1/30 s take 1 s and thirty of 1/60 s take 0.5 s, so the rate is 60 / 1.5 =
  // 40. Averaging the two rates instead would give 45.
  EXPECT_NEAR(fps.fps(), 60 / (30.0 / 30 + 30.0 / 60), 1e-9);
  for (int i = 0; i < 30; ++i) fps.update(1.0 / 60);
  EXPECT_NEAR(fps.fps(), 60, 1e-6);
  // The zero pushes out one 1/60 s frame, leaving 60 frames over 59/60 s, about 61.02.
  fps.update(0);
  EXPECT_GT(fps.fps(), 60) << "a zero frame time still counts as a frame";
}

TEST(FpsText, DrawsOnlyWhileVisible) {
  FpsTextComponent fps({0, 0}, false);
  for (int i = 0; i < 10; ++i) fps.update(1.0 / 60);
  EXPECT_EQ(inkedPixels(drawn(fps)), 0);
  fps.visible = true;
  const Image shown = drawn(fps);
  EXPECT_GT(inkedPixels(shown), 20);
  // The same number draws the same picture.
  fps.update(1.0 / 60);
  // The extra 1/60 s frame leaves the average at 60, so the text stays the same. Only the ink
  // counts are compared, not the pixel positions.
  const Image again = drawn(fps);
  EXPECT_EQ(inkedPixels(again), inkedPixels(shown));
}

TEST(Timeline, SpansAddUpPerNameAndADisabledTimelineRecordsNothing) {
  engine::Timeline& t = engine::Timeline::instance();
  // The timeline is one shared instance, so spans recorded earlier in the process would upset the
  // exact counts below.
  t.reset();
  { engine::TimelineSpan a("frame.update"); }
  { engine::TimelineSpan b("frame.render"); }
  { engine::TimelineSpan c("frame.update"); }
  ASSERT_NE(t.section("frame.update"), nullptr);
  EXPECT_EQ(t.section("frame.update")->count, 2);
  EXPECT_EQ(t.section("frame.render")->count, 1);
  EXPECT_GE(t.section("frame.update")->totalMicros, t.section("frame.update")->lastMicros);
  EXPECT_EQ(t.sections().front().name, "frame.update") << "in the order first seen";
  EXPECT_EQ(t.section("frame.idle"), nullptr);
  t.enabled = false;
  { engine::TimelineSpan d("frame.update"); }
  EXPECT_EQ(t.section("frame.update")->count, 2);
  // Later users of the shared instance would record nothing if it stayed disabled.
  t.enabled = true;
  t.reset();
}
