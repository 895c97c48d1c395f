// Solo play over the real bundle, what a new player sees: night and day by
// the world clock, loot piles, legs, targets, clicks during a walk, weapons
// in the hand and Ulf's shop through the world.

#include "solo_run.h"
#include "assets/tile_set.h"
#include "components/game/items/item.h"
#include "components/game/map/game_map.h"
#include "components/game/world/solo_world_panels.h"

#include "sim/quests/story_graph.h"
#include "components/game/ambient/ambient_critters_layer.h"
#include "components/game/ambient/night_wisps.h"
#include "components/game/ambient/foot_fx_layer.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/lighting/frame_watchdog.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/shop/shop_panel.h"
#include "sim/protocol/intent_shop.h"
#include "sim/protocol/intent_movement.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/appearance/layered_character_sheets.h"
#include "save/server_character_mapper.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/spells/effect_spell_fx.h"
#include "sim/protocol/intent_items.h"
#include "sim/client_runtime.h"

using solo_world_test::SoloRun;

namespace solo_world_test {
// Answers a speaking NPC towards its shop or board (solo_world_play_test.cpp).
void answerTowardsService();
}  // namespace solo_world_test
using solo_world_test::answerTowardsService;

namespace solo_world_test {
// The mean brightness (0..255) of a box of the frame.
double meanLuma(const engine::gfx::Image& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int64_t n = 0;
  for (int y = y0; y < y1; y += 4)
    for (int x = x0; x < x1; x += 4) {
      const uint32_t v = image.pixel(x, y).value;
      sum += 0.299 * double((v >> 16) & 0xFF) + 0.587 * double((v >> 8) & 0xFF) + 0.114 * double(v & 0xFF);
      ++n;
    }
  return n ? sum / double(n) : 0;
}
}  // namespace solo_world_test

// The start floor is lit by the hour of the world clock port alone: at noon
// no night, at half past four the entered floor is at full night at once
// with the hero's light cut into it; a later hour eases in, never snaps.
TEST(SoloWorld, TheWorldClockPortMakesNightAtHalfPastFourAndDayAtNoon) {
  using solo_world_test::meanLuma;
  double noonLuma = 0;
  for (const double hour : {12.0, 4.5}) {
    SCOPED_TRACE(hour);
    auto clock = std::make_shared<double>(hour);
    SoloRun r(std::nullopt, false, {1280, 720}, [clock](SoloWorldOptions& o) { o.worldHour = [clock] { return *clock; }; });
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_EQ(r.solo().floorId(), 101);
    const Sfx& sfx = *r.solo().sfx();
    const auto image = r.shot(hour < 12 ? "solo_clock_0430" : "solo_clock_noon");
    const double whole = meanLuma(image, 0, 0, 1280, 720);
    if (hour == 12.0) {
      EXPECT_EQ(sfx.nightTarget(), 0);
      EXPECT_EQ(sfx.nightAlpha(), 0);
      noonLuma = whole;
      // Turning the port's hour to night eases the fill in from nothing.
      *clock = 4.5;
      r.frames(2);
      EXPECT_DOUBLE_EQ(sfx.nightTarget(), Sfx::kNightMax);
      EXPECT_GT(sfx.nightAlpha(), 0);
      EXPECT_LT(sfx.nightAlpha(), 0.05);
    } else {
      EXPECT_DOUBLE_EQ(sfx.nightTarget(), Sfx::kNightMax);
      EXPECT_DOUBLE_EQ(sfx.nightAlpha(), Sfx::kNightMax) << "a floor entered at night is dark at once";
      EXPECT_LT(whole, 0.5 * noonLuma) << "the night darkens the floor";
      // The hero's light: round the hero the floor shows, far off it is night.
      const double middle = meanLuma(image, 600, 320, 680, 400);
      const double far = meanLuma(image, 40, 280, 200, 440);
      EXPECT_GT(middle, 2 * far + 4);
    }
  }
}

// Frames that stay slow dial the enhanced lighting down once, and the
// notice of it is a system line in the chat panel, not only the world's
// own list; a second drop later says nothing.
TEST(SoloWorld, ALightingDialledDownForSlowFramesSaysSoInTheChatPanel) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  EnhancedLightingLayer* lighting = r.solo().enhancedLighting();
  ASSERT_TRUE(lighting);
  const std::string notice = "Enhanced lightning: effects dialled down to keep the game smooth.";
  auto noticesInPanel = [&] {
    return std::count_if(chatState().messages().begin(), chatState().messages().end(), [&](const ChatMessage& m) {
      return m.channel == ChatChannelType::system && m.text == notice;
    });
  };
  const auto before = noticesInPanel();
  // The last moment of three slow seconds: the next frame drops a level.
  auto slowForThreeSeconds = [&] {
    lighting->watchdog.averageMs = 1e6;
    lighting->watchdog.slowFor = FrameWatchdog::kSlowSeconds - 1e-6;
    lighting->watchdog.cooldown = 0;
    r.frames(1);
  };
  slowForThreeSeconds();
  EXPECT_EQ(lighting->watchdog.level, 2);
  EXPECT_EQ(noticesInPanel(), before + 1);
  slowForThreeSeconds();
  EXPECT_EQ(lighting->watchdog.level, 1);
  EXPECT_EQ(noticesInPanel(), before + 1) << "only the first drop is told";
}

