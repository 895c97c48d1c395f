// What floats over actors and the small presentations around them: the
// loot bat, HUD plates and numbers, badges and reputation texts, quest
// glyphs, corpses and sleepers, and the NPC proxy's talk rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/gfx/gfx_test_util.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/nameplate_badges.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/quest_head_marker.h"
#include "components/game/creatures/snapped_raster.h"
#include "components/game/scheduler/function_queue.h"
#include "core/rng.h"
#include "creature_fixture.h"
#include "creature_hud_world_fake.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

TEST(LootBat, AFetchTooFarSnapsBackToTheOrbit) {
  Rng r(1);
  LootBatFlight flight(&r);
  flight.update(0.016, 0, 0);
  flight.fetch(200, 0);
  bool snapped = false;
  for (int i = 0; i < 40 && !snapped; ++i) {
    const LootBatPose p = flight.update(0.016, 0, 0);
    EXPECT_LE(std::abs(p.x), 128.0);
    snapped = flight.phase() == _BatPhase::idle;
  }
  EXPECT_TRUE(snapped);
}

TEST(LootBat, AFetchGoesOutHoversAndComesBackCarrying) {
  Rng r(2);
  LootBatFlight flight(&r);
  flight.update(0.016, 0, 0);
  flight.fetch(40, 20);
  std::vector<_BatPhase> phases;
  bool carriedWhileHovering = false;
  for (int i = 0; i < 70; ++i) {
    const LootBatPose p = flight.update(0.016, 0, 0);
    if (phases.empty() || phases.back() != flight.phase()) phases.push_back(flight.phase());
    if (flight.phase() == _BatPhase::hover) carriedWhileHovering = p.carrying;
    if (flight.phase() == _BatPhase::outbound) {
      EXPECT_FALSE(p.carrying);
    }
  }
  EXPECT_EQ(phases, (std::vector<_BatPhase>{_BatPhase::outbound, _BatPhase::hover, _BatPhase::inbound,
                                            _BatPhase::idle}));
  EXPECT_TRUE(carriedWhileHovering);
}

// An owner whose answers each case sets: at the origin, wearing the bat, shown.
struct BatOwner final : LootBatOwner {
  std::optional<engine::e2d::Vector2> at = engine::e2d::Vector2(0, 0);
  std::optional<LootBatLook> pet = LootBatLook::defaultBat();
  bool shows = true;
  std::optional<engine::e2d::Vector2> position() const override { return at; }
  std::optional<LootBatLook> wornPet() const override { return pet; }
  bool showsBody() const override { return shows; }
};

TEST(LootBat, AHiddenOwnerOrNoPetDrawsNothing) {
  auto made = std::make_unique<BatOwner>();
  BatOwner& owner = *made;
  LootBat bat(std::move(made));
  LootBat::sheetCache()["critters/bat_pet.png"] =
      std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(60, 9));
  bool& shows = owner.shows;
  std::optional<LootBatLook>& pet = owner.pet;
  bat.update(0.016);
  engine::gfx::Image img = engine::gfx::Image::create(64, 64);
  {
    engine::gfx::Canvas c(img);
    c.translate(32, 40);
    bat.render(c);
  }
  const auto drawn = img.toRgba();
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](uint8_t b) { return b != 0; }));  // its shadow at least
  shows = false;
  engine::gfx::Image hidden = engine::gfx::Image::create(64, 64);
  {
    engine::gfx::Canvas c(hidden);
    c.translate(32, 40);
    bat.render(c);
  }
  const auto none = hidden.toRgba();
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));
  pet.reset();
  bat.update(0.016);
  EXPECT_FALSE(bat.flight().lastPose());
  LootBat::sheetCache().clear();
}

TEST(Nameplates, FormatRemainingAndReputationTexts) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, ""},        {0.4, "1s"},       {59, "59s"},         {60, "1m"},
               {90, "1m"},     {7620, "2h 7m"},   {86400, "1d"},       {90000, "1d 1h"},
               {278400, "3d 5h"}, {7200, "2h"}};
  for (const auto& c : cases) EXPECT_EQ(ReputationNameplate::formatRemaining(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(ReputationNameplate::untilHigherRankText(0, PlayerReputation::hostile), "Until Neutral");
  EXPECT_EQ(ReputationNameplate::untilHigherRankText(90, PlayerReputation::neutral), "1m until Peaceful");
  EXPECT_EQ(ReputationNameplate::untilHigherRankText(90, PlayerReputation::peaceful), "Highest standing");
}

TEST(Nameplates, OverhealBarFillsByShieldAndSkipsZero) {
  auto drawn = [](int64_t maxHp, int64_t shield) {
    engine::gfx::Image img = engine::gfx::Image::create(32, 16);
    engine::gfx::Canvas c(img);
    c.translate(0, 8);
    OverheadOverhealShieldBar::paint(c, maxHp, shield, 4, 24);
    return img;
  };
  const auto none = drawn(100, 0).toRgba();
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));
  // A full shield (150 of 100) carries the gold to the right end (x 4..28);
  // a tenth leaves that end dark.
  const auto full = drawn(100, 150), tenth = drawn(100, 10);
  EXPECT_GT(full.pixel(26, 3).red(), tenth.pixel(26, 3).red() + 40);
  EXPECT_EQ(full.pixel(29, 3).alpha(), 0);
}

