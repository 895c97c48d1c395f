// The lasting spell fields on the ground: which tiles they take and give
// back, who the vines sting, when a trap springs, one burning field per
// caster, the pillar's timing, and the arrows monsters and peers shoot.
#include <gtest/gtest.h>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/spell_burst.h"
#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/sfx.h"
#include "components/game/sfx/fields/final_trap_field.h"
#include "components/game/sfx/fields/magic_wall_field.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sfx/fields/vine_trap_field.h"
#include "components/game/sfx/fields/wild_growth_field.h"
#include "components/game/spells/effect_spell_fx.h"
#include "platform/engine2d/game.h"
#include "sim/protocol/event_combat.h"

using namespace vorthune;
using creature_test::CreatureFloor;
using engine::e2d::Vector2;

namespace {

// Runs a real creature manager inside a headless game world on a 20 by 20 tile floor, so a field
// under test loads, ticks and unloads through the engine's own lifecycle. The view callback
// captures this, so an instance has to stay where it was built.
struct FieldFloor {
  CreatureFloor f{20, 20};
  // The view callback reads this at call time. A test moves the view to another floor by assigning
  // here, without telling the manager.
  std::optional<int64_t> viewed = 1;
  std::shared_ptr<creature_test::TestCharacter> hero;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  // The manager joins the world before the game is attached, and the closing pump(0) settles the
  // mounts so a test starts with the hero in place on tile (1, 1).
  FieldFloor() {
    // The compositor the fields register their patch lights with.
    f.creatures = std::make_shared<CreatureManager>(f.creatureWorld,
                                                    std::make_shared<PathFinder>(f.world->getObstaclesLayer()), &f.sfx);
    game->world().add(f.creatures);
    game->attach({640, 480});
    f.creatureWorld->on.viewFloorId = [this] { return viewed; };
    hero = std::make_shared<creature_test::TestCharacter>(f.creatures.get(), f.world.get(), 1, 1);
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatures->addCreature(hero);
    pump(0);
  }
  // Detaches while the members are still alive; they are destroyed in reverse order afterwards,
  // the game before the floor whose manager its world holds.
  ~FieldFloor() { game->detach(); }
  // One frame. Pending tasks are drained before the tick and again after it, because the tick can
  // queue more loading work; lifecycle events come last so finished loads mount and removals take
  // effect. pump(0) settles all this without letting game time pass.
  void pump(double dt) {
    f.ex.runUntilIdle();
    game->tick(dt);
    f.ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // Steps whole frames until the time is reached. The 1e-9 keeps rounding in the summed t from
  // adding a frame: run(0.5) is 30 frames of 1/60. A span that is no multiple of the step
  // overshoots by less than one step.
  void run(double seconds, double step = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += step) pump(step);
  }
  // Hands a field the same obstacles layer that at() reads, so a marker the field writes is
  // visible to the test directly.
  SpellFieldPorts ports() { return {f.creatures.get(), f.world->getObstaclesLayer()}; }
  MapLayer& obstacles() { return *f.world->getObstaclesLayer(); }
  int64_t at(int64_t x, int64_t y) { return obstacles().valueAt(x, y); }
  // Adds the effect and pumps a zero-length frame, so it has loaded and seen a tick of 0 s when
  // this returns. The caller's shared pointer keeps the object alive after its removal, which is
  // what lets tests ask isMounted() later.
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> fx, std::optional<int64_t> floor = std::nullopt) {
    f.creatures->addFx(fx, floor);
    pump(0);
    return fx;
  }
  // The floor id is set before the monster is added, and matches the floor the fixture views at
  // the start.
  std::shared_ptr<Monster> monster(int64_t x, int64_t y) {
    auto m = creature_test::makeMonster(*f.creatures, f.world.get(), x, y, 500);
    m->simFloorId(1);
    f.creatures->addCreature(m);
    pump(0);
    return m;
  }
  // Pixel centre of a tile of 16 px: tile (10, 10) gives (168, 168).
  Vector2 tile(int64_t x, int64_t y) { return {(double(x) + 0.5) * 16, (double(y) + 0.5) * 16}; }
};

