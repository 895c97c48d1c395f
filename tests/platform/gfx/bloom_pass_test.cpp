// The blur's pass down the columns runs a whole row at a time: it must
// give the very bytes the pass along a row gives the transposed picture.
// The one-pass bloom: what it adds is the blurred bright pass of the frame
// that a full-resolution blurred draw gives, within the rounding of its
// small buffers, for every block size, frame shape and wide or narrow blur;
// it draws where the target's clip and offset say; and it declines the
// targets it cannot write straight into, drawing nothing.
#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "platform/gfx/bloom_pass.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/picture.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;
using gfxtest::samePixels;

// Channels above 0.5 doubled and less 255: a grade's bright pass.
ColorFilter brightPass() {
  const float k = 2, o = -255;
  return ColorFilter::matrix(std::array<float, 20>{k, 0, 0, 0, o, 0, k, 0, 0, o, 0, 0, k, 0, o, 0, 0, 0, 1, 0});
}

// A dark floor with a white square, a warm bar and a pale ring: bright
// areas a few blocks wide, on no block's grid.
Image scene(int w, int h) {
  Image img = Image::create(w, h);
  Canvas c(img);
  c.drawColor(Color(0xFF182028), BlendMode::src);
  c.drawRect(Rect::fromLTWH(w * 0.3 + 0.4, h * 0.35 + 0.2, w * 0.22, h * 0.2), Paint::fill(Color::white()));
  c.drawRect(Rect::fromLTWH(w * 0.6, h * 0.1, w * 0.3, h * 0.08), Paint::fill(Color(0xFFFFD070)));
  Paint ring = Paint::stroke(Color(0xFFE0F0FF), 5);
  c.drawCircle({w * 0.75, h * 0.7}, h * 0.15, ring);
  return img;
}

// The scene drawn at 1/factor and scaled up by whole pixels: every block
// of the averaging one colour, so a bright pass after the averaging is the
// bright pass of each pixel.
Image blockScene(int w, int h, int factor) {
  if (factor == 1) return scene(w, h);
  const Image small = scene((w + factor - 1) / factor, (h + factor - 1) / factor);
  Image img = Image::create(w, h);
  Canvas c(img);
  Paint p;
  p.filterQuality = FilterQuality::none;
  c.scale(factor);
  c.drawImage(small, {0, 0}, p);
  return img;
}

// The glow the general way: the whole frame through the bright pass and a
// blur of the whole sigma in device pixels, added.
Image referenceGlow(const Image& frame, double deviceSigma) {
  Image glow = gfxtest::solid(frame.width(), frame.height(), Color::black());
  Canvas c(glow);
  Paint p;
  p.blendMode = BlendMode::plus;
  p.imageFilter = ImageFilter::compose(ImageFilter::blur(deviceSigma, deviceSigma, TileMode::decal),
                                       ImageFilter::colorFilter(brightPass()));
  c.drawImage(frame, {0, 0}, p);
  return glow;
}

