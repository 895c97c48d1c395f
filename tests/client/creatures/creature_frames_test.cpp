// Frames of many actors: tinted sheets made once per sheet and filter, the
// per-floor monster lists the authority's tile checks read, the holy forge
// glyph on the city floor, NPC snapshots that cannot be placed, and a look
// at a corpse and a sleeper.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "creature_fixture.h"
#include "creature_hud_world_fake.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/protocol/event_quest.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

// Two 16 x 16 frames: a red square with a clear border, then a green one.
std::shared_ptr<const engine::gfx::Image> framesTestSheet() {
  auto img = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(32, 16));
  engine::gfx::Canvas c(*img);
  // The 2 pixel inset leaves transparent pixels around each square, so the comparison also covers
  // what a filter does to pixels that must stay clear.
  c.drawRect(engine::gfx::Rect::fromLTWH(2, 2, 12, 12), engine::gfx::Paint::fill(engine::gfx::Color(0xFFC03020)));
  c.drawRect(engine::gfx::Rect::fromLTWH(18, 2, 12, 12), engine::gfx::Paint::fill(engine::gfx::Color(0xFF30B040)));
  return img;
}

engine::gfx::ColorFilter framesStunTint() {
  // srcATop keeps the sprite's own alpha: the clear border stays clear, while an opaque pixel
  // becomes three quarters tint and one quarter sprite.
  return engine::gfx::ColorFilter::mode(engine::gfx::Color(0xFF9AD8FF).withOpacity(0.75),
                                        engine::gfx::BlendMode::srcATop);
}

TEST(TintedFrames, ATintedBodyMatchesTheFilteredSpriteAndIsMadeOncePerSheetAndFilter) {
  // The count is read after the clear and compared as a difference, so bakes made by earlier tests
  // do not matter.
  TintedSheetCache::clear();
  const int64_t start = TintedSheetCache::bakes();
  const auto sheet = framesTestSheet();
  // Four draws should cost two bakes. The first two rows share a sheet and filter and differ only
  // in frame, the third has its own filter, and the last has none and needs no copy.
  struct Case {
    std::optional<engine::gfx::ColorFilter> filter;
    int64_t frame;
  } cases[] = {{framesStunTint(), 0},
               {framesStunTint(), 1},
               {engine::gfx::ColorFilter::mode(engine::gfx::Color(0xFF80C0FF), engine::gfx::BlendMode::modulate), 1},
               {std::nullopt, 0}};
  for (const auto& k : cases) {
    Movable a(40, 1, nullptr, 0, 0, 32);
    a.sprite = ActorSprite{sheet, 16, 16, 2, true};
    a.frameIndex = k.frame;
    a.paint.colorFilter = k.filter;
    engine::gfx::Image drawn = engine::gfx::Image::create(48, 48), direct = engine::gfx::Image::create(48, 48);
    {
      engine::gfx::Canvas c(drawn);
      // Scale 3 makes the 16 pixel frame fill the 48 pixel image exactly, so every part of the
      // frame is compared, edges included.
      c.scale(3);
      a.renderBody(c);
    }
    {
      // The same frame filtered at draw time, as a plain canvas does it.
      engine::gfx::Canvas c(direct);
      c.scale(3);
      engine::gfx::Paint p;
      // Smoothing is off so that each source pixel becomes a hard 3 x 3 block. Blended edges would
      // differ from the body's drawing by more than the one step allowed below.
      p.antiAlias = false;
      p.filterQuality = engine::gfx::FilterQuality::none;
      p.colorFilter = k.filter;
      c.drawImageRect(*sheet, actorFrameSource(*a.sprite, k.frame), engine::gfx::Rect::fromLTWH(0, 0, 16, 16), p);
    }
    const auto x = drawn.toRgba(), y = direct.toRgba();
    int worst = 0;
    // The largest difference over all channels of all pixels. One step out of 255 is accepted,
    // which leaves room for rounding but not for a wrong frame or tint.
    for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    EXPECT_LE(worst, 1) << "frame " << k.frame << (k.filter ? " tinted" : " plain");
  }
  // Stun blue (twice, on two frames) and one NPC colour: two copies, no more.
  EXPECT_EQ(TintedSheetCache::bakes() - start, 2);
  const int64_t before = TintedSheetCache::bakes();
  // framesStunTint() builds a new filter object on each pass, so this holds only if the cache
  // compares filters by value and not by identity.
  for (int i = 0; i < 10; ++i) TintedSheetCache::tinted(sheet, framesStunTint());
  EXPECT_EQ(TintedSheetCache::bakes(), before);
  // Another sheet with the same tint is a copy of its own.
  const auto other = framesTestSheet();
  const engine::gfx::Image& otherTinted = TintedSheetCache::tinted(other, framesStunTint());
  EXPECT_EQ(TintedSheetCache::bakes(), before + 1);
  // 32 is the width of both frames together: the whole sheet is tinted at once, which is why a
  // second frame costs no second bake.
  EXPECT_EQ(otherTinted.width(), 32);
  // otherTinted is a reference to what the cache returned, so it is read before this clear and not
  // after it.
  TintedSheetCache::clear();
}

