// What the solo world joins to its map and visuals, seen through the world
// as the program builds it: the daylight over the Heights at noon, the
// potion laid on the Heights' map, the ring under a targeted rat, a tap on
// a sign that names its lore, the mana-rebound passive's push and the heat
// haze asked for over Waset's sands.

#include "solo_run.h"

#include "components/game/sfx/daylight/daylight_layers.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/world_map_atlas.h"

using solo_world_test::SoloRun;

namespace {

// Sets one lighting option for a test and puts it back.
struct LightingOption {
  LightingEffect effect;
  bool was;
  LightingOption(LightingEffect e, bool on) : effect(e), was(gameUiSettings().lightingEffect(e)) {
    gameUiSettings().setLightingEffect(e, on);
  }
  ~LightingOption() { gameUiSettings().setLightingEffect(effect, was); }
};

// Counts the intents of one kind the world's runtime hands on from now.
struct IntentCount {
  const SoloRun& r;
  SimIntentKind kind;
  size_t from = r.intents.size();
  int n() const {
    return int(std::count_if(r.intents.begin() + std::ptrdiff_t(from), r.intents.end(),
                             [this](const SimIntentPtr& i) { return i && i->kind() == kind; }));
  }
};

int64_t countOf(const Character& hero, int64_t classId) {
  int64_t n = 0;
  for (const auto& i : hero.inventory.items)
    if (i && i->classId == classId) n += i->count();
  return n;
}

// Strongly red pixels along the outline of a world rectangle on the frame.
int redOnOutline(SoloRun& r, const engine::gfx::Image& image, const engine::gfx::Rect& world) {
  const Vector2 a = r.game().camera().worldToScreen({world.left, world.top});
  const Vector2 b = r.game().camera().worldToScreen({world.right, world.bottom});
  int n = 0;
  auto red = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    const uint32_t v = image.pixel(x, y).value;
    if (((v >> 16) & 0xFF) > 150 && ((v >> 8) & 0xFF) < 90 && (v & 0xFF) < 90) ++n;
  };
  for (int x = int(a.x) - 1; x <= int(b.x) + 1; ++x)
    for (int d = -1; d <= 1; ++d) red(x, int(a.y) + d), red(x, int(b.y) + d);
  for (int y = int(a.y) - 1; y <= int(b.y) + 1; ++y)
    for (int d = -1; d <= 1; ++d) red(int(a.x) + d, y), red(int(b.x) + d, y);
  return n;
}

}  // namespace

// At noon on the Heights the sun's layers hang in the world and draw: grass
// waves over the meadow and pollen in the air, moving on quarter-second
// steps so that a still screen rests between them. By night, or with the
// daylight option off, they draw nothing and let their motes go.
TEST(SoloWorld, TheDaylightDrawsAtNoonOnTheHeights) {
  auto clock = std::make_shared<double>(12.0);
  SoloRun r(std::nullopt, false, {1280, 720}, [clock](SoloWorldOptions& o) { o.worldHour = [clock] { return *clock; }; });
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 101);
  DaylightGroundLayer& ground = *r.solo().daylightGround();
  DaylightLayer& sun = *r.solo().daylight();
  ASSERT_TRUE(ground.isMounted());
  ASSERT_TRUE(sun.isMounted());
  EXPECT_DOUBLE_EQ(r.solo().gameMap()->surfaceDaylight, 1.0);

  r.frames(90);
  std::set<double> times;
  for (int i = 0; i < 60; ++i) {
    r.frames(1);
    times.insert(sun.time);
  }
  EXPECT_GE(times.size(), 3u) << "the sun moves";
  EXPECT_LE(times.size(), 6u) << "on its quarter-second steps, not every frame";
  r.shot("solo_daylight_noon");
  EXPECT_TRUE(ground.isActive());
  EXPECT_GT(ground.grassQuadsLastFrame(), 0u) << "grass waves roll over the meadow";
  EXPECT_GT(sun.particles().count(), 0u) << "pollen drifts in the air";

  {
    LightingOption off(LightingEffect::daylight, false);
    r.frames(2);
    r.shot("solo_daylight_off");
    EXPECT_EQ(ground.grassQuadsLastFrame(), 0u);
    EXPECT_EQ(sun.particles().count(), 0u);
  }
  *clock = 21.5;
  r.frames(2);
  r.shot("solo_daylight_night");
  EXPECT_EQ(ground.grassQuadsLastFrame(), 0u);
  EXPECT_EQ(sun.particles().count(), 0u);
  EXPECT_DOUBLE_EQ(r.solo().gameMap()->surfaceDaylight, 0.0) << "the water's glints lose the sun too";
}