TEST(QuestGlyphs, PulseFramesAndSizes) {
  EXPECT_EQ(QuestHeadMarker::pulseStep(3, 0), 1);
  EXPECT_EQ(QuestHeadMarker::pulseStep(3, 0.25), 2);
  EXPECT_EQ(QuestHeadMarker::pulseStep(3, 0.75), 0);
  const auto& offer = QuestHeadMarker::sprite(QuestHeadGlyph::offer);
  const auto& forge = QuestHeadMarker::sprite(QuestHeadGlyph::forge);
  EXPECT_EQ(offer.width(), 4);
  EXPECT_EQ(offer.height(), 9);
  EXPECT_EQ(forge.width(), 8);
  EXPECT_EQ(forge.height(), 11);
}

TEST(Corpses, ArenaFloorLeavesNoCorpseAndSleepersAreASet) {
  EXPECT_FALSE(PlayerCorpse::shouldParentOnCorpseUnderlay(103, 0));
  EXPECT_FALSE(PlayerCorpse::shouldParentOnCorpseUnderlay(5, 0, true));
  EXPECT_TRUE(PlayerCorpse::shouldParentOnCorpseUnderlay(5, 0));
  EXPECT_FALSE(PlayerCorpse::shouldParentOnCorpseUnderlay(5, 1));
  RemoteSleepers::setAsleep("p1", true);
  RemoteSleepers::setAsleep("p1", true);
  RemoteSleepers::setAsleep("", true);
  EXPECT_EQ(RemoteSleepers::ids().size(), 1u);
  RemoteSleepers::setAsleep("p1", false);
  EXPECT_FALSE(RemoteSleepers::isAsleep("p1"));
  EXPECT_DOUBLE_EQ(SleepyZzzPainter::letterOpacity(0, 0), 1.0);
  EXPECT_NEAR(SleepyZzzPainter::letterOpacity(0, 1), 0.5125, 1e-9);
  EXPECT_NEAR(SleepyZzzPainter::letterOpacity(0, 2), 0.5125, 1e-9);
}

struct HudFixture : ::testing::Test {
  CreatureFloor f{40, 40};
  std::shared_ptr<TestCharacter> hero;
  std::optional<int64_t> viewed = 1;
  SpeechBubbles bubbles;
  double bubbleNow = 0;
  CreatureHudWorldFake hudWorld;
  std::unique_ptr<MonsterHudUnderlay> under;
  std::unique_ptr<CreatureHudOverlay> over;
  void SetUp() override {
    hero = std::make_shared<TestCharacter>(f.creatures.get(), f.world.get(), 5, 5);
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatureWorld->on.viewFloorId = [this] { return viewed; };
    f.creatures->addCreature(hero);
    under = std::make_unique<MonsterHudUnderlay>(*f.creatures, hudWorld);
    over = std::make_unique<CreatureHudOverlay>(*f.creatures, &bubbles, hudWorld);
    bubbles.clock = [this] { return bubbleNow; };
  }
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  void mountAll() {
    if (!f.creatures->parent()) game->world().add(f.creatures);
    if (!game->isAttached()) game->attach({1280, 720});
    for (int i = 0; i < 3; ++i) {
      f.ex.runUntilIdle();
      game->tick(0.016);
    }
  }
  void TearDown() override { game->detach(); }
  engine::gfx::Image draw(engine::e2d::Component& c) {
    engine::gfx::Image img = engine::gfx::Image::create(640, 640);
    engine::gfx::Canvas canvas(img);
    c.render(canvas);
    return img;
  }
};

TEST_F(HudFixture, MonsterPlatesOnlyOnTheirFloor) {
  auto here = makeMonster(*f.creatures, f.world.get(), 10, 10);
  here->simFloorId(1);
  auto there = makeMonster(*f.creatures, f.world.get(), 20, 20);
  there->simFloorId(2);
  f.creatures->addCreature(here);
  f.creatures->addCreature(there);
  // Not mounted in a game: nothing draws.
  draw(*under);
  EXPECT_EQ(under->lastDrawn(), 0);
  mountAll();
  draw(*under);
  EXPECT_EQ(under->lastDrawn(), 1);  // the monster of floor 2 gets no plate
  viewed.reset();
  draw(*under);
  EXPECT_EQ(under->lastDrawn(), 2);
  // A view far away leaves both out (the index is asked, not every actor).
  hudWorld.view = engine::gfx::Rect::fromLTWH(5000, 5000, 100, 100);
  draw(*under);
  EXPECT_EQ(under->lastDrawn(), 0);
}