namespace solo_world_test {

// Pixels of the tile rectangle (world coordinates) that differ between two
// frames, sampled at every screen pixel.
int64_t changedInWorldRect(SoloRun& r, const engine::gfx::Image& a, const engine::gfx::Image& b, double left,
                           double top, double right, double bottom) {
  const Vector2 tl = r.game().camera().worldToScreen({left, top});
  const Vector2 br = r.game().camera().worldToScreen({right, bottom});
  int64_t n = 0;
  for (int y = int(tl.y); y < int(br.y); ++y)
    for (int x = int(tl.x); x < int(br.x); ++x) n += a.pixel(x, y).value != b.pixel(x, y).value;
  return n;
}

}  // namespace solo_world_test

// A pile the world drops is drawn on its tile, not only kept for a step on it.
TEST(SoloWorld, APileTheWorldDropsIsDrawnOnItsTile) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(3);
  const TileXY at{r.tile().x + 2, r.tile().y + 1};
  const auto before = r.shot("solo_ground_before_pile");
  GroundLootSpawnedEvent e;
  e.lootKey = "test-pile";
  e.floorId = r.solo().floorId();
  e.tileX = at.x;
  e.tileY = at.y;
  e.gold = 25;
  e.isCurrency = true;
  r.solo().bridge()->groundLootProjection().applySpawn(e);
  r.frames(3);
  const auto after = r.shot("solo_ground_pile");
  const double x = double(at.x) * 16, y = double(at.y) * 16;
  EXPECT_GT(solo_world_test::changedInWorldRect(r, before, after, x, y, x + 16, y + 16), 20)
      << "the coins are drawn on their tile";
}

// An item whose catalogue art has no picture of its own is drawn from the
// map's tile set, at once (no picture to decode), and at 40 % while locked.
TEST(SoloWorld, AnItemWithoutCatalogueArtIsDrawnFromTheMapsTileSet) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(3);
  const TileSet* tiles = r.solo().gameMap()->tileSet().get();
  ASSERT_TRUE(tiles);
  // The potions' flasks are the tile set's own.
  constexpr int64_t kSmallHealthPotion = 288;
  ASSERT_TRUE(tiles->spriteForItem(kSmallHealthPotion));
  const TileXY at{r.tile().x + 2, r.tile().y + 1};
  const double x = double(at.x) * 16, y = double(at.y) * 16;
  // No picture bytes of its own: only the tile set can draw it.
  auto item = std::make_shared<Item>(kSmallHealthPotion, true, engine::e2d::Vector2{x, y}, nullptr);
  ASSERT_TRUE(item->usesClassTilesetGroundSprite());
  const auto before = r.shot("solo_ground_before_tileset_item");
  r.solo().worldManager()->putItemOnGround(item, {x, y});
  r.frames(1);
  const auto shown = r.shot("solo_ground_tileset_item");
  const int64_t drawn = solo_world_test::changedInWorldRect(r, before, shown, x, y, x + 16, y + 16);
  EXPECT_GT(drawn, 10) << "its sprite is on its tile";
  item->locked = true;
  r.frames(1);
  const auto faded = r.shot("solo_ground_tileset_item_locked");
  EXPECT_GT(solo_world_test::changedInWorldRect(r, shown, faded, x, y, x + 16, y + 16), 10) << "locked: fainter";
}

// A boss chest the world places is drawn on its tile, with its label,
// under the actors.
TEST(SoloWorld, ABossChestIsDrawnOnItsTile) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(3);
  const TileXY at{r.tile().x + 3, r.tile().y};
  const auto before = r.shot("solo_ground_before_chest");
  BossChestEvent e;
  e.actorId = "local";
  e.chestKey = "test-chest";
  e.floorId = r.solo().floorId();
  e.tileX = at.x;
  e.tileY = at.y;
  e.secondsRemaining = 60;
  e.eligible = true;
  e.itemCount = 2;
  r.solo().bridge()->applyEvents({std::make_shared<BossChestEvent>(e)});
  r.frames(3);
  const auto after = r.shot("solo_ground_chest");
  const double x = double(at.x) * 16, y = double(at.y) * 16;
  EXPECT_GT(solo_world_test::changedInWorldRect(r, before, after, x, y, x + 16, y + 16), 20) << "the chest";
  EXPECT_GT(solo_world_test::changedInWorldRect(r, before, after, x - 8, y - 12, x + 24, y), 4) << "its label";
}

