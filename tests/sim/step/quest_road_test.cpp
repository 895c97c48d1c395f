// The first errand of the game on the shipped content and the real solo
// world step: talk to Zezavu, take "first_blood_rats", kill five rats on the
// Heights, hand it in, and find the log again after a restart.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../content/bundle_support.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/step/solo_world_host.h"
#include "imports/tile_collision.h"
#include "sim/tile_map_loader.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

using namespace content_test;

// The character as the client holds it: its quest log and flags are what a
// save keeps.
class RoadClient final : public SoloClientView {
 public:
  // The position getters read the plain public fields below, so a test moves the character by
  // writing floor, x and y and then giving the host the same pose.
  int64_t currentFloorId() const override { return floor; }
  double characterX() const override { return x; }
  double characterY() const override { return y; }
  bool characterDead() const override { return false; }
  int64_t characterHp() const override { return 100; }
  int64_t characterMaxHp() const override { return 100; }
  void setCharacterHp(int64_t) override {}
  bool canWalkShownTile(int64_t, int64_t, const std::string&) const override { return true; }
  void syncLocalActor() override {}
  void projectLocalVitals() override {}
  // Hands out a copy, or nullopt when the quest is not in the log, so the caller holds no pointer
  // into a log that later set or erase calls change.
  std::optional<QuestProgressEntry> characterQuestEntry(const std::string& questId) const override {
    const QuestProgressEntry* e = log.find(questId);
    return e ? std::optional<QuestProgressEntry>(*e) : std::nullopt;
  }
  // The host's quest writes land straight in this log, which is why the tests can read progress
  // from the client and save it without asking the host.
  void setCharacterQuestEntry(const std::string& questId, const QuestProgressEntry& e) override { log.set(questId, e); }
  void clearCharacterQuestEntry(const std::string& questId) override { log.erase(questId); }

  int64_t floor = 100;
  // Pixels, at 16 to a tile: tile (99, 96) is (1584, 1536).
  double x = 99 * 16, y = 96 * 16;
  QuestLog log;
};

struct QuestRoadTest : ::testing::Test {
  static constexpr int64_t kRatSprite = 1001;  // "rat_scavenger"

  // The catalogues are static and shared by the whole process, so they are filled here, before a
  // test builds its host.
  QuestRoadTest() {
    QuestCatalog::loadFromJsonString(readRepoFile("assets/import/quests.json").value());
    CreatureBalanceData::loadFromDecoded(readJson("assets/import/creatures.json"));
    boost::json::array potion;
    const boost::json::value items = readJson("assets/import/items.json");
    // Only the row of item 288, the quest's reward, is ingested; the rest of the shipped items
    // stay out of the catalogue.
    for (const auto& i : *json::getArray(items, "items"))
      if (json::getInt(i, "id") == 288) potion.push_back(i);
    ItemBalanceData::ingestDecoded(boost::json::value{{"items", potion}});
    table = TileCollision::fromJson(readJson("assets/import/tile_collision.json"));
  }
  // Without this the shipped quests and creatures would still be loaded for the next test in the
  // same process.
  ~QuestRoadTest() override {
    QuestCatalog::clear();
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": []})"));
  }
  // The host calls back into the client for quest entries, so the client must outlive it; the
  // tests declare the client first for that reason.
  std::unique_ptr<SoloWorldHost> start(RoadClient& client) {
    auto host = std::make_unique<SoloWorldHost>(client, 3);
    // Two floors are enough: 100, where the quest is given, and 101, where the rats are killed.
    for (const FloorFile& f : shippedFloors())
      if (f.id == 100 || f.id == 101) host->ensureFloorMap(f.id, parseTiledMapJson(readRepoFile(f.map).value()), {}, &table);
    // Places the local actor in the world; the intents that name kLocalActorId need it there
    // first.
    host->upsertLocalPose(client.floor, client.x, client.y);
    return host;
  }
  // Picks the events of one type out of a mixed batch, in their order; eventAs gives null for the
  // other types.
  template <class T>
  static std::vector<std::shared_ptr<const T>> only(const SimEvents& events) {
    std::vector<std::shared_ptr<const T>> out;
    for (const SimEventPtr& e : events)
      if (auto t = eventAs<T>(e)) out.push_back(t);
    return out;
  }
  // A rat beside the player, struck until it falls; every event on the way.
  SimEvents killRat(SoloWorldHost& host) {
    // The rat stands on tile (102, 110) of floor 101, so the caller must first bring the player
    // next to it, to (101, 110). With 1 HP, the first blow that does damage fells it.
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = 101;
    s.tileX = 102;
    s.tileY = 110;
    s.hp = 1;
    s.spriteId = kRatSprite;
    s.name = "Rat";
    const int64_t rat = host.state().spawnMonster(s);
    SimEvents out;
    for (int swing = 0; swing < 50; ++swing) {
      AttackEntityIntent hit;
      hit.actorId = SoloWorldHost::kLocalActorId;
      hit.entityId = rat;
      append(out, host.submit(makeIntent(hit)));
      // Looks through everything gathered so far, so a kill that came during the steps after the
      // previous swing is noticed here as well.
      if (!only<EntityKilledEvent>(out).empty()) return out;
      for (int i = 0; i < 40; ++i) append(out, host.step());
    }
    // ADD_FAILURE rather than a fatal assertion: those return without a value and do not compile
    // in a function that returns events.
    ADD_FAILURE() << "the rat never fell";
    return out;
  }
  TileCollision table;
};

