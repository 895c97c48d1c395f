// The hero's hooks and the bag's answers as the solo world and its controls
// wire them, played over the real bundle: a death is written at once, a
// stealth's cooldown starts when it ends, a potion waits out an arena match,
// a heartborn chart is read from the bag and seasonal spawn nodes follow the
// calendar, and a held light spell keeps quiet in the darkness.
#include "solo_run.h"

#include "components/game/spells/spell_cooldowns.h"
#include "components/game/player/character_spells.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/shell_services.h"
#include "core/codec/wire_time.h"
#include "sim/quests/quest_import.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"

namespace solo_hero_hooks_test {
using namespace solo_world_test;

// The world with its controls mounted, as the game screen plays it.
class SoloHeroControls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_TRUE(r.solo().bootstrapped());
    controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
  }
  void TearDown() override {
    controls.reset();
    potionCooldown() = ItemCooldown{};
    arenaTimerState().clear();
  }
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
};

TEST(SoloHeroHooks, ADeathIsWrittenAtTheNextWorldStep) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  r.frames(2);
  const int64_t before = r.solo().saves();
  r.hero().beginDeath(&r.hero());
  r.frames(2);
  EXPECT_EQ(r.solo().saves(), before + 1) << "the death's cost is stored at once";
  r.frames(30);
  EXPECT_EQ(r.solo().saves(), before + 1) << "once: the autosave keeps its own pace";
}

// Stalk's and night dash's cooldowns run from the moment the stealth ends,
// never while it lasts.
TEST(SoloHeroHooks, AStealthsCooldownStartsWhenItEnds) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  Character& hero = r.hero();
  const SpellUi& ui = r.solo().spells()->spellUi();
  struct Case {
    const char* name;
    int64_t spellId;
    std::function<void()> start, end;
  };
  const Case cases[] = {
      {"stalk", spell_ids::kStalk, [&] { hero.applyStalk(); }, [&] { hero.clearStalk(); }},
      {"night dash", spell_ids::kNightDash, [&] { hero.applyNightDash(0.5); }, [&] { r.frames(45); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Spells::def(c.spellId)) << "the bundle's spells name it";
    Spells::resetAllCooldowns(ui);
    c.start();
    EXPECT_FALSE(Spells::isOnCooldown(c.spellId)) << "not while it lasts";
    c.end();
    EXPECT_TRUE(Spells::isOnCooldown(c.spellId)) << "from the moment it ends";
  }
  Spells::resetAllCooldowns(ui);
}

TEST_F(SoloHeroControls, APotionWaitsOutAnArenaMatch) {
  Character& hero = r.hero();
  constexpr int64_t kHealthPotion = 289;
  ItemFactory::Options two;
  two.count = 2;
  hero.inventory.addItem(ItemFactory::create(kHealthPotion, false, two));
  hero.hitPoints = hero.maxHitPoints / 4;
  arenaTimerState().start(60);
  r.key('r', true);
  r.frames(10);
  r.key('r', false);
  EXPECT_EQ(bagCount(hero, kHealthPotion), 2) << "no potion in a running match";
  EXPECT_EQ(gameBannerState().message(), "Potions cannot be used in the arena");
  arenaTimerState().clear();
  r.key('r', true);
  r.frames(1);
  r.key('r', false);
  EXPECT_TRUE(r.until([&] { return bagCount(hero, kHealthPotion) == 1; }, 30)) << "the match is over: it drinks";
}

// In the Zorer Iziru darkness a held slot does not try a light spell (no
// banner every beat); a tap on it still says why it fails.
TEST_F(SoloHeroControls, AHeldLightSpellStaysQuietInTheDarkness) {
  constexpr int64_t kDarkFloor = 104;
  const DungeonFloor* dark = DungeonFloors::byId(kDarkFloor);
  ASSERT_TRUE(dark) << "the bundle has the Zorer Iziru floor";
  r.session->world->travel().changeFloor(kDarkFloor, dark->startX, dark->startY).onComplete([] {});
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == kDarkFloor && !r.session->world->floorChangeInFlight(); },
                      2400));
  ActionBarState& bar = actionBarState();
  bar.bindItem(spell_ids::kWeakLight, 2);
  const std::string kDarkness = "Light spells do not work in the Zorer Iziru darkness.";
  auto told = [&] {
    const auto& b = r.solo().banners();
    return std::count(b.begin(), b.end(), kDarkness) + (gameBannerState().message() == kDarkness ? 1 : 0);
  };
  const auto before = told();
  EXPECT_FALSE(bar.autoCastSlot(2));
  EXPECT_EQ(told(), before) << "a held slot refuses silently";
  EXPECT_FALSE(bar.activateSlot(2));
  EXPECT_GT(told(), before) << "a tap says why";
}

