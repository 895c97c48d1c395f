// Held weapon poses and their canvas transform, enhancement glow tiers and
// what they paint, the full-set aura and the wing flap.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "appearance_fixture.h"
#include "components/game/appearance/glow_silhouette_cache.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "platform/gfx/canvas.h"

namespace weapons_glows_test {

using namespace vorthune;
using appearance_fixture::imageOf;
using appearance_fixture::Px;
using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Rect;

TEST(HeldWeaponHolds, BadDocumentsFallBackToDefaults) {
  EXPECT_EQ(HeldWeaponHoldImport::parseDocument(boost::json::parse(R"({"x":1})")).size(), 0u);
  EXPECT_EQ(HeldWeaponHoldImport::parseDocument(boost::json::parse(R"({"families":[]})")).size(), 0u);
  const auto holds = HeldWeaponHoldImport::parseDocument(boost::json::parse(
      R"({"families":{"dagger":{"mainHand":{"handX":9,"rotationDegrees":"90","mirrorHorizontal":1}}}})"));
  const auto* dagger = holds.find("dagger");
  ASSERT_TRUE(dagger);
  EXPECT_EQ(dagger->mainHand.rotationDegrees, 0);
  EXPECT_FALSE(dagger->mainHand.mirrorHorizontal);
  EXPECT_EQ(dagger->offHand, dagger->mainHand);
  // An item nobody knows holds the built-in pair.
  EXPECT_EQ(HeldWeaponLayout::poseFor(std::nullopt), HeldWeaponHoldImport::builtInDefault().mainHand);
  EXPECT_EQ(HeldWeaponLayout::poseFor(987654321, true), HeldWeaponHoldImport::builtInDefault().offHand);
}

TEST(HeldWeaponTransform, SwayScaleAndCentre) {
  const HeldWeaponPose pose;  // hand (8, 21), grip (6, 13)
  const std::pair<int64_t, double> sway[] = {{4, 8}, {5, 7}, {6, 8}, {7, 9}};
  for (auto [frame, x] : sway) EXPECT_EQ(HeldWeaponTransform::handAt(pose, frame).x, x) << frame;
  const auto centre = HeldWeaponTransform::centerAt(pose, 0);
  EXPECT_DOUBLE_EQ(centre.x, 10);
  EXPECT_DOUBLE_EQ(centre.y, 16);

  Image target = Image::create(64, 64);
  Canvas canvas(target);
  canvas.save();
  const Rect dst = HeldWeaponTransform::apply(canvas, pose, 0, 2);
  EXPECT_EQ(dst, Rect::fromLTWH(0, 0, 32, 32));
  const auto m = canvas.getTransform();
  EXPECT_DOUBLE_EQ(m.e, 2 * (8 - 6));
  EXPECT_DOUBLE_EQ(m.f, 2 * (21 - 13));
  canvas.restore();

  HeldWeaponPose turned = pose;
  turned.rotationDegrees = 90;
  canvas.save();
  HeldWeaponTransform::apply(canvas, turned, 0, 1);
  const auto r = canvas.getTransform();
  // A quarter turn clockwise: the image's x axis points down the screen.
  EXPECT_NEAR(r.a, 0, 1e-9);
  EXPECT_NEAR(r.b, 1, 1e-9);
  canvas.restore();
}

TEST(EnhanceGlow, TiersAndTerms) {
  EXPECT_FALSE(WeaponUpgradeGlow::showsGlow(0));
  EXPECT_EQ(WeaponUpgradeGlow::styleOf(0), nullptr);
  EXPECT_EQ(WeaponUpgradeGlow::tierOf(1), EnhanceVfxTier::shimmer);
  EXPECT_DOUBLE_EQ(WeaponUpgradeGlow::intensity(1), 0.5);
  EXPECT_DOUBLE_EQ(WeaponUpgradeGlow::intensity(13), 0.85);
  EXPECT_DOUBLE_EQ(WeaponUpgradeGlow::intensity(20), 1.0);
  for (int64_t level = 1; level <= 20; ++level)
    EXPECT_EQ(WeaponUpgradeGlow::tierOf(level) == EnhanceVfxTier::aura, level == 9) << level;
  EXPECT_EQ(WeaponUpgradeGlow::tierOf(10), EnhanceVfxTier::gloss);
  const std::tuple<int64_t, int64_t, int64_t> counts[] = {{15, 0, 0}, {16, 2, 0}, {17, 3, 0}, {18, 4, 1}, {20, 6, 2}};
  for (auto [level, sparkles, rings] : counts) {
    EXPECT_EQ(WeaponUpgradeGlow::sparkleCount(level), sparkles) << level;
    EXPECT_EQ(WeaponUpgradeGlow::ringCount(level), rings) << level;
  }
  const EnhanceWave rainbow{0, 0.45, 0.55, 0.34, 1.5, 0, 0.33, true};
  EXPECT_EQ(rainbow.color(1, 0).red(), 255);
  EXPECT_EQ(rainbow.color(1, std::numbers::pi * 4 / 3).green(), 255);  // 120 degrees on
  EXPECT_EQ(rainbow.color(2, 0).alpha(), 255);
}

// The glow of a half-opaque item stays on the item's own pixels.
TEST(EnhanceGlow, TintAndBandsStayInsideTheItem) {
  const Image item = imageOf(16, 16, [](int x, int) { return x < 8 ? Px{60, 60, 60, 255} : Px{}; });
  for (int64_t level : {3, 14}) {
    Image out = Image::create(64, 64);
    Canvas c(out);
    WeaponUpgradeGlow::paintWeaponWithGlow(
        c, Rect::fromLTWH(0, 0, 64, 64), level,
        [&](Canvas& cv, const Rect& r, const engine::gfx::Paint* p) {
          engine::gfx::Paint paint = p ? *p : engine::gfx::Paint();
          paint.filterQuality = engine::gfx::FilterQuality::none;
          cv.drawImageRect(item, Rect::fromLTWH(0, 0, 16, 16), r, paint);
        },
        1.3);
    EXPECT_GT(out.pixel(10, 30).red(), 60) << level;  // brightened
    EXPECT_EQ(out.pixel(10, 30).alpha(), 255) << level;
    for (int y = 0; y < 64; y += 7) EXPECT_EQ(out.pixel(48, y).alpha(), 0) << level << " row " << y;
  }
}

// An item of every kind of pixel: opaque dark and bright, half-opaque, clear.
engine::gfx::Image glowFixtureItem() {
  return imageOf(16, 32, [](int x, int y) {
    if (x < 3 || y < 4 || y > 29) return Px{};
    if (x > 12) return Px{200, 40, 40, 128};
    return (x + y) % 3 ? Px{50, 70, 90, 255} : Px{230, 230, 210, 255};
  });
}

// Draws the fixture item as pixel art, with the glow's paint when given.
WeaponUpgradeGlow::SpriteCallback glowFixtureDraw(const Image& item) {
  return [&item](Canvas& c, const Rect& r, const engine::gfx::Paint* p) {
    engine::gfx::Paint paint = p ? *p : engine::gfx::Paint();
    paint.antiAlias = false;
    paint.filterQuality = engine::gfx::FilterQuality::none;
    c.drawImageRect(item, Rect::fromLTWH(0, 0, 16, 32), r, paint);
  };
}

// The cached glow paints what the layered glow paints: drawn at the art's own
// size the two agree pixel for pixel (up to rounding), for every tier with
// bands, sparkles and the rainbow band, at several phases.
TEST(GlowSilhouettes, MatchTheLayeredGlow) {
  GlowSilhouetteCache::clear();
  const int64_t builtBefore = GlowSilhouetteCache::builds();
  const Image item = glowFixtureItem();
  const WeaponUpgradeGlow::SpriteCallback draw = glowFixtureDraw(item);
  const Rect r = Rect::fromLTWH(0, 0, 16, 32);
  for (int64_t level : {1, 4, 9, 12, 16, 20})
    for (double phase : {0.0, 1.7, 5.2, 11.9}) {
      Image layered = Image::create(16, 32), cached = Image::create(16, 32);
      {
        Canvas c(layered);
        draw(c, r, nullptr);
        WeaponUpgradeGlow::paintEnhanceVfx(c, r, level, std::nullopt, draw, phase);
      }
      {
        Canvas c(cached);
        draw(c, r, nullptr);
        GlowSilhouetteCache::paint(c, r, level, std::nullopt, {item.uniqueId(), 0, 0, 0}, {16, 32}, draw, phase);
      }
      int worst = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
          const uint32_t a = layered.premultipliedPixel(x, y), b = cached.premultipliedPixel(x, y);
          for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        }
      EXPECT_LE(worst, 4) << "level " << level << " phase " << phase;
    }
  EXPECT_EQ(GlowSilhouetteCache::builds() - builtBefore, 1);  // one silhouette served every level and phase
}

