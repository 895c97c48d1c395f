// Solo play over the real bundle, beyond the first walk: the load screen,
// city NPCs, the loot filter, still frames and the living layers.

#include "solo_run.h"

#include "client/player/hero_world_recorder.h"
#include "assets/coin_animations.h"

#include "sim/quests/story_graph.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/shop/shop_panel.h"
#include "sim/protocol/intent_shop.h"
#include "sim/protocol/intent_movement.h"

using solo_world_test::SoloRun;

namespace solo_world_test {
// An NPC with a line speaks first: the answer that opens its shop or board
// hands over to its card. Counts the conversations passed this way.
int dialoguesPassed = 0;
void answerTowardsService() {
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  if (!talk.isOpen()) return;
  for (const DialogueChoice& a : talk.choices())
    if (a.action == DialogueAction::quests || a.action == DialogueAction::open) {
      ++dialoguesPassed;
      talk.choose(a);
      return;
    }
}
}  // namespace solo_world_test
using solo_world_test::answerTowardsService;
using solo_world_test::dialoguesPassed;
namespace solo_world_test {

// What the boot screen showed while the world loaded: one row for each
// change the screen heard of.
struct BootWatch {
  struct Seen {
    bool active;
    std::optional<GameBootStage> stage;
    std::string detail;
    double fraction;
  };
  GameBootState boot;
  std::vector<Seen> seen;
  BootWatch() {
    boot.addListener([this] { seen.push_back({boot.active(), boot.progress().current(), boot.detail(), boot.fraction()}); });
  }
  std::vector<GameBootStage> stagesInOrder() const {
    std::vector<GameBootStage> out;
    for (const Seen& s : seen)
      if (s.active && s.stage && (out.empty() || out.back() != *s.stage)) out.push_back(*s.stage);
    return out;
  }
  // The bar just before the load left a stage: all of its steps done.
  std::vector<double> fractionLeaving() const {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < seen.size(); ++i)
      if (seen[i].active && seen[i].stage && (!seen[i + 1].active || seen[i + 1].stage != seen[i].stage))
        out.push_back(seen[i].fraction);
    return out;
  }
};

// The answers of a quest and NPC content that stands NPCs in the city.
struct CityNpcStory final : WorldStoryContent {
  std::vector<CityNpcEntry> npcs;
  std::vector<CityNpcEntry> cityNpcs() const override { return npcs; }
  bool seasonalEventActive(const std::string& id) const override { return id == "harvest"; }
};

}  // namespace solo_world_test

TEST(SoloWorld, TheLoadStepWalksTheBootScreenThroughEveryStageInOrder) {
  solo_world_test::BootWatch watch;
  WorldSaveStart save;
  save.floorId = 101;
  save.name = "Ada";
  SoloRun r(save, false, {1280, 720}, [&](SoloWorldOptions& o) { o.boot = &watch.boot; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  EXPECT_FALSE(watch.boot.active()) << "the load's end ends the boot screen";
  EXPECT_EQ(watch.boot.title(), "Entering as Ada\u2026");
  EXPECT_EQ(watch.stagesInOrder(), defaultGameBootPlan());
  // Each stage was left with all its steps done: the bar stood at the sum
  // of the weights so far.
  std::vector<double> want;
  double done = 0, total = 0;
  for (GameBootStage s : defaultGameBootPlan()) total += gameBootStageWeight(s);
  for (GameBootStage s : defaultGameBootPlan()) want.push_back((done += gameBootStageWeight(s)) / total);
  const std::vector<double> got = watch.fractionLeaving();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << gameBootStageLabel(defaultGameBootPlan()[i]);
  for (size_t i = 1; i < watch.seen.size(); ++i) EXPECT_GE(watch.seen[i].fraction, watch.seen[i - 1].fraction);
  // The map stage names the floor it builds.
  const std::string building = "Building " + DungeonFloors::byId(101)->name + "\u2026";
  EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(), [&](const auto& s) {
    return s.stage == GameBootStage::map && s.detail == building;
  })) << building;
}