TEST_F(QuestRoadTest, ZezavuSendsThePlayerAfterFiveRats) {
  RoadClient client;
  std::unique_ptr<SoloWorldHost> host = start(client);
  // Built once and sent three times: before the talk, after it, and again once the quest has been
  // handed in.
  AcceptQuestIntent accept;
  accept.actorId = SoloWorldHost::kLocalActorId;
  accept.questId = "first_blood_rats";
  EXPECT_TRUE(only<QuestAcceptedEvent>(host->submit(makeIntent(accept))).empty()) << "no talk yet";

  InteractNpcIntent talk;
  talk.actorId = SoloWorldHost::kLocalActorId;
  talk.npcId = "zezavu";
  talk.requestId = "tap-1";
  const auto accepted = only<NpcInteractAcceptedEvent>(host->submit(makeIntent(talk)));
  // Fatal, because the next line indexes the first element.
  ASSERT_EQ(accepted.size(), 1u) << "Zezavu hears the player at (99, 96)";
  EXPECT_EQ(accepted[0]->capability, "questBoard");
  ASSERT_EQ(only<QuestAcceptedEvent>(host->submit(makeIntent(accept))).size(), 1u);

  // Up to the Heights, off the protected ground round the respawn point
  // (no one strikes a monster from there).
  client.floor = 101;
  // The client's fields and the host's pose change together, so both put the player on tile (101,
  // 110), beside the spot where killRat spawns.
  client.x = 101 * 16;
  client.y = 110 * 16;
  host->upsertLocalPose(101, client.x, client.y);
  std::vector<int64_t> reported;
  // Six kills for a quest of five: the last one shows that a full count sends no further progress.
  for (int i = 0; i < 6; ++i)
    for (const auto& p : only<QuestProgressEvent>(killRat(*host))) {
      EXPECT_EQ(p->questId, "first_blood_rats");
      EXPECT_EQ(p->count, 5);
      reported.push_back(p->kills);
    }
  EXPECT_EQ(reported, (std::vector<int64_t>{1, 2, 3, 4, 5})) << "the sixth rat reports nothing";

  TurnInQuestIntent turnIn;
  turnIn.actorId = SoloWorldHost::kLocalActorId;
  turnIn.questId = "first_blood_rats";
  const SimEvents done = host->submit(makeIntent(turnIn));
  const auto rewards = only<QuestRewardEvent>(done);
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0]->gainedExperience, 60);
  EXPECT_EQ(rewards[0]->gainedGold, 50);
  ASSERT_EQ(rewards[0]->items.size(), 1u);
  EXPECT_EQ(rewards[0]->items[0].itemClassId, 288);
  EXPECT_EQ(rewards[0]->items[0].count, 5);
  // The same intent again: the finished entry is gone from the log, so the refusal is the one for
  // a quest never taken.
  const auto again = only<QuestTurnInRejectedEvent>(host->submit(makeIntent(turnIn)));
  ASSERT_EQ(again.size(), 1u) << "the reward comes once";
  EXPECT_EQ(again[0]->reason, "not_accepted");
  EXPECT_FALSE(quest_rules::entryIn(client.log, "first_blood_rats")) << "a repeatable task leaves the log";

  // Once more, one rat, then a restart: the saved log comes back into a new world.
  const auto goTo = [](RoadClient& c, SoloWorldHost& h, int64_t floor, int64_t x, int64_t y) {
    c.floor = floor;
    c.x = double(x * 16);
    c.y = double(y * 16);
    h.upsertLocalPose(floor, c.x, c.y);
  };
  goTo(client, *host, 100, 99, 96);
  host->submit(makeIntent(talk));
  ASSERT_EQ(only<QuestAcceptedEvent>(host->submit(makeIntent(accept))).size(), 1u) << "repeatable";
  goTo(client, *host, 101, 101, 110);
  killRat(*host);
  // Saved from the client's log, not from the host, so the old world can be dropped before the new
  // one is built.
  const boost::json::object saved = QuestCatalog::questLogToJson(client.log);
  host.reset();
  RoadClient restarted;
  restarted.log = QuestCatalog::savedQuestLogFromJson(saved);
  host = start(restarted);
  // Checked after start, so it also shows that building the host and placing the player leave the
  // restored entry as it was.
  EXPECT_EQ(quest_rules::entryIn(restarted.log, "first_blood_rats"), (QuestProgress{true, 1, false, false}));
  goTo(restarted, *host, 101, 101, 110);
  std::vector<int64_t> after;
  for (const auto& p : only<QuestProgressEvent>(killRat(*host))) after.push_back(p->kills);
  // A lost count would start again at 1.
  EXPECT_EQ(after, (std::vector<int64_t>{2})) << "counting goes on from the saved kill";
}

