// The NPC roster, the placements asset, talk range, interaction grants and
// the roaming tick on a small open city floor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/codec/wire_time.h"
#include "core/cached_floor_map.h"
#include "sim/quests/npc_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/npcs/seasonal_events.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

// Dereferences the parse result unchecked, so it takes only texts that parse.
codec::WireTime utc(const char* text) { return *codec::parseWireTime(text); }

// Gives each test a world with one floor, 100, of 130 by 120 tiles, all ground and no obstacles.
// NPCs whose floor is not 100 therefore have no map here, which the refusal and registration tests
// rely on.
struct NpcRulesTest : ::testing::Test {
  NpcRulesTest() {
    // June lies outside lantern_night, so lamplighter_echo is absent unless a test moves the
    // clock.
    SeasonalEvents::setClock([] { return utc("2026-06-01T12:00:00Z"); });
    LayerMatrix ground(130, 120);
    for (int64_t y = 0; y < 120; ++y)
      for (int64_t x = 0; x < 130; ++x) ground.set(x, y, 1);
    LayerMap layers{{"ground", ground}, {"obstacles", LayerMatrix(130, 120)}};
    EXPECT_TRUE(w.ensureFloorMap(100, CachedFloorMap(130, 120, layers), {}, &table));
  }
  // The clock and the placements are static and outlive the fixture. Without this reset a test's
  // date or placement table would leak into the next test.
  ~NpcRulesTest() override {
    SeasonalEvents::setClock(nullptr);
    NpcPlacements::clear();
  }
  // Takes tiles and stores pixels at 16 to a tile, so tile 101 becomes 1616. The reference is to
  // the actor inside w, so later changes through it are what the rules see.
  HeadlessActor& add(const std::string& id, int64_t floor, int64_t x, int64_t y) {
    w.addActor(HeadlessActor(id, floor, double(x * 16), double(y * 16)));
    return *w.actorState(id);
  }
  static void moveTo(HeadlessActor& a, int64_t x, int64_t y) {
    a.worldX = double(x * 16);
    a.worldY = double(y * 16);
  }
  // Each interaction must answer with exactly one event. The at() call throws on an empty answer,
  // where indexing would read past the end.
  SimEventPtr interact(const std::string& actor, const std::string& npc, const std::string& requestId = "") {
    InteractNpcIntent i;
    i.actorId = actor;
    i.npcId = npc;
    i.requestId = requestId;
    const std::vector<SimEventPtr> out = NpcAuthority::applyInteract(i, w);
    EXPECT_EQ(out.size(), 1u);
    return out.at(0);
  }
  // Any event that is not a rejection reads as "accepted", so this alone does not prove the
  // event's type.
  static std::string rejected(const SimEventPtr& e) {
    auto r = eventAs<NpcInteractRejectedEvent>(e);
    return r ? r->reason : "accepted";
  }
  // Runs the tick in steps of 0.05 s for that long.
  std::vector<SimEventPtr> run(double seconds) {
    std::vector<SimEventPtr> out;
    // The quotient is rounded because the division can land just under a whole number: run(2.9)
    // has to be 58 ticks, and truncation could make it 57.
    for (int i = 0; i < int(std::lround(seconds / 0.05)); ++i) {
      // The tick does not get the time as an argument, so the world clock is moved by hand first
      // and the tick runs at the new time.
      w.worldSeconds += 0.05;
      append(out, NpcAuthority::tick(w, 0.05));
    }
    return out;
  }
  // Declared before w so that it is destroyed after it, as the constructor hands its address to w
  // with the floor map.
  TileCollision table;
  HeadlessDungeonState w;
};

TEST_F(NpcRulesTest, TheRosterAndItsLookups) {
  EXPECT_EQ(NpcCatalog::entries().size(), 73u);
  EXPECT_EQ(NpcCatalog::questGivers().size(), 24u);
  EXPECT_EQ(NpcCatalog::byId("Zezavu"), nullptr) << "ids are lower case";
  ASSERT_NE(NpcCatalog::byId("zezavu"), nullptr);
  EXPECT_EQ(NpcCatalog::byId("zezavu")->title, "Quest Master");
  std::vector<std::string> shops;
  // The ids are compared as a vector, so the order in which the catalog returns them counts too.
  for (const NpcCatalogEntry* e : NpcCatalog::withCapability(NpcCapability::shopUlf)) shops.push_back(e->id);
  EXPECT_EQ(shops, (std::vector<std::string>{"ulf", "sennefer", "hallvard", "hob_tallow"}));

  EXPECT_FALSE(NpcCatalog::byId("thornqueen_sylvara")->isPresent());
  EXPECT_FALSE(NpcCatalog::byId("lamplighter_echo")->isPresent());
  SeasonalEvents::setClock([] { return utc("2026-10-24T00:00:00Z"); });
  EXPECT_TRUE(NpcCatalog::byId("lamplighter_echo")->isPresent());
  // Midnight at the start of 8 November is already outside the event, so its end is exclusive.
  SeasonalEvents::setClock([] { return utc("2026-11-08T00:00:00Z"); });
  EXPECT_FALSE(NpcCatalog::byId("lamplighter_echo")->isPresent());
  SeasonalEvents::setClock([] { return utc("2026-11-07T23:30:00-01:00"); });
  EXPECT_FALSE(SeasonalEvents::isActive("lantern_night")) << "already 11-08 in UTC";
  EXPECT_FALSE(SeasonalEvents::isActive("no_such_event"));
  // An entry that names no event has no season to wait for.
  EXPECT_TRUE(SeasonalEvents::allows(std::nullopt));
}