// Prices, balances and coin items show the coins' first frames from the
// world load on, before any gold pile has dropped.
TEST(SoloWorld, TheLoadBringsTheCoinIconsBeforeAnyGoldPile) {
  CurrencyAnimations::reset();
  ASSERT_FALSE(CurrencyAnimations::isLoaded());
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  for (auto [classId, metal] : {std::pair{2148, CurrencyMetal::gold}, std::pair{2151, CurrencyMetal::gold},
                                std::pair{2152, CurrencyMetal::platinum}, std::pair{2159, CurrencyMetal::crystal}}) {
    const ImageBytes icon = ItemSprites::bytesFor(classId);
    ASSERT_TRUE(icon) << classId;
    EXPECT_EQ(*icon, *currencyFirstFramePng(CurrencyAnimations::stripPath(metal))) << classId;
  }
}

// A load that starts the boot screen itself plans the stages of the way the
// world is played: with a world session connected, connecting is one of them.
TEST(SoloWorld, ALoadOverAWorldSessionPlansTheSessionsStages) {
  for (bool connected : {false, true}) {
    if (connected) setSimSession(std::make_shared<solo_world_test::HeldOpenSession>());
    struct Restore {
      ~Restore() { setSimSession(nullptr); }
    } restore;
    solo_world_test::BootWatch watch;
    SoloRun r(std::nullopt, connected, {1280, 720}, [&](SoloWorldOptions& o) { o.boot = &watch.boot; });
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_TRUE(r.solo().bootstrapped()) << connected;
    EXPECT_EQ(watch.boot.progress().plan(), connected ? sessionGameBootPlan() : defaultGameBootPlan()) << connected;
  }
}

TEST(SoloWorld, ABootAlreadyRunningKeepsItsTitleAndAFailedLoadEndsIt) {
  solo_world_test::BootWatch watch;
  watch.boot.begin(std::string("Mira"));
  SoloRun r(std::nullopt, false, {1280, 720}, [&](SoloWorldOptions& o) {
    o.boot = &watch.boot;
    // The bundle without its sprite sheets.
    struct NoSheets final : BundleSources {
      engine::Future<void> loadSprites() override {
        return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("no sheets")));
      }
    };
    o.sources = std::make_shared<NoSheets>();
  });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.loadFailed());
  EXPECT_FALSE(r.solo().bootstrapped());
  EXPECT_FALSE(watch.boot.active());
  EXPECT_EQ(watch.boot.title(), "Entering as Mira\u2026");
  EXPECT_EQ(watch.stagesInOrder(), (std::vector<GameBootStage>{GameBootStage::catalogs, GameBootStage::sprites}));
}

// The quests and NPCs are asked through the world's story content. The
// default answers the NPC roster: the NPCs of the floor on view stand in
// their mounting order and no line is logged for them; given other NPCs,
// those stand instead.
TEST(SoloWorld, CityNpcsComeFromTheStoryContentAndNoneIsQuiet) {
  {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_TRUE(r.solo().bootstrapped());
    const std::vector<CityNpcEntry> roster = WorldStoryContent().cityNpcs();
    std::vector<std::string> here;
    for (const std::string& id : cityNpcMountOrder(roster))
      for (const CityNpcEntry& n : roster)
        if (n.id == id && n.floorId == r.solo().floorId() && !n.seasonalEvent) here.push_back(id);
    EXPECT_FALSE(here.empty());
    EXPECT_EQ(r.solo().shownCityNpcs(), here);
    for (const std::string& line : r.log)
      for (const char* word : {"placeholder", "NPC", "npc", "quest", "story"})
        EXPECT_EQ(line.find(word), std::string::npos) << line;
  }
  auto story = std::make_shared<solo_world_test::CityNpcStory>();
  auto npc = [](const char* id, int64_t floor, const char* capability) {
    CityNpcEntry n;
    n.id = id;
    n.floorId = floor;
    n.capability = capability;
    return n;
  };
  story->npcs = {npc("zezavu", 101, "questBoard"), npc("ulf", 101, "shopUlf"), npc("harbour", 100, "shipCaptain"),
                 npc("old_smith", 101, "holyForge"), npc("reaper", 101, "storyteller"),
                 npc("gourd", 101, "storyteller")};
  story->npcs[3].retired = true;
  story->npcs[4].seasonalEvent = "winter";
  story->npcs[5].seasonalEvent = "harvest";
  SoloRun r(std::nullopt, false, {1280, 720}, [&](SoloWorldOptions& o) { o.story = story; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  ASSERT_EQ(r.solo().floorId(), 101);
  EXPECT_EQ(r.solo().shownCityNpcs(), (std::vector<std::string>{"ulf", "zezavu", "gourd"}));
  const int64_t city = DungeonFloors::cityFloorId();
  r.session->world->travel().changeFloor(city, 100, 126);
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() == city && !r.session->world->floorChangeInFlight(); }, 2400));
  EXPECT_EQ(r.solo().shownCityNpcs(), (std::vector<std::string>{"harbour"}));
}

