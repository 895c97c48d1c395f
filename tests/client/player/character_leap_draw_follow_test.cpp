// The hero's leaps and hops, how it is drawn (its sheets, the axe rage
// under a wounded hero, the reticle), and following another player and
// stepping off its tile: who F picks, when the hero stays, which way it
// steps off a shared tile, how often it re-plans, and what ends a follow.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/replication/replication_fixture.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/enemy_pull_slide.h"
#include "components/game/spells/remote_follow_fx.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "dungeon/tile_ids.h"
#include "components/catalogs/dungeon_floors.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// ---- leap and hop --------------------------------------------------------------------------

TEST(CharacterLeap, AnArcFromFourToEightLandsOnceAfterFortyFiveHundredths) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startLeap(
      9, GridPosition::fromXY(4, 4), [&] { ++landed; }, GridPosition::fromXY(8, 4));
  EXPECT_FALSE(r.hero->faceLeft());
  // Half of the leap's 0.45 s: x is half way from 64 to 128, at 96, and the arc is at its peak of
  // 48 pixels, three tiles high.
  r.hero->update(0.225);
  EXPECT_NEAR(r.hero->position.x, 96, 1e-9);
  EXPECT_NEAR(r.hero->leapLift(), 48, 1e-9);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4)) << "the tile changes only on landing";
  // A tap in mid-air starts no route; the hero's tile is still the one it left, so a route planned
  // now would begin at the wrong place.
  r.hero->onTap({200, 200});
  EXPECT_FALSE(r.hero->activeClickRoute()) << "taps wait for the landing";
  // 0.225 + 0.23 passes 0.45 s, so the hero lands and is put exactly on the tile rather than a
  // little beyond it.
  r.hero->update(0.23);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(8, 4));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(8, 4).absPos());
  EXPECT_EQ(r.hero->leapLift(), 0);
  // Time goes on after the landing to show that the callback does not fire a second time.
  r.hero->update(0.5);
  EXPECT_EQ(landed, 1);
}

TEST(CharacterLeap, DeathMidLeapPutsTheHeroBackWithoutTheCallback) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startLeap(
      std::nullopt, GridPosition::fromXY(4, 4), [&] { ++landed; }, GridPosition::fromXY(8, 4));
  // At 0.2 s the picture is between the tiles while the tile is still (4, 4). Dying has to bring
  // the picture back to that tile, or the body would lie where the hero does not stand.
  r.hero->update(0.2);
  r.hero->beginDeath(nullptr);
  EXPECT_FALSE(r.hero->leaping());
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4));
  EXPECT_EQ(r.hero->position, GridPosition::fromXY(4, 4).absPos());
  // One second is longer than the whole leap, so a landing left pending by the death would show up
  // here.
  r.hero->update(1);
  EXPECT_EQ(landed, 0);
}

TEST(CharacterLeap, AHopAdvancesAtMostFourteenHundredthsAFrame) {
  HeroRig r(4, 4);
  int landed = 0;
  r.hero->startHop([&] { ++landed; });
  // Of the 0.5 s only 0.14 s count, which is half of the hop's 0.28 s. Without that cap one slow
  // frame would finish the hop and its arc would not be seen.
  r.hero->update(0.5);
  EXPECT_TRUE(r.hero->hopping());
  EXPECT_NEAR(r.hero->leapLift(), 19.2, 1e-9) << "half way: the peak";
  // The second long frame adds another 0.14 s and ends the hop; the hero comes down on the tile it
  // left.
  r.hero->update(0.5);
  EXPECT_FALSE(r.hero->hopping());
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(4, 4));
}

}  // namespace

