// Following another player and stepping off its tile: who F picks, when
// the hero stays, which way it steps off a shared tile, how often it
// re-plans, and what ends a follow. Every step still goes out as a move
// start, as any walk does.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// A peer whose state the tests change in mid-follow through its public fields. The shown position
// is derived from the tile, 16 pixels each, so picture and tile agree.
struct FakeFollowPeer final : FollowablePeer {
  FakeFollowPeer(int64_t x, int64_t y, int64_t floor = 7) : tile{x, y}, floorId(floor) {}
  bool inWorld() const override { return present; }
  bool onFloor(int64_t f) const override { return f == floorId; }
  bool hasPose() const override { return posed; }
  engine::e2d::Vector2 shownPosition() const override { return {double(tile.x * 16), double(tile.y * 16)}; }
  TileXY authGridTile() const override { return tile; }
  TileXY tile;
  int64_t floorId;
  bool present = true, posed = true;
};

struct FollowRig : HeroRig {
  explicit FollowRig(std::function<void(LayerMap&)> edit = {}) : HeroRig(10, 10, std::move(edit)) {
    // The port reads the peers vector at the moment of the call, so peers added or cleared later
    // are seen. It captures this, so the rig must not be copied or moved.
    hero->ports.remotePeers = [this] {
      std::vector<FollowablePeerPtr> out(peers.begin(), peers.end());
      return out;
    };
  }
  std::shared_ptr<FakeFollowPeer> add(int64_t x, int64_t y, int64_t floor = 7) {
    peers.push_back(std::make_shared<FakeFollowPeer>(x, y, floor));
    return peers.back();
  }
  std::vector<std::shared_ptr<FakeFollowPeer>> peers;
};

TEST(CharacterFollow, FPicksTheNearestPosedPeerOnThisFloorAndFAgainStops) {
  FollowRig r;
  // The first two peers are one tile away and would win if floor and pose were not checked. Of the
  // rest, (14, 10) and (10, 14) are both 4 tiles off and (18, 18) is farther.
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

TEST(CharacterFollow, TheHeroWalksTowardThePeerAndStaysBesideIt) {
  FollowRig r;
  auto peer = r.add(15, 10);
  r.hero->startFollowPeer(peer);
  // The route is planned inside startFollowPeer; no frame has run yet.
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
  // One tile away on both axes already counts as beside the peer, so no step is sent.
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
  // Right, left, below, above, then the diagonals from (11, 11). A case walls off the tiles ahead
  // of its answer; in the last one (9, 9) is the sole free neighbour.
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
    // No follow is started: sharing a tile with a peer is enough to make the hero step off.
    r.add(10, 10);
    r.hero->update(1.0 / 60);
    // The step may be waiting in the queue or already under way after this frame; either will do.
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
  // Three steps of 0.1 s stay under 0.35 s, so nothing is planned; the fourth reaches 0.4 s and a
  // new route appears.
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
      {"a tap on the ground", [](FollowRig& r, FakeFollowPeer&) { r.hero->onTap({16 * 3 + 8, 16 * 3 + 8}); }},
      {"death", [](FollowRig& r, FakeFollowPeer&) { r.hero->beginDeath(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FollowRig r;
    auto peer = r.add(16, 10);
    r.hero->startFollowPeer(peer);
    c.act(r, *peer);
    // Changes to the peer's own fields reach the hero when it updates, so one frame runs before
    // the check.
    r.hero->update(1.0 / 60);
    EXPECT_EQ(r.hero->followPeer(), nullptr);
  }
  // Stunned, the hero stands still but keeps following.
  FollowRig r;
  auto peer = r.add(16, 10);
  r.hero->startFollowPeer(peer);
  // The stun outlasts the single frame. The route made by startFollowPeer is gone, yet the
  // followed peer is kept: the two are separate state.
  r.hero->applyStun(1);
  r.hero->update(1.0 / 60);
  EXPECT_EQ(r.hero->followPeer(), peer);
  EXPECT_TRUE(r.hero->moveQueue.isEmpty());
  // A dying hero starts no follow.
  r.hero->beginDeath(nullptr);
  // Dying has already ended the first follow, so a peer reported here could come only from this
  // call.
  r.hero->startFollowPeer(peer);
  EXPECT_EQ(r.hero->followPeer(), nullptr);
}

}  // namespace
