// The one-to-one image blit against Cairo's own image draw: at whole device
// pixels, under every filter, opacity, clip kind and layer it takes, the
// pixels must be the same to the bit; draws it declines (sub-pixel, scaled,
// shaped clips, other modes) still draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"

using namespace engine::gfx;

namespace fast_blit_test_detail {

constexpr int kSide = 96;

// Premultiplied words that vary in every channel, some transparent.
std::vector<uint32_t> busyPixels(int w, int h, int seed) {
  std::vector<uint32_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = x * 7 + y * 13 + seed;
      const uint32_t a = (x / 5 + y / 3 + seed) % 4 == 0 ? 0 : (k * 37) % 5 == 0 ? 255 : uint32_t(20 + k % 236);
      auto ch = [a](uint32_t c) { return c % (a + 1); };
      v[size_t(y) * size_t(w) + size_t(x)] =
          (a << 24) | (ch(uint32_t(x * 5 + y + seed)) << 16) | (ch(uint32_t(y * 11 + seed)) << 8) | ch(uint32_t(k));
    }
  return v;
}

Image busyImage(int w, int h, int seed) {
  Image img = Image::create(w, h);
  EXPECT_TRUE(writePremultiplied(img, busyPixels(w, h, seed)));
  return img;
}

struct Drawn {
  std::vector<uint32_t> pixels;
};

Drawn drawWith(bool fast, const std::function<void(Canvas&)>& draw) {
  Image img = busyImage(kSide, kSide, 3);
  engine::gfx::detail::fastBlitsEnabled() = fast;
  {
    Canvas c(img);
    draw(c);
  }
  engine::gfx::detail::fastBlitsEnabled() = true;
  return {premultipliedPixels(img)};
}

// How many pixels differ between the two paths, and how many the draw changed.
struct Compared {
  int differing = 0;
  int changed = 0;
  long taken = 0;  // draws the blit took
};
Compared compare(const std::function<void(Canvas&)>& draw) {
  const long before = engine::gfx::detail::fastBlitsTaken();
  const Drawn a = drawWith(true, draw);
  const long taken = engine::gfx::detail::fastBlitsTaken() - before;
  const Drawn b = drawWith(false, draw);
  const auto bg = busyPixels(kSide, kSide, 3);
  Compared out;
  out.taken = taken;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    out.differing += a.pixels[i] != b.pixels[i];
    out.changed += b.pixels[i] != bg[i];
  }
  return out;
}

Paint paintOf(FilterQuality q, bool aa, int alpha) {
  Paint p;
  p.filterQuality = q;
  p.antiAlias = aa;
  p.color = Color::white().withAlpha(alpha);
  return p;
}

TEST(FastBlit, WholePixelDrawsMatchCairoToTheBit) {
  const Image sprite = busyImage(37, 23, 11);
  struct Filter {
    FilterQuality q;
    bool aa;
  };
  const Filter filters[] = {{FilterQuality::none, true},
                            {FilterQuality::low, true},
                            {FilterQuality::medium, false},
                            {FilterQuality::high, true}};
  const int alphas[] = {255, 254, 181, 128, 9, 1};
  // Device scale, the destination's top-left in local units (whole device
  // pixels), and the source part drawn.
  struct Place {
    double scale, x, y;
    Rect src;
  };
  const Place places[] = {{1, 10, 12, Rect::fromLTWH(0, 0, 37, 23)},
                          {3, 10.0 / 3, 31.0 / 3, Rect::fromLTWH(0, 0, 37, 23)},
                          {2.5, 4, 2.8, Rect::fromLTWH(5, 3, 19, 17)},
                          {1, -7, 80, Rect::fromLTWH(0, 0, 37, 23)},  // off two edges
                          {0.5, 120, 40, Rect::fromLTWH(2, 0, 30, 23)}};
  for (const auto& f : filters)
    for (int alpha : alphas)
      for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << "filter " << int(f.q) << " aa " << f.aa << " alpha " << alpha << " scale "
                                        << at.scale << " at " << at.x << "," << at.y);
        const Compared c = compare([&](Canvas& canvas) {
          canvas.scale(at.scale);
          canvas.drawImageRect(sprite, at.src,
                               Rect::fromLTWH(at.x, at.y, at.src.width() / at.scale, at.src.height() / at.scale),
                               paintOf(f.q, f.aa, alpha));
        });
        EXPECT_EQ(c.taken, 1);
        EXPECT_EQ(c.differing, 0);
        EXPECT_GT(c.changed, 20);
      }
}