// The road to the first quest in the city: the roster's Zezavu and Ulf stand
// on their tiles; a tap on Zezavu walks the hero to her approach tile and
// asks to talk through the client runtime; her answer opens her board, whose
// Accept puts the quest in the hero's log and shows it under way.
TEST(SoloWorld, ATapOnZezavuWalksOverTalksAndHerBoardTakesAQuest) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {100, 101};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  const size_t from = r.intents.size();
  const auto talks = [&] { return r.sent<InteractNpcIntent>(from); };
  CityNpcEntry zezavu, ulf;
  for (const CityNpcEntry& n : WorldStoryContent().cityNpcs()) {
    if (n.id == "zezavu") zezavu = n;
    if (n.id == "ulf") ulf = n;
  }
  for (const CityNpcEntry* n : {&zezavu, &ulf}) {
    NpcPresentationProxy* p = r.solo().cityNpcProxy(n->id);
    ASSERT_NE(p, nullptr) << n->id;
    EXPECT_EQ(p->displayName, n->name);
    EXPECT_LE(std::max(std::abs(p->gridPosition.x() - n->spawn.x), std::abs(p->gridPosition.y() - n->spawn.y)), 1)
        << n->id << " stands by its home tile";
    EXPECT_TRUE(p->isMounted()) << n->id;
  }
  NpcServiceCardState& card = npcServiceCardState();
  ASSERT_FALSE(card.shown());

  const TileXY start = r.tile();
  ASSERT_FALSE(npc_interact::npcWithinTalkRange(GridPosition::fromXY(zezavu.spawn.x, zezavu.spawn.y),
                                                GridPosition::fromXY(start.x, start.y)))
      << "the hero starts out of talk range";
  // Where she stands now: the roster's NPCs stroll about their home tiles.
  const GridPosition at = r.solo().cityNpcProxy("zezavu")->gridPosition;
  r.tapWorld({double(at.x()) * 16 + 8, double(at.y()) * 16 + 8});
  dialoguesPassed = 0;
  QuestOverlayStateManager& board = questOverlayStateManager();
  ASSERT_TRUE(r.until(
      [&] {
        answerTowardsService();
        return board.isOpen();
      },
      1200))
      << "hero at " << r.tile().x << "," << r.tile().y << ", talks " << talks().size();
  EXPECT_EQ(r.tile(), zezavu.approach) << "the hero walked to her approach tile";
  EXPECT_EQ(dialoguesPassed, 1) << "she greets the hero before her board opens";
  ASSERT_EQ(talks().size(), 1u);
  EXPECT_EQ(talks()[0].npcId, "zezavu");
  EXPECT_EQ(talks()[0].actorId, "local");
  EXPECT_EQ(board.giverId(), "zezavu");
  EXPECT_FALSE(card.shown()) << "a giver's service is her board, not the card";
  QuestBoardSession session(board, [&board] { board.closeBoard(); });
  const auto listed = [&](BoardPane pane, const std::string& id) {
    for (const QuestBalanceEntry* q : questsForPane(pane, "zezavu", r.hero().questLog))
      if (q->id == id) return true;
    return false;
  };
  EXPECT_TRUE(listed(BoardPane::quests, "meet_ulf"));
  EXPECT_TRUE(listed(BoardPane::tasks, "first_blood_rats"));

  for (const char* id : {"meet_ulf", "first_blood_rats"}) {
    session.accept(id);
    EXPECT_EQ(session.message(), "Quest accepted") << id;
    ASSERT_TRUE(r.until([&] { return quest_rules::entryIn(r.hero().questLog, id).has_value(); }, 120))
        << id << " is in the log";
    const std::optional<QuestBoardPlayer> player = session.player();
    ASSERT_TRUE(player);
    const QuestBoardContract c =
        questBoardContract(*QuestCatalog::questById(id), &*player, nullptr, QuestBoardNames::fromCatalogues());
    EXPECT_EQ(c.actionLabel(), "Cancel") << id << " is under way";
  }
  board.closeBoard();
  // Both under way: she reminds the hunter of each, the story quest first.
  card.open("zezavu");
  ASSERT_EQ(card.shown()->askWayNodeId, std::optional<std::string>("where:0"));
  card.askWay("where:0");
  ASSERT_TRUE(card.direction());
  EXPECT_EQ(card.direction()->text, QuestCatalog::questById("meet_ulf")->description);
  ASSERT_EQ(card.direction()->nextNodeId, std::optional<std::string>("where:1"));
  r.shot("solo_zezavu_directions");
  card.askWay("where:1");
  ASSERT_TRUE(card.direction());
  EXPECT_EQ(card.direction()->text, QuestCatalog::questById("first_blood_rats")->description);
  EXPECT_FALSE(card.direction()->nextNodeId);
  card.askWay("where:2");
  EXPECT_FALSE(card.direction()) << "no third quest: back to the card's rows";
  // The rat hunt counts on the HUD from the accept on.
  const std::optional<HudStatusReadout> hud = readHudStatus();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->questChips, (std::vector<quest_rules::QuestHudChip>{{"rat_scavenger", 0, 5}}));
  card.close();
  EXPECT_FALSE(card.shown());

  // A tap on the ground beside her walks and opens nothing.
  r.tapWorld({double(zezavu.spawn.x + 2) * 16 + 8, double(zezavu.spawn.y + 3) * 16 + 8});
  r.frames(120);
  EXPECT_FALSE(board.isOpen());
  EXPECT_EQ(talks().size(), 1u);
}