TEST(MonsterFloorLists, TileChecksSeeOnlyTheirFloorAndFollowFloorChanges) {
  CreatureFloor f;
  // Net ids are handed out only on the authority, and the ids dereferenced below would be empty
  // without this answer.
  f.creatureWorld->on.isSimAuthority = [] { return true; };
  std::vector<std::shared_ptr<Monster>> ms;
  for (int64_t i = 0; i < 4; ++i) {
    auto m = makeMonster(*f.creatures, f.world.get(), 1 + i, 1);
    // The floor is set before the monster joins: indices 0, 1 and 2 go to floor 1 and index 3 to
    // floor 2.
    m->simFloorId(i < 3 ? 1 : 2);
    f.creatures->addCreature(m);
    ms.push_back(m);
  }
  auto idsOn = [&](int64_t floor) {
    std::vector<int64_t> ids;
    f.creatures->forEachMonsterOnFloor(floor, [&](BridgeMonster& m) { ids.push_back(m.entityId()); });
    return ids;
  };
  const int64_t a = *ms[0]->netEntityId, b = *ms[1]->netEntityId, c = *ms[2]->netEntityId, d = *ms[3]->netEntityId;
  EXPECT_EQ(idsOn(1), (std::vector<int64_t>{a, b, c}));
  EXPECT_EQ(idsOn(2), (std::vector<int64_t>{d}));
  EXPECT_TRUE(idsOn(7).empty());
  ms[1]->simFloorId(2);  // a registered monster changes floor
  EXPECT_EQ(idsOn(1), (std::vector<int64_t>{a, c}));
  // A monster that changes floor goes to the end of its new list. The order is {d, b} although b
  // has the lower id, so the lists follow arrival and not id.
  EXPECT_EQ(idsOn(2), (std::vector<int64_t>{d, b}));
  f.creatures->removeCreature(*ms[3]);
  EXPECT_EQ(idsOn(2), (std::vector<int64_t>{b}));
  EXPECT_TRUE(f.creatures->monstersOnFloor(3).empty());
  // A monster set to a floor before it joins is filed there when it joins.
  auto late = makeMonster(*f.creatures, f.world.get(), 9, 9);
  late->simFloorId(3);
  f.creatures->addCreature(late);
  EXPECT_EQ(f.creatures->monstersOnFloor(3).size(), 1u);
  // A visit that removes a later monster never reaches it (it may be gone).
  std::vector<int64_t> seen;
  f.creatures->forEachMonster([&](BridgeMonster& m) {
    seen.push_back(m.entityId());
    // a comes before c in the visit, so c is removed before its turn. ms still owns c, which lets
    // the test detect a wrong visit by its id instead of by touching a destroyed object.
    if (m.entityId() == a) f.creatures->removeCreature(*ms[2]);
  });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0);
  // The removal must not disturb the rest of the visit either: a, which triggered it, is seen
  // exactly once.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 1);
}

