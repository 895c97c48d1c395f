// The simulation bridge's hooks and answers as the solo world wires them:
// each test plays the composed world over the real bundle and looks at what
// the player sees (a stone's light, a pad, the floor the hero stands on, a
// banner, a panel).

#include "solo_run.h"

#include "components/game/animation/teleport_pads.h"
#include "components/game/items/item_factory.h"
#include "components/game/world/dungeon_instance.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/exchange/exchange_state.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "components/ui/shop/shop_panel.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "sim/waygate_authority.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_markers.h"
#include "sim/client_runtime.h"
#include "sim/npcs/npc_catalog.h"
#include "net/client/sim_session.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_shop.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/event_world.h"

using solo_world_test::HeldOpenSession;
using solo_world_test::SoloRun;
using solo_world_test::settledOn;

namespace {

template <class Fx>
std::vector<Fx*> worldFxAt(SoloRun& r, int64_t tileX, int64_t tileY) {
  std::vector<Fx*> out;
  for (const auto& c : r.session->world->children())
    if (auto* fx = dynamic_cast<Fx*>(c.get()); fx && !fx->isRemoving() && fx->position.x == 16.0 * double(tileX) &&
                                               fx->position.y == 16.0 * double(tileY))
      out.push_back(fx);
  return out;
}

// An instance a world server opened for the party: four floors of the
// Goblin Caves behind a portal at the city's ritual site.
template <class Opening>
Opening goblinCavesOpening(std::string instanceId, int64_t seed) {
  Opening e;
  e.instanceId = std::move(instanceId);
  e.classId = "goblin_caves";
  e.seed = seed;
  e.levelCount = 4;
  e.floorIds = nextExclusiveInstanceFloorIds(4, {});
  e.cityFloorId = DungeonFloors::cityFloorId();
  e.cityX = 99;
  e.cityY = 97;
  e.maxCapacity = 5;
  return e;
}

// The city shows a portal at the tile into that floor.
bool cityPortalAt(int64_t x, int64_t y, int64_t toFloor) {
  const DungeonFloor* city = DungeonFloors::byId(DungeonFloors::cityFloorId());
  return city && std::any_of(city->stairs.begin(), city->stairs.end(), [&](const DungeonStair& s) {
           return s.isTeleport() && s.x == x && s.y == y && s.toFloor == toFloor;
         });
}

template <class E>
SimEventPtr ev(E e) {
  return std::make_shared<E>(std::move(e));
}

int64_t bagIndexOf(Character& hero, const Item* item) {
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i].get() == item) return int64_t(i);
  return -1;
}

}  // namespace

// The Heights' stone, found by stepping beside it, lights at once: the
// world's answer refreshes the pads of the floor on view.
TEST(SoloWorldHooks, AStoneFoundNowLightsAtOnce) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const DungeonFloor* here = DungeonFloors::byId(r.solo().floorId());
  ASSERT_TRUE(here && !here->teleportStones.empty());
  const TeleportStone stone = here->teleportStones.front();
  ASSERT_TRUE(std::find(r.hero().discoveredTeleportStoneIds.begin(), r.hero().discoveredTeleportStoneIds.end(),
                        stone.id) == r.hero().discoveredTeleportStoneIds.end());
  const auto pads = worldFxAt<TeleportStonePad>(r, stone.x, stone.y);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_FALSE(pads[0]->active());

  r.solo().placeCharacterAt(stone.x + 1, stone.y);
  r.hero().ports.world->steppedOnto(stone.x + 1, stone.y);
  r.frames(2);
  const auto& found = r.hero().discoveredTeleportStoneIds;
  EXPECT_NE(std::find(found.begin(), found.end(), stone.id), found.end()) << "the world found the stone";
  EXPECT_TRUE(pads[0]->active()) << "the pad lights without waiting for a floor change";
  EXPECT_TRUE(r.solo().fixtures()->stonePads().front().active);
}