// Silhouettes of one size, level and phase share their light bands' colours
// within a frame. What each paints must not depend on what was painted
// before: every paint here, among items of other boxes and sizes and with
// the level and phase changing and coming back, equals the same paint from
// emptied caches, pixel for pixel.
TEST(GlowSilhouettes, SharedBandColoursMatchAFreshCache) {
  struct Item {
    Image image;
    Rect rect;
  };
  const Item items[] = {
      {glowFixtureItem(), Rect::fromLTWH(0, 0, 48, 96)},
      {imageOf(16, 32, [](int x, int y) { return x >= 6 && y >= 10 && y < 28 ? Px{90, 40, 120, 255} : Px{}; }),
       Rect::fromLTWH(0, 0, 48, 96)},
      {imageOf(16, 16, [](int x, int y) { return x + y > 8 && x + y < 22 ? Px{160, 160, 170, 230} : Px{}; }),
       Rect::fromLTWH(0, 0, 48, 48)},
  };
  auto paint = [](const Item& item, int64_t level, double phase) {
    const WeaponUpgradeGlow::SpriteCallback draw = [&item](Canvas& c, const Rect& r, const engine::gfx::Paint* p) {
      engine::gfx::Paint paint = p ? *p : engine::gfx::Paint();
      paint.antiAlias = false;
      paint.filterQuality = engine::gfx::FilterQuality::none;
      c.drawImageRect(item.image, Rect::fromLTWH(0, 0, item.image.width(), item.image.height()), r, paint);
    };
    Image out = Image::create(48, 96);
    Canvas c(out);
    GlowSilhouetteCache::paint(c, item.rect, level, std::nullopt, {item.image.uniqueId(), 0, 0, 0},
                               {double(item.image.width()), double(item.image.height())}, draw, phase);
    return out;
  };
  const std::pair<int64_t, double> frames[] = {{16, 1.0}, {16, 1.0}, {16, 2.3}, {20, 2.3}, {12, 2.3}, {16, 1.0}};
  GlowSilhouetteCache::clear();
  for (auto [level, phase] : frames)
    for (const Item& item : items) {
      const Image shared = paint(item, level, phase);
      GlowSilhouetteCache::clear();
      const Image fresh = paint(item, level, phase);
      int differing = 0, lit = 0;
      for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 48; ++x) {
          differing += shared.premultipliedPixel(x, y) != fresh.premultipliedPixel(x, y);
          lit += fresh.pixel(x, y).alpha() > 0;
        }
      EXPECT_GT(lit, 100) << "level " << level << " item " << (&item - items);
      EXPECT_EQ(differing, 0) << "level " << level << " phase " << phase << " item " << (&item - items);
      // Leave the other items' silhouettes and this frame's bands behind
      // for the next paint to find.
      for (const Item& other : items) paint(other, level, phase);
    }
  GlowSilhouetteCache::clear();
}

