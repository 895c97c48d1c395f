// The creature, travel, floor and bridge ports as the solo world wires
// them: each test plays the composed world over the real bundle and looks at
// what the player meets (the hero walking to a talking creature, effects of
// a hidden window, the town a death or a closed dungeon sends the hero to,
// the monsters of a floor filled off view, another player's hit points and
// counterpart, and what the world's events put on the screen).

#include "support/plain_fx.h"
#include "solo_run.h"

#include "components/game/sfx/creature_effects.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/items/item_icon_services.h"
#include "components/game/items/weapon.h"
#include "components/game/items/item_factory.h"
#include "components/game/animation/rebirth_effect.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/arena/arena_state.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/shop/shop_states.h"
#include "components/game/map/path_finder.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/floor_sim.h"
#include "components/game/world/instance_boss_exit.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/world/my_world.h"
#include "components/game/world/travel_fixtures.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_social.h"
#include "net/client/sim_session.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"
#include "sim/monsters/spawn_nodes.h"
#include "sim/protocol/story_flags.h"
#include "sim/respawn_destinations.h"
#include "utils/app_visibility.h"

using solo_world_test::SoloRun;

namespace {

// The effects of kind T on the combat effects layer (the manager itself
// without one) that are not leaving.
template <class T>
size_t effectsOf(SoloRun& r) {
  size_t n = 0;
  const CreatureManager& m = *r.solo().creatureManager();
  const engine::e2d::Component* holder = m.combatFxLayer ? m.combatFxLayer : &m;
  for (const auto& c : holder->children())
    if (dynamic_cast<T*>(c.get()) && !c->isRemoving()) ++n;
  return n;
}

// Runs `body` on a world of its own, offline and then connected to a world
// that holds its session open.
template <class Body>
void offlineAndConnected(Body body) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connected" : "offline");
    if (connected) setSimSession(std::make_shared<solo_world_test::HeldOpenSession>());
    struct Restore {
      ~Restore() { setSimSession(nullptr); }
    } restore;
    SoloRun r(std::nullopt, connected);
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    body(r);
  }
}

std::shared_ptr<Monster> monsterBeside(SoloRun& r, int64_t dx, int64_t dy) {
  Monster::Stats stats;
  stats.displayName = "Rat Scavenger";
  stats.maxHitPoints = 80;
  auto m = std::make_shared<Monster>(stats, r.solo().creatureManager(), 1001, r.solo().worldManager(),
                                     r.tile().x + dx, r.tile().y + dy);
  m->simFloorId(r.solo().floorId());
  r.solo().creatureManager()->addCreature(m);
  return m;
}

// A creature that speaks for an NPC, tapped from afar, walks the hero over
// and then talks: the hero's walker is the one the world's NPCs use.
TEST(SoloWorldPorts, ATalkingCreatureTappedFromAfarWalksTheHeroOverThenTalks) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const size_t from = r.intents.size();
  const auto talks = [&] { return r.sent<InteractNpcIntent>(from); };
  // A free tile six to the side, reachable from the hero's.
  std::shared_ptr<Monster> voice;
  const auto obstacles = r.solo().worldManager()->getObstaclesLayer();
  for (int64_t dx : {6, -6, 5, -5}) {
    const int64_t x = r.tile().x + dx, y = r.tile().y;
    if (obstacles && obstacles->isWalkable(x, y)) {
      voice = monsterBeside(r, dx, 0);
      break;
    }
  }
  ASSERT_TRUE(voice) << "no free tile beside the hero";
  voice->stats.disposition.talkNpcId = "zezavu";
  r.moves.clear();

  voice->onTapDown();
  EXPECT_TRUE(r.until([&] { return !talks().empty(); }, 900)) << "the hero never came near enough to talk";
  EXPECT_FALSE(r.moves.empty()) << "the hero talked without walking over";
  ASSERT_FALSE(talks().empty());
  EXPECT_EQ(talks().front().npcId, "zezavu");
  EXPECT_NE(r.hero().target(), voice.get()) << "a voice is no target";
}