// An accepted final_trap cast on floor 1. With active true it places the trap, with false it ends
// it; the tile is filled in either way.
SpellCastEvent trapEvent(const std::string& actor, bool active, int64_t x, int64_t y, double seconds = 60) {
  SpellCastEvent e;
  e.actorId = actor;
  e.accepted = true;
  e.buffKind = "final_trap";
  e.buffActive = active;
  e.buffSeconds = seconds;
  e.floorId = 1;
  e.toTileX = x;
  e.toTileY = y;
  return e;
}

// ---- wild growth

TEST(WildGrowthField, CoversItsSquareInsideTheMapAndBlocksOnlyOpenGround) {
  struct Case {
    int64_t cx, cy, size;
    size_t tiles;
  } cases[] = {
      {10, 10, 0, 1},   // the centre alone
      {10, 10, 2, 25},  // (2r + 1) squared
      {0, 0, 2, 9},     // a corner: only the tiles inside the map
  };
  // A new floor per case, so markers written by one case cannot lower the next one's count of open
  // tiles.
  for (const Case& c : cases) {
    FieldFloor s;
    auto field = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(c.cx, c.cy), 1, c.size, 5, true));
    EXPECT_EQ(field->tiles().size(), c.tiles) << c.cx << "," << c.size;
    EXPECT_EQ(field->writtenTiles().size(), c.tiles);
    EXPECT_EQ(s.at(c.cx, c.cy), -2);
    EXPECT_FALSE(s.obstacles().isWalkable(c.cx, c.cy));
  }
  // A walkable marker shows thorns, stays walkable and is never written;
  // a wall gets nothing.
  FieldFloor s;
  // The radius 1 square has 9 tiles. The wall at (11, 10) drops out, leaving 8 drawn; the -1 at
  // (9, 10) is drawn but not written, leaving 7. On removal just those 7 are restored, so both
  // older values must survive.
  s.obstacles().writeAt(9, 10, -1);
  s.obstacles().writeAt(11, 10, 77);
  auto field = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(10, 10), 1, 1, 5, true));
  EXPECT_EQ(field->tiles().size(), 8u);
  EXPECT_EQ(field->writtenTiles().size(), 7u);
  EXPECT_EQ(s.at(9, 10), -1);
  EXPECT_EQ(s.at(11, 10), 77);
  field->removeFromParent();
  s.pump(0);
  EXPECT_EQ(s.at(9, 10), -1);
  EXPECT_EQ(s.at(10, 10), 0);
  EXPECT_EQ(s.at(11, 10), 77);
}

TEST(WildGrowthField, GivesEveryTileBackAndAnOverlapOnlyWhenTheLastFieldEnds) {
  FieldFloor s;
  // Duration 0: gone at the first update, every marker restored.
  auto brief = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(5, 5), 1, 1, 0, true));
  // The zero-length tick inside add() already reaches the end of a 0 s life, so the markers are
  // back before the test takes a step of its own. The pumps below let the removal go through.
  EXPECT_EQ(brief->writtenTiles().size(), 0u) << "given back already";
  s.pump(1.0 / 60);
  s.pump(0);
  EXPECT_FALSE(brief->isMounted());
  for (int64_t y = 4; y <= 6; ++y)
    for (int64_t x = 4; x <= 6; ++x) EXPECT_EQ(s.at(x, y), 0) << x << "," << y;

  // The first field covers x 9 to 11 and lives from 0 to 2 s; the second covers x 10 to 12 and
  // lives from 1 to 4 s. The checks fall at 2.2 s, when just the second is left, and at 4.2 s,
  // when both are gone.
  auto first = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(10, 10), 1, 1, 2, true));
  s.run(1);
  auto second = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(11, 10), 1, 1, 3, true));
  // (11, 10) lies in both squares: it draws in both and is counted twice.
  EXPECT_EQ(second->tiles().size(), 9u);
  // The count belongs to the layer and tile, not to one field. An ending field lowers it and the
  // tile opens again when it reaches zero; without it the first field to end would unblock ground
  // the second still covers.
  EXPECT_EQ(WildGrowthMarkers::countAt(&s.obstacles(), 11, 10), 2);
  s.run(1.2);
  EXPECT_FALSE(first->isMounted());
  EXPECT_EQ(s.at(9, 10), 0) << "the first field's own tile comes back";
  EXPECT_EQ(s.at(11, 10), -2) << "the overlap stays blocked while the second field lives";
  s.run(2);
  EXPECT_FALSE(second->isMounted());
  EXPECT_EQ(s.at(11, 10), 0);
  EXPECT_EQ(s.at(12, 10), 0);
}