namespace solo_world_test {
// The hero beside the hole in Vyre Watch's square, the cellars under it.
bool besideTheSquaresHole(SoloRun& r) {
  r.session->world->travel().changeFloor(100, 111, 104);
  if (!r.until([&] { return r.solo().floorId() == 100 && !r.session->world->floorChangeInFlight(); }, 2400))
    return false;
  r.frames(5);
  // The cellars first, then the mainland's deeper floors of the stack.
  const std::vector<int64_t> below = r.solo().gameMap()->lowerFloorIds();
  return !below.empty() && below.front() == -1;
}
}  // namespace solo_world_test

// The hole in Vyre Watch's square (three tiles by two at (110, 106)) shows
// the cellars under it, veiled by their depth: the same view without the
// floor below leaves the hole bare.
TEST(SoloWorld, TheCellarsShowThroughTheHoleInTheSquare) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(solo_world_test::besideTheSquaresHole(r)) << "the cellars lie under the city";
  GameMap& map = *r.solo().gameMap();
  EXPECT_TRUE(map.revealsLowerFloorIndexAt(111, 106, 1));
  EXPECT_FALSE(map.revealsLowerFloorIndexAt(111, 104, 1)) << "the paving around it hides the cellars";
  const auto seen = r.shot("solo_city_hole");
  const auto maps = map.lowerFloorMaps();
  const std::vector<int64_t> ids = map.lowerFloorIds();
  map.setLowerFloorMaps({});
  map.setLowerFloorIds({});
  r.frames(1);
  const auto bare = r.shot("solo_city_hole_bare");
  map.setLowerFloorMaps(maps);
  map.setLowerFloorIds(ids);
  const double x = 110 * 16, y = 106 * 16;
  EXPECT_GT(solo_world_test::changedInWorldRect(r, bare, seen, x + 2, y + 2, x + 46, y + 30), 200)
      << "the cellar floor is drawn in the hole";

  // A rat of the cellars under the hole is seen through it.
  Monster::Stats stats;
  stats.displayName = "Cave Rat";
  auto rat = std::make_shared<Monster>(stats, r.solo().creatureManager(), 1001, r.solo().worldManager(), 111, 106);
  rat->simFloorId(-1);
  r.solo().creatureManager()->addCreature(rat);
  // The layer keeps its candidates while the view and the floors below stay
  // as they are: the floors are handed over again, as an arrival does.
  map.setLowerFloorIds(map.lowerFloorIds());
  r.frames(2);
  const auto ghost = r.shot("solo_city_hole_rat");
  EXPECT_GT(solo_world_test::changedInWorldRect(r, seen, ghost, x + 16, y, x + 32, y + 16), 20)
      << "the cellar's rat shows through the hole";
  EXPECT_FALSE(rat->stageShown(100)) << "the stage leaves it to the ghost layer";
}

// Another player standing at a tile of a floor, as the world's pose says;
// returns the pose the presence layer took.
static NetPose placeOtherPlayer(SoloRun& r, const std::string& id, const std::string& name, int64_t floorId, int64_t x,
                                int64_t y) {
  NetPose pose;
  pose.peerId = id;
  pose.name = name;
  pose.floorId = floorId;
  pose.x = double(x * 16);
  pose.y = double(y * 16);
  pose.hp = pose.maxHp = 100;
  r.solo().netPresence()->applySimActorPose(pose, true);
  return pose;
}