// No effect is added while the window is off screen; once it shows again,
// effects are added as before. Losing the keyboard focus hides nothing:
// a window beside the focused one is still watched.
TEST(SoloWorldPorts, EffectsWaitForTheWindowToShow) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  appVisibility().attach();
  LifecycleUiRoot window;  // the game's root, over the process's lifecycle
  auto fx = [] { return std::make_shared<PlainFx>(); };
  const int64_t floor = r.solo().floorId();
  auto addedAfter = [&](const std::function<void()>& change) {
    change();
    auto one = fx();
    r.solo().creatureManager()->addFx(one, floor);
    return one->parent() != nullptr;
  };
  EXPECT_TRUE(addedAfter([&] { window.focusChanged(false); }));
  EXPECT_FALSE(appVisibility().hidden());
  EXPECT_FALSE(addedAfter([&] { window.visibilityChanged(false); }));
  EXPECT_FALSE(addedAfter([&] { window.focusChanged(true); })) << "focus does not bring an iconified window back";
  EXPECT_TRUE(addedAfter([&] { window.visibilityChanged(true); }));
  EXPECT_FALSE(appVisibility().hidden());
}

// A respawn sends the hero to the town of the land the character lives in,
// and a respawn asked while the floor change there runs waits for it instead
// of travelling a second time.
TEST(SoloWorldPorts, ARespawnSendsTheHeroToTheTownItLivesIn) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().storyFlags.setTrue("residence.kemet");
  const RespawnDestination home = RespawnDestinationAuthority::home(r.hero().storyFlags);
  ASSERT_NE(home, RespawnDestinationAuthority::home(StoryFlags{})) << "Kemet's home is the mainland's";
  ASSERT_NE(home.floorId, r.solo().floorId());
  ASSERT_TRUE(DungeonFloors::byId(home.floorId));

  auto going = r.session->world->travel().changeFloor(home.floorId, home.x, home.y);
  ASSERT_TRUE(r.session->world->floorChangeInFlight());
  auto respawn = r.solo().fixtures()->respawnAtEntrance();
  r.travels.clear();
  ASSERT_TRUE(r.until([&] { return respawn.isReady(); }, 2400));
  respawn.get();
  EXPECT_TRUE(going.isReady());
  EXPECT_EQ(r.solo().floorId(), home.floorId);
  EXPECT_EQ(r.tile(), (TileXY{home.x, home.y}));
  // The running change lands the hero, the respawn reports it once more.
  size_t toHome = 0;
  for (const TravelIntent& t : r.travels) toHome += t.floorId == home.floorId;
  EXPECT_EQ(toHome, 2u) << "the respawn travelled home again";
}

// The sands' light mood has soft lights: there the hero's own light is the
// softer disc; down in the undercroft it has its full strength.
TEST(SoloWorldPorts, TheSandsSoftenTheHerosLight) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const EnhancedLightingLayer* lighting = r.solo().enhancedLighting();
  ASSERT_TRUE(lighting) << "the solo world lights its floors";
  const auto strengthIn = [&](const RespawnDestination& town) {
    auto going = r.session->world->travel().changeFloor(town.floorId, town.x, town.y);
    EXPECT_TRUE(r.until([&] { return going.isReady(); }, 2400));
    EXPECT_EQ(r.solo().floorId(), town.floorId);
    r.hero().applyGreatLight(60, 8);  // wider than 4 tiles: the ground decides the disc
    return r.hero().ownLight().strength;
  };
  const DungeonFloor* city = DungeonFloors::byId(DungeonFloors::cityFloorId());
  ASSERT_TRUE(city);
  const auto down = std::find_if(city->stairs.begin(), city->stairs.end(), [](const auto& s) { return s.toFloor < 0; });
  ASSERT_NE(down, city->stairs.end()) << "the city has a way down";
  EXPECT_DOUBLE_EQ(strengthIn({down->toFloor, down->toX, down->toY}), 1.0);
  EXPECT_FALSE(lighting->mood() && lighting->mood()->soft);
  StoryFlags kemet;
  kemet.setTrue("residence.kemet");
  EXPECT_DOUBLE_EQ(strengthIn(RespawnDestinationAuthority::home(kemet)), 0.7);
  EXPECT_TRUE(lighting->mood() && lighting->mood()->soft) << "the sands' mood has soft lights";
}