// The overlay reads its world through hudWorld, and the floor callback reads viewed through this.
// A test can therefore change either between draws without building the overlay again.
struct ForgeGlyphFixture : ::testing::Test {
  CreatureFloor f{10, 10};
  std::shared_ptr<TestCharacter> hero;
  std::optional<int64_t> viewed = 100;
  CreatureHudWorldFake hudWorld;
  std::unique_ptr<CreatureHudOverlay> over;
  // A reference into hudWorld, so it has to be declared after it; writing pending changes what the
  // overlay is told.
  bool& pending = hudWorld.forgePending;
  void SetUp() override {
    hero = std::make_shared<TestCharacter>(f.creatures.get(), f.world.get(), 1, 1);
    // The same object is passed twice, once as the creature and once as the source of the combat
    // answers.
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatures->addCreature(hero);
    f.creatureWorld->on.viewFloorId = [this] { return viewed; };
    pending = true;
    over = std::make_unique<CreatureHudOverlay>(*f.creatures, nullptr, hudWorld);
  }
  // Whether the glyph drew around the forge's point (1456, 1518).
  bool glyphDrawn(std::optional<engine::gfx::Rect> padded) {
    over->update(1.0);  // refreshes the pending quest
    engine::gfx::Image img = engine::gfx::Image::create(64, 64);
    {
      engine::gfx::Canvas c(img);
      // Moves the forge's point (1456, 1518) to (32, 30), near the middle of the 64 x 64 image, so
      // a glyph around it lands inside.
      c.translate(-1424, -1488);
      over->_renderHolyForgeGlyph(c, padded);
    }
    const auto px = img.toRgba();
    // Nothing else is drawn on the new image, so a single non-zero byte means the glyph was
    // painted.
    return std::any_of(px.begin(), px.end(), [](uint8_t v) { return v != 0; });
  }
};

TEST_F(ForgeGlyphFixture, TheForgeGlyphShowsOnTheCityFloorWhileAForgeQuestIsPending) {
  // This view spans x 1300 to 1700 and y 1400 to 1700 and holds the forge's point. The other ends
  // at (400, 300), far from it.
  const auto around = engine::gfx::Rect::fromLTWH(1300, 1400, 400, 300);
  const auto away = engine::gfx::Rect::fromLTWH(0, 0, 400, 300);
  struct Case {
    std::optional<int64_t> viewed, configuredCity;
    bool pending;
    std::optional<engine::gfx::Rect> padded;
    bool drawn;
    const char* why;
  } cases[] = {
      {DungeonFloors::cityFloorId(), std::nullopt, true, around, true, "the catalogue's city floor"},
      {DungeonFloors::cityFloorId(), std::nullopt, true, std::nullopt, true, "no view: no overlap test"},
      {DungeonFloors::cityFloorId(), std::nullopt, false, around, false, "no forge quest"},
      {DungeonFloors::cityFloorId(), std::nullopt, true, away, false, "the forge is out of view"},
      {5, std::nullopt, true, around, false, "another floor"},
      {std::nullopt, std::nullopt, true, around, false, "no viewed floor"},
      {5, 5, true, around, true, "a configured city floor"},
      {DungeonFloors::cityFloorId(), 5, true, around, false, "the default city once another is set"},
  };
  for (const auto& k : cases) {
    // One overlay serves all rows, so each row writes all three inputs again; a value left from
    // the row before would decide the wrong case.
    viewed = k.viewed;
    pending = k.pending;
    // An empty value falls back to the catalogue's city floor, and a set value replaces it. Floor
    // 5 therefore draws only when 5 is configured, and the catalogue's floor then stops drawing.
    over->cityFloorId = k.configuredCity;
    EXPECT_EQ(glyphDrawn(k.padded), k.drawn) << k.why;
  }
}

