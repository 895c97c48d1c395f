// The quest board of a giver: what each pane lists and in which order, what
// a contract card says and offers, what accept, hand-in and cancel send and
// leave on the status line, and the panel itself headless at 1280x720
// (picture: build/test/screenshots/quest_board.png).
#include "components/ui/quest/quest_board_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../ingame/ingame_test_support.h"
#include "client/quest/quest_board_world_recorder.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/story_activities.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// Zezavu's board: two main quests of 50 and 20 experience, a side quest of
// 10, her tasks (a kill, a collect, a talk task) and a task of Ulf's; a
// quest of Ulf's that is handed in to Zezavu.
constexpr const char* kQuests = R"({"quests": [
  {"id": "q_late", "title": "Late Work", "objective": "talk", "targetNpcId": "ulf", "board": "quest",
   "giver": "zezavu", "rewardExperience": 50},
  {"id": "q_early", "title": "Early Work", "objective": "talk", "targetNpcId": "ulf", "board": "quest",
   "giver": "zezavu", "rewardExperience": 20},
  {"id": "side_herbs", "title": "Herbs", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 2,
   "board": "side", "giver": "zezavu", "rewardExperience": 10},
  {"id": "t_rats", "title": "Rats", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 5,
   "board": "task", "giver": "zezavu", "repeatable": true, "rewardExperience": 60, "rewardGold": 50},
  {"id": "t_veteran", "title": "Veteran", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 1,
   "board": "task", "giver": "zezavu", "minimumLevel": 6, "rewardExperience": 120, "rewardGold": 50},
  {"id": "t_word", "title": "Word", "objective": "talk", "targetNpcId": "ulf", "board": "task",
   "giver": "zezavu", "rewardExperience": 5},
  {"id": "t_ulf", "title": "Ulf's Own", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 1,
   "board": "task", "giver": "ulf", "rewardExperience": 1},
  {"id": "q_for_zezavu", "title": "Back to Zezavu", "objective": "talk", "targetNpcId": "zezavu", "board": "quest",
   "giver": "ulf", "rewardExperience": 70}
]})";

std::vector<std::string> ids(const std::vector<const QuestBalanceEntry*>& qs) {
  std::vector<std::string> out;
  for (const QuestBalanceEntry* q : qs) out.push_back(q->id);
  return out;
}

QuestLog logWith(std::initializer_list<std::pair<const char*, QuestProgress>> entries) {
  QuestLog log;
  for (const auto& [id, p] : entries) log.set(id, OpaqueJsonObject(p.toJson()));
  return log;
}

// The fixture's quests for one test; the bundle's again after it, as the
// rest of the binary finds them once a world has booted.
struct Catalogue {
  Catalogue() { QuestCatalog::loadFromJsonString(kQuests); }
  ~Catalogue() {
    std::ifstream in(std::filesystem::path(VORTHUNE_BUILD_DIR) / "assets" / "import" / "quests.json");
    QuestCatalog::loadFromJsonString(std::string(std::istreambuf_iterator<char>(in), {}));
  }
};

TEST(QuestBoardPanes, EachPaneListsTheGiversQuestsInBoardOrder) {
  Catalogue c;
  const QuestLog none;
  // Main quests by experience, then side quests; another giver's quest
  // shows here once it is ready to be handed in here.
  EXPECT_EQ(ids(questsForPane(BoardPane::quests, "zezavu", none)),
            (std::vector<std::string>{"q_early", "q_late", "side_herbs"}));
  const QuestLog spoken = logWith({{"q_for_zezavu", QuestProgress{.accepted = true, .kills = 1}}});
  EXPECT_EQ(ids(questsForPane(BoardPane::quests, "zezavu", spoken)),
            (std::vector<std::string>{"q_early", "q_late", "q_for_zezavu", "side_herbs"}));
  // Tasks are the giver's own only.
  EXPECT_EQ(ids(questsForPane(BoardPane::tasks, "zezavu", none)),
            (std::vector<std::string>{"t_word", "t_rats", "t_veteran"}));
  EXPECT_EQ(ids(questsForPane(BoardPane::tasks, "ulf", none)), (std::vector<std::string>{"t_ulf"}));
  EXPECT_TRUE(questsForPane(BoardPane::activities, "zezavu", none).empty());
}

