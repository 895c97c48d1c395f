// The quest masters below and beyond the cellars in the composed solo world
// over the real bundle: the hero walks down a stair from a shipped floor to a
// master's own floor, is met, trusted and sworn there; a keeper's gate stays
// shut until its chapter is turned in. Pictures in
// build/screenshots/solo_far_master_*.png.

#include "solo_run.h"

#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "imports/creature_balance.h"
#include "imports/floor_catalog_load.h"
#include "sim/client_runtime.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/passage_catalog.h"
#include "sim/quests/quest_master_ranks.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/waygate_authority.h"
#include "sim/world/headless_dungeon_state.h"

using solo_world_test::settledOn;
using solo_world_test::SoloRun;

namespace solo_far_masters_test {

// Clicks the hero along a planned route, a few tiles a click, as a player
// does; true once within `near` of the goal or when a stair took the hero.
bool walkTo(SoloRun& r, TileXY goal, int near = 0, int frames = 6000) {
  const int64_t floor = r.solo().floorId();
  for (int spent = 0; spent < frames;) {
    if (r.solo().floorId() != floor || r.session->world->floorChangeInFlight()) return true;
    const TileXY at = r.tile();
    if (std::max(std::abs(at.x - goal.x), std::abs(at.y - goal.y)) <= near) return true;
    TileXY step = goal;
    if (std::max(std::abs(at.x - goal.x), std::abs(at.y - goal.y)) > 3) {
      PathFinder planner(r.solo().worldManager()->getObstaclesLayer());
      PathFinder::Options o;
      o.maxExpansions = 400000;
      o.pathLimit = 100000;
      const PathFindResult found = planner.findPathResult(at.x, at.y, goal.x, goal.y, nullptr, 10, 14, o);
      if (found.path.empty()) return false;
      const auto& ahead = found.path[std::min<size_t>(found.path.size() - 1, 4)];
      step = {ahead.x(), ahead.y()};
    }
    r.tapWorld({double(step.x) * 16 + 8, double(step.y) * 16 + 8});
    for (int i = 0; i < 90 && spent < frames; ++i, ++spent) {
      r.frames(1);
      if (r.solo().floorId() != floor) return true;
      if (r.tile() == step || (!r.hero().moving() && i > 6)) break;
    }
  }
  return false;
}

// A quest handed in before the test begins.
QuestProgressEntry completed() { return QuestProgressEntry(boost::json::object{{"completed", true}}); }

std::optional<QuestProgress> entry(SoloRun& r, const std::string& id) {
  return quest_rules::entryIn(r.hero().questLog, id);
}

// Walks up to the NPC's figure and taps it: its dialogue opens and the world
// grants the talk that its board and answers need.
void talkTo(SoloRun& r, const std::string& npcId) {
  const NpcCatalogEntry* npc = NpcCatalog::byId(npcId);
  ASSERT_TRUE(npc);
  ASSERT_TRUE(walkTo(r, npc->approachTile(), 1)) << "hero at " << r.tile().x << "," << r.tile().y;
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy(npcId);
  ASSERT_TRUE(proxy) << npcId << " stands on floor " << r.solo().floorId();
  proxy->onTapDown();
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  ASSERT_TRUE(r.until([&] { return talk.isOpen() && talk.node(); }, 1200)) << npcId;
}

// Takes a quest from the master, as its board does.
void accept(SoloRun& r, const std::string& npcId, const std::string& id) {
  talkTo(r, npcId);
  dialogueOverlayStateManager().close();
  r.solo().runtime()->submitIntent(makeIntent(AcceptQuestIntent{.actorId = "local", .questId = id}));
  ASSERT_TRUE(r.until([&] { return entry(r, id) && entry(r, id)->accepted; }, 600))
      << id << "; last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
}

void turnIn(SoloRun& r, const std::string& id) {
  r.solo().runtime()->submitIntent(makeIntent(TurnInQuestIntent{.actorId = "local", .questId = id}));
  ASSERT_TRUE(r.until([&] { return entry(r, id) && entry(r, id)->completed; }, 600))
      << id << "; last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
}

// Talks to the NPC and answers its errand for the quest.
void answerErrand(SoloRun& r, const std::string& npcId, const std::string& questId) {
  talkTo(r, npcId);
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  EXPECT_EQ(talk.node()->id, "errand_" + questId.substr(3));
  std::optional<DialogueChoice> deliver;
  for (const DialogueChoice& a : talk.choices())
    if (a.id == "deliver") deliver = a;
  ASSERT_TRUE(deliver);
  talk.choose(*deliver);
  const int64_t count = QuestCatalog::questById(questId)->count;
  ASSERT_TRUE(r.until([&] { return entry(r, questId) && entry(r, questId)->kills >= count; }, 600)) << questId;
  talk.close();
}

bool insideArea(const PassageEntry& p, int64_t x, int64_t y) {
  return x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1;
}

QuestMasterRank rankWith(SoloRun& r, const std::string& npcId) {
  const QuestMasterEntry* m = QuestMasterTable::shipped().byNpcId(npcId);
  return QuestMasterRanks::of(*m, r.hero().questLog,
                              [&](const std::string& f) { return r.hero().storyFlags.isTrue(f); });
}

// From the cellars down the new stair to the Survey Tunnels: Wren's intro
// is taken and answered at her, her contracts done, and her oath carried one
// stair further down to Maelis and handed in back at Wren.
TEST(SoloFarMasters, TheHeroWalksDownToWrenIsMetAndSwornToHer) {
  // Seasoned enough for the cellars' roaming hunters on the way down.
  WorldSaveStart seasoned;
  seasoned.experience = CharacterProgress::experienceForLevel(40);
  SoloRun r(seasoned);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().questLog.set("qm_grizzle_tell_the_captain", completed());
  const DungeonFloor* cellar = FloorCatalogLoad::byId(-1);
  ASSERT_TRUE(cellar);
  const DungeonStair* down = nullptr;
  for (const DungeonStair& s : cellar->stairs)
    if (s.toFloor == -2) down = &s;
  ASSERT_TRUE(down) << "a stair of the cellars leads to the Survey Tunnels";
  r.session->world->travel().changeFloor(-1, 97, 99);
  ASSERT_TRUE(settledOn(r, -1));
  ASSERT_TRUE(walkTo(r, {down->x, down->y})) << "hero at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(settledOn(r, -2)) << "the stair took the hero down";
  r.frames(30);
  r.shot("solo_far_master_survey_tunnels");

  EXPECT_EQ(rankWith(r, "wren_halloway"), QuestMasterRank::stranger);
  const NpcCatalogEntry* wren = NpcCatalog::byId("wren_halloway");
  accept(r, "wren_halloway", "qm_wren_the_second_survey");
  answerErrand(r, "wren_halloway", "qm_wren_the_second_survey");
  talkTo(r, "wren_halloway");
  dialogueOverlayStateManager().close();
  turnIn(r, "qm_wren_the_second_survey");
  EXPECT_EQ(rankWith(r, "wren_halloway"), QuestMasterRank::met);
  // Her greeting now: her board, her cache, farewell.
  talkTo(r, "wren_halloway");
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  EXPECT_EQ(talk.node()->id, "greet");
  std::vector<std::string> answers;
  for (const DialogueChoice& a : talk.choices()) answers.push_back(a.id);
  EXPECT_EQ(answers, (std::vector<std::string>{"board", "cache", "bye"}));
  r.shot("solo_far_master_wren");
  talk.close();

  // Her two contracts are hunts; the hunting rules have their own tests.
  for (const char* done : {"qm_wren_brannocs_margins", "qm_wren_ink_and_silk"})
    r.hero().questLog.set(done, completed());
  EXPECT_EQ(rankWith(r, "wren_halloway"), QuestMasterRank::trusted);
  accept(r, "wren_halloway", "qm_wren_newer_than_eleven_winters");
  const DungeonFloor* tunnels = FloorCatalogLoad::byId(-2);
  ASSERT_TRUE(tunnels);
  const DungeonStair* deeper = nullptr;
  for (const DungeonStair& s : tunnels->stairs)
    if (s.toFloor == -3) deeper = &s;
  ASSERT_TRUE(deeper);
  ASSERT_TRUE(walkTo(r, {deeper->x, deeper->y})) << "hero at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(settledOn(r, -3)) << "the next stair leads to the Drowned Cellars";
  answerErrand(r, "maelis_of_the_tide", "qm_wren_newer_than_eleven_winters");
  r.shot("solo_far_master_maelis");

  // Back at Wren the oath is handed in, and she counts the hero sworn.
  r.session->world->travel().changeFloor(-2, wren->approachTile().x, wren->approachTile().y);
  ASSERT_TRUE(settledOn(r, -2));
  talkTo(r, "wren_halloway");
  dialogueOverlayStateManager().close();
  turnIn(r, "qm_wren_newer_than_eleven_winters");
  EXPECT_EQ(rankWith(r, "wren_halloway"), QuestMasterRank::sworn);
}

// Modgud's bridge: the gate refuses the hero with her words until "Name and
// Lineage" is handed in; then the same walk crosses onto the bridge.
TEST(SoloFarMasters, TheGjallarBridgeOpensWhenItsChapterIsTurnedIn) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  for (const char* done : {"qm_thorvald_a_boy_who_sang", "qm_modgud_warden_of_the_bridge", "qm_modgud_the_toll_of_gold",
                           "qm_modgud_the_list"})
    r.hero().questLog.set(done, completed());
  const PassageEntry* bridge = PassageCatalog::byChapter("qm_modgud_name_and_lineage");
  ASSERT_TRUE(bridge);
  const std::string flag = PassageCatalog::flagFor(bridge->id);
  const NpcCatalogEntry* modgud = NpcCatalog::byId("modgud");
  r.session->world->travel().changeFloor(bridge->floorId, modgud->approachTile().x, modgud->approachTile().y);
  ASSERT_TRUE(settledOn(r, bridge->floorId));