TEST(WildGrowthField, ARelayedFieldShowsWithoutBlockingAndLeavesOthersMarkersAlone) {
  FieldFloor s;
  // The last argument turns blocking off: the nine tiles are still drawn, but no marker is written
  // and so none has to be given back.
  auto relayed = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(8, 8), 1, 1, 5, false));
  EXPECT_EQ(relayed->tiles().size(), 9u);
  EXPECT_TRUE(relayed->writtenTiles().empty());
  EXPECT_EQ(s.at(8, 8), 0);
  // A field cast for another floor touches nothing of the map on view.
  auto other = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(3, 3), 2, 1, 5, true), 1);
  EXPECT_EQ(s.at(3, 3), 0);
  // A marker somebody else changed meanwhile is not undone.
  auto owned = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(14, 14), 1, 0, 5, true));
  // Replaces the field's own -2 while it is still mounted. On removal the field has to see that
  // the tile no longer holds its marker and leave the 55 alone.
  s.obstacles().writeAt(14, 14, 55);
  owned->removeFromParent();
  s.pump(0);
  EXPECT_EQ(s.at(14, 14), 55);
  // The same centre gives the same pattern on every client.
  auto twinA = std::make_shared<WildGrowthField>(s.ports(), s.tile(16, 4), 1, 1, 5, false);
  auto twinB = std::make_shared<WildGrowthField>(s.ports(), s.tile(16, 4), 1, 1, 5, false);
  s.add(twinA);
  s.add(twinB);
  // Must be fatal on a mismatch, since the loop indexes both lists by the first one's size.
  // Comparing by index also pins the order of the tiles, not just their looks.
  ASSERT_EQ(twinA->tiles().size(), twinB->tiles().size());
  for (size_t i = 0; i < twinA->tiles().size(); ++i) {
    EXPECT_EQ(twinA->tiles()[i].phase, twinB->tiles()[i].phase);
    EXPECT_EQ(twinA->tiles()[i].variant, twinB->tiles()[i].variant);
  }
}

TEST(WildGrowthField, ItsLightsFadeOverTheLastEighthAndAreAllGoneAfter) {
  FieldFloor s;
  auto field = s.add(std::make_shared<WildGrowthField>(s.ports(), s.tile(10, 10), 1, 2, 10, true));
  // One light serves the whole 25-tile square, not one per tile.
  EXPECT_EQ(s.f.sfx.lights().size(), 1u);
  // The last eighth of 10 s is 1.25 s, so the fade starts at 8.75 s. At 8.8 s it has barely begun;
  // a straight ramp would read 0.96 there, outside the tolerance, so the curve has to start
  // gently. At 9.4 s, 0.6 of the 1.25 s remain, or 0.48 of the fade, hence about half. At 10.1 s
  // the field is over.
  s.run(8.8);
  EXPECT_NEAR(field->patchStrength(), 1, 0.02);
  s.run(0.6);
  EXPECT_NEAR(field->patchStrength(), 0.5, 0.03);
  s.run(0.7);
  EXPECT_FALSE(field->isMounted());
  EXPECT_TRUE(s.f.sfx.lights().empty());
  // The thorns rise from nothing, overshoot, hold and sink to 0.58.
  EXPECT_NEAR(WildGrowthField::heightFactor(0), 0, 1e-9);
  EXPECT_GT(WildGrowthField::heightFactor(0.36), 1);
  EXPECT_DOUBLE_EQ(WildGrowthField::heightFactor(0.6), 1) << "the hold";
  EXPECT_NEAR(WildGrowthField::heightFactor(1.2499), 0.58, 1e-3);
}

// ---- magic wall