// A dungeon scroll read on a static floor opens its class there: the portal
// stays on the reader's tile and the reader lands on the first floor, or at
// the boss with an opens-at-boss scroll. The world spends the scroll, which
// pays for the portal: it leaves the world's bag as well as the hero's and
// costs no gold (spent only in the hero's bag, it came back with the next
// bag the world sent). A scroll of a class above the reader's level says so
// and is kept.
TEST(SoloWorldHooks, ADungeonScrollOpensItsInstanceWhereItIsRead) {
  struct Case {
    int64_t itemId;  // 0: a scroll of a dungeon above the hero's level
    std::string classId;
    bool toBoss;
  };
  constexpr int64_t kWarrensScroll = 12390, kWarrensBossScroll = 12391;
  for (const Case& c : {Case{kWarrensScroll, "rat_warrens", false}, Case{kWarrensBossScroll, "rat_warrens", true},
                        Case{0, "goblin_caves", false}}) {
    SCOPED_TRACE(c.classId + (c.toBoss ? " to the boss" : ""));
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    const int64_t home = r.solo().floorId();
    const TileXY readAt = r.tile();
    auto controls = std::make_unique<GameControlsMount>(r.solo(), solo_world_test::noKeysHeld());
    ItemFactory::Options one;
    one.count = 1;
    const ItemPtr scroll = c.itemId ? ItemFactory::create(c.itemId, false, one)
                                    : std::make_shared<DungeonScroll>(990001, 1, c.classId, c.toBoss, "Dungeon Scroll",
                                                                      false, engine::e2d::Vector2{}, SpriteBytes{});
    ASSERT_TRUE(r.hero().inventory.addItem(scroll));
    r.hero().gold = 100000;
    const HeadlessActor* actor = r.solo().bridge()->world().state().actors.find("local");
    ASSERT_TRUE(actor);
    const auto worldHolds = [&] {
      for (const HeadlessInventoryEntry& e : actor->inventory)
        if (e.itemClassId == c.itemId && e.count > 0) return true;
      return false;
    };
    if (c.itemId) {
      ASSERT_TRUE(r.until(worldHolds, 60)) << "the world holds the scroll";
    }
    r.frames(2);
    const int64_t gold = actor->gold;
    const size_t bannersBefore = r.solo().banners().size();
    const bool used = equipmentStateManager().useInventoryItem(bagIndexOf(r.hero(), scroll.get()));
    if (!c.itemId) {
      EXPECT_FALSE(used);
      r.frames(10);
      EXPECT_EQ(r.solo().floorId(), home);
      ASSERT_GT(r.solo().banners().size(), bannersBefore);
      EXPECT_EQ(r.solo().banners().back(), "Level " + std::to_string(DungeonClasses::requiredLevel(c.classId)) +
                                               " required");
      EXPECT_GE(bagIndexOf(r.hero(), scroll.get()), 0) << "a refused scroll is kept";
      continue;
    }
    EXPECT_TRUE(used);
    ASSERT_TRUE(r.until([&] { return r.solo().floorId() <= -1000 && !r.session->world->floorChangeInFlight(); }, 2400))
        << "on floor " << r.solo().floorId() << ", last line " << (r.log.empty() ? "" : r.log.back());
    r.frames(5);
    auto inst = DungeonInstanceService::current();
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->classDef.id, c.classId);
    EXPECT_EQ(inst->cityFloorId, home) << "the way back leads to where the scroll was read";
    EXPECT_EQ(inst->cityX, readAt.x);
    EXPECT_EQ(inst->cityY, readAt.y);
    EXPECT_EQ(r.solo().floorId(), c.toBoss ? inst->deepestFloorId() : inst->floorIds.front());
    if (c.toBoss) {
      EXPECT_EQ(r.tile().x, inst->deepestBossEntry().x);
      EXPECT_EQ(r.tile().y, inst->deepestBossEntry().y);
    }
    auto sim = r.solo().bridge()->world().activeInstance();
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->floorIds, inst->floorIds) << "the simulation opened the same floors";
    EXPECT_FALSE(worldHolds()) << "the world spent the scroll";
    int64_t left = 0;
    for (const ItemPtr& item : r.hero().inventory.items)
      if (item && item->classId == c.itemId) left += item->count();
    EXPECT_EQ(left, 0) << "the hero's bag follows the world's";
    EXPECT_EQ(actor->gold, gold) << "the scroll paid for the portal";
  }
}

namespace solo_world_test {
// A start beside Ulf, and his shop opened by a tap on him (solo_world_sights_test.cpp).
WorldSaveStart besideUlf();
bool openUlfsShop(SoloRun& r);
}  // namespace solo_world_test

