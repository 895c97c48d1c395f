// The marks a death leaves (the blood stain, the kill burst and its
// palettes) and the bow's arrow.
#include <algorithm>
#include <cmath>
#include <set>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;
using engine::gfx::Rect;

namespace {

// ---- blood stain ------------------------------------------------------------------------

TEST(BloodStain, HoldsFiftySecondsFadesOverTenAndIsGoneAtSixty) {
  struct Case {
    double age, opacity;
  };
  for (const Case c : {Case{0, 0.72}, Case{49.99, 0.72}, Case{55, 0.36}, Case{59, 0.072}, Case{60, 0}, Case{90, 0}})
    EXPECT_NEAR(BloodStain::opacityAt(c.age), c.opacity, 1e-9) << c.age;
  // Full strength: the pool at 184, the drops at 156.
  EXPECT_EQ(BloodStain::blotColor(0, 0.72).alpha(), 184);
  EXPECT_EQ(BloodStain::blotColor(1, 0.72).alpha(), 156);
  EXPECT_EQ(BloodStain::blotColor(2, 0.72).alpha(), 156);
  EXPECT_EQ(BloodStain::blotColor(0, 0.72).red(), 110);
  EXPECT_EQ(BloodStain::blotColor(2, 0.72).red(), 80);

  FxStage s;
  auto stain = std::make_shared<BloodStain>(Vector2(32, 32));
  s.add(stain);
  EXPECT_TRUE(stain->isGroundMark());
  EXPECT_TRUE(fxAnyInk(fxDraw(*stain, 16, 16)));
  for (int i = 0; i < 598; ++i) s.pump(0.1);  // 59.8 s: faint, still drawn
  EXPECT_TRUE(stain->isMounted());
  EXPECT_TRUE(fxAnyInk(fxDraw(*stain, 16, 16)));
  s.pump(0.07);  // past 59.86 s: nothing to draw, not yet gone
  EXPECT_TRUE(stain->isMounted());
  EXPECT_FALSE(fxAnyInk(fxDraw(*stain, 16, 16)));
  s.pump(0.2);
  EXPECT_FALSE(stain->isMounted());
}

TEST(BloodStain, OnePoolAndFourDropsAroundIt) {
  for (int n = 0; n < 50; ++n) {
    BloodStain stain({0, 0});
    ASSERT_EQ(stain.blots().size(), 5u);
    const auto& pool = stain.blots()[0];
    EXPECT_EQ(pool.kind, 0);
    EXPECT_DOUBLE_EQ(pool.cx, 8.0);
    EXPECT_DOUBLE_EQ(pool.cy, 8.8);
    EXPECT_GE(pool.halfWidth, 3.2);
    EXPECT_LT(pool.halfWidth, 4.4);
    for (size_t i = 1; i < 5; ++i) {
      const auto& d = stain.blots()[i];
      EXPECT_TRUE(d.kind == 1 || d.kind == 2);
      const double dist = std::hypot(d.cx - 8, d.cy - 8.8);
      EXPECT_GE(dist, 2.5 - 1e-9);
      EXPECT_LT(dist, 7 + 1e-9);
    }
  }
}

// ---- palettes ---------------------------------------------------------------------------

// A straight RGBA image of `w` columns from rows of colours (0 = transparent).
std::vector<uint8_t> killBurstImage(const std::vector<std::vector<uint32_t>>& rows) {
  std::vector<uint8_t> out;
  for (const auto& row : rows)
    for (uint32_t c : row) {
      out.push_back(uint8_t(c >> 16));
      out.push_back(uint8_t(c >> 8));
      out.push_back(uint8_t(c));
      out.push_back(c ? 255 : 0);
    }
  return out;
}

size_t countOf(const BurstColours& p, uint32_t c) { return size_t(std::count(p.begin(), p.end(), c)); }

TEST(KillBurstPalette, SharesSixteenEntriesByWeight) {
  const uint32_t red = 0xC02020, blue = 0x2040E0, dark = 0x101010;
  struct Case {
    const char* what;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<std::pair<uint32_t, size_t>> expect;
  };
  const std::vector<Case> cases = {
      {"one colour", {{red, red}, {red, red}}, {{red, 16}}},
      // On equal weight the smaller 15-bit colour key comes first.
      {"two of equal weight", {{red, blue}, {blue, red}}, {{blue, 8}, {red, 8}}},
      // Three bright pixels against four dark ones: the dark weigh 1 in all.
      {"dark counts a quarter", {{red, red, red, 0}, {dark, dark, dark, dark}}, {{red, 12}, {dark, 4}}},
      // Within 24 of red: its weight goes to red, no colour of its own.
      {"near colours merge", {{red, red, 0xC82A2A, 0xC82A2A}}, {{red, 16}}},
  };
  for (const auto& c : cases) {
    const int w = int(c.rows[0].size());
    const auto p = BurstPalette::fromRgba(killBurstImage(c.rows), w, {{0, 0, w, int(c.rows.size())}});
    ASSERT_EQ(p.size(), 16u) << c.what;
    size_t seen = 0;
    for (const auto& [colour, n] : c.expect) {
      EXPECT_EQ(countOf(p, 0xFF000000u | colour), n) << c.what << std::hex << " " << colour;
      seen += n;
    }
    EXPECT_EQ(seen, 16u) << c.what;
    // Largest share first.
    EXPECT_EQ(p.front(), 0xFF000000u | c.expect.front().first) << c.what;
  }
}

TEST(KillBurstPalette, NineDistinctColoursKeepEightAndTransparentOrClippedPixelsCountNothing) {
  std::vector<uint32_t> row;
  for (int i = 0; i < 9; ++i) row.push_back(uint32_t(0x100000 * (i + 2) + 0x40 * (i % 2)));
  row.push_back(row[0]);  // the first colour weighs most, the ninth least
  auto p = BurstPalette::fromRgba(killBurstImage({row}), 10, {{0, 0, 10, 1}});
  std::set<uint32_t> distinct(p.begin(), p.end());
  EXPECT_EQ(distinct.size(), 8u);
  EXPECT_EQ(p.size(), 16u);

  // Nothing opaque: the default palette.
  EXPECT_EQ(BurstPalette::fromRgba(killBurstImage({{0, 0}, {0, 0}}), 2, {{0, 0, 2, 2}}),
            BurstPalette::defaultPalette());
  // A rectangle reaching past the image is clipped to it; a hostile one
  // never reads outside the bytes.
  const auto img = killBurstImage({{0x30A030, 0x30A030}});
  EXPECT_EQ(countOf(BurstPalette::fromRgba(img, 2, {{1, -5, 100, 100}}), 0xFF30A030), 16u);
  EXPECT_EQ(BurstPalette::fromRgba(img, 2, {{INT32_MAX - 1, 0, INT32_MAX, 5}}), BurstPalette::defaultPalette());
  EXPECT_EQ(BurstPalette::fromRgba(img, 0, {{0, 0, 2, 1}}), BurstPalette::defaultPalette());
}

TEST(KillBurstPalette, BakedIdsNeverSampleAndOthersSampleOnceForLaterDeaths) {
  KillBurstPalettes::resetSampled();
  const auto& def = BurstPalette::defaultPalette();
  ASSERT_EQ(def.size(), 16u);
  EXPECT_EQ(def.front(), 0xFF8A2A2Au);
  // Baked: palette 0 of id 900 starts with five of its gold.
  const auto baked = KillBurstPalettes::forCreature(900, std::nullopt);
  EXPECT_EQ(countOf(baked, 0xFFFACB3E), 5u);
  EXPECT_EQ(baked.size(), 16u);

  auto sprite = engine::gfx::Image::fromRgba(killBurstImage({{0x30A030, 0x30A030, 0x30A030, 0x30A030}}), 4, 1);
  KillBurstPalettes::SpriteView view{&sprite, Rect::fromLTWH(0, 0, 4, 1)};
  // The first death of an unknown creature uses the default; later ones its own.
  EXPECT_EQ(KillBurstPalettes::forCreature(4242, view), def);
  EXPECT_EQ(countOf(KillBurstPalettes::forCreature(4242, view), 0xFF30A030), 16u);
  EXPECT_EQ(countOf(KillBurstPalettes::forCreature(4242, std::nullopt), 0xFF30A030), 16u);
  // A baked id keeps its palette whatever the sprite shows.
  EXPECT_EQ(KillBurstPalettes::forCreature(900, view), baked);
  // Without a sprite an unknown id stays on the default, and may sample later.
  EXPECT_EQ(KillBurstPalettes::forCreature(4343, std::nullopt), def);
  EXPECT_EQ(KillBurstPalettes::lookup(4343), nullptr);
  KillBurstPalettes::resetSampled();
}

// ---- kill burst -------------------------------------------------------------------------

TEST(KillBurst, PieceCountAndSizeFactorFollowTheCreaturesArea) {
  struct Case {
    double w, h;
    int pieces;
    double factor;
  };
  for (const Case c : {Case{16, 16, 51, 1}, Case{24, 32, 140, std::sqrt(768.0) / 16}, Case{8, 8, 28, 0.5}}) {
    const Rect r = Rect::fromLTWH(100, 100, c.w, c.h);
    EXPECT_EQ(KillBurst::pixelsFor(r), c.pieces) << c.w << "x" << c.h;
    EXPECT_NEAR(KillBurst::sizeFactorFor(r), c.factor, 1e-9);
    KillBurst b(r, BurstPalette::defaultPalette(), 100 + c.h - 3);
    const GlowParticleField& pool = b.pool();
    EXPECT_EQ(pool.count(), size_t(c.pieces + KillBurst::kSparks));
    EXPECT_EQ(pool.countOf(GlowKind::shard), pool.count());
    EXPECT_EQ(pool.capacity(), KillBurst::kCapacity);
    for (size_t i = 0; i < pool.count(); ++i) {
      EXPECT_LE(pool.y[i], pool.ay[i]);  // nothing starts below its own ground line
      EXPECT_GE(pool.ay[i], 100 + c.h - 3);
      EXPECT_LT(pool.ay[i], 100 + c.h + 1);
    }
  }
  // An empty palette is never indexed.
  KillBurst empty(Rect::fromLTWH(0, 0, 16, 16), {}, 13);
  EXPECT_EQ(empty.pool().count(), 59u);
}

TEST(KillBurst, ShardsBounceWithThirtyEightPercentAndRestWhenSlow) {
  struct Case {
    double vy, vyAfter, vxAfter, gravityAfter;
  };
  const double dt = 0.01;
  for (const Case c : {Case{200, -0.38 * (200 + 3), 10 * (1 - 0.008) * 0.55, 300},
                       Case{25, 0, 10 * (1 - 0.008) * 0.55, 0}}) {
    GlowParticleField pool(KillBurst::kCapacity);
    ASSERT_TRUE(pool.spawn(GlowKind::shard, GlowPalette::physical(), 1, 0, 99.9, 1, 10, c.vy,
                           {0, 100, KillBurst::kGravity, 0xFF000000}));
    pool.update(dt, -1e6, -1e6, 1e6, 1e6);
    EXPECT_NEAR(pool.vy[0], c.vyAfter, 1e-9) << c.vy;
    EXPECT_NEAR(pool.vx[0], c.vxAfter, 1e-9) << c.vy;
    EXPECT_DOUBLE_EQ(pool.extra[0], c.gravityAfter) << c.vy;
  }
  // Fading over the last 30 % of the life; the first 0.07 s lean to white.
  GlowParticleField f(1);
  ASSERT_TRUE(f.spawn(GlowKind::shard, GlowPalette::physical(), 1, 0, 0, 1, 0, 0, {0, 10, 0, 0xFF000000}));
  f.age[0] = 0.5;
  EXPECT_DOUBLE_EQ(f.envelope(0), 1);
  f.age[0] = 0.85;
  EXPECT_NEAR(f.envelope(0), 0.5, 1e-9);
  EXPECT_EQ(GlowParticleField::shardTint(0xFF000000, 0) & 0xFF, uint32_t(std::lround(0.65 * 255)));
  EXPECT_EQ(GlowParticleField::shardTint(0xFF000000, 0.07), 0xFF000000u);
}

TEST(KillBurst, DrawsInThePaletteAndRemovesItselfWithinOnePointFourSeconds) {
  FxStage s;
  const BurstColours green(16, 0xFF20C020);
  auto burst = std::make_shared<KillBurst>(Rect::fromLTWH(60, 60, 16, 16), green, 60 + 13);
  s.add(burst);
  s.pump(0.1);
  const auto img = fxDraw(*burst, 160, 160);
  ASSERT_TRUE(fxAnyInk(img));
  // Debris in the palette's green; sparks lean to white but stay green-led.
  bool green_seen = false;
  for (int y = 0; y < 160 && !green_seen; ++y)
    for (int x = 0; x < 160; ++x) {
      const auto c = img.pixel(x, y);
      if (c.alpha() == 255 && c.green() == 0xC0 && c.red() == 0x20) green_seen = true;
    }
  EXPECT_TRUE(green_seen);
  for (int i = 0; i < 15; ++i) s.pump(0.1);
  EXPECT_EQ(burst->pool().count(), 0u);
  EXPECT_FALSE(burst->isMounted());
}

// ---- a monster's death ------------------------------------------------------------------

struct DeathFixture : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  void SetUp() override {
    s.game->world().add(floor.creatures);
    floor.creatures->combatFxLayer = s.layer.get();
    s.pump(0);
  }
  template <class T>
  std::vector<T*> childrenOf(const engine::e2d::Component& parent) {
    std::vector<T*> out;
    for (const auto& c : parent.children())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
};

TEST_F(DeathFixture, AKillLeavesOneStainUnderTheCreaturesAndOneBurstInTheEffectLayer) {
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 5, 6);
  floor.creatures->addCreature(rat);
  s.pump(0);
  rat->beginDeath(nullptr);
  rat->beginDeath(nullptr);  // a second report of the same death adds nothing
  s.pump(0);
  const auto stains = childrenOf<BloodStain>(*floor.creatures);
  ASSERT_EQ(stains.size(), 1u);
  EXPECT_EQ(stains[0]->position, Vector2(5 * 16, 6 * 16));
  EXPECT_TRUE(childrenOf<BloodStain>(*s.layer).empty());
  const auto bursts = childrenOf<KillBurst>(*s.layer);
  ASSERT_EQ(bursts.size(), 1u);
  // The ground line lies 3 px above the lower edge of the rat's tile.
  const GlowParticleField& pool = bursts[0]->pool();
  ASSERT_GT(pool.count(), 0u);
  for (size_t i = 0; i < pool.count(); ++i) {
    EXPECT_GE(pool.ay[i], 6 * 16 + 13);
    EXPECT_LT(pool.ay[i], 6 * 16 + 17);
  }
}

