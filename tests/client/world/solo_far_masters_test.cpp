// The quest masters below and beyond the cellars in the composed solo world
// over the real bundle: the hero walks down a stair from a shipped floor to a
// master's own floor, is met, trusted and sworn there; a keeper's gate stays
// shut until its chapter is turned in. Pictures in
// build/screenshots/solo_far_master_*.png.

#include "solo_run.h"

#include "components/game/map/path_finder.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/map/world_manager.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/travel/altar_overlays.h"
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

using solo_world_test::bagCount;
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
  // The floor's figures stand a few frames after the hero arrives.
  r.until([&] { return r.solo().cityNpcProxy(npcId) != nullptr; }, 120);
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

// Hands the quest in at the NPC's own board, as its Complete button does,
// and answers the name its reward card gives.
std::string turnInAtBoard(SoloRun& r, const std::string& npcId, const std::string& id) {
  questCompleteState().dismiss();
  talkTo(r, npcId);
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  std::optional<DialogueChoice> work;
  for (const DialogueChoice& a : talk.choices())
    if (a.action == DialogueAction::quests) work = a;
  EXPECT_TRUE(work) << npcId << " has no answer that opens the board";
  if (!work) return {};
  talk.choose(*work);
  QuestOverlayStateManager& board = questOverlayStateManager();
  EXPECT_TRUE(r.until([&] { return board.isOpen() && board.giverId() == npcId; }, 600)) << npcId;
  QuestBoardSession(board, [&board] { board.closeBoard(); }).turnIn(id);
  EXPECT_TRUE(r.until([&] { return entry(r, id) && entry(r, id)->completed && questCompleteState().reward(); }, 600))
      << id << "; last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
  const std::string named = questCompleteState().reward() ? questCompleteState().reward()->giverName : "";
  questCompleteState().dismiss();
  return named;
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
  // Met is not enough for her cache: she says so and no stash opens.
  answer("cache");
  const std::string refused = QuestMasterUtilityAuthority::rejectMessage("rank_required", wren->name);
  EXPECT_TRUE(r.until([&] { return bannered(r, refused); }, 600)) << refused;
  EXPECT_FALSE(stashStateManager().isOpen);
  talk.close();

  // Her two contracts are hunts; the hunting rules have their own tests.
  for (const char* done : {"qm_wren_brannocs_margins", "qm_wren_ink_and_silk"})
    r.hero().questLog.set(done, completed());
  EXPECT_EQ(rankWith(r, "wren_halloway"), QuestMasterRank::trusted);
  // Trusted, her answer opens the account stash at her cache, a step off
  // where she stands, and the world serves it there.
  talkTo(r, "wren_halloway");
  answer("cache");
  StashStateManager& stash = stashStateManager();
  ASSERT_TRUE(r.until([&] { return stash.isOpen && stash.snapshot.has_value(); }, 600))
      << "stash error: " << stash.error.value_or("");
  const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId("wren_halloway");
  ASSERT_TRUE(master->cacheTile);
  EXPECT_EQ(stash.floorId(), std::optional<int64_t>(-2));
  EXPECT_EQ(stash.tileX, std::optional<int64_t>(master->cacheTile->first));
  EXPECT_EQ(stash.tileY, std::optional<int64_t>(master->cacheTile->second));
  EXPECT_FALSE(stash.error) << *stash.error;
  r.shot("solo_far_master_wren_cache");
  stash.close();
  dialogueOverlayStateManager().close();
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

  // Back at Wren the oath is handed in at her board, and she counts the hero
  // sworn. The card thanks her, not Maelis whom the errand reported to.
  r.session->world->travel().changeFloor(-2, wren->approachTile().x, wren->approachTile().y);
  ASSERT_TRUE(settledOn(r, -2));
  EXPECT_EQ(turnInAtBoard(r, "wren_halloway", "qm_wren_newer_than_eleven_winters"), wren->name);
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

// A whisper master names a boss of its floor once a player has called it
// to its altar, all the way a player goes: the offering lies at the hero's
// feet as a kill leaves it and Q takes it into the bag; a tap on the altar
// walks the hero up to it and opens its card, and the card's picks from the
// bag send the summoning; the boss stands beside the altar and the bag has
// given up the offering. Back at the master, the whisper names the boss
// called and of the other bosses of the floor, whose altars were left
// alone, nothing.
TEST(SoloFarMasters, AWhisperNamesTheBossAPlayerCalledToItsAltar) {
  struct Case {
    const char* master;
    TileXY arrival;  // beside the first boss's altar
  };
  for (const Case& c : {Case{"corvin", {97, 56}}, Case{"ratatosk", {127, 89}}}) {
    SCOPED_TRACE(c.master);
    WorldSaveStart seasoned;
    seasoned.experience = CharacterProgress::experienceForLevel(300);
    SoloRun r(seasoned);
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    // The controls the world screen mounts: the hero's taps reach the cards.
    GameControlsMount controls(r.solo(), solo_world_test::noKeysHeld());
    const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(c.master);
    ASSERT_TRUE(master && master->whisperBosses.size() >= 2 && !master->whisperSpawns.empty());
    // Trusted: its contracts handed in before the test begins.
    HeadlessDungeonState& world = r.solo().bridge()->world().state();
    std::vector<std::string> handedIn = master->finalContracts;
    handedIn.push_back(master->introQuestId);
    handedIn.push_back(master->oathQuestId);
    for (const std::string& done : handedIn) {
      r.hero().questLog.set(done, completed());
      world.actorState("local")->questLog.set(done, completed());
    }
    // Rested: the boss it calls hits hard.
    HeadlessActor* self = world.actorState("local");
    self->hp = self->maxHp;
    r.hero().hitPoints = r.hero().maxHitPoints;
    const int64_t floor = master->whisperSpawns.front().first;
    const int64_t boss = master->whisperBosses.front();
    r.session->world->travel().changeFloor(floor, c.arrival.x, c.arrival.y);
    ASSERT_TRUE(settledOn(r, floor));
    std::optional<items::SummonAltair> altar;
    for (const items::SummonAltair& a : r.solo().bridge()->world().summonAltairsOn(floor))
      if (a.creatureId == boss) altar = a;
    ASSERT_TRUE(altar) << "no altar on floor " << floor << " calls creature " << boss;
    const TileXY altarTile{altar->x, altar->y};
    const std::vector<int64_t> offering = altar->itemIds;

    for (int64_t id : offering)
      world.placeLoot(
          world.itemDropSnapshot(items::LootDrop{id, 1, 0}, floor, world.nextLootKey(), r.tile().x, r.tile().y));
    const auto carried = [&] {
      return std::all_of(offering.begin(), offering.end(), [&](int64_t id) { return bagCount(r.hero(), id) > 0; });
    };
    for (int tries = 0; tries < 4 && !carried(); ++tries) {
      r.key('q', true);
      r.key('q', false);
      r.until(carried, 120);
    }
    ASSERT_TRUE(carried()) << "Q took the offering into the bag";

    SummonAltairOverlayState& card = summonAltairOverlayState();
    card.close();
    r.tapWorld({double(altarTile.x) * 16 + 8, double(altarTile.y) * 16 + 8});
    ASSERT_TRUE(r.until([&] { return card.hasAltar(); }, 600))
        << "hero at " << r.tile().x << "," << r.tile().y
        << "; last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back());
    EXPECT_LE(std::max(std::abs(r.tile().x - altarTile.x), std::abs(r.tile().y - altarTile.y)), 1);
    EXPECT_FALSE(bannered(r, "No way there")) << "the hero stood beside the altar it tapped";
    for (int64_t id : offering) {
      std::optional<AltarBagRow> row;
      for (const AltarBagRow& b : card.bagRows())
        if (b.itemId == id && std::count(card.selectedInventoryIndices.begin(), card.selectedInventoryIndices.end(),
                                         b.inventoryIndex) < b.count)
          row = b;
      ASSERT_TRUE(row) << "the card lists item " << id;
      card.summon(*row);
    }
    const auto called = [&](int64_t id) {
      for (const auto& [entityId, record] : world.bossSummonRecords)
        if (const HeadlessMonsterSnapshot* m = world.monster(entityId); m && m->hp > 0 && m->spriteId == id)
          return true;
      return false;
    };
    ASSERT_TRUE(r.until([&] { return called(boss); }, 600)) << "card: " << card.error.value_or("no refusal");
    EXPECT_FALSE(card.hasAltar()) << "the card closes on the world's yes";
    for (int64_t id : offering) EXPECT_EQ(bagCount(r.hero(), id), 0) << "the altar took item " << id;
    r.frames(10);
    r.shot(std::string("solo_far_master_") + c.master + "_boss_called");
    // The hero sees it: a boss the client never draws is one the world drops.
    const std::vector<Monster*> shown = r.liveMonsters();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](Monster* m) { return m->creatureId == boss; }))
        << "the called boss stands on screen";

    const NpcCatalogEntry* home = NpcCatalog::byId(c.master);
    r.session->world->travel().changeFloor(home->floorId, home->approachTile().x, home->approachTile().y);
    ASSERT_TRUE(settledOn(r, home->floorId));
    EXPECT_TRUE(called(boss)) << "the boss stays called while the hero is away";
    talkTo(r, c.master);
    answer("whisper");
    // The whisper's lines come as one banner.
    const auto whispered = [&](int64_t id) {
      const std::string line = CreatureBalanceData::entryFor(id)->displayName + " has been called to its altar.";
      for (const std::string& b : r.solo().banners())
        if (b.find(line) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(r.until([&] { return whispered(boss); }, 600))
        << "last banner: " << (r.solo().banners().empty() ? "" : r.solo().banners().back()) << "; hp " << self->hp;
    for (int64_t other : master->whisperBosses) {
      if (other != boss) {
        EXPECT_FALSE(whispered(other)) << other;
      }
    }
  }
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