// A plate that would cover one placed before goes up above it; apart
// plates stay where they are.
TEST(NameplateStack, ALappingPlateGoesAboveTheOnesBeforeIt) {
  using engine::gfx::Rect;
  NameplateStack s;
  EXPECT_EQ(s.place(Rect::fromLTWH(0, 10, 20, 4)), 0);
  EXPECT_EQ(s.place(Rect::fromLTWH(30, 10, 20, 4)), 0) << "beside, not over";
  const double second = s.place(Rect::fromLTWH(10, 10, 20, 4));
  EXPECT_GE(second, 4) << "lifted clear of both";
  const double third = s.place(Rect::fromLTWH(15, 10, 20, 4));
  EXPECT_GE(third, second + 4) << "and a third above the second";
  s.clear();
  EXPECT_EQ(s.place(Rect::fromLTWH(10, 10, 20, 4)), 0) << "a new frame starts empty";
}

// The clear space a plate keeps: a name that would sit closer than a space
// beside another, or whose outline would touch the row above, lifts; one
// far off does not, even where the stack's grid wraps onto the same cells;
// and a stack started from another layer's plates keeps clear of them too.
TEST(NameplateStack, APlateKeepsAClearSpaceFromNeighboursOnly) {
  using engine::gfx::Rect;
  struct Case {
    const char* what;
    Rect second;
    bool lifts;
  } cases[] = {
      {"a space apart across", Rect::fromLTWH(22.5, 10, 20, 4), false},
      {"one pixel apart across", Rect::fromLTWH(21, 10, 20, 4), true},
      {"just under the first", Rect::fromLTWH(0, 14.5, 20, 4), true},
      {"a row and a half under it", Rect::fromLTWH(0, 16, 20, 4), false},
      {"a grid's breadth to the right", Rect::fromLTWH(512, 10, 20, 4), false},
      {"a grid's height below", Rect::fromLTWH(0, 522, 20, 4), false},
  };
  for (const Case& c : cases) {
    NameplateStack s;
    s.place(Rect::fromLTWH(0, 10, 20, 4));
    EXPECT_EQ(s.place(c.second) > 0, c.lifts) << c.what;
  }
  NameplateStack under;
  under.place(Rect::fromLTWH(0, 10, 20, 4));
  NameplateStack over;
  over.startFrom(under);
  EXPECT_GE(over.place(Rect::fromLTWH(5, 10, 20, 4)), 4) << "clear of the layer beneath";
}

// Two neighbours' long names are drawn in two rows, not run into one word.
TEST_F(HudFixture, NeighboursNamesAreDrawnInTwoRows) {
  auto a = makeMonster(*f.creatures, f.world.get(), 10, 10);
  auto b = makeMonster(*f.creatures, f.world.get(), 11, 10);
  a->displayName = "Bramble Scavenger";
  b->displayName = "Scavenger Bramble";
  for (auto& m : {a, b}) {
    m->simFloorId(1);
    f.creatures->addCreature(m);
  }
  mountAll();
  const engine::gfx::Image img = draw(*under);
  ASSERT_EQ(under->lastDrawn(), 2);
  const double plate = a->nameplateBox().height();
  // Rows above the plates' own bottom edge: the bars below them do not count.
  const int below = int(a->position.y + a->nameplateBox().bottom);
  int top = -1, bottom = -1;
  for (int y = 0; y < below; ++y)
    for (int x = 120; x < 220; ++x)
      if (img.pixel(x, y).alpha() > 0) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0) << "the names are drawn";
  EXPECT_GE(bottom - top + 1, int(2 * plate)) << "the two plates stand one above the other";
}

// The hero's plate beside a monster's: the two layers' plates keep apart
// too, instead of the hero's name covering the start of the rat's.
TEST_F(HudFixture, TheHerosNameLiftsClearOfAMonsterBesideIt) {
  auto rat = makeMonster(*f.creatures, f.world.get(), 6, 5);
  rat->displayName = "Rat Scavenger";
  rat->simFloorId(1);
  f.creatures->addCreature(rat);
  hero->displayName = "Aragorn the Tall";
  over->monsterPlates = under.get();
  mountAll();
  engine::gfx::Image img = engine::gfx::Image::create(640, 640);
  {
    engine::gfx::Canvas canvas(img);
    under->render(canvas);
    over->render(canvas);
  }
  ASSERT_EQ(under->lastDrawn(), 1);
  const double plate = rat->nameplateBox().height();
  const int below = int(rat->position.y + rat->nameplateBox().bottom);
  int top = -1, bottom = -1;
  for (int y = 0; y < below; ++y)
    for (int x = 40; x < 180; ++x)
      if (img.pixel(x, y).alpha() > 0) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0) << "the names are drawn";
  EXPECT_GE(bottom - top + 1, int(2 * plate)) << "the hero's plate stands above the rat's";
}

