// The digest canvas: equal scenes fold equal, and any change of what the
// pixels would show (geometry, paint, image content, text, the state the
// calls run under) folds apart; what a muted stretch or the clip hides does
// not count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"

namespace {

using namespace engine::gfx;

// Each digest comes from drawing through a canvas made on a FrameDigest, and the tests compare the
// resulting values for equality. Every digestOf call makes its own digest and canvas, so only the
// images, pictures and labels drawn carry over from one call to the next. Scene holds the things a
// case may change, one at a time. Its draw does not lay the label out, so the constructor does,
// and a case that replaces the label must do it again.
struct Scene {
  Image sprite = Image::create(8, 8);
  TextLayout label{"Rat", TextStyle{.color = Color(0xFFFFFFFF), .fontSize = 12}};
  Rect box = Rect::fromLTWH(10, 10, 20, 20);
  Color fill = Color(0xFF336699);
  Offset spriteAt{40, 40};
  double angle = 0;
  std::optional<Rect> clip;

  Scene() { label.layout(); }

  void draw(Canvas& c) const {
    c.drawColor(Color(0xFF000000));
    // The clip and the turn end at restore, so the path and the label below run under neither.
    c.save();
    // Set before the turn, so it stays square to the axes. The case's clip of 15 by 15 cuts the
    // box, which starts at 10, and leaves out the sprite at 40.
    if (clip) c.clipRect(*clip);
    c.drawRect(box, Paint::fill(fill));
    // Comes after the box, so a change of angle reaches the digest through the sprite alone.
    c.rotate(angle);
    c.drawImage(sprite, spriteAt, Paint());
    c.restore();
    Path p;
    p.moveTo(0, 0);
    p.lineTo(5, 9);
    c.drawPath(p, Paint::stroke(Color(0xFFFF0000), 2));
    label.paint(c, {60, 4});
  }
};

// The width and height are the target the canvas clips to, so a draw meant to count has to fall
// inside them.
uint64_t digestOf(const std::function<void(Canvas&)>& draw, int w = 200, int h = 100) {
  FrameDigest d;
  Canvas c(d, w, h);
  draw(c);
  return d.value();
}

uint64_t digestOf(const Scene& s) {
  return digestOf([&](Canvas& c) { s.draw(c); });
}

TEST(FrameDigest, EqualScenesFoldEqualAndEachChangeFoldsApart) {
  const Scene base;
  EXPECT_EQ(digestOf(base), digestOf(base)) << "the same frame twice";

  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"a rect moved", [](Scene& s) { s.box = s.box.shift({1, 0}); }},
      {"a fill colour", [](Scene& s) { s.fill = Color(0xFF336698); }},
      {"a sprite moved", [](Scene& s) { s.spriteAt = {41, 40}; }},
      {"the transform", [](Scene& s) { s.angle = 0.01; }},
      {"a clip", [](Scene& s) { s.clip = Rect::fromLTWH(0, 0, 15, 15); }},
      {"another image of the same size", [](Scene& s) { s.sprite = Image::create(8, 8); }},
      {"pixels written into the image",
       [](Scene& s) {
         // The same image object stays in the scene, so only its changed content can tell the
         // digests apart. The canvas ends with the case, before the scene is digested again.
         Canvas into(s.sprite);
         into.drawRect(Rect::fromLTWH(0, 0, 2, 2), Paint::fill(Color(0xFFFFFFFF)));
       }},
      {"the label's text", [](Scene& s) {
         s.label = TextLayout("Bat", TextStyle{.color = Color(0xFFFFFFFF), .fontSize = 12});
         s.label.layout();
       }},
      // Narrower than the word, so its lines change (a width that holds the
      // word keeps the lines, and the picture, it had).
      {"the label laid out to another width", [](Scene& s) { s.label.layout(8); }},
  };
  for (const Case& c : cases) {
    Scene scene;
    // Taken from this scene and not from base: each Scene creates its own sprite, and another
    // image of the same size folds apart, so two untouched scenes would already differ.
    const uint64_t before = digestOf(scene);
    c.change(scene);
    EXPECT_NE(digestOf(scene), before) << c.what;
  }
}