TEST_F(NpcRulesTest, PlacementsOverrideOnlyWholeValidEntries) {
  struct Case {
    const char* text;
    std::vector<std::string> ids;
  };
  for (const Case& c : {
           // The number 5.0 is a JSON double, and one coordinate that is not an integer drops the
           // whole entry. In the next case a negative x drops ulf, while zezavu in the same text
           // still loads.
           Case{R"({"npcs": {"ulf": {"x": 3, "y": 4, "approachX": 3, "approachY": 5.0}}})", {}},
           Case{R"({"npcs": {"ulf": {"x": -1, "y": 4, "approachX": 3, "approachY": 5},
                             "zezavu": {"x": 90, "y": 90, "approachX": 91, "approachY": 90}}})",
                {"zezavu"}},
           Case{R"({"npcs": []})", {}},
           Case{"[]", {}},
           Case{"{", {}},
       }) {
    SCOPED_TRACE(c.text);
    // Seeds the table with sigrid so that leftovers would show. Even a text that does not parse
    // has to leave the table empty, not keep the former one.
    NpcPlacements::loadFromJsonString(R"({"npcs": {"sigrid": {"x": 1, "y": 1, "approachX": 2, "approachY": 1}}})");
    NpcPlacements::loadFromJsonString(c.text);
    std::vector<std::string> ids;
    for (const char* id : {"ulf", "zezavu", "sigrid"})
      if (NpcPlacements::of(id)) ids.push_back(id);
    EXPECT_EQ(ids, c.ids) << "each load replaces the whole table";
  }
  NpcPlacements::loadFromJsonString(R"({"npcs": {"zezavu": {"x": 90, "y": 90, "approachX": 91, "approachY": 90}}})");
  const NpcCatalogEntry& zezavu = *NpcCatalog::byId("zezavu");
  const NpcCatalogEntry& ulf = *NpcCatalog::byId("ulf");
  EXPECT_EQ(zezavu.spawnTile(), (TileXY{90, 90}));
  EXPECT_EQ(zezavu.approachTile(), (TileXY{91, 90}));
  // The loaded text does not mention ulf, so his tiles come from the catalog.
  EXPECT_EQ(ulf.spawnTile(), (TileXY{110, 97}));
  EXPECT_EQ(ulf.approachTile(), (TileXY{112, 97}));
  NpcAuthority::ensureCatalogRegistered(w);
  EXPECT_EQ(w.npcs.find("zezavu")->tileX, 90) << "registration reads the placement";
}

TEST_F(NpcRulesTest, RegistrationClaimsCellsOnlyForPresentNpcsOfKnownFloors) {
  NpcAuthority::ensureCatalogRegistered(w);
  // All 73 entries are registered, absent ones and those of other floors included; only the cell
  // claims are selective.
  EXPECT_EQ(w.npcs.size(), 73u);
  EXPECT_EQ(w.occupancy.occupantAt(100, 100, 95), "npc:zezavu");
  EXPECT_FALSE(w.canWalkTile(100, 110, 97)) << "ulf's cell is claimed";
  EXPECT_FALSE(w.occupancy.occupantAt(100, 60, 110)) << "out of season: no cell";
  EXPECT_FALSE(w.occupancy.occupantAt(200, 96, 100)) << "floor 200 is not in this world";
  EXPECT_FALSE(w.npcs.find("sigrid")->claimsCell);

  add("p", 100, 101, 96);
  std::vector<std::string> seen;
  for (const NpcSnapshotEvent& e : NpcAuthority::interestSnapshotsForActor(w, "p")) seen.push_back(e.npcId);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ulf"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "zezavu"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "auctioneer"), seen.end()) << "floor 101";
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "lamplighter_echo"), seen.end());
  EXPECT_TRUE(NpcAuthority::interestSnapshotsForActor(w, "nobody").empty());
}