// A click on a townsperson's head, above the tile it stands on, talks to it
// as a click on its feet does: standing still and in the middle of a step
// of its stroll, where the figure is drawn between two tiles.
TEST(SoloWorld, AClickOnATownspersonsHeadTalksWhetherTheyStandOrWalk) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {105, 96};  // between Zezavu and Ulf
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const size_t from = r.intents.size();
  const auto talks = [&] { return r.sent<InteractNpcIntent>(from); };
  DialogueOverlayStateManager& dialogue = dialogueOverlayStateManager();
  NpcServiceCardState& card = npcServiceCardState();
  QuestOverlayStateManager& board = questOverlayStateManager();
  ShopOverlayStateManager& shop = shopOverlayStateManager();
  const auto closeAll = [&] {
    dialogue.close();
    card.close();
    board.closeBoard();
    shop.close();
  };
  // Its greeting, its card, its board, or its shop (Ulf's, with no errand
  // for him): the one tapped is the only one asked.
  const auto answered = [&](const std::string& id) {
    return (dialogue.isOpen() && dialogue.npcId() == id) || (card.shown() && card.shown()->npcId == id) ||
           (board.isOpen() && board.giverId() == id) || shop.isOpen();
  };
  // A point of the head: inside the figure's box, in the tile row above
  // the one the figure stands on.
  const auto head = [](const NpcPresentationProxy& p) {
    const engine::gfx::Rect box = p.bodyBox();
    return Vector2{box.left + box.width() / 2, box.top + (p.position.y - box.top) / 2};
  };
  for (const bool walking : {false, true}) {
    for (const char* id : {"zezavu", "ulf"}) {
      SCOPED_TRACE(std::string(id) + (walking ? " walking" : " standing"));
      closeAll();
      r.frames(30);
      NpcPresentationProxy* npc = r.solo().cityNpcProxy(id);
      ASSERT_NE(npc, nullptr);
      ASSERT_GT(npc->visualHeight(), 16) << "a figure taller than its tile";
      const auto drawnBetweenTiles = [&] {
        return npc->position.x != double(npc->gridPosition.x()) * 16 ||
               npc->position.y != double(npc->gridPosition.y()) * 16;
      };
      ASSERT_TRUE(r.until([&] { return drawnBetweenTiles() == walking; }, 3600)) << "its stroll never got there";
      const Vector2 at = head(*npc);
      ASSERT_LT(at.y, npc->position.y) << "above the tile it is drawn on";
      r.tapWorld(at);
      ASSERT_TRUE(r.until(
          [&] {
            answerTowardsService();
            return answered(id);
          },
          1200))
          << "hero at " << r.tile().x << "," << r.tile().y << ", talks " << talks().size();
      ASSERT_FALSE(talks().empty());
      EXPECT_EQ(talks().back().npcId, id);
    }
  }
  closeAll();
}

