/*
 * Checks the waygates: paid trips out and back through a quest master, the hop to a deeper gate,
 * the return mark, the cooldown and the order of refusals. `use` sends one intent through
 * `WaygateAuthority::apply` to a `FakeWaygateWorld`, and `reasonOf` reduces the outcomes to one
 * word. The mark and the cooldown live in the hero's story flags, so a later call on the same
 * world depends on the earlier ones. Time moves only when a test sets `now`.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sim/protocol/utc_timestamp.h"
#include "sim/waygate_authority.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

constexpr int64_t kT0 = 1700000000000;  // a UTC instant in ms
constexpr int64_t kMinute = 60000;

QuestMasterTable masters() {
  QuestMasterEntry moss;
  moss.npcId = "moss_sporewarden";
  moss.landId = "mainland";
  moss.questGiverNpcId = "lantern_keeper";
  moss.floorId = -4;
  moss.x = 16;
  moss.y = 133;
  moss.backLevel = 0;
  // In the tests below, 400 is the gold taken for a trip, floor -5 at (156,29) is where a hop
  // lands, and 300 is the level a hop requires.
  moss.waygate = WaygateSpec{"Mycelium", 400, -5, 156, 29, 300, std::nullopt};
  QuestMasterEntry plain = moss;
  plain.npcId = "plain_master";
  plain.waygate.reset();
  return QuestMasterTable({moss, plain});
}

// The defaults describe a hero who may travel once given gold: sworn, level 400, out of combat and
// next to the master at (16,133). Each refusal test spoils part of that.
class FakeWaygateWorld : public WaygateWorld {
 public:
  QuestMasterTable table = masters();
  TravelActor hero = actorAt("p1", -4, 17, 133);
  int64_t now = kT0;
  int64_t level = 400;
  bool combat = false;
  QuestMasterRank rank = QuestMasterRank::sworn;
  std::set<std::string> near{"moss_sporewarden", "lantern_keeper"};
  std::vector<RespawnDestination> moves;

  TravelActor* actor(const std::string& id) override { return id == hero.id ? &hero : nullptr; }
  const QuestMasterTable& questMasters() const override { return table; }
  int64_t nowUtcMs() const override { return now; }
  int64_t levelOf(const TravelActor&) const override { return level; }
  bool inCombat(const TravelActor&) const override { return combat; }
  const Land* landForFloor(int64_t floorId) const override { return Lands::landOf(floorId); }
  bool inHiddenPocket(const TravelActor&) const override { return false; }
  bool inArenaMatch(const TravelActor&) const override { return false; }
  // Nearness is a set of NPC ids and not a distance, so moving the hero does not change which
  // masters can be used.
  bool mayUseNpc(const TravelActor&, const std::string& npcId) const override { return near.count(npcId) != 0; }
  QuestMasterRank rankWith(const TravelActor&, const QuestMasterEntry&) const override { return rank; }
  // No obstacle layer on any floor, so landings are not shifted by blocked tiles.
  const ObstacleLayer* obstacles(int64_t) const override { return nullptr; }
  // Moves the hero for real as well as recording the move, so a following `use` starts from the
  // new floor. The id is ignored because there is only one actor.
  std::vector<SimEventPtr> relocateActorTo(const std::string&, int64_t floorId, int64_t x, int64_t y) override {
    moves.push_back({floorId, x, y});
    hero.floorId = floorId;
    hero.worldX = static_cast<double>(x * 16);
    hero.worldY = static_cast<double>(y * 16);
    TravelEvent e;
    e.floorId = floorId;
    return {makeEvent(std::move(e))};
  }
};

WorldOutcomes use(FakeWaygateWorld& w, const char* leg, const char* npc = "moss_sporewarden") {
  WaygateTravelIntent i;
  i.actorId = "p1";
  i.npcId = npc;
  i.leg = leg;
  return WaygateAuthority::apply(i, w);
}

// Looks at the first outcome alone. Anything there that is not a rejection counts as
// "<travelled>", so tests that need trip details also unpack the notice.
std::string reasonOf(const WorldOutcomes& out) {
  if (out.empty()) return "<none>";
  const auto* r = outcomeAs<WaygateRejectedNotice>(out[0]);
  return r ? r->reason : "<travelled>";
}

}  // namespace

TEST(WaygateAuthority, SwornOutLeavesAMarkAndBackUsesItDuringTheCooldown) {
  FakeWaygateWorld w;
  w.hero.gold = 1000;
  auto out = use(w, "out");
  ASSERT_EQ(out.size(), 2u);
  const auto* t = outcomeAs<WaygateTravelNotice>(out[0]);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->leg, "out");
  EXPECT_EQ(t->goldSpent, 400);
  EXPECT_EQ(t->goldAfter, 600);
  EXPECT_EQ((RespawnDestination{t->floorId, t->toX, t->toY}), RespawnDestinationAuthority::mainlandDefault());
  EXPECT_EQ(t->markNpcId, "moss_sporewarden");
  EXPECT_EQ(t->usedAt, formatUtcTimestamp(kT0));
  // The mark lasts 20 minutes from the trip, less than the 1800-second cooldown that starts at the
  // same moment.
  EXPECT_EQ(t->markExpiresAt, formatUtcTimestamp(kT0 + 20 * kMinute));
  EXPECT_TRUE(w.hero.storyFlags.isTrue("waygate.marked"));
  StoryFlags mirror;  // what a client makes of the travel event
  // The notice must carry enough to rebuild the state elsewhere: writing its three values into
  // empty flags has to give the same mark and the same start of the cooldown.
  WaygateState::write(mirror, parseUtcTimestamp(*t->markExpiresAt), t->markNpcId, parseUtcTimestamp(*t->usedAt));
  EXPECT_EQ(WaygateState::usedAt(mirror), kT0);
  EXPECT_EQ(WaygateState::mark(mirror)->npcId, "moss_sporewarden");
  EXPECT_TRUE(mirror.isTrue("waygate.marked"));

  // At 19 minutes the mark has one minute left and the cooldown eleven, so the way back must not
  // be held up by the cooldown.
  w.now = kT0 + 19 * kMinute;
  EXPECT_GT(WaygateAuthority::cooldownRemainingSeconds(w.hero.storyFlags, w.now), 0);
  // The NPC named in the request does not matter for the way back; the notice reports the master
  // stored in the mark.
  out = use(w, "back", "ignored");
  ASSERT_EQ(reasonOf(out), "<travelled>");
  const auto* b = outcomeAs<WaygateTravelNotice>(out[0]);
  EXPECT_EQ(b->npcId, "moss_sporewarden");
  // This is the tile the hero left from, one tile beside the master.
  EXPECT_EQ((RespawnDestination{b->floorId, b->toX, b->toY}), (RespawnDestination{-4, 17, 133}));
  EXPECT_EQ(b->usedAt, formatUtcTimestamp(kT0));  // the cooldown keeps its start
  EXPECT_EQ(b->markNpcId, "");
  EXPECT_EQ(WaygateState::usedAt(w.hero.storyFlags), kT0);
  EXPECT_FALSE(w.hero.storyFlags.contains("waygate.marked"));
  // The mark is used up by one return, so a second one is refused.
  EXPECT_EQ(reasonOf(use(w, "back")), "no_return_mark");
}

TEST(WaygateAuthority, AnExpiredMarkIsClearedAndReported) {
  FakeWaygateWorld w;
  w.hero.gold = 1000;
  use(w, "out");
  // One minute past the end of the mark. The refusal comes with a second outcome that tells the
  // client to drop "waygate.marked", while the cooldown start is kept.
  w.now = kT0 + 21 * kMinute;
  auto out = use(w, "back");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(reasonOf(out), "no_return_mark");
  EXPECT_EQ(*outcomeAs<StoryFlagsNotice>(out[1]),
            (StoryFlagsNotice{"p1", {}, {"waygate.marked"}, std::nullopt, std::nullopt}));
  EXPECT_FALSE(w.hero.storyFlags.contains("waygate.mark"));
  EXPECT_EQ(WaygateState::usedAt(w.hero.storyFlags), kT0);
}

TEST(WaygateAuthority, CooldownShowsWholeMinutesRoundedUp) {
  FakeWaygateWorld w;
  w.hero.gold = 1000;
  use(w, "out");
  // Puts the hero back on the master's floor, since the first trip moved it to the mainland.
  w.relocateActorTo("p1", -4, 17, 133);
  // 61 seconds of the 1800 are left. The text rounds 61 / 60 up to 2 minutes, while the notice
  // keeps the exact seconds.
  w.now = kT0 + (1800 - 61) * 1000;
  auto out = use(w, "out");
  ASSERT_EQ(reasonOf(out), "cooldown");
  const auto* r = outcomeAs<WaygateRejectedNotice>(out[0]);
  EXPECT_EQ(r->remainingSeconds, 61);
  EXPECT_EQ(WaygateAuthority::rejectMessage("cooldown", 61, 0), "The waygates need to rest: 2 min left.");
  EXPECT_EQ(WaygateAuthority::cooldownRemainingSeconds(w.hero.storyFlags, kT0 + 1800 * 1000), 0);
  EXPECT_EQ(WaygateAuthority::cooldownRemainingSeconds(w.hero.storyFlags, kT0 + 1799 * 1000), 1);
  // A clock an hour before the last use would give 5400 seconds; the result is capped at the full
  // 1800.
  EXPECT_EQ(WaygateAuthority::cooldownRemainingSeconds(w.hero.storyFlags, kT0 - 3600 * 1000), 1800);
}

TEST(WaygateAuthority, RefusalsInTheirOrder) {
  // `setup` is a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case {
    const char* what;
    void (*setup)(FakeWaygateWorld&);
    const char* leg;
    const char* reason;
  } cases[] = {
      {"unknown leg", [](FakeWaygateWorld&) {}, "sideways", "unknown_waygate"},
      {"master without a waygate", [](FakeWaygateWorld& w) { w.near.insert("plain_master"); }, "out",
       "unknown_waygate"},
      {"dead", [](FakeWaygateWorld& w) { w.hero.hp = 0; }, "out", "in_combat"},
      {"fighting", [](FakeWaygateWorld& w) { w.combat = true; }, "out", "in_combat"},
      {"instance floor", [](FakeWaygateWorld& w) { w.hero.floorId = -1003; }, "out", "in_instance"},
      {"arena rectangle", [](FakeWaygateWorld& w) { w.hero = actorAt("p1", 103, 80, 90); }, "out", "in_arena"},
      {"event floor", [](FakeWaygateWorld& w) { w.hero.floorId = 104; }, "out", "in_event"},
      {"away from the master", [](FakeWaygateWorld& w) { w.near.clear(); }, "out", "not_at_quest_master"},
      {"stranger", [](FakeWaygateWorld& w) { w.rank = QuestMasterRank::met; }, "out", "not_attuned"},
      {"trusted hop", [](FakeWaygateWorld& w) { w.rank = QuestMasterRank::trusted; }, "hop", "not_attuned"},
      {"low level hop", [](FakeWaygateWorld& w) { w.level = 299; }, "hop", "level_required"},
      {"gate not walked", [](FakeWaygateWorld&) {}, "hop", "gate_not_walked"},
      {"poor", [](FakeWaygateWorld& w) { w.hero.gold = 399; }, "out", "not_enough_gold"},
  };
  for (const auto& c : cases) {
    FakeWaygateWorld w;
    // Gold is set before `setup` so that the "poor" case can lower it to 399, one short of the
    // price.
    w.hero.gold = 1000;
    c.setup(w);
    // The NPC is picked by comparing the case's label, so changing that label in the table also
    // means changing it here.
    const char* npc = std::string(c.what) == "master without a waygate" ? "plain_master" : "moss_sporewarden";
    // Some cases break two rules and so fix their order: the low level hero has not walked the
    // gate either, yet the level is reported.
    EXPECT_EQ(reasonOf(use(w, c.leg, npc)), c.reason) << c.what;
  }
  FakeWaygateWorld w;
  w.level = 299;
  auto out = use(w, "hop");
  EXPECT_EQ(outcomeAs<WaygateRejectedNotice>(out[0])->requiredLevel, 300);
  EXPECT_EQ(WaygateAuthority::rejectMessage("level_required", 0, 300), "Level 300 required for that road.");
  EXPECT_EQ(WaygateAuthority::rejectMessage("unknown_waygate", 0, 0), "The waygate stays dark.");
  EXPECT_EQ(WaygateAuthority::rejectMessage("no_return_mark", 0, 0), "You carry no return mark.");
}

TEST(WaygateAuthority, TrustedOutGivesNoMarkAndHopNeedsTheWalkedGate) {
  FakeWaygateWorld w;
  w.hero.gold = 2000;
  w.rank = QuestMasterRank::trusted;
  auto out = use(w, "out");
  ASSERT_EQ(reasonOf(out), "<travelled>");
  // A trusted hero may go out but gets no mark, so the return below fails at once. Only the sworn
  // rank is shown to earn one.
  EXPECT_EQ(outcomeAs<WaygateTravelNotice>(out[0])->markExpiresAt, std::nullopt);
  EXPECT_EQ(reasonOf(use(w, "back")), "no_return_mark");

  FakeWaygateWorld h;
  h.hero.gold = 2000;
  EXPECT_TRUE(WalkedGates::tracked(-5, 300, h.table));
  // A gate is tracked by floor and level together: 300 matches the waygate in the table and 299
  // does not.
  EXPECT_FALSE(WalkedGates::tracked(-5, 299, h.table));
  // The hop reads this flag; without it the same hero is refused with "gate_not_walked".
  h.hero.storyFlags.setTrue(WalkedGates::flag(-5, 300));
  EXPECT_EQ(WalkedGates::flag(-5, 300), "gate.walked.-5.300");
  out = use(h, "hop");
  ASSERT_EQ(reasonOf(out), "<travelled>");
  EXPECT_EQ(h.moves.back(), (RespawnDestination{-5, 156, 29}));
}

TEST(WaygateState, MarkTextsThatDoNotParseCountAsAbsent) {
  StoryFlags f;
  // The mark is stored as an NPC id, a bar and a UTC time. These four have an empty id, no bar, a
  // word in place of the time, and month 13.
  for (const char* text : {"|2024-01-01T00:00:00.000Z", "moss", "moss|tomorrow", "moss|2024-13-01T00:00:00Z"}) {
    f.setText("waygate.mark", text);
    EXPECT_EQ(WaygateState::mark(f), std::nullopt) << text;
  }
  f.setText("waygate.mark", "moss|2024-02-29T23:59:59Z");
  auto m = WaygateState::mark(f);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->npcId, "moss");
  EXPECT_EQ(formatUtcTimestamp(m->expiresAtMs), "2024-02-29T23:59:59.000Z");
  // One millisecond before the epoch has to survive formatting and parsing.
  EXPECT_EQ(parseUtcTimestamp(formatUtcTimestamp(-1)), -1);
  // A single fraction digit means tenths, so ".5" is 500 ms and not 5.
  EXPECT_EQ(parseUtcTimestamp("2023-11-14T22:13:20.5Z"), kT0 + 500);
}
