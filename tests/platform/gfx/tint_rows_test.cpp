// The frame's tint in one walk of its rows against the draws it stands
// for, laid by Cairo's own paths: a plus fill of the flash, then each
// shade's picture blitted one to one at its alpha. Every pixel must be the
// same to the bit, in both kernels, under offsets, ratios, clips and
// layers; where the tint declines it draws nothing and says so.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/shade_planes.h"

using namespace engine::gfx;

namespace tint_rows_test_detail {

// Premultiplied words that vary in every channel: clear, opaque, white and
// mid pixels, so saturation and both roundings show.
std::vector<uint32_t> busyPixels(int w, int h, int seed) {
  // Red, green and blue are each reduced modulo alpha + 1, so no channel exceeds alpha and the
  // word stays valid premultiplied. With seed 5, pixel (0, 0) has k = 5 and alpha 255, which gives
  // 0xFF05050F. Pixel (5, 0) falls in a clear block, where modulo 1 turns every channel to 0.
  std::vector<uint32_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = x * 7 + y * 13 + seed;
      const uint32_t a = (x / 5 + y / 3 + seed) % 6 == 0 ? 0 : k % 5 == 0 ? 255 : uint32_t(20 + k % 236);
      auto ch = [a](uint32_t c) { return c % (a + 1); };
      const uint32_t p = (a << 24) | (ch(uint32_t(x * 5 + y + seed)) << 16) | (ch(uint32_t(y * 11 + seed)) << 8) |
                         ch(uint32_t(k * 3));
      // Every seventeenth k becomes opaque white, even inside a clear block, so any flash added
      // there has to saturate.
      v[size_t(y) * size_t(w) + size_t(x)] = k % 17 == 0 ? 0xFFFFFFFFu : p;
    }
  return v;
}

// A vignette's rim: clear inside an ellipse about the middle, darker
// towards the corners, with a few opaque pixels; `red` gives it dark red
// shades (red at most alpha) instead of black.
Image rimImage(int w, int h, bool red, int seed) {
  std::vector<uint32_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double t = std::sqrt(dx * dx + dy * dy);
      // Alpha climbs from the ellipse at t = 0.6 and is capped at 255, since near the corners t
      // passes 1.2 and the sum would overflow a byte.
      uint32_t a = t < 0.6 ? 0 : uint32_t(std::min(255.0, (t - 0.6) * 420 + (x * 3 + y + seed) % 9));
      // The lone opaque pixels stay outside t = 0.6, because one in the middle would break the
      // clear run that the planes test measures.
      if ((x + y * 5 + seed) % 41 == 0 && t >= 0.6) a = 255;
      // The factor is 40 to 69 percent of alpha, so red cannot exceed alpha; green and blue stay
      // 0, as ShadePlanes::of requires.
      const uint32_t r = red ? a * uint32_t(40 + (x + seed) % 30) / 100 : 0;
      v[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | (r << 16);
    }
  Image img = Image::create(w, h);
  EXPECT_TRUE(writePremultiplied(img, v));
  return img;
}

enum class Clip { none, rect, region };

struct Case {
  const char* name;
  // Counted in device pixels, and also the size of both shade images; Scene divides by the ratio
  // to get the local rect.
  int w, h;             // the rect's device size
  double ratio;         // the canvas's scale
  double left, top;     // the rect's corner, local
  uint32_t flash;       // straight ARGB; 0 adds nothing
  // -1 and 0 differ: -1 leaves the shade out of the tint's list, while 0 still hands it over and
  // expects it to change nothing.
  int gradeAlpha;       // the black shade's alpha (-1: none)
  int beatAlpha;        // the red shade's alpha (-1: none)
  Clip clip = Clip::none;
  bool layer = false;
};

// One case made ready to draw: the images, their planes and the local rect. It keeps a reference
// to its Case, which must outlive it. The planes are built from the images in the initializer
// list, so they must stay declared after them.
struct Scene {
  const Case& c;
  int tw, th;  // the target
  Image grade, beat;
  ShadePlanes gradePlanes, beatPlanes;
  Rect rect;
  // The target reaches 7 pixels past the rect on the right and 5 below, so a tint that spills over
  // its edge shows up. At ratio 2, left 3.5 and width 50, the rect covers device columns 7 to 56
  // of a target 7 + 50 + 7 = 64 wide.
  explicit Scene(const Case& k)
      : c(k),
        tw(int(std::ceil(k.left * k.ratio)) + k.w + 7),
        th(int(std::ceil(k.top * k.ratio)) + k.h + 5),
        grade(rimImage(k.w, k.h, false, 3)),
        beat(rimImage(k.w, k.h, true, 11)),
        gradePlanes(ShadePlanes::of(grade)),
        beatPlanes(ShadePlanes::of(beat)),
        rect(Rect::fromLTWH(k.left, k.top, k.w / k.ratio, k.h / k.ratio)) {}