// Another player in the cellars under the hole, and the fields cast there,
// show through the hole as the cellar's rat does: burning ground left with
// the manager (the floors below were handed over after it was cast), a vine
// trap laid as a relayed cast lays it, and another player standing under
// the hole, drawn by the presence layer.
TEST(SoloWorld, AnotherPlayerAndAFieldInTheCellarsShowThroughTheHole) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(solo_world_test::besideTheSquaresHole(r));
  GameMap& map = *r.solo().gameMap();
  const double x = 110 * 16, y = 106 * 16;
  const auto bare = r.shot("solo_city_hole_alone");

  auto field = std::make_shared<ScorchingEarthField>("vp-field", nullptr, -1, r.solo().creatureManager(), 0, 30, 9055,
                                                     110, 107);
  r.solo().creatureManager()->add(field);
  map.setLowerFloorIds(map.lowerFloorIds());
  r.frames(30);
  const auto burning = r.shot("solo_city_hole_field");
  EXPECT_GT(solo_world_test::changedInWorldRect(r, bare, burning, x, y + 16, x + 16, y + 32), 20)
      << "the field below shows through the hole";
  EXPECT_LT(solo_world_test::changedInWorldRect(r, bare, burning, x + 32, y, x + 48, y + 16), 20)
      << "only on its own tile";
  field->removeFromParent();
  r.frames(2);

  // Another player's pose, as the world's replication hands it to the
  // presence layer: in the cellars, under the hole.
  const NetPose pose = placeOtherPlayer(r, "vp-below", "Ilse", -1, 111, 106);
  NetPlayerProxy* figure = r.solo().netPresence()->proxyForPeer("vp-below");
  ASSERT_NE(figure, nullptr);
  r.frames(2);
  EXPECT_FALSE(figure->onLocalFloor);
  const auto below = r.shot("solo_city_hole_player");
  const auto [fx, fy] = std::pair{figure->position.x, figure->position.y};
  ASSERT_TRUE(map.revealsLowerFloorIndexAt(int64_t(fx / 16), int64_t(fy / 16), 1))
      << "the player stands at " << fx << "," << fy << ", not under the hole";
  EXPECT_GT(solo_world_test::changedInWorldRect(r, bare, below, fx, fy, fx + 16, fy + 16), 20)
      << "the other player shows through the hole";
  r.solo().netPresence()->removeSimActor("vp-below");
  r.frames(2);

  // A vine trap another player's cast leaves in the cellars, as the relayed
  // cast lays it: its vines show through the hole.
  const engine::e2d::Vector2 trapAt{111 * 16 + 8, 107 * 16 + 8};
  r.solo().creatureManager()->runFxOnFloor(-1, [&] { r.solo().spellFx()->vineTrap(trapAt, 1, 0, false, nullptr); });
  r.frames(40);
  const auto vines = r.shot("solo_city_hole_vines");
  EXPECT_GT(solo_world_test::changedInWorldRect(r, bare, vines, x, y, x + 48, y + 32), 20)
      << "the vines below show through the hole";
}

// Two other players stand on the tiles east of the hero, all three with
// long names: each plate is drawn once, by the creature HUD with the
// hero's, and the three keep apart instead of running into one word.
TEST(SoloWorld, OtherPlayersPlatesBesideTheHerosKeepApart) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().displayName = "Hrolfdis Vyrehand";
  const TileXY at = r.tile();
  for (int i = 1; i <= 2; ++i) {
    placeOtherPlayer(r, "vp-plate-" + std::to_string(i), i == 1 ? "Aldris Longname" : "Borrik Longname",
                     r.solo().floorId(), at.x + i, at.y);
  }
  r.frames(3);
  r.shot("solo_plates_side_by_side");
  const CreatureHudOverlay* hud = r.solo().creatureHud();
  ASSERT_NE(hud, nullptr);
  std::vector<engine::gfx::Rect> near;
  for (const engine::gfx::Rect& p : hud->plates().placed())
    if (p.left < (at.x + 4) * 16 && p.right > (at.x - 2) * 16 && p.bottom > (at.y - 3) * 16 && p.top < (at.y + 1) * 16)
      near.push_back(p);
  ASSERT_GE(near.size(), 3u) << "the hero's plate and both players' are placed together";
  for (size_t i = 0; i < near.size(); ++i)
    for (size_t j = i + 1; j < near.size(); ++j)
      EXPECT_FALSE(near[i].overlaps(near[j])) << "plates " << i << " and " << j << " run into each other";
  for (int i = 1; i <= 2; ++i) r.solo().netPresence()->removeSimActor("vp-plate-" + std::to_string(i));
}