TEST(QuestBoardContracts, StatusActionAndProgressFollowTheLog) {
  Catalogue c;
  const QuestBalanceEntry& rats = *QuestCatalog::questById("t_rats");
  struct Case {
    const char* name;
    std::optional<QuestProgress> entry;
    ZezavuContractStatus status;
    std::string action;
    bool enabled;
    double progress;
  };
  const std::vector<Case> cases{
      {"not taken", std::nullopt, ZezavuContractStatus::available, "Accept", true, 0},
      {"two of five", QuestProgress{.accepted = true, .kills = 2}, ZezavuContractStatus::hunting, "Cancel", true, 0.4},
      {"five of five", QuestProgress{.accepted = true, .kills = 5}, ZezavuContractStatus::ready, "Complete", true, 1},
      {"past the count", QuestProgress{.accepted = true, .kills = 9}, ZezavuContractStatus::ready, "Complete", true, 1},
      {"handed in", QuestProgress{.completed = true}, ZezavuContractStatus::completed, "Completed", false, 0},
  };
  for (const Case& k : cases) {
    QuestBoardPlayer p;
    p.level = 10;
    if (k.entry) p.questLog.set("t_rats", OpaqueJsonObject(k.entry->toJson()));
    const QuestBoardContract card = questBoardContract(rats, &p, nullptr, QuestBoardNames::fromCatalogues());
    EXPECT_EQ(card.status, k.status) << k.name;
    EXPECT_EQ(card.actionLabel(), k.action) << k.name;
    EXPECT_EQ(card.actionEnabled(), k.enabled) << k.name;
    EXPECT_DOUBLE_EQ(card.progress, k.progress) << k.name;
  }
  // Its reward line and tags: a repeatable kill task is no story step.
  const QuestBoardContract card = questBoardContract(rats, nullptr, nullptr, QuestBoardNames::fromCatalogues());
  EXPECT_EQ(card.rewardLabel, "60 XP 50 gold");
  EXPECT_EQ(card.tags, (std::vector<std::string>{"Repeatable"}));
}

TEST(QuestBoardContracts, LocksTagsAndTheStoryMark) {
  Catalogue c;
  const QuestBoardNames& names = QuestBoardNames::fromCatalogues();
  QuestBoardPlayer young;
  young.level = 4;
  const QuestBoardContract veteran = questBoardContract(*QuestCatalog::questById("t_veteran"), &young, nullptr, names);
  EXPECT_FALSE(veteran.canAccept);
  EXPECT_FALSE(veteran.actionEnabled());
  EXPECT_EQ(veteran.lockTooltip(), "Requires level 6");
  EXPECT_EQ(veteran.rewardLabel, "120 XP 50 gold");

  // One task at a time: with one running, another has no lock of its own.
  QuestBoardPlayer busy;
  busy.level = 10;
  busy.questLog = logWith({{"t_rats", QuestProgress{.accepted = true}}});
  const QuestBoardContract word = questBoardContract(*QuestCatalog::questById("t_word"), &busy, nullptr, names);
  EXPECT_FALSE(word.canAccept);
  EXPECT_EQ(word.lockTooltip(), "Cancel the current task first");
  // A talk task is a story step; a side kill nobody needs is optional.
  EXPECT_EQ(word.tags, (std::vector<std::string>{"Story"}));
  const QuestBalanceEntry& herbs = *QuestCatalog::questById("side_herbs");
  EXPECT_EQ(questBoardContract(herbs, &busy, nullptr, names).tags, (std::vector<std::string>{"Optional"}));

  // The story mark goes on the next story quest of the quest board only.
  const QuestBalanceEntry& early = *QuestCatalog::questById("q_early");
  EXPECT_TRUE(questBoardContract(early, &busy, &early, names).isStory);
  EXPECT_FALSE(questBoardContract(herbs, &busy, &herbs, names).isStory);
}

// The board's state with the world's hooks counted.
struct SessionHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  QuestOverlayStateManager& board = questOverlayStateManager();
  Catalogue catalogue;
  QuestBoardPlayer player;
  std::shared_ptr<quest_test::QuestBoardRecorder> world = std::make_shared<quest_test::QuestBoardRecorder>();
  std::vector<std::string>& sent = world->sent;
  int closes = 0;
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  SessionHost() {
    ingametest::resetInGameStates();
    board.clock = [this] { return now; };
    player.level = 10;
    world->read = [this] { return std::optional<QuestBoardPlayer>(player); };
    board.world = world;
  }
  ~SessionHost() {
    board.clock = QuestOverlayStateManager::programNow;
    ingametest::resetInGameStates();
    t.pump();
  }
  QuestBoardSession session() {
    return QuestBoardSession(board, [this] {
      ++closes;
      board.closeBoard();
    });
  }
};

