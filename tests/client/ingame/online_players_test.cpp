// The online players' chip and list: the rows from the last snapshot (the
// local player among them, sorted without case, blank names "Adventurer",
// the visible players when the roster is empty) and the list headless at
// 1280x720 opened from its chip.
#include "components/ui/ingame/online_players.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "components/game/progress_display.h"
#include "client/dialogue/dialogue_world_recorder.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "ingame_test_support.h"
#include "net/client/sim_session.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// The object is returned by value, so it outlives the parsed temporary. A literal that does not
// parse, or whose top level is no object, throws and so fails the test that holds it.
boost::json::object player(const char* json) { return boost::json::parse(json).as_object(); }

TEST(OnlinePlayers, RowsSortWithoutCaseAndFillWhatIsMissing) {
  // No snapshot means no actor to read a level from, so the row takes the level passed in, 4.
  EXPECT_EQ(onlinePlayerRows(std::nullopt, "Mira", 4), (std::vector<OnlinePlayerRow>{{"Mira", 4}}))
      << "without a snapshot the local player alone";
  SimWorldSnapshot s;
  s.actor = player(R"({"level": 12})");
  s.onlinePlayers = {player(R"({"name": "zed", "level": 3, "accountId": "acc-1"})"),
                     player(R"({"name": "  ", "level": 2})"), player(R"({"name": "Bryn"})")};
  // This player must not appear in the first list below, because the roster is not empty.
  s.players = {player(R"({"name": "Visible Only", "level": 9})")};
  // The two spaces count as a blank name, and Bryn without a level reads as level 1. Mira is not
  // in the roster but gets a row, with level 12 from the snapshot's actor rather than the 4 passed
  // in.
  EXPECT_EQ(onlinePlayerRows(s, "Mira", 4), (std::vector<OnlinePlayerRow>{
                                                 {"Adventurer", 2}, {"Bryn", 1}, {"Mira", 12}, {"zed", 3}}));
  s.onlinePlayers.clear();
  EXPECT_EQ(onlinePlayerRows(s, "Mira", 4), (std::vector<OnlinePlayerRow>{{"Mira", 12}, {"Visible Only", 9}}))
      << "an empty roster falls back to the visible players";
}

// A roster entry's look: its appearance, armour and weapon; an entry whose
// appearance is missing or does not read has none, and the local row
// carries the hero's own look.
TEST(OnlinePlayers, RowsCarryTheLooksTheRosterGives) {
  SimWorldSnapshot s;
  s.onlinePlayers = {
      player(
          R"({"name": "Ann", "appearance": {"bodyId": "warrior"}, "armorLayers": "chest=light:3", "weaponItemId": 8700})"),
      player(R"({"name": "Bo", "appearance": {"bodyId": 5}})"),
      player(R"({"name": "Cy", "appearance": "warrior", "armorLayers": 7})"),
  };
  // The hero's weapon id differs from Ann's 8700, so a look taken from the wrong row would show in
  // the last check.
  OnlinePlayerLook mine;
  mine.weaponItemId = 8701;
  // The rows come back sorted as Ann, Bo, Cy, Mira, which is why the checks below can use fixed
  // indexes.
  const std::vector<OnlinePlayerRow> rows = onlinePlayerRows(s, "Mira", 4, mine);
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_TRUE(rows[0].look);
  EXPECT_EQ(rows[0].look->appearance.bodyId, "warrior");
  ASSERT_TRUE(rows[0].look->armor);
  // Both sides go through the wire form, so the check compares what the armour means rather than
  // how the roster wrote it.
  EXPECT_EQ(rows[0].look->armor->wireId(), items::ArmorLayerSet::parse("chest=light:3").wireId());
  EXPECT_EQ(rows[0].look->weaponItemId, std::optional<int64_t>(8700));
  EXPECT_FALSE(rows[1].look) << "an appearance that does not read";
  EXPECT_FALSE(rows[2].look) << "an appearance that is no object";
  EXPECT_EQ(rows[3].name, "Mira");
  EXPECT_EQ(rows[3].look, std::optional<OnlinePlayerLook>(mine));
}

TEST(OnlinePlayers, TheChipOpensTheListAndOnlyOthersGetAMessageButton) {
  engine::testing::Tester t{ui::Size{1280, 720}};
  ingametest::resetInGameStates();
  auto named = std::make_shared<dialogue_test::DialogueRecorder>();
  // The hero's name comes from the dialogue world and is written "Mira", while the roster has
  // "MIRA". The two must count as one person when message buttons are given out.
  named->name = "Mira";
  dialogueOverlayStateManager().world = named;
  SimWorldSnapshot s;
  s.onlinePlayers = {player(R"({"name": "MIRA", "level": 5})"), player(R"({"name": "Bryn", "level": 7})")};
  simSession().lastSnapshot = s;
  t.mount(ui::stack({ui::positioned({1000, 20, NAN, NAN, NAN, NAN}, onlinePlayersButton()),
                     ui::positionedFill(onlinePlayersLayer())},
                    {ui::Alignment::topLeft(), ui::StackFit::expand}));
  t.pump();
  // The roster has two entries but the chip says 3: the local "Mira" gets a row of its own beside
  // "MIRA" and "Bryn".
  EXPECT_EQ(t.textOf(find::byKey("online-players-chip")), "3");
  EXPECT_FALSE(t.exists(find::byKey("online-players-list")));
  t.tap(find::byKey("online-players-chip"));
  t.pump();
  ASSERT_TRUE(t.exists(find::byKey("online-players-list")));
  EXPECT_TRUE(t.exists(find::text("Players online: 3")));
  EXPECT_TRUE(t.exists(find::byKey("online-players-message-Bryn")));
  EXPECT_FALSE(t.exists(find::byKey("online-players-message-MIRA"))) << "the local name in another case";
  EXPECT_FALSE(t.exists(find::byKey("online-players-message-Mira")));
  // The hero's own row follows its level while the list is open.
  const int64_t level = playerProgress().level(), experience = playerProgress().experience();
  EXPECT_TRUE(t.exists(find::text("Lv " + std::to_string(level))));
  // The stored snapshot stays untouched here, so the new text can come only from the list
  // listening to the progress itself.
  playerProgress().set(level + 8, experience);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Lv " + std::to_string(level + 8))))
      << "a level up rebuilds the list without a new snapshot";
  // The progress is shared by the whole process, so the old level goes back for later tests.
  playerProgress().set(level, experience);
  t.pump();
  // One tap does two things: it closes the list and makes Bryn the active private chat.
  t.tap(find::byKey("online-players-message-Bryn"));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("online-players-list")));
  EXPECT_EQ(chatState().activePrivateDisplayName(), "Bryn");

  // The empty box takes the chip and the list out of the tree before the shared state they read is
  // cleared below.
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  simSession().lastSnapshot.reset();
  dialogueOverlayStateManager().world = nullptr;
  chatState().closePrivateChat("Bryn");
  ingametest::resetInGameStates();
}

}  // namespace