TEST(BloomPass, AddsTheBlurredBrightPassOfTheFrame) {
  struct Case {
    int w, h, factor;
    double sigma;  // in pixels of the frame averaged by `factor`
    int block;      // the small picture's block
    bool passFirst;  // else the bright pass on each block's average
  };
  const Case cases[] = {
      {192, 144, 3, 4.8, 6, true},  // the game's zoom 3: the blur halves once more
      {192, 144, 2, 4.8, 4, true},  {192, 144, 1, 4.8, 2, true},  // zoom 2, and 1
      {192, 144, 4, 3.6, 4, true},  {200, 150, 1, 9.6, 4, true},  // a narrow blur kept; a wide one quartered
      {101, 77, 3, 4.8, 6, true},                                // blocks past the frame's edge
      {192, 144, 3, 4.8, 6, false},                              // the pass after the averaging
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " factor " << k.factor << " sigma " << k.sigma);
    // Blocks of one colour each, so that the pass after the averaging is
    // the pass of each pixel.
    const Image frame = k.passFirst ? scene(k.w, k.h) : blockScene(k.w, k.h, k.factor);
    Image got = gfxtest::solid(k.w, k.h, Color::black());
    {
      Canvas c(got);
      BloomPass pass;
      ASSERT_TRUE(pass.add(c, frame, k.factor, k.sigma, brightPass(), k.passFirst));
      EXPECT_EQ(pass.lastBlock(), k.block);
    }
    const Image want = referenceGlow(frame, k.sigma * k.factor);
    // Both are three box blurs standing for one Gaussian, each on its own
    // grid: near the sharp edges they part by a few levels, never by much.
    const gfxtest::PixelDifference d = gfxtest::pixelDifference(got, want, 6);
    EXPECT_LE(d.largest, 16);
    EXPECT_LE(d.beyond, k.w * k.h / 6);
    // And as much light in all: a glow neither lost nor doubled anywhere.
    double gotLight = 0, wantLight = 0;
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) {
        const gfxtest::Px a = gfxtest::px(got, x, y), b = gfxtest::px(want, x, y);
        gotLight += a.r + a.g + a.b, wantLight += b.r + b.g + b.b;
      }
    EXPECT_NEAR(gotLight / wantLight, 1.0, 0.05);
    // The glow reaches well past the square: not a near-black picture that
    // any faint result would match.
    int brightest = 0;
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) brightest = std::max(brightest, gfxtest::px(got, x, y).g);
    EXPECT_GE(brightest, 40);
  }
}

TEST(BloomPass, KeepsToTheClipAndOffsetAndAddsNothingToADarkFrame) {
  const Image frame = scene(96, 72);
  const auto grey = [] { return gfxtest::solid(120, 90, Color(0xFF303030)); };
  const Image background = grey();
  // Offset by whole pixels: the same glow, moved.
  Image atOrigin = grey(), moved = grey();
  {
    Canvas c(atOrigin);
    BloomPass pass;
    ASSERT_TRUE(pass.add(c, frame, 3, 4.8, brightPass(), false));
  }
  {
    Canvas c(moved);
    c.translate(7, 5);
    c.clipRect(Rect::fromLTWH(0, 0, 40, 72));  // the left part only, in the frame's units
    BloomPass pass;
    ASSERT_TRUE(pass.add(c, frame, 3, 4.8, brightPass(), false));
  }
  int glowInside = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inside = x >= 7 && x < 47 && y >= 5 && y < 77;
      if (!inside) {
        ASSERT_EQ(moved.premultipliedPixel(x, y), background.premultipliedPixel(x, y)) << x << "," << y;
      } else {
        ASSERT_EQ(moved.premultipliedPixel(x, y), atOrigin.premultipliedPixel(x - 7, y - 5)) << x << "," << y;
        glowInside += moved.premultipliedPixel(x, y) != background.premultipliedPixel(x, y);
      }
    }
  EXPECT_GT(glowInside, 200);

  // Nothing above the threshold: the target keeps every pixel.
  const Image dark = gfxtest::solid(96, 72, Color(0xFF707070));
  Image target = grey();
  {
    Canvas c(target);
    BloomPass pass;
    ASSERT_TRUE(pass.add(c, dark, 3, 4.8, brightPass(), false));
  }
  EXPECT_TRUE(samePixels(target, background));
}

TEST(BloomPass, DeclinesTargetsItCannotWriteIntoAndTakesTinyFrames) {
  const Image frame = scene(48, 36);
  const Image background = gfxtest::solid(48, 36, Color::black());
  const auto declined = [&](void (*set)(Canvas&)) {
    Image target = gfxtest::solid(48, 36, Color::black());
    Canvas c(target);
    set(c);
    BloomPass pass;
    const bool drew = pass.add(c, frame, 3, 4.8, brightPass(), false);
    return !drew && samePixels(target, background);
  };
  EXPECT_TRUE(declined([](Canvas& c) { c.scale(2); }));
  EXPECT_TRUE(declined([](Canvas& c) { c.translate(0.5, 0); }));
  EXPECT_TRUE(declined([](Canvas& c) { c.rotate(0.1); }));
  EXPECT_TRUE(declined([](Canvas& c) { c.setMuted(true); }));
  PictureRecorder rec;
  BloomPass pass;
  EXPECT_FALSE(pass.add(rec.beginRecording(), frame, 3, 4.8, brightPass(), false));
  rec.endRecording();

  // Frames smaller than one block, and one pixel, and a blur of nothing.
  for (int side : {1, 2, 5}) {
    const Image white = gfxtest::solid(side, side, Color::white());
    Image target = gfxtest::solid(side, side, Color::black());
    Canvas c(target);
    EXPECT_TRUE(pass.add(c, white, 4, 4.8, brightPass(), false));
    EXPECT_TRUE(pass.add(c, white, 1, 0, brightPass(), true));
  }
}