TEST(QuestBoardSession, AcceptCancelAndTheStatusLine) {
  SessionHost h;
  h.board.open("zezavu");
  QuestBoardSession s = h.session();
  s.accept("t_rats");
  EXPECT_EQ(s.message(), "Quest accepted");
  // Refused on the board: nothing is sent.
  h.player.level = 4;
  s.accept("t_veteran");
  EXPECT_EQ(s.message(), "Requires level 6");
  h.player.level = 10;
  h.player.questLog = logWith({{"t_rats", QuestProgress{.accepted = true}}});
  s.accept("t_word");
  EXPECT_EQ(s.message(), "Cancel the current task first");
  s.accept("gone_from_the_catalogue");
  EXPECT_EQ(s.message(), "Cancel the current task first");
  EXPECT_EQ(h.sent, (std::vector<std::string>{"accept t_rats"}));

  s.cancel("t_rats");
  EXPECT_EQ(s.message(), "Quest cancelled");
  EXPECT_EQ(h.closes, 0);  // the board stays open
  s.select(BoardPane::quests);
  EXPECT_EQ(s.message(), std::nullopt);
  EXPECT_EQ(s.pane(), BoardPane::quests);

  s.turnIn("t_rats");
  EXPECT_EQ(h.closes, 1);
  EXPECT_EQ(h.sent.back(), "turn in t_rats");
}

TEST(QuestBoardSession, PaneRequestIsReadOnceAndAHandInRefusalIsABanner) {
  SessionHost h;
  h.board.openWithCooldown("zezavu", 0, "quests");
  EXPECT_EQ(h.session().pane(), BoardPane::quests);
  EXPECT_EQ(h.session().pane(), BoardPane::tasks);

  h.world->turnInRefusal = "Your bag is full.";
  h.session().turnIn("t_rats");
  EXPECT_EQ(gameBannerState().message(), "Your bag is full.");
}

TEST(QuestBoardSession, ActivitiesWaitOutTheCooldownAndSayWhenNoWorldOpensThem) {
  SessionHost h;
  const ZezavuStoryActivity& lair = *ZezavuStoryActivities::byDungeonClassId("revenge_of_the_mouse_king");
  std::vector<std::string> opened;
  h.board.openActivity = [&opened](const std::string& id, int64_t, bool teleport, int64_t gold) {
    opened.push_back(id + (teleport ? " teleport" : "") + " gold " + std::to_string(gold));
    return engine::Future<std::string>::value(opened.size() == 1 ? "" : "Level 4 required");
  };
  h.board.openWithCooldown("zezavu", 30);
  h.session().openActivity(lair);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(h.closes, 0);
  h.board.setCooldownRemaining("zezavu", 0);
  h.session().openActivity(lair);
  EXPECT_EQ(opened, (std::vector<std::string>{"revenge_of_the_mouse_king teleport gold 0"}));
  EXPECT_EQ(h.closes, 1);
  gameBannerState().show("before");
  h.session().openActivity(lair);  // the world's refusal is the banner
  h.t.pump();
  EXPECT_EQ(gameBannerState().message(), "Level 4 required");
  // The character's own start counts as well as the giver's report.
  h.player.activityStarts["zezavu"] = codec::WireTime::fromEpochMs(
      std::chrono::duration_cast<std::chrono::milliseconds>(h.now.time_since_epoch()).count());
  EXPECT_GT(h.session().activityCooldownRemaining(), 0);
  h.session().openActivity(lair);
  EXPECT_EQ(opened.size(), 2u);
  h.player.activityStarts = {};
  EXPECT_EQ(h.session().activityCooldownRemaining(), 0);
  h.board.openActivity = nullptr;
  h.session().openActivity(lair);
  EXPECT_EQ(gameBannerState().message(), "Activity unavailable.");

  // The entry item: named, and missing it keeps the hunt shut.
  const ZezavuStoryActivity& cave = *ZezavuStoryActivities::byDungeonClassId("plague_bat_cave");
  struct LureNames final : QuestBoardNames {
    std::string npc(const std::string& id) const override { return id; }
    std::optional<std::string> item(int64_t) const override { return "Bat Lure"; }
    std::string creature(const std::string& c) const override { return c; }
  } names;
  QuestBoardPlayer p;
  p.held = [](int64_t) { return int64_t(0); };
  EXPECT_FALSE(activityHasEntryItem(cave, &p));
  EXPECT_EQ(activityEntryLabel(cave, &p, names), "Requires 1 Bat Lure in your bag.");
  p.held = [](int64_t id) { return id == 9655 ? int64_t(1) : int64_t(0); };
  EXPECT_EQ(activityEntryLabel(cave, &p, names), "Consumes 1 Bat Lure on start.");
  EXPECT_EQ(activityEntryLabel(lair, &p, names), std::nullopt);
}