TEST(MagicWallField, BlocksAnOpenTileOnceAndClearsOnlyItsOwnMarker) {
  FieldFloor s;
  auto wall = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(6, 6), 1, 5, true));
  EXPECT_TRUE(wall->markerWritten());
  EXPECT_EQ(s.at(6, 6), -5);
  EXPECT_EQ(wall->frameCount(), 6u);
  // A second wall on the same tile leaves at load; the first one's marker stays.
  auto second = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(6, 6), 1, 5, true));
  // The tile already holds -5, so the newcomer gives up during add(). Its exit must not clear a
  // marker it did not write, or the first wall would stand on open ground.
  EXPECT_FALSE(second->isMounted());
  EXPECT_EQ(s.at(6, 6), -5);
  s.run(5.1);
  EXPECT_FALSE(wall->isMounted());
  EXPECT_EQ(s.at(6, 6), 0);

  // A walkable marker: the wall shows and times out, the tile stays walkable.
  s.obstacles().writeAt(8, 8, -1);
  // The -1 is kept because the wall could not restore it after overwriting it with -5 and clearing
  // to 0. markerWritten() staying false is what tells its removal to leave the tile alone.
  auto onMarker = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(8, 8), 1, 0.5, true));
  EXPECT_TRUE(onMarker->isMounted());
  EXPECT_FALSE(onMarker->markerWritten());
  // A relayed wall blocks nothing.
  auto relayed = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(9, 9), 1, 5, false));
  EXPECT_TRUE(relayed->isMounted());
  EXPECT_EQ(s.at(9, 9), 0);
  // Duration 0: gone at its first update with its marker cleared.
  auto brief = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(10, 9), 1, 0, true));
  s.pump(1.0 / 60);
  s.pump(0);
  EXPECT_FALSE(brief->isMounted());
  EXPECT_EQ(s.at(10, 9), 0);
}

TEST(MagicWallField, RisesSinksAndFadesAtItsEnds) {
  FieldFloor s;
  // The rise takes 0.28 s and the sink the last 0.42 s, and the height is the lower of the two.
  // With a life of 0.6 s the sink starts at 0.18 s, before the rise would end at 0.28 s.
  auto wall = s.add(std::make_shared<MagicWallField>(s.ports(), s.tile(6, 6), 1, 0.6, true));
  EXPECT_DOUBLE_EQ(wall->heightProgress(), 0);
  s.pump(0.14);
  // At 0.14 s the rise stands at 0.14 / 0.28 = 0.5. The fade is the time left over half a second:
  // 0.46 / 0.5 = 0.92.
  EXPECT_NEAR(wall->heightProgress(), 0.5, 1e-9);
  EXPECT_NEAR(wall->fade(), 0.92, 1e-9);
  // Shorter than 0.7 s: the sink has begun before the rise is done.
  s.pump(0.1);
  // At 0.24 s the two ramps cross: 0.24 / 0.28 and 0.36 / 0.42 are the same 0.857. A product of
  // the two would give about 0.73 and fail here.
  EXPECT_NEAR(wall->heightProgress(), 0.24 / 0.28, 1e-9);
  EXPECT_NEAR(wall->fade(), 0.72, 1e-9);
  s.pump(0.2);
  // At 0.44 s the rise is long done and 0.16 s are left, so the sink alone sets the height.
  EXPECT_NEAR(wall->heightProgress(), 0.16 / 0.42, 1e-9);
}

// ---- vine trap

TEST(VineTrapField, StingsACreatureOnAVineAtOnceThenOncePerSecond) {
  FieldFloor s;
  auto rat = s.monster(10, 10);
  auto other = s.monster(12, 10);
  // Read before the vines are added, because the pump inside add() is enough for the first sting
  // to land. The second monster stands two tiles from the centre, one beyond the square.
  const int64_t full = rat->hitPoints;
  auto vines = s.add(std::make_shared<VineTrapField>(s.ports(), s.tile(10, 10), true, 1, 1, 60, s.hero.get()));
  ASSERT_TRUE(vines->vineUnder(*rat));
  EXPECT_GT(vines->vineUnder(*rat)->flash, 0) << "the vine flashed";
  EXPECT_LT(rat->hitPoints, full) << "stung at once";
  EXPECT_EQ(other->hitPoints, full) << "off the vines";
  const int64_t afterFirst = rat->hitPoints;
  s.run(0.5);
  EXPECT_EQ(rat->hitPoints, afterFirst);
  // Leaving and coming back within the second brings no extra sting.
  rat->setGridPositionAndWorldPosition(GridPosition::fromXY(14, 14), {14 * 16, 14 * 16});
  s.run(0.2);
  rat->setGridPositionAndWorldPosition(GridPosition::fromXY(10, 10), {10 * 16, 10 * 16});
  s.run(0.2);
  EXPECT_EQ(rat->hitPoints, afterFirst);
  s.run(0.2);
  EXPECT_LT(rat->hitPoints, afterFirst) << "its next second came";
  // By 11.1 s the vines are gone, so the 60 passed to the constructor is not their lifetime in
  // seconds.
  s.run(10);
  EXPECT_FALSE(vines->isMounted());
}