// Laying the frame in the same walk of the rows gives the very pixels of
// drawing it (graded or not) and then adding the glow, wherever the target
// is offset or clipped; with the one-to-one blits turned off it declines
// and draws nothing, so the caller's two draws go the general way.
TEST(BloomPass, LaysTheFrameUnderItsGlowAsTheTwoDrawsDo) {
  // A grade that mixes the channels, lifts them and keeps alpha.
  const ColorFilter grade = ColorFilter::matrix(
      std::array<float, 20>{1.1f, 0.1f, 0, 0, 6, 0.05f, 0.9f, 0.05f, 0, -4, 0, 0.2f, 0.8f, 0, 3, 0, 0, 0, 1, 0});
  // Opaque rows, and a translucent band across the middle rows.
  Image frame = scene(96, 72);
  {
    Canvas c(frame);
    Paint band = Paint::fill(Color(0x80406080));
    band.blendMode = BlendMode::src;
    c.drawRect(Rect::fromLTWH(0, 30, 96, 9), band);
  }
  const std::vector<uint32_t> busy = gfxtest::busyBackground(120);
  const auto background = [&] {
    Image img = Image::create(120, 120);
    std::vector<uint32_t> v = busy;
    for (uint32_t& p : v) p |= 0xFF000000u;
    writePremultiplied(img, v);
    return img;
  };
  struct Case {
    const ColorFilter* filter;
    double dx, dy;
    bool clip;
  };
  for (const Case& k : {Case{&grade, 0, 0, false}, Case{nullptr, 0, 0, false}, Case{&grade, 7, 5, true}}) {
    SCOPED_TRACE(testing::Message() << (k.filter ? "graded" : "plain") << " at " << k.dx << "," << k.dy);
    const auto place = [&](Canvas& c) {
      c.translate(k.dx, k.dy);
      if (k.clip) c.clipRect(Rect::fromLTWH(3, 2, 50, 60));
    };
    Image twoDraws = background(), onePass = background();
    {
      Canvas c(twoDraws);
      place(c);
      Paint p;
      p.filterQuality = FilterQuality::none;
      if (k.filter) p.colorFilter = *k.filter;
      c.drawImage(frame, {0, 0}, p);
      BloomPass pass;
      ASSERT_TRUE(pass.add(c, frame, 3, 4.8, brightPass(), true));
    }
    {
      Canvas c(onePass);
      place(c);
      BloomPass pass;
      ASSERT_TRUE(pass.add(c, frame, 3, 4.8, brightPass(), true, &frame, k.filter));
    }
    EXPECT_TRUE(samePixels(onePass, twoDraws));
    EXPECT_FALSE(samePixels(onePass, background()));
  }
  Image target = background();
  {
    detail::fastBlitsEnabled() = false;
    Canvas c(target);
    BloomPass pass;
    EXPECT_FALSE(pass.add(c, frame, 3, 4.8, brightPass(), true, &frame, &grade));
    detail::fastBlitsEnabled() = true;
  }
  EXPECT_TRUE(samePixels(target, background()));
}