// Scaled up, the overlay covers the item's own pixels and nothing else, and
// it is drawn from the silhouette kept for the key: a new frame or a redrawn
// image makes a new one, and the cache never grows past its bound.
// A crowd in one gear tier shares its added light (sparkles, the full-set
// aura): figures at whole-pixel steps of one another, at another fraction of
// a pixel and under the zoom, over a busy background, must come out as each
// drawing its own, and nothing is shared across a change of phase.
TEST(GlowSilhouettes, ACrowdSharesItsAddedLightExactly) {
  const Image item = glowFixtureItem();
  const WeaponUpgradeGlow::SpriteCallback draw = glowFixtureDraw(item);
  auto crowd = [&](bool shared, int64_t level, double zoom) {
    GlowSilhouetteCache::clear();
    GlowSilhouetteCache::shareAddedLight() = shared;
    Image out = imageOf(240, 160, [](int x, int y) {
      return (x / 3 + y / 5) % 3 ? Px{uint8_t(x), uint8_t(y), uint8_t(x + y), 255} : Px{};
    });
    {
      Canvas c(out);
      c.scale(zoom);
      const double places[][2] = {{2, 3}, {20, 3}, {38, 4}, {56.5, 3.25}, {2, 40}, {20.5, 40}};
      for (double phase : {0.7, 0.79}) {
        for (const auto& at : places) {
          c.save();
          c.translate(at[0] + (phase > 0.75 ? 1 : 0), at[1]);
          const Rect r = Rect::fromLTWH(0, 0, 16, 32);
          GlowSilhouetteCache::paint(c, r, level, Rect::fromLTWH(3, 10, 10, 12), {item.uniqueId(), 0, 0, 0}, {16, 32},
                                     draw, phase);
          WeaponUpgradeGlow::paintFullSetAura(c, r, level, phase);
          c.restore();
        }
      }
    }
    GlowSilhouetteCache::shareAddedLight() = true;
    return out;
  };
  for (int64_t level : {16, 18, 20})
    for (double zoom : {1.0, 3.0}) {
      const Image own = crowd(false, level, zoom), shared = crowd(true, level, zoom);
      int differing = 0;
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) differing += own.premultipliedPixel(x, y) != shared.premultipliedPixel(x, y);
      EXPECT_EQ(differing, 0) << "level " << level << " zoom " << zoom;
    }
}