// The Small Health Potion laid on the Heights' map at 123,108 lies there as
// an item: the hero walks onto it and it goes from the ground into the bag.
TEST(SoloWorld, TheMapsPotionOnTheHeightsIsPickedUp) {
  constexpr int64_t kPotion = 288;
  const TileXY at{123, 108};
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 101);
  WorldManager& world = *r.solo().worldManager();
  ASSERT_TRUE(world.hasItemObjectAt(at.x, at.y)) << "the map's potion is an item, not a painted tile";
  EXPECT_EQ(world.getItem(GridPosition::fromXY(at.x, at.y))->classId, kPotion);
  const int64_t before = countOf(r.hero(), kPotion);
  r.solo().placeCharacterAt(at.x - 2, at.y);
  r.frames(60);
  r.tapWorld({double(at.x) * 16 + 8, double(at.y) * 16 + 8});
  ASSERT_TRUE(r.until([&] { return countOf(r.hero(), kPotion) > before; }, 900))
      << "the hero stands at " << r.tile().x << "," << r.tile().y;
  EXPECT_EQ(countOf(r.hero(), kPotion), before + 1);
  r.frames(2);
  EXPECT_FALSE(world.hasItemObjectAt(at.x, at.y)) << "taken from the ground";
}

// A rat the hero targets wears the red ring, drawn by the stage with the
// rat's row; cleared, the ring goes.
TEST(SoloWorld, TheReticleDrawsOverATargetedRat) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.until([&] { return !r.liveMonsters().empty(); }, 120)) << "the start floor is populated";
  Monster* rat = r.liveMonsters().front();
  r.solo().placeCharacterAt(rat->gridPosition.x() - 3, rat->gridPosition.y());
  r.frames(60);
  r.tapWorld({rat->position.x + 8, rat->position.y + 8});
  r.frames(2);
  ASSERT_EQ(r.hero().target(), rat);
  const std::optional<Character::FloorReticle> ring = r.hero().floorReticle();
  ASSERT_TRUE(ring);
  const auto targeted = r.shot("solo_reticle_rat");
  r.hero().setTarget(nullptr);
  EXPECT_FALSE(r.hero().floorReticle());
  const auto cleared = r.shot("solo_reticle_cleared");
  EXPECT_GT(redOnOutline(r, targeted, ring->rect), redOnOutline(r, cleared, ring->rect) + 20)
      << "the ring is drawn round the rat, and goes with the target";
}

// A tap on the East meadow's sign from a few tiles off walks the hero to its
// reading side and asks the world to read it: its lore page opens.
TEST(SoloWorld, ATapOnASignWalksOverAndReadsItsLore) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 101);
  IntentCount reads{r, ReadSignIntent::kKind};
  dialogueOverlayStateManager().close();
  r.solo().placeCharacterAt(115, 106);
  r.frames(60);
  r.tapWorld({111 * 16 + 8, 104 * 16 + 8});
  const auto page = [] { return dialogueOverlayStateManager().lorePage(); };
  ASSERT_TRUE(r.until([&] { return page() && page()->id == "east_meadow"; }, 900))
      << "the hero stands at " << r.tile().x << "," << r.tile().y;
  EXPECT_EQ(reads.n(), 1);
  EXPECT_EQ(r.tile().x, 112);
  EXPECT_EQ(r.tile().y, 104);
  EXPECT_EQ(page()->title, "The East Meadow");
  dialogueOverlayStateManager().close();
}