  // Each call returns a new image with the same pixels, so the separate draws and both kernels
  // start from one background.
  Image target() const {
    Image img = Image::create(tw, th);
    EXPECT_TRUE(writePremultiplied(img, busyPixels(tw, th, 5)));
    return img;
  }
  // The canvas's state before the tint: its scale, its clip, its layer.
  void enter(Canvas& canvas) const {
    canvas.scale(c.ratio);
    // Dividing by the ratio puts the clip on whole device pixels. For the 57 x 31 case at (2, 1)
    // the target is 66 x 37 and the clip spans columns 0 to 56 and rows 2 to 34, cutting the
    // rect's top row and its last two columns.
    if (c.clip == Clip::rect) canvas.clipRect(Rect::fromLTWH(0, 2 / c.ratio, (tw - 9) / c.ratio, (th - 4) / c.ratio));
    if (c.clip == Clip::region) {
      Path two;
      // tw / 2 is an integer division done before the ratio, which keeps the edge on a whole
      // device pixel. With tw = 66 the parts are columns 0 to 32 and 36 onwards, so the three
      // columns between must stay untouched.
      two.addRect(Rect::fromLTWH(0, 0, tw / 2 / c.ratio, th / c.ratio));
      two.addRect(Rect::fromLTWH((tw / 2 + 3) / c.ratio, 3 / c.ratio, tw / c.ratio, (th - 7) / c.ratio));
      canvas.clipPath(two, false);
    }
    if (c.layer) {
      Paint p;
      p.color = Color::white().withAlpha(190);
      canvas.saveLayer(Rect::fromLTWH(0, 0, tw / c.ratio, th / c.ratio), p);
    }
  }
  // Must follow enter on the same canvas: it lays the layer down at alpha 190, and does nothing
  // when enter opened none.
  void leave(Canvas& canvas) const {
    if (c.layer) canvas.restore();
  }
  // The draws the tint stands for.
  void drawSeparately(Canvas& canvas) const {
    // The flash goes first so that the shades darken it too; adding it after them would give other
    // pixels.
    if (c.flash) {
      Paint plus;
      plus.blendMode = BlendMode::plus;
      plus.color = Color(c.flash);
      canvas.drawRect(rect, plus);
    }
    auto blit = [&](const Image& img, int alpha) {
      // Covers both the absent shade (-1) and the one at alpha 0.
      if (alpha <= 0) return;
      Paint p;
      p.filterQuality = FilterQuality::none;
      p.color = Color::black().withAlpha(alpha);
      canvas.save();
      // Moving to the rect's corner and then undoing the canvas's scale puts one image pixel on
      // one device pixel. At ratio 2 a corner at 3.5 lands on device column 7, and a 50-pixel
      // image covers exactly 50 columns.
      canvas.translate(rect.left, rect.top);
      canvas.scale(1 / c.ratio);
      canvas.drawImage(img, {0, 0}, p);
      canvas.restore();
    };
    blit(grade, c.gradeAlpha);
    blit(beat, c.beatAlpha);
  }
  // Lists the shades in the order drawSeparately blits them, black before red. The list points
  // into this Scene's planes, so the Scene must live through the call. Returns whether the canvas
  // took the tint.
  bool tint(Canvas& canvas) const {
    std::vector<Canvas::Shade> shades;
    if (c.gradeAlpha >= 0) shades.push_back({&gradePlanes, c.gradeAlpha});
    if (c.beatAlpha >= 0) shades.push_back({&beatPlanes, c.beatAlpha});
    return canvas.tintRect(rect, Color(c.flash), shades);
  }
};

// The separate draws through the general path (Cairo's blits).
std::vector<uint32_t> drawnSeparately(const Scene& s) {
  Image img = s.target();
  // The switch is shared by all canvases, so it is set back to true below; left off, it would make
  // every later tint decline.
  detail::fastBlitsEnabled() = false;
  {
    Canvas canvas(img);
    s.enter(canvas);
    s.drawSeparately(canvas);
    s.leave(canvas);
  }
  detail::fastBlitsEnabled() = true;
  return premultipliedPixels(img);
}