// The first errand whole: Zezavu's card gives "meet_ulf", Ulf's card says
// the word that completes it and takes it back for the reward, closing for
// the reward card, and the story graph shows the chapter done. Looked at in
// build/screenshots/solo_errand_*.png.
TEST(SoloWorld, TheWordForUlfIsSaidAndHandedInOnHisCard) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {105, 96};  // between Zezavu and Ulf: both on screen
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  NpcServiceCardState& card = npcServiceCardState();
  QuestOverlayStateManager& board = questOverlayStateManager();
  const auto tapNpc = [&](const std::string& id) {
    card.close();
    board.closeBoard();
    // On the figure where it is drawn: a strolling NPC's tile runs ahead.
    const auto* npc = r.solo().cityNpcProxy(id);
    r.tapWorld({npc->position.x + npc->size.x / 2, npc->position.y + npc->size.y - 8});
    return r.until([&] {
      answerTowardsService();
      return (card.shown() && card.shown()->npcId == id) || (board.isOpen() && board.giverId() == id);
    }, 1200);
  };
  const auto entry = [&] { return quest_rules::entryIn(r.hero().questLog, "meet_ulf"); };

  ASSERT_TRUE(tapNpc("zezavu"));
  ASSERT_TRUE(board.isOpen()) << "her service is her board";
  QuestBoardSession(board, [&board] { board.closeBoard(); }).accept("meet_ulf");
  ASSERT_TRUE(r.until([&] { return entry() && entry()->accepted; }, 120));

  ASSERT_TRUE(tapNpc("ulf"));
  ASSERT_EQ(card.shown()->talks.size(), 1u);
  EXPECT_EQ(card.shown()->talks[0], (NpcServiceCardTalk{"greet", "sent", "Zezavu sent me.", "meet_ulf"}));
  r.shot("solo_errand_ulf_card");
  card.say(card.shown()->talks[0]);
  ASSERT_TRUE(r.until([&] { return entry() && entry()->kills >= 1; }, 120)) << "the word completes the objective";
  card.refresh();
  EXPECT_TRUE(card.shown()->talks.empty()) << "said once";

  // A talk errand to one NPC other than its giver is handed in to that NPC.
  const int64_t experience = r.hero().experience;
  ASSERT_EQ(card.shown()->turnIns.size(), 1u);
  EXPECT_EQ(card.shown()->turnIns[0].questId, "meet_ulf");
  card.turnIn("meet_ulf");
  ASSERT_TRUE(r.until([&] { return entry() && entry()->completed; }, 120));
  r.frames(30);
  EXPECT_EQ(r.hero().experience, experience + 30) << "the reward lands once";
  EXPECT_FALSE(entry()->accepted);
  // The reward card is the answer, not a card that has nothing left over it.
  EXPECT_FALSE(card.shown()) << "the card closes for the reward";
  ASSERT_TRUE(questCompleteState().reward());
  EXPECT_EQ(questCompleteState().reward()->giverName, "Ulf");
  r.shot("solo_errand_handed_in");
  questCompleteState().dismiss();
  card.open("ulf");
  EXPECT_TRUE(card.shown()->turnIns.empty()) << "handed in once";

  const StoryContext c{&r.hero().storyFlags, &r.hero().questLog, r.hero().level};
  const StoryGraph graph = StoryGraph::build(c);
  const StoryNode* met = graph.node("meet_ulf");
  ASSERT_TRUE(met);
  EXPECT_EQ(met->status, StoryNodeStatus::done);
  EXPECT_EQ(graph.node("rat_king")->status, StoryNodeStatus::available);
}