// Odd widths take the wide loop's leftover column; translucent pixels
// hold each channel at the alpha.
TEST(GaussianBlur, DownTheColumnsIsAlongTheRowsTransposed) {
  for (const auto& [w, h, sigma] : {std::tuple{37, 23, 3.0}, std::tuple{16, 40, 1.2}, std::tuple{9, 9, 6.5}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h << " sigma " << sigma);
    std::vector<uint32_t> px(size_t(w) * h), turned(size_t(w) * h);
    const std::vector<uint32_t> busy = gfxtest::busyBackground(std::max(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = busy[size_t(y) * std::max(w, h) + x];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) turned[size_t(x) * h + y] = px[size_t(y) * w + x];
    detail::gaussianBlur(px.data(), w, h, w, 0, sigma);
    detail::gaussianBlur(turned.data(), h, w, h, sigma, 0);
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differing += px[size_t(y) * w + x] != turned[size_t(x) * h + y];
    EXPECT_EQ(differing, 0);
  }
}

// Every block size: each block the rounded average of its pixels (the
// missing ones past the edge clear), channels at their largest sums too;
// with the spans asked for, a sparse picture's rows give the same blocks
// and each row its inked span.
TEST(Downsample, AveragesEachBlockRoundedAndFindsEachRowsInkedSpan) {
  uint32_t seed = 12345;
  const auto rnd = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  const int w = 53, h = 37;
  for (const bool sparse : {false, true}) {
    std::vector<uint32_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
      // Sparse rows hold a run somewhere (or nothing); the others are full,
      // some all white so that a block's sums reach their most.
      const int a = sparse ? int(rnd() % w) : 0, b = sparse ? std::min(w, a + int(rnd() % 20)) : w;
      for (int x = a; x < b && y % 7 != 3; ++x) {
        const uint32_t alpha = y % 5 == 0 ? 255 : rnd() % 256;
        const auto c = [&] { return y % 5 == 0 ? 255u : rnd() % (alpha + 1); };
        px[size_t(y) * w + x] = (alpha << 24) | (c() << 16) | (c() << 8) | c();
      }
    }
    for (int f = 1; f <= 16; ++f) {
      SCOPED_TRACE(testing::Message() << (sparse ? "sparse" : "full") << ", block " << f);
      const int dw = (w + f - 1) / f, dh = (h + f - 1) / f;
      std::vector<uint32_t> got(size_t(dw) * dh), spanned(size_t(dw) * dh, 0xDEADBEEF);
      std::vector<std::pair<int, int>> spans(static_cast<size_t>(h));
      detail::downsample(px.data(), w, h, w, f, got.data(), dw);
      detail::downsample(px.data(), w, h, w, f, spanned.data(), dw, nullptr, spans.data());
      int wrong = 0;
      for (int by = 0; by < dh; ++by)
        for (int bx = 0; bx < dw; ++bx) {
          uint32_t want = 0;
          for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int y = by * f; y < std::min(h, (by + 1) * f); ++y)
              for (int x = bx * f; x < std::min(w, (bx + 1) * f); ++x) sum += (px[size_t(y) * w + x] >> (8 * c)) & 255;
            want |= ((sum + uint32_t(f * f / 2)) / uint32_t(f * f)) << (8 * c);
          }
          wrong += got[size_t(by) * dw + bx] != want;
          wrong += spanned[size_t(by) * dw + bx] != want;
        }
      EXPECT_EQ(wrong, 0);
      for (int y = 0; y < h; ++y) ASSERT_EQ(spans[size_t(y)], detail::inkedSpan(px.data() + size_t(y) * w, w)) << y;
    }
  }
}

}  // namespace