// A reward that carries the hero past level 2 before any kill gives the class
// with the turn-in, not at the next kill; a reward that stays below it gives none.
TEST_F(QuestRoadTest, AQuestRewardPastLevelTwoGivesTheClassAtOnce) {
  struct Case {
    const char* name;
    // The reward is 60 experience: 1 short ends 59 past the threshold of level 3, while 61 short
    // ends 1 below it.
    int64_t belowLevelThree;  // experience short of level 3 before the turn-in
    bool classGiven;
  };
  for (const Case& c : {Case{"the reward crosses into level 3", 1, true},
                        Case{"the reward stops short of it", 61, false}}) {
    SCOPED_TRACE(c.name);
    RoadClient client;
    std::unique_ptr<SoloWorldHost> host = start(client);
    InteractNpcIntent talk;
    talk.actorId = SoloWorldHost::kLocalActorId;
    talk.npcId = "zezavu";
    talk.requestId = "tap-1";
    host->submit(makeIntent(talk));
    AcceptQuestIntent accept;
    accept.actorId = SoloWorldHost::kLocalActorId;
    accept.questId = "first_blood_rats";
    ASSERT_EQ(only<QuestAcceptedEvent>(host->submit(makeIntent(accept))).size(), 1u);
    client.floor = 101;
    client.x = 101 * 16;
    client.y = 110 * 16;
    host->upsertLocalPose(101, client.x, client.y);
    for (int i = 0; i < 5; ++i) killRat(*host);

    HeadlessActor* hero = host->state().actorState(SoloWorldHost::kLocalActorId);
    ASSERT_NE(hero, nullptr);
    // Set after the five kills, so that nothing they gave shifts the distance to level 3.
    hero->experience = CharacterProgress::experienceForLevel(3) - c.belowLevelThree;
    // Starts the turn-in without a class, so one found afterwards can only come from the turn-in.
    hero->hunterClassId.reset();
    TurnInQuestIntent turnIn;
    turnIn.actorId = SoloWorldHost::kLocalActorId;
    turnIn.questId = "first_blood_rats";
    const SimEvents done = host->submit(makeIntent(turnIn));
    ASSERT_EQ(only<QuestRewardEvent>(done).size(), 1u);
    const auto assigned = only<HunterClassAssignedEvent>(done);
    ASSERT_EQ(assigned.size(), c.classGiven ? 1u : 0u);
    if (c.classGiven) {
      EXPECT_EQ(assigned[0]->actorId, SoloWorldHost::kLocalActorId);
      // The class announced in the event must be the one the actor now holds.
      EXPECT_EQ(hero->hunterClassId, std::optional<std::string>(assigned[0]->hunterClassId));
    } else {
      EXPECT_FALSE(hero->hunterClassId);
    }
  }
}

}  // namespace
}  // namespace vorthune