// The Rat Warrens' scrolls are Ulf's: the boss scroll bought from him
// through the world lands in the bag as a dungeon scroll, and read there it
// takes the hero before the Rat King.
TEST(SoloWorldHooks, UlfsBossScrollTakesTheHeroBeforeTheRatKing) {
  SoloRun r(solo_world_test::besideUlf());
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto controls = std::make_unique<GameControlsMount>(r.solo(), solo_world_test::noKeysHeld());
  r.hero().gold = 5000;
  r.frames(3);
  ShopOverlayStateManager& shop = shopOverlayStateManager();
  ASSERT_TRUE(solo_world_test::openUlfsShop(r));
  constexpr int64_t kBossScroll = 12391;
  std::vector<std::string> answers;
  shop.shopResultListener = [&](const SimEvent& e) { answers.push_back(shopResultMessage(e)); };
  auto cart = std::make_shared<ShopBuyCartIntent>();
  cart->actorId = "local";
  cart->requestId = "shop-scroll";
  cart->quantities[kBossScroll] = 1;
  shop.world->submit(cart);
  shop.shopResultListener = nullptr;
  EXPECT_EQ(answers, (std::vector<std::string>{"Bought 1 item for 400 gold"}));
  int64_t slot = -1;
  ASSERT_TRUE(r.until([&] {
    for (size_t i = 0; i < r.hero().inventory.items.size(); ++i)
      if (r.hero().inventory.items[i] && r.hero().inventory.items[i]->classId == kBossScroll) slot = int64_t(i);
    return slot >= 0;
  }, 120)) << "Ulf sold no boss scroll";
  const auto* scroll = dynamic_cast<const DungeonScroll*>(r.hero().inventory.items[size_t(slot)].get());
  ASSERT_NE(scroll, nullptr) << "the bag holds it as a dungeon scroll";
  EXPECT_EQ(scroll->dungeonClassId, "rat_warrens");
  EXPECT_TRUE(scroll->opensAtBoss);
  EXPECT_EQ(r.hero().gold, 4600) << "it was paid for";
  shop.close();

  ASSERT_TRUE(equipmentStateManager().useInventoryItem(slot));
  ASSERT_TRUE(r.until([&] { return r.solo().floorId() <= -1000 && !r.session->world->floorChangeInFlight(); }, 2400));
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->classDef.id, "rat_warrens");
  EXPECT_EQ(r.solo().floorId(), inst->deepestFloorId());
  EXPECT_EQ(r.tile().x, inst->deepestBossEntry().x);
  EXPECT_EQ(r.tile().y, inst->deepestBossEntry().y);
}

// A party member's accepted summon: the host's instance is built here from
// its record (the city portal into it included) and the hero warps in.
TEST(SoloWorldHooks, AnAcceptedSummonOpensTheHostsInstanceAndWarpsIn) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto e = goblinCavesOpening<ActivitySummonAcceptedEvent>("inst_goblin_caves_4242", 4242);
  e.actorId = "local";
  e.hostActorId = "host";
  e.floorId = e.floorIds.front();
  r.solo().bridge()->applyEvents({std::make_shared<ActivitySummonAcceptedEvent>(e)});
  ASSERT_TRUE(settledOn(r, e.floorIds.front()));
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->instanceId, e.instanceId);
  EXPECT_EQ(inst->seed, e.seed);
  EXPECT_EQ(inst->floorIds, e.floorIds);
  EXPECT_TRUE(cityPortalAt(e.cityX, e.cityY, e.floorIds.front())) << "the city portal leads into the host's instance";

  // Another player's summon moves nobody.
  ActivitySummonAcceptedEvent other = e;
  other.actorId = "someone_else";
  other.floorId = DungeonFloors::cityFloorId();
  r.solo().bridge()->applyEvents({std::make_shared<ActivitySummonAcceptedEvent>(other)});
  r.frames(30);
  EXPECT_EQ(r.solo().floorId(), e.floorIds.front());
}

// The entrance pad of the cellars takes its cooldown look within about a
// second of a reopen cooldown beginning, and its portal look again within a
// second of it running out, with no event in between.
TEST(SoloWorldHooks, AnEntrancePadFollowsItsCooldownWithinASecond) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  constexpr TileXY kWarrensStair{158, 136};
  r.session->world->travel().changeFloor(-1, kWarrensStair.x - 1, kWarrensStair.y);
  ASSERT_TRUE(settledOn(r, -1));
  r.frames(5);
  ASSERT_EQ(worldFxAt<TeleportPad>(r, kWarrensStair.x, kWarrensStair.y).size(), 1u);

  DungeonInstanceService::updateCapacity("rat_warrens", 4, 0, 600);
  r.frames(70);
  EXPECT_TRUE(worldFxAt<TeleportPad>(r, kWarrensStair.x, kWarrensStair.y).empty()) << "the cooldown look";
  EXPECT_TRUE(r.solo().fixtures()->cooldownPadClassIds().contains("rat_warrens"));

  DungeonInstanceService::updateCapacity("rat_warrens", 4, 0, 0);
  r.frames(70);
  EXPECT_EQ(worldFxAt<TeleportPad>(r, kWarrensStair.x, kWarrensStair.y).size(), 1u) << "the portal look again";
  EXPECT_TRUE(r.solo().fixtures()->cooldownPadClassIds().empty());
}