TEST_F(HudFixture, TheOverlayRefreshesQuestsTwiceASecond) {
  const int64_t& asked = hudWorld.offersAsked;
  hudWorld.offers = {"ulf"};
  over->update(0.016);
  EXPECT_EQ(asked, 1);
  for (int i = 0; i < 20; ++i) over->update(0.016);
  EXPECT_EQ(asked, 1);
  over->update(0.2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(over->questNpcIds().count("ulf"), 1u);
}

TEST_F(HudFixture, NightDashHidesThePlateButNotTheNumbers) {
  hero->nightDash = true;
  EXPECT_FALSE(over->_shouldDrawCreature(*hero));
  hero->damageNumbers.emplace_back(5, 0);
  EXPECT_FALSE(over->_shouldDrawDamage(*hero));  // not mounted yet
  mountAll();
  EXPECT_TRUE(over->_shouldDrawDamage(*hero));
  EXPECT_FALSE(over->_shouldDrawCreature(*hero));
}

TEST_F(HudFixture, ExpiredBubblesAreNeitherDrawnNorTappable) {
  bubbles.speak("local", "Hello", 2);
  ASSERT_NE(bubbles.aliveBubble("local"), nullptr);
  engine::gfx::Image img = engine::gfx::Image::create(64, 64);
  engine::gfx::Canvas canvas(img);
  over->_renderSpeechBubble(canvas, "local", bubbles.aliveBubble("local"), {0, 0});
  EXPECT_EQ(bubbles.hits().size(), 1u);
  bubbleNow = 2.5;
  bubbles.beginBubbleHitFrame();
  EXPECT_EQ(bubbles.aliveBubble("local"), nullptr);
  over->_renderSpeechBubble(canvas, "local", bubbles.aliveBubble("local"), {0, 0});
  EXPECT_TRUE(bubbles.hits().empty());
}

// A bubble is drawn once at the view's scale and copied in later frames:
// the copy shows the same pixels, and a new scale draws it anew.
TEST_F(HudFixture, ABubbleIsDrawnOnceAndCopiedInLaterFrames) {
  bubbles.speak("local", "Hello there", 10);
  auto frame = [&](double scale) {
    engine::gfx::Image img = engine::gfx::Image::create(240, 120);
    engine::gfx::Canvas canvas(img);
    canvas.scale(scale);
    canvas.translate(20, 30);
    over->_renderSpeechBubble(canvas, "local", bubbles.aliveBubble("local"), {20, 30});
    return img;
  };
  const engine::gfx::Image first = frame(3), second = frame(3);
  const SpeechBubbles::Layout layout = bubbles.layoutBubble(*bubbles.aliveBubble("local"));
  ASSERT_TRUE(layout.raster);
  EXPECT_EQ(layout.raster->rasterCount(), 1);
  int parchment = 0, differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) {
      parchment += (first.pixel(x, y).value >> 24) == 0xF0;  // the fill over a clear image
      differ += first.pixel(x, y) != second.pixel(x, y);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(parchment, 200) << "the bubble's fill is drawn";
  frame(2);
  EXPECT_EQ(layout.raster->rasterCount(), 2);
}

// A line said beside someone else: the neighbour's name, lifted clear of
// the hero's, climbs into the hero's bubble, and the bubble stays on top (it
// was drawn with the hero's plate, and the names after it covered it).
TEST_F(HudFixture, ABubbleIsDrawnOverTheNamesBesideIt) {
  auto npc = std::make_shared<NpcPresentationProxy>(6, 5, "Hearthwarden Bodvar", "bodvar", f.creatures.get(), 3,
                                                    std::nullopt, f.world.get(), 6, 5);
  f.creatures->addCreature(npc);
  mountAll();
  bubbles.speak("local", "hello there, neighbour", 30);
  const engine::gfx::Image said = draw(*over);
  ASSERT_EQ(bubbles.hits().size(), 1u);
  const engine::gfx::Rect bubble = bubbles.hits()[0].worldRect;
  // The plates that reach into the bubble (the hero's own lies below it).
  std::vector<engine::gfx::Rect> lapping;
  for (const engine::gfx::Rect& p : over->plates().placed())
    if (p.overlaps(bubble)) lapping.push_back(p.intersect(bubble));
  ASSERT_FALSE(lapping.empty()) << "the scene puts a name into the bubble";
  // Without the line, the same frame's names there; with it, only the bubble.
  bubbles.speak("local", "", 0.001);
  bubbleNow = 1;
  const engine::gfx::Image quiet = draw(*over);
  ASSERT_TRUE(bubbles.hits().empty());
  const engine::gfx::Image bubbleAlone = [&] {
    engine::gfx::Image img = engine::gfx::Image::create(640, 640);
    engine::gfx::Canvas canvas(img);
    bubbleNow = 0;
    bubbles.speak("local", "hello there, neighbour", 30);
    canvas.translate(hero->position.x, hero->position.y);
    over->_renderSpeechBubble(canvas, "local", bubbles.aliveBubble("local"), hero->position);
    return img;
  }();
  const auto apart = [](engine::gfx::Color a, engine::gfx::Color b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(int((a.value >> shift) & 0xFF) - int((b.value >> shift) & 0xFF)));
    return most;
  };
  int named = 0, covered = 0;
  for (const engine::gfx::Rect& r : lapping)
    for (int y = int(r.top) + 1; y < int(r.bottom); ++y)
      for (int x = int(r.left) + 1; x < int(r.right); ++x) {
        if (quiet.pixel(x, y).alpha() == 0) continue;  // no ink of a name here
        ++named;
        covered += apart(said.pixel(x, y), bubbleAlone.pixel(x, y)) <= 24;
      }
  ASSERT_GT(named, 0);
  EXPECT_EQ(covered, named) << "the names' ink shows through the bubble";
}

