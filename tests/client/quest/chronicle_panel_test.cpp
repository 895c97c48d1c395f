// The chronicle: which arc a selection shows, the descent map's labels, the
// open and select rules of its state, and the panel headless at 1280x720
// over the bundle's quests and lore (picture: build/test/screenshots/chronicle.png).
#include "components/ui/chronicle/chronicle_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../ingame/ingame_test_support.h"
#include "client/quest/quest_board_world_recorder.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/quest/quest_board_state.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in one go. A path that cannot be opened yields an empty string rather than
// an error, so a missing import first shows up in whatever parses the text.
std::string bundleFile(const char* name) {
  std::ifstream in(fs::path(VORTHUNE_BUILD_DIR) / "assets" / "import" / name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ChronicleRules, ShownArcGateValueAndLabelWidths) {
  Chronicle c;
  c.landArcs = {ChronicleArc{.id = "mainland"}, ChronicleArc{.id = "kemet"}, ChronicleArc{.id = "niflheim"}};
  c.vyreArc.id = "vyre";
  c.heartbornArc.id = "heartborn";
  // Compared by address: the result points into c itself, so it is good only while c lives and
  // landArcs is not resized. An unknown id gives landArcs[0], here mainland.
  EXPECT_EQ(chronicleShownArc(c, "kemet"), &c.landArcs[1]);
  EXPECT_EQ(chronicleShownArc(c, "vyre"), &c.vyreArc);
  EXPECT_EQ(chronicleShownArc(c, "nowhere"), &c.landArcs[0]);
  // The hunt not begun: "heartborn" falls back to the first land.
  EXPECT_EQ(chronicleShownArc(c, "heartborn"), &c.landArcs[0]);
  // One slain is enough: the id that fell back before now finds its own arc.
  c.slainCount = 1;
  EXPECT_EQ(chronicleShownArc(c, "heartborn"), &c.heartbornArc);

  EXPECT_EQ(chronicleGateValue(c.vyreArc), "sealed");
  c.vyreArc.total = 3;
  c.vyreArc.done = 1;
  EXPECT_EQ(chronicleGateValue(c.vyreArc), "1 / 3");
  // An arc with nothing filled in has progress 0. A bare done / total would risk 0 / 0, and NaN
  // fails this comparison.
  EXPECT_DOUBLE_EQ(chronicleArcProgress(ChronicleArc{}), 0);

  const DescentLabelWidths w = descentLabelWidths(600);
  EXPECT_DOUBLE_EQ(w.land, 120);
  EXPECT_DOUBLE_EQ(w.gate, 140);
  EXPECT_DOUBLE_EQ(w.heartborn, 130);
  EXPECT_EQ(chronicleLandName("mainland"), "Vyre Watch");
  EXPECT_EQ(chronicleLandName("elsewhere"), "elsewhere");
  EXPECT_EQ(chronicleCountLine(ChronicleArc{.subtitle = "Zezavu", .total = 4, .done = 1}),
            "Told by Zezavu \u00B7 1 of 4 chapters");
}

TEST(ChronicleState, ReopeningKeepsTheArcAndOnlyChangesNotify) {
  engine::testing::Tester t{ui::Size{1280, 720}};
  ingametest::resetInGameStates();
  ChronicleOverlayState& s = chronicleOverlayStateManager();
  int told = 0;
  // The state outlives this test and the lambda refers to the local told, so the id is kept and
  // the listener removed before the test returns.
  const auto id = s.addListener([&told] { ++told; });
  s.openOnArc("kemet");
  s.close();
  s.openWithoutArc();
  EXPECT_EQ(s.arc, "kemet");
  // Opening and closing may have notified already; from zero, the counts below belong to select
  // alone: none for the arc already shown, one for another.
  told = 0;
  s.select("kemet");
  EXPECT_EQ(told, 0);
  s.select("niflheim");
  EXPECT_EQ(told, 1);
  s.removeListener(id);
  ingametest::resetInGameStates();
}

// The bundle's quests and lore, as a booted world has them.
struct ChronicleHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  StoryFlags flags;
  std::shared_ptr<quest_test::QuestBoardRecorder> world = std::make_shared<quest_test::QuestBoardRecorder>();
  int closes = 0;
  // Order matters: the reset comes first so that it cannot undo what follows, and the catalogues,
  // the world and the open arc are in place before mount, so the first pumped frame already has
  // them.
  ChronicleHost() {
    ingametest::resetInGameStates();
    QuestCatalog::loadFromJsonString(bundleFile("quests.json"));
    LoreCatalog::loadFromJsonString(bundleFile("lore.json"));
    flags.setTrue("lore.ritual_site");
    world->read = [this] {
      QuestBoardPlayer p;
      p.storyFlags = flags;
      return std::optional<QuestBoardPlayer>(p);
    };
    questOverlayStateManager().world = world;
    chronicleOverlayStateManager().openOnArc("mainland");
    t.mount(ui::stack({ui::positionedFill(chroniclePanel([this] {
                        ++closes;
                        chronicleOverlayStateManager().close();
                      }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  // The small empty box replaces the panel while the members its close callback uses still exist;
  // only then are the shared states reset.
  ~ChronicleHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
  }
};

TEST(ChroniclePanel, MapSwitchesTheArcAndALoreChipClosesFirst) {
  ChronicleHost h;
  EXPECT_TRUE(h.t.exists(find::byKey("chronicle-arc-mainland")));
  EXPECT_FALSE(h.t.exists(find::byKey("chronicle-arc-heartborn")));
  fs::create_directories(fs::path(VORTHUNE_BUILD_DIR) / "screenshots");
  h.t.screenshot((fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / "chronicle.png").string());

  h.t.tap(find::byKey("chronicle-arc-vyre"));
  h.t.pump();
  EXPECT_EQ(chronicleOverlayStateManager().arc, "vyre");
  // The expected count and title come from the loaded catalogue with an empty log, like the
  // recorder's player, so they follow the bundle instead of fixed numbers.
  QuestLog none;
  const Chronicle c = Chronicle::build(StoryContext{nullptr, &none, 1});
  // The game font draws the middle dot as a dash: the count alone is compared.
  EXPECT_TRUE(h.t.textOf(find::byKey("chronicle-count"))
                  .ends_with(std::to_string(c.vyreArc.done) + " of " + std::to_string(c.vyreArc.total) + " chapters"));
  EXPECT_TRUE(h.t.exists(find::text(c.vyreArc.title)));

  h.t.tap(find::byKey("chronicle-arc-mainland"));
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("chronicle-lore-ritual_site")));
  h.t.tap(find::byKey("chronicle-lore-ritual_site"));
  EXPECT_EQ(h.closes, 1);
  EXPECT_FALSE(chronicleOverlayStateManager().isOpen());
  // ASSERT because the next line dereferences the optional: without a page the test must stop
  // here.
  ASSERT_TRUE(dialogueOverlayStateManager().lorePage().has_value());
  EXPECT_EQ(dialogueOverlayStateManager().lorePage()->id, "ritual_site");
}

}  // namespace