// ---- arrow ------------------------------------------------------------------------------

struct ArrowFixture : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor{20, 20, [](LayerMap& l) { l["obstacles"].cell(8, 5) = -5; }};
  int hits = 0;
  int64_t hitDamage = 0;
  std::vector<Vector2> arrivals;
  void SetUp() override {
    s.glows.on = false;
    s.game->world().add(floor.creatures);
    s.pump(0);
  }
  ArrowProjectile::Options opts(std::shared_ptr<Creature> target, std::optional<Vector2> to, bool withHit = true) {
    ArrowProjectile::Options o;
    o.target = std::move(target);
    o.to = to;
    o.damage = 7;
    if (withHit)
      o.onHit = [this](Creature&, int64_t d) {
        ++hits;
        hitDamage = d;
      };
    o.onArrive = [this](Vector2 at) { arrivals.push_back(at); };
    return o;
  }
};

TEST_F(ArrowFixture, FliesAtTwoHundredFortyTurnedAlongItsFlightAndHitsWithinTenPixels) {
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 15, 2);
  floor.creatures->addCreature(rat);
  s.pump(0);
  const Vector2 centre = rat->position + rat->size / 2;
  auto arrow = std::make_shared<ArrowProjectile>(Vector2(centre.x - 100, centre.y), nullptr, opts(rat, std::nullopt));
  EXPECT_EQ(arrow->priority(), ArrowProjectile::kPriorityWithHit);
  s.add(arrow);
  s.pump(0.25);
  EXPECT_NEAR(arrow->position.x, centre.x - 40, 1e-9);
  EXPECT_NEAR(arrow->angle, 0, 1e-9);
  s.pump(0.25);  // capped at the distance left: lands on the centre
  EXPECT_EQ(arrow->position, centre);
  EXPECT_EQ(hits, 0);
  s.pump(1.0 / 60);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(hitDamage, 7);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0], centre);
  EXPECT_FALSE(arrow->isMounted());
  // A visual arrow without a hit callback draws above the others.
  ArrowProjectile visual(Vector2(0, 0), nullptr, opts(nullptr, Vector2(1, 1), false));
  EXPECT_EQ(visual.priority(), ArrowProjectile::kPriorityVisual);
}