// In a dungeon: the boss's death opens the exit and the screen says so; the
// instance closing with the hero inside says so too and sends the hero home,
// to the town of the land it lives in.
TEST(SoloWorldPorts, ABossKillOpensTheExitAndAClosedDungeonSendsTheHeroHome) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().storyFlags.setTrue("residence.kemet");
  const RespawnDestination home = RespawnDestinationAuthority::home(r.hero().storyFlags);
  r.hero().gold = 100000;
  auto entered = r.solo().enterDungeonInstance("rat_warrens", false, true);
  ASSERT_TRUE(r.until([&] { return entered.isReady() && !r.session->world->floorChangeInFlight(); }, 2400));
  ASSERT_TRUE(entered.get());
  auto inst = DungeonInstanceService::current();
  ASSERT_TRUE(inst);
  ASSERT_EQ(r.solo().floorId(), inst->deepestFloorId());

  auto bossKilled = std::make_shared<InstanceBossKilledEvent>();
  r.solo().bridge()->applyEvents({bossKilled});
  r.frames(2);
  const auto& banners = r.solo().banners();
  EXPECT_NE(std::find(banners.begin(), banners.end(), kExitPortalOpenedBanner), banners.end());

  auto closed = std::make_shared<InstanceClosedEvent>();
  closed->instanceId = inst->instanceId;
  closed->floorIds = inst->floorIds;
  r.solo().bridge()->applyEvents({closed});
  EXPECT_EQ(DungeonInstanceService::current(), nullptr);
  EXPECT_NE(std::find(banners.begin(), banners.end(), "Dungeon has been closed"), banners.end());
  EXPECT_TRUE(r.until([&] { return r.solo().floorId() == home.floorId && !r.session->world->floorChangeInFlight(); },
                      2400))
      << "on floor " << r.solo().floorId();
}

// A floor prepared while another is shown spawns on its own walls: each of
// its monsters stands on a tile its own obstacles let it, the navigation is
// bound to it only while it is filled, and the shown floor's walls are left
// as they were.
TEST(SoloWorldPorts, AFloorPreparedOffViewSpawnsOnItsOwnWalls) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const int64_t shown = r.solo().floorId();
  const auto shownWalls = r.solo().worldManager()->getObstaclesLayer();
  EXPECT_EQ(FloorNav::obstacles(shown), shownWalls) << "the shown floor plans on its live walls";
  // A hunting floor below ground (the town floors hold no monsters).
  const DungeonFloor* other = nullptr;
  for (const DungeonFloor& f : DungeonFloors::floors())
    if (f.id != shown && f.id < 0 && f.id >= -999 && !f.zones.empty() && !r.solo().floorSim()->spawned(f.id)) {
      other = &f;
      break;
    }
  ASSERT_TRUE(other) << "no hunting floor below ground besides the shown one";
  const int64_t otherId = other->id;

  auto prepared = r.solo().floorSim()->ensureFloorSim(otherId);
  ASSERT_TRUE(r.until([&] { return prepared.isReady(); }, 2400));
  prepared.get();
  const auto walls = FloorNav::obstacles(otherId);
  ASSERT_TRUE(walls) << "the prepared floor has no walls of its own";
  EXPECT_NE(walls, shownWalls);
  size_t spawned = 0;
  for (const auto& c : r.solo().creatureManager()->members()) {
    if (c->kind() != CreatureKind::monster || c->simulationFloorId() != otherId) continue;
    ++spawned;
    EXPECT_TRUE(walls->isWalkable(c->gridPosition.x(), c->gridPosition.y()))
        << "a monster of floor " << otherId << " stands in its wall at " << c->gridPosition.x() << ","
        << c->gridPosition.y();
  }
  EXPECT_GT(spawned, 0u) << "floor " << otherId << " got no monsters";
  EXPECT_FALSE(r.solo().creatureManager()->navigation.floorId) << "the navigation stayed bound";
  EXPECT_EQ(r.solo().worldManager()->getObstaclesLayer(), shownWalls);
}