// The board counts on the program's clock, as the world that opens and
// refuses the activities does: under a fixed frame step both follow the
// frames, so the board never shows a hunt ready that the world refuses,
// nor one waiting that the world would open.
TEST(QuestBoardSession, TheCooldownCountsOnTheProgramsClock) {
  SessionHost h;
  struct FrameClock {
    FrameClock() { engine::FramePacing::start(60); }
    ~FrameClock() { engine::FramePacing::start(0); }
  } frames;
  QuestOverlayStateManager board;  // on the clock it comes with
  board.world = h.world;
  const QuestBoardSession session(board, [] {});
  // Started 200 s before the frames' first: 1,000 s of the 1,200 are left.
  h.player.activityStarts["zezavu"] =
      codec::WireTime::fromEpochMs(engine::FramePacing::kFixedEpochMicros / 1000 - 200'000);
  EXPECT_NEAR(session.activityCooldownRemaining(), 1000, 1e-3);
  // A giver's report counts down with the frames too.
  board.setCooldownRemaining("ulf", 10);
  for (int i = 0; i < 4 * 60; ++i) engine::FramePacing::advance();
  EXPECT_NEAR(board.cooldownRemainingSeconds("ulf"), 6, 1e-6);
  EXPECT_NEAR(session.activityCooldownRemaining(), 996, 1e-3);
}

// The panel itself over the board's state, with its own close.
struct PanelHost : SessionHost {
  PanelHost() {
    t.mount(ui::stack({ui::positionedFill(questBoardPanel([this] {
                        ++closes;
                        board.closeBoard();
                      }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  ~PanelHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
  }
};

TEST(QuestBoardPanel, TabsCardsAndTheCountdownInPlay) {
  PanelHost h;
  EXPECT_TRUE(h.t.exists(find::text("Zezavu")));
  EXPECT_TRUE(h.t.exists(find::byKey("contract-t_rats")));
  EXPECT_TRUE(h.t.exists(find::text("0 / 5 Rat Scavenger")) || h.t.exists(find::byKey("contract-objective-t_rats")));

  h.t.tap(find::byKey("contract-action-t_rats"));
  h.t.pump();
  EXPECT_EQ(h.sent, (std::vector<std::string>{"accept t_rats"}));
  EXPECT_TRUE(h.t.exists(find::text("Quest accepted")));
  h.t.tap(find::byKey("board-tab-quests"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("board-message")));
  EXPECT_TRUE(h.t.exists(find::byKey("contract-q_early")));
  EXPECT_FALSE(h.t.exists(find::byKey("contract-t_rats")));

  // 30 s of cooldown: every hunt disabled, the line ticks down each second.
  h.player.storyFlags.setTrue("mouse_king_revenge");
  h.board.setCooldownRemaining("zezavu", 30);
  h.t.tap(find::byKey("board-tab-activities"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Next activity in 00:30.")));
  EXPECT_TRUE(h.t.exists(find::byKey("activity-mouse_king_revenge")));
  h.t.tap(find::byKey("activity-open-mouse_king_revenge"));
  EXPECT_EQ(h.closes, 0);
  h.now += std::chrono::seconds(1);
  h.t.pumpFor(engine::milliseconds(1000), engine::milliseconds(250));
  EXPECT_TRUE(h.t.exists(find::text("Next activity in 00:29.")));

  std::filesystem::create_directories(std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots");
  h.t.tap(find::byKey("board-tab-tasks"));
  h.t.pump();
  h.t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "quest_board.png").string());

  // The scrim closes the board.
  h.t.tapAt({8, 700});
  EXPECT_EQ(h.closes, 1);
}

TEST(QuestBoardPanel, ChronicleTabOpensTheGiversArc) {
  PanelHost h;
  h.t.tap(find::byKey("board-tab-chronicle"));
  h.t.pump();
  EXPECT_EQ(h.closes, 1);
  EXPECT_TRUE(chronicleOverlayStateManager().isOpen());
  EXPECT_EQ(chronicleOverlayStateManager().arc, "mainland");
}

}  // namespace
