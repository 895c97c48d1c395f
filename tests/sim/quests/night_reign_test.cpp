// The Zorer Iziru: the schedule and its phases, brackets, wave sizes and
// rosters, the tile pickers, enlistment and its refusals, the bought start,
// runs on the event floor from their start to their end, and the fee that
// survives a stopped world.
#include <gtest/gtest.h>

#include <cmath>

#include "imports/creature_balance.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/night_reign_authority.h"
#include "sim/server/night_reign_delivery.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/floor_authority_map.h"
#include "../dungeon_state/world_fixture.h"

namespace vorthune {
namespace night_reign_test {

using test::countOf;
using test::first;

// An exact multiple of the period, so the boundary checks below involve no rounding.
constexpr int64_t kSlotMs = NightReignRules::kPeriodMs * 400000;  // a 90-minute boundary
constexpr int64_t kFloor = NightReignRules::kFloorId;

TEST(NightReignRulesTest, ScheduleFollowsTheNinetyMinuteSlots) {
  const auto onBoundary = NightReignRules::scheduleAt(kSlotMs);
  // On the boundary itself the schedule already names the next slot, a full 5,400 seconds away;
  // one millisecond earlier it still names this one, as the last check shows.
  EXPECT_EQ(onBoundary.startsAtMs, kSlotMs + NightReignRules::kPeriodMs);
  EXPECT_DOUBLE_EQ(onBoundary.secondsUntilStart, 5400);
  EXPECT_EQ(onBoundary.phase, NightReignPhase::idle);
  struct Case {
    double secondsBefore;
    NightReignPhase phase;
  };
  // Both limits belong to the later phase: exactly 900 seconds before the start is enlisting,
  // exactly 30 is locked. The half seconds lie just outside. A start five seconds in the past
  // still reads as locked.
  for (const Case& c : {Case{900, NightReignPhase::enlisting}, Case{900.5, NightReignPhase::idle},
                        Case{30, NightReignPhase::locked}, Case{30.5, NightReignPhase::enlisting},
                        Case{0, NightReignPhase::locked}, Case{-5, NightReignPhase::locked}}) {
    const auto now = kSlotMs - static_cast<int64_t>(c.secondsBefore * 1000);
    EXPECT_EQ(NightReignRules::scheduleFor(now, kSlotMs).phase, c.phase) << c.secondsBefore;
  }
  EXPECT_EQ(NightReignRules::scheduleAt(kSlotMs - 1).startsAtMs, kSlotMs);
}

TEST(NightReignRulesTest, BracketsWavesAndCountdowns) {
  // The bracket does not simply rise with the rebirths: 6 to 9 give bracket 2, 10 drops back to 1,
  // and 16 is at 2 again. From 20 on it no longer falls, and a negative count is treated as 0.
  const std::vector<std::pair<int64_t, int64_t>> brackets{{0, 0},  {1, 0},  {2, 0},  {3, 1},  {5, 1},  {6, 2},
                                                          {9, 2},  {10, 1}, {12, 1}, {13, 1}, {16, 2}, {19, 2},
                                                          {20, 2}, {29, 2}, {30, 3}, {31, 3}, {200, 3}, {-4, 0}};
  for (auto [rebirths, bracket] : brackets) EXPECT_EQ(NightReignRules::bracketForRebirths(rebirths), bracket) << rebirths;
  // 13 rebirths fall in bracket 1, so tier 1 admits them and tier 0 does not. There is no tier 4,
  // and asking for it gives null.
  EXPECT_TRUE(NightReignTier::of(1)->admits(13));
  EXPECT_FALSE(NightReignTier::of(0)->admits(13));
  EXPECT_EQ(NightReignTier::of(4), nullptr);

  // Wave numbers outside 1 to 6 still get an answer: 0 and -3 take the shortest time, 7 takes 600
  // seconds.
  EXPECT_EQ(NightReignRules::waveSeconds(0), 60);
  EXPECT_EQ(NightReignRules::waveSeconds(-3), 60);
  EXPECT_EQ(NightReignRules::waveSeconds(5), 150);
  EXPECT_EQ(NightReignRules::waveSeconds(7), 600);
  std::vector<int64_t> one, three;
  // The expected counts fit 42 monsters for the first player and 12 for each further one, grown by
  // a fifth of that base per wave after the first and rounded. One player on wave 3: 42 * 1.4 =
  // 58.8, so 59. Three players on wave 2: 66 * 1.2 = 79.2, so 79.
  for (int64_t wave = 1; wave <= 6; ++wave) {
    one.push_back(NightReignRules::regularCount(1, wave));
    three.push_back(NightReignRules::regularCount(3, wave));
  }
  EXPECT_EQ(one, (std::vector<int64_t>{42, 50, 59, 67, 76, 84}));
  EXPECT_EQ(three, (std::vector<int64_t>{66, 79, 92, 106, 119, 132}));
  // No players count as one, so a wave is never empty for that reason.
  EXPECT_EQ(NightReignRules::regularCount(0, 2), NightReignRules::regularCount(1, 2));
  // Two players give 54, and 54 * 1.4 = 75.6 rounds to 76.
  EXPECT_EQ(NightReignRules::regularCount(2, 3), 76);
  // The wave size adds the bosses to the regulars: 42 + 3 for one player on wave 1, 84 + 3 on wave
  // 6. Twenty players run into the cap of 250.
  EXPECT_EQ(NightReignAuthority::waveSize(1, 1), 45);
  EXPECT_EQ(NightReignAuthority::waveSize(1, 6), 87);
  EXPECT_EQ(NightReignAuthority::waveSize(20, 1), 250);

  // Time is rounded up, first to seconds and then to minutes: 59.5 becomes 60 seconds and so "1m",
  // and 61 seconds become "2m". A time already past shows "0s".
  const std::vector<std::pair<double, std::string>> countdowns{
      {0.2, "1s"}, {0, "0s"}, {-3, "0s"}, {59, "59s"}, {59.5, "1m"}, {60, "1m"}, {61, "2m"}, {900, "15m"}};
  for (const auto& [s, text] : countdowns) EXPECT_EQ(NightReignRules::formatCountdown(s), text) << s;

  // Quadrants are 100 tiles on a side and numbered row by row: (100,5) is the second of the top
  // row, 1, and (99,100) the first of the bottom row, 2. Beyond 199 there is none.
  EXPECT_EQ(NightReignRules::quadrantOf(100, 5), 1);
  EXPECT_EQ(NightReignRules::quadrantOf(99, 100), 2);
  EXPECT_EQ(NightReignRules::quadrantOf(200, 5), std::nullopt);
  // The interior leaves a margin of six tiles on each side: quadrant 3 spans 100 to 199, its
  // interior 106 to 193, both ends included.
  EXPECT_EQ(NightReignRules::interiorRect(3), (NightReignRect{106, 106, 193, 193}));
}

// Sets just the fields the roster tests vary; a test that needs a named boss or an idle creature
// changes the returned entry itself.
CreatureBalanceEntry creature(int64_t id, int64_t group, int64_t hp, int64_t damage,
                              CreatureProgressionRole role = CreatureProgressionRole::normal) {
  CreatureBalanceEntry e;
  e.id = id;
  e.group = group;
  e.hp = hp;
  e.damage = damage;
  e.role = role;
  e.displayName = "Creature " + std::to_string(id);
  return e;
}

TEST(NightReignRosterTest, PicksUsableCreaturesOfTheNearestGroup) {
  // weak and strong differ by one point of damage: 1,000 / 3 is about 333 hit points per damage,
  // 1,000 / 4 is 250, and the limit for a usable creature lies between them. named, excluded, idle
  // and boss share harmless numbers but each have one trait that keeps them out of the regulars.
  auto weak = creature(10, 4, 1000, 3), strong = creature(11, 4, 1000, 4), six = creature(12, 6, 50, 10),
       named = creature(13, 6, 50, 10), excluded = creature(1600, 6, 50, 10), idle = creature(14, 6, 50, 10),
       boss = creature(1312, 4, 500, 10, CreatureProgressionRole::boss);
  named.namedBoss = true;
  idle.ai = MonsterAiType::idle;
  EXPECT_FALSE(NightReignRoster::usable(weak)) << "1,000 hp over 3 damage";
  EXPECT_TRUE(NightReignRoster::usable(strong));
  // The list is not in order of group or id, so the nearest group has to be searched for.
  std::vector<const CreatureBalanceEntry*> all{&six, &weak, &strong, &named, &excluded, &idle, &boss};
  // Tier 2 wave 1 aims at group 5: 4 and 6 are as near, the larger wins.
  auto roster = NightReignRoster::forWave(all, 2, 1);
  EXPECT_EQ(roster.regularCreatureIds, (std::vector<int64_t>{12}));
  EXPECT_TRUE(roster.bossCreatureIds.empty()) << "1317 is not in the catalogue";
  roster = NightReignRoster::forWave(all, 1, 1);
  // weak is in the same group 4 but is not usable, which leaves strong alone.
  EXPECT_EQ(roster.regularCreatureIds, (std::vector<int64_t>{11}));
  EXPECT_EQ(roster.bossCreatureIds, (std::vector<int64_t>{1312}));
  // Without a usable creature the roster is empty; the caller gets no substitute.
  EXPECT_TRUE(NightReignRoster::forWave({&weak, &named}, 0, 1).regularCreatureIds.empty());

  EXPECT_EQ(NightReignRoster::bossIdsForWave(0, 2), (std::vector<int64_t>{1358, 1263}));
  // Wave 0 gives the same boss as wave 1 of this tier, and tier 9 with wave 9 below still finds
  // one, so numbers out of range never come back empty here.
  EXPECT_EQ(NightReignRoster::bossIdsForWave(1, 0), (std::vector<int64_t>{1312}));
  EXPECT_EQ(NightReignRoster::bossIdsForWave(9, 9), (std::vector<int64_t>{1327}));
  std::vector<int64_t> tier0;
  for (int64_t w = 1; w <= 6; ++w) tier0.push_back(NightReignRoster::groupForWave(0, w));
  // In tier 0 the group goes up by one after every second wave.
  EXPECT_EQ(tier0, (std::vector<int64_t>{1, 1, 2, 2, 3, 3}));
}

TEST(NightReignRosterTest, TilePickersSpreadAndNeverRepeat) {
  // A fixed seed keeps the random picks the same from run to run.
  Rng rng(3);
  const NightReignRect rect = NightReignRules::interiorRect(0);
  // When no tile passes the test the picker gives up and returns nothing; it must not keep trying.
  EXPECT_EQ(NightReignRoster::pickIn(0, 0, 9, 9, [](int64_t, int64_t) { return false; }, rng), std::nullopt);
  // Both corners are included, so a rectangle of a single tile can still be picked from.
  EXPECT_EQ(NightReignRoster::pickIn(4, 4, 4, 4, [](int64_t, int64_t) { return true; }, rng),
            (NightReignTile{4, 4}));
  // Four tiles: a 2 x 2 grid of 44 x 44 cells, one tile in each, in order.
  auto four = NightReignRoster::spreadTiles(4, rect, rng, [](int64_t, int64_t) { return true; });
  ASSERT_EQ(four.size(), 4u);
  // The interior of quadrant 0 runs from 6 to 93, so the first 44-tile cell ends at 49 and the
  // second begins at 50. The first tile lies in the upper left cell and the last in the lower
  // right.
  EXPECT_LT(four[0].first, 50);
  EXPECT_LT(four[0].second, 50);
  EXPECT_GE(four[3].first, 50);
  EXPECT_GE(four[3].second, 50);
  std::set<NightReignTile> taken{{6, 6}};
  auto small = NightReignRect{6, 6, 8, 8};
  auto all = NightReignRoster::spreadTiles(20, small, rng, [](int64_t, int64_t) { return true; }, &taken);
  // Twenty tiles are asked for in a 3 x 3 rectangle: the result is shorter than the request,
  // because a repeated tile would stack monsters.
  EXPECT_EQ(all.size(), 8u) << "nine tiles, one already taken";
  EXPECT_EQ(std::set<NightReignTile>(all.begin(), all.end()).size(), all.size());
  EXPECT_EQ(std::count(all.begin(), all.end(), NightReignTile{6, 6}), 0);
}

// A world with the event floor, a creature catalogue and a clock the test
// moves.
struct NightReignWorld : ::testing::Test {
  int64_t nowMs = kSlotMs - 300000;  // five minutes before a start: enlisting
  // The clock reads nowMs at the moment it is asked, so a test moves time by assigning to it.
  // nowMs is declared before the world so that it has its value by the time the world is built.
  test::WorldFixture world{[this] {
    HeadlessDungeonState::Options o;
    o.utcClock = [this] { return nowMs; };
    return o;
  }()};
  HeadlessDungeonState& w = *world.w;