// A floor left meanwhile never fills right round another player still on
// it: the first run shows where a monster of the floor comes; with another
// player standing there, the second leaves that player's tiles clear.
TEST(SoloWorldPorts, AFloorPreparedOffViewLeavesAnotherPlayerThereRoom) {
  std::optional<TileXY> monsterTile;
  int64_t floorId = 0;
  for (const bool withPlayer : {false, true}) {
    SCOPED_TRACE(withPlayer ? "another player there" : "nobody there");
    SoloRun r;
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    if (!withPlayer) {
      for (const DungeonFloor& f : DungeonFloors::floors())
        if (f.id < 0 && f.id >= -999 && !f.zones.empty() && !r.solo().floorSim()->spawned(f.id)) {
          floorId = f.id;
          break;
        }
      ASSERT_NE(floorId, 0) << "no hunting floor below ground";
    } else {
      ASSERT_TRUE(monsterTile);
      NetPose pose;
      pose.peerId = "vp-9";
      pose.name = "Ilse";
      pose.floorId = floorId;
      pose.x = double(monsterTile->x) * 16;
      pose.y = double(monsterTile->y) * 16;
      pose.hp = pose.maxHp = 100;
      r.solo().netPresence()->applySimActorPose(pose, true);
    }
    auto prepared = r.solo().floorSim()->ensureFloorSim(floorId);
    ASSERT_TRUE(r.until([&] { return prepared.isReady(); }, 2400));
    prepared.get();
    size_t spawned = 0;
    for (const auto& c : r.solo().creatureManager()->members()) {
      if (c->kind() != CreatureKind::monster || c->simulationFloorId() != floorId) continue;
      ++spawned;
      const TileXY at{c->gridPosition.x(), c->gridPosition.y()};
      if (!withPlayer && !monsterTile) monsterTile = at;
      if (withPlayer) {
        EXPECT_GT(std::max(std::abs(at.x - monsterTile->x), std::abs(at.y - monsterTile->y)),
                  spawn_node_rules::kWildSpawnClearance)
            << "a monster came at " << at.x << "," << at.y << " beside the other player";
      }
    }
    EXPECT_GT(spawned, 0u);
  }
}

// A monster of this world that hits another player hurts that player's
// counterpart here, by the player's own rules.
TEST(SoloWorldPorts, AMonsterHitOnAnotherPlayerHurtsItsCounterpart) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  NetPose pose;
  pose.peerId = "peer-2";
  pose.name = "Ilse";
  pose.floorId = r.solo().floorId();
  pose.x = r.hero().position.x + 32;
  pose.y = r.hero().position.y;
  pose.hp = 200;
  pose.maxHp = 200;
  auto other = std::make_shared<RemotePlayerSim>(r.solo().creatureManager(), "peer-2", pose, r.solo().worldManager());
  r.solo().creatureManager()->addCreature(other);
  const int64_t before = other->hitPoints;
  ASSERT_GT(before, 0);
  auto rat = monsterBeside(r, 3, 0);
  r.solo().creatureManager()->dealDamage(*other, 30, rat.get());
  EXPECT_LT(other->hitPoints, before);
  r.solo().creatureManager()->removeCreature(*other);
}