TEST_F(NpcRulesTest, TalkRangeAndInteractionRefusals) {
  // Range is three tiles on each axis, a square and not a circle: (3, 3) is about 4.24 tiles away
  // in a straight line yet inside, while (4, 0) is outside.
  EXPECT_TRUE(NpcAuthority::npcWithinTalkRange(100, 95, 103, 98));
  EXPECT_FALSE(NpcAuthority::npcWithinTalkRange(100, 95, 104, 95));
  NpcAuthority::ensureCatalogRegistered(w);
  add("p", 100, 103, 98);
  add("far", 100, 104, 95);
  // Stands on zezavu's own tile but on another floor, so only the floor can be the reason for the
  // refusal.
  add("below", -1, 100, 95);
  HeadlessActor& p = *w.actorState("p");
  struct Case {
    const char* actor;
    const char* npc;
    const char* reason;
  };
  for (const Case& c : {Case{"ghost", "zezavu", "unknown_actor"}, Case{"p", "Zezavu", "unknown_npc"},
                        Case{"p", "lamplighter_echo", "not_present"}, Case{"p", "thornqueen_sylvara", "not_present"},
                        Case{"below", "zezavu", "wrong_floor"}, Case{"p", "sigrid", "wrong_floor"},
                        Case{"far", "zezavu", "out_of_range"}, Case{"p", "zezavu", "accepted"}}) {
    SCOPED_TRACE(std::string(c.actor) + " " + c.npc);
    // All cases share the id r1. p is refused four times under it and still accepted by zezavu, so
    // a refusal does not use the id up for another NPC.
    EXPECT_EQ(rejected(interact(c.actor, c.npc, "r1")), c.reason);
  }
  EXPECT_EQ(eventAs<NpcInteractAcceptedEvent>(interact("p", "zezavu"))->capability, "questBoard");
  EXPECT_TRUE(NpcAuthority::actorMayUseNpc(p, "zezavu", w));
  EXPECT_FALSE(NpcAuthority::actorMayUseNpc(*w.actorState("far"), "zezavu", w)) << "no grant";
  // The story's talk rule measures from the live tile.
  w.npcs.find("zezavu")->tileX = 101;
  // far stands at x = 104. From tile 100 that is four tiles, from the moved tile 101 it is three,
  // so the answer turns true.
  EXPECT_TRUE(NpcAuthority::actorNearNpc(w, *w.actorState("far"), "zezavu"));
  EXPECT_FALSE(NpcAuthority::actorNearNpc(w, p, "thornqueen_sylvara"));
}

TEST_F(NpcRulesTest, LeavingRefusesTheVendorAtOnceAndTheGrantLastsFortyFiveSeconds) {
  NpcAuthority::ensureCatalogRegistered(w);
  HeadlessActor& p = add("p", 100, 111, 97);
  EXPECT_FALSE(NpcAuthority::actorMayUseVendor(p, "ulf", w));
  // The "personal" vendor needs no grant: p has not interacted with anyone yet.
  EXPECT_TRUE(NpcAuthority::actorMayUseVendor(p, "personal", w));
  EXPECT_EQ(rejected(interact("p", "ulf")), "accepted");
  EXPECT_TRUE(NpcAuthority::actorMayUseVendor(p, "ulf", w));
  EXPECT_FALSE(NpcAuthority::actorMayUseVendor(p, "sennefer", w)) << "only \"ulf\" names the shopkeepers";
  // Sixty seconds outlast the 45 s grant, so it can only still be full if ticks within range renew
  // it.
  run(60);  // within range the grant stays full
  EXPECT_DOUBLE_EQ(*p.npcAccessRemaining.find("ulf"), 45.0);

  // Five tiles from ulf's tile 110. The grant is still held, so a vendor check needs both the
  // grant and the range.
  moveTo(p, 115, 97);
  EXPECT_FALSE(NpcAuthority::actorMayUseVendor(p, "ulf", w)) << "out of range at once";
  // Uses up 40 of the 45 seconds, which leaves about 5 for the return.
  run(40);
  moveTo(p, 111, 97);
  EXPECT_TRUE(NpcAuthority::actorMayUseVendor(p, "ulf", w)) << "back within 45 s";
  run(0.05);
  EXPECT_DOUBLE_EQ(*p.npcAccessRemaining.find("ulf"), 45.0);
  moveTo(p, 100, 110);
  // This is 902 ticks, two more than the 900 that make 45 s, so rounding left over from many small
  // subtractions cannot keep the grant alive. The entry is then erased, not left at zero.
  run(45.1);
  EXPECT_FALSE(p.npcAccessRemaining.contains("ulf"));
  moveTo(p, 111, 97);
  EXPECT_FALSE(NpcAuthority::actorMayUseVendor(p, "ulf", w)) << "the grant ran out";
}