  NightReignWorld() {
    // The creature catalogue is static. It is emptied first, so the rosters can draw on these
    // three entries alone: two regulars of group 1 and the boss 1303.
    CreatureBalanceData::byId().clear();
    CreatureBalanceData::byId().set(20, creature(20, 1, 40, 10));
    CreatureBalanceData::byId().set(21, creature(21, 1, 60, 10));
    CreatureBalanceData::byId().set(1303, creature(1303, 1, 400, 20, CreatureProgressionRole::boss));
    world.floor(kFloor, 200);
    // Players start on this second floor, which makes being moved to the event floor visible.
    world.floor(101, 200);
  }
  ~NightReignWorld() override { CreatureBalanceData::byId().clear(); }

  // The default purse of 100,000 covers the tier 0 fee of 20,000. The rebirths decide which tier
  // the player may join, and the x tile grows with the number of actors so that nobody shares a
  // tile.
  HeadlessActor& player(const std::string& id, int64_t gold = 100000, int64_t rebirths = 0) {
    HeadlessActor& a = world.add(id, 101, 100 + static_cast<int64_t>(w.actors.size()), 100);
    a.gold = gold;
    a.rebirths = rebirths;
    return a;
  }
  SimEvents enlist(const std::string& id, int64_t tier) {
    NightReignEnlistIntent i;
    i.actorId = id;
    i.tierIndex = tier;
    return NightReignAuthority::applyEnlist(i, w);
  }
  SimEvents cancel(const std::string& id) {
    NightReignCancelIntent i;
    i.actorId = id;
    return NightReignAuthority::applyCancel(i, w);
  }
  std::string reasonOf(const SimEvents& events) {
    auto e = first<NightReignEnlistmentEvent>(events);
    return e ? e->reason : "<none>";
  }
  // Moves the clock to the start and runs the step that fires it.
  SimEvents startNow() {
    // At this very moment the regular schedule already names the next slot, so a start needs the
    // time that an enlistment has armed before. Call this after at least one enlistment.
    nowMs = kSlotMs;
    return NightReignAuthority::tick(w, 0.05);
  }
  // Writes each result as "actor:outcome" in the order of the events, so the comparisons also fix
  // the order in which players are settled.
  std::vector<std::string> outcomes(const SimEvents& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto r = eventAs<NightReignResultEvent>(e)) out.push_back(r->actorId + ":" + r->outcome);
    return out;
  }
};

TEST_F(NightReignWorld, EnlistmentOpensAndClosesWithTheSchedule) {
  player("a", 20000);
  struct Case {
    double secondsBefore;
    std::string reason;
  };
  // The accepted case has to stay last: it leaves the player enlisted, and the checks after the
  // loop build on that.
  for (const Case& c : {Case{901, "not_open"}, Case{30, "locked"}, Case{31, ""}}) {
    nowMs = kSlotMs - static_cast<int64_t>(c.secondsBefore * 1000);
    EXPECT_EQ(reasonOf(enlist("a", 0)), c.reason) << c.secondsBefore;
  }
  EXPECT_EQ(w.nightReign.armedStartMs, kSlotMs) << "the first enlistment arms the start";
  HeadlessActor& a = world.actor("a");
  EXPECT_EQ(a.gold, 0) << "exactly the fee";
  // The fee leaves the purse but stays on the actor as held gold until the run starts or the fee
  // is paid back.
  EXPECT_EQ(a.nightReignGoldHeld, 20000);
  nowMs = kSlotMs - 20000;
  auto refused = enlist("a", 0);
  // The player is enlisted already, yet the answer is "locked": the phase is checked before the
  // enlistment.
  EXPECT_EQ(reasonOf(refused), "locked");
  EXPECT_EQ(reasonOf(cancel("a")), "locked") << "the last 30 s keep the fee";
  EXPECT_EQ(a.gold, 0);
  EXPECT_TRUE(w.nightReign.enlistments.contains("a"));
}

TEST_F(NightReignWorld, EnlistmentRefusalsAndTheAcceptedAnswer) {
  player("rich", 1000000, 13);
  player("poor", 10);
  player("dead").hp = 0;
  player("bot");
  w.virtualPlayerIds.add("bot");
  EXPECT_EQ(reasonOf(enlist("rich", 0)), "wrong_tier") << "13 rebirths belong to tier 1";
  EXPECT_EQ(reasonOf(enlist("rich", 4)), "wrong_tier");
  EXPECT_EQ(reasonOf(enlist("poor", 0)), "insufficient_gold");
  // A virtual or unknown actor gets no event, not even a refusal.
  EXPECT_TRUE(enlist("bot", 0).empty());
  EXPECT_TRUE(enlist("nobody", 0).empty());

  auto ok = enlist("rich", 1);
  ASSERT_EQ(ok.size(), 2u);
  auto e = first<NightReignEnlistmentEvent>(ok);
  EXPECT_EQ(e->tierIndex, 1);
  // The change in gold is seen from the player's side: minus the fee here, plus the same 100,000
  // when the enlistment is cancelled further down.
  EXPECT_EQ(e->goldDelta, -100000);
  EXPECT_EQ(e->goldAfter, 900000);
  auto status = first<NightReignStatusEvent>(ok);
  EXPECT_EQ(status->phase, "enlisting");
  EXPECT_EQ(status->enlistedPerTier, (std::vector<int64_t>{0, 1, 0, 0}));
  auto again = first<NightReignEnlistmentEvent>(enlist("rich", 1));
  EXPECT_EQ(again->reason, "already_enlisted");
  // The refusal still names the tier in which the player stands.
  EXPECT_EQ(again->tierIndex, 1);

  // A dead enlisted player is told it is dead before it is told it is enlisted.
  world.actor("rich").hp = 0;
  EXPECT_EQ(reasonOf(enlist("rich", 1)), "dead");
  EXPECT_EQ(reasonOf(cancel("poor")), "not_enlisted");
  auto back = cancel("rich");
  EXPECT_EQ(first<NightReignEnlistmentEvent>(back)->goldDelta, 100000);
  EXPECT_EQ(world.actor("rich").gold, 1000000);
  EXPECT_EQ(world.actor("rich").nightReignGoldHeld, 0);

  RequestNightReignStatusIntent ask;
  ask.actorId = "poor";
  auto answer = NightReignAuthority::applyStatusRequest(ask, w);
  // The answer is the public status first and the player's own enlistment second; tier -1 stands
  // for not being enlisted.
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_TRUE(eventAs<NightReignStatusEvent>(answer[0]));
  EXPECT_EQ(eventAs<NightReignEnlistmentEvent>(answer[1])->tierIndex, -1);
}

TEST_F(NightReignWorld, TheBoughtStartIsReservedOnceAndTheAdminStartLeads) {
  nowMs = kSlotMs - 3000000;  // idle
  // An empty result means success and a string is the refusal. A reservation is pending until it
  // is either released, which frees the start for the next buyer, or committed, which turns it
  // into a set start.
  EXPECT_EQ(NightReignAuthority::reserveShopStart(w), std::nullopt);
  EXPECT_EQ(NightReignAuthority::reserveShopStart(w), "night_reign_purchase_pending");
  NightReignAuthority::releaseShopReservation(w);
  EXPECT_EQ(NightReignAuthority::reserveShopStart(w), std::nullopt);
  NightReignAuthority::commitShopStart(w);
  EXPECT_EQ(NightReignAuthority::reserveShopStart(w), "night_reign_scheduled");
  // The bought start lies 300 seconds ahead, inside the 900-second window, so enlistment is open
  // at once.
  EXPECT_EQ(w.nightReign.adminStartMs, nowMs + 300000);
  EXPECT_EQ(NightReignAuthority::schedule(w.nightReign, nowMs).phase, NightReignPhase::enlisting);

  // "/nightreign 35" from an admin: enlisting now; 34 is a usage error.
  HeadlessActor& admin = player("admin");
  admin.admin = true;
  ChatIntent chat;
  chat.actorId = "admin";
  chat.text = "/nightreign 34";
  auto usage = AdminCommandAuthority::tryApply(chat, w);
  // A malformed command is still taken as a command: the result is set and holds the refusal, so
  // the text does not go on as ordinary chat.
  ASSERT_TRUE(usage);
  EXPECT_EQ(first<ChatRejectedEvent>(*usage)->reason, "admin_nightreign_usage");
  chat.text = "/nightreign 35";
  auto applied = AdminCommandAuthority::tryApply(chat, w);
  ASSERT_TRUE(applied);
  // The command replaces the bought start. 35 seconds leave five for enlisting before the last 30
  // are locked.
  EXPECT_EQ(first<AdminCommandAppliedEvent>(*applied)->message, "Zorer Iziru starts in 35s.");
  EXPECT_EQ(reasonOf(enlist("admin", 0)), "");
  // Reaching the explicit start clears it for good: the regular slot returns.
  nowMs += 35000;
  // Asking for the schedule changes the state: the call itself drops the explicit start once its
  // time has come. The check on adminStartMs therefore has to come after it.
  EXPECT_EQ(NightReignAuthority::schedule(w.nightReign, nowMs).startsAtMs,
            NightReignRules::scheduleAt(nowMs).startsAtMs);
  EXPECT_FALSE(w.nightReign.adminStartMs);
}

TEST_F(NightReignWorld, OnePlayersRunSpawnsItsFirstWaveAwayFromThePlayer) {
  player("solo");
  ASSERT_EQ(reasonOf(enlist("solo", 0)), "");
  auto started = startNow();
  const NightReignRun* run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  // One player on wave 1: 42 regulars and 3 bosses, the 45 of the wave size test.
  EXPECT_EQ(run->regularEntityIds.size(), 42u);
  EXPECT_EQ(run->bossEntityIds.size(), 3u);
  const HeadlessActor& a = world.actor("solo");
  EXPECT_EQ(a.floorId, kFloor);
  EXPECT_TRUE(NightReignRules::interiorRect(0).contains(a.tileX(), a.tileY()));
  std::set<NightReignTile> tiles;
  for (const auto* m : w.monstersOnFloor(kFloor)) {
    const int64_t x = m->tileX(), y = m->tileY();
    // More than two tiles away along at least one axis means outside the 5 x 5 square around the
    // player.
    EXPECT_TRUE(std::llabs(x - a.tileX()) > 2 || std::llabs(y - a.tileY()) > 2) << x << "," << y;
    // Inserting a tile that is already in the set reports false, so two monsters on one tile fail
    // here.
    EXPECT_TRUE(tiles.insert({x, y}).second) << "a shared tile";
  }
  auto spent = first<NightReignEnlistmentEvent>(started);
  // Tier -1 tells the player that the enlistment is over, and the zero change that no gold comes
  // back: the held fee went into the run.
  EXPECT_EQ(spent->tierIndex, -1);
  EXPECT_EQ(spent->goldDelta, 0);
  EXPECT_EQ(world.actor("solo").nightReignGoldHeld, 0) << "the fee is spent";
  EXPECT_EQ(countOf<NightReignRunEvent>(started), 1u);
  // A boss made from a regular would have five times its hit points; 1303 is a boss of its own.
  for (int64_t id : run->bossEntityIds) EXPECT_EQ(w.monster(id)->spriteId, 1303);
}

TEST_F(NightReignWorld, TwentyPlayersAreCutToTheCapAndDeadTiersAreRefunded) {
  // Counting from 10 keeps all ids at the same length, so their text order is also their number
  // order.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(reasonOf(enlist(player("p" + std::to_string(10 + i)).id, 0)), "");
  HeadlessActor& fallen = player("x", 400000, 6);
  ASSERT_EQ(reasonOf(enlist("x", 2)), "");
  // The player dies after paying, so it is the start and not the enlistment that has to sort it
  // out.
  fallen.hp = 0;
  auto started = startNow();
  const NightReignRun* run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->bossEntityIds.size(), 30u);
  // Twenty players would get 42 + 19 * 12 = 270 regulars. The bosses are kept whole and the
  // regulars give way: 250 - 30 = 220.
  EXPECT_EQ(run->regularEntityIds.size(), 220u);
  EXPECT_FALSE(w.nightReign.runs.contains(2)) << "a tier of the dead makes no run";
  EXPECT_EQ(world.actor("x").gold, 400000);
  EXPECT_EQ(world.actor("x").nightReignGoldHeld, 0);
}