TEST(GlowSilhouettes, KeyedByOwnerFrameAndGeneration) {
  GlowSilhouetteCache::clear();
  Image item = glowFixtureItem();
  int64_t draws = 0;
  const WeaponUpgradeGlow::SpriteCallback draw = [&](Canvas& c, const Rect& r, const engine::gfx::Paint* p) {
    ++draws;
    engine::gfx::Paint paint = p ? *p : engine::gfx::Paint();
    paint.antiAlias = false;
    c.drawImageRect(item, Rect::fromLTWH(0, 0, 16, 32), r, paint);
  };
  Image out = Image::create(48, 96);
  auto glow = [&](int64_t frame) {
    Canvas c(out);
    GlowSilhouetteCache::paint(c, Rect::fromLTWH(0, 0, 48, 96), 14, std::nullopt,
                               {item.uniqueId(), item.generation(), frame, 0}, {16, 32}, draw, 2.0);
  };
  glow(0);
  glow(0);
  EXPECT_EQ(draws, 1);
  EXPECT_GT(out.pixel(4 * 3 + 1, 10 * 3 + 1).alpha(), 0);  // on the item
  EXPECT_EQ(out.pixel(1 * 3 + 1, 10 * 3 + 1).alpha(), 0);  // left of it, clear
  EXPECT_EQ(out.pixel(6 * 3 + 1, 31 * 3 + 1).alpha(), 0);  // below it, clear
  glow(1);
  EXPECT_EQ(draws, 2);
  { Canvas redraw(item); }
  glow(1);
  EXPECT_EQ(draws, 3);
  for (int64_t f = 0; f < int64_t(GlowSilhouetteCache::kCapacity) + 20; ++f) glow(100 + f);
  EXPECT_EQ(GlowSilhouetteCache::size(), GlowSilhouetteCache::kCapacity);
  GlowSilhouetteCache::clear();
}

// Without armour layers the body glow covers every stacked layer, not only
// the pixels that all of them share.
TEST(GlowSilhouettes, BodyGlowCoversTheUnionOfTheLayers) {
  clearAppearanceCaches(true);
  auto sheets = std::make_shared<LayeredCharacterSheets>();
  sheets->layers = {imageOf(16, 32, [](int x, int y) { return x < 8 && y > 8 ? Px{40, 40, 40, 255} : Px{}; }),
                    imageOf(16, 32, [](int x, int y) { return x >= 8 && y > 8 ? Px{40, 40, 40, 255} : Px{}; })};
  auto paintAt = [&](int64_t level) {
    Image out = Image::create(16, 32);
    Canvas c(out);
    LayeredPaintOptions o;
    o.bodyEnhanceLevel = level;
    o.glowPhase = 0.4;
    sheets->paint(c, {16, 32}, 0, o);
    return out;
  };
  const Image plain = paintAt(0), glowing = paintAt(12);
  for (int x : {2, 12}) EXPECT_GT(glowing.pixel(x, 20).red(), plain.pixel(x, 20).red() + 20) << x;
  EXPECT_EQ(glowing.pixel(8, 2).alpha(), 0);
  clearAppearanceCaches(true);
}

TEST(EnhanceGlow, FullSetAuraOnlyFromSixteen) {
  auto paintAura = [](int64_t level) {
    Image out = Image::create(48, 96);
    Canvas c(out);
    WeaponUpgradeGlow::paintFullSetAura(c, Rect::fromLTWH(0, 0, 48, 96), level, 0.7);
    int64_t lit = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 48; ++x) lit += out.pixel(x, y).alpha() > 0;
    return lit;
  };
  EXPECT_EQ(paintAura(15), 0);
  const int64_t motes = paintAura(16), oneRing = paintAura(18), twoRings = paintAura(20);
  EXPECT_GT(motes, 0);
  EXPECT_GT(oneRing, motes);
  EXPECT_GT(twoRings, oneRing);
}