TEST(NpcProxy, BubbleKeysAndRequestIds) {
  EXPECT_EQ(NpcBubbleKeys::forNpc("ulf"), "town_peddler");
  EXPECT_EQ(NpcBubbleKeys::forNpc("hob_tallow"), "hob_tallow");
  EXPECT_FALSE(NpcBubbleKeys::forNpc("stranger"));
  EXPECT_EQ(npc_interact::requestIdFor("ulf", 1700), "ulf-1700");
}

struct NpcFixture : ::testing::Test, NpcTalkWalker {
  CreatureFloor f{30, 30};
  std::shared_ptr<TestCharacter> hero;
  std::shared_ptr<NpcPresentationProxy> npc;
  FunctionQueue queue;
  std::vector<GridPosition> walks;
  // What a walk does to the hero (and the world) before it ends; by default
  // nothing: the walk is only recorded.
  std::function<void(GridPosition)> onWalk;
  FunctionQueue& talkQueue() override { return queue; }
  bool walkToward(GridPosition t) override {
    walks.push_back(t);
    if (onWalk) onWalk(t);
    return true;
  }
  void SetUp() override {
    f.recordIntents();
    hero = std::make_shared<TestCharacter>(f.creatures.get(), f.world.get(), 10, 10);
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatures->addCreature(hero);
    npc = std::make_shared<NpcPresentationProxy>(12, 12, "Ulf", "ulf", f.creatures.get(), 3, 0x80FF80u,
                                                 f.world.get(), 13, 13);
    npc->walker = this;
    f.creatures->addCreature(npc);
  }
};

TEST_F(NpcFixture, ThreeTilesDiagonalTalksAtOnceFourWalksFirst) {
  const int64_t before = engine::FramePacing::epochMillis();
  npc->onTapDown();  // (13,13) from (10,10): 3 tiles diagonal
  const int64_t after = engine::FramePacing::epochMillis();
  auto sent = f.intentsOf<InteractNpcIntent>();
  ASSERT_EQ(sent.size(), 1u);
  // The request names the NPC and the wall-clock time it was sent.
  const std::string& id = sent[0]->requestId;
  ASSERT_EQ(id.rfind("ulf-", 0), 0u) << id;
  const int64_t at = std::stoll(id.substr(4));
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  EXPECT_TRUE(walks.empty());
  hero->gridPosition = GridPosition::fromXY(9, 13);  // 4 tiles on x
  npc->onTapDown();
  ASSERT_EQ(walks.size(), 1u);
  EXPECT_EQ(walks[0], GridPosition::fromXY(12, 12));
  f.ex.runReady();
  // Still 4 tiles away once the (recorded) walk ended: nothing is sent.
  EXPECT_EQ(f.intentsOf<InteractNpcIntent>().size(), 1u);
}

// The NPC strolls while the hero walks in: one that left talk range is
// followed to where it stands now and talked to there; a hero whose walk
// brings it no closer stops instead of walking on forever.
TEST_F(NpcFixture, AWalkEndingOutOfRangeWalksOnToTheStrollingNpc) {
  struct Case {
    const char* name;
    GridPosition strollsTo;  // where the NPC goes during the first walk
    bool heroMoves;          // whether the walks take the hero anywhere
    std::vector<GridPosition> walks;
    size_t talks;
  };
  const GridPosition approach = GridPosition::fromXY(12, 12), away = GridPosition::fromXY(17, 16);
  for (const Case& c : {Case{"stays in range", GridPosition::fromXY(14, 13), true, {approach}, 1},
                        Case{"strolls off, followed", away, true, {approach, away}, 1},
                        Case{"strolls off, hero stuck", away, false, {approach}, 0}}) {
    SCOPED_TRACE(c.name);
    walks.clear();
    const size_t before = f.intentsOf<InteractNpcIntent>().size();
    hero->gridPosition = GridPosition::fromXY(2, 2);
    npc->setGridPositionAndWorldPosition(GridPosition::fromXY(13, 13), GridPosition::fromXY(13, 13).absPos());
    onWalk = [&](GridPosition t) {
      if (walks.size() == 1) npc->setGridPositionAndWorldPosition(c.strollsTo, c.strollsTo.absPos());
      // A walk onto the NPC's own tile ends beside it.
      if (c.heroMoves) hero->gridPosition = t == npc->gridPosition ? GridPosition::fromXY(t.x() - 1, t.y()) : t;
    };
    npc->onTapDown();
    f.ex.runReady();
    EXPECT_EQ(walks, c.walks);
    EXPECT_EQ(f.intentsOf<InteractNpcIntent>().size() - before, c.talks);
  }
}

