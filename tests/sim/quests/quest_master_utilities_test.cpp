// The quest masters' services: the common gate and its order, sense and
// whisper, the weekly exchange limit at Ipuwer and the caches' stash gate.
#include <gtest/gtest.h>

#include "imports/creature_balance.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/quests/npc_trades.h"
#include "sim/shops/stash_authority.h"
#include "../dungeon_state/world_fixture.h"

namespace vorthune {
namespace quest_master_utilities_test {

using test::first;

// Ipuwer's band: the intro, the oath and the two final contracts.
constexpr const char* kIpuwerBand = R"({"quests": [
  {"id": "qm_ipuwer_the_priest_who_stayed", "board": "quest", "giver": "ipuwer"},
  {"id": "qm_ipuwer_the_scales_still_balance", "board": "quest", "giver": "ipuwer"},
  {"id": "qm_ipuwer_senmuts_other_letter", "board": "quest", "giver": "ipuwer"},
  {"id": "qm_ipuwer_the_blue_lamp", "board": "quest", "giver": "ipuwer"}]})";

struct QuestMasterUtilitiesTest : ::testing::Test {
  test::WorldFixture world;
  // The creature table is emptied so that a test knows exactly which creatures have a name. The
  // floors are made before at() can put a player on one of them.
  QuestMasterUtilitiesTest() {
    QuestCatalog::loadFromJsonString(kIpuwerBand);
    CreatureBalanceData::byId().clear();
    for (int64_t floor : {-201, -102, -303, -3, -1}) world.floor(floor, 200);
    NpcAuthority::ensureCatalogRegistered(*world.w);
  }
  ~QuestMasterUtilitiesTest() override {
    QuestCatalog::clear();
    CreatureBalanceData::byId().clear();
  }
  // A player one tile from the master, talking to it.
  HeadlessActor& at(const std::string& npcId, const std::string& id = "p") {
    const QuestMasterEntry* m = QuestMasterTable::shipped().byNpcId(npcId);
    HeadlessActor& a = world.add(id, m->floorId, m->x + 1, m->y);
    a.npcAccessRemaining.set(npcId, NpcAuthority::kGrantSeconds);
    return a;
  }
  // Finishes the whole of Ipuwer's band, so the oath and both finals are in and the rank is the
  // highest.
  void sworn(HeadlessActor& a) {
    for (const char* q : {"qm_ipuwer_the_priest_who_stayed", "qm_ipuwer_the_scales_still_balance",
                          "qm_ipuwer_senmuts_other_letter", "qm_ipuwer_the_blue_lamp"})
      a.questLog.set(q, QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
  }
  // Goes through the same entry point as a player's request, so offer, range and rank are all
  // checked.
  SimEvents ask(const std::string& npcId, const std::string& kind, const std::string& actor = "p") {
    QuestMasterUtilityIntent i;
    i.actorId = actor;
    i.npcId = npcId;
    i.utilityKind = kind;
    return QuestMasterUtilityAuthority::apply(i, *world.w);
  }
  std::string reasonOf(const SimEvents& events) {
    auto e = first<QuestMasterUtilityEvent>(events);
    return e ? e->reason : "<none>";
  }
};

TEST_F(QuestMasterUtilitiesTest, TheGateTellsOfferRangeAndRankInThatOrder) {
  HeadlessActor& dead = at("ratatosk");
  dead.hp = 0;
  EXPECT_EQ(reasonOf(ask("ratatosk", "whisper")), "not_at_quest_master") << "dead: before range and rank";
  // The player is still dead and still beside Ratatosk, yet the answer is about the offer, so what
  // a master offers is checked before health and distance.
  EXPECT_EQ(reasonOf(ask("maelis_of_the_tide", "whisper")), "not_offered");
  EXPECT_EQ(reasonOf(ask("grizzle_ashtooth", "gamble")), "not_at_quest_master") << "its gamble record is an offer";
  EXPECT_EQ(reasonOf(ask("nobody", "whisper")), "unknown_quest_master");
  // An unknown service gets the same reason as an unknown master.
  EXPECT_EQ(reasonOf(ask("ratatosk", "juggle")), "unknown_quest_master");
  EXPECT_TRUE(ask("ratatosk", "whisper", "stranger").empty()) << "no such player";

  HeadlessActor& w = at("wick", "w");
  // The player is near and the talk is open, so only the missing rank is left to refuse.
  EXPECT_EQ(reasonOf(ask("wick", "respec", "w")), "rank_required");
  w.storyFlags.setTrue("story.met_wick");
  EXPECT_EQ(reasonOf(ask("wick", "respec", "w")), "") << "respec needs only met";
  // The player has not moved and keeps the rank; closing the talk alone is enough to be refused.
  w.npcAccessRemaining.clear();
  EXPECT_EQ(reasonOf(ask("wick", "respec", "w")), "not_at_quest_master") << "no open talk";

  HeadlessActor& ip = at("ipuwer", "i");
  ip.storyFlags.setTrue("story.met_ipuwer");
  EXPECT_EQ(reasonOf(ask("ipuwer", "exchange", "i")), "rank_required") << "exchange needs sworn";
  // From met to sworn nothing but the log changes, so the grant that follows comes from the
  // finished band.
  sworn(ip);
  EXPECT_EQ(reasonOf(ask("ipuwer", "exchange", "i")), "");

  EXPECT_EQ(QuestMasterUtilityAuthority::rejectMessage("rank_required", "Wick"),
            "Wick does not trust you with that yet. Turn in more of the band's contracts.");
  // Without a name the text speaks of "The Quest Master", and a reason it does not know gives a
  // general line instead of failing.
  EXPECT_EQ(QuestMasterUtilityAuthority::rejectMessage("not_offered"), "The Quest Master does not offer that.");
  EXPECT_EQ(QuestMasterUtilityAuthority::rejectMessage("not_at_quest_master"), "Move closer to talk.");
  EXPECT_EQ(QuestMasterUtilityAuthority::rejectMessage("odd"), "Nothing happens.");
  EXPECT_FALSE(QuestMasterUtilityAuthority::supplyAllows(*world.w, ip, {1}));
}

TEST_F(QuestMasterUtilitiesTest, WhisperTellsWhoIsAwakeAndWhenTheDeadReturn) {
  CreatureBalanceEntry hornback;
  hornback.id = 1353;
  hornback.displayName = "Hornback";
  // Only 1353 gets a table entry. Creature 1358 has none, so the whisper has to call it
  // "Something".
  CreatureBalanceData::byId().set(1353, hornback);
  world.floor(300, 40);
  world.w->spawnNodesByFloor.set(300, {MapSpawnNode{5, 5, 1353, 60}, MapSpawnNode{6, 6, 1358, 60}});
  // Each pending respawn names its spawn node by floor and index, so index 0 is the Hornback's
  // node and index 1 that of 1358. Minutes are rounded up: 61 seconds gives 2 and 60 gives 1.
  world.w->pendingSpawnNodeRespawns.push_back({"300:0", 300, 0, 61});
  world.w->pendingSpawnNodeRespawns.push_back({"300:1", 300, 1, 60});
  HeadlessActor& a = at("ratatosk");
  a.storyFlags.setTrue("story.met_ratatosk");
  EXPECT_EQ(reasonOf(ask("ratatosk", "whisper")), "rank_required");
  const QuestMasterEntry& rat = *QuestMasterTable::shipped().byNpcId("ratatosk");
  // The request above was refused for rank, but whisperLines does not look at rank, so the lines
  // can be checked without earning it.
  const auto lines = QuestMasterUtilityAuthority::whisperLines(*world.w, rat);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Hornback is dead. It returns in about 2 min.") << "61 s is two minutes";
  EXPECT_EQ(lines[1], "Something is dead. It returns in about 1 min.");
  // This creature has no spawn node in the test world, so there is no time to tell, but it still
  // gets its line.
  EXPECT_EQ(lines[2], "Something is dead. Nobody knows the hour it returns.");
}

TEST_F(QuestMasterUtilitiesTest, SenseListsUnreadLoreOfTheMastersFloors) {
  LoreCatalog::loadFromJsonString(R"({"lore":[{"id":"a","floor":-1,"x":1,"y":1,"title":"A","text":"t"},
    {"id":"b","floor":-2,"x":1,"y":1,"title":"B","text":"t"},{"id":"c","floor":-3,"x":1,"y":1,"title":"C","text":"t"}]})");
  const QuestMasterEntry& nib = *QuestMasterTable::shipped().byNpcId("nib_greywhisker");
  // The test for read lore is asked with "lore." plus the id. Entry a is dropped as read, and c
  // lies on floor -3, outside Nib's floors, which leaves b.
  auto marks = QuestMasterUtilityAuthority::senseMarks(nib, [](const std::string& f) { return f == "lore.a"; });
  EXPECT_EQ(marks, (std::vector<std::string>{"b"})) << "its own floor -1 and -2; lore a is read";
  // The fixture does not clear the lore, so the test does it itself to keep these entries from the
  // next one.
  LoreCatalog::clear();
}