  const TileXY across{100, 177};
  walkTo(r, across, 0, 900);
  EXPECT_LT(r.tile().y, bridge->y0) << "the sealed gate let the hero through";
  const std::string sealed = *PassageCatalog::sealedMessage("passage_sealed:" + flag);
  EXPECT_EQ(sealed, "Modgud has not opened the Gjallar Bridge for you yet.");
  EXPECT_NE(std::find(r.solo().banners().begin(), r.solo().banners().end(), sealed), r.solo().banners().end());
  r.shot("solo_far_master_bridge_sealed");

  accept(r, "modgud", "qm_modgud_name_and_lineage");
  answerErrand(r, "modgud", "qm_modgud_name_and_lineage");
  EXPECT_FALSE(r.hero().storyFlags.isTrue(flag)) << "answered but not yet handed in";
  talkTo(r, "modgud");
  dialogueOverlayStateManager().close();
  turnIn(r, "qm_modgud_name_and_lineage");
  ASSERT_TRUE(r.until([&] { return r.hero().storyFlags.isTrue(flag); }, 600));
  ASSERT_TRUE(walkTo(r, across, 0)) << "hero at " << r.tile().x << "," << r.tile().y;
  EXPECT_GT(r.tile().y, bridge->y0) << "across the gate";
  r.shot("solo_far_master_bridge_open");
}