TEST_F(NightReignWorld, ARunEndsByOverrunLeavingAndTheSweepSparesSummons) {
  player("a");
  // With six rebirths b belongs to tier 2, so a second run goes on next to the first and shows
  // that ending one leaves the other alone.
  player("b", 400000, 6);
  enlist("a", 0);
  enlist("b", 2);
  startNow();
  NightReignRun* run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  // 197 alive plus the 53 of wave 2 is 250: the wave comes.
  // Pad with live monsters until 197 are alive.
  auto spawnIn = [&](int64_t x, int64_t y, MonsterDisposition d = {}) {
    auto s = HeadlessDungeonState::spawnFromBalance(CreatureBalanceData::entryFor(20), 20);
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.disposition = std::move(d);
    return w.spawnMonster(s);
  };
  // The new monsters have to be entered in the run, since a monster merely standing on the floor
  // is not counted. From 45 to 197 it takes 152, which fill row 95 and most of row 94.
  for (int64_t i = 0; run->monstersLeft() < 197; ++i) run->regularEntityIds.insert(spawnIn(10 + i % 80, 95 - i / 80));
  // Less than the 0.05 seconds of the step, so the wave time runs out within it.
  run->phaseSecondsLeft = 0.01;
  NightReignAuthority::tick(w, 0.05);
  // The step may change the table of runs, so the run is looked up again before it is used.
  run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->wave, 2);
  // Wave 2 for one player is 50 regulars and 3 bosses; 197 + 53 = 250 just fits under the cap.
  EXPECT_EQ(run->monstersLeft(), 250);
  // With 250 still alive there is no room for another wave, so the end of this one overruns the
  // player.
  run->phaseSecondsLeft = 0.01;
  MonsterDisposition summon;
  summon.ownerActorId = "a";
  summon.summonId = "s1";
  // Row 3 is outside the interior, which begins at 6, but inside the quadrant, so the pet stands
  // where the sweep passes. Its owner is what spares it.
  const int64_t pet = spawnIn(50, 3, summon);
  auto ended = NightReignAuthority::tick(w, 0.05);
  EXPECT_EQ(outcomes(ended), (std::vector<std::string>{"a:overrun"}));
  EXPECT_FALSE(w.nightReign.runs.contains(0));
  // The loser is moved to the home that its story flags decide.
  EXPECT_EQ(world.actor("a").floorId, RespawnDestinationAuthority::home(world.actor("a").storyFlags).floorId);
  for (const auto* m : w.monstersOnFloor(kFloor)) {
    EXPECT_FALSE(NightReignRules::zoneRect(0).contains(m->tileX(), m->tileY()) && m->entityId != pet);
  }
  EXPECT_TRUE(w.monster(pet)) << "a player's summon survives the sweep";
  EXPECT_TRUE(w.nightReign.runs.contains(2)) << "the other tier fights on";

  // Walking out of the quadrant (x = 100 is tier 1's) is "left".
  HeadlessActor& b = world.actor("b");
  // Tier 2 holds x 0 to 99 and y 100 to 199; one step over the edge at x = 100 is already quadrant
  // 3.
  w.relocateActor(b, kFloor, 100, 150);
  EXPECT_EQ(NightReignRules::quadrantOf(b.tileX(), b.tileY()), 3);
  auto left = NightReignAuthority::tick(w, 0.05);
  EXPECT_EQ(outcomes(left), (std::vector<std::string>{"b:left"}));
  EXPECT_FALSE(w.nightReign.runs.contains(2)) << "its last participant gone, the run ends";
}