// The hero as the city floor shows it: walking by held arrow keys one way
// and the other and along a tapped route, with a target, a weapon in each
// hand, wings and a gain over it; then with no sheets of its look it stands
// as its plain sprite. Looked at in build/screenshots/hero_*.png.
TEST(SoloWorld, TheHeroOnTheCityFloorInPictures) {
  // The plain sprites come from the tile sheet, as the program loads them.
  struct SheetLoader {
    bool own = !CreatureImport::imageLoader();
    SheetLoader() {
      if (!own) return;
      CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
      CreatureImport::reset();
    }
    ~SheetLoader() {
      if (!own) return;
      CreatureImport::setImageLoader(nullptr);
      CreatureImport::reset();
    }
  } loader;
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {100, 126};
  save.name = "Ada";
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  Character& hero = r.hero();
  ASSERT_TRUE(hero.layeredSheets()) << "the look's sheets are drawn";

  // Stand-in wings: the bundle's catalogue names none.
  ItemBalanceEntry wings;
  wings.id = 99001;
  wings.kind = ItemKind::wings;
  ItemBalanceData::byId().set(wings.id, wings);
  using EQ = items::EquipSlot;
  hero.equipment.slots[size_t(EQ::leftHand)] = ItemFactory::create(8700, false);
  hero.equipment.slots[size_t(EQ::rightHand)] = ItemFactory::create(8712, false);
  hero.equipment.slots[size_t(EQ::wings)] = ItemFactory::create(wings.id, false);
  hero.onEquipmentChange();
  EXPECT_EQ(hero.wornGear().wingsClassId, wings.id);
  r.frames(5);

  Monster::Stats stats;
  stats.displayName = "Rat Scavenger";
  stats.maxHitPoints = 80;
  auto rat = std::make_shared<Monster>(stats, r.solo().creatureManager(), 1001, r.solo().worldManager(),
                                       hero.gridPosition.x() + 2, hero.gridPosition.y() - 1);
  rat->simFloorId(100);
  r.solo().creatureManager()->addCreature(rat);
  hero.setTarget(rat.get());
  ASSERT_TRUE(hero.floorReticle());

  auto arrow = [&](engine::e2d::LogicalKey k, bool down) {
    engine::e2d::KeyboardEvent e;
    e.type = down ? engine::e2d::KeyEventType::down : engine::e2d::KeyEventType::up;
    e.key = k;
    r.game().handleKey(e);
  };
  auto gain = [&] {
    hero.experienceGainAnimations.clear();
    hero.experienceGainAnimations.emplace_back(25);
  };
  // The whole screen, and the hero's neighbourhood three times larger.
  auto picture = [&](const std::string& name) {
    const engine::gfx::Image screen = r.shot(name);
    const Vector2 at = r.game().camera().worldToScreen({hero.position.x + 8, hero.position.y + 8});
    const engine::gfx::Rect src = engine::gfx::Rect::fromLTWH(at.x - 160, at.y - 100, 240, 200);
    auto near = engine::gfx::Image::create(720, 600);
    {
      engine::gfx::Canvas c(near);
      c.drawImageRect(screen, src, engine::gfx::Rect::fromLTWH(0, 0, 720, 600), engine::gfx::Paint());
    }
    near.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/" + name + "_near.png");
  };
  for (const auto& [k, name, left] : {std::tuple{engine::ui::keys::arrowRight, "hero_walk_right", false},
                                      std::tuple{engine::ui::keys::arrowLeft, "hero_walk_left", true}}) {
    SCOPED_TRACE(name);
    const double x0 = hero.position.x;
    arrow(k, true);
    r.frames(12);
    gain();
    r.frames(1);
    picture(name);
    EXPECT_EQ(hero.faceLeft(), left);
    EXPECT_NE(hero.position.x, x0) << "the held key walks";
    arrow(k, false);
    r.frames(40);
  }

  const TileXY from = r.tile();
  auto obstacles = r.solo().worldManager()->getObstaclesLayer();
  TileXY goal = from;
  for (const TileXY d : {TileXY{4, 2}, TileXY{4, -2}, TileXY{-4, 2}, TileXY{3, 3}, TileXY{0, 4}, TileXY{4, 0}})
    if (obstacles->isWalkable(from.x + d.x, from.y + d.y)) {
      goal = {from.x + d.x, from.y + d.y};
      break;
    }
  ASSERT_NE(goal, from) << "a free tile a few steps off";
  r.tapWorld({double(goal.x) * 16 + 8, double(goal.y) * 16 + 8});
  ASSERT_TRUE(hero.activeClickRoute()) << "the tap laid a route";
  std::vector<engine::e2d::Vector2> along;
  for (int frame : {0, 10, 20}) {
    if (frame) r.frames(10);
    gain();
    picture("hero_route_" + std::to_string(frame));
    along.push_back(hero.position);
  }
  EXPECT_NE(along[0], along[2]) << "the route is walked";
  EXPECT_TRUE(hero.floorReticle()) << "the target stays marked";

  // Two more figures beside the hero whose looks have no sheets: one with
  // the hero's plain sprite, one without any sprite (the placeholder).
  HeroWorldRecorder sheetless;
  sheetless.on.loadSheets = [](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
    return engine::Future<LayeredCharacterSheets::Ptr>::value(nullptr);
  };
  CharacterPorts noSheets;
  noSheets.world = &sheetless;
  std::vector<std::shared_ptr<Character>> figures;
  for (int i = 0; i < 2; ++i) {
    auto c = std::make_shared<Character>(45, r.solo().creatureManager(), std::nullopt, false, 0, 1, 150,
                                         r.solo().worldManager(), noSheets);
    const GridPosition t = GridPosition::fromXY(hero.gridPosition.x() - 3 - 2 * i, hero.gridPosition.y());
    c->setGridPositionAndWorldPosition(t, t.absPos());
    if (i == 0) c->sprite = hero.sprite;
    else c->sprite.reset();
    r.solo().creatureManager()->addCreature(c);
    figures.push_back(c);
  }
  r.frames(2);
  picture("hero_fallbacks");
  EXPECT_FALSE(figures[0]->layeredSheets());
  EXPECT_TRUE(figures[0]->sprite);
  EXPECT_FALSE(figures[1]->sprite);
  for (auto& c : figures) r.solo().creatureManager()->removeCreature(*c);
  ItemBalanceData::byId().erase(wings.id);
}