// A quest master's service asked from the dialogue reaches the world and its
// answer shows: too far away, a banner says so; beside Grizzle Ashtooth,
// whom the hero has met, the occultist's unbinding view opens in his name.
TEST(SoloWorldHooks, AQuestMasterServiceAskedInTheDialogueAnswers) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const NpcCatalogEntry* grizzle = NpcCatalog::byId("grizzle_ashtooth");
  ASSERT_TRUE(grizzle);
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  ASSERT_TRUE(talk.world) << "the world gives the dialogue its service road";
  r.hero().storyFlags.setTrue("story.met_grizzle_ashtooth");
  r.frames(3);
  talk.world->askUtility("grizzle_ashtooth", false);
  r.frames(3);
  ASSERT_FALSE(r.solo().banners().empty());
  EXPECT_EQ(r.solo().banners().back(), "Move closer to talk.");
  EXPECT_FALSE(occultistOverlayStateManager().isOpen());

  // The hero walks over and talks to him, as a tap on his figure does.
  const TileXY approach = grizzle->approachTile();
  r.session->world->travel().changeFloor(grizzle->floorId, approach.x + 1, approach.y);
  ASSERT_TRUE(settledOn(r, grizzle->floorId));
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy("grizzle_ashtooth");
  ASSERT_TRUE(proxy);
  proxy->onTapDown();  // a strolling figure is hit where it is drawn
  ASSERT_TRUE(r.until([&] {
    const HeadlessActor* a = r.solo().bridge()->world().state().actorState("local");
    const double* grant = a ? a->npcAccessRemaining.find("grizzle_ashtooth") : nullptr;
    return grant && *grant > 0;
  }, 1200)) << "hero at " << r.tile().x << "," << r.tile().y << ", last line " << (r.log.empty() ? "" : r.log.back());
  talk.world->askUtility("grizzle_ashtooth", false);
  r.frames(3);
  EXPECT_TRUE(occultistOverlayStateManager().isOpen()) << "last banner: " << r.solo().banners().back();
  EXPECT_TRUE(occultistOverlayStateManager().unbind);
  EXPECT_EQ(occultistOverlayStateManager().title, grizzle->name);
}

// A panel may still hold the world's trade, talk, board or card world when
// the world goes (a market request in flight holds its share): each then
// answers as an empty world, never reaching the world that is gone.
TEST(SoloWorldHooks, TheWorldsKeptPastTheirWorldAnswerEmpty) {
  std::shared_ptr<TradeWorld> trade;
  std::shared_ptr<DialogueWorld> talk;
  std::shared_ptr<QuestBoardWorld> board;
  std::shared_ptr<NpcCardWorld> card;
  {
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    trade = shopOverlayStateManager().world;
    talk = dialogueOverlayStateManager().world;
    board = questOverlayStateManager().world;
    card = npcServiceCardState().world;
    ASSERT_TRUE(trade && talk && board && card);
    ASSERT_TRUE(trade->simulates());
    ASSERT_TRUE(talk->playerName());
    ASSERT_TRUE(board->player());
  }
  for (const std::shared_ptr<TradeWorld>* held :
       {&shopOverlayStateManager().world, &salvageOverlayStateManager().world, &occultistOverlayStateManager().world,
        &marketplaceOverlayStateManager().world, &exchangeOverlayState().world})
    EXPECT_FALSE(*held) << "the world took its trade world back";
  EXPECT_FALSE(npcServiceCardState().world);
  EXPECT_FALSE(trade->simulates());
  EXPECT_EQ(trade->vyreCoins(), 0);
  EXPECT_FALSE(trade->sell(0, false));
  EXPECT_FALSE(trade->buyLocally({{288, 1}}));
  trade->submit(makeIntent(HeartbeatIntent{.actorId = "local"}));
  trade->refreshWallet();
  EXPECT_FALSE(talk->playerName());
  EXPECT_FALSE(talk->storyContext());
  talk->submitChoice(StoryChoiceIntent{.actorId = "local", .npcId = "zezavu"});
  talk->nodeShown();
  EXPECT_FALSE(board->player());
  EXPECT_EQ(board->turnInQuest("meet_ulf"), std::nullopt);
  board->acceptQuest("meet_ulf");
  EXPECT_EQ(card->contentOf("zezavu").offers.size(), 0u);
  EXPECT_EQ(card->sell(0), "");
  EXPECT_FALSE(card->direction("zezavu", "where:0"));
}