// A stepping NPC counts, for talk range, on the tile it steps to: the world
// has it there from the step's start.
TEST_F(NpcFixture, ASteppingNpcIsInRangeByTheTileItStepsTo) {
  NpcSnapshotEvent e;
  e.npcId = "ulf";
  e.tileX = 13;
  e.tileY = 14;
  e.fromTileX = 13;
  e.fromTileY = 13;
  e.moving = true;
  e.speed = 32;
  e.motionSequence = 1;
  npc->applySnapshot(e);
  ASSERT_EQ(npc->gridPosition, GridPosition::fromXY(13, 13)) << "it leaves its tile";
  hero->gridPosition = GridPosition::fromXY(10, 17);  // 4 rows from where it was, 3 from where it goes
  npc->onTapDown();
  EXPECT_EQ(f.intentsOf<InteractNpcIntent>().size(), 1u);
  EXPECT_TRUE(walks.empty());
}

TEST_F(NpcFixture, SnapshotsWalkOrSnapAndStunBeatsTheTint) {
  NpcSnapshotEvent e;
  e.tileX = 14;
  e.tileY = 13;
  e.moving = true;
  e.speed = 0;  // no speed: snap
  e.fromTileX = 13;
  e.fromTileY = 13;
  npc->applySnapshot(e);
  EXPECT_EQ(npc->gridPosition, GridPosition::fromXY(14, 13));
  EXPECT_FALSE(npc->hasMotionBuffer());
  e.tileX = 15;
  e.fromTileX = 14;
  e.speed = 32;
  e.motionSequence = 1;
  npc->applySnapshot(e);
  EXPECT_TRUE(npc->hasMotionBuffer());
  ASSERT_TRUE(npc->paint.colorFilter);
  EXPECT_EQ(npc->paint.colorFilter->blendMode, engine::gfx::BlendMode::modulate);
  npc->applyStun(2);
  EXPECT_EQ(npc->paint.colorFilter->blendMode, engine::gfx::BlendMode::srcATop);
}

}  // namespace