TEST_F(NightReignWorld, ARefundWaitsForAReadyPlayerAndSurvivesARestart) {
  player("late");
  enlist("late", 0);
  world.actor("late").ready = false;
  // Without its floor the run cannot take anyone in, so the start turns into a refund.
  w.authority().unregisterFloor(kFloor);  // nobody can be admitted
  auto started = startNow();
  EXPECT_EQ(countOf<NightReignEnlistmentEvent>(started), 0u) << "not ready: no event yet";
  // The held fee is not paid while the player is not ready, because the event that reports it
  // would have no one to reach; both wait for the same later step.
  EXPECT_EQ(world.actor("late").gold, 80000);
  world.actor("late").ready = true;
  auto paid = NightReignAuthority::tick(w, 0.05);
  auto e = first<NightReignEnlistmentEvent>(paid);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->goldDelta, 20000);
  EXPECT_EQ(world.actor("late").gold, 100000);
  // Paying clears the held gold, so the next step finds nothing to return.
  EXPECT_FALSE(first<NightReignEnlistmentEvent>(NightReignAuthority::tick(w, 0.05))) << "paid once";

  // A world stopped after an enlistment: the sheet keeps the fee and the next
  // world pays it back.
  nowMs = kSlotMs + 5400000 - 300000;
  enlist("late", 0);
  const boost::json::object sheet = ServerSheetCodec::sheetFromActor(world.actor("late"));
  EXPECT_EQ(sheet.at("nightReignGoldHeld").as_int64(), 20000);
  // The new world knows no enlistments. Held gold on an actor without one is all it has to go by,
  // and that is enough for the refund.
  test::WorldFixture restarted;
  restarted.w->addActor(ServerSheetCodec::actorFromSheet("late", "Late", sheet, std::nullopt));
  EXPECT_EQ(restarted.actor("late").gold, 80000);
  auto refunded = NightReignAuthority::tick(*restarted.w, 0.05);
  ASSERT_TRUE(first<NightReignEnlistmentEvent>(refunded));
  EXPECT_EQ(restarted.actor("late").gold, 100000);
  EXPECT_EQ(restarted.actor("late").nightReignGoldHeld, 0);
  // An amount of zero is left out of the sheet, so the key appears just while a fee is held.
  EXPECT_FALSE(ServerSheetCodec::sheetFromActor(restarted.actor("late")).contains("nightReignGoldHeld"));
}

}  // namespace night_reign_test
}  // namespace vorthune