// The shop panel asks for the account's balance as it opens: a stale count
// of coins gives way to the account's (none while signed out).
TEST(SoloWorldHooks, TheShopRefreshesTheWalletItShows) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const std::shared_ptr<TradeWorld> shop = shopOverlayStateManager().world;
  ASSERT_TRUE(shop);
  r.hero().vyreCoins = 40;
  ASSERT_EQ(shop->vyreCoins(), 40);
  shop->refreshWallet();
  r.frames(2);
  EXPECT_EQ(shop->vyreCoins(), 0) << "a signed-out account holds no coins";
}

// Connected to a world server, an opening it reports is built here from its
// record: the party's instance with the server's floors, and the city portal
// into it. Offline the same event is this world's own and changes nothing.
TEST(SoloWorldHooks, AWorldServersOpeningIsBuiltHereOnlyWhileConnected) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connected" : "offline");
    if (connected) setSimSession(std::make_shared<HeldOpenSession>());
    struct Restore {
      ~Restore() { setSimSession(nullptr); }
    } restore;
    SoloRun r(std::nullopt, connected);
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_EQ(simSession().isConnected(), connected);
    auto e = goblinCavesOpening<InstanceOpenedEvent>("inst_goblin_caves_77", 77);
    e.playersInside = 2;
    r.solo().bridge()->applyEvents({std::make_shared<InstanceOpenedEvent>(e)});
    r.frames(5);
    auto inst = DungeonInstanceService::current();
    if (!connected) {
      EXPECT_FALSE(inst) << "offline the opening is the local world's own";
      continue;
    }
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->instanceId, e.instanceId);
    EXPECT_EQ(inst->floorIds, e.floorIds);
    EXPECT_EQ(DungeonInstanceService::capacityLabelFor(e.classId), "2/5");
    EXPECT_TRUE(cityPortalAt(e.cityX, e.cityY, e.floorIds.front()));
    // The snapshot repeats it: the copy stays the same one.
    r.solo().bridge()->applyEvents({std::make_shared<InstanceOpenedEvent>(e)});
    r.frames(5);
    EXPECT_EQ(DungeonInstanceService::current(), inst);
  }
}

// The rows that ask the solo world's own states and catalogues: an arena
// match turns PvP on for its length and a defeat turns it off again; the
// activity cooldown clear empties the quest board's countdowns; a quest
// master's waygate names itself in the travel banner.
TEST(SoloWorldHooks, ArenaPvpBoardCooldownsAndWaygatesFollowTheirRows) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  GameUiSettings& settings = gameUiSettings();
  settings.leaveArenaPvp();
  const auto apply = [&](SimEventPtr e) {
    r.solo().bridge()->applyEvents({std::move(e)});
    r.frames(2);
  };
  const int64_t floor = r.solo().floorId();
  const TileXY here = r.tile();

  apply(ev(ArenaMatchStartedEvent{.actorId = "local", .floorId = floor, .playerTileX = here.x, .playerTileY = here.y,
                                  .durationSeconds = 60}));
  EXPECT_TRUE(settings.pvpEnabled && settings.arenaPvpForced) << "the match forces PvP on";
  apply(ev(ArenaDefeatEvent{.actorId = "local"}));
  EXPECT_FALSE(settings.pvpEnabled || settings.arenaPvpForced) << "the defeat gives it back";

  QuestOverlayStateManager& board = questOverlayStateManager();
  board.setCooldownRemaining("zezavu", 600);
  ASSERT_GT(board.cooldownRemainingSeconds("zezavu"), 0);
  apply(ev(ZezavuActivityCooldownClearedEvent{.actorId = "local"}));
  EXPECT_EQ(board.cooldownRemainingSeconds("zezavu"), 0);

  WaygateTravelEvent travel;
  travel.actorId = "local";
  travel.npcId = "moss_sporewarden";
  travel.floorId = r.solo().floorId();
  travel.toX = r.tile().x;
  travel.toY = r.tile().y;
  apply(std::make_shared<WaygateTravelEvent>(travel));
  EXPECT_NE(std::find(r.solo().banners().begin(), r.solo().banners().end(), "The Mycelium carries you."),
            r.solo().banners().end());
}