namespace {

// ---- drawing -------------------------------------------------------------------------------

engine::gfx::Image solid(int w, int h, uint32_t argb) {
  engine::gfx::Image img = engine::gfx::Image::create(w, h);
  engine::gfx::Canvas c(img);
  c.drawRect(engine::gfx::Rect::fromLTWH(0, 0, w, h), engine::gfx::Paint::fill(engine::gfx::Color(argb)));
  return img;
}

engine::gfx::Color bodyPixel(const Character& hero) {
  engine::gfx::Image out = engine::gfx::Image::create(16, 16);
  engine::gfx::Canvas c(out);
  hero.renderBody(c);
  // The figure stands on its tile: this pixel is its left leg.
  return out.pixel(6, 10);
}

TEST(CharacterDrawing, SheetsThenThePlainSpriteThenThePlaceholder) {
  HeroRig r;
  // With neither sheets nor a sprite the hero falls back to its placeholder. The steps below add
  // one better source at a time and leave the earlier one in place.
  r.hero->sprite.reset();
  const engine::gfx::Color placeholder = bodyPixel(*r.hero);
  EXPECT_GT(placeholder.alpha(), 0) << "a hero with nothing to draw is still seen";
  EXPECT_NE(placeholder.value, 0xFFFF00FFu) << "the figure, not the magenta box of a monster";

  ActorSprite plain;
  plain.sheet = std::make_shared<engine::gfx::Image>(solid(16, 16, 0xFFFF0000));
  r.hero->sprite = plain;
  EXPECT_EQ(bodyPixel(*r.hero).value, 0xFFFF0000u) << "until the sheets load, the plain sprite";

  auto sheets = std::make_shared<LayeredCharacterSheets>();
  sheets->layers.push_back(solid(16, 32, 0xFF0000FF));
  r.world.on.loadSheets = [sheets](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
    return engine::Future<LayeredCharacterSheets::Ptr>::value(LayeredCharacterSheets::Ptr(sheets));
  };
  r.hero->loadLayeredSheets();
  // The executor is run until idle so that the loaded sheets have reached the hero before it is
  // drawn.
  r.f.ex.runUntilIdle();
  EXPECT_EQ(bodyPixel(*r.hero).value, 0xFF0000FFu);
}

// The axe rage burns red under a wounded swordsman's feet, stronger the
// lower its health; at full health, or with no rage in its tree, nothing.
TEST(CharacterDrawing, TheAxeRageBurnsUnderAWoundedHero) {
  // Adds up the opacity of the pixels that are more red than green. The sum grows with the area as
  // well as the strength of the fire, so two health levels can be compared by one number.
  auto redUnderFeet = [](const Character& hero) {
    engine::gfx::Image out = engine::gfx::Image::create(32, 48);
    engine::gfx::Canvas c(out);
    hero.renderBodyUnderlay(c);
    int64_t red = 0;
    for (int64_t y = 0; y < out.height(); ++y)
      for (int64_t x = 0; x < out.width(); ++x) {
        const engine::gfx::Color p = out.pixel(x, y);
        red += p.alpha() > 0 && p.red() > p.green() ? p.alpha() : 0;
      }
    return red;
  };
  struct Case {
    const char* what;
    const char* hunterClass;
    int64_t hp;
  };
  std::vector<int64_t> seen;
  // The first case has 10 % health, where the fire is strongest, but sets neither class nor skill;
  // its zero therefore comes from what the hero lacks and not from its health.
  for (const Case& c : {Case{"no rage in the tree", nullptr, 10}, Case{"full health", "swordsman", 100},
                        Case{"half health", "swordsman", 50}, Case{"at 10 %", "swordsman", 10}}) {
    SCOPED_TRACE(c.what);
    HeroRig r;
    if (c.hunterClass) {
      r.hero->hunterClassId = c.hunterClass;
      r.hero->skillPoints = SkillPointMap{{"battle_fury", 1}};
    }
    r.hero->maxHitPoints = 100;
    r.hero->hitPoints = c.hp;
    seen.push_back(redUnderFeet(*r.hero));
  }
  // The checks go by position, so the order of the cases above matters.
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[3], seen[2]);
}

TEST(CharacterDrawing, TheReticleLiesOnTheSmallerOfThePictureAndDestinationRows) {
  HeroRig r;
  auto rat = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), 12, 11);
  rat->simFloorId(7);
  r.f.creatures->addCreature(rat);
  EXPECT_FALSE(r.hero->floorReticle());
  r.hero->setTarget(rat.get());
  ASSERT_TRUE(r.hero->floorReticle());
  EXPECT_EQ(r.hero->floorReticle()->row, 11);
  // Moving up makes the two rows differ: the picture is still on row 11, the destination is row
  // 10, and the smaller is reported at once. The rectangle, by contrast, follows the picture's
  // pixel position.
  rat->moveTo(12, 10);
  rat->update(0.05);  // the step is under way, the picture still on row 11
  ASSERT_TRUE(r.hero->floorReticle());
  EXPECT_EQ(r.hero->floorReticle()->row, 10);
  EXPECT_EQ(r.hero->floorReticle()->rect, engine::gfx::Rect::fromLTWH(rat->position.x, rat->position.y, 16, 16));
}

}  // namespace