// Gives the shown node's answer of that id, as a tap on it does.
void answer(const std::string& id) {
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  std::optional<DialogueChoice> chosen;
  for (const DialogueChoice& a : talk.choices())
    if (a.id == id) chosen = a;
  ASSERT_TRUE(chosen) << "no answer " << id << " at " << (talk.node() ? talk.node()->id : "");
  talk.choose(*chosen);
}

bool bannered(SoloRun& r, const std::string& line) {
  const auto& b = r.solo().banners();
  return std::find(b.begin(), b.end(), line) != b.end();
}

// Past the Gjallar Bridge's passage and its seasoned walkers' gate a stair
// leads down onto the bridge, and the bridge's stair leads back.
TEST(SoloFarMasters, TheBridgeIsWalkedOntoThroughItsPassageAndLeftByItsStair) {
  WorldSaveStart seasoned;
  seasoned.experience = CharacterProgress::experienceForLevel(300);
  SoloRun r(seasoned);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const PassageEntry* bridge = PassageCatalog::byChapter("qm_modgud_name_and_lineage");
  ASSERT_TRUE(bridge);
  r.hero().storyFlags.setTrue(PassageCatalog::flagFor(bridge->id));
  const QuestMasterEntry* modgud = QuestMasterTable::shipped().byNpcId("modgud");
  ASSERT_TRUE(modgud && modgud->waygate && modgud->waygate->hopFloorId);
  const int64_t far = *modgud->waygate->hopFloorId;
  const DungeonFloor* approach = FloorCatalogLoad::byId(bridge->floorId);
  ASSERT_TRUE(approach);
  const DungeonStair* down = nullptr;
  for (const DungeonStair& s : approach->stairs)
    if (s.toFloor == far) down = &s;
  ASSERT_TRUE(down) << "a stair of the passage leads onto the bridge";
  EXPECT_TRUE(insideArea(*bridge, down->x, down->y));

  const NpcCatalogEntry* keeper = NpcCatalog::byId("modgud");
  r.session->world->travel().changeFloor(bridge->floorId, keeper->approachTile().x, keeper->approachTile().y);
  ASSERT_TRUE(settledOn(r, bridge->floorId));
  ASSERT_TRUE(walkTo(r, {down->x, down->y})) << "hero at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(settledOn(r, far)) << "the stair took the hero down onto the bridge; hero on floor " << r.solo().floorId()
                                 << " at " << r.tile().x << "," << r.tile().y << " level " << r.hero().level;
  r.frames(30);
  r.shot("solo_far_master_gjallar_bridge");

  // The bridge's own stair leads back up to the approach.
  const DungeonFloor* onBridge = FloorCatalogLoad::byId(far);
  ASSERT_TRUE(onBridge);
  const DungeonStair* up = nullptr;
  for (const DungeonStair& s : onBridge->stairs)
    if (s.toFloor == bridge->floorId) up = &s;
  ASSERT_TRUE(up);
  r.frames(60);
  ASSERT_TRUE(walkTo(r, {up->x, up->y})) << "hero at " << r.tile().x << "," << r.tile().y;
  ASSERT_TRUE(settledOn(r, bridge->floorId));
}