// Connected to a world server, the cellar stair of a class whose instance
// the party holds leads into that instance: no second one is built here.
TEST(SoloWorldHooks, AStairJoinsTheWorldServersInstanceOfItsClass) {
  setSimSession(std::make_shared<HeldOpenSession>());
  struct Restore {
    ~Restore() { setSimSession(nullptr); }
  } restore;
  SoloRun r(std::nullopt, true);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  InstanceOpenedEvent e;
  e.instanceId = "inst_rat_warrens_5";
  e.classId = "rat_warrens";
  e.seed = 5;
  e.levelCount = 3;
  e.floorIds = nextExclusiveInstanceFloorIds(3, {});
  e.cityFloorId = -1;
  e.cityX = 158;
  e.cityY = 136;
  r.solo().bridge()->applyEvents({std::make_shared<InstanceOpenedEvent>(e)});
  r.frames(5);
  ASSERT_TRUE(DungeonInstanceService::current());

  constexpr TileXY kWarrensStair{158, 136};
  // Connected, the hero's travels are the world's to order: the world put
  // it by the cellar stair.
  FloorTravel::Options ordered;
  ordered.publishSimTravel = false;
  r.session->world->travel().changeFloor(-1, kWarrensStair.x - 1, kWarrensStair.y, ordered);
  ASSERT_TRUE(settledOn(r, -1));
  r.solo().placeCharacterAt(kWarrensStair.x, kWarrensStair.y);
  r.frames(2);
  r.solo().fixtures()->tryStairsAt(kWarrensStair.x, kWarrensStair.y).onComplete([] {});
  ASSERT_TRUE(settledOn(r, e.floorIds.front())) << "on floor " << r.solo().floorId();
  EXPECT_EQ(DungeonInstanceService::instances().size(), 1u);
  EXPECT_EQ(DungeonInstanceService::current()->instanceId, e.instanceId);
}

// Nib Greywhisker, trusted once most of his contracts are done, senses the
// unread lore of his cellars: his answer names how many places he marked,
// and they show among the map's markers.
TEST(SoloWorldHooks, ASensingMasterPinsTheUnreadLoreOnTheMap) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  for (const char* done : {"qm_nib_a_talking_rat", "qm_nib_the_crumb_trail", "qm_nib_the_kings_larder"})
    r.hero().questLog.set(done, QuestProgressEntry(boost::json::object{{"completed", true}}));
  const NpcCatalogEntry* nib = NpcCatalog::byId("nib_greywhisker");
  ASSERT_TRUE(nib);
  const TileXY approach = nib->approachTile();
  r.session->world->travel().changeFloor(nib->floorId, approach.x, approach.y);
  ASSERT_TRUE(settledOn(r, nib->floorId));
  NpcPresentationProxy* proxy = r.solo().cityNpcProxy("nib_greywhisker");
  ASSERT_TRUE(proxy);
  proxy->onTapDown();
  ASSERT_TRUE(r.until([&] {
    const HeadlessActor* a = r.solo().bridge()->world().state().actorState("local");
    const double* grant = a ? a->npcAccessRemaining.find("nib_greywhisker") : nullptr;
    return grant && *grant > 0;
  }, 1200));
  dialogueOverlayStateManager().close();
  const auto senseMarkers = [] {
    int64_t n = 0;
    for (const QuestMarker& m : collectQuestMapMarkers()) n += m.id.starts_with("sense.");
    return n;
  };
  const int64_t before = senseMarkers();
  dialogueOverlayStateManager().world->askUtility("nib_greywhisker", false);
  r.frames(3);
  // Nib senses his own floor and the Survey Tunnels below it.
  std::vector<int64_t> sensed{nib->floorId};
  for (int64_t f : QuestMasterTable::shipped().byNpcId("nib_greywhisker")->senseFloors) sensed.push_back(f);
  int64_t unread = 0;
  for (const auto& [id, lore] : LoreCatalog::all())
    unread += std::count(sensed.begin(), sensed.end(), lore.floor) > 0 && !r.hero().storyFlags.isTrue(lore.flag());
  ASSERT_GT(unread, 0);
  ASSERT_FALSE(r.solo().banners().empty());
  EXPECT_EQ(r.solo().banners().back(), nib->name + " marked " + std::to_string(unread) + " unread " +
                                           (unread == 1 ? "place" : "places") + " on your map.");
  EXPECT_EQ(senseMarkers(), before + unread) << "the sensed places are on the map";
}