TEST_F(NpcRulesTest, ARequestIdSentTwice) {
  NpcAuthority::ensureCatalogRegistered(w);
  HeadlessActor& p = add("p", 100, 101, 96);
  w.worldSeconds = 100;
  EXPECT_EQ(rejected(interact("p", "zezavu", "req-1")), "accepted");
  EXPECT_EQ(rejected(interact("p", "zezavu", "req-1")), "accepted") << "resent while granted";
  // The answer to a resent id depends on the grant: accepted while it is held, a duplicate once it
  // is gone. Clearing the grants by hand reaches the second case without moving the actor.
  p.npcAccessRemaining.clear();
  w.worldSeconds = 104;
  EXPECT_EQ(rejected(interact("p", "zezavu", "req-1")), "duplicate_request");
  EXPECT_EQ(rejected(interact("p", "zezavu", "req-2")), "accepted") << "another id is handled afresh";
  p.npcAccessRemaining.clear();
  // req-2 was handled at 104, so this is 8.5 s later, just past the time for which an id is
  // remembered.
  w.worldSeconds = 112.5;
  EXPECT_EQ(rejected(interact("p", "zezavu", "req-2")), "accepted") << "8 s later the id is new again";
}

TEST_F(NpcRulesTest, ABoxedInNpcRetriesAndNeverStepsOntoItsApproachTile) {
  NpcAuthority::ensureCatalogRegistered(w);
  HeadlessNpcSnapshot& zezavu = *w.npcs.find("zezavu");  // at (100, 95), approach (99, 96)
  // Walls on three sides; only (99, 95) stays open.
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{100, 94}, {100, 96}, {101, 95}})
    w.occupancy.claimForSpawn(100, "wall" + std::to_string(x) + std::to_string(y), x, y);
  // Claimed under its own name so that this one cell can be released later while the walls stay.
  w.occupancy.claimForSpawn(100, "blocker", 99, 95);
  const auto moves = [](const std::vector<SimEventPtr>& events) {
    int64_t n = 0;
    for (const SimEventPtr& e : events)
      if (auto s = eventAs<NpcSnapshotEvent>(e); s && s->npcId == "zezavu") ++n;
    return n;
  };
  // The test claims none of the diagonal cells, yet no move is expected, so a roaming step goes
  // along a row or a column.
  EXPECT_EQ(moves(run(2.9)), 0);
  w.occupancy.release("blocker");
  EXPECT_EQ(moves(run(0.05)), 0) << "boxed in: it waits 3 s";
  // The ticks so far add up to 2.95 s and these four reach 3.15 s, which brackets the end of the
  // wait.
  EXPECT_EQ(moves(run(0.2)), 1) << "and then retries";
  EXPECT_EQ(zezavu.tileX, 99);
  EXPECT_EQ(zezavu.tileY, 95);
  // The claim has to move with the NPC: the new cell is taken and the old one freed, or walkers
  // would be blocked by an empty tile.
  EXPECT_EQ(w.occupancy.occupantAt(100, 99, 95), "npc:zezavu");
  EXPECT_FALSE(w.occupancy.occupantAt(100, 100, 95));
  // Many minutes of roaming: never on (99, 96), never beyond a square of 1.
  for (int i = 0; i < 200; ++i) {
    // Makes 1000 s in all, with the position sampled after every 5 s.
    run(5);
    EXPECT_FALSE(zezavu.tileX == 99 && zezavu.tileY == 96);
    EXPECT_LE(std::max(std::llabs(zezavu.tileX - 100), std::llabs(zezavu.tileY - 95)), 1);
  }
}

TEST_F(NpcRulesTest, ATickThatIsNotAboveZeroChangesNothing) {
  NpcAuthority::ensureCatalogRegistered(w);
  HeadlessActor& p = add("p", 100, 50, 50);
  // The actor is far from ulf, so an ordinary tick would run this grant down; an unchanged 10
  // shows that the tick did nothing at all. Infinity is above zero but is refused as well.
  p.npcAccessRemaining.set("ulf", 10);
  for (double dt : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(NpcAuthority::tick(w, dt).empty());
    EXPECT_DOUBLE_EQ(*p.npcAccessRemaining.find("ulf"), 10);
  }
  // A world without floors, actors or NPCs has to be accepted by the tick too.
  HeadlessDungeonState empty;
  EXPECT_TRUE(NpcAuthority::tick(empty, 0.05).empty());
}

}  // namespace
}  // namespace vorthune