namespace bloom_parts_test {

using namespace engine::gfx;

// A frame painted in parts: the target clipped to a few areas apart (a
// window's damage) or to one rectangle. The glow there is worked out about
// each area alone, and must be the very pixels the whole frame's glow
// gives, for every block size and blur, with the frame laid under it or
// not; nothing outside the clip changes.
TEST(BloomPass, AFramePaintedInPartsGlowsAsThePassOverTheWholeFrame) {
  struct Case {
    int factor;
    double sigma;
    bool passFirst, laid;
    std::vector<Rect> areas;
  };
  const std::vector<Rect> apart = {Rect::fromLTWH(3, 4, 20, 14), Rect::fromLTWH(150, 10, 9, 30),
                                   Rect::fromLTWH(70, 60, 31, 25), Rect::fromLTWH(181, 120, 11, 24)};
  const std::vector<Rect> touching = {Rect::fromLTWH(40, 40, 30, 30), Rect::fromLTWH(60, 55, 40, 12)};
  const std::vector<Rect> most = {Rect::fromLTWH(0, 0, 190, 140)};
  // Small areas near each other (motes moving), whose windows meet and are
  // worked out as one, and one far from them.
  std::vector<Rect> cluster;
  for (int i = 0; i < 6; ++i) cluster.push_back(Rect::fromLTWH(50 + 11 * i, 40 + 7 * (i % 3), 6, 5));
  cluster.push_back(Rect::fromLTWH(170, 120, 8, 8));
  const Case cases[] = {
      {3, 4.8, true, false, apart},   {2, 9.6, true, false, apart},  {1, 2.0, true, true, apart},
      {4, 20.0, true, true, touching}, {3, 4.8, false, false, apart}, {2, 4.8, true, false, most},
      {1, 0.0, true, false, apart},   {3, 14.4, true, true, {Rect::fromLTWH(97, 0, 1, 144)}},
      {3, 4.8, true, true, cluster},  {2, 9.6, true, false, cluster},
  };
  const Image frame = scene(192, 144);
  const auto grey = [] { return gfxtest::solid(200, 150, Color(0xFF303030)); };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << k.factor << " sigma " << k.sigma << " areas " << k.areas.size());
    const auto paint = [&](Image& into, bool clipped) {
      Canvas c(into);
      c.translate(5, 3);
      if (clipped) {
        Path p;
        for (const Rect& r : k.areas) p.addRect(r);
        c.clipPath(p, false);
      }
      BloomPass pass;
      ASSERT_TRUE(pass.add(c, frame, k.factor, k.sigma, brightPass(), k.passFirst, k.laid ? &frame : nullptr));
    };
    Image whole = grey(), parts = grey();
    const Image background = grey();
    paint(whole, false);
    paint(parts, true);
    int inside = 0;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        bool in = false;
        for (const Rect& r : k.areas) in |= r.contains({x - 5 + 0.5, y - 3 + 0.5});
        in &= x >= 5 && x < 197 && y >= 3 && y < 147;
        const Image& want = in ? whole : background;
        ASSERT_EQ(parts.premultipliedPixel(x, y), want.premultipliedPixel(x, y)) << x << "," << y;
        inside += in && whole.premultipliedPixel(x, y) != background.premultipliedPixel(x, y);
      }
    EXPECT_GT(inside, 0) << "the areas show some of the glow";
  }
}

// How far the glow reads: a frame whose pixels differ only farther than
// the reach from an area gives that area the same glow.
TEST(BloomPass, AnAreasGlowReadsNoFartherThanItsReach) {
  const std::pair<int, double> cases[] = {{3, 4.8}, {2, 9.6}, {4, 20.0}, {1, 2.0}};
  for (const auto& [factor, sigma] : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << factor << " sigma " << sigma);
    const int reach = BloomPass::reach(factor, sigma);
    const Rect area = Rect::fromLTWH(150, 60, 20, 20);
    Image a = scene(320, 200), b = scene(320, 200);
    {
      // Bright everywhere farther than the reach from the area.
      Canvas c(b);
      c.clipRect(Rect::fromLTWH(area.left - reach, area.top - reach, area.width() + 2 * reach,
                                area.height() + 2 * reach),
                 ClipOp::difference, false);
      c.drawColor(Color::white(), BlendMode::src);
    }
    const auto glow = [&](const Image& frame) {
      Image out = gfxtest::solid(320, 200, Color::black());
      Canvas c(out);
      c.clipRect(area, ClipOp::intersect, false);
      BloomPass pass;
      pass.add(c, frame, factor, sigma, brightPass(), true);
      return out;
    };
    EXPECT_TRUE(samePixels(glow(a), glow(b)));
  }
}

}  // namespace bloom_parts_test