// A hero sworn to Modgud walks the seasoned walkers' gate once; then her
// hop carries the hero from beside her to the bridge's far end, for its fare.
TEST(SoloFarMasters, ModgudsHopCarriesTheSwornPastTheGateTheyWalked) {
  WorldSaveStart seasoned;
  seasoned.experience = CharacterProgress::experienceForLevel(300);
  SoloRun r(seasoned);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  for (const char* done : {"qm_modgud_warden_of_the_bridge", "qm_modgud_the_toll_of_gold", "qm_modgud_the_list",
                           "qm_modgud_name_and_lineage", "qm_modgud_not_on_the_list"})
    r.hero().questLog.set(done, completed());
  const PassageEntry* bridge = PassageCatalog::byChapter("qm_modgud_name_and_lineage");
  ASSERT_TRUE(bridge);
  r.hero().storyFlags.setTrue(PassageCatalog::flagFor(bridge->id));
  const QuestMasterEntry* modgud = QuestMasterTable::shipped().byNpcId("modgud");
  ASSERT_TRUE(modgud && modgud->waygate && modgud->waygate->hopFloorId);
  const WaygateSpec& hop = *modgud->waygate;
  const NpcCatalogEntry* keeper = NpcCatalog::byId("modgud");
  r.hero().gold = 1000;
  r.session->world->travel().changeFloor(bridge->floorId, keeper->approachTile().x, keeper->approachTile().y);
  ASSERT_TRUE(settledOn(r, bridge->floorId));
  EXPECT_EQ(rankWith(r, "modgud"), QuestMasterRank::sworn);

  // Not yet walked: the waygate says so and the hero stays.
  talkTo(r, "modgud");
  answer("hop");
  const std::string notWalked = WaygateAuthority::rejectMessage("gate_not_walked", 0, 0);
  EXPECT_TRUE(r.until([&] { return bannered(r, notWalked); }))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  EXPECT_EQ(r.solo().floorId(), bridge->floorId);

  // Through the gate and back to her.
  const std::string walked = WalkedGates::flag(hop.gateFloorId.value_or(*hop.hopFloorId), hop.hopLevel);
  ASSERT_TRUE(walkTo(r, {100, 192}, 0)) << "hero at " << r.tile().x << "," << r.tile().y;
  EXPECT_TRUE(r.until([&] { return r.hero().storyFlags.isTrue(walked); })) << "the gate was walked";
  ASSERT_TRUE(walkTo(r, keeper->approachTile(), 1)) << "hero at " << r.tile().x << "," << r.tile().y;
  talkTo(r, "modgud");
  answer("hop");
  ASSERT_TRUE(settledOn(r, *hop.hopFloorId))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  EXPECT_LE(std::max(std::abs(r.tile().x - hop.hopX), std::abs(r.tile().y - hop.hopY)), 1)
      << "hero at " << r.tile().x << "," << r.tile().y;
  EXPECT_TRUE(r.until([&] { return r.hero().gold == 1000 - hop.goldCost; })) << "gold " << r.hero().gold;
  r.frames(30);
  r.shot("solo_far_master_bridgefall_hop");
}