// The mana-rebound passive's cooldown starting is the push going off: its
// burst plays round the hero, as the push spell's own does.
TEST(SoloWorld, ManaReboundPlaysThePushBurstRoundTheHero) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(10);
  const auto shown = [&] { return r.solo().enhancedLighting()->glowFx().size() + r.solo().combatFxLayer()->children().size(); };
  const size_t before = shown();
  UniquePassiveCooldownEvent e;
  e.actorId = "local";
  e.passive = "mana_rebound";
  e.totalSeconds = e.remainingSeconds = 20;
  r.solo().bridge()->applyEvents({makeEvent(e)});
  r.frames(1);
  EXPECT_GT(shown(), before);
  // A cooldown already running (a later tick of it) pushes nothing.
  const size_t after = shown();
  e.remainingSeconds = 12;
  r.solo().bridge()->applyEvents({makeEvent(e)});
  r.frames(1);
  EXPECT_LE(shown(), after);
}

// Waset's sands at noon shimmer: the map gets the haze's strength from the
// floor's scorching mood and draws its ground through the shimmer, so the
// same moment drawn with and without the haze differs far more than it
// does drawn twice without. With the option off there is no haze to ask for.
TEST(SoloWorld, WasetsSandsAtNoonShimmerUnderTheHeatHaze) {
  WorldSaveStart start;
  start.floorId = 200;
  start.tile = {96, 93};
  start.name = "Neferet";
  SoloRun r(start);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(r.solo().floorId(), 200);
  GameMap& map = *r.solo().gameMap();
  r.frames(60);
  EXPECT_DOUBLE_EQ(map.heatHazeStrength, 1.0);
  map.setClock(10);  // the spell's full hold
  const engine::gfx::Image hazy = r.shot("solo_waset_haze");
  map.heatHazeStrength = 0;
  const engine::gfx::Image clear = r.shot("solo_waset_clear");
  const engine::gfx::Image clearAgain = r.shot("solo_waset_clear_again");
  map.heatHazeStrength = 1;
  auto differing = [](const engine::gfx::Image& a, const engine::gfx::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height(); y += 2)
      for (int x = 0; x < a.width(); x += 2) n += a.premultipliedPixel(x, y) != b.premultipliedPixel(x, y);
    return n;
  };
  const int hazeMoved = differing(hazy, clear), drawnTwice = differing(clear, clearAgain);
  EXPECT_GT(hazeMoved, hazy.width() * hazy.height() / 4 / 50) << "the sands shimmer";
  EXPECT_GT(hazeMoved, 5 * drawnTwice) << "the haze, not the drawing's own change, moved them";
  LightingOption off(LightingEffect::heatHaze, false);
  r.frames(1);
  EXPECT_EQ(map.heatHazeStrength, 0);
}

// The water mirrors the bodies in view while its effects are on: at noon on
// the Heights the hero is among them; with the water option off the map
// has no water effects and mirrors nobody.
TEST(SoloWorld, TheWaterMirrorsTheHeroWhileItsEffectsAreOn) {
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  r.frames(2);
  GameMap& map = *r.solo().gameMap();
  EXPECT_TRUE(map.waterEffects);
  ASSERT_TRUE(map.scene);
  const ReflectableBody* hero = &r.hero();
  const auto& bodies = map.scene->reflectedBodies();
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), hero), bodies.end());
  LightingOption off(LightingEffect::water, false);
  r.frames(1);
  EXPECT_FALSE(map.waterEffects);
  EXPECT_TRUE(map.scene->reflectedBodies().empty());
}

// The hunting grounds come with the world, not only with the home-land
// picker: a world started without them reads them in its load.
TEST(SoloWorld, TheWorldReadsTheHuntingGroundsAsItLoads) {
  HuntingGroundCatalog::instance() = HuntingGroundCatalog();
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  const std::vector<HuntingGround> heights = HuntingGroundCatalog::instance().onFloor(101);
  ASSERT_FALSE(heights.empty());
  EXPECT_EQ(heights.front().name, "East Meadow");
}