namespace creature_presentation_test_detail {

// A scene drawn headless for a look: monsters with plates and bars, a hit
// with its numbers, a corpse-free death with its detached numbers, an NPC
// with its glyph and bubble, and the bat on its orbit.
TEST_F(HudFixture, SceneScreenshot) {
  auto rat = makeMonster(*f.creatures, f.world.get(), 8, 6);
  rat->simFloorId(1);
  auto wisp = makeMonster(*f.creatures, f.world.get(), 11, 7, 80);
  wisp->simFloorId(1);
  wisp->hitPoints = 20;
  auto doomed = makeMonster(*f.creatures, f.world.get(), 13, 5);
  doomed->simFloorId(1);
  auto npc = std::make_shared<NpcPresentationProxy>(3, 3, "Ulf", "ulf", f.creatures.get(), 3, 0x80C0FFu,
                                                    f.world.get(), 4, 4);
  for (auto c : std::vector<std::shared_ptr<Creature>>{rat, wisp, doomed, npc}) f.creatures->addCreature(c);
  hudWorld.offers = {"ulf"};
  bubbles.speak("town_peddler", "Fresh fish!", 30);
  mountAll();
  over->update(0.25);
  f.creatures->dealDamage(*rat, 17, hero.get());
  f.creatures->dealDamage(*doomed, 500, hero.get());
  auto owner = std::make_unique<BatOwner>();
  owner->at = hero->position;
  LootBat bat(std::move(owner));
  LootBat::sheetCache()["critters/bat_pet.png"] = [] {
    auto img = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(60, 9));
    engine::gfx::Canvas c(*img);
    for (int i = 0; i < 4; ++i)
      c.drawOval(engine::gfx::Rect::fromLTWH(i * 15 + 2, 1, 11, 7), engine::gfx::Paint::fill(engine::gfx::Color(0xFF3A2A4A)));
    return img;
  }();
  bat.update(0.3);
  engine::gfx::Image img = engine::gfx::Image::create(1280, 720);
  {
    engine::gfx::Canvas canvas(img);
    canvas.drawColor(engine::gfx::Color(0xFF2E3A2A));
    canvas.scale(3);
    canvas.translate(0, 20);
    for (auto& c : f.creatures->members()) c->renderStage(canvas);
    canvas.save();
    canvas.translate(hero->position.x, hero->position.y);
    bat.render(canvas);
    canvas.restore();
    under->render(canvas);
    over->render(canvas);
  }
  LootBat::sheetCache().clear();
  EXPECT_EQ(under->lastDrawn(), 2);
  EXPECT_EQ(f.creatures->detachedDamageHuds().size(), 1u);
  EXPECT_EQ(bubbles.hits().size(), 1u);
  const std::string dir = std::string(VORTHUNE_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(img.writePng(dir + "/creatures_scene.png"));
}


// ---- cached plates, numbers and bars -----------------------------------------------------

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;
using gfxtest::maxChannelDifference;

bool anyInk(const engine::gfx::Image& img) {
  const auto px = img.toRgba();
  return std::any_of(px.begin(), px.end(), [](uint8_t b) { return b != 0; });
}

TEST(SnappedRaster, CopiesMatchDirectPaintingAtWholeDevicePixels) {
  CombatHudNameLabel label;
  label.layout("Cave Rat", engine::gfx::Color(0xFF9CFF6B));
  struct Case {
    double scale, x, y;         // canvas scale and the label's origin in local units
    double directX, directY;    // where direct painting puts the same device pixels
  };
  // Whole device pixels match exactly; a fractional origin lands on the nearest one.
  const Case cases[] = {{3, 10, 12, 10, 12}, {3, 10.1, 12.2, 10, 37.0 / 3}, {2, 7.5, 5, 7.5, 5}, {1, 4.4, 6.6, 4, 7}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << k.scale << " at " << k.x << "," << k.y);
    auto cached = engine::gfx::Image::create(160, 80), direct = engine::gfx::Image::create(160, 80);
    {
      engine::gfx::Canvas c(cached);
      c.scale(k.scale);
      label.paint(c, {k.x, k.y});
    }
    {
      CombatHudNameLabel fresh;
      fresh.layout("Cave Rat", engine::gfx::Color(0xFF9CFF6B));
      engine::gfx::Canvas c(direct);
      c.scale(k.scale);
      c.rotate(1e-12);  // not scale-translate: painted directly
      fresh.paint(c, {k.directX, k.directY});
      EXPECT_EQ(fresh.rasterCount(), 0);
    }
    EXPECT_TRUE(anyInk(cached));
    // Compositing the image rounds once more than painting in place.
    EXPECT_LE(maxChannelDifference(cached, direct), 2);
  }
  // One picture per scale: moving does not paint the text again, a new scale does.
  EXPECT_EQ(label.rasterCount(), 3);
}

// The kept image is cut to its ink: a drawing whose box is far wider than
// what it lays puts the very pixels of painting it in place, at odd and
// even device offsets; one that lays nothing leaves the target as it was.
TEST(SnappedRaster, CutToItsInkLaysThePixelsOfPaintingInPlace) {
  const Rect box = Rect::fromLTWH(-20, -10, 60, 30);
  const auto ink = [](Canvas& c, Offset o) {
    c.drawRect(Rect::fromLTWH(o.x + 3, o.y + 2, 5, 4), Paint::fill(Color(0xFF40A0E0)));
    c.drawRect(Rect::fromLTWH(o.x + 9, o.y + 7, 1, 1), Paint::fill(Color(0xFFE04020)));
  };
  const auto layOver = [](const std::function<void(Canvas&)>& draw) {
    Image img = Image::create(120, 90);
    Canvas c(img);
    c.drawColor(Color(0xFF203040));
    c.scale(3);
    draw(c);
    return img;
  };
  SnappedRaster raster;
  for (Offset at : {Offset{10, 12}, Offset{11, 3}, Offset{-2, 21}}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
    const Image cached = layOver([&](Canvas& c) { raster.paint(c, at, box, ink); });
    const Image direct = layOver([&](Canvas& c) { ink(c, at); });
    EXPECT_TRUE(gfxtest::samePixels(cached, direct));
  }
  EXPECT_EQ(raster.rasterCount(), 1);
  SnappedRaster blank;
  const Image none = layOver([&](Canvas& c) { blank.paint(c, {10, 10}, box, [](Canvas&, Offset) {}); });
  EXPECT_TRUE(gfxtest::samePixels(none, layOver([](Canvas&) {})));
}