TEST(VineTrapField, StingsNobodyWithoutLocalCombatOrOffTheViewedFloor) {
  // Each pass breaks one condition and keeps the other: first local combat is off with the floor
  // on view, then it is on with floor 2 on view.
  for (bool local : {false, true}) {
    FieldFloor s;
    auto rat = s.monster(10, 10);
    const int64_t full = rat->hitPoints;
    // Set before the vines are added; otherwise the sting at load would land while their floor was
    // still on view.
    if (local) s.viewed = 2;  // the field's floor is not on view
    auto vines = s.add(std::make_shared<VineTrapField>(s.ports(), s.tile(10, 10), local, 1, 1, 7, s.hero.get()));
    s.run(2);
    EXPECT_EQ(rat->hitPoints, full) << local;
    EXPECT_TRUE(vines->isPersistentGroundField());
    // The flash is checked as well as the hit points, so a field that may not sting gives no false
    // sign of a hit either.
    for (const auto& v : vines->vines()) EXPECT_EQ(v.flash, 0);
  }
}

// ---- final trap

TEST(FinalTrapField, SpringsOnlyBeforeItsLastSecondWithSomebodyInReach) {
  // The reach is measured in pixels: 1.5 tiles are 24 px and 8.5 tiles are 136 px.
  EXPECT_DOUBLE_EQ(FinalTrapField::reachPixels(0), 1.5 * 16);
  EXPECT_DOUBLE_EQ(FinalTrapField::reachPixels(12), 8.5 * 16);
  // The trap lasts 60 s. At 5 s with a rat on it, it springs; at 59.5 s just half a second is
  // left, so it does not; at 5 s with the rat 8 tiles away on both axes, nobody is in reach.
  struct Case {
    double endAt;
    bool ratOnTrap, sprang;
  } cases[] = {{5, true, true}, {59.5, true, false}, {5, false, false}};
  for (const Case& c : cases) {
    FieldFloor s;
    auto rat = s.monster(c.ratOnTrap ? 10 : 18, c.ratOnTrap ? 10 : 18);
    FinalTrapField::applyCastEvent(trapEvent("p1", true, 10, 10), 1, s.f.creatures.get(), true);
    s.pump(0);
    FinalTrapField* trap = FinalTrapField::activeFor("p1");
    ASSERT_TRUE(trap);
    EXPECT_DOUBLE_EQ(trap->visibility(), FinalTrapField::kOwnVisibility);
    // Half-second steps reach 59.5 s in 119 frames instead of 3570.
    s.run(c.endAt, 0.5);
    // The rat has stood on the trap for the whole run, yet the trap is still there: being in reach
    // does not set it off by itself. It springs when asked.
    ASSERT_EQ(FinalTrapField::activeFor("p1"), trap) << c.endAt;
    const size_t before = s.f.creatures->children().size();
    // Asked before the ending event goes in, since that event takes the trap out of the registry
    // and the raw pointer must not be used afterwards.
    EXPECT_EQ(trap->springIfTriggered(true), c.sprang) << c.endAt << " " << c.ratOnTrap;
    FinalTrapField::applyCastEvent(trapEvent("p1", false, 10, 10), 1, s.f.creatures.get(), true);
    s.pump(0);
    EXPECT_FALSE(FinalTrapField::activeFor("p1"));
    (void)before;
  }
}

