// Damage numbers: stacking, timing, formats, colours, detached groups and
// the label cache.
#include <filesystem>
#include <limits>

#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/glyph_mask_switch.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/gfx_test_util.h"
#include "client/creatures/creature_fixture.h"
#include "components/game/animation/damage_numbers.h"
#include "components/game/animation/hit_splash.h"
#include "components/game/creatures/snapped_raster.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;

namespace damage_numbers_test {

TEST(DamageNumbers, HitsOfOneFrameStackAndFreshnessEndsAfterFifteenHundredths) {
  DamageAnimations list;
  for (int i = 0; i < 3; ++i) list.emplace_back(10, damageStackIndex(list));
  EXPECT_DOUBLE_EQ(list[0].position.y, -13);
  EXPECT_NEAR(list[1].position.y, -19.3, 1e-9);
  EXPECT_NEAR(list[2].position.y, -25.6, 1e-9);
  EXPECT_DOUBLE_EQ(list[2].position.x, 5.25);
  struct Case {
    double after;
    int64_t index;
  };
  for (const Case c : {Case{0.15, 1}, Case{0.16, 0}}) {
    DamageAnimations one;
    one.emplace_back(10, 0);
    tickDamageAnimations(one, c.after);
    EXPECT_EQ(damageStackIndex(one), c.index) << c.after;
  }
}

TEST(DamageNumbers, ANumberEndsAtExactlyTwoSecondsEvenWhenTheFrameOvershoots) {
  DamageAnimation n(42, 0);
  n.animateFrame(1.0);
  EXPECT_NEAR(n.position.y, -13 - 10.5, 1e-9);
  EXPECT_EQ(n.alpha, 128);  // round(0.5 × 255)
  n.animateFrame(5.0);
  EXPECT_TRUE(n.done);
  EXPECT_DOUBLE_EQ(n.elapsed(), 2.0);
  EXPECT_DOUBLE_EQ(n.position.y, n.startY() - 21);
  EXPECT_EQ(n.alpha, 0);
  n.animateFrame(1.0);  // done: no more change
  EXPECT_DOUBLE_EQ(n.elapsed(), 2.0);
  DamageAnimation still(1, 0);
  still.animateFrame(-1);
  still.animateFrame(0);
  EXPECT_DOUBLE_EQ(still.elapsed(), 0);
  // The owner removes it in the update that finished it.
  DamageAnimations list;
  list.emplace_back(5, 0);
  tickDamageAnimations(list, 1.9);
  EXPECT_EQ(list.size(), 1u);
  tickDamageAnimations(list, 0.2);
  EXPECT_TRUE(list.empty());
}

TEST(DamageNumbers, FormatsAndFontSizes) {
  struct Case {
    int64_t value;
    const char* text;
  };
  for (const Case c : {Case{0, "0"}, Case{99'999, "99999"}, Case{100'000, "100K"}, Case{9'999'999, "9999K"},
                       Case{10'000'000, "10M"}, Case{-150'000, "-150K"}, Case{12'345'678, "12M"},
                       Case{-99'999, "-99999"}})
    EXPECT_EQ(damageNumberParts(c.value).text(), c.text) << c.value;
  EXPECT_EQ(damageNumberParts(100'000), (DamageNumberParts{"100", "K"}));
  // The most negative amount has no positive twin: it must not overflow.
  EXPECT_EQ(damageNumberParts(std::numeric_limits<int64_t>::min()).text(), "-9223372036854M");
  EXPECT_DOUBLE_EQ(DamageAnimation(150'000, 0, DamageElement::physical, std::nullopt, "", true).fontSize(),
                   6.3 * 1.25 * 1.4);
  EXPECT_DOUBLE_EQ(DamageAnimation(20'000'000, 0).fontSize(), 6.3 * 1.8);
  EXPECT_DOUBLE_EQ(DamageAnimation(5, 0).fontSize(), 6.3);
  EXPECT_EQ(DamageAnimation(12, 0, DamageElement::physical, 0xFF6CFF8A, "+").labelText(), "+12");
}

TEST(DamageNumbers, ColoursByOverrideCritAndElement) {
  struct Case {
    DamageElement e;
    bool crit;
    std::optional<engine::gfx::Color> override_;
    uint32_t want;
  };
  using E = DamageElement;
  for (const Case c : {Case{E::physical, false, {}, 0xFFD32F45}, Case{E::blood, false, {}, 0xFFFF1744},
                       Case{E::fire, false, {}, 0xFFFF6A20}, Case{E::ice, false, {}, 0xFF7AD8FF},
                       Case{E::lightning, false, {}, 0xFFFFE066}, Case{E::earth, false, {}, 0xFFA8D060},
                       Case{E::death, false, {}, 0xFFB0006A}, Case{E::fire, true, {}, 0xFFFFD54A},
                       Case{E::fire, true, 0xFF2A5098, 0xFF2A5098}})
    EXPECT_EQ(DamageAnimation(1, 0, c.e, c.override_, "", c.crit).color().value, c.want);
  EXPECT_EQ(damage_element::fromName("no such element"), DamageElement::physical);
}

TEST(DamageNumbers, TheMagicShieldTintsEveryLocalHitBlue) {
  creature_test::CreatureFloor f;
  struct Shielded : creature_test::TestCharacter {
    using TestCharacter::TestCharacter;
    std::optional<engine::gfx::Color> damageColorOverride() const override { return engine::gfx::Color(0xFF2A5098); }
  };
  auto hero = std::make_shared<Shielded>(f.creatures.get(), f.world.get(), 2, 2);
  for (DamageElement e : {DamageElement::fire, DamageElement::ice, DamageElement::physical})
    hero->receiveDamage(3, nullptr, e);
  hero->receiveDamage(0, nullptr, DamageElement::physical);
  ASSERT_EQ(hero->damageNumbers.size(), 4u);
  for (const auto& n : hero->damageNumbers) EXPECT_EQ(n.color().value, 0xFF2A5098u);
  EXPECT_EQ(hero->damageNumbers.back().amount(), 0);  // a fully mitigated hit shows 0
  EXPECT_EQ(hero->hitSplashes.size(), 4u);
  // The mana part of a hit replaces exactly its own number.
  const uint64_t own = hero->damageNumbers[1].id();
  EXPECT_TRUE(removeDamageNumber(hero->damageNumbers, own));
  EXPECT_FALSE(removeDamageNumber(hero->damageNumbers, own));
  EXPECT_EQ(hero->damageNumbers.size(), 3u);
}

TEST(DamageNumbers, ADyingMonstersNumbersFinishAtItsSpotAndLateDamageJoinsThem) {
  creature_test::CreatureFloor f;
  f.creatureWorld->on.isSimAuthority = [] { return true; };
  auto rat = creature_test::makeMonster(*f.creatures, f.world.get(), 6, 5, 5);
  f.creatures->addCreature(rat);
  const int64_t id = *rat->netEntityId;
  f.creatures->presentEntityDamageOnMonster(false, 3, "fire", id, rat.get());
  rat->damageNumbers.front().animateFrame(0.05);
  const auto origin = rat->absoluteTopLeftPosition();
  const auto centre = rat->position + rat->size / 2;
  EXPECT_EQ(f.creatures->hitPoint(id), std::optional(std::pair{centre.x, centre.y})) << "a living monster: its centre";
  f.creatures->detachFloatingDamage(*rat);
  EXPECT_TRUE(rat->damageNumbers.empty());
  f.creatures->removeCreature(*rat);
  f.creatures->presentEntityDamageOnMonster(true, 7, "ice", id, nullptr);
  ASSERT_EQ(f.creatures->detachedDamageHuds().size(), 1u);
  const auto& group = f.creatures->detachedDamageHuds()[0];
  EXPECT_EQ(group.position, origin);
  ASSERT_EQ(group.numbers.size(), 2u);
  EXPECT_EQ(group.numbers[1].stackIndex(), 1);  // stacked above the fresh one
  EXPECT_TRUE(group.numbers[1].crit());
  // A hit on the gone monster shows where its numbers last stood.
  EXPECT_EQ(f.creatures->hitPoint(id), std::optional(std::pair{origin.x, origin.y}));
  EXPECT_EQ(f.creatures->hitPoint(999), std::nullopt);
  // An entity never seen has no origin: nothing is shown.
  f.creatures->presentEntityDamageOnMonster(false, 9, "", 999, nullptr);
  EXPECT_EQ(f.creatures->detachedDamageHuds().size(), 1u);
  f.creatures->update(2.0);
  EXPECT_TRUE(f.creatures->detachedDamageHuds().empty());
}

TEST(DamageLabels, TheCacheKeepsTheMostRecentlyDrawnAndEvictsTheOldest) {
  auto& cache = DamageLabelCache::instance();
  cache.clear();
  const int64_t bakesBefore = cache.bakes();
  for (int i = 0; i < 256; ++i) cache.label(0xFFD32F45, false, std::to_string(i), 6.3, 1);
  EXPECT_EQ(cache.size(), 256u);
  cache.label(0xFFD32F45, false, "0", 6.3, 1);  // drawn again: now the newest
  EXPECT_EQ(cache.bakes() - bakesBefore, 256);
  cache.label(0xFFD32F45, false, "256", 6.3, 1);
  EXPECT_EQ(cache.size(), 256u);
  EXPECT_TRUE(cache.contains(0xFFD32F45, false, "0", 6.3, 1));
  EXPECT_FALSE(cache.contains(0xFFD32F45, false, "1", 6.3, 1));  // the least recently drawn
  EXPECT_TRUE(cache.contains(0xFFD32F45, false, "2", 6.3, 1));
  // Colour, crit and scale are part of the key.
  EXPECT_FALSE(cache.contains(0xFFFFD54A, false, "0", 6.3, 1));
  EXPECT_FALSE(cache.contains(0xFFD32F45, true, "0", 6.3, 1));
  cache.clear();
}

TEST(DamageLabels, LabelsAreBakedAtTheDeviceScaleRoundedUpToAQuarter) {
  struct Case {
    double scale, want;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{2.1, 2.25}, Case{0.01, 0.25}}) {
    auto img = engine::gfx::Image::create(4, 4);
    engine::gfx::Canvas canvas(img);
    canvas.scale(c.scale);
    EXPECT_DOUBLE_EQ(DamageLabelCache::deviceScale(canvas), c.want) << c.scale;
  }
  const auto plain = DamageLabelCache::_bake("12", 0xFFD32F45, false, 6.3, 2);
  const auto crit = DamageLabelCache::_bake("12", 0xFFFFD54A, true, 6.3 * 1.25, 2);
  EXPECT_GT(plain.size.width, 2 * 0.5 * 6.3);  // the text plus its pad
  EXPECT_EQ(plain.image.width(), int(std::ceil(plain.size.width * 2)));
  EXPECT_GT(crit.size.height - plain.size.height, 6.3 * 0.8);  // a crit's wider pad for its glow
  EXPECT_TRUE(fxAnyInk(plain.image));
}

TEST(DamageLabels, BakesOnTheShrunkBlurAreaMatchTheGenerousArea) {
  // The shadow and the crit glow blur only around their ink; every label
  // must keep the pixels of the whole padded area (glow at half resolution).
  struct Case {
    const char* text;
    bool crit;
    double fs, scale;
  } cases[] = {{"1234", false, 6.3, 3}, {"9999K", true, 6.3 * 1.25, 3}, {"-150K", false, 6.3, 2.25},
               {"7", true, 6.3 * 1.25 * 1.4, 1.75}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    engine::gfx::Canvas::setTightFilterAreas(false);
    const auto wide = DamageLabelCache::_bake(k.text, 0xFFD32F45, k.crit, k.fs, k.scale);
    engine::gfx::Canvas::setTightFilterAreas(true);
    const auto narrow = DamageLabelCache::_bake(k.text, 0xFFD32F45, k.crit, k.fs, k.scale);
    EXPECT_TRUE(fxAnyInk(wide.image));
    EXPECT_EQ(engine::gfx::premultipliedPixels(wide.image), engine::gfx::premultipliedPixels(narrow.image));
  }
}

TEST(DamageLabels, BakesFromKeptGlyphMasksMatchStrokingTheText) {
  // The shadow, glow, outline and fill come from masks kept per glyph; a
  // label must look as it does when every pass strokes or fills the text.
  struct Case {
    const char* text;
    bool crit;
    double fs, scale;
  } cases[] = {{"1234", false, 6.3, 3},  {"9999K", true, 6.3 * 1.25 * 1.4, 3}, {"-150K", false, 6.3 * 1.4, 2.25},
               {"+86", false, 6.3, 2}, {"12M", true, 6.3 * 1.25 * 1.8, 1.75}, {"0", false, 6.3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.text << " at scale " << k.scale);
    engine::gfx::detail::glyphMasksEnabled() = false;
    const auto stroked = DamageLabelCache::_bake(k.text, 0xFFD32F45, k.crit, k.fs, k.scale);
    engine::gfx::detail::glyphMasksEnabled() = true;
    const auto masked = DamageLabelCache::_bake(k.text, 0xFFD32F45, k.crit, k.fs, k.scale);
    EXPECT_TRUE(fxAnyInk(masked.image));
    // A few levels on some edge pixels (see the platform's glyph mask test).
    const auto d = gfxtest::pixelDifference(stroked.image, masked.image, 2);
    EXPECT_LE(d.largest, 16);
    EXPECT_LE(d.beyond * 25, d.inked);
    // Baked again, every glyph's mask is kept.
    const long rendered = engine::gfx::detail::glyphMasksRendered();
    const auto again = DamageLabelCache::_bake(k.text, 0xFFD32F45, k.crit, k.fs, k.scale);
    EXPECT_EQ(engine::gfx::detail::glyphMasksRendered(), rendered);
    EXPECT_EQ(engine::gfx::premultipliedPixels(again.image), engine::gfx::premultipliedPixels(masked.image));
  }
}

TEST(DamageNumbers, TheListDrawsFadedLabelsCentredOnEachNumber) {
  DamageAnimations list;
  list.emplace_back(77, 0);
  auto at = [&](double age) {
    DamageAnimations l = list;
    tickDamageAnimations(l, age);
    auto img = engine::gfx::Image::create(120, 120);
    engine::gfx::Canvas c(img);
    c.scale(3);
    c.translate(10, 30);
    renderDamageAnimations(c, l);
    return img;
  };
  const auto fresh = at(0), late = at(1.8);
  EXPECT_GT(fxInkCount(fresh), 40);
  int64_t freshAlpha = 0, lateAlpha = 0;
  const auto a = fresh.toRgba(), b = late.toRgba();
  for (size_t i = 3; i < a.size(); i += 4) {
    freshAlpha += a[i];
    lateAlpha += b[i];
  }
  EXPECT_LT(lateAlpha * 5, freshAlpha);
}

using gfxtest::maxChannelDifference;

// A mottled ground, so that blending over what is there shows as well.
engine::gfx::Image groundImage(int w, int h) {
  auto img = engine::gfx::Image::create(w, h);
  engine::gfx::Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF3A4A2E));
  engine::gfx::Paint p;
  p.color = engine::gfx::Color(0x80C0A060);
  for (int i = 0; i < 12; ++i) c.drawCircle({double(i * 17 % w), double(i * 29 % h)}, 9, p);
  return img;
}

TEST(DamageNumbers, DrawingTheInkedPartMatchesDrawingTheWholeLabel) {
  struct Case {
    int64_t amount;
    bool crit;
    double scale, x, y, age;
  };
  // Whole and fractional device origins, fresh and faded, plain, crit and K;
  // scales the labels are baked at, and two they are not (2.1 and 1.3 bake
  // at 2.25 and 1.5).
  const Case cases[] = {{27, false, 3, 10, 30, 0},         {27, false, 3, 10.37, 30.81, 0.7},
                        {4812, true, 2.5, 7.2, 25.5, 0.3}, {250'000, false, 1, 31.3, 40.6, 1.4},
                        {9, true, 1.75, 12.9, 33.1, 1.5},  {27, false, 2.1, 10.37, 30.81, 0.7},
                        {4812, true, 1.3, 17.2, 45.5, 0.3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.amount << " at scale " << k.scale << ", " << k.x << "," << k.y);
    DamageAnimations list;
    list.emplace_back(k.amount, 0, DamageElement::fire, std::nullopt, "", k.crit);
    tickDamageAnimations(list, k.age);
    const auto& n = list[0];
    auto fast = groundImage(200, 160), whole = groundImage(200, 160);
    {
      engine::gfx::Canvas c(fast);
      c.scale(k.scale);
      c.translate(k.x, k.y);
      renderDamageAnimations(c, list);
    }
    {
      // The label drawn whole: into its logical box, as the numbers are
      // specified, or, baked at this very scale, pixel for pixel from the
      // whole device pixel nearest the box's top-left.
      engine::gfx::Canvas c(whole);
      c.scale(k.scale);
      c.translate(k.x, k.y);
      const double s = DamageLabelCache::deviceScale(c);
      const auto& label = DamageLabelCache::instance().label(n.color(), n.crit(), n.labelText(), n.fontSize(), s);
      ASSERT_TRUE(label.ink);
      engine::gfx::Paint p;
      p.filterQuality = engine::gfx::FilterQuality::low;
      p.color = engine::gfx::Color::white().withOpacity(double(n.alpha) / 255);
      const auto box = engine::gfx::Rect::fromCenter({n.position.x, n.position.y}, label.size.width, label.size.height);
      const auto src = engine::gfx::Rect::fromLTWH(0, 0, label.image.width(), label.image.height());
      if (s == k.scale) {
        const auto m = c.getTransform();
        const double left = std::floor(m.a * box.left + m.e + 0.5), top = std::floor(m.d * box.top + m.f + 0.5);
        EXPECT_LE(std::abs(left - (m.a * box.left + m.e)), 0.5);
        EXPECT_LE(std::abs(top - (m.d * box.top + m.f)), 0.5);
        c.setTransform(engine::gfx::Matrix());
        engine::gfx::detail::fastBlitsEnabled() = false;  // Cairo's own draw
        c.drawImageRect(label.image, src, engine::gfx::Rect::fromLTWH(left, top, src.width(), src.height()), p);
        engine::gfx::detail::fastBlitsEnabled() = true;
      } else {
        c.drawImageRect(label.image, src, box, p);
      }
    }
    EXPECT_GT(maxChannelDifference(fast, groundImage(200, 160)), 30);  // it drew
    EXPECT_LE(maxChannelDifference(fast, whole), 1);
  }
}

// A crowd's numbers waiting in one batch lay what each list drawn at once
// lays: overlapping and faded, in their order, with a list drawn off the
// baked scale (which does not wait) kept in its place, and under a shaped
// clip, where the batch draws its labels one by one.
TEST(DamageNumbers, ACrowdsNumbersInOneBatchLayWhatEachListLays) {
  struct Heads {
    double x, y, scale, age;
  };
  const Heads heads[] = {{10, 30, 3, 0}, {14, 31, 3, 0.6}, {12.4, 27.3, 3, 1.3}, {11, 29, 2.1, 0.2}, {16, 30, 3, 0.9}};
  std::vector<DamageAnimations> lists;
  for (size_t i = 0; i < std::size(heads); ++i) {
    DamageAnimations l;
    l.emplace_back(int64_t(17 + 300 * i), 0, i % 2 ? DamageElement::ice : DamageElement::fire, std::nullopt, "",
                   i == 2);
    l.emplace_back(int64_t(5 + i), 1);
    tickDamageAnimations(l, heads[i].age);
    lists.push_back(std::move(l));
  }
  for (const bool shaped : {false, true}) {
    SCOPED_TRACE(shaped ? "shaped clip" : "plain");
    const auto draw = [&](SnappedBatch* batch) {
      auto img = groundImage(200, 160);
      engine::gfx::Canvas c(img);
      if (shaped) {
        engine::gfx::Path round;
        round.addCircle({60, 50}, 45);
        c.clipPath(round);
      }
      for (size_t i = 0; i < lists.size(); ++i) {
        c.save();
        c.scale(heads[i].scale);
        c.translate(heads[i].x, heads[i].y);
        renderDamageAnimations(c, lists[i], batch);
        c.restore();
      }
      if (batch) batch->flush(c);
      return img;
    };
    SnappedBatch batch;
    const auto alone = draw(nullptr), batched = draw(&batch);
    EXPECT_GT(maxChannelDifference(alone, groundImage(200, 160)), 30);  // it drew
    EXPECT_TRUE(gfxtest::samePixels(alone, batched));
  }
}

// ---- hit splashes -----------------------------------------------------------------------

TEST(HitSplash, TheFlashFadesOutBeforeTheFirstTwelfthOfASecondEnds) {
  struct Case {
    double at;
    int alpha;  // -1: not drawn
  };
  for (const Case c : {Case{0, 140}, Case{0.1, 21}, Case{0.117, 1}, Case{0.119, -1}}) {
    HitSplashAnimation s;
    if (c.at > 0) s.update(c.at);
    EXPECT_EQ(s.flashAlpha(), c.alpha) << c.at;
  }
}

TEST(HitSplash, ParticlesLeaveDiagonallyAndALongFrameEndsItUnmoved) {
  HitSplashAnimation s;
  const auto& p = s.particles();
  EXPECT_NEAR(std::hypot(p[0].vx, p[0].vy), 23.1, 1e-9);
  EXPECT_NEAR(std::hypot(p[6].vx, p[6].vy), 27.825, 1e-9);
  EXPECT_LT(p[0].vx, 0);
  EXPECT_LT(p[0].vy, 0);  // up-left first
  EXPECT_NEAR(p[1].vy, -14.7 / std::sqrt(2.0) + 2.1, 1e-9);
  HitSplashAnimation late;
  late.update(0.5);
  EXPECT_TRUE(late.done);
  EXPECT_DOUBLE_EQ(late.particles()[0].x, 8);
  EXPECT_FALSE(fxAnyInk(fxDraw(late, 16, 16)));
  // A step pulls the particles down: gravity before the damping.
  HitSplashAnimation moving;
  moving.update(0.1);
  EXPECT_GT(moving.particles()[0].vy, p[0].vy * std::pow(0.18, 0.1));
  EXPECT_TRUE(fxAnyInk(fxDraw(moving, 16, 16)));
  EXPECT_DOUBLE_EQ(HitSplashAnimation::tearAngle(0.001, 0.001), -M_PI / 2);
  EXPECT_DOUBLE_EQ(HitSplashAnimation::tearAngle(1, 0), 0);
}

TEST(HitSplash, TwoSplashesOfOneFrameAreIdentical) {
  HitSplashAnimation a, b;
  a.update(0.05);
  b.update(0.05);
  EXPECT_EQ(fxDraw(a, 16, 16).toRgba(), fxDraw(b, 16, 16).toRgba());
}

TEST(HitSplash, CachedFramesMatchTheShapesDrawnInPlace) {
  struct Case {
    double scale, x, y, age;
  };
  // Whole and fractional device origins, early (flash) and late frames.
  const Case cases[] = {{3, 10, 12, 0.02}, {3, 10.1, 12.45, 0.1}, {2.5, 7.3, 5.9, 0.25}, {1.5, 4.5, 6.5, 0.3},
                        {4, 3, 2, 0}};
  auto sheet = engine::gfx::Image::create(160 * 5, 140);
  engine::gfx::Canvas sheetCanvas(sheet);
  double sheetX = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << k.scale << " at " << k.x << "," << k.y << " age " << k.age);
    HitSplashFrameCache::instance().clear();
    HitSplashAnimation s;
    if (k.age > 0) s.update(k.age);
    auto draw = [&](bool direct) {
      auto img = groundImage(160, 140);
      engine::gfx::Canvas c(img);
      c.scale(k.scale);
      c.translate(k.x, k.y);
      if (direct) s.paintShapes(c);
      else s.render(c);
      return img;
    };
    const int64_t bakes = HitSplashFrameCache::instance().bakes();
    const auto first = draw(false);  // first sight: drawn in place
    EXPECT_EQ(HitSplashFrameCache::instance().bakes(), bakes);
    const auto cached = draw(false), again = draw(false);
    EXPECT_EQ(HitSplashFrameCache::instance().bakes(), bakes + 1);  // baked once, then reused
    const auto direct = draw(true);
    EXPECT_EQ(first.toRgba(), direct.toRgba());
    EXPECT_EQ(cached.toRgba(), again.toRgba());
    EXPECT_GT(maxChannelDifference(direct, groundImage(160, 140)), 8);  // it drew
    // Compositing the frame rounds once more than drawing each shape in place.
    EXPECT_LE(maxChannelDifference(cached, direct), 2);
    sheetCanvas.drawImage(cached, {sheetX, 0}, engine::gfx::Paint());
    sheetX += 160;
  }
  std::filesystem::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
  EXPECT_TRUE(sheet.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/hit_splash_frames.png"));
}

TEST(HitSplash, TheFrameCacheKeysOnStatePhaseAndScale) {
  auto& cache = HitSplashFrameCache::instance();
  cache.clear();
  auto drawAt = [](const HitSplashAnimation& s, double scale, double x) {
    auto img = engine::gfx::Image::create(120, 120);
    engine::gfx::Canvas c(img);
    c.scale(scale);
    c.translate(x, 4);
    s.render(c);
  };
  HitSplashAnimation a, b;
  a.update(0.05);
  b.update(0.05);
  const int64_t start = cache.bakes();
  drawAt(a, 3, 10);
  drawAt(b, 3, 10);  // the same state a second time: baked
  EXPECT_EQ(cache.bakes(), start + 1);
  drawAt(a, 3, 20);  // whole device pixels away: the same frame
  EXPECT_EQ(cache.bakes(), start + 1);
  drawAt(a, 3, 10.1), drawAt(a, 3, 10.1);  // another sub-pixel phase
  drawAt(a, 2, 10), drawAt(a, 2, 10);      // another scale
  EXPECT_EQ(cache.bakes(), start + 3);
  HitSplashAnimation c;
  c.update(0.02);
  c.update(0.03);  // the same age by other steps: another state
  drawAt(c, 3, 10), drawAt(c, 3, 10);
  EXPECT_EQ(cache.bakes(), start + 4);
  // A rotated canvas draws in place and bakes nothing.
  auto img = engine::gfx::Image::create(60, 60);
  engine::gfx::Canvas rc(img);
  rc.rotate(0.3);
  a.render(rc), a.render(rc);
  EXPECT_EQ(cache.bakes(), start + 4);
  EXPECT_TRUE(fxAnyInk(img));
}

}  // namespace damage_numbers_test