namespace vorthune {
namespace night_reign_test {

TEST_F(NightReignWorld, DeliveryKeepsRunEventsToTheirActorAndMarkersToTheirQuadrant) {
  // Two players on the event floor in different quadrants and one on another floor cover the rules
  // by actor, by quadrant and by floor.
  world.add("q2", kFloor, 50, 150);   // quadrant 2
  world.add("q3", kFloor, 150, 150);  // quadrant 3
  world.add("home", 101, 10, 10);
  NightReignRunEvent run;
  run.actorId = "q2";
  NightReignMarkersEvent markers;
  // The tier index is also the number of the quadrant, so these markers are meant for q2.
  markers.tierIndex = 2;
  markers.floorId = kFloor;
  EntitySnapshotEvent onEvent, elsewhere;
  onEvent.floorId = kFloor;
  elsewhere.floorId = 101;
  // The order matters: the check below picks the other floor's snapshot by its position, 3.
  const SimEvents batch{makeEvent(run), makeEvent(markers), makeEvent(onEvent), makeEvent(elsewhere),
                        makeEvent(NightReignStatusEvent{})};
  auto plan = NightReignDeliveryPlan::forBatch(batch, w);
  ASSERT_TRUE(plan);
  auto kinds = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const auto& e : plan->filter(batch, id)) out.emplace_back(e->type());
    return out;
  };
  EXPECT_EQ(kinds("q2"), (std::vector<std::string>{"night_reign_run", "night_reign_markers", "entity_snapshot",
                                                   "night_reign_status"}));
  // q3 shares the floor and so gets its snapshot, but neither the run event of another actor nor
  // the markers of another quadrant.
  EXPECT_EQ(kinds("q3"), (std::vector<std::string>{"entity_snapshot", "night_reign_status"}));
  EXPECT_EQ(kinds("home"), (std::vector<std::string>{"entity_snapshot", "night_reign_status"}));
  // The kinds alone cannot tell the two snapshots apart, so the event itself is compared.
  EXPECT_EQ(plan->filter(batch, "home")[0], batch[3]) << "the other floor's snapshot";
  EXPECT_FALSE(NightReignDeliveryPlan::forBatch({makeEvent(NightReignStatusEvent{})}, w)) << "no rule, no plan";
}

}  // namespace night_reign_test
}  // namespace vorthune

