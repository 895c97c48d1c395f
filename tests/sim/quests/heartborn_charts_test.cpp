// Heartborn charts: reading one sets its story flags once, another
// account's copy teaches nothing, and a fallen heartborn leaves one reserved
// chart per eligible participant, none for bots or for those who have one.
#include <gtest/gtest.h>

#include "sim/items/item_ports.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/heartborn_authority.h"
#include "../dungeon_state/world_fixture.h"

namespace vorthune {
namespace heartborn_charts_test {

using test::countOf;
using test::first;

// Must match the chartItemId in the catalogue loaded by the fixture, or no carried item would
// count as a chart.
constexpr int64_t kChart = 9100;
constexpr int64_t kFloor = 100;

// Sets up a world with a one-entry catalogue and four players, each with an account named after
// its id. The catalogue is static and is cleared again in the destructor.
struct HeartbornChartsTest : ::testing::Test {
  test::WorldFixture world;
  items::ItemPorts ports;
  // Declared after ports because it is built from them; members are destroyed in reverse order, so
  // the scope ends while ports still exists.
  items::ItemPorts::Scope scope{ports};
  HeartbornChartsTest() {
    LoreCatalog::loadFromJsonString(R"({"heartborn":[{"classId":"ash_wyrm","ordinal":1,"name":"Ash Wyrm",
      "chartItemId":9100,"revealsLand":"isle","banner":"A scorched chart is yours."}]})");
    ports.charts = &HeartbornCatalog::charts();
    world.floor(kFloor, 30);
    // b is added before a, so the ascending order expected of the drops cannot come from the order
    // of joining. The x tile grows with the number of actors, which gives each player a tile of
    // its own.
    for (const char* id : {"b", "a", "bot", "reader"}) {
      HeadlessActor& p = world.add(id, kFloor, 5 + static_cast<int64_t>(world.w->actors.size()), 5);
      p.accountId = std::string("acc-") + id;
    }
    world.w->virtualPlayerIds.add("bot");
  }
  ~HeartbornChartsTest() override { LoreCatalog::clear(); }
  // The binding holds an account id such as "acc-a", despite the field's name, and nullopt makes
  // an unbound copy.
  void carry(const std::string& id, std::optional<std::string> boundTo) {
    HeadlessInventoryEntry row = HeadlessInventoryEntry::instantiate(kChart, {});
    row.boundPlayerName = std::move(boundTo);
    world.actor(id).inventory.push_back(row);
  }
  SimEvents read(const std::string& id) {
    ReadChartIntent i;
    i.actorId = id;
    i.itemClassId = kChart;
    return HeartbornAuthority::applyReadChart(i, *world.w);
  }
  // Tells three results apart: no answer at all, a successful read, and a refusal with its reason.
  std::string reasonOf(const SimEvents& events) {
    auto e = first<ChartReadEvent>(events);
    return !e ? "<none>" : e->ok ? "ok" : e->reason;
  }
};

TEST_F(HeartbornChartsTest, ReadingRaisesTheFlagsOnceAndNeedsAnOwnChart) {
  EXPECT_EQ(reasonOf(read("a")), "no_chart");
  carry("a", "acc-b");
  EXPECT_EQ(reasonOf(read("a")), "not_owner") << "another account's binding";
  // a now carries the foreign copy first and its own second; the read has to look past the first
  // one.
  carry("a", "acc-a");
  // The trailing underscore keeps the variable from hiding the first helper that is called two
  // lines below.
  SimEvents first_ = read("a");
  EXPECT_EQ(reasonOf(first_), "ok");
  auto flags = first<StoryFlagsEvent>(first_);
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->flags, (std::vector<std::string>{"story.trace.ash_wyrm", "story.trace_read.ash_wyrm"}));
  EXPECT_EQ(flags->message, HeartbornAuthority::kIslandMessage);
  SimEvents second = read("a");
  EXPECT_EQ(second.size(), 1u) << "only the successful read";
  EXPECT_EQ(world.actor("a").inventory.size(), 2u) << "reading uses nothing up";

  // With one of the two flags already set, just the missing one is raised. The chart is unbound
  // this time, which is as good as an own one.
  world.actor("b").storyFlags.setTrue("story.trace.ash_wyrm");
  carry("b", std::nullopt);
  auto onlyRead = first<StoryFlagsEvent>(read("b"));
  ASSERT_TRUE(onlyRead);
  EXPECT_EQ(onlyRead->flags, (std::vector<std::string>{"story.trace_read.ash_wyrm"}));
  EXPECT_TRUE(read("nobody").empty());
}

TEST_F(HeartbornChartsTest, AFallenHeartbornLeavesOneReservedChartPerEligiblePlayer) {
  // "rat" is no class in the catalogue, so its death leaves nothing.
  EXPECT_TRUE(HeartbornAuthority::rollTraceDrops("rat", kFloor, 10, 10, {"a"}, *world.w).empty());
  world.actor("reader").storyFlags.setTrue("story.trace_read.ash_wyrm");
  const SimEvents out =
      HeartbornAuthority::rollTraceDrops("ash_wyrm", kFloor, 10, 10, {"b", "a", "bot", "a", "reader"}, *world.w);
  std::vector<std::string> owners;
  // An unbound pile would show up as an empty string and fail the comparison.
  for (const auto& [key, pile] : world.w->groundLoot.records()) owners.push_back(pile.boundPlayerName.value_or(""));
  EXPECT_EQ(owners, (std::vector<std::string>{"acc-a", "acc-b"})) << "ascending ids; no bot, no reader";
  EXPECT_EQ(countOf<StoryFlagsEvent>(out), 2u);
  EXPECT_EQ(first<StoryFlagsEvent>(out)->message, "A scorched chart is yours.");

  // A carried own or unbound copy counts as having it; another account's does not.
  carry("a", "acc-a");
  carry("b", "acc-other");
  EXPECT_EQ(HeartbornAuthority::excludedCharts(world.actor("a")), (std::set<int64_t>{kChart}));
  EXPECT_TRUE(HeartbornAuthority::excludedCharts(world.actor("b")).empty());
  std::vector<std::string> delivered;
  // With a callback the test sees who is served. b gets a chart again although its pile from the
  // first roll still lies on the ground, because just the carried copies were changed in between.
  HeartbornAuthority::rollTraceDrops("ash_wyrm", kFloor, 10, 10, {"a", "b"}, *world.w,
                                     [&delivered](HeadlessActor& p, int64_t) { delivered.push_back(p.id); });
  EXPECT_EQ(delivered, (std::vector<std::string>{"b"}));
}

}  // namespace heartborn_charts_test
}  // namespace vorthune