// Lays the same case through tintRect with the wide or the narrow kernel chosen by a shared
// switch, which is put back to wide afterwards.
std::vector<uint32_t> tinted(const Scene& s, bool wide) {
  Image img = s.target();
  detail::tintWideKernelEnabled() = wide;
  {
    Canvas canvas(img);
    s.enter(canvas);
    // A true return is not enough, as a muted canvas gives one too; the counter must also rise by
    // exactly one.
    const long before = detail::tintsTaken();
    EXPECT_TRUE(s.tint(canvas));
    EXPECT_EQ(detail::tintsTaken(), before + 1);
    s.leave(canvas);
  }
  detail::tintWideKernelEnabled() = true;
  return premultipliedPixels(img);
}

TEST(TintRows, LaysThePixelsOfTheSeparateDrawsToTheBit) {
  // Every rect lands on whole device pixels, also at ratio 2, where 3.5 becomes 7 and 0.5 becomes
  // 1; otherwise the tint would decline. The saturating flash adds 240 to each channel, so
  // anything from 15 up reaches 255.
  const Case cases[] = {
      {"flash and both shades", 61, 37, 1, 0, 0, 0x80FF2A1A, 255, 170},
      {"both shades, no flash", 64, 40, 1, 3, 2, 0, 255, 200},
      {"heartbeat alone at a low alpha", 45, 29, 1, 1, 1, 0, -1, 1},
      {"heartbeat at full alpha", 45, 29, 1, 1, 1, 0x30DDE6FF, -1, 255},
      {"black shade scaled", 33, 21, 1, 0, 0, 0, 128, -1},
      {"flash alone, saturating", 19, 7, 1, 2, 3, 0xF0FFFFFF, -1, -1},
      {"a shade at alpha zero lays none", 37, 23, 1, 0, 0, 0x40102030, 0, 254},
      {"one-pixel-wide frame", 1, 9, 1, 4, 1, 0x80FF0000, 255, 90},
      {"three pixels wide", 3, 11, 1, 4, 1, 0x80FF0000, 255, 90},
      {"device ratio 2, offset frame", 50, 34, 2, 3.5, 1.5, 0xA0DDE6FF, 255, 77},
      {"device ratio 2, odd width", 51, 35, 2, 0.5, 2, 0x66FF2A1A, 255, 201},
      {"clipped to a rectangle", 57, 31, 1, 2, 1, 0x80FF2A1A, 255, 150, Clip::rect},
      {"clipped to a region", 57, 31, 1, 2, 1, 0x80FF2A1A, 255, 150, Clip::region},
      {"inside a layer", 40, 26, 1, 1, 2, 0x80FF2A1A, 255, 99, Clip::none, true},
      {"region at ratio 2 in a layer", 42, 30, 2, 1, 1, 0x80DDE6FF, 200, 140, Clip::region, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scene s(c);
    ASSERT_TRUE(s.gradePlanes);
    ASSERT_TRUE(s.beatPlanes);
    const std::vector<uint32_t> expected = drawnSeparately(s);
    // Guards against an empty case: if the separate draws changed nothing, a tint that did nothing
    // would match them.
    const std::vector<uint32_t> before = premultipliedPixels(s.target());
    int changed = 0;
    for (size_t i = 0; i < expected.size(); ++i) changed += expected[i] != before[i];
    EXPECT_GT(changed, 0) << "the case draws something";
    for (bool wide : {true, false}) {
      const std::vector<uint32_t> got = tinted(s, wide);
      int differing = 0;
      size_t first = 0;
      // The count goes up only on a mismatch, so first keeps the earliest index. In the first
      // case, with a target 68 wide, index 130 is reported as (62, 1).
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i] && differing++ == 0) first = i;
      EXPECT_EQ(differing, 0) << (wide ? "wide" : "narrow") << " kernel, first at (" << first % size_t(s.tw)
                              << ", " << first / size_t(s.tw) << ")";
    }
  }
}

