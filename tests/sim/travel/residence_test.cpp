/*
 * Checks how a character gets a home land and where that home sends them later. The text and flag
 * rules are tested first, then the authority that applies a choice to a fake world: it sets story
 * flags, moves the actor if the land calls for it and writes a log line. The last test covers the
 * destinations for waking after death, teleporting back and leaving an instance, which are worked
 * out from the same residence flags or from the floor where a story character stands.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/world_sim_log.h"
#include "sim/residence.h"
#include "sim/respawn_destinations.h"
#include "sim/waygate_authority.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

class FakeResidenceWorld : public ResidenceWorld {
 public:
  std::map<std::string, TravelActor> actors;
  std::map<std::string, int64_t> levels;
  std::vector<RespawnDestination> moves;

  // Gives out a pointer into the map, so flags the authority sets show up in actors afterwards.
  TravelActor* actor(const std::string& id) override {
    auto it = actors.find(id);
    return it == actors.end() ? nullptr : &it->second;
  }
  // Level 1 is the default, which still allows a starting choice.
  int64_t levelOf(const TravelActor& a) const override { return levels.count(a.id) ? levels.at(a.id) : 1; }
  // Records the move and returns a travel event but leaves the actor where it was, so the tests
  // look at moves and not at the position.
  std::vector<SimEventPtr> relocateActorTo(const std::string& id, int64_t floorId, int64_t x, int64_t y) override {
    moves.push_back({floorId, x, y});
    TravelEvent e;
    e.actorId = id;
    e.floorId = floorId;
    e.toX = x;
    e.toY = y;
    return {makeEvent(std::move(e))};
  }
};

class FakeNpcs : public StoryNpcDirectory {
 public:
  std::map<std::string, std::string> byClass;
  std::map<std::string, NpcSpot> spots;
  std::optional<std::string> activityNpcForDungeonClass(const std::string& c) const override {
    auto it = byClass.find(c);
    return it == byClass.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<NpcSpot> npc(const std::string& id) const override {
    auto it = spots.find(id);
    return it == spots.end() ? std::nullopt : std::optional<NpcSpot>(it->second);
  }
};

StoryFlags flags(std::initializer_list<const char*> trueFlags) {
  StoryFlags f;
  for (auto k : trueFlags) f.setTrue(k);
  return f;
}

// Declared first in a test so that it is destroyed last and catches lines logged until the end.
// The sink holds this object's address, so the destructor must put the old sink back before the
// object is gone.
struct LogCapture {
  std::vector<std::string> lines;
  WorldSimLog::Sink old;
  LogCapture() {
    old = WorldSimLog::setSink([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { WorldSimLog::setSink(old); }
};

}  // namespace

TEST(Residence, StartingChoiceTexts) {
  // A level of 2 or more, or a residence flag already set, counts as having a home. Level 0 still
  // passes.
  struct Case {
    StoryFlags flags;
    const char* land;
    int64_t level;
    std::optional<std::string> rejection;
  } cases[] = {
      {{}, "kemet", 1, std::nullopt},
      {{}, "mainland", 1, std::nullopt},
      {{}, "niflheim", 0, std::nullopt},
      {{}, "hallowmere", 1, "Nobody can settle there."},
      {{}, "crown_isle", 1, "Nobody can settle there."},
      {{}, "atlantis", 1, "Nobody can settle there."},
      {{}, "kemet", 2, "You already have a home. A registrar can move it."},
      {flags({"residence.chosen"}), "kemet", 1, "You already have a home. A registrar can move it."},
      {flags({"residence.niflheim"}), "kemet", 1, "You already have a home. A registrar can move it."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Residence::startingChoiceRejection(c.flags, c.land, c.level), c.rejection) << c.land << " " << c.level;
  EXPECT_EQ(Residence::settledMessage("kemet"), "You settled in Waset. You will wake here after death.");
  // An unknown land gets the mainland text instead of an error.
  EXPECT_EQ(Residence::settledMessage("nowhere"), "You settled in Vyre Watch. You will wake here after death.");
  EXPECT_EQ(Residence::townName("hallowmere"), "Lanternfall");
  // With two residence flags set at once, kemet wins over niflheim.
  EXPECT_EQ(Residence::landOf(flags({"residence.niflheim", "residence.kemet"})).id, "kemet");
  // The first list holds flags to clear, the second flags to set. Mainland has no flag of its own:
  // it is the home when the other three are absent.
  EXPECT_EQ(Residence::changesFor("mainland"),
            (ResidenceFlagChange{{"residence.kemet", "residence.niflheim", "residence.hallowmere"}, {}}));
  EXPECT_EQ(Residence::changesFor("niflheim"),
            (ResidenceFlagChange{{"residence.kemet", "residence.hallowmere"}, {"residence.niflheim"}}));
  EXPECT_EQ(Residence::changesFor("crown_isle"), std::nullopt);
}

TEST(ResidenceAuthority, ChoosingKemetSettlesAndMoves) {
  LogCapture log;
  FakeResidenceWorld world;
  world.actors["p1"] = actorAt("p1", 101, 5, 5);
  ChooseStartingResidenceIntent intent;
  intent.actorId = "p1";
  intent.landId = "kemet";
  auto out = ResidenceAuthority::chooseStarting(intent, world);
  ASSERT_EQ(out.size(), 2u);
  const auto* n = outcomeAs<StoryFlagsNotice>(out[0]);
  ASSERT_TRUE(n);
  // The land's own flag comes first, then the one that blocks a second choice.
  EXPECT_EQ(n->flags, (std::vector<std::string>{"residence.kemet", "residence.chosen"}));
  EXPECT_EQ(n->message, "You settled in Waset. You will wake here after death.");
  EXPECT_TRUE(eventOf<TravelEvent>(out[1]));
  EXPECT_EQ(world.moves, (std::vector<RespawnDestination>{{200, 100, 100}}));
  EXPECT_TRUE(world.actors["p1"].storyFlags.isTrue("residence.kemet"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("starting residence actor=p1 land=kemet to=200:100,100"), std::string::npos);
}

TEST(ResidenceAuthority, MainlandStaysAndRejectionsChangeNothing) {
  LogCapture log;
  FakeResidenceWorld world;
  world.actors["p1"] = actorAt("p1", 101, 5, 5);
  world.actors["p2"] = actorAt("p2", 101, 5, 5);
  world.levels["p2"] = 2;
  ChooseStartingResidenceIntent intent;
  intent.actorId = "p1";
  intent.landId = "mainland";
  auto out = ResidenceAuthority::chooseStarting(intent, world);
  ASSERT_EQ(out.size(), 1u);
  // Mainland is the default home, so the choice is marked as made without a land flag, and the
  // player stays put.
  EXPECT_EQ(outcomeAs<StoryFlagsNotice>(out[0])->flags, (std::vector<std::string>{"residence.chosen"}));
  EXPECT_EQ(outcomeAs<StoryFlagsNotice>(out[0])->message,
            "You settled in Vyre Watch. You will wake here after death.");
  EXPECT_TRUE(world.moves.empty());
  EXPECT_NE(log.lines.at(0).find("to=stay"), std::string::npos);

  intent.actorId = "p2";
  intent.landId = "kemet";
  out = ResidenceAuthority::chooseStarting(intent, world);
  ASSERT_EQ(out.size(), 1u);
  // A refused choice still answers with a notice, which carries the reason and no flags.
  EXPECT_EQ(*outcomeAs<StoryFlagsNotice>(out[0]),
            (StoryFlagsNotice{"p2", {}, {}, "You already have a home. A registrar can move it.", std::nullopt}));
  EXPECT_EQ(world.actors["p2"].storyFlags.size(), 0u);
  // The same refusal on joining gives no outcomes at all.
  EXPECT_TRUE(ResidenceAuthority::settleOnJoin("p2", "kemet", world).empty());

  // An id the world doesn't know yields an empty list and not a rejection notice.
  intent.actorId = "ghost";
  EXPECT_TRUE(ResidenceAuthority::chooseStarting(intent, world).empty());
}

TEST(ResidenceAuthority, SettleOnJoinKeepsOnlyTheFlagEvent) {
  LogCapture log;
  FakeResidenceWorld world;
  world.actors["p1"] = actorAt("p1", 101, 5, 5);
  auto out = ResidenceAuthority::settleOnJoin("p1", "niflheim", world);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(outcomeAs<StoryFlagsNotice>(out[0]));
  // The travel event is left out of the result, though the relocation itself has been carried out.
  EXPECT_EQ(world.moves, (std::vector<RespawnDestination>{{300, 104, 103}}));  // applied all the same
  // A refused land gives no settlement. Mainland gives one without a destination, which means
  // stay.
  EXPECT_EQ(ResidenceAuthority::newCharacterStart({}, "hallowmere", 1), std::nullopt);
  EXPECT_EQ(ResidenceAuthority::newCharacterStart({}, "mainland", 1),
            (ResidenceSettlement{{"residence.chosen"}, std::nullopt}));
}

TEST(RespawnDestinationAuthority, HomesAndReturns) {
  EXPECT_EQ(RespawnDestinationAuthority::home(flags({"residence.kemet"})), (RespawnDestination{200, 100, 100}));
  EXPECT_EQ(RespawnDestinationAuthority::home({}), (RespawnDestination{101, 101, 107}));
  // Hallowmere can't be picked as a starting home, but its flag still leads to a home there.
  EXPECT_EQ(RespawnDestinationAuthority::home(flags({"residence.hallowmere"})), (RespawnDestination{400, 168, 117}));
  EXPECT_EQ(RespawnDestinationAuthority::villageCentre(Lands::mainland()), std::nullopt);

  const RespawnDestination kemetHome{200, 100, 100}, mainland = RespawnDestinationAuthority::mainlandDefault();
  // A home away from the mainland is used as it is. With the mainland default as home, leaving
  // niflheim leads to 100,60,112 instead; on the mainland or with no land, the home is kept.
  EXPECT_EQ(RespawnDestinationAuthority::teleportReturn(Lands::byId("niflheim"), kemetHome), kemetHome);
  EXPECT_EQ(RespawnDestinationAuthority::teleportReturn(Lands::byId("niflheim"), mainland),
            (RespawnDestination{100, 60, 112}));
  EXPECT_EQ(RespawnDestinationAuthority::teleportReturn(&Lands::mainland(), mainland), mainland);
  EXPECT_EQ(RespawnDestinationAuthority::teleportReturn(nullptr, mainland), mainland);

  // Four cases: sage stands on floor 300, zezavu on floor 100, nobody has a spot missing from the
  // directory, and the class plain has no character at all. Just the first replaces the fallback.
  FakeNpcs npcs;
  npcs.byClass = {{"story", "sage"}, {"zez", "zezavu"}, {"lost", "nobody"}};
  npcs.spots = {{"sage", {300, 7, 8}}, {"zezavu", {100, 1, 1}}};
  const RespawnDestination fallback{1, 2, 3};
  EXPECT_EQ(RespawnDestinationAuthority::instanceReturn("story", fallback, npcs), (RespawnDestination{300, 7, 8}));
  EXPECT_EQ(RespawnDestinationAuthority::instanceReturn("zez", fallback, npcs), fallback);
  EXPECT_EQ(RespawnDestinationAuthority::instanceReturn("lost", fallback, npcs), fallback);
  EXPECT_EQ(RespawnDestinationAuthority::instanceReturn("plain", fallback, npcs), fallback);
  EXPECT_EQ(RespawnDestinationAuthority::instanceLootReturn("plain", 100, npcs), mainland);
  EXPECT_EQ(RespawnDestinationAuthority::instanceLootReturn("plain", 200, npcs), kemetHome);
  // The loot return uses the land of sage's floor, 300, and goes to that land's home at 104,103.
  // It neither uses the tile 7,8 where sage stands nor the floor 100 passed in.
  EXPECT_EQ(RespawnDestinationAuthority::instanceLootReturn("story", 100, npcs), (RespawnDestination{300, 104, 103}));

  RespawnDestinationHash h;
  // Equal destinations must hash alike, or lookups in an unordered container would miss them.
  EXPECT_EQ(h(RespawnDestination{5, 6, 7}), h(RespawnDestination{5, 6, 7}));
}
