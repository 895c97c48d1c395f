// A click on a strolling NPC's figure in the composed solo world talks to
// it: standing, setting off on a step, or already on its way to the next
// tile when the click lands, from beside it or from across the square.

#include "solo_run.h"

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/quest/quest_board_panel.h"
#include "sim/protocol/intent_quest.h"

using solo_world_test::SoloRun;

namespace solo_npc_talk_test {

// Waset's hearthwarden with Neferkhet's errand for her taken, as a new
// resident finds her: the errand is what her dialogue opens on.
struct WasetErrand {
  SoloRun r;
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  explicit WasetErrand(TileXY from) : r(start(from)) {}
  static WorldSaveStart start(TileXY from) {
    WorldSaveStart save;
    save.floorId = 200;
    save.tile = from;
    save.name = "Ramose";
    return save;
  }
  NpcPresentationProxy& npc(const char* id) {
    NpcPresentationProxy* p = r.solo().cityNpcProxy(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
  }
  static Vector2 middle(const engine::gfx::Rect& box) {
    return {box.left + box.width() / 2, box.top + box.height() / 2};
  }
  // Neferkhet's board, by a click on her and her first answer.
  bool takeTheErrand() {
    r.hero().storyFlags.setTrue("residence.kemet");
    r.tapWorld(middle(npc("neferkhet").bodyBox()));
    QuestOverlayStateManager& board = questOverlayStateManager();
    const bool open = r.until([&] {
      if (talk.isOpen())
        for (const DialogueChoice& a : talk.choices())
          if (a.action == DialogueAction::quests || a.action == DialogueAction::open) {
            talk.choose(a);
            break;
          }
      return board.isOpen();
    });
    if (!open) return false;
    QuestBoardSession(board, [&board] { board.closeBoard(); }).accept("kemet_river_word");
    board.closeBoard();
    return r.until([&] { return quest_rules::entryIn(r.hero().questLog, "kemet_river_word").has_value(); });
  }
  bool talkingOnTheErrand() const {
    return talk.isOpen() && talk.npcId() == std::optional<std::string>("registrar_waset") && talk.node() &&
           talk.node()->id == "errand";
  }
};

TEST(SoloNpcTalk, AClickOnTheStrollingHearthwardensFigureOpensHerErrand) {
  enum class Aim { standing, settingOff, aheadOfHer };
  struct Case {
    const char* name;
    Aim aim;
    TileXY heroAt;  // where the hero stands before the click
  };
  WasetErrand w({97, 101});
  if (!w.r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(w.takeTheErrand());
  SoloRun& r = w.r;
  for (const Case& c : {Case{"standing, two tiles off", Aim::standing, {107, 99}},
                        Case{"setting off, beside her", Aim::settingOff, {104, 99}},
                        Case{"on her way, clicked where she steps to", Aim::aheadOfHer, {107, 99}},
                        Case{"setting off, from across the square", Aim::settingOff, {97, 101}}}) {
    SCOPED_TRACE(c.name);
    w.talk.close();
    r.tapWorld({double(c.heroAt.x) * 16 + 8, double(c.heroAt.y) * 16 + 8});
    ASSERT_TRUE(r.until([&] { return !r.hero().moving() && r.tile().x == c.heroAt.x && r.tile().y == c.heroAt.y; }));
    NpcPresentationProxy& ipy = w.npc("registrar_waset");
    const auto justSetOff = [&] {
      const Vector2 from = ipy.gridPosition.absPos();
      return ipy.moving() && ipy.reservedDestination() && std::abs(ipy.position.x - from.x) < 2 &&
             std::abs(ipy.position.y - from.y) < 2;
    };
    Vector2 at;
    if (c.aim == Aim::standing) {
      ASSERT_TRUE(r.until([&] { return !ipy.moving(); }, 3600));
      at = WasetErrand::middle(ipy.bodyBox());
    } else {
      ASSERT_TRUE(r.until(justSetOff, 3600)) << "her stroll never took a step";
      // What the player sees and aims at; the click lands a third of a
      // second later, when she is well on her way.
      const GridPosition ahead = *ipy.reservedDestination();
      at = c.aim == Aim::settingOff ? WasetErrand::middle(ipy.bodyBox())
                                    : Vector2{ahead.absPos().x + 8, ahead.absPos().y + 8};
      r.frames(20);
    }
    const size_t from = r.intents.size();
    r.tapWorld(at);
    ASSERT_TRUE(r.until([&] { return w.talkingOnTheErrand(); }, 1200))
        << "hero at " << r.tile().x << "," << r.tile().y << ", she at " << ipy.gridPosition.x() << ","
        << ipy.gridPosition.y() << ", talks asked " << r.sent<InteractNpcIntent>(from).size();
  }
}

}  // namespace solo_npc_talk_test