TEST(TintRows, DeclinesWhatItCannotLayAndDrawsNothing) {
  const Case base{"base", 40, 30, 1, 2, 2, 0x80FF2A1A, 255, 120};
  const Scene s(base);
  // One column narrower than the 40-pixel rect, the smallest mismatch in width.
  const ShadePlanes small = ShadePlanes::of(rimImage(39, 30, false, 1));
  const std::vector<std::pair<std::string, std::function<bool(Canvas&)>>> cases = {
      {"a rect off whole pixels", [&](Canvas& c) {
         // Moves the left edge from 2 to 2.25, between two device pixels.
         return c.tintRect(s.rect.shift({0.25, 0}), Color(base.flash), {});
       }},
      {"a turned canvas", [&](Canvas& c) {
         c.rotate(0.1);
         return s.tint(c);
       }},
      {"a shaped clip", [&](Canvas& c) {
         c.clipRRect(RRect::fromRectXY(Rect::fromLTWH(0, 0, 30, 30), 6, 6));
         return s.tint(c);
       }},
      {"a shade of another size", [&](Canvas& c) {
         const Canvas::Shade one[] = {{&small, 255}};
         return c.tintRect(s.rect, Color(base.flash), one);
       }},
      {"three shades", [&](Canvas& c) {
         const Canvas::Shade three[] = {{&s.gradePlanes, 255}, {&s.beatPlanes, 9}, {&s.gradePlanes, 9}};
         return c.tintRect(s.rect, Color(base.flash), three);
       }},
      {"empty planes", [&](Canvas& c) {
         const ShadePlanes none;
         const Canvas::Shade one[] = {{&none, 255}};
         return c.tintRect(s.rect, Color(base.flash), one);
       }},
      {"the one-to-one blits turned off", [&](Canvas& c) {
         // Set back before returning, so a failed expectation in the caller cannot leave the
         // switch off for later tests.
         detail::fastBlitsEnabled() = false;
         const bool taken = s.tint(c);
         detail::fastBlitsEnabled() = true;
         return taken;
       }},
  };
  const std::vector<uint32_t> before = premultipliedPixels(s.target());
  for (const auto& [name, tint] : cases) {
    SCOPED_TRACE(name);
    Image img = s.target();
    {
      Canvas c(img);
      EXPECT_FALSE(tint(c));
    }
    EXPECT_EQ(premultipliedPixels(img), before) << "nothing drawn";
  }
  // Canvases that draw no pixels leave the tint to the draws they describe.
  FrameDigest digest;
  {
    Canvas c(digest, 64, 48);
    EXPECT_FALSE(s.tint(c));
  }
  PictureRecorder rec;
  EXPECT_FALSE(s.tint(rec.beginRecording(Rect::fromLTWH(0, 0, 64, 48))));
  // A muted canvas draws nothing, the tint included.
  Image img = s.target();
  {
    Canvas c(img);
    c.setMuted(true);
    // Muted counts as taken, unlike the two canvases above: a false here would send the caller to
    // the separate draws for nothing.
    EXPECT_TRUE(s.tint(c));
  }
  EXPECT_EQ(premultipliedPixels(img), before);
}

TEST(TintRows, PlanesTakeOnlyShadesOfBlackAndRed) {
  // The same seed gives both images the same alpha, so they differ only in red.
  const Image black = rimImage(30, 20, false, 2), red = rimImage(30, 20, true, 2);
  const ShadePlanes b = ShadePlanes::of(black), r = ShadePlanes::of(red);
  ASSERT_TRUE(b);
  ASSERT_TRUE(r);
  EXPECT_FALSE(b.hasRed());
  EXPECT_TRUE(r.hasRed());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const uint32_t p = red.premultipliedPixel(x, y);
      ASSERT_EQ(r.alpha(x, y), p >> 24);
      ASSERT_EQ(r.red(x, y), (p >> 16) & 0xFF);
      ASSERT_EQ(b.alpha(x, y), black.premultipliedPixel(x, y) >> 24);
      // The clear middle holds only clear pixels, and is the row's longest run.
      if (x >= r.clearFrom(y) && x < r.clearTo(y)) {
        ASSERT_EQ(p, 0u) << x << ", " << y;
      }
    }
  // In row 10, t stays under 0.6 for columns 6 to 23, a run of 18 pixels.
  EXPECT_GT(r.clearTo(10) - r.clearFrom(10), 10) << "the middle row's clear run";
  // In row 0 the vertical part alone is 0.95, so every alpha is at least 147 and no pixel is
  // clear.
  EXPECT_EQ(r.clearFrom(0), r.clearTo(0)) << "the corner rows have none: the rim runs across them";

  // Five pixels are a valid half-transparent dark red and the one at (1, 1) is the word under
  // test, so a refusal comes from that single pixel; a green or blue of just 1 is enough.
  auto planesOfOne = [](uint32_t word) {
    Image img = Image::create(3, 2);
    std::vector<uint32_t> v(6, 0x80400000u);
    v[4] = word;
    EXPECT_TRUE(writePremultiplied(img, v));
    return bool(ShadePlanes::of(img));
  };
  EXPECT_TRUE(planesOfOne(0xFF000000u));
  EXPECT_FALSE(planesOfOne(0xFF000100u)) << "green";
  EXPECT_FALSE(planesOfOne(0xFF000001u)) << "blue";
  // An image without pixels gives empty planes.
  EXPECT_FALSE(ShadePlanes::of(Image()));
}

}  // namespace tint_rows_test_detail