namespace {

// A peer steered by its public fields. The shown position is its tile times 16 pixels, and the
// shown hit points stay at 1 because no test here changes them.
struct FakeFollowPeer final : FollowablePeer {
  FakeFollowPeer(int64_t x, int64_t y, int64_t floor = 7) : tile{x, y}, floorId(floor) {}
  bool inWorld() const override { return present; }
  bool onFloor(int64_t f) const override { return f == floorId; }
  bool hasPose() const override { return posed; }
  engine::e2d::Vector2 shownPosition() const override { return {double(tile.x * 16), double(tile.y * 16)}; }
  TileXY authGridTile() const override { return tile; }
  int64_t shownHitPoints() const override { return hp; }
  TileXY tile;
  int64_t hp = 1;
  int64_t floorId;
  bool present = true, posed = true;
};

// Feeds the hero its peers through a hook that returns a reference. The peers live in a list of
// the fake type, and each call copies them into shown as interface pointers.
struct FollowRig : HeroRig {
  explicit FollowRig(std::function<void(LayerMap&)> edit = {}) : HeroRig(10, 10, std::move(edit)) {
    world.on.remotePeers = [this]() -> const std::vector<FollowablePeerPtr>& {
      // shown is a member because the returned reference must outlive the call; a local vector
      // would be gone by then. A later call refills the same vector, so the reference is not a
      // snapshot.
      shown.assign(peers.begin(), peers.end());
      return shown;
    };
  }
  std::shared_ptr<FakeFollowPeer> add(int64_t x, int64_t y, int64_t floor = 7) {
    peers.push_back(std::make_shared<FakeFollowPeer>(x, y, floor));
    return peers.back();
  }
  std::vector<std::shared_ptr<FakeFollowPeer>> peers;
  std::vector<FollowablePeerPtr> shown;  // what the port hands the hero
};

TEST(CharacterFollow, FPicksTheNearestPosedPeerOnThisFloorAndFAgainStops) {
  FollowRig r;
  auto otherFloor = r.add(11, 10, 8);
  auto unposed = r.add(11, 10);
  unposed->posed = false;
  auto first = r.add(14, 10);
  auto second = r.add(10, 14);  // as far: the first one met wins
  auto far = r.add(18, 18);
  EXPECT_TRUE(r.press(key('f')));
  EXPECT_EQ(r.hero->followPeer(), first);
  r.press(key('f'), KeyEventType::up);
  r.press(key('f'));
  EXPECT_EQ(r.hero->followPeer(), nullptr);
  // Without anyone to follow, F only stops.
  r.peers.clear();
  r.press(key('f'), KeyEventType::up);
  r.press(key('f'));
  EXPECT_EQ(r.hero->followPeer(), nullptr);
}

// The player the hero follows has a green ring on its own row, shown only
// while that player is posed on the viewed floor; the red target ring
// keeps its place before it.
TEST(CharacterFollow, TheFollowedPlayerHasAGreenRingWhileItIsShownHere) {
  FollowRig r;
  ASSERT_EQ(r.hero->viewedFloorId(), std::optional<int64_t>(7));
  auto peer = r.add(14, 12);
  EXPECT_FALSE(r.hero->followReticleWorldRect()) << "nobody followed";
  r.hero->startFollowPeer(peer);
  EXPECT_FALSE(r.hero->floorReticle()) << "no target of its own";
  const auto ring = r.hero->followReticle();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->rect, engine::gfx::Rect::fromLTWH(14 * 16, 12 * 16, 16, 16));
  EXPECT_EQ(ring->row, 12);
  EXPECT_EQ(ring->paint.color, engine::gfx::Color(0xFF28DC50));
  // No update runs between these checks, so the ring is worked out from the peer's state at the
  // call. Pose and floor are put back before the next change, so one cause is seen at a time.
  peer->posed = false;
  EXPECT_FALSE(r.hero->followReticle()) << "no pose";
  peer->posed = true;
  peer->floorId = 8;
  EXPECT_FALSE(r.hero->followReticle()) << "another floor";
  peer->floorId = 7;
  peer->present = false;
  EXPECT_FALSE(r.hero->followReticle()) << "gone";
}

TEST(CharacterFollow, TheHeroWalksTowardThePeerAndStaysBesideIt) {
  FollowRig r;
  auto peer = r.add(15, 10);
  r.hero->startFollowPeer(peer);
  ASSERT_FALSE(r.hero->moveQueue.isEmpty());
  r.frames(3);
  const GridPosition t = r.tile();
  EXPECT_LE(std::abs(t.x() - 15), 2);
  EXPECT_FALSE(r.moveStarts().empty());
  EXPECT_EQ(r.moveStarts().front().moveSeq, 1);
  EXPECT_EQ(r.hero->followPeer(), peer);
}

