// The cellar's quest masters and the Thornqueen in the composed solo world
// over the real bundle: what a player asks of them in the dialogue reaches the
// world, and its answer is what the player sees.

#include "solo_run.h"

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "sim/client_runtime.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/protocol/intent_quest.h"
#include "sim/forge/forge_crafting.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/sylvara_truce.h"
#include "sim/quests/gamble_authority.h"
#include "sim/waygate_authority.h"
#include "components/ui/ingame/ingame_states.h"

using solo_world_test::SoloRun;
using solo_world_test::settledOn;

namespace solo_quest_masters_test {

const HeadlessActor* masterLocalActor(SoloRun& r) { return r.solo().bridge()->world().state().actorState("local"); }

// The hero walks to a quest master and talks to him, as a tap on his figure does.
void talkTo(SoloRun& r, const std::string& npcId) {
  const NpcCatalogEntry* npc = NpcCatalog::byId(npcId);
  ASSERT_TRUE(npc);
  const TileXY approach = npc->approachTile();
  r.session->world->travel().changeFloor(npc->floorId, approach.x, approach.y);
  ASSERT_TRUE(settledOn(r, npc->floorId));
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy(npcId);
  ASSERT_TRUE(proxy);
  proxy->onTapDown();
  ASSERT_TRUE(r.until([&] {
    const HeadlessActor* a = masterLocalActor(r);
    const double* grant = a ? a->npcAccessRemaining.find(npcId) : nullptr;
    return grant && *grant > 0;
  }, 1200)) << "hero at " << r.tile().x << "," << r.tile().y;
}

// The answers are built afresh each time they are asked for: a copy.
std::optional<DialogueChoice> answerOf(const std::string& id) {
  for (const DialogueChoice& a : dialogueOverlayStateManager().choices())
    if (a.id == id) return a;
  return std::nullopt;
}

// Nib's side quest played whole: he hands over the briar token, the
// Thornqueen lowers her thorns for its bearer and opens her parley, and her
// answer completes the errand and swears the truce (no "Move closer to talk.").
TEST(SoloQuestMasters, TheTruceOfThornsEndsWithItsFlagSet) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().questLog.set("qm_nib_a_talking_rat", QuestProgressEntry(boost::json::object{{"completed", true}}));
  talkTo(r, "nib_greywhisker");
  dialogueOverlayStateManager().close();
  r.solo().runtime()->submitIntent(
      makeIntent(AcceptQuestIntent{.actorId = "local", .questId = std::string(SylvaraTruce::kQuestId)}));
  ASSERT_TRUE(r.until([&] { return solo_world_test::bagCount(r.hero(), SylvaraTruce::kTokenItemId) == 1; }, 600))
      << "Nib hands over the briar token";

  const NpcCatalogEntry* queen = NpcCatalog::byId(SylvaraTruce::kNpcId);
  ASSERT_TRUE(queen);
  const TileXY approach = queen->approachTile();
  r.session->world->travel().changeFloor(queen->floorId, approach.x, approach.y);
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  ASSERT_TRUE(r.until([&] { return talk.isOpen() && talk.npcId() == std::optional<std::string>(SylvaraTruce::kNpcId); },
                      2400))
      << "the truce opens her parley; hero at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(talk.node());
  EXPECT_EQ(talk.node()->id, "parley");
  const std::optional<DialogueChoice> truce = answerOf("truce");
  ASSERT_TRUE(truce);
  const size_t bannersBefore = r.solo().banners().size();
  talk.choose(*truce);
  ASSERT_TRUE(r.until([&] { return r.hero().storyFlags.isTrue(SylvaraTruce::kFlag); }, 600))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  for (size_t i = bannersBefore; i < r.solo().banners().size(); ++i)
    EXPECT_NE(r.solo().banners()[i], "Move closer to talk.");
  const HeadlessActor* a = masterLocalActor(r);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->storyFlags.isTrue(SylvaraTruce::kFlag)) << "the world holds the flag too";
  const std::optional<QuestProgress> errand = quest_rules::entryIn(r.hero().questLog, SylvaraTruce::kQuestId);
  ASSERT_TRUE(errand);
  EXPECT_GE(errand->kills, QuestCatalog::questById(SylvaraTruce::kQuestId)->count) << "the errand is done";
  ASSERT_TRUE(talk.node());
  EXPECT_EQ(talk.node()->id, "terms");

  // Back at Nib, the errand's reward carries its rite scroll.
  talk.close();
  talkTo(r, "nib_greywhisker");
  talk.close();
  r.solo().runtime()->submitIntent(
      makeIntent(TurnInQuestIntent{.actorId = "local", .questId = std::string(SylvaraTruce::kQuestId)}));
  const std::vector<int64_t> rites = ForgeCrafting::passiveRecipesForQuest(SylvaraTruce::kQuestId);
  ASSERT_EQ(rites.size(), 1u) << "the bundle ships the truce's rite";
  EXPECT_TRUE(r.until([&] { return solo_world_test::bagCount(r.hero(), rites[0]) == 1; }, 600))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());

  // The hand-in closes the errand in the hero's log and in the world's own
  // record alike, so a second hand-in is refused and pays nothing.
  const std::optional<QuestProgress> closed = quest_rules::entryIn(r.hero().questLog, SylvaraTruce::kQuestId);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->completed);
  EXPECT_FALSE(closed->accepted);
  const QuestProgressEntry* held =
      r.solo().bridge()->world().state().questProgress("local", std::string(SylvaraTruce::kQuestId));
  ASSERT_TRUE(held);
  EXPECT_TRUE(QuestProgress::fromJson(held->object()).completed);
  EXPECT_FALSE(QuestProgress::fromJson(held->object()).accepted);
  r.solo().runtime()->submitIntent(
      makeIntent(TurnInQuestIntent{.actorId = "local", .questId = std::string(SylvaraTruce::kQuestId)}));
  EXPECT_TRUE(r.until(
      [&] { return !r.solo().banners().empty() && r.solo().banners().back() == "You have not accepted this quest."; },
      600));
  EXPECT_EQ(solo_world_test::bagCount(r.hero(), rites[0]), 1);
}