TEST_F(QuestMasterUtilitiesTest, FiveExchangesAWeekAndMondayStartsAnew) {
  HeadlessActor& a = at("ipuwer");
  sworn(a);
  NpcTrade trade;
  trade.id = "qm_exchange_fangs_for_feather";
  trade.npcId = "ipuwer";
  const int64_t wednesday = codec::parseWireTime("2026-06-03T12:00:00Z")->epochMs();
  // Weeks change at Monday 00:00 UTC: the first second of 1 June falls in the same week as
  // Wednesday the 3rd, and the second before it in the week before.
  const int64_t week = QuestMasterExchange::weekOf(wednesday);
  EXPECT_EQ(QuestMasterExchange::weekOf(codec::parseWireTime("2026-06-01T00:00:00Z")->epochMs()), week) << "Monday";
  EXPECT_EQ(QuestMasterExchange::weekOf(codec::parseWireTime("2026-05-31T23:59:59Z")->epochMs()), week - 1);
  std::vector<std::string> notes;
  for (int i = 0; i < 5; ++i) {
    // The gate has three answers: nothing for a trade without a weekly limit, a message for a
    // refusal, or a note and a flag for a trade that may go ahead.
    auto gate = QuestMasterUtilityAuthority::exchangeGate(*world.w, a, trade, wednesday);
    ASSERT_TRUE(gate && !gate->message);
    notes.push_back(gate->note);
    // The gate only names the flag; the caller has to set it. Without this line the count would
    // not move and the sixth request would pass like the first.
    a.storyFlags.setTrue(gate->flag);
  }
  EXPECT_EQ(notes.front(), "4 more this week.");
  EXPECT_EQ(notes.back(), "That was the last one this week.");
  auto sixth = QuestMasterUtilityAuthority::exchangeGate(*world.w, a, trade, wednesday);
  ASSERT_TRUE(sixth && sixth->message);
  EXPECT_EQ(*sixth->message, "Ipuwer has traded enough with you this week (5 exchanges). Come back next week.");
  const int64_t nextMonday = codec::parseWireTime("2026-06-08T00:00:00Z")->epochMs();
  auto fresh = QuestMasterUtilityAuthority::exchangeGate(*world.w, a, trade, nextMonday);
  ASSERT_TRUE(fresh && !fresh->message);
  // The count starts at 1 again in the new week. A flag is made from the week and the number
  // alone, without the trade's id, so the limit is shared by the exchanges.
  EXPECT_EQ(fresh->flag, QuestMasterExchange::flag(week + 1, 1));
  EXPECT_EQ(fresh->staleFlags.size(), 5u) << "the old week's flags go";
  trade.id = "some_other_trade";
  // The week is already used up here, yet a trade that is no exchange gets no gate.
  EXPECT_FALSE(QuestMasterUtilityAuthority::exchangeGate(*world.w, a, trade, wednesday));
  a.npcAccessRemaining.clear();
  trade.id = "qm_exchange_fangs_for_djed";
  // The five flags of this week are still set, but with the talk closed the answer is about
  // distance, so that is checked before the limit.
  EXPECT_EQ(QuestMasterUtilityAuthority::exchangeGate(*world.w, a, trade, wednesday)->message, "Move closer to talk.");
}