TEST(EnhanceGlow, TheSettingHidesLevels) {
  EXPECT_EQ(EquipmentEnhanceGlow::visible(12, true), 12);
  EXPECT_EQ(EquipmentEnhanceGlow::visible(12, false), 0);
}

TEST(Wings, FlapCycle) {
  EXPECT_EQ(WingSprites::frameAt(0), 0);
  EXPECT_EQ(WingSprites::frameAt(270), 1);
  EXPECT_EQ(WingSprites::frameAt(450), 2);
  for (int64_t t = 0; t < 1080; t += 45) EXPECT_EQ(WingSprites::frameAt(t), WingSprites::frameAt(t + 1080)) << t;
}

using WingSheets = appearance_fixture::TempBundle;

TEST_F(WingSheets, UnknownItemsDrawNothingAndKnownOnesBobWithTheWalk) {
  put("wings/test_wings.png", imageOf(168, 46, [](int, int) { return Px{0, 200, 0, 255}; }));
  WingSprites::useCatalog([](int64_t id) -> std::optional<std::string> {
    if (id == 7) return std::string("wings/test_wings.png");
    return std::nullopt;
  });
  Image out = Image::create(200, 200);
  Canvas c(out);
  c.translate(80, 60);
  WingSprites::paint(c, 0, {16, 32}, 8, 0);
  EXPECT_EQ(out.pixel(100, 100).alpha(), 0);
  WingSprites::paint(c, 0, {16, 32}, 7, 0);
  EXPECT_EQ(out.pixel(60, 48).alpha(), 255);  // top at -12 px
  EXPECT_EQ(out.pixel(60, 47).alpha(), 0);
  Image odd = Image::create(200, 200);
  Canvas c2(odd);
  c2.translate(80, 60);
  WingSprites::paint(c2, 1, {16, 32}, 7, 0);
  EXPECT_EQ(odd.pixel(60, 48).alpha(), 0);  // an odd frame lowers them a pixel
  EXPECT_EQ(odd.pixel(60, 49).alpha(), 255);
}

// A glow layer that takes unique-gear glows and records them.
struct UniqueGearLayer : GlowSpawners, UniqueGearGlowPort {
  struct Started {
    UniqueGearKind kind;
    GlowAlive alive;
    GlowAnchor anchor;
    std::function<std::optional<int64_t>()> uniques;
  };
  struct Handle : GlowHandle {
    void stop() override {}
  };
  bool on = true;
  std::vector<Started> started;
  bool lightingLayerExists() const override { return true; }
  bool enhancedActive() const override { return on; }
  GlowPtr startUniqueGearGlow(UniqueGearKind kind, GlowAlive alive, GlowAnchor anchor,
                              std::function<std::optional<int64_t>()> uniques) override {
    started.push_back({kind, std::move(alive), std::move(anchor), std::move(uniques)});
    return std::make_shared<Handle>();
  }
};

struct UniqueGearGlows : ::testing::Test {
  int64_t now = 1000;
  void SetUp() override {
    UniqueGearGlow::reset();
    UniqueGearGlow::useClock([this] { return now; });
  }
  void TearDown() override { UniqueGearGlow::reset(); }
};

TEST_F(UniqueGearGlows, WithoutALayerTheFigurePaintsThePlainLook) {
  auto wearer = std::make_shared<int>(1);
  UniqueGearLayer off;
  off.on = false;
  for (GlowSpawners* s : {static_cast<GlowSpawners*>(nullptr), static_cast<GlowSpawners*>(&off)})
    EXPECT_FALSE(UniqueGearGlow::note(s, UniqueGearKind::armor, wearer, nullptr, 10, 20));
  GlowSpawners plain;  // a layer that knows no unique-gear glow
  EXPECT_FALSE(UniqueGearGlow::note(&plain, UniqueGearKind::armor, wearer, nullptr, 10, 20));
  EXPECT_EQ(UniqueGearGlow::wearerCount(), 0u);
  EXPECT_TRUE(off.started.empty());
}