// A screen rim's picture: premultiplied black and dark red of every alpha
// from clear to opaque, with runs of other colours among them, so that a
// row's blocks of eight mix the rim's kind with the rest.
Image rimImage(int w, int h, bool red, bool mixed) {
  std::vector<uint32_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = uint32_t((x * 29 + y * 17) % 256);
      uint32_t px = a << 24;
      if (red) px |= (a * uint32_t(x % 7 + 1) / 7) << 16;
      if (mixed && (x / 5 + y) % 4 == 1) px |= (a / 3) << 8 | (a / 2);
      v[size_t(y) * size_t(w) + size_t(x)] = px;
    }
  Image img = Image::create(w, h);
  EXPECT_TRUE(writePremultiplied(img, v));
  return img;
}

TEST(FastBlit, RimsWithoutGreenOrBlueMatchCairoToTheBit) {
  struct Rim {
    const char* name;
    bool red, mixed;
  };
  const Rim rims[] = {{"black", false, false}, {"dark red", true, false}, {"red among colours", true, true}};
  const int alphas[] = {255, 254, 200, 128, 37, 1};
  for (const Rim& rim : rims) {
    const Image img = rimImage(83, 41, rim.red, rim.mixed);  // rows of ten blocks and a tail
    for (int alpha : alphas) {
      SCOPED_TRACE(testing::Message() << rim.name << " alpha " << alpha);
      const Compared c = compare(
          [&](Canvas& canvas) { canvas.drawImage(img, {5, 9}, paintOf(FilterQuality::none, true, alpha)); });
      EXPECT_EQ(c.taken, 1);
      EXPECT_EQ(c.differing, 0);
      EXPECT_GT(c.changed, 200);
    }
  }
}

TEST(FastBlit, ClipsAndLayersKeepThePixels) {
  const Image sprite = busyImage(40, 30, 5);
  const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> cases = {
      {"clip rect", [&](Canvas& c) {
         c.clipRect(Rect::fromLTWH(20, 15, 25, 18));
         c.drawImage(sprite, {12, 10}, paintOf(FilterQuality::low, true, 170));
       }},
      {"region clip", [&](Canvas& c) {
         Path two;
         two.addRect(Rect::fromLTWH(0, 0, 30, 96));
         two.addRect(Rect::fromLTWH(36, 20, 30, 40));
         c.clipPath(two);
         c.drawImage(sprite, {14, 20}, paintOf(FilterQuality::low, true, 255));
       }},
      {"layer", [&](Canvas& c) {
         Paint layer;
         layer.color = Color::white().withAlpha(200);
         c.saveLayer(Rect::fromLTWH(5, 5, 80, 80), layer);
         c.drawImage(sprite, {9, 11}, paintOf(FilterQuality::none, true, 90));
         c.restore();
       }},
      {"drawImage at a translation", [&](Canvas& c) {
         c.translate(31, -4);
         c.drawImage(sprite, {-2, 20}, Paint());
       }},
  };
  for (const auto& [name, draw] : cases) {
    SCOPED_TRACE(name);
    const Compared c = compare(draw);
    EXPECT_EQ(c.taken, 1);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.changed, 20);
  }
}

TEST(FastBlit, DrawsItDeclinesStillDraw) {
  const Image sprite = busyImage(30, 20, 8);
  const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> cases = {
      {"sub-pixel", [&](Canvas& c) { c.drawImage(sprite, {10.4, 7.7}, paintOf(FilterQuality::low, true, 200)); }},
      {"scaled", [&](Canvas& c) {
         c.drawImageRect(sprite, Rect::fromLTWH(0, 0, 30, 20), Rect::fromLTWH(5, 5, 45, 30),
                         paintOf(FilterQuality::low, true, 255));
       }},
      {"shaped clip", [&](Canvas& c) {
         Path circle;
         circle.addCircle({30, 30}, 18);
         c.clipPath(circle);
         c.drawImage(sprite, {14, 18}, paintOf(FilterQuality::low, true, 255));
       }},
      {"plus", [&](Canvas& c) {
         Paint p = paintOf(FilterQuality::low, true, 255);
         p.blendMode = BlendMode::plus;
         c.drawImage(sprite, {20, 20}, p);
       }},
      {"rotated", [&](Canvas& c) {
         c.rotate(0.3);
         c.drawImage(sprite, {30, 5}, paintOf(FilterQuality::low, true, 255));
       }},
  };
  for (const auto& [name, draw] : cases) {
    SCOPED_TRACE(name);
    const Compared c = compare(draw);
    EXPECT_EQ(c.taken, 0);
    EXPECT_EQ(c.differing, 0);  // both draws took Cairo's path
    EXPECT_GT(c.changed, 20);
  }
}