TEST(FinalTrapField, OnePerCasterAndAnotherPlayersIsFaintWithoutGlow) {
  FieldFloor s;
  FinalTrapField::applyCastEvent(trapEvent("p2", true, 4, 4), 1, s.f.creatures.get(), false);
  s.pump(0);
  FinalTrapField* first = FinalTrapField::activeFor("p2");
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->visibility(), 0.03);
  EXPECT_FALSE(first->hasGlow());
  // The caster's next placement replaces it; the old one's removal keeps the new entry.
  FinalTrapField::applyCastEvent(trapEvent("p2", true, 6, 6), 1, s.f.creatures.get(), false);
  s.pump(0);
  FinalTrapField* second = FinalTrapField::activeFor("p2");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_DOUBLE_EQ(second->position.x, 6 * 16);
  // A refused cast or another buff kind is ignored; a placement without a tile places nothing.
  SpellCastEvent refused = trapEvent("p2", true, 8, 8);
  refused.accepted = false;
  // A refused cast is dropped before it touches the registry, so the standing trap stays.
  FinalTrapField::applyCastEvent(refused, 1, s.f.creatures.get(), false);
  EXPECT_EQ(FinalTrapField::activeFor("p2"), second);
  SpellCastEvent noTile = trapEvent("p2", true, 8, 8);
  // The event is accepted, so it still ends the trap that stood, although it names no tile for a
  // new one. That leaves the caster with none.
  noTile.toTileX.reset();
  FinalTrapField::applyCastEvent(noTile, 1, s.f.creatures.get(), false);
  s.pump(0);
  EXPECT_FALSE(FinalTrapField::activeFor("p2"));
}

// ---- scorching earth and the pillar

TEST(ScorchingEarthField, ASecondCastReplacesTheFirstAtOnceEvenOnAnotherFloor) {
  FieldFloor s;
  // Yields no position, so the field is placed by the tile given in the last two arguments of the
  // spawn call.
  auto centre = []() -> std::optional<Vector2> { return std::nullopt; };
  ScorchingEarthField::spawnFromAcceptedCast(true, "c1", centre, 1, s.f.creatures.get(), 2, 10, 9055, 5, 5);
  s.pump(0);
  ScorchingEarthField* first = ScorchingEarthField::activeFor("c1");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->lightsOn());
  ScorchingEarthField::spawnFromAcceptedCast(true, "c1", centre, 7, s.f.creatures.get(), 3, 10, 9061, 9, 9);
  s.pump(0);
  ScorchingEarthField* second = ScorchingEarthField::activeFor("c1");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->floorId(), 7);
  // Frozen ground scales its 224 px frames to the field's square.
  EXPECT_EQ(second->frameSize(), 224);
  // Radius 3 covers 2 * 3 + 1 = 7 tiles, or 112 px, so the 224 px frames are drawn at half size.
  // The floor id being 7 as well is a coincidence.
  EXPECT_DOUBLE_EQ(second->size.x, 7 * 16);
  // Its floor is neither viewed nor a ghost: it ages unseen and unlit.
  s.pump(0.1);
  EXPECT_DOUBLE_EQ(second->opacity(), 0);
  EXPECT_FALSE(second->lightsOn());
  EXPECT_TRUE(s.f.sfx.lights().empty());
  // Viewing its floor shows it with its age's fade.
  s.viewed = 7;
  s.pump(0.1);
  // The field is 0.2 s old, and its fade-in is over by then. The ten seconds that follow carry it
  // past its 10 s life.
  EXPECT_DOUBLE_EQ(second->opacity(), 1);
  EXPECT_TRUE(second->lightsOn());
  s.run(10);
  EXPECT_FALSE(ScorchingEarthField::activeFor("c1"));
  EXPECT_TRUE(s.f.sfx.lights().empty());
}

TEST(ScorchingEarthField, AnUnlitDrainTickBurstsAndBrandsAnyOtherTickOnlyBursts) {
  struct Case {
    int64_t spell;
    size_t impacts;
  } cases[] = {{9056, 1}, {9055, 0}};
  for (const Case& c : cases) {
    FieldFloor s;
    const size_t before = s.f.creatures->children().size();
    ScorchingEarthField::maybeSpawnTickBurst(4, 1, s.f.creatures.get(), c.spell, Vector2(80, 80));
    // Same call with 0 in place of 4. It must add nothing: two calls are made and one burst is
    // expected.
    ScorchingEarthField::maybeSpawnTickBurst(0, 1, s.f.creatures.get(), c.spell, Vector2(80, 80));
    s.pump(0);
    // Effects are counted by type, because the hero is a child of the same manager and a plain
    // child count would include it.
    size_t bursts = 0, impacts = 0;
    for (const auto& child : s.f.creatures->children()) {
      if (dynamic_cast<SpellBurstEffect*>(child.get())) ++bursts;
      if (dynamic_cast<DeathWaveImpactEffect*>(child.get())) ++impacts;
    }
    EXPECT_EQ(bursts, 1u) << c.spell;
    EXPECT_EQ(impacts, c.impacts) << c.spell;
    (void)before;
  }
}