namespace bloom_kept_test {

using namespace engine::gfx;
using gfxtest::samePixels;

// The small picture kept between steps of a frame painted again in parts:
// each step's glow is the very pixels a fresh pass over the frame as it
// now is gives, whatever the step named (its changed areas, the whole
// frame, another bright pass, a call that keeps nothing), and a change it
// did not name is not seen, so the kept blocks are what it reads.
TEST(BloomPass, AKeptSmallPictureGlowsAsAFreshPassOverTheFrameAsItIs) {
  struct Step {
    const char* what;
    Rect paint;     // painted white on the frame before the step (empty: none)
    bool named;     // the step names the painted area as changed
    bool whole;     // ... or says the whole frame changed
    bool keeps;     // the call keeps the small picture at all
    float gain;     // the bright pass's gain
    std::vector<Rect> clip;  // the target's areas (none: all of it)
  };
  const std::vector<Rect> near = {Rect::fromLTWH(60, 50, 14, 10), Rect::fromLTWH(90, 66, 8, 8)};
  const std::vector<Rect> far = {Rect::fromLTWH(150, 20, 12, 12)};
  const Step steps[] = {
      {"first, whole", {}, false, true, true, 2, {}},
      {"nothing changed", {}, false, false, true, 2, near},
      {"a mote near", Rect::fromLTWH(64, 54, 3, 3), true, false, true, 2, near},
      {"a mote on a block's edge", Rect::fromLTWH(89, 70, 2, 5), true, false, true, 2, near},
      {"the whole frame shown", Rect::fromLTWH(20, 20, 4, 4), true, false, true, 2, {}},
      {"another bright pass", {}, false, false, true, 3, near},
      {"a call keeping nothing", Rect::fromLTWH(70, 58, 2, 2), false, false, false, 3, near},
      {"kept again, whole", {}, false, true, true, 3, far},
      {"a change far off, named", Rect::fromLTWH(152, 22, 5, 5), true, false, true, 3, far},
  };
  Image frame = scene(192, 144);
  const auto passOf = [](float gain) {
    const float o = -255 * (gain - 1);
    return ColorFilter::matrix(
        std::array<float, 20>{gain, 0, 0, 0, o, 0, gain, 0, 0, o, 0, 0, gain, 0, o, 0, 0, 0, 1, 0});
  };
  const auto grey = [] { return gfxtest::solid(200, 150, Color(0xFF303030)); };
  const auto glow = [&](BloomPass& pass, const std::vector<Rect>& clip, const ColorFilter& bright,
                        const BloomPass::FrameChanges* changed) {
    Image out = grey();
    Canvas c(out);
    c.translate(5, 3);
    if (!clip.empty()) {
      Path p;
      for (const Rect& r : clip) p.addRect(r);
      c.clipPath(p, false);
    }
    EXPECT_TRUE(pass.add(c, frame, 3, 4.8, bright, true, nullptr, nullptr, changed));
    return out;
  };
  BloomPass kept;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    BloomPass::FrameChanges changed;
    changed.clear();
    if (!s.paint.isEmpty()) {
      Canvas(frame).drawRect(s.paint, Paint::fill(Color::white()));
      if (s.named) changed.add({int(s.paint.left), int(s.paint.top), int(s.paint.width()), int(s.paint.height())});
    }
    if (s.whole) changed.setWhole();
    BloomPass fresh;
    const Image want = glow(fresh, s.clip, passOf(s.gain), nullptr);
    EXPECT_TRUE(samePixels(glow(kept, s.clip, passOf(s.gain), s.keeps ? &changed : nullptr), want));
  }
  // Painted and not named: the kept blocks hide it until a whole step.
  Canvas(frame).drawRect(Rect::fromLTWH(153, 23, 4, 4), Paint::fill(Color(0xFF102030)));
  BloomPass fresh;
  BloomPass::FrameChanges none;
  none.clear();
  EXPECT_FALSE(samePixels(glow(kept, far, passOf(3), &none), glow(fresh, far, passOf(3), nullptr)));
  BloomPass::FrameChanges all;
  EXPECT_TRUE(samePixels(glow(kept, far, passOf(3), &all), glow(fresh, far, passOf(3), nullptr)));
}

}  // namespace bloom_kept_test
