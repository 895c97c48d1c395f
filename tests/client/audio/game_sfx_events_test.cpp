/*
 * Feeds sim events, steps, vitals and player samples into the game's sound entry points and checks
 * which catalogue ids reach a backend that merely notes them. Those entry points are static and
 * work on shared state, so the fixture installs the log sink, catalogue, backend and world view
 * before a test and takes them down after it. A mapper turns events into cues by asking the world
 * view for places and tiles, and the cues that sound end up in `played`. Time is virtual and moves
 * when a test advances the executor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/audio_boot.h"
#include "audio/audio_catalog.h"
#include "audio/audio_log.h"
#include "audio/game_sfx.h"
#include "audio/sfx_event_mapper.h"
#include "audio/sfx_ui.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/events.h"

using namespace vorthune;

namespace {

// Gives a new non-zero voice per play, because 0 stands for "no voice". Loops are started through
// play() too, so a heartbeat also adds its id to `played`.
struct HeardBackend : SfxBackend {
  std::vector<std::string> played;
  SfxVoice next = 0;
  SfxVoice play(const AudioEntryPtr& e, double, SfxPlayOptions) override {
    played.push_back(e->id);
    return ++next;
  }
  void stop(SfxVoice, AudioDuration) override {}
  void setVolume(SfxVoice, double) override {}
  engine::Future<void> preload(std::vector<AudioEntryPtr>) override { return engine::Future<void>::value(); }
};

// The hero alone on floor 100; monster 13 is a fault in the world's data.
struct BrokenView : ClientSfxWorldView {
  std::optional<std::pair<int64_t, int64_t>> tileGidsAt(int64_t floorId, int64_t, int64_t) const override {
    if (floorId != 100) return std::nullopt;
    return std::pair<int64_t, int64_t>{7130, 0};
  }
  std::optional<std::string> entityName(int64_t) const override { return std::nullopt; }
  std::optional<SfxPos> entityPos(int64_t id) const override {
    // Thrown while the mapper looks up where the monster is, so the failure comes from inside a
    // batch. Other ids get a place one tile from the listener.
    if (id == 13) throw std::runtime_error("no such monster sheet");
    return SfxPos{100, 11, 10};
  }
  std::optional<bool> isFemale(const std::string&) const override { return false; }
  std::string localActorId() const override { return "local"; }
  std::optional<SfxPos> actorPos(const std::string&) const override { return listener(); }
  std::optional<SfxPos> listener() const override { return SfxPos{100, 10, 10}; }
};

struct GameSfxEventsTest : ::testing::Test {
  engine::VirtualExecutor ex;
  std::shared_ptr<HeardBackend> backend = std::make_shared<HeardBackend>();
  std::vector<std::string> lines;

  void SetUp() override {
    // The sink captures the fixture, so TearDown has to clear it before `lines` is destroyed.
    AudioLog::setSink([this](const std::string& l) { lines.push_back(l); });
    AudioCatalog::loadFromJsonString(R"({"sfx": [
      {"id": "shop/buy", "file": "audio/sfx/buy.wav", "durationMs": 300},
      {"id": "quest/accept", "file": "audio/sfx/accept.wav", "durationMs": 300},
      {"id": "loot/drop", "file": "audio/sfx/drop.wav", "durationMs": 300},
      {"id": "step/sand", "file": "audio/sfx/sand.wav", "durationMs": 300},
      {"id": "step/grass", "file": "audio/sfx/grass.wav", "durationMs": 300},
      {"id": "player/level_up", "file": "audio/sfx/level.wav", "durationMs": 300},
      {"id": "player/low_health", "file": "audio/sfx/heart.wav", "durationMs": 900},
      {"id": "monster/boss_intro", "file": "audio/sfx/boss.wav", "durationMs": 900}
    ]})");
    gameSfx().useBackend(backend);
    gameSfx().catalogLoaded();
    ex.runUntilIdle();
    GameSfx::attachWorld(std::make_shared<BrokenView>());
  }
  void TearDown() override {
    GameSfx::leaveWorld();
    GameSfx::detachWorld();
    gameSfx().useBackend(SilentSfxBackend::instance());
    AudioCatalog::clear();
    AudioLog::setSink(nullptr);
  }
};

template <class T>
SimEventPtr local(T e) {
  // The mapper compares actor ids with localActorId(), so this id makes the event the hero's own.
  e.actorId = "local";
  return makeEvent(std::move(e));
}

}  // namespace

TEST_F(GameSfxEventsTest, ABatchFailingAtItsThirdEventPlaysTheFirstTwoAndLogsOnce) {
  EntityKilledEvent broken;
  broken.entityId = 13;
  // The third event throws in entityPos(13). The two cues before it have already been played, and
  // the loot event behind it is not reached.
  GameSfx::onSimEvents({local(ShopPurchaseEvent{}), local(QuestAcceptedEvent{}), makeEvent(broken),
                        makeEvent(GroundLootSpawnedEvent{})});
  EXPECT_EQ(backend->played, (std::vector<std::string>{"shop/buy", "quest/accept"}));
  ASSERT_EQ(lines.size(), 1u);
  // rfind with start 0 matches at the beginning or not at all, so this is a prefix test and the
  // line may go on after the message.
  EXPECT_EQ(lines[0].rfind("Sfx: event mapping failed: no such monster sheet", 0), 0u) << lines[0];

  GroundLootSpawnedEvent drop;
  drop.floorId = 100, drop.tileX = 12, drop.tileY = 10;
  GameSfx::onSimEvents({makeEvent(drop)});
  EXPECT_EQ(backend->played.back(), "loot/drop") << "the next batch sounds again";
}

TEST_F(GameSfxEventsTest, StepsReadTheShownTileAndOtherFloorsStepByTheFloor) {
  // Ground gid 7130 is a sand tile, so floor 100 gives step/sand.
  GameSfx::localStep(100, 10, 10);
  GameSfx::localStep(105, 10, 10);  // not shown: gids 0, the floor's own step
  EXPECT_EQ(backend->played, (std::vector<std::string>{"step/sand", "step/grass"}));
}

TEST_F(GameSfxEventsTest, TheHeartbeatRunsBelowAQuarterAndTheLevelUpAfterARise) {
  struct Case {
    SfxLocalVitals vitals;
    bool beating;
  };
  // Level, hp and maximum come first in the vitals. The limit is strict: 24 of 100 beats and 25
  // does not; 1 of 3 is a third and stays quiet, 1 of 5 is a fifth and beats. Zero hp is silent as
  // well. Neighbouring rows mostly differ in outcome, so the loop is both started and ended on the
  // way.
  const std::vector<Case> cases = {
      {{1, 24, 100, false}, true},  {{1, 25, 100, false}, false}, {{1, 24, 100, true}, false},
      {{1, 0, 100, false}, false},  {{1, 1, 3, false}, false},    {{1, 1, 5, false}, true},
  };
  for (const Case& c : cases) {
    GameSfx::sampleLocalPlayer(c.vitals);
    EXPECT_EQ(gameSfx().hasLoop("low_health"), c.beating) << c.vitals.hp << "/" << c.vitals.maxHp;
  }
  // The heartbeat starts were recorded too and would spoil the exact comparison below.
  backend->played.clear();
  GameSfx::sampleLocalPlayer({3, 100, 100, false});
  EXPECT_EQ(backend->played, (std::vector<std::string>{"player/level_up"})) << "1 to 3 rose";
  // Leaving forgets the last level, so 4 becomes a new starting value and not a rise from 3.
  GameSfx::leaveWorld();
  GameSfx::sampleLocalPlayer({4, 100, 100, false});
  EXPECT_EQ(backend->played.size(), 1u) << "the first sample after leaving is silent";
}

TEST_F(GameSfxEventsTest, TheBossIntroPlaysOncePerBossFightAndAgainForAnotherBoss) {
  // What the hero targets, sample by sample (500 ms apart).
  struct Step {
    std::optional<int64_t> boss;
    bool inCombat;
    int intros;  // boss intros heard so far
  };
  const std::vector<Step> steps = {
      {std::nullopt, true, 0}, {7001, true, 1}, {7001, true, 1}, {std::nullopt, true, 1},
      {7001, true, 1},  // the same fight goes on: the director keeps its boss
      {7002, true, 2}, {std::nullopt, false, 2},
  };
  // The lambda returns this variable by reference capture, so changing it between advances alters
  // what the next poll sees.
  std::optional<GameAudio::PlayerSample> sample = GameAudio::PlayerSample{100, 10, 10, false, std::nullopt};
  GameAudio::enterWorld([&] { return sample; });
  auto intros = [&] {
    int n = 0;
    for (const std::string& id : backend->played) n += id == "monster/boss_intro";
    return n;
  };
  for (const Step& step : steps) {
    sample->bossId = step.boss;
    sample->inCombat = step.inCombat;
    ex.advance(engine::milliseconds(500));
    EXPECT_EQ(intros(), step.intros) << "boss " << step.boss.value_or(0);
  }
  // The last step ended combat. Ten seconds are well past the time the fight is held open, so 7001
  // counts as new although it was fought before.
  ex.advance(engine::milliseconds(10000));  // the fight is over
  sample->bossId = 7001, sample->inCombat = true;
  ex.advance(engine::milliseconds(500));
  EXPECT_EQ(intros(), 3) << "a new fight with the first boss";
  // Left while `sample` is still alive, since the sampler refers to it.
  GameAudio::leaveWorld();
}

TEST(SfxRisingEdge, APresentValueThatDiffersIsAnEdge) {
  SfxRisingEdge<int64_t> edge;
  // An absent value is no edge, but it wipes the remembered one: 5, absent, 5 gives two edges.
  // forget() has the same effect without a sample.
  EXPECT_FALSE(edge.update(std::nullopt));
  EXPECT_TRUE(edge.update(4));
  EXPECT_FALSE(edge.update(4));
  EXPECT_TRUE(edge.update(5));
  EXPECT_FALSE(edge.update(std::nullopt));
  EXPECT_TRUE(edge.update(5)) << "after an absent value";
  edge.forget();
  EXPECT_TRUE(edge.update(5));
}