TEST(NpcSnapshots, SnapshotsThatNameNoNpcOrLeaveEveryMapAreDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Speed 0 is accepted for an NPC that stands still. The smallest int64_t as a start tile must be
  // refused before any distance is taken, because 92 minus that value overflows.
  struct Case {
    std::string id;
    int64_t x, y;
    std::optional<int64_t> fromX;
    double speed;
    bool usable;
  } cases[] = {
      {"ulf", 92, 109, 91, 32, true},
      {"ulf", 92, 109, std::nullopt, 0, true},
      {"", 92, 109, std::nullopt, 0, false},
      {"ulf", int64_t(1) << 40, 109, std::nullopt, 0, false},
      {"ulf", 92, -(int64_t(1) << 40), std::nullopt, 0, false},
      {"ulf", 92, 109, std::numeric_limits<int64_t>::min(), 32, false},
      {"ulf", 92, 109, 91, nan, false},
      {"ulf", 92, 109, 91, inf, false},
      {"ulf", 92, 109, 91, -4, false},
  };
  for (const auto& k : cases) {
    NpcSnapshotEvent e;
    e.npcId = k.id;
    e.tileX = k.x;
    e.tileY = k.y;
    e.fromTileX = k.fromX;
    // Both start coordinates are present or absent together. The start row equals the target row,
    // so a moving snapshot describes a step along x only, as from 91 to 92.
    e.fromTileY = k.fromX ? std::optional<int64_t>(k.y) : std::nullopt;
    e.moving = k.fromX.has_value();
    e.speed = k.speed;
    EXPECT_EQ(GameWorldSimBridge::npcSnapshotUsable(e), k.usable) << k.id << " " << k.x << "," << k.y << " " << k.speed;
  }
}

// A corpse where a player fell and a sleeper's letters beside a name plate,
// drawn headless for a look.
TEST(CorpseAndSleeperLook, Screenshot) {
  auto corpse = std::make_shared<engine::gfx::Image>(engine::gfx::Image::create(16, 16));
  {
    engine::gfx::Canvas c(*corpse);
    // The pixel check near the end reads (68, 108). With scale 4 and the move to (12, 16) that is
    // (5, 11) in this sprite, inside this rectangle. Its red of 0x7A passes the 0x60 limit, while
    // the background's 0x2E would fail.
    c.drawRect(engine::gfx::Rect::fromLTWH(2, 9, 12, 5), engine::gfx::Paint::fill(engine::gfx::Color(0xFF7A5A48)));
    c.drawOval(engine::gfx::Rect::fromLTWH(11, 8, 4, 4), engine::gfx::Paint::fill(engine::gfx::Color(0xFFD8B090)));
  }
  // sprite() returns a reference to shared state, so this assignment reaches every corpse drawn
  // until the reset below.
  PlayerCorpse::sprite() = corpse;
  engine::gfx::Image img = engine::gfx::Image::create(320, 160);
  {
    engine::gfx::Canvas canvas(img);
    canvas.drawColor(engine::gfx::Color(0xFF2E3A2A));
    canvas.scale(4);
    canvas.save();
    canvas.translate(12, 16);
    PlayerCorpse::renderOn(canvas, {16, 16});
    canvas.restore();
    CombatHudNameLabel label;
    label.layout("Sleepy Sam", engine::gfx::Color(0xFF9CFF6B));
    // Centres the label over a 16 pixel tile whose left edge is x = 40: a label 24 wide would
    // start at 36. Its lower edge ends 4.35 above the tile's top at y = 16.
    const double left = 40 + (16 - label.width()) / 2, top = 16 - 4.35 - label.height();
    label.paint(canvas, {left, top});
    SleepyZzzPainter::paint(canvas, {left + label.width() + 0.8, top + 0.85 * label.height()}, label.height(), 0);
  }
  // Drops the test picture again so that it does not leak into tests that run later in the same
  // process.
  PlayerCorpse::sprite().reset();
  // The corpse lies on its tile; the letters rise right of the label.
  EXPECT_GT(img.pixel(12 * 4 + 20, 16 * 4 + 44).red(), 0x60);
  const std::string dir = std::string(VORTHUNE_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(img.writePng(dir + "/corpse_and_sleeper.png"));
}

}  // namespace