TEST_F(QuestMasterUtilitiesTest, TheCacheOfWrenOpensToTheTrustedFromFourTiles) {
  // The fixture makes no floor -2, so the test adds it before placing the player.
  world.floor(-2, 200);
  // Wren stands at 143, 24, beside her chest at 142, 25. The reach is measured from her: four
  // tiles away is inside, five is outside. No talk is opened here, so the cache does not depend on
  // one.
  HeadlessActor& a = world.add("c", -2, 143 + 4, 24);
  EXPECT_TRUE(QuestMasterUtilityAuthority::atCacheMaster(a, -2, 142, 25));
  a.worldX = (143 + 5) * 16;
  EXPECT_FALSE(QuestMasterUtilityAuthority::atCacheMaster(a, -2, 142, 25));
  a.storyFlags.setTrue("story.met_wren_halloway");
  EXPECT_FALSE(QuestMasterUtilityAuthority::cacheAllowed(a, -2, 142, 25)) << "met is not enough";
  // A tile without a cache has no master to ask, so the rule lets it through and leaves the
  // decision to the stash.
  EXPECT_TRUE(QuestMasterUtilityAuthority::cacheAllowed(a, -2, 1, 1)) << "no cache there";

  // The stash asks both of every request at a chest: Wren's cache chest
  // opens to the trusted beside the chest or within her reach, never to one
  // she has only met, however near; a chest of no master keeps its own rule.
  const StashAuthority::TileGid chests = [](int64_t floor, int64_t x, int64_t y) -> int64_t {
    return floor == -2 && ((x == 142 && y == 25) || (x == 20 && y == 20)) ? StashAuthority::kStashGid : 0;
  };
  // Moves the same player to the middle of a tile, 8 pixels in on each axis, and then asks for a
  // chest, Wren's unless another is named. Rank and flags carry over between calls.
  const auto opens = [&](int64_t tileX, int64_t tileY, int64_t chestX = 142, int64_t chestY = 25) {
    a.worldX = double(tileX) * 16 + 8;
    a.worldY = double(tileY) * 16 + 8;
    return StashAuthority::canAccessStash(a, -2, chests, chestX, chestY);
  };
  EXPECT_FALSE(opens(141, 25)) << "met, beside the chest";
  EXPECT_FALSE(opens(147, 24)) << "met, within her reach";
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "qm_wren_the_second_survey", "board": "quest", "giver": "wren_halloway"},
    {"id": "qm_wren_newer_than_eleven_winters", "board": "quest", "giver": "wren_halloway"},
    {"id": "qm_wren_brannocs_margins", "board": "quest", "giver": "wren_halloway"},
    {"id": "qm_wren_ink_and_silk", "board": "quest", "giver": "wren_halloway"}]})");
  // Three of the four are finished and the fourth stays open; with the flag set earlier that is
  // enough for trusted.
  for (const char* q : {"qm_wren_the_second_survey", "qm_wren_brannocs_margins", "qm_wren_ink_and_silk"})
    a.questLog.set(q, QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
  ASSERT_TRUE(QuestMasterUtilityAuthority::cacheAllowed(a, -2, 142, 25)) << "her contracts done: trusted";
  EXPECT_TRUE(opens(141, 25)) << "trusted, beside the chest";
  // Tile 147 is five from the chest but four from Wren, so it is her reach that opens it.
  EXPECT_TRUE(opens(147, 24)) << "trusted, four tiles from her";
  // Tile 149 is six from her and seven from the chest, so neither way applies, whatever the rank.
  EXPECT_FALSE(opens(149, 24)) << "trusted, out of her reach and not beside the chest";
  // A diagonal neighbour counts as beside the chest, and no master's rank is asked.
  EXPECT_TRUE(opens(21, 21, 20, 20)) << "any chest beside the hero";
  EXPECT_FALSE(opens(147, 24, 20, 20)) << "her reach is her cache's only";
}

}  // namespace quest_master_utilities_test
}  // namespace vorthune