// The loot filter set in the settings is the world's: with gold left out,
// Q beside a gold pile takes nothing; let back in, the same Q takes it.
TEST(SoloWorld, TheLootFilterFromTheSettingsDecidesWhatQTakes) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  HeadlessDungeonState& state = r.solo().bridge()->world().state();
  LootFilterConfig noGold;
  noGold.pickGold = false;
  r.settings->setLootFilter(noGold);
  r.frames(2);
  const HeadlessActor* actor = state.actors.find("local");
  ASSERT_TRUE(actor);
  EXPECT_FALSE(actor->lootFilter.pickGold) << "the change reached the world's actor";

  const TileXY at = r.tile();
  items::CurrencyDrop coins;
  coins.count = 75;
  const items::GroundLootSnapshot pile =
      state.currencyDropSnapshot(coins, r.solo().floorId(), "filter-test-gold", at.x, at.y);
  state.placeLoot(pile);  // true only when it joins a pile already there
  ASSERT_TRUE(state.lootByKey("filter-test-gold"));
  const int64_t goldBefore = r.hero().gold;
  r.key('q', true);
  r.key('q', false);
  r.frames(10);
  EXPECT_TRUE(state.lootByKey("filter-test-gold")) << "the pile stays on the ground";
  EXPECT_EQ(r.hero().gold, goldBefore);

  r.settings->setLootFilter(LootFilterConfig{});
  r.frames(2);
  r.key('q', true);
  r.key('q', false);
  r.frames(10);
  EXPECT_FALSE(state.lootByKey("filter-test-gold")) << "gold let back in is taken";
  EXPECT_EQ(r.hero().gold, goldBefore + pile.gold);
}