// A chart of the heartborn catalogue is read, not equipped, when used from
// the bag: the world is asked to read it.
TEST_F(SoloHeroControls, AHeartbornChartIsReadFromTheBag) {
  constexpr int64_t kChart = 8536;
  struct RestoreLore {
    std::string shipped;
    ~RestoreLore() { LoreCatalog::loadFromJsonString(shipped); }
  } restore{map_scene::readText(*map_scene::bundleRoot(), QuestImport::lorePath)};
  LoreCatalog::loadFromJsonString(
      R"({"heartborn":[{"classId":"ember_heart","ordinal":1,"name":"Ember Heart","chartItemId":8536}],"lore":[]})");
  ASSERT_TRUE(HeartbornCatalog::isChartItem(kChart));
  Character& hero = r.hero();
  hero.inventory.addItem(ItemFactory::create(kChart, false, {}));
  int64_t at = -1;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == kChart) at = int64_t(i);
  ASSERT_GE(at, 0);
  const size_t from = r.intents.size();
  EXPECT_TRUE(equipmentStateManager().useInventoryItem(at));
  const auto read = r.sent<ReadChartIntent>(from);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].itemClassId, kChart);
}

// A spawn node of a seasonal event holds its monster only in that season.
TEST(SoloHeroHooks, ASeasonalSpawnNodeFollowsTheCalendar) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.until([&] { return !r.liveMonsters().empty(); }, 120)) << "the start floor is populated";
  const int64_t creatureId = r.liveMonsters().front()->creatureId;
  struct RestoreClock {
    ~RestoreClock() { SeasonalEvents::setClock(nullptr); }
  } restore;
  HeadlessDungeonState& w = r.solo().bridge()->world().state();
  constexpr int64_t kFloor = 9001;
  MapSpawnNode node;
  node.x = 1;
  node.y = 1;
  node.creatureId = creatureId;
  node.event = "lantern_night";
  auto on = [](const char* date) {
    const auto when = codec::parseWireTime(date);
    SeasonalEvents::setClock([when] { return *when; });
  };
  auto count = [](const SimEvents& events, SimEventKind kind) {
    return std::count_if(events.begin(), events.end(), [kind](const SimEventPtr& e) { return e->kind() == kind; });
  };
  on("2026-12-01T12:00:00Z");
  w.setSpawnNodes(kFloor, {node});
  EXPECT_EQ(count(w.tickSpawnNodes(0.05), EntitySnapshotEvent::kKind), 0) << "out of season it waits";
  on("2026-10-30T12:00:00Z");
  EXPECT_EQ(count(w.tickSpawnNodes(60), EntitySnapshotEvent::kKind), 1) << "the season came: it spawns";
  on("2026-11-08T12:00:00Z");
  EXPECT_EQ(count(w.tickSpawnNodes(60), EntityDespawnedEvent::kKind), 1) << "the season went: it goes";
}

// The hero's own quest road in the composed world (the board's way while no
// simulation answers): a handed-in task pays and its card names the giver
// as the board does.
TEST(SoloHeroHooks, TheHerosOwnQuestRoadShowsTheCardOfTheWorld) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  questCompleteState().dismiss();
  Character& hero = r.hero();
  const int64_t gold = hero.gold;
  hero.questLog.set("first_blood_rats", OpaqueJsonObject(QuestProgress{.accepted = true, .kills = 5}.toJson()));
  EXPECT_EQ(hero.turnInQuest("first_blood_rats"), std::nullopt);
  EXPECT_EQ(hero.gold, gold + 50);
  ASSERT_TRUE(questCompleteState().reward());
  EXPECT_EQ(questCompleteState().reward()->questTitle, "Rats in the Grass");
  EXPECT_EQ(questCompleteState().reward()->giverName, "Zezavu");
  questCompleteState().dismiss();
}

}  // namespace solo_hero_hooks_test