// A crowd's kept images laid in one walk: the pixels of each drawn alone
// at full opacity, in the same order (they overlap, so an order swapped
// shows), under each clip and layer the walk takes; a shaped clip is left
// to the caller with nothing drawn.
TEST(FastBlit, PlacedImagesInOneWalkLayEachDrawsPixels) {
  const std::vector<Image> sprites = {busyImage(40, 30, 5), busyImage(23, 17, 9), busyImage(31, 12, 2)};
  // Overlapping, one over the canvas's left edge and one past its bottom right.
  const std::vector<Canvas::PlacedImage> placed = {{&sprites[0], 10, 12},
                                                   {&sprites[1], 25, 20},
                                                   {&sprites[2], -9, 30},
                                                   {&sprites[0], 70, 80},
                                                   {&sprites[1], 18, 24}};
  const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> states = {
      {"plain", [](Canvas&) {}},
      {"clip rect", [](Canvas& c) { c.clipRect(Rect::fromLTWH(20, 15, 45, 50)); }},
      {"region clip",
       [](Canvas& c) {
         Path two;
         two.addRect(Rect::fromLTWH(0, 0, 30, 96));
         two.addRect(Rect::fromLTWH(36, 20, 30, 40));
         c.clipPath(two);
       }},
      {"layer",
       [](Canvas& c) {
         Paint layer;
         layer.color = Color::white().withAlpha(200);
         c.saveLayer(Rect::fromLTWH(5, 5, 80, 80), layer);
       }},
      // The transform does not move device positions.
      {"scaled view", [](Canvas& c) { c.scale(3); }},
  };
  for (const auto& [name, state] : states) {
    SCOPED_TRACE(name);
    const Drawn batched = drawWith(true, [&, &state = state](Canvas& c) {
      const int saved = c.getSaveCount();
      state(c);
      EXPECT_TRUE(c.drawImagesOneToOne(placed));
      c.restoreToCount(saved);
    });
    const Drawn alone = drawWith(false, [&, &state = state](Canvas& c) {
      const int saved = c.getSaveCount();
      state(c);
      c.setTransform(Matrix{});
      for (const Canvas::PlacedImage& p : placed) c.drawImage(*p.image, {double(p.x), double(p.y)}, Paint());
      c.restoreToCount(saved);
    });
    int differing = 0, changed = 0;
    const auto bg = busyPixels(kSide, kSide, 3);
    for (size_t i = 0; i < alone.pixels.size(); ++i) {
      differing += batched.pixels[i] != alone.pixels[i];
      changed += alone.pixels[i] != bg[i];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(changed, 200);
  }
  const Drawn shaped = drawWith(true, [&](Canvas& c) {
    Path circle;
    circle.addCircle({30, 30}, 18);
    c.clipPath(circle);
    EXPECT_FALSE(c.drawImagesOneToOne(placed));
  });
  EXPECT_EQ(shaped.pixels, busyPixels(kSide, kSide, 3));
}

// The game's pixel-art paint (nearest, no smoothing) drawn one to one goes
// to the row blit: its pixels must be the very ones the nearest blit lays
// (taken with the row blit turned off), wherever and however clipped; drawn
// translucent (the two round the paint's alpha apart), mirrored or off whole
// pixels, they stay the nearest blit's.
TEST(FastBlit, PixelArtDrawsOneToOneLayTheNearestBlitsPixels) {
  const Image sheet = busyImage(48, 40, 4);
  const Paint art = paintOf(FilterQuality::none, false, 255);
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    long taken;  // draws the row blit takes
  };
  const auto at = [&](double x, double y, const Rect& src, int alpha) {
    return [=, &sheet](Canvas& c) {
      c.drawImageRect(sheet, src, Rect::fromLTWH(x, y, src.width(), src.height()), paintOf(FilterQuality::none, false, alpha));
    };
  };
  const Rect whole = Rect::fromLTWH(0, 0, 48, 40), cell = Rect::fromLTWH(16, 8, 16, 24);
  const std::vector<Case> cases = {
      {"aligned", at(0, 0, whole, 255), 1},
      {"offset", at(37, 19, cell, 255), 1},
      {"sheet cell at the origin", at(0, 0, cell, 255), 1},
      {"off two edges", at(-9, 70, whole, 255), 1},
      {"translucent", at(11, 5, whole, 181), 0},
      {"faint", at(11, 5, cell, 9), 0},
      {"half", at(30, 40, whole, 128), 0},
      {"clip rect", [&](Canvas& c) {
         c.clipRect(Rect::fromLTWH(20, 15, 25, 18));
         c.drawImageRect(sheet, whole, Rect::fromLTWH(12, 10, 48, 40), art);
       }, 1},
      {"region clip", [&](Canvas& c) {
         Path two;
         two.addRect(Rect::fromLTWH(0, 0, 30, 96));
         two.addRect(Rect::fromLTWH(36, 20, 30, 40));
         c.clipPath(two);
         c.drawImageRect(sheet, cell, Rect::fromLTWH(24, 30, 16, 24), art);
       }, 1},
      {"whole pixels at zoom 3", [&](Canvas& c) {
         c.scale(3);
         c.drawImageRect(sheet, cell, Rect::fromLTWH(0, 0, 16.0 / 3, 8), paintOf(FilterQuality::none, false, 255));
       }, 1},
      {"translated layer", [&](Canvas& c) {
         Paint layer;
         layer.color = Color::white().withAlpha(200);
         c.saveLayer(Rect::fromLTWH(5, 5, 80, 80), layer);
         c.translate(7, 3);
         c.drawImageRect(sheet, whole, Rect::fromLTWH(2, 4, 48, 40), art);
         c.restore();
       }, 1},
      {"mirrored", [&](Canvas& c) {
         c.translate(60, 10);
         c.scale(-1, 1);
         c.drawImageRect(sheet, cell, Rect::fromLTWH(0, 0, 16, 24), art);
       }, 0},
      {"sub-pixel", at(10.4, 7.7, cell, 255), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Compared c = compare(k.draw);
    EXPECT_EQ(c.taken, k.taken);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.changed, 20);
  }
}