namespace vorthune {
namespace night_reign_test {

TEST_F(NightReignWorld, VictoryPaysTheFallenButNotTheLeaverThenTheLingerEnds) {
  for (const char* id : {"a", "b", "c"}) ASSERT_EQ(reasonOf(enlist(player(id).id, 0)), "");
  startNow();
  NightReignRun* run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  // The sixth wave cleared: every monster of the run dead.
  for (int64_t id : run->regularEntityIds) w.monster(id)->hp = 0;
  for (int64_t id : run->bossEntityIds) w.monster(id)->hp = 0;
  // Six is the last wave: clearing it wins the run, where an earlier wave would be followed by
  // another. The time left is well above one step, so the win cannot come from the clock.
  run->wave = 6;
  run->phaseSecondsLeft = 300;
  world.actor("b").hp = 0;                         // fell: fought to the last
  w.relocateActor(world.actor("c"), 101, 50, 50);  // walked out
  auto won = NightReignAuthority::tick(w, 0.05);
  // Those who fell or left are settled first and the winners after them. b appears in both groups:
  // falling does not cost the victory, while walking out does, and c gets nothing more.
  EXPECT_EQ(outcomes(won), (std::vector<std::string>{"b:fallen", "c:left", "a:victory", "b:victory"}));
  // The run outlives the victory: it lingers with the winners still in it, and is looked up again
  // after the step.
  run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->phase, NightReignRunPhase::victoryLinger);
  EXPECT_EQ(run->wavesCleared, 6);
  for (const auto& e : won) {
    if (auto r = eventAs<NightReignResultEvent>(e); r && r->outcome == "victory") {
      EXPECT_GE(r->bonusExperience, 1);
    }
  }
  // One long step of 60 seconds uses up the linger. The run goes and the players are sent home,
  // but no second result is given out.
  auto last = NightReignAuthority::tick(w, 60);
  EXPECT_FALSE(w.nightReign.runs.contains(0)) << "the linger is over";
  EXPECT_TRUE(outcomes(last).empty());
  EXPECT_EQ(world.actor("a").floorId, RespawnDestinationAuthority::home(world.actor("a").storyFlags).floorId);
}

}  // namespace night_reign_test
}  // namespace vorthune