// The world's refusals and answers that end in a text: a quest handed in
// before it was taken (asked of the world itself), a refused teleport to a
// friend, the PvP switch the world confirms, and a trainer's reset that
// ends its offer.
TEST(SoloWorldHooks, RefusalsAndAnswersOfTheWorldEndInTheirTexts) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.solo().runtime()->submitIntent(makeIntent(TurnInQuestIntent{.actorId = "local", .questId = "rat_king"}));
  r.frames(3);
  ASSERT_FALSE(r.solo().banners().empty());
  EXPECT_EQ(r.solo().banners().back(), "You have not accepted this quest.");

  struct Case {
    std::string reason, friendName, text;
  };
  for (const Case& c : {Case{"friend_offline", "Sigrun", "Sigrun is not online."},
                        Case{"no_such_reason", "", "You cannot teleport to Your friend right now."}}) {
    r.solo().bridge()->applyEvents({ev(FriendTeleportRejectedEvent{
        .actorId = "local", .friendId = "f1", .friendName = c.friendName, .reason = c.reason})});
    EXPECT_EQ(r.solo().banners().back(), c.text);
  }
  const size_t shown = r.solo().banners().size();
  r.solo().bridge()->applyEvents(
      {ev(FriendTeleportRejectedEvent{.actorId = "someone_else", .friendName = "Sigrun", .reason = "friend_offline"})});
  EXPECT_EQ(r.solo().banners().size(), shown) << "another player's refusal is not shown here";

  // A switch waits for the world's word; the word sets the preference.
  GameUiSettings& settings = gameUiSettings();
  ASSERT_FALSE(settings.pvpEnabled);
  pvpToggleNotice().requested(true, true);
  r.solo().bridge()->applyEvents({ev(PvpEnabledAckEvent{.actorId = "local", .pvpEnabled = true})});
  EXPECT_EQ(gameBannerState().message(), std::optional<std::string>("You enabled PVP mode"));
  EXPECT_TRUE(settings.pvpEnabled);
  EXPECT_FALSE(settings.arenaPvpForced);
  arenaTimerState().start(60);
  r.solo().bridge()->applyEvents({ev(PvpEnabledAckEvent{.actorId = "local", .pvpEnabled = true})});
  EXPECT_TRUE(settings.arenaPvpForced) << "inside an arena match the world's PvP is forced";
  arenaTimerState().clear();
  r.solo().bridge()->applyEvents({ev(PvpEnabledAckEvent{.actorId = "local", .pvpEnabled = false})});
  EXPECT_FALSE(settings.pvpEnabled);
  EXPECT_FALSE(settings.arenaPvpForced);

  skillTreeState().openReset("trainer", "A Trainer");
  r.solo().bridge()->applyEvents({ev(SkillTreeEvent{.actorId = "local", .reset = true})});
  EXPECT_FALSE(skillTreeState().resetNpcId) << "the offer ends";
  EXPECT_EQ(gameBannerState().message(),
            std::optional<std::string>("Your skills are unlearned. Every point is yours to spend again."));
}