// Copies queued in a batch lay what the same copies drawn one by one lay,
// overlapping in the order they were queued, with a direct draw between
// them kept in its place by a flush; under a shaped clip (which the one
// walk does not take) the flush draws them one by one.
TEST(SnappedRaster, ABatchLaysItsCopiesInTheirOrder) {
  const Rect box = Rect::fromLTWH(0, 0, 12, 8);
  const auto square = [](Color c) {
    return [c](Canvas& k, Offset o) {
      k.drawRect(Rect::fromLTWH(o.x + 1, o.y + 1, 9, 6), Paint::fill(c));
      k.drawRect(Rect::fromLTWH(o.x + 2.5, o.y + 2, 3, 3), Paint::fill(Color(0x80FFFFFF)));
    };
  };
  SnappedRaster rasters[3];
  const Color colours[] = {Color(0xFF40A0E0), Color(0xC0E04020), Color(0xFF30C050)};
  const Offset at[] = {{4, 5}, {8, 7.2}, {6.4, 9}};
  const Paint between = Paint::fill(Color(0xA0FFE000));
  for (const bool shaped : {false, true}) {
    SCOPED_TRACE(shaped ? "shaped clip" : "plain");
    const auto layOver = [shaped](const std::function<void(Canvas&)>& draw) {
      Image img = Image::create(90, 75);
      Canvas c(img);
      c.drawColor(Color(0xFF203040));
      if (shaped) {
        engine::gfx::Path round;
        round.addCircle({40, 36}, 26);
        c.clipPath(round);
      }
      c.scale(3);
      draw(c);
      return img;
    };
    const Image alone = layOver([&](Canvas& c) {
      for (int i = 0; i < 3; ++i) {
        rasters[i].paint(c, at[i], box, square(colours[i]));
        if (i == 1) c.drawRect(Rect::fromLTWH(9, 8, 6, 5), between);
      }
    });
    SnappedBatch batch;
    const Image batched = layOver([&](Canvas& c) {
      for (int i = 0; i < 3; ++i) {
        rasters[i].paint(c, at[i], box, square(colours[i]), &batch);
        if (i == 1) {
          batch.flush(c);
          c.drawRect(Rect::fromLTWH(9, 8, 6, 5), between);
        }
      }
      EXPECT_FALSE(batch.empty());
      batch.flush(c);
    });
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(gfxtest::samePixels(alone, batched));
  }
  for (const SnappedRaster& r : rasters) EXPECT_EQ(r.rasterCount(), 1);
}

TEST(SnappedRaster, ChangedTextOrColourPaintsAgainAndEdgesClip) {
  CombatHudNameLabel label;
  auto draw = [&label](double x, double y) {
    auto img = engine::gfx::Image::create(64, 32);
    engine::gfx::Canvas c(img);
    c.scale(3);
    label.paint(c, {x, y});
    return img;
  };
  label.layout("Bog Wisp", engine::gfx::Color(0xFF9CFF6B));
  const auto green = draw(2, 2);
  EXPECT_FALSE(label.layout("Bog Wisp", engine::gfx::Color(0xFF9CFF6B)));
  EXPECT_TRUE(label.layout("Bog Wisp", engine::gfx::Color(0xFFFF4A3D)));
  const auto red = draw(2, 2);
  EXPECT_EQ(label.rasterCount(), 2);
  EXPECT_GT(maxChannelDifference(green, red), 100);
  // Partly or wholly off the target: clipped, never a fault.
  EXPECT_TRUE(anyInk(draw(-15, 2)));
  EXPECT_TRUE(anyInk(draw(18, 8)));
  EXPECT_FALSE(anyInk(draw(1e6, 0)));
}

TEST_F(HudFixture, HealthBarAndNumbersFollowTheirValues) {
  Monster::Stats stats;
  stats.maxHitPoints = 80;
  auto rat = std::make_shared<Monster>(stats, f.creatures.get(), 7, f.world.get(), 3, 3);
  rat->hitPoints = 80;
  auto bar = [&] {
    auto img = engine::gfx::Image::create(64, 32);
    engine::gfx::Canvas c(img);
    c.scale(3);
    c.translate(0, 6);
    rat->renderHealthBar(c);
    return img;
  };
  const auto full = bar();
  rat->hitPoints = 10;
  const auto low = bar();
  // Near the right end of the bar (local x 13): filled at full health, empty at an eighth.
  EXPECT_GT(maxChannelDifference(full.crop({39, 7, 1, 1}), low.crop({39, 7, 1, 1})), 40);
  rat->shield = 40;
  EXPECT_GT(maxChannelDifference(low, bar()), 40);

  DamageAnimations numbers;
  numbers.emplace_back(12, 0);
  numbers.emplace_back(12, 0, DamageElement::ice);
  auto number = [&](const DamageAnimation& a) {
    auto img = engine::gfx::Image::create(96, 96);
    engine::gfx::Canvas c(img);
    c.scale(3);
    c.translate(8, 28);
    renderDamageAnimations(c, DamageAnimations{a});
    return img;
  };
  const auto physical = number(numbers[0]);
  EXPECT_TRUE(anyInk(physical));
  EXPECT_GT(maxChannelDifference(physical, number(numbers[1])), 100);
  // Rising with age moves the copy, from the one picture.
  numbers[0].animateFrame(0.45);
  EXPECT_GT(maxChannelDifference(physical, number(numbers[0])), 100);
}

}  // namespace creature_presentation_test_detail