namespace vorthune::night_reign_test {

// A walled corner of the event floor: the field's costs and walls, and the
// steps a monster reads from it.
TEST(NightReignHuntTest, TheFieldCostsTwoStraightThreeDiagonalAndGoesAroundWalls) {
  test::WorldFixture world;
  // (13,12) and (12,13) block the straight ways out of the target's corner;
  // a ring of walls closes (18,18) in.
  std::vector<TileXY> walls{{13, 12}, {12, 13}, {16, 12}};
  // Eight walls in a 3 x 3 block with the middle left open: (18,18) is passable itself but cannot
  // be reached.
  for (int64_t y = 17; y <= 19; ++y)
    for (int64_t x = 17; x <= 19; ++x)
      if (x != 18 || y != 18) walls.push_back({x, y});
  world.floor(kFloor, 200, walls);
  HeadlessDungeonState& w = *world.w;
  const NightReignRect rect{12, 12, 20, 20};
  // The repeated target and the one at (5,5) outside the rectangle change nothing; further down a
  // single target gives an equal field.
  const auto field = NightReignAuthority::huntField(w, rect, {{12, 12}, {12, 12}, {5, 5}});
  // Both ends of the rectangle count: 12 to 20 is nine tiles, and nine by nine makes 81 cells.
  ASSERT_EQ(field.size(), 81u);
  // The cells are stored row by row from the upper left corner: (14,13) is at 1 * 9 + 2 = 11.
  auto at = [&](int64_t x, int64_t y) { return field[size_t((y - 12) * 9 + (x - 12))]; };
  EXPECT_EQ(at(12, 12), 0);
  EXPECT_EQ(at(13, 13), 3) << "a diagonal passes two walled straight neighbours";
  EXPECT_EQ(at(13, 12), -1) << "a wall";
  // One diagonal to (13,13) for 3 and one straight step for 2.
  EXPECT_EQ(at(14, 13), 5);
  // Three diagonals at 3 each; straight steps would cost 12.
  EXPECT_EQ(at(15, 15), 9);
  EXPECT_EQ(at(14, 12), 6) << "around the wall: two diagonals";
  EXPECT_EQ(at(18, 18), -1) << "walled in";
  EXPECT_EQ(NightReignAuthority::huntField(w, rect, {{5, 5}}), std::vector<int32_t>(81, -1))
      << "a target outside the rectangle seeds nothing";
  // A run keeps the passable cells while the floor's revision stands and
  // reads the same field from them.
  NightReignRun run(0, {});
  EXPECT_EQ(NightReignAuthority::huntField(w, rect, {{12, 12}}, &run), field);
  EXPECT_EQ(run.huntPassableRevision, w.authority().floorRevision(kFloor));
  // The kept cells are spoiled on purpose: a different field proves that they are read and not
  // worked out anew.
  run.huntPassable.assign(run.huntPassable.size(), 0);  // as if every cell were walled
  EXPECT_NE(NightReignAuthority::huntField(w, rect, {{12, 12}}, &run), field) << "the kept cells are read";
  run.huntPassableRevision = -7;  // a door moved since
  EXPECT_EQ(NightReignAuthority::huntField(w, rect, {{12, 12}}, &run), field) << "a new revision works them out again";

  // Steps walk down the field, at most four.
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 16;
  s.tileY = 16;
  s.hp = 10;
  const int64_t hunter = w.spawnMonster(s);
  // The reference points into the world's table of monsters and is good until the next one is
  // spawned.
  const HeadlessMonsterSnapshot& m = *w.monster(hunter);
  using Steps = std::vector<NightReignTile>;
  // The costs on the way are 12, 9, 6, 3 and 0: each step goes to the neighbour with the lower
  // cost, and the last one is the target itself.
  EXPECT_EQ(NightReignAuthority::huntSteps(w, m, field, rect, 16, 16), (Steps{{15, 15}, {14, 14}, {13, 13}, {12, 12}}));
  // The starting tile is given by the arguments, so the same hunter at (16,16) can be asked about
  // any place.
  EXPECT_EQ(NightReignAuthority::huntSteps(w, m, field, rect, 20, 20).size(), 4u) << "at most four";
  EXPECT_TRUE(NightReignAuthority::huntSteps(w, m, field, rect, 12, 12).empty()) << "on the target";
  EXPECT_TRUE(NightReignAuthority::huntSteps(w, m, field, rect, 18, 18).empty()) << "unreachable";
  EXPECT_TRUE(NightReignAuthority::huntSteps(w, m, field, rect, 30, 30).empty()) << "outside the rectangle";
  // The first step never goes where another monster stands; later ones follow the field.
  s.tileX = 15;
  s.tileY = 15;
  w.spawnMonster(s);  // the table may move its monsters: look the hunter up again
  const Steps around = NightReignAuthority::huntSteps(w, *w.monster(hunter), field, rect, 16, 16);
  ASSERT_EQ(around.size(), 4u);
  // With (15,15) taken, (16,15) and (15,16) both cost 11, still one below the 12 of the starting
  // tile.
  EXPECT_EQ(around.front(), (NightReignTile{16, 15})) << "the earlier of two equal ways";
  EXPECT_EQ(around.back(), (NightReignTile{13, 13})) << "one step longer, so four end short of the target";
}

TEST_F(NightReignWorld, TheHuntLeadsUntargetedMonstersToTheNearestPlayerAndLeavesTheRestAlone) {
  player("a");
  player("b");
  enlist("a", 0);
  enlist("b", 0);
  startNow();
  NightReignRun* run = w.nightReign.runs.find(0);
  ASSERT_TRUE(run);
  HeadlessActor& a = world.actor("a");
  HeadlessActor& b = world.actor("b");
  // The players stand far apart inside the same quadrant, so the monsters between them split by
  // distance.
  w.relocateActor(a, kFloor, 20, 20);
  w.relocateActor(b, kFloor, 80, 80);
  std::vector<int64_t> ids(run->regularEntityIds.begin(), run->regularEntityIds.end());
  ASSERT_GE(ids.size(), 2u);
  for (int64_t id : ids) w.setMonsterTarget(id, std::nullopt);
  // One monster gets a target and must come out of the hunt unchanged; its spawn point is noted
  // beforehand for comparison.
  w.setMonsterTarget(ids[1], std::string("b"));
  const double homeX = w.monster(ids[1])->spawnWorldX;
  // The last argument asks for a fresh field; with false the run goes on with the one it keeps.
  NightReignAuthority::hunt(w, *run, true);
  for (int64_t id : ids) {
    const HeadlessMonsterSnapshot& m = *w.monster(id);
    if (id == ids[1]) {
      EXPECT_EQ(m.spawnWorldX, homeX) << "a monster with a target is the AI's";
      continue;
    }
    // Distance is the larger of the two axis differences, as a diagonal counts as one step. A tie
    // is expected to go to a.
    const bool nearA = std::max(std::llabs(m.tileX() - 20), std::llabs(m.tileY() - 20)) <=
                       std::max(std::llabs(m.tileX() - 80), std::llabs(m.tileY() - 80));
    // The spawn point is moved to the hunted player's tile in world units, 16 to a tile: 20
    // becomes 320 and 80 becomes 1,280.
    EXPECT_EQ(m.spawnWorldX, nearA ? 20 * 16 : 80 * 16) << id;
    EXPECT_GE(m.noTargetSeconds, 30);
    // A monster can be left without steps, for instance when its way is blocked, so the queue is
    // checked just where there is one.
    if (!m.chaseStepQueue.empty()) {
      EXPECT_LE(m.chaseStepQueue.size(), 4u);
      EXPECT_EQ(m.chaseGoalTileX, nearA ? 20 : 80);
      const auto [sx, sy] = m.chaseStepQueue.front();
      EXPECT_EQ(std::max(std::llabs(sx - m.tileX()), std::llabs(sy - m.tileY())), 1) << "the first step is adjacent";
    }
  }
  // Steering alone moves no monster; the field is kept until the next refresh.
  ASSERT_TRUE(run->huntField);
  const auto kept = *run->huntField;
  // a moves away, but without a refresh the field still leads to the old place; the refresh after
  // it has to notice the move.
  w.relocateActor(a, kFloor, 40, 40);
  NightReignAuthority::hunt(w, *run, false);
  EXPECT_EQ(*run->huntField, kept);
  NightReignAuthority::hunt(w, *run, true);
  EXPECT_NE(*run->huntField, kept);
}

}  // namespace vorthune::night_reign_test