// A dungeon the world refuses for its giver's activity cooldown says how
// long the wait is, and the giver's board counts it down; with no start on
// record the refusal still ends in a text.
TEST(SoloWorldHooks, AnActivityOnItsCooldownSaysWhenTheNextOneIs) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  questOverlayStateManager().open("zezavu");
  const auto refused = [&] {
    r.solo().bridge()->applyEvents({ev(MoveRejectedEvent{.actorId = "local", .floorId = r.solo().floorId(),
                                                          .tileX = r.tile().x, .tileY = r.tile().y,
                                                          .reason = "activity_cooldown"})});
    return r.solo().banners().back();
  };
  EXPECT_EQ(refused(), "That activity is not ready yet.");
  const int64_t nowMs = int64_t(engine::FramePacing::epochMillis());
  r.hero().records.activityStartedAtByGiver.set("zezavu", codec::WireTime::fromEpochMs(nowMs - 60'000));
  const std::string text = refused();
  EXPECT_TRUE(text.starts_with("Next activity in ") && text.ends_with(".")) << text;
  EXPECT_GT(questOverlayStateManager().cooldownRemainingSeconds("zezavu"), 0) << "the board counts the wait down";
}

// A monster's snapshot moves it by what it reports: a one-tile step plays
// through its motion, a jump of two tiles or more stands it on its new tile
// at once, and a step that starts where it ends leaves it where it is drawn.
TEST(SoloWorldHooks, AMonstersSnapshotStepsJumpsOrLeavesItWhereItIs) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  Monster* rat = nullptr;
  for (int i = 0; i < 120 && !rat; ++i) {
    r.frames(1);
    for (Monster* m : r.liveMonsters())
      if (m->netEntityId && m->creatureId != 1267) rat = m;  // not the Training Doll
  }
  ASSERT_TRUE(rat) << "the start floor is populated";
  const int64_t floor = r.solo().floorId();
  auto snapshot = [&](double fromX, double toX, bool moving, bool longSlide = false) {
    rat->clearMovementState();
    const double y = rat->position.y;
    r.solo().bridge()->applyEvents({ev(EntitySnapshotEvent{.entityId = *rat->netEntityId,
                                                           .floorId = floor,
                                                           .worldX = toX,
                                                           .worldY = y,
                                                           .hp = rat->hitPoints,
                                                           .maxHp = rat->maxHitPoints,
                                                           .alive = true,
                                                           .spriteId = rat->creatureId,
                                                           .name = rat->displayName,
                                                           .fromX = fromX,
                                                           .fromY = y,
                                                           .speed = 64,
                                                           .moving = moving,
                                                           .forceLongSlide = longSlide})});
  };
  const double x0 = rat->position.x;
  snapshot(x0, x0 + 48, true);
  EXPECT_EQ(rat->position.x, x0 + 48) << "a jump of three tiles stands it there at once";
  EXPECT_EQ(rat->gridPosition.x(), int64_t(x0 + 48) / 16) << "on the tile it jumped to";
  EXPECT_FALSE(rat->authoritativeMotionActive());
  snapshot(x0 + 48, x0 + 80, true, true);
  EXPECT_EQ(rat->position.x, x0 + 80) << "a long slide lands as a jump does";
  const double x1 = rat->position.x;
  snapshot(x1 - 64, x1 - 64, true);
  EXPECT_EQ(rat->position.x, x1) << "a step that starts where it ends moves nothing";
  snapshot(x1, x1 - 16, true);
  EXPECT_TRUE(rat->authoritativeMotionActive()) << "a one-tile step walks";
  EXPECT_GT(rat->position.x, x1 - 16) << "it has not arrived yet";
  r.frames(30);
  EXPECT_EQ(rat->gridPosition.x(), int64_t(x1 - 16) / 16) << "the step ends on its tile";
}

// A talk the world refuses: a repeat of this client's own request and
// another player's refusal say nothing; one out of range walks the hero on
// into the NPC's talk range, once for each tap, and then says to move
// closer; the refusals no walk mends say why, all in the chat's system
// lines.
TEST(SoloWorldHooks, ARefusedTalkWalksTheHeroOnOnceOrSaysWhy) {
  SoloRun r;  // on the market's floor, seven tiles south of its auctioneer
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  NpcPresentationProxy* auctioneer = r.solo().cityNpcProxy("auctioneer");
  ASSERT_TRUE(auctioneer);
  ASSERT_FALSE(auctioneer->playerWithinTalkRange(r.hero()));
  const auto refused = [&](const char* actor, const char* npc, const char* reason) {
    const size_t before = r.solo().chatLines().size();
    r.solo().bridge()->applyEvents({ev(NpcInteractRejectedEvent{
        .actorId = actor, .npcId = npc, .requestId = std::string(npc) + "-1", .reason = reason})});
    const auto& lines = r.solo().chatLines();
    return lines.size() > before ? std::optional<std::string>(lines.back()) : std::nullopt;
  };
  EXPECT_EQ(refused("someone_else", "auctioneer", "wrong_floor"), std::nullopt) << "another player's";
  EXPECT_EQ(refused("local", "auctioneer", "duplicate_request"), std::nullopt) << "the client's own repeat";

  EXPECT_EQ(refused("local", "auctioneer", "out_of_range"), std::nullopt) << "the hero walks on instead";
  ASSERT_TRUE(r.until([&] { return auctioneer->playerWithinTalkRange(r.hero()) && !r.hero().moving(); }, 600))
      << "the hero stands in the auctioneer's talk range";
  EXPECT_EQ(refused("local", "auctioneer", "out_of_range"), "Move closer to talk.") << "one walk a tap";

  struct Case {
    const char* npc;
    const char* reason;
    const char* line;
  } cases[] = {
      {"ulf", "wrong_floor", "Ulf is not here."},
      {"lamplighter_echo", "not_present", "Lamplighter's Echo is not here."},
      {"no_such_npc", "unknown_npc", "No one answers."},
      {"ulf", "unknown_actor", "You are not in the world yet. Try again in a moment."},
      {"ulf", "invalid", "No one answers."},
      {"no_such_npc", "out_of_range", "Move closer to talk."},  // no figure to walk to
  };
  for (const Case& c : cases) EXPECT_EQ(refused("local", c.npc, c.reason), c.line) << c.npc << " " << c.reason;
}