// Grizzle's services are answers of his own dialogue: "unbind" opens the
// occultist's unbinding in his name, "gamble" reaches his table, which
// turns away a hero below its level with its own words.
TEST(SoloQuestMasters, GrizzlesDialogueAsksForHisUnbindingAndHisTable) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().storyFlags.setTrue("story.met_grizzle_ashtooth");
  for (const char* done : {"qm_grizzle_ashes_of_the_flame", "qm_grizzle_who_taught_them_fire", "qm_grizzle_tell_the_captain"})
    r.hero().questLog.set(done, QuestProgressEntry(boost::json::object{{"accepted", true}, {"completed", true}}));
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  talkTo(r, "grizzle_ashtooth");
  ASSERT_TRUE(r.until([&] { return talk.isOpen() && talk.node(); }, 120));
  const std::optional<DialogueChoice> unbind = answerOf("unbind");
  ASSERT_TRUE(unbind) << "node " << talk.node()->id;
  talk.choose(*unbind);
  ASSERT_TRUE(r.until([] { return occultistOverlayStateManager().isOpen(); }, 120))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  EXPECT_TRUE(occultistOverlayStateManager().unbind);
  EXPECT_EQ(occultistOverlayStateManager().title, NpcCatalog::byId("grizzle_ashtooth")->name);
  occultistOverlayStateManager().close();

  talkTo(r, "grizzle_ashtooth");
  ASSERT_TRUE(r.until([&] { return talk.isOpen() && talk.node(); }, 120));
  const std::optional<DialogueChoice> gamble = answerOf("gamble");
  ASSERT_TRUE(gamble);
  const int64_t gold = r.hero().gold;
  talk.choose(*gamble);
  const std::string refused =
      GambleAuthority::rejectMessage("level_required", *GambleAuthority::specFor("grizzle_ashtooth"), 0);
  ASSERT_TRUE(r.until([&] { return !r.solo().banners().empty() && r.solo().banners().back() == refused; }, 120))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  EXPECT_EQ(r.hero().gold, gold) << "a refused roll costs nothing";
}

// Grizzle stands in his own sanctuary, where no one fights: a click on his
// figure, as a player makes it, still talks to him, whether the hero stands
// at his side, walks in from outside his ground, or is still walking there
// when the click comes (the click replaces the walk).
TEST(SoloQuestMasters, AClickOnGrizzleInHisSanctuaryOpensHisDialogue) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().storyFlags.setTrue("story.met_grizzle_ashtooth");
  const NpcCatalogEntry* grizzle = NpcCatalog::byId("grizzle_ashtooth");
  ASSERT_TRUE(grizzle);
  const TileXY side = grizzle->approachTile();
  ASSERT_TRUE(QuestMasterTable::shipped().sanctuaryAt(grizzle->floorId, side.x, side.y)) << "his side is safe ground";
  // Two tiles short of his ground, on the corridor that leads to him.
  const TileXY outside{side.x, side.y - 5};
  ASSERT_FALSE(QuestMasterTable::shipped().sanctuaryAt(grizzle->floorId, outside.x, outside.y));
  struct Case {
    const char* name;
    TileXY from;
    bool walking;
  };
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  for (const Case& c : {Case{"at his side", side, false}, Case{"from outside his ground", outside, false},
                        Case{"while walking in", outside, true}}) {
    SCOPED_TRACE(c.name);
    talk.close();
    r.session->world->travel().changeFloor(grizzle->floorId, c.from.x, c.from.y);
    ASSERT_TRUE(settledOn(r, grizzle->floorId));
    ASSERT_TRUE(r.until([&] { return !r.hero().moving() && r.tile().x == c.from.x && r.tile().y == c.from.y; }));
    NpcPresentationProxy* proxy = r.solo().cityNpcProxy("grizzle_ashtooth");
    ASSERT_TRUE(proxy);
    if (c.walking) {
      r.tapWorld({double(c.from.x) * 16 + 8, double(c.from.y + 2) * 16 + 8});
      ASSERT_TRUE(r.until([&] { return r.hero().moving(); }, 60)) << "the walk toward him begins";
    }
    // On his feet, between his strolls, once the view has followed the
    // hero there: a player clicks where he is drawn.
    r.frames(60);
    ASSERT_TRUE(r.until([&] { return !proxy->moving(); }, 120));
    const engine::gfx::Rect figure = proxy->bodyBox();
    r.tapWorld({proxy->position.x + proxy->size.x / 2, proxy->position.y + proxy->size.y - 8});
    const auto talking = [&] {
      return talk.isOpen() && talk.npcId() == std::optional<std::string>("grizzle_ashtooth");
    };
    ASSERT_TRUE(r.until(talking)) << "hero at " << r.tile().x << "," << r.tile().y << ", Grizzle drawn at "
                                  << figure.left << "," << figure.top << " to " << figure.right << "," << figure.bottom
                                  << "; last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
    EXPECT_TRUE(r.hero().isOnNonPvpGround()) << "he answered on his safe ground";
    EXPECT_TRUE(answerOf("gamble")) << "his table is offered";
  }
}

}  // namespace solo_quest_masters_test