// A crowd on the start floor as players met one: five rats of the Heights'
// packs round the hero and two other players beside them, one a bot with a
// long name. Every plate of the frame (the monsters' beneath the lighting,
// the rest above it) keeps a clear space from the others: none prints over
// another or runs into it as one word.
TEST(SoloWorld, ACrowdsNamePlatesKeepAClearSpaceBetweenThem) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().displayName = "Aldwyn";
  const TileXY at = r.tile();
  const int64_t floor = r.solo().floorId();
  HeadlessDungeonState& world = r.solo().bridge()->world().state();
  std::vector<int64_t> rats;
  for (const HeadlessMonsterSnapshot* m : world.monstersOnFloor(floor))
    if (m->spriteId == 1001 && rats.size() < 5) rats.push_back(m->entityId);
  ASSERT_EQ(rats.size(), 5u) << "the Heights' rats";
  const int64_t spots[5][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {2, 0}};
  for (size_t i = 0; i < rats.size(); ++i) {
    HeadlessMonsterSnapshot* m = world.monster(rats[i]);
    m->worldX = double((at.x + spots[i][0]) * 16);
    m->worldY = double((at.y + spots[i][1]) * 16);
    world.monsters.notePosition(rats[i]);
  }
  placeOtherPlayer(r, "vp-crowd-1", "Bormund", floor, at.x + 1, at.y);
  placeOtherPlayer(r, "vp-crowd-2", "[Bot] Death Mage", floor, at.x + 2, at.y + 1);
  r.frames(20);
  r.shot("solo_crowd_plates");
  std::vector<engine::gfx::Rect> near;
  for (const engine::gfx::Rect& p : r.solo().creatureHud()->plates().placed())
    if (p.right > (at.x - 3) * 16 && p.left < (at.x + 5) * 16 && p.bottom > (at.y - 4) * 16 && p.top < (at.y + 2) * 16)
      near.push_back(p);
  ASSERT_GE(near.size(), 8u) << "the rats', the hero's and both players' plates in one frame";
  for (size_t i = 0; i < near.size(); ++i)
    for (size_t j = i + 1; j < near.size(); ++j) {
      const engine::gfx::Rect &a = near[i], &b = near[j];
      const double across = std::max(b.left - a.right, a.left - b.right);
      const double between = std::max(b.top - a.bottom, a.top - b.bottom);
      EXPECT_TRUE(across >= 1.5 || between >= 1.0)
          << "plates " << i << " and " << j << " touch: " << across << " apart across, " << between << " between rows";
    }
  for (int i = 1; i <= 2; ++i) r.solo().netPresence()->removeSimActor("vp-crowd-" + std::to_string(i));
}

// Another player's "say" line floats over that player as a bubble on this
// screen too, not only on the speaker's: the HUD draws it with the plate.
TEST(SoloWorld, AnotherPlayersChatLineShowsItsBubbleOverThem) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const TileXY at = r.tile();
  const NetPose pose = placeOtherPlayer(r, "vp-talk", "Sigrun", r.solo().floorId(), at.x + 2, at.y);
  // The chat state keeps a line's bubble under its speaker's actor id.
  SpeechBubbles& bubbles = solo_panels::speechBubbles();
  bubbles.speak("vp-talk", "Meet me at the well", 4);
  r.frames(3);
  r.shot("solo_other_player_bubble");
  NetPlayerProxy* talker = r.solo().netPresence()->proxyForPeer("vp-talk");
  ASSERT_TRUE(talker && talker->showsPlate());
  const auto& hits = bubbles.hits();
  const auto it =
      std::find_if(hits.begin(), hits.end(), [](const SpeechBubbles::Hit& h) { return h.key == "vp-talk"; });
  ASSERT_NE(it, hits.end()) << "the bubble is drawn this frame";
  EXPECT_LT(it->worldRect.bottom, pose.y + 1) << "above the player";
  EXPECT_GT(it->worldRect.right, pose.x);
  EXPECT_LT(it->worldRect.left, pose.x + 16);
  r.solo().netPresence()->removeSimActor("vp-talk");
}

// Another player stands in the y-sorted stage among the creatures, so the
// rows in front of them (walls, trees) cover them as they cover the hero;
// the presence layer no longer draws them over everything.
TEST(SoloWorld, AnotherPlayerIsDrawnInTheStagesRows) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const TileXY at = r.tile();
  placeOtherPlayer(r, "vp-row", "Halvard", r.solo().floorId(), at.x + 1, at.y + 1);
  r.frames(3);
  NetPlayerProxy* other = r.solo().netPresence()->proxyForPeer("vp-row");
  ASSERT_NE(other, nullptr);
  std::vector<StageActor*> proxies;
  r.solo().stage()->forEachVisibleActor(
      std::nullopt, [](StageActor&) {}, [&](StageActor& a) { proxies.push_back(&a); });
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies[0], static_cast<StageActor*>(other));
  EXPECT_EQ(other->stageRow(), at.y + 1) << "the row of the tile it stands on";
  EXPECT_TRUE(r.solo().netPresence()->stageDrawsProxies);
  r.solo().netPresence()->removeSimActor("vp-row");
}