// What the world's events ask of the screen: the bar redraws after a
// cooldown reset, a hunter asleep in its offline hunt sleeps over its
// nameplate, a rebirth's holy light shows where the player stands, and a
// gem's bloom plays on the hero, once.
TEST(SoloWorldPorts, TheWorldsEventsReachTheScreen) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  // The bar's listeners hear after the frame is drawn; an effect joins the
  // scene at the next frame.
  auto apply = [&](const SimEventPtr& e) {
    r.solo().bridge()->applyEvents({e});
    r.frames(1);
    r.ex.runPostFrameCallbacks(engine::Duration(0));
  };

  int barNotices = 0;
  const auto listening = actionBarState().notifier.addListener([&] { ++barNotices; });
  auto reset = std::make_shared<SpellCooldownsResetEvent>();
  reset->actorId = "local";
  apply(reset);
  EXPECT_GT(barNotices, 0) << "the bar never heard of the reset";
  actionBarState().notifier.removeListener(listening);

  auto asleep = std::make_shared<AutoHuntAsleepEvent>();
  asleep->actorId = "peer-2";
  asleep->asleep = true;
  apply(asleep);
  EXPECT_TRUE(RemoteSleepers::isAsleep("peer-2"));
  auto awake = std::make_shared<AutoHuntAsleepEvent>(*asleep);
  awake->asleep = false;
  apply(awake);
  EXPECT_FALSE(RemoteSleepers::isAsleep("peer-2"));

  const size_t lightsBefore = effectsOf<RebirthHolyEffect>(r);
  auto reborn = std::make_shared<ReincarnationEvent>();
  reborn->actorId = "vp-1";
  reborn->floorId = reborn->fromFloorId = r.solo().floorId();
  reborn->tileX = reborn->fromTileX = r.tile().x + 1;
  reborn->tileY = reborn->fromTileY = r.tile().y;
  apply(reborn);
  EXPECT_EQ(effectsOf<RebirthHolyEffect>(r), lightsBefore + 1);

  const size_t bloomsBefore = effectsOf<PotionEffect>(r);
  auto enhanced = std::make_shared<ItemEnhancedEvent>();
  enhanced->actorId = "local";
  enhanced->gemKind = "ruby";
  enhanced->success = true;
  enhanced->itemClassId = 8700;
  apply(enhanced);
  EXPECT_EQ(effectsOf<PotionEffect>(r), bloomsBefore + 1) << "one bloom, not none or two";
}

// A potion on the ground glows faintly red over its tile, an infused wand in
// its element's colour; the light goes with the item when it leaves the ground.
TEST(SoloWorldPorts, APotionAndAWandOnTheGroundLightTheirTiles) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  WorldManager& world = *r.solo().worldManager();
  const auto& lights = r.solo().sfx()->lights();
  auto shown = [&](const ClientItem& item) {
    return item.light && std::count(lights.begin(), lights.end(), item.light) == 1;
  };
  const double x = double(r.tile().x + 1) * 16, y = double(r.tile().y) * 16;
  auto potion = ItemFactory::create(288, true);
  world.putItemOnGround(potion, {x, y});
  ASSERT_TRUE(shown(*potion));
  EXPECT_EQ(potion->light->baseColor, 0x32B42828u);
  EXPECT_EQ(potion->light->radius, 2.0);
  EXPECT_EQ(potion->light->centre().x, x + 8) << "the light sits on the potion's tile";

  constexpr int64_t kApprenticeWand = 8739;  // two mana a shot
  auto wand = std::dynamic_pointer_cast<Weapon>(
      ItemFactory::create(kApprenticeWand, true, {.attackElement = DamageElement::fire}));
  ASSERT_TRUE(wand && wand->attackElement && wand->manaPerShot >= 1);
  world.putItemOnGround(wand, {x, y + 16});
  ASSERT_TRUE(shown(*wand));
  EXPECT_EQ(wand->light->baseColor, WandInfusion::colorOf(*wand->attackElement).withOpacity(0.5).value);
  EXPECT_EQ(wand->light->radius, 1.75);

  // A pile put where the potion lay takes its place, and the potion's light.
  auto other = ItemFactory::create(288, true);
  world.putItemOnGround(other, {x, y});
  EXPECT_FALSE(potion->onGround);
  EXPECT_EQ(std::count(lights.begin(), lights.end(), potion->light), 0);
  EXPECT_TRUE(shown(*other));
}