TEST_F(ArrowFixture, AStartWithinTenPixelsArrivesAtOnceWithoutTurning) {
  auto arrow = std::make_shared<ArrowProjectile>(Vector2(100, 100), nullptr, opts(nullptr, Vector2(106, 108)));
  arrow->angle = 1.25;
  s.add(arrow);
  s.pump(1.0 / 60);
  EXPECT_EQ(hits, 0);  // a point has nobody to hit
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0], Vector2(106, 108));
  EXPECT_DOUBLE_EQ(arrow->angle, 1.25);
}

TEST_F(ArrowFixture, AWallStopsItWhereItStandsAndATargetGoneMeansNoHit) {
  const auto layer = floor.world->getObstaclesLayer();
  const Vector2 from(5 * 16 + 8, 5 * 16 + 8), to(12 * 16 + 8, 5 * 16 + 8);
  auto walled = std::make_shared<ArrowProjectile>(from, layer, opts(nullptr, to));
  s.add(walled);
  for (int i = 0; i < 60; ++i) s.pump(1.0 / 60);
  EXPECT_FALSE(walled->isMounted());
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_LT(arrivals[0].x, 8 * 16);
  arrivals.clear();

  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 15, 12);
  floor.creatures->addCreature(rat);
  s.pump(0);
  const Vector2 last = rat->position + rat->size / 2;
  auto arrow = std::make_shared<ArrowProjectile>(Vector2(20, 12 * 16 + 8), nullptr, opts(rat, std::nullopt));
  s.add(arrow);
  s.pump(1.0 / 60);
  floor.creatures->removeCreature(*rat);
  s.pump(0);
  EXPECT_EQ(arrow->_dest(), last);  // flies on to where the rat was
  for (int i = 0; i < 120; ++i) s.pump(1.0 / 60);
  EXPECT_EQ(hits, 0);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0], last);

  // Nothing to fly to at all: gone on its first update, no callbacks.
  std::shared_ptr<Creature> none;
  auto aimless = std::make_shared<ArrowProjectile>(Vector2(0, 0), nullptr, opts(none, std::nullopt));
  s.add(aimless);
  s.pump(1.0 / 60);
  EXPECT_FALSE(aimless->isMounted());
  EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(ArrowFixture, WithoutItsSpriteThePlainArrowIsDrawnAndFrostAddsItsGlow) {
  ArrowProjectile plain(Vector2(8, 8), nullptr, opts(nullptr, Vector2(100, 8)));
  ASSERT_FALSE(plain.hasSprite());
  const auto p = fxDraw(plain, 16, 16);
  EXPECT_EQ(p.pixel(8, 7).value, 0xFFE8DCC0u);
  EXPECT_EQ(p.pixel(1, 8).alpha(), 0);
  auto o = opts(nullptr, Vector2(100, 8));
  o.frost = true;
  ArrowProjectile frost(Vector2(8, 8), nullptr, std::move(o));
  const auto f = fxDraw(frost, 16, 16);
  EXPECT_GT(f.pixel(1, 8).alpha(), 0);  // the glow oval reaches past the shaft
  EXPECT_GT(fxInkCount(f), fxInkCount(p));
}

}  // namespace
