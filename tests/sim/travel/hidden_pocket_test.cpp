/*
 * Checks how pocket definitions are read from JSON and how a timed visit runs. The first test
 * covers the parser alone: what it clamps, what it skips and what it throws on. The other two put
 * parsed pockets into a fake world, start a visit and call tick, changing the clock and the
 * visitor by hand in between. The fake lends out its own visit map and records relocations, so
 * both the notices and the state left behind can be checked.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>

#include "sim/hidden_pocket.h"
#include "sim/respawn_destinations.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

boost::json::value doc(const char* pockets) {
  return boost::json::parse(std::string(R"({"hiddenPockets":)") + pockets + "}");
}

// The rect is x, y, width and height, so it spans x 10 to 13 and y 10 to 12, with the exit 13,12
// in its far corner.
constexpr const char* kPocket =
    R"({"id":"grotto","name":"Grotto","rect":[10,10,4,3],"landing":[11,11],"exit":[13,12],)"
    R"("returnTo":{"x":5,"y":6},"xpBonusPct":250,"durationSeconds":%D,"maxOccupants":1})";

// The duration is pasted in as raw JSON text, so "10" arrives as a number and not as a string.
std::string pocketJson(const char* duration) {
  std::string s = kPocket;
  s.replace(s.find("%D"), 2, duration);
  return s;
}

class FakePocketWorld : public HiddenPocketWorld {
 public:
  InsertionOrderedMap<std::string, HiddenPocketVisit> visitMap;
  std::map<std::string, TravelActor> people;
  std::vector<HiddenPocket> pockets;
  double clock = 0;
  std::vector<std::pair<std::string, RespawnDestination>> moves;

  InsertionOrderedMap<std::string, HiddenPocketVisit>& visits() override { return visitMap; }
  double now() const override { return clock; }
  const TravelActor* actor(const std::string& id) const override {
    auto it = people.find(id);
    return it == people.end() ? nullptr : &it->second;
  }
  std::vector<const TravelActor*> actors() const override {
    std::vector<const TravelActor*> out;
    for (const auto& [id, a] : people) out.push_back(&a);
    return out;
  }
  const HiddenPocket* pocketById(int64_t floorId, const std::string& id) const override {
    for (const auto& p : pockets)
      if (p.floorId == floorId && p.id == id) return &p;
    return nullptr;
  }
  const HiddenPocket* pocketAt(int64_t floorId, int64_t x, int64_t y) const override {
    for (const auto& p : pockets)
      if (p.floorId == floorId && p.contains(x, y)) return &p;
    return nullptr;
  }
  // Moves the actor as well as recording the call, at 16 world units per tile, so later lookups
  // see the new place.
  std::vector<SimEventPtr> relocateActorTo(const std::string& id, int64_t floorId, int64_t x, int64_t y) override {
    moves.push_back({id, {floorId, x, y}});
    people[id].floorId = floorId;
    people[id].worldX = static_cast<double>(x * 16);
    people[id].worldY = static_cast<double>(y * 16);
    return {};
  }
};

// Other kinds of outcome are dropped, so matching phases does not prove that the list held nothing
// else.
std::vector<HiddenPocketPhase> phases(const WorldOutcomes& out) {
  std::vector<HiddenPocketPhase> p;
  for (const auto& o : out)
    if (const auto* n = outcomeAs<HiddenPocketNotice>(o)) p.push_back(n->phase);
  return p;
}

}  // namespace

TEST(HiddenPockets, ParseClampsAndSkipsBrokenEntries) {
  // Values out of range are pulled to the nearest limit and the entry is kept: 10 becomes 60,
  // 100000 becomes 86400.
  auto list = hidden_pocket::parseHiddenPockets(doc(("[" + pocketJson("10") + "," + pocketJson("100000") + "]").c_str()), 9);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].durationSeconds, 60);
  EXPECT_EQ(list[1].durationSeconds, 86400);
  EXPECT_EQ(list[0].xpBonusPct, 100);
  EXPECT_EQ(list[0].returnFloorId, 9);
  EXPECT_EQ(list[0].rectW, 4);

  // Skipped without an error, in order: a value that is no object, a rect of five numbers, a
  // returnTo without y, a zero width and an empty id.
  const std::string skipped = R"([5,
    {"id":"a","rect":[1,1,1,1,1],"landing":[0,0],"exit":[0,0],"returnTo":{"x":1,"y":1}},
    {"id":"b","rect":[1,1,1,1],"landing":[0,0],"exit":[0,0],"returnTo":{"x":1}},
    {"id":"c","rect":[1,1,0,1],"landing":[0,0],"exit":[0,0],"returnTo":{"x":1,"y":1}},
    {"id":"","rect":[1,1,1,1],"landing":[0,0],"exit":[0,0],"returnTo":{"x":1,"y":1}},
    {"id":"ok","rect":[1,1,1,1],"landing":[0,0],"exit":[0,0],"returnTo":{"x":1,"y":1,"floor":-3.7}}])";
  list = hidden_pocket::parseHiddenPockets(doc(skipped.c_str()), 9);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "ok");
  // Defaults for what the entry leaves out: the id serves as name, then 1800 seconds and 8
  // occupants. The floor -3.7 is cut toward zero.
  EXPECT_EQ(list[0].name, "ok");
  EXPECT_EQ(list[0].returnFloorId, -3);
  EXPECT_EQ(list[0].durationSeconds, 1800);
  EXPECT_EQ(list[0].maxOccupants, 8);

  // A field present with the wrong type throws instead of being skipped, even where the entry is
  // incomplete in other ways.
  for (const char* bad : {R"([{"id":"a","name":5}])", R"([{"id":"a","durationSeconds":"60"}])",
                          R"([{"id":"a","returnTo":{"x":"1","y":1}}])"})
    EXPECT_THROW(hidden_pocket::parseHiddenPockets(doc(bad), 9), HiddenPocketFormatError) << bad;
}

TEST(HiddenPocketAuthority, VisitRunsWarningThenExpiry) {
  FakePocketWorld w;
  w.pockets = hidden_pocket::parseHiddenPockets(doc(("[" + pocketJson("10") + "]").c_str()), 9);
  w.people["p1"] = actorAt("p1", 9, 11, 11);
  auto out = HiddenPocketAuthority::startVisit(w, "p1", w.pockets[0]);
  EXPECT_EQ(outcomeAs<HiddenPocketNotice>(out[0])->remainingSeconds, 60);  // 10 s asked, 60 s given

  w.clock = 0.5;
  out = HiddenPocketAuthority::tick(w, false);
  ASSERT_EQ(phases(out), (std::vector<HiddenPocketPhase>{HiddenPocketPhase::warning}));
  EXPECT_EQ(outcomeAs<HiddenPocketNotice>(out[0])->remainingSeconds, 60);  // 59.5 rounded up
  w.clock = 30;
  EXPECT_TRUE(HiddenPocketAuthority::tick(w, false).empty());  // warned once only
  // The visit ends at exactly 0 + 60 seconds, and the visitor is sent to returnTo.
  w.clock = 60;
  out = HiddenPocketAuthority::tick(w, false);
  EXPECT_EQ(phases(out), (std::vector<HiddenPocketPhase>{HiddenPocketPhase::expired}));
  EXPECT_EQ(w.moves.back().second, (RespawnDestination{9, 5, 6}));
  EXPECT_TRUE(w.visitMap.empty());
}

TEST(HiddenPocketAuthority, ExitTileDeadVisitorsAndRoom) {
  FakePocketWorld w;
  w.pockets = hidden_pocket::parseHiddenPockets(doc(("[" + pocketJson("600") + "]").c_str()), 9);
  w.people["p1"] = actorAt("p1", 9, 11, 11);
  w.people["p2"] = actorAt("p2", 9, 4, 4);
  HiddenPocketAuthority::startVisit(w, "p1", w.pockets[0]);
  EXPECT_TRUE(HiddenPocketAuthority::hasRoomFor(w, w.pockets[0], "p1"));   // not counted against itself
  EXPECT_FALSE(HiddenPocketAuthority::hasRoomFor(w, w.pockets[0], "p2"));  // max 1 occupant

  // Long past the 600 second end, hp 0 still holds the visit open. Once revived on the exit tile,
  // the visitor counts as left and not as expired.
  w.people["p1"].hp = 0;
  w.clock = 10000;
  EXPECT_TRUE(HiddenPocketAuthority::tick(w, true).empty());  // the dead wait
  w.people["p1"] = actorAt("p1", 9, 13, 12);  // revived, on the exit tile
  EXPECT_EQ(phases(HiddenPocketAuthority::tick(w, false)), (std::vector<HiddenPocketPhase>{HiddenPocketPhase::left}));
}