TEST(ScorchingEarthField, ALitDrainTickShowsOnlySparklesAndALitFieldGlows) {
  Sfx sfx;  // outlives the world the layer hangs in
  FieldFloor s;
  LitWorldAnswers ports;
  ports.enabled = [] { return true; };
  // 320 px a side is the whole 20 by 20 floor, so the field at (5, 5) lies inside the lit view.
  ports.view = [] { return engine::gfx::Rect::fromLTWH(0, 0, 320, 320); };
  auto layer = std::make_shared<EnhancedLightingLayer>(sfx, litWorld(ports));
  s.game->world().add(layer);
  s.pump(1.0 / 60);
  ASSERT_TRUE(layer->active());
  ScorchingEarthField::spawnFromAcceptedCast(true, "d1", nullptr, 1, s.f.creatures.get(), 2, 10, 9056, 5, 5);
  s.pump(0);
  // Taken after the field has mounted, so the later check measures just what the tick adds.
  const size_t glows = layer->glowFx().size();
  EXPECT_GE(glows, 1u) << "the field's glow";
  ASSERT_EQ(layer->shapedLights().size(), 1u);
  // The patch light stays registered in the floor's Sfx even under the lit layer; the shape points
  // back to it, and that link is how the layer knows the light is already represented.
  EXPECT_TRUE(layer->replacedByShape(s.f.sfx.lights().at(0).get()));
  // The point is (88, 104), the centre of tile (5, 6), one tile below the field's centre and
  // inside its radius 2 square.
  ScorchingEarthField::maybeSpawnTickBurst(4, 1, s.f.creatures.get(), 9056, Vector2(5 * 16 + 8, 6 * 16 + 8));
  s.pump(0);
  EXPECT_EQ(layer->glowFx().size(), glows + 1) << "the sparkles";
  for (const auto& child : s.f.creatures->children()) {
    EXPECT_FALSE(dynamic_cast<SpellBurstEffect*>(child.get()));
    EXPECT_FALSE(dynamic_cast<DeathWaveImpactEffect*>(child.get()));
  }
  // One removal has to clear two registrations held in different places: the shape in the lighting
  // layer and the patch light in the floor's Sfx.
  ScorchingEarthField::activeFor("d1")->removeFromParent();
  s.pump(0);
  EXPECT_TRUE(layer->shapedLights().empty());
  EXPECT_TRUE(s.f.sfx.lights().empty());
}

TEST(FirePillarEffect, RisesBurstsAndLightsFromThreeTenthsToItsEnd) {
  FieldFloor s;
  // Of these three casts the second has another spell id and the third lies on floor 3 while floor
  // 1 is shown, so one pillar is left to find.
  FirePillarEffect::spawnFromAcceptedCast(true, 1, s.f.creatures.get(), 1, 9069, 10, 10);
  FirePillarEffect::spawnFromAcceptedCast(true, 1, s.f.creatures.get(), 1, 9055, 10, 10);
  FirePillarEffect::spawnFromAcceptedCast(true, 3, s.f.creatures.get(), 1, 9069, 10, 10);
  s.pump(0);
  FirePillarEffect* pillar = nullptr;
  int pillars = 0;
  for (const auto& c : s.f.creatures->children())
    if (auto* p = dynamic_cast<FirePillarEffect*>(c.get())) pillar = p, ++pillars;
  ASSERT_EQ(pillars, 1) << "only an accepted 9069 on a shown floor";
  EXPECT_DOUBLE_EQ(pillar->size.x, 48);
  EXPECT_DOUBLE_EQ(pillar->riseOpacity(), 0.35);
  // The column is sized from the 48 px square, three tiles wide: 0.9 * 48 = 43.2 across and 1.35 *
  // 48 = 64.8 high.
  EXPECT_NEAR(pillar->columnSize().x, 43.2, 1e-9);
  EXPECT_NEAR(pillar->columnSize().y, 64.8, 1e-9);
  // The samples at 0.28 s and 0.32 s straddle the 0.3 s threshold; a sample right on it would hang
  // on how the summed 0.02 steps round. The final check comes at 0.74 s and does not touch the raw
  // pillar pointer, since the effect may be gone.
  s.run(0.28, 0.02);
  EXPECT_FALSE(pillar->lit());
  s.run(0.04, 0.02);
  EXPECT_TRUE(pillar->burstStarted());
  EXPECT_TRUE(pillar->lit());
  ASSERT_TRUE(pillar->patchLight());
  EXPECT_DOUBLE_EQ(pillar->patchLight()->radius, 2.5);
  EXPECT_EQ(s.f.sfx.lights().size(), 1u);
  s.run(0.42, 0.02);
  EXPECT_TRUE(s.f.sfx.lights().empty());
}