// The start area's signs reach the in-process world with its zones: a tap
// from beside one opens the lore page it names, from two tiles off nothing.
TEST(SoloWorld, TheFloorsSignsReachTheWorldAndATapBesideOneShowsIt) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  SoloWorldHost& world = r.solo().bridge()->world();
  const std::vector<MapSign> signs = world.floorSigns(101);
  ASSERT_EQ(signs.size(), 3u);
  const auto meadow = std::find_if(signs.begin(), signs.end(), [](const MapSign& s) { return s.x == 111 && s.y == 104; });
  ASSERT_NE(meadow, signs.end());
  EXPECT_EQ(meadow->message, "East meadow: rats in the grass. Keep your blade ready.");
  EXPECT_EQ(meadow->lore, std::optional<std::string>("east_meadow"));
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  talk.close();
  hudInfoPopupState().reset();
  auto tapFrom = [&](int64_t x, int64_t y) {
    world.state().upsertActorPose("local", 101, double(x * 16), double(y * 16));
    auto tap = std::make_shared<ReadSignIntent>();
    tap->actorId = "local";
    tap->floorId = 101;
    tap->tileX = 111;
    tap->tileY = 104;
    r.solo().bridge()->applyEvents(world.submit(tap));
  };
  tapFrom(113, 104);
  EXPECT_FALSE(talk.lorePage()) << "two tiles off";
  EXPECT_FALSE(hudInfoPopupState().text());
  tapFrom(112, 104);
  ASSERT_TRUE(talk.lorePage());
  EXPECT_EQ(talk.lorePage()->id, "east_meadow");
  talk.close();
  hudInfoPopupState().reset();
}

// A hero standing still in a quiet corner of the Heights: once the world
// has settled, a frame draws what the last one drew, so the window paints
// nothing new.
TEST(SoloWorld, AHeroStandingStillDrawsTheSameFrameAgain) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const auto digest = [&] {
    engine::gfx::FrameDigest d;
    engine::gfx::Canvas canvas(d, 1280, 720);
    r.game().renderTree(canvas);
    return d.value();
  };
  // A new character's doll guide bobs on every frame: this hero is past it.
  r.hero().storyFlags.setTrue("tutorial.training_doll.done");
  // Critters and wisps live on their own; with them switched off nothing
  // else of a still scene moves.
  struct WildlifeOff {
    bool was = gameUiSettings().lightingEffect(LightingEffect::wildlife);
    WildlifeOff() { gameUiSettings().setLightingEffect(LightingEffect::wildlife, false); }
    ~WildlifeOff() { gameUiSettings().setLightingEffect(LightingEffect::wildlife, was); }
  } wildlifeOff;
  r.frames(120);
  int same = 0;
  uint64_t last = digest();
  for (int i = 0; i < 60; ++i) {
    r.frames(1);
    const uint64_t now = digest();
    if (now == last) ++same;
    last = now;
  }
  EXPECT_GE(same, 45) << "of 60 still frames, " << same << " matched the one before";
}

// The world hands its living layers the floor: critters and wisps on the
// start meadow by day, no haunts there; the census follows the camera.
TEST(SoloWorld, TheLivingLayersTakeTheFloorOnView) {
  SoloRun r(std::nullopt, false, {1280, 720}, [](SoloWorldOptions& o) { o.worldHour = [] { return 12.0; }; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 101);
  AmbientCrittersLayer& critters = *r.solo().critters();
  // Birds cross the meadow now and then: some flock shows within a minute.
  size_t seen = 0;
  for (int i = 0; i < 60 * 60 && seen == 0; ++i) {
    r.frames(1);
    seen = critters.swarm().critters.size();
  }
  EXPECT_EQ(critters.floorId(), std::optional<int64_t>(101));
  EXPECT_TRUE(critters.isActive());
  EXPECT_GE(critters.censusCount(), 1);
  EXPECT_EQ(critters.darkness(), 0);
  EXPECT_GT(seen, 0u) << "a minute of noon on the meadow brings some life";
  r.shot("solo_living_meadow_noon");
  EXPECT_FALSE(r.solo().hallowmereHaunts()->isActive());
  EXPECT_FALSE(r.solo().hallowmereFog()->isActive());
  EXPECT_TRUE(r.solo().nightWisps()->isActive());
  EXPECT_TRUE(r.solo().nightWisps()->swarm().wisps.empty());  // none by day
}
