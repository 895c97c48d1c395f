/*
 * Checks how a travel request becomes a landing tile or a refusal, for steps on one floor, home
 * portals, teleports, walked stairs and generated instances. `TravelAuthority::validate` reads the
 * world through `TravelPorts`; `FakePorts` answers from public members that a test edits between
 * calls. The actor's position and the links in those members decide the outcome, so the requested
 * tile can be 0,0 whenever a link or portal is used. Blocked landings go through `snapWalkable`,
 * which the last test checks by itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "sim/travel_authority.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

// Maps and optionals left empty mean the world has no such thing: no obstacle layer, no link, no
// registered floor, no instance. The pointers handed out point into these members, so they stay
// valid only until the test replaces or erases the entry.
class FakePorts : public TravelPorts {
 public:
  std::string id = "p1";
  int64_t floor = 100;
  int64_t tx = 5, ty = 5;
  std::map<int64_t, TextFloor> floors;
  std::map<int64_t, std::vector<TravelStairLink>> links;
  std::map<int64_t, TravelFloorEntry> entries;
  std::optional<TravelGeneratedInstance> instance;
  std::optional<TravelInstancePortal> portal;
  std::set<std::tuple<int64_t, int64_t, int64_t>> nonPvp;
  std::set<std::pair<int64_t, int64_t>> others;  // tiles held by other actors on the actor's floor
  RespawnDestination home{101, 101, 107};

  const std::string& actorId() const override { return id; }
  int64_t actorFloorId() const override { return floor; }
  // The offsets 3 and 15 keep the actor off the tile corner, so the tile must be found by
  // flooring. With ty 5 the y is 95, and 95 / 16 is 5.94, which floors to 5 but would round to 6.
  double actorWorldX() const override { return static_cast<double>(tx * 16 + 3); }
  double actorWorldY() const override { return static_cast<double>(ty * 16 + 15); }
  bool isNonPvpTile(int64_t f, int64_t x, int64_t y) const override { return nonPvp.count({f, x, y}) != 0; }
  std::optional<TravelStairLink> stairAt(int64_t f, int64_t x, int64_t y) const override {
    for (const auto& l : stairsOnFloor(f))
      if (l.x == x && l.y == y) return l;
    return std::nullopt;
  }
  std::vector<TravelStairLink> stairsOnFloor(int64_t f) const override {
    auto it = links.find(f);
    return it == links.end() ? std::vector<TravelStairLink>{} : it->second;
  }
  const ObstacleLayer* obstacles(int64_t f) const override {
    auto it = floors.find(f);
    return it == floors.end() ? nullptr : &it->second.layer;
  }
  const TravelFloorEntry* registeredFloor(int64_t f) const override {
    auto it = entries.find(f);
    return it == entries.end() ? nullptr : &it->second;
  }
  const TravelGeneratedInstance* generatedInstance() const override { return instance ? &*instance : nullptr; }
  std::optional<TravelInstancePortal> activeInstancePortal() const override { return portal; }
  // The actor named by `except` does not block its own tile, which is what lets it stay where it
  // stands. Tiles in `others` block on the actor's floor alone, and a floor without a layer is
  // walkable everywhere else.
  bool canWalkTile(int64_t f, int64_t x, int64_t y, const std::string& except) const override {
    if (except != id && f == floor && x == tx && y == ty) return false;
    if (f == floor && others.count({x, y})) return false;
    const ObstacleLayer* l = obstacles(f);
    return !l || l->isWalkable(x, y);
  }
  RespawnDestination actorHome() const override { return home; }
  // Class ids that start with "story" can be entered from up to three tiles away; other ids need
  // distance 0, the portal tile itself.
  int64_t cityEntryOriginChebyshev(const std::string& classId) const override {
    return classId.rfind("story", 0) == 0 ? 3 : 0;
  }
};

TravelIntent travel(int64_t floorId, int64_t x, int64_t y, std::string actor = "p1") {
  TravelIntent i;
  i.actorId = std::move(actor);
  i.floorId = floorId;
  i.toX = x;
  i.toY = y;
  return i;
}

TravelStairLink link(int64_t x, int64_t y, std::string dir, int64_t to, int64_t tx, int64_t ty,
                     std::string kind = "stair") {
  TravelStairLink l;
  l.x = x;
  l.y = y;
  l.dir = std::move(dir);
  l.toFloor = to;
  l.toX = tx;
  l.toY = ty;
  l.kind = std::move(kind);
  return l;
}

const std::vector<std::string> kOpen9 = {".........", ".........", ".........", ".........", ".........",
                                         ".........", ".........", ".........", "........."};

}  // namespace

TEST(TravelAuthority, SameFloorStepsOneTile) {
  FakePorts p;
  p.floors.emplace(100, TextFloor(kOpen9));
  EXPECT_EQ(TravelAuthority::validate(travel(100, 6, 6), p), (TravelResolution{100, 6, 6, false, false}));
  // Two tiles away is too far for one step, while the diagonal (6,6) above counts as one.
  EXPECT_FALSE(TravelAuthority::validate(travel(100, 7, 5), p));
  EXPECT_TRUE(TravelAuthority::validate(travel(100, 5, 5), p));  // its own tile
  p.others = {{6, 6}};
  EXPECT_FALSE(TravelAuthority::validate(travel(100, 6, 6), p));
  // The tile is free and adjacent; the request is refused because its actor id is not the one the
  // ports describe.
  EXPECT_FALSE(TravelAuthority::validate(travel(100, 5, 4, "someone_else"), p));
}

TEST(TravelAuthority, TheHomePortalAlwaysLeadsHome) {
  FakePorts p;
  // The link's own target, floor -7 at (1,1), is a decoy: `toHome` has to override it.
  TravelStairLink portal = link(5, 5, "down", -7, 1, 1, "teleport");
  portal.toHome = true;
  p.links[100] = {portal};
  // The registered start tile (2,2) is the fallback used further down, once home and its
  // neighbours are blocked.
  p.entries[101] = TravelFloorEntry{101, 2, 2, {}};
  // Whatever floor is asked for, the traveller lands at home.
  for (int64_t asked : {int64_t{-7}, int64_t{300}, int64_t{-1003}}) {
    auto r = TravelAuthority::validate(travel(asked, 0, 0), p);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TravelResolution{101, 101, 107, false, false}));
  }
  // Home blocked: north is blocked too, west is free.
  std::vector<std::string> rows(110, std::string(110, '.'));
  // Rows are indexed y first, so this blocks tile (101,107), the home tile.
  rows[107][101] = '#';
  rows[106][101] = '#';
  p.floors.emplace(101, TextFloor(rows));
  // Only the snapped tile is marked non-PvP, so a true flag in the result shows that it was read
  // after the snap, at (100,107).
  p.nonPvp = {{101, 100, 107}};
  EXPECT_EQ(*TravelAuthority::validate(travel(-7, 0, 0), p), (TravelResolution{101, 100, 107, true, false}));
  // Home and every neighbour blocked: the start tile; then nothing at all.
  for (int64_t y = 106; y <= 108; ++y)
    for (int64_t x = 100; x <= 102; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  // `emplace` keeps an existing entry, so the old floor must be erased or the newly blocked rows
  // would never be used.
  p.floors.erase(101);
  p.floors.emplace(101, TextFloor(rows));
  EXPECT_EQ(*TravelAuthority::validate(travel(-7, 0, 0), p), (TravelResolution{101, 2, 2, false, false}));
  // Much of the floor is still open, but the search does not go beyond the neighbours and the
  // start tile, so the trip is refused.
  rows[2][2] = '#';
  p.floors.erase(101);
  p.floors.emplace(101, TextFloor(rows));
  EXPECT_FALSE(TravelAuthority::validate(travel(300, 0, 0), p));
}

TEST(TravelAuthority, TeleportsSnapAndWalkedStairsCoolDown) {
  FakePorts p;
  p.links[100] = {link(5, 5, "down", -1, 3, 3, "teleport")};
  p.entries[-1] = TravelFloorEntry{-1, 0, 0, {}};
  TextFloor lower({"......", "......", "...#..", "..###.", "...#..", "......"});
  p.floors.emplace(-1, lower);
  // Target (3,3) blocked; north (3,2) blocked; west (2,3) blocked; east (4,3) blocked; south (3,4) blocked;
  // north-west (2,2) is free.
  EXPECT_EQ(*TravelAuthority::validate(travel(-1, 0, 0), p), (TravelResolution{-1, 2, 2, false, false}));

  // A walked stair lands beside the destination stair on the arrival side.
  FakePorts s;
  s.links[100] = {link(5, 5, "down", -1, 3, 3)};
  TravelStairLink up = link(3, 3, "up", 100, 5, 5);
  up.facing = "west";
  s.links[-1] = {up};
  s.floors.emplace(-1, TextFloor({"......", "......", "......", "......", "......", "......"}));
  // The landing is one tile away from (3,3), so a true `nonPvp` in the result must come from the
  // stair tile and not from the landing tile.
  s.nonPvp = {{-1, 3, 3}};  // the destination stair tile itself
  auto r = TravelAuthority::validate(travel(-1, 0, 0), s);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->stairCooldown);
  EXPECT_TRUE(r->nonPvp);
  EXPECT_EQ(chebyshevDistance(r->x, r->y, 3, 3), 1);

  // No link at the tile, or a link to another floor outside any instance: refused.
  s.tx = 4;
  EXPECT_FALSE(TravelAuthority::validate(travel(-1, 0, 0), s));
  s.tx = 5;
  EXPECT_FALSE(TravelAuthority::validate(travel(-2, 0, 0), s));
}

TEST(TravelAuthority, InstanceLinksAcceptAnyFloorOfTheInstance) {
  FakePorts p;
  p.floor = -1001;
  p.links[-1001] = {link(5, 5, "down", -1002, 4, 4)};
  p.instance = TravelGeneratedInstance{{-1000, -1001, -1002}, {2, 2}};
  // The request names -1000 while the link leads to -1002. Both belong to the instance, so the
  // trip is accepted, and the link decides the floor.
  auto r = TravelAuthority::validate(travel(-1000, 0, 0), p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->floorId, -1002);
  // Without the instance, the requested floor must equal the link's floor, so the same request
  // fails.
  p.instance.reset();
  EXPECT_FALSE(TravelAuthority::validate(travel(-1000, 0, 0), p));
}

TEST(TravelAuthority, InstancePortalAndReturn) {
  FakePorts p;
  p.instance = TravelGeneratedInstance{{-1000, -1001}, {4, 6}};
  p.portal = TravelInstancePortal{100, 8, 5, "story_crypt"};
  // Three tiles from a story portal: into the instance, no cooldown.
  EXPECT_EQ(TravelAuthority::validate(travel(-1000, 0, 0), p), (TravelResolution{-1000, 4, 6, false, false}));
  p.tx = 4;  // four tiles away
  EXPECT_FALSE(TravelAuthority::validate(travel(-1000, 0, 0), p));
  // A plain class needs the portal tile itself.
  p.portal->classId = "crypt";
  p.tx = 7;
  EXPECT_FALSE(TravelAuthority::validate(travel(-1000, 0, 0), p));
  p.tx = 8;
  EXPECT_TRUE(TravelAuthority::validate(travel(-1000, 0, 0), p));

  // Back out: only from the exact entrance start tile.
  p.floor = -1000;
  p.tx = 4;
  p.ty = 6;
  // The way back leads to the portal's own tile, (8,5) on floor 100.
  EXPECT_EQ(TravelAuthority::validate(travel(100, 0, 0), p), (TravelResolution{100, 8, 5, false, false}));
  p.tx = 5;
  EXPECT_FALSE(TravelAuthority::validate(travel(100, 0, 0), p));
}

// The search starts from tile (1,1), which is blocked in each drawn floor. It tries the four
// sides, then the diagonals, then the fallback, and the fallback must itself be a walkable tile
// inside the layer.
TEST(TravelAuthority, SnapWalkableOrder) {
  struct Case {
    std::vector<std::string> rows;
    std::optional<TileXY> fallback, want;
  } cases[] = {
      {{"#.#", ".#.", "#.#"}, std::nullopt, TileXY{1, 0}},   // north before west, east and south
      {{"###", "##.", "#.#"}, std::nullopt, TileXY{2, 1}},   // east before south
      {{".##", "###", "###"}, std::nullopt, TileXY{0, 0}},   // a diagonal only when no side is free
      {{"####", "####", "####", "###."}, TileXY{3, 3}, TileXY{3, 3}},
      {{"###", "###", "###"}, TileXY{9, 9}, std::nullopt},   // a fallback outside the layer
  };
  for (const auto& c : cases) {
    TextFloor f(c.rows);
    EXPECT_EQ(TravelAuthority::snapWalkable(c.fallback, &f.layer, 1, 1), c.want) << c.rows[0];
  }
  // With no layer nothing is known to be blocked, so the tile is returned as it is and the
  // fallback is not used.
  EXPECT_EQ(TravelAuthority::snapWalkable(TileXY{9, 9}, nullptr, 1, 1), (TileXY{1, 1}));
}