// One glow per wearer, kind and hand, following the noted point; it lives
// 400 ms past the last note, a note while it fades keeps it, a later one or
// a new layer starts another.
TEST_F(UniqueGearGlows, OneGlowPerGearLivingWhileNoted) {
  auto wearer = std::make_shared<int>(1);
  UniqueGearLayer layer;
  ASSERT_TRUE(UniqueGearGlow::note(&layer, UniqueGearKind::armor, wearer, nullptr, 10, 20, 0, 12));
  ASSERT_TRUE(UniqueGearGlow::note(&layer, UniqueGearKind::weapon, wearer, nullptr, 1, 2, 0));
  ASSERT_TRUE(UniqueGearGlow::note(&layer, UniqueGearKind::weapon, wearer, nullptr, 3, 4, 1));
  ASSERT_EQ(layer.started.size(), 3u);
  EXPECT_EQ(layer.started[0].uniques(), 10);  // twelve unique items count as ten
  EXPECT_EQ(layer.started[1].uniques(), std::nullopt);

  now += 16;
  UniqueGearGlow::note(&layer, UniqueGearKind::armor, wearer, nullptr, 30, 40, 0, 3);
  EXPECT_EQ(layer.started.size(), 3u);
  EXPECT_EQ(layer.started[0].anchor()->x, 30);
  EXPECT_EQ(layer.started[0].uniques(), 3);

  auto& armour = layer.started[0];
  now += 399;
  EXPECT_TRUE(armour.alive());
  now += 1;
  EXPECT_FALSE(armour.alive());
  now += 200;  // fading: the same glow comes back
  UniqueGearGlow::note(&layer, UniqueGearKind::armor, wearer, nullptr, 30, 40);
  EXPECT_EQ(layer.started.size(), 3u);
  EXPECT_TRUE(layer.started[0].alive());
  now += 2000;  // long gone: a new one
  UniqueGearGlow::note(&layer, UniqueGearKind::armor, wearer, nullptr, 30, 40);
  EXPECT_EQ(layer.started.size(), 4u);

  UniqueGearLayer other;
  UniqueGearGlow::note(&other, UniqueGearKind::armor, wearer, nullptr, 30, 40);
  EXPECT_EQ(other.started.size(), 1u);
}

TEST_F(UniqueGearGlows, AGlowEndsWithItsWearer) {
  auto wearer = std::make_shared<int>(1);
  bool dying = false;
  UniqueGearLayer layer;
  UniqueGearGlow::note(&layer, UniqueGearKind::weapon, wearer, [&dying] { return dying; }, 1, 2);
  ASSERT_EQ(layer.started.size(), 1u);
  EXPECT_TRUE(layer.started[0].alive());
  dying = true;
  EXPECT_FALSE(layer.started[0].alive());
  dying = false;
  wearer.reset();
  EXPECT_FALSE(layer.started[0].alive());
  // The gone wearer's entry makes room for the next.
  auto next = std::make_shared<int>(2);
  UniqueGearGlow::note(&layer, UniqueGearKind::weapon, next, nullptr, 1, 2);
  EXPECT_EQ(UniqueGearGlow::wearerCount(), 1u);
}

TEST(UniqueGearPlans, OrbsStrengthAndPulses) {
  struct Case {
    UniqueGearKind kind;
    std::optional<int64_t> count;
    int64_t quality, orbs;
  } cases[] = {{UniqueGearKind::armor, 1, 0, 1},   {UniqueGearKind::armor, 12, 2, 10},
               {UniqueGearKind::armor, std::nullopt, 2, 4}, {UniqueGearKind::weapon, std::nullopt, 2, 3},
               {UniqueGearKind::weapon, std::nullopt, 1, 2}, {UniqueGearKind::armor, 6, 1, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(UniqueGearPlan(c.kind, c.count).orbsFor(c.quality), c.orbs) << int(c.kind) << " q" << c.quality;
  EXPECT_DOUBLE_EQ(UniqueGearPlan::strengthFor(1), 0.55);
  EXPECT_DOUBLE_EQ(UniqueGearPlan::strengthFor(6), 1.0);
  EXPECT_DOUBLE_EQ(UniqueGearPlan::strengthFor(40), 1.0);
  EXPECT_EQ(UniqueGearPlan::trailFor(0), 0);
  EXPECT_EQ(UniqueGearPlan::trailFor(1), 1);
  EXPECT_EQ(UniqueGearPlan::trailFor(3), 2);
  EXPECT_DOUBLE_EQ(UniqueGearPlan::burst(3.0), 1.0);
  EXPECT_DOUBLE_EQ(UniqueGearPlan::burst(2.9), 0.0);
  EXPECT_DOUBLE_EQ(UniqueGearPlan::ring(1.06), -1.0);
  EXPECT_NEAR(UniqueGearPlan::ring(5.525), 0.5, 1e-9);
}

}  // namespace weapons_glows_test