// ---- shaped lights

TEST(ShapedLights, RegisterOnceRemoveByIdentityAndStandInForTheirLight) {
  Sfx sfx;
  EnhancedLightingLayer layer(sfx, {});
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(Vector2(0, 0), Vector2(16, 16));
  auto patch = std::make_shared<LightEffect>(anchor, 2, 0x96FF8228, true);
  auto a = std::make_shared<ShapedLight>(), b = std::make_shared<ShapedLight>();
  // This link is what replacedByShape() looks up, so the answer for the patch turns false again
  // once this shape is removed.
  a->replaces = patch;
  layer.registerShapedLight(a);
  layer.registerShapedLight(a);
  layer.registerShapedLight(b);
  ASSERT_EQ(layer.shapedLights().size(), 2u);
  EXPECT_TRUE(layer.replacedByShape(patch.get()));
  // A fresh default shape has the same contents as b. Nothing may be removed for it, which shows
  // that removal compares pointers and not values.
  layer.removeShapedLight(std::make_shared<ShapedLight>());
  EXPECT_EQ(layer.shapedLights().size(), 2u);
  layer.removeShapedLight(a);
  ASSERT_EQ(layer.shapedLights().size(), 1u);
  EXPECT_EQ(layer.shapedLights()[0], b);
  EXPECT_FALSE(layer.replacedByShape(patch.get()));
}

// ---- arrows

TEST(ArrowShots, AMonsterArrowFliesAndHitsOnArrivalARelayedOneOnlyFlies) {
  FieldFloor s;
  EffectSpellFx fx(s.f.creatures.get(), [&s]() -> std::shared_ptr<const MapLayer> { return s.f.world->getObstaclesLayer(); });
  auto rat = s.monster(10, 1);
  int hits = 0;
  // The shot runs 144 px along row 1, from the hero's tile to the rat's. The callback counts
  // arrivals: it must stay at 0 after the zero-length pump and reach 1 within the second that
  // follows.
  fx.arrow({1 * 16 + 8, 1 * 16 + 8}, {10 * 16 + 8, 1 * 16 + 8}, rat.get(), [&](Vector2) { ++hits; });
  fx.groundField(GroundFieldLook::magicWall, s.tile(3, 3), 8, 5);
  s.pump(0);
  int arrows = 0;
  // Projectiles hang in the combat effects layer when the manager has one, otherwise directly
  // under the manager, so the count looks in whichever applies.
  for (const auto& c : s.f.creatures->combatFxLayer ? s.f.creatures->combatFxLayer->children() : s.f.creatures->children())
    if (dynamic_cast<ArrowProjectile*>(c.get())) ++arrows;
  EXPECT_EQ(arrows, 1);
  EXPECT_EQ(hits, 0);
  s.run(1);
  EXPECT_EQ(hits, 1);
  // A relayed wall shows and blocks nothing here.
  EXPECT_EQ(s.at(3, 3), 0);
  // A shot behind a wall stops there and hits nobody.
  s.obstacles().writeAt(5, 1, 99);
  fx.arrow({1 * 16 + 8, 1 * 16 + 8}, {10 * 16 + 8, 1 * 16 + 8}, rat.get(), [&](Vector2) { ++hits; });
  s.run(1);
  EXPECT_EQ(hits, 1);
}

}  // namespace