// The look chosen on the creation screen (a female hero, the second hair
// style, blue hair) shows in the world on the hero and, when it arrives with
// another player's pose as the world's replication hands it, on that
// player's figure: both stand bare on the ragdoll in that hair, as the
// creation preview drew it, not under the starter outfit's red hat.
TEST(SoloWorld, TheHairChosenAtCreationShowsOnTheHeroAndOtherPlayers) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  CreateCharacterDraft draft;
  draft.sex = CharacterSex::female;
  draft.look.hairStyle = 2;
  draft.look.hairColor = 0x2040C8;
  const CharacterPieceAppearance look = draft.appearance();
  ASSERT_EQ(look.bodyId, "red_mage_outfit") << "the starter outfit carries the chosen hair";
  const auto bare = LayeredCharacterSheets::load(look, ArmorLayerSet{});
  const auto hatted = LayeredCharacterSheets::load(look);
  ASSERT_TRUE(bare && hatted);
  ASSERT_NE(bare, hatted);

  Character& hero = r.hero();
  for (size_t slot = 0; slot < hero.equipment.slots.size(); ++slot)
    if (slot != size_t(Character::kWeaponSlot) && slot != size_t(Equipment::kAmmoSlot))
      hero.equipment.slots[slot] = nullptr;
  hero.onEquipmentChange();
  hero.appearance = look;
  hero.loadLayeredSheets();
  const TileXY at = r.tile();
  NetPose pose;
  pose.peerId = "vp-look";
  pose.name = "Sigrun Vale";
  pose.floorId = r.solo().floorId();
  pose.x = double((at.x + 1) * 16);
  pose.y = double(at.y * 16);
  pose.hp = pose.maxHp = 100;
  pose.appearance = look;
  r.solo().netPresence()->applySimActorPose(pose, true);
  r.frames(3);
  r.shot("solo_chosen_hair");
  EXPECT_EQ(hero.layeredSheets(), bare) << "the hero wears the chosen hair";
  NetPlayerProxy* other = r.solo().netPresence()->proxyForPeer("vp-look");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->appearance, look) << "the look came with the pose";
  EXPECT_EQ(other->layeredSheets, bare) << "the other player is drawn in the hair they chose";
  r.solo().netPresence()->removeSimActor("vp-look");
}

// The hero is drawn whole: with the bow put away, its tile (the lower half
// of the 16 x 32 figure) holds the legs and the boots.
TEST(SoloWorld, TheHeroIsDrawnWithItsLegs) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.hero().equipment.slots[size_t(Character::kWeaponSlot)] = nullptr;
  r.hero().equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  r.hero().onEquipmentChange();
  r.frames(30);
  const auto shown = r.shot("solo_hero_whole");
  const auto paint = r.hero().paint;
  r.hero().paint.color = r.hero().paint.color.withAlpha(0);
  r.frames(1);
  const auto hidden = r.shot("solo_hero_hidden");
  r.hero().paint = paint;
  const double x = r.hero().position.x, y = r.hero().position.y;
  // Screen pixels a world pixel: the middle 6 columns and the lower 8 rows.
  const double px = (r.game().camera().worldToScreen({x + 16, y}).x - r.game().camera().worldToScreen({x, y}).x) / 16;
  const int64_t band = int64_t(px * 6 * px * 8);
  EXPECT_GT(solo_world_test::changedInWorldRect(r, shown, hidden, x + 5, y + 8, x + 11, y + 16), band / 3)
      << "legs are drawn below the torso";
  // A figure squeezed into its tile drew nothing above it.
  EXPECT_GT(solo_world_test::changedInWorldRect(r, shown, hidden, x + 4, y - 8, x + 12, y), 20)
      << "and the head above the tile";
}

// A click on a monster makes it the target, over one chosen before, and the
// hero stays where it stands (an archer does not walk onto what it shoots).
TEST(SoloWorld, AClickOnAMonsterRetargetsAndTheHeroStays) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  auto monsters = [&] { return r.liveMonsters(); };
  ASSERT_TRUE(r.until([&] { return monsters().size() >= 2; }, 120)) << "the start floor is populated";
  Monster* first = monsters()[0];
  Monster* rat = monsters()[1];
  r.solo().placeCharacterAt(rat->gridPosition.x() - 3, rat->gridPosition.y());
  r.frames(60);  // the camera settles on the hero
  r.hero().setTarget(first);
  const TileXY stood = r.tile();
  r.tapWorld({rat->position.x + 8, rat->position.y + 8});
  r.frames(30);
  EXPECT_EQ(r.hero().target(), rat);
  EXPECT_EQ(r.tile().x, stood.x);
  EXPECT_EQ(r.tile().y, stood.y);
}

// A click made while the camera follows a walk lands on the tile drawn under
// the pointer at that moment, not where the tile was a frame before.
TEST(SoloWorld, AClickDuringAFollowedWalkLandsUnderThePointer) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(3);
  r.tapWorld({90 * 16 + 8, 112 * 16 + 8});
  ASSERT_TRUE(r.until([&] { return r.hero().moving(); }, 120)) << "the first walk starts";
  r.frames(20);
  ASSERT_TRUE(r.hero().moving()) << "the camera is following a walk";
  const Vector2 goal{96 * 16 + 8, 104 * 16 + 8};
  r.tapWorld(goal);  // the screen point where the goal is drawn now
  ASSERT_TRUE(r.until([&] { return !r.hero().moving() && r.tile().x == 96 && r.tile().y == 104; }, 1200))
      << "stopped at " << r.tile().x << "," << r.tile().y;
}