// The hero's drink glows on it whether this world's simulation healed it or
// a world server did: one bloom a drink, none for another player's drink.
TEST(SoloWorldPorts, AHeroesDrinkGlowsInEveryMode) {
  offlineAndConnected([](SoloRun& r) {
    struct Restore {
      ~Restore() { potionCooldown() = ItemCooldown{}; }
    } restore;
    auto drink = [&](const std::string& actorId) {
      auto healed = std::make_shared<ActorHealedEvent>();
      healed->actorId = actorId;
      healed->itemClassId = 288;  // Small Health Potion
      healed->hp = 80;
      healed->maxHp = 100;
      r.solo().bridge()->applyEvents({healed});
      r.frames(1);
      r.ex.runPostFrameCallbacks(engine::Duration(0));
    };
    const size_t before = effectsOf<PotionEffect>(r);
    drink("peer-2");
    EXPECT_EQ(effectsOf<PotionEffect>(r), before) << "another player's drink is its own replication's to show";
    drink(r.solo().bridge()->actorIdForLocal());
    EXPECT_EQ(effectsOf<PotionEffect>(r), before + 1) << "one bloom for the hero's drink, not none or two";
  });
}

// A salvage worth nothing closes the salvager's panel, and the salvager
// itself says so over its head and in the chat, solo and online.
TEST(SoloWorldPorts, AnUnworthySalvageIsTheSalvagersOwnLine) {
  offlineAndConnected([](SoloRun& r) {
    chatState().clearLog();
    salvageOverlayStateManager().open("salvage_goblin");
    auto chewed = std::make_shared<ItemSalvagedEvent>();
    chewed->actorId = r.solo().bridge()->actorIdForLocal();
    chewed->success = true;
    chewed->group = 1;
    chewed->itemClassId = 1;
    r.solo().bridge()->applyEvents({chewed});
    r.frames(1);
    EXPECT_FALSE(salvageOverlayStateManager().isOpen());
    EXPECT_NE(chatState().bubbles().aliveBubble("salvage_machine"), nullptr) << "the goblin's bubble";
    const auto lines = chatState().defaultViewMessages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().formattedLine(), "Greedy Goblin says: Unworthy, I chewed it up for sport.");
  });
}

// "Enter the Arena" closes the panel; a refusal that comes back is told at
// once, solo and online, and waits on the panel for its next opening.
TEST(SoloWorldPorts, ARefusedArenaStartIsTold) {
  offlineAndConnected([](SoloRun& r) {
    arenaOverlayStateManager().close();
    auto refused = std::make_shared<ArenaStartRejectedEvent>();
    refused->actorId = r.solo().bridge()->actorIdForLocal();
    refused->reason = "party_unavailable";
    r.solo().bridge()->applyEvents({refused});
    const auto& banners = r.solo().banners();
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.back(), "Every party member must be in the Arena Master's hall, alive.");
    EXPECT_EQ(arenaOverlayStateManager().rejectReason, std::optional<std::string>("party_unavailable"));
    arenaOverlayStateManager().rejectReason.reset();
  });
}

// Connected to a world, another player the world knows has its combat
// counterpart here whenever a spell asks for it (a revive on its proxy),
// even after the counterpart went; offline nobody is made.
TEST(SoloWorldPorts, AnotherPlayersCounterpartIsMadeWhenASpellAsksForIt) {
  offlineAndConnected([](SoloRun& r) {
    NetWorldSync& sync = *r.solo().netWorldSync();
    auto joined = std::make_shared<ActorJoinedEvent>();
    joined->actorId = "peer-2";
    joined->name = "Ilse";
    joined->floorId = r.solo().floorId();
    joined->toX = r.tile().x + 2;
    joined->toY = r.tile().y;
    sync.presence().applySimEvents({joined});
    sync.removeRemotePeer("peer-2");
    ASSERT_EQ(sync.remoteSim("peer-2"), nullptr);
    ASSERT_NE(r.solo().worldManager()->world, nullptr);
    r.solo().worldManager()->world->ensureRemoteSim("peer-2");
    if (!r.online) {
      EXPECT_EQ(sync.remoteSim("peer-2"), nullptr);
      return;
    }
    const RemotePlayerSim* other = sync.remoteSim("peer-2");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->remoteActorId(), std::optional<std::string>("peer-2"));
  });
}

}  // namespace