// Corvin's whisper names a boss of the Hunter's Crown once it has been
// called to its altar there: on the shipped floor the Rider's altar takes
// its offering from the hero's bag and the Pale Rider stands beside it;
// Corvin's whisper then names him, and of the Rider's hound, whose altar
// was left alone, nothing. (The altar's answer and the whisper are the
// world's rules run on the composed world's state.)
TEST(SoloFarMasters, CorvinWhispersOfTheBossCalledToItsAltarOnTheCrown) {
  WorldSaveStart seasoned;
  seasoned.experience = CharacterProgress::experienceForLevel(300);
  SoloRun r(seasoned);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const QuestMasterEntry* corvin = QuestMasterTable::shipped().byNpcId("corvin");
  ASSERT_TRUE(corvin && corvin->whisperBosses.size() == 2 && !corvin->whisperSpawns.empty());
  const int64_t crown = corvin->whisperSpawns.front().first;
  const int64_t rider = corvin->whisperBosses.front(), hound = corvin->whisperBosses.back();
  HeadlessDungeonState& world = r.solo().bridge()->world().state();
  r.session->world->travel().changeFloor(crown, 97, 56);
  ASSERT_TRUE(settledOn(r, crown));
  // The Rider's altar, where the Crown's zone file puts it.
  const items::SummonAltair* altar = nullptr;
  for (int64_t y = 45; y < 85 && !altar; ++y)
    for (int64_t x = 80; x < 125 && !altar; ++x)
      if (const items::SummonAltair* a = world.summonAltairAt(crown, x, y); a && a->creatureId == rider) altar = a;
  ASSERT_TRUE(altar) << "no altar on floor " << crown << " calls creature " << rider;
  const int64_t ax = altar->x, ay = altar->y;
  const std::vector<int64_t> offering = altar->itemIds;
  std::vector<int64_t> indices;
  for (int64_t id : offering) {
    world.grantItemToActor("local", id, 1);
    const auto& bag = world.actorState("local")->inventory;
    for (size_t i = 0; i < bag.size(); ++i)
      if (bag[i].itemClassId == id && std::find(indices.begin(), indices.end(), int64_t(i)) == indices.end()) {
        indices.push_back(int64_t(i));
        break;
      }
  }
  ASSERT_EQ(indices.size(), offering.size());
  ASSERT_LE(std::max(std::abs(r.tile().x - ax), std::abs(r.tile().y - ay)), 1) << "the hero stands by the altar";
  std::optional<SummonAltairResultEvent> answer;
  for (const auto& e : world.applySummonAltair(
           SummonAltairIntent{.actorId = "local", .tileX = ax, .tileY = ay, .inventoryIndices = indices}))
    if (e->kind() == SummonAltairResultEvent::kKind) answer = static_cast<const SummonAltairResultEvent&>(*e);
  ASSERT_TRUE(answer && answer->success) << (answer ? answer->reason.value_or("") : "no answer");
  bool called = false;
  for (const auto& [entityId, record] : world.bossSummonRecords)
    if (const HeadlessMonsterSnapshot* m = world.monster(entityId); m && m->hp > 0 && m->spriteId == rider)
      called = true;
  EXPECT_TRUE(called) << "the Pale Rider stands by his altar";
  for (int64_t id : offering)
    for (const auto& row : world.actorState("local")->inventory)
      EXPECT_NE(row.itemClassId, id) << "the altar took item " << id;

  const std::vector<std::string> lines = QuestMasterUtilityAuthority::whisperLines(world, *corvin);
  const auto said = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(said(CreatureBalanceData::entryFor(rider)->displayName + " has been called to its altar."));
  EXPECT_EQ(CreatureBalanceData::entryFor(rider)->displayName, "The Pale Rider");
  EXPECT_FALSE(said(CreatureBalanceData::entryFor(hound)->displayName + " has been called to its altar."));
}

// Hearthwarden Osric on the Heights, newly given words: his greeting offers
// the home he keeps and his rest, and both answers are carried out by the
// world's rules for him.
TEST(SoloFarMasters, TheHearthwardenOffersHisHomeAndHisRest) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  talkTo(r, "registrar_vyre_watch");
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  EXPECT_EQ(talk.node()->id, "greet");
  EXPECT_EQ(talk.title(), "Hearthwarden Osric");
  std::vector<std::string> answers;
  for (const DialogueChoice& a : talk.choices()) answers.push_back(a.id);
  EXPECT_EQ(answers, (std::vector<std::string>{"live_mainland", "rest", "bye"}));
  r.shot("solo_hearthwarden_osric");
  answer("live_mainland");
  const std::string home = "You now live in Vyre Watch again. You will wake there after death.";
  EXPECT_TRUE(r.until([&] { return bannered(r, home); }))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  talkTo(r, "registrar_vyre_watch");
  answer("rest");
  EXPECT_TRUE(r.until([&] { return bannered(r, "Your wounds are tended. You are fully rested."); }))
      << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  EXPECT_TRUE(r.until([&] { return r.hero().hitPoints == r.hero().maxHitPoints; }))
      << "a new hero starts short of full";
}

}  // namespace solo_far_masters_test