// Every starting weapon is held by its handle: the point of its picture that
// the pose puts in the hand is a pixel of the weapon, not the air beside it.
TEST(SoloWorld, EveryStartingWeaponIsHeldByItsHandle) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  std::set<int64_t> ids;
  for (const StartingWeapon& w : StartingWeapon::all())
    if (!w.withArrows) ids.insert(w.itemId);  // the bow is held at its middle, by its own pose
  ASSERT_GE(ids.size(), 6u);
  for (int64_t id : ids) {
    auto f = ItemSprites::loadImageAsync(id);
    ASSERT_TRUE(r.until([&] { return f.isReady(); }, 200)) << id;
    const std::optional<engine::gfx::Image> picture = f.get();
    ASSERT_TRUE(picture && *picture) << id << " has a picture";
    const engine::gfx::Image& img = *picture;
    const HeldWeaponPose pose = HeldWeaponLayout::poseFor(id, false);
    const int gx = int(std::lround(pose.gripX)), gy = int(std::lround(pose.gripY));
    int solid = 0;
    for (int y = gy - 1; y <= gy + 1; ++y)
      for (int x = gx - 1; x <= gx + 1; ++x)
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) solid += img.pixel(x, y).alpha() > 0;
    EXPECT_GE(solid, 3) << ItemImport::byId(id)->row.name << " gripped at " << gx << "," << gy;
  }
}

// A tap on Ulf walks the hero over and opens his shop panel; the trade world
// it is given buys and sells through the world, which prices and commits
// both, and hand the panel each answer.
namespace solo_world_test {
WorldSaveStart besideUlf() {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {108, 99};
  save.name = "Ada";
  return save;
}
bool openUlfsShop(SoloRun& r) {
  const auto* ulf = r.solo().cityNpcProxy("ulf");
  r.tapWorld({ulf->position.x + ulf->size.x / 2, ulf->position.y + ulf->size.y - 8});
  return r.until([&] {
    answerTowardsService();
    return shopOverlayStateManager().isOpen();
  }, 1200);
}
}  // namespace solo_world_test

TEST(SoloWorld, UlfsShopBuysAndSellsThroughTheWorld) {
  SoloRun r(solo_world_test::besideUlf());
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  r.hero().gold = 1000;
  r.frames(3);
  ShopOverlayStateManager& shop = shopOverlayStateManager();
  ASSERT_TRUE(solo_world_test::openUlfsShop(r));
  EXPECT_EQ(shop.title, "Ulf");
  EXPECT_FALSE(npcServiceCardState().shown()) << "no errand waits here: the shop, not the card";
  ASSERT_TRUE(shop.world && shop.world->simulates());
  std::vector<std::string> answers;
  shop.shopResultListener = [&](const SimEvent& e) { answers.push_back(shopResultMessage(e)); };
  std::vector<int64_t> sales;
  shop.saleListener = [&](int64_t gold) { sales.push_back(gold); };
  const auto held = [&](int64_t classId) {
    int64_t n = 0;
    for (const auto& i : r.hero().inventory.items)
      if (i && i->classId == classId) n += i->count();
    return n;
  };
  const int64_t potionsBefore = held(288);
  const auto buy = [&](const std::string& id) {
    auto cart = std::make_shared<ShopBuyCartIntent>();
    cart->actorId = "local";
    cart->vendorId = "ulf";
    cart->requestId = id;
    cart->quantities[288] = 1;
    shop.world->submit(cart);
  };

  buy("shop-1-1");
  EXPECT_EQ(answers, (std::vector<std::string>{"Bought 1 item for 25 gold"})) << "answered inside the submit";
  EXPECT_EQ(r.hero().gold, 975);
  EXPECT_EQ(held(288), potionsBefore + 1);
  EXPECT_EQ(r.solo().bridge()->world().localActor()->gold, 975) << "the world holds the same gold";

  // Selling the potion back: the world pays and says how much.
  int64_t slot = -1;
  for (size_t i = 0; i < r.hero().inventory.items.size(); ++i)
    if (r.hero().inventory.items[i]->classId == 288) slot = int64_t(i);
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(shop.world->sell(slot, false));
  ASSERT_EQ(sales.size(), 1u) << "the sale's answer";
  EXPECT_GT(sales[0], 0);
  EXPECT_EQ(r.hero().gold, 975 + sales[0]);
  EXPECT_EQ(held(288), potionsBefore);

  // More than the purse holds: refused by the world, nothing changes.
  r.hero().gold = 10;
  r.frames(3);
  buy("shop-1-2");
  EXPECT_EQ(answers.back(), "Purchase rejected: not enough gold");
  EXPECT_EQ(r.hero().gold, 10);
  EXPECT_EQ(held(288), potionsBefore);
  shop.shopResultListener = nullptr;
  shop.saleListener = nullptr;
}