TEST(CharacterFollow, ADiagonalNeighbourDoesNotMoveTheHero) {
  FollowRig r;
  auto peer = r.add(11, 11);
  // Touching corners counts as beside, so the hero neither moves nor announces a move.
  r.hero->startFollowPeer(peer);
  r.frames(2);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_TRUE(r.moveStarts().empty());
}

TEST(CharacterFollow, APeerOnTheHerosTileMakesItStepOffInAFixedOrder) {
  struct Case {
    std::vector<TileXY> walls;
    TileXY expected;
  };
  // In the first five cases the walls grow by one tile and so reveal the order: right, left,
  // below, above, then (11, 11). The last case closes seven neighbours and leaves (9, 9).
  const std::vector<Case> cases = {
      {{}, {11, 10}},
      {{{11, 10}}, {9, 10}},
      {{{11, 10}, {9, 10}}, {10, 11}},
      {{{11, 10}, {9, 10}, {10, 11}}, {10, 9}},
      {{{11, 10}, {9, 10}, {10, 11}, {10, 9}}, {11, 11}},
      {{{11, 10}, {9, 10}, {10, 11}, {10, 9}, {11, 11}, {11, 9}, {9, 11}}, {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walls.size());
    FollowRig r([&](LayerMap& l) {
      for (const TileXY& w : c.walls) l["obstacles"].set(w.x, w.y, -2);
    });
    r.add(10, 10);
    r.hero->update(1.0 / 60);
    ASSERT_FALSE(r.hero->moveQueue.isEmpty() && !r.hero->moving());
    r.frames(1);
    EXPECT_EQ(r.tile(), GridPosition::fromXY(c.expected.x, c.expected.y));
  }
  // Walled in on every side: nothing happens.
  FollowRig r([](LayerMap& l) {
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        if (dx || dy) l["obstacles"].set(10 + dx, 10 + dy, -2);
  });
  r.add(10, 10);
  r.frames(1);
  EXPECT_EQ(r.tile(), GridPosition::fromXY(10, 10));
  EXPECT_TRUE(r.moveStarts().empty());
}

TEST(CharacterFollow, AFollowReplansEveryThirtyFiveHundredthsAtMost) {
  FollowRig r;
  auto peer = r.add(20, 10);
  r.hero->startFollowPeer(peer);
  r.hero->cancelMovement();  // the first plan is gone; the timer still runs
  // 0.3 s is short of the 0.35 s interval; 0.1 s more passes it. The peer stands ten tiles off, so
  // there is a route to plan as soon as the timer allows.
  r.frames(0.3, 0.1);
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  r.frames(0.1, 0.1);
  EXPECT_FALSE(r.hero->moveQueue.isEmpty() && !r.hero->moving());
}

TEST(CharacterFollow, WhatEndsAFollow) {
  struct Case {
    const char* what;
    std::function<void(FollowRig&, FakeFollowPeer&)> act;
  };
  const std::vector<Case> cases = {
      {"left the world", [](FollowRig&, FakeFollowPeer& p) { p.present = false; }},
      {"another floor", [](FollowRig&, FakeFollowPeer& p) { p.floorId = 9; }},
      {"lost its pose", [](FollowRig&, FakeFollowPeer& p) { p.posed = false; }},
      {"a walk key", [](FollowRig& r, FakeFollowPeer&) { r.press(key('d')); }},
      {"a tap on the ground",
       [](FollowRig& r, FakeFollowPeer&) {
         // This is the middle of tile (3, 3): 16 * 3 + 8 = 56.
         r.hero->onTap({16 * 3 + 8, 16 * 3 + 8});
       }},
      {"death", [](FollowRig& r, FakeFollowPeer&) { r.hero->beginDeath(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FollowRig r;
    auto peer = r.add(16, 10);
    r.hero->startFollowPeer(peer);
    c.act(r, *peer);
    // A peer that leaves or loses its pose does not tell the hero, which finds out on its next
    // update.
    r.hero->update(1.0 / 60);
    EXPECT_EQ(r.hero->followPeer(), nullptr);
  }
  // Stunned, the hero stands still but keeps following.
  FollowRig r;
  auto peer = r.add(16, 10);
  r.hero->startFollowPeer(peer);
  // The stun of 1 s covers the frame of 1/60 s. Afterwards the route is empty but the followed
  // peer is kept.
  r.hero->applyStun(1);
  r.hero->update(1.0 / 60);
  EXPECT_EQ(r.hero->followPeer(), peer);
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  // A dying hero starts no follow.
  r.hero->beginDeath(nullptr);
  r.hero->startFollowPeer(peer);
  EXPECT_EQ(r.hero->followPeer(), nullptr);
}

}  // namespace