TEST(FrameDigest, PaintFieldsAndCallKindsCount) {
  const Rect r = Rect::fromLTWH(0, 0, 10, 10);
  const uint64_t rect = digestOf([&](Canvas& c) { c.drawRect(r, Paint::fill(Color(0xFF00FF00))); });
  // The same bounds and paint, so only the kind of call differs.
  EXPECT_NE(rect, digestOf([&](Canvas& c) { c.drawOval(r, Paint::fill(Color(0xFF00FF00))); }));
  Paint shaded = Paint::fill(Color(0xFF00FF00));
  shaded.shader = Shader::linearGradient({0, 0}, {10, 0}, {Color(0xFF000000), Color(0xFFFFFFFF)});
  const uint64_t gradient = digestOf([&](Canvas& c) { c.drawRect(r, shaded); });
  EXPECT_NE(rect, gradient);
  Paint otherStop = shaded;
  // The last stop's blue is one lower, FE for FF: the smallest change a stop can have.
  otherStop.shader = Shader::linearGradient({0, 0}, {10, 0}, {Color(0xFF000000), Color(0xFFFFFFFE)});
  EXPECT_NE(gradient, digestOf([&](Canvas& c) { c.drawRect(r, otherStop); }));
  // A new shader object with the same stops draws the same pixels.
  Paint sameAgain = shaded;
  sameAgain.shader = Shader::linearGradient({0, 0}, {10, 0}, {Color(0xFF000000), Color(0xFFFFFFFF)});
  EXPECT_EQ(gradient, digestOf([&](Canvas& c) { c.drawRect(r, sameAgain); }));
  Paint blurred = Paint::fill(Color(0xFF00FF00));
  blurred.maskFilter = MaskFilter::blur(2);
  EXPECT_NE(rect, digestOf([&](Canvas& c) { c.drawRect(r, blurred); }));
}

TEST(FrameDigest, MutedDrawsFoldNothingAndPicturesFoldTheirImages) {
  const Rect r = Rect::fromLTWH(0, 0, 10, 10);
  const auto plain = [&](Canvas& c) { c.drawRect(r, Paint::fill(Color(0xFFFF0000))); };
  const uint64_t alone = digestOf(plain);
  // The muted rectangle lies well inside the 200 by 100 target, so it is the muting and not the
  // clip that keeps it out. Muting has to be lifted before the plain draw, or that would be left
  // out too.
  EXPECT_EQ(alone, digestOf([&](Canvas& c) {
              c.setMuted(true);
              c.drawRect(Rect::fromLTWH(50, 50, 5, 5), Paint::fill(Color(0xFF00FF00)));
              c.setMuted(false);
              plain(c);
            }))
      << "a muted draw shows nothing";
  const auto pictureOf = [](const std::function<void(Canvas&)>& draw) {
    PictureRecorder rec;
    draw(rec.beginRecording());
    return rec.endRecording();
  };
  const Picture red = pictureOf(plain);
  const Picture green = pictureOf([&](Canvas& c) { c.drawRect(r, Paint::fill(Color(0xFF00FF00))); });
  const auto drawn = [](const Picture& p) { return digestOf([&](Canvas& c) { c.drawPicture(p); }); };
  // One recording drawn twice. The two pictures compared next differ in colour only.
  EXPECT_EQ(drawn(red), drawn(red));
  EXPECT_NE(drawn(red), drawn(green));
  // A picture folds as its id and the images it draws: pixels written into
  // one of them after the recording show.
  Image tile = Image::create(4, 4);
  const Picture tiled = pictureOf([&](Canvas& c) { c.drawImage(tile, {0, 0}, Paint()); });
  // Must be taken before the write below, as the picture is not recorded again and only its tile
  // changes.
  const uint64_t before = drawn(tiled);
  {
    Canvas into(tile);
    into.drawRect(Rect::fromLTWH(0, 0, 1, 1), Paint::fill(Color(0xFFFFFFFF)));
  }
  EXPECT_NE(drawn(tiled), before) << "an image of the picture was written to";
}

TEST(FrameDigest, TheDigestCanvasClipsToItsTargetAndDrawsNothing) {
  FrameDigest d;
  Canvas c(d, 320, 180);
  EXPECT_TRUE(c.isDigesting());
  EXPECT_TRUE(c.isRecording()) << "pixel paths of callers take their general road";
  EXPECT_EQ(c.getLocalClipBounds(), Rect::fromLTWH(0, 0, 320, 180));
  c.translate(10, 0);
  // The bounds are in local coordinates: after moving by 10 the target's left edge, device 0, lies
  // at -10, and the size stays the same.
  EXPECT_EQ(c.getLocalClipBounds(), Rect::fromLTWH(-10, 0, 320, 180));
  Image plain = Image::create(4, 4);
  // Drawing an image into a digest only reads it. If that raised the generation, a still image
  // could look newly written in each frame.
  const uint64_t before = plain.generation();
  c.drawImage(plain, {0, 0}, Paint());
  EXPECT_EQ(plain.generation(), before);
}

}  // namespace