// The start area at dusk is lived in: its grass is the birds' habitat and
// they fly in, and a wisp comes out, within half a minute of the virtual
// clock (both draw from their own seeded sources).
TEST(SoloWorld, TheStartAreaAtDuskHasBirdsAndAWisp) {
  SoloRun r(std::nullopt, false, {1280, 720}, [](SoloWorldOptions& o) { o.worldHour = [] { return 18.7; }; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 101);
  AmbientCrittersLayer& critters = *r.solo().critters();
  NightWispsLayer& wisps = *r.solo().nightWisps();
  ASSERT_TRUE(critters.isActive());
  ASSERT_TRUE(wisps.isActive());
  EXPECT_GT(critters.darkness(), 0.2);
  EXPECT_LT(critters.darkness(), 0.5) << "dusk: the day-only birds are still out";
  size_t birds = 0, lights = 0;
  for (int i = 0; i < 600; ++i) {
    r.frames(1, 0.05);
    birds = std::max<size_t>(birds, size_t(critters.swarm().aliveOf(critterKinds()[size_t(CritterKindId::bird)])));
    lights = std::max(lights, wisps.swarm().wisps.size());
  }
  EXPECT_TRUE(critters.swarm().census.has(critterKinds()[size_t(CritterKindId::bird)]));
  EXPECT_GT(birds, 0u);
  EXPECT_EQ(lights, 1u) << "the mainland's grass is sparse for wisps: one at a time";
}

// Niflheim's harbour: the hero's steps over its snow kick snow up, its
// paving none.
TEST(SoloWorld, NiflheimsSnowKicksUnderTheFeetAndItsPavingDoesNot) {
  struct Case {
    const char* ground;
    TileXY from;
    bool kicks;
  };
  for (const Case c : {Case{"snow", {93, 106}, true}, Case{"paving", {99, 104}, false}}) {
    SCOPED_TRACE(c.ground);
    WorldSaveStart start;
    start.floorId = 300;
    start.tile = c.from;
    start.name = "Sigrun";
    SoloRun r(start);
    if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
    ASSERT_EQ(r.solo().floorId(), 300);
    ASSERT_EQ(r.tile(), c.from);
    size_t most = 0;
    r.key('s', true);
    // Only the hero's column counts: the harbour's folk kick their own.
    const FootFxLayer& feet = *r.solo().footFx();
    const double column = double(c.from.x) * 16 + 8;
    for (int i = 0; i < 60; ++i) {
      r.frames(1);
      size_t near = 0;
      for (size_t p = 0; p < feet.live(); ++p) {
        const auto& dot = feet.particle(p);
        near += std::abs(dot.x - column) < 10 && dot.y > c.from.y * 16 && dot.y < (c.from.y + 6) * 16;
      }
      most = std::max(most, near);
    }
    r.key('s', false);
    EXPECT_GE(r.tile().y, c.from.y + 3) << "the hero walked";
    if (c.kicks) EXPECT_GE(most, 3u) << "a puff is three dots";
    else EXPECT_EQ(most, 0u);
  }
}

// The city's lawn by day: its grass is the cats' habitat and its flowers,
// which the floor lays on the overlay, the butterflies'. Within half a
// minute of the virtual clock a cat trots in and butterflies come.
TEST(SoloWorld, TheCitysLawnByDayHasACatAndButterflies) {
  WorldSaveStart save;
  save.floorId = 100;
  save.tile = {107, 121};
  save.name = "Ada";
  SoloRun r(save, false, {1280, 720}, [](SoloWorldOptions& o) { o.worldHour = [] { return 11.0; }; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), DungeonFloors::cityFloorId());
  AmbientCrittersLayer& critters = *r.solo().critters();
  ASSERT_TRUE(critters.isActive());
  const CritterKind& cat = critterKinds()[size_t(CritterKindId::cat)];
  const CritterKind& fly = critterKinds()[size_t(CritterKindId::butterfly)];
  size_t cats = 0, flies = 0;
  for (int i = 0; i < 600; ++i) {
    r.frames(1, 0.05);
    cats = std::max<size_t>(cats, size_t(critters.swarm().aliveOf(cat)));
    flies = std::max<size_t>(flies, size_t(critters.swarm().aliveOf(fly)));
  }
  EXPECT_TRUE(critters.swarm().census.has(cat));
  EXPECT_TRUE(critters.swarm().census.has(fly)) << critters.swarm().census.of(fly).size() << " flower cells";
  EXPECT_EQ(cats, 1u);
  EXPECT_GT(flies, 0u);
}