// Kept shadows and finished layers laid back one to one go straight into
// the pixels under a plain clip or region: the pixels must be the very
// ones the general path blends, at any opacity and over any background.
enum class ClipKind { none, wholeRect, region, shaped };

// A striped, partly clear background, then a shadowed card drawn twice (the
// second time from the kept shadow) and a translucent layer of shapes.
Image scene(ClipKind clip, int layerAlpha, bool fast) {
  detail::fastBlitsEnabled() = fast;
  Image target = Image::create(160, 120);
  Canvas c(target);
  for (int i = 0; i < 12; ++i)
    c.drawRect(Rect::fromLTWH(i * 13.0, 0, 7, 120), Paint::fill(Color(0x40000000u * uint32_t(i % 4) + 0x00305070u)));
  switch (clip) {
    case ClipKind::none: break;
    case ClipKind::wholeRect: c.clipRect(Rect::fromLTWH(6, 4, 140, 104)); break;
    case ClipKind::region: {
      Path p;
      p.addRect(Rect::fromLTWH(0, 0, 90, 70));
      p.addRect(Rect::fromLTWH(40, 50, 110, 60));
      c.clipPath(p, false);
      break;
    }
    case ClipKind::shaped: c.clipRRect(RRect::fromRectXY(Rect::fromLTWH(3.5, 2.5, 150, 110), 14, 14)); break;
  }
  Paint shadow = Paint::fill(Color(0x99000000));
  shadow.maskFilter = MaskFilter::blur(blurRadiusToSigma(9));
  for (double x : {12.0, 70.0}) {
    c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(x, 18, 50, 40), 6, 6), shadow);
    c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(x, 18, 50, 40), 6, 6), Paint::fill(Color(0xFF2A211B)));
  }
  Paint layer;
  layer.color = Color(uint32_t(layerAlpha) << 24);
  c.saveLayer(Rect::fromLTWH(20, 50, 120, 60), layer);
  c.drawCircle({60, 80}, 22, Paint::fill(Color(0xCCD4A84B)));
  c.drawRRect(RRect::fromRectXY(Rect::fromLTWH(70.3, 62.6, 60, 30), 5, 5), Paint::fill(Color(0xFF6B5340)));
  c.restore();
  detail::fastBlitsEnabled() = true;
  return target;
}

TEST(CompositeOneToOne, LaysThePixelsTheGeneralPathBlends) {
  for (ClipKind clip : {ClipKind::none, ClipKind::wholeRect, ClipKind::region, ClipKind::shaped})
    for (int alpha : {255, 254, 128, 89, 1}) {
      SCOPED_TRACE(testing::Message() << "clip " << int(clip) << ", layer alpha " << alpha);
      const long before = detail::directCompositesTaken();
      const Image fast = scene(clip, alpha, true);
      const long taken = detail::directCompositesTaken() - before;
      const Image general = scene(clip, alpha, false);
      int differ = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) differ += fast.premultipliedPixel(x, y) != general.premultipliedPixel(x, y);
      EXPECT_EQ(differ, 0);
      if (clip == ClipKind::shaped) EXPECT_EQ(taken, 0) << "a shaped clip keeps the general path";
      else EXPECT_GT(taken, 0) << "the composites went straight into the pixels";
    }
}

}  // namespace fast_blit_test_detail
