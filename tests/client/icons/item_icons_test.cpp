#include "components/ui/item_icons.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/coin_animations.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "client/tileset/tileset_fixture.h"
#include "components/ui/coin_icons.h"
#include "components/game/items/item_icon_services.h"
#include "platform/gfx/codec.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/items/gear_tiers.h"

using namespace vorthune;
namespace fx = tileset_fixture;
namespace fs = std::filesystem;
namespace ui = engine::ui;
using engine::gfx::Image;
using engine::testing::Tester;

namespace {

class ItemIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = fx::freshBundle(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fx::resetAll(bundle);
    fx::loadItems();
  }
  void TearDown() override {
    tester.reset();
    fx::resetAll(bundle);
    fx::restoreProgramBundle();
    fs::remove_all(bundle);
  }
  Tester& t() {
    if (!tester) tester = std::make_unique<Tester>(ui::Size{640, 360});
    return *tester;
  }
  void run() { t().executor().runUntilIdle(); }
  std::shared_ptr<TileSet> loadTileSet() {
    auto sheet = SpriteUtil::load();
    run();
    auto f = TileSet::initAsync(ItemImport::art());
    run();
    EXPECT_TRUE(f.isReady() && !f.hasError());
    return f.isReady() && !f.hasError() ? f.get() : nullptr;
  }
  void loadCoins() {
    // The loads finish on the current executor: the tester's must be made
    // current first, or they go to the main loop's, which a test never runs.
    t();
    auto f = CurrencyAnimations::loadAll();
    run();
    ASSERT_TRUE(f.isReady() && !f.hasError()) << [&]() -> std::string {
      if (!f.isReady()) return "still loading";
      try {
        std::rethrow_exception(f.exception());
      } catch (const std::exception& e) {
        return e.what();
      }
    }();
  }
  static std::optional<fx::CellMark> mark(const ImageBytes& b) {
    return b ? fx::markOfPng(*b) : std::nullopt;
  }

  fs::path bundle;
  std::unique_ptr<Tester> tester;
};

TEST_F(ItemIconsTest, BytesComeFromCoinsThenTheSpriteIdThenTheClassId) {
  auto set = loadTileSet();
  ASSERT_TRUE(set);
  // Item 100 draws as sprite 101: the sprite id's bytes are asked first.
  auto s101 = makeImageBytes(engine::gfx::Image::create(16, 16).encodePng());
  staticSpriteRawImages()[101] = s101;
  EXPECT_EQ(ItemSprites::bytesFor(100), s101);
  // A class missing from the catalogue is looked up by its own id.
  EXPECT_EQ(mark(ItemSprites::bytesFor(3901)), fx::mark("tileset/outdoors/mud/MudFill.png", 0));
  EXPECT_FALSE(ItemSprites::bytesFor(77777));
  // A currency class shows its coin even though the catalogue has art for it.
  staticSpriteRawImages()[2151] = s101;
  EXPECT_EQ(ItemSprites::bytesFor(2151), s101);
  loadCoins();
  EXPECT_EQ(mark(ItemSprites::bytesFor(2151)), fx::mark("animations/currency/gold.png", 0));
  EXPECT_EQ(mark(ItemSprites::bytesFor(2152)), fx::mark("animations/currency/platinum.png", 0));
}

TEST_F(ItemIconsTest, SheetAndCatalogueBytes) {
  // Before the sheets load nothing waits: none, and the catalogue path falls
  // back to the byte map.
  EXPECT_FALSE(ItemSprites::sheetBytesFor(8700, 3));
  EXPECT_FALSE(ItemSprites::sheetBytesFor(400, 0));
  EXPECT_FALSE(ItemSprites::sheetBytesFor(77777, 0));
  staticSpriteRawImages()[8700] = makeImageBytes({9});
  EXPECT_EQ(ItemSprites::catalogBytesFor(8700), staticSpriteRawImages()[8700]);
  auto w = WeaponSheetSprites::initAsync();
  auto a = ArmorSheetSprites::initAsync();
  run();
  EXPECT_EQ(mark(ItemSprites::sheetBytesFor(8700, 3)), fx::mark("weapons/sheets/steel-weapons.png", 0));
  EXPECT_EQ(mark(ItemSprites::sheetBytesFor(8700, 40)), fx::mark("weapons/sheets/emerald-weapons.png", 0));
  // Row 1 of tier 0's band; tier 5 moves it to row 24, beyond the fixture's 8-row atlas.
  EXPECT_EQ(mark(ItemSprites::sheetBytesFor(400, 0)), fx::mark("atlases/breastplates.png", 10));
  EXPECT_FALSE(ItemSprites::sheetBytesFor(400, 5));
  EXPECT_EQ(mark(ItemSprites::catalogBytesFor(8700)), fx::mark("weapons/sheets/wood-weapons.png", 0));
  EXPECT_FALSE(ItemSprites::sheetBytesFor(100, 0));
  EXPECT_EQ(ItemSprites::assetPathFor(100), "assets/images/items/test/blade.png");
  EXPECT_FALSE(ItemSprites::assetPathFor(7));  // an empty image path is none
  EXPECT_TRUE(ItemSprites::isUniqueClassId(300));
  EXPECT_FALSE(ItemSprites::isUniqueClassId(100));
  EXPECT_FALSE(ItemSprites::isUniqueClassId(77777));
}

TEST_F(ItemIconsTest, AsyncBytesLoadOnceAndAreCached) {
  struct Case {
    int64_t id;
    std::optional<fx::CellMark> expected;
    bool cached;
  } cases[] = {
      {8725, fx::mark("weapons/sheets/wood-weapons.png", 25), true},  // weapon sheet, tier 0
      {400, fx::mark("atlases/breastplates.png", 10), true},          // armour atlas
      {300, fx::mark("items/test/ring.png", 0), true},                // the item's own image
      {2152, std::nullopt, false},                                    // coins not loaded, no art
      {77777, std::nullopt, false},                                   // not in the catalogue
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto f = ItemSprites::loadBytesAsync(c.id);
    run();
    ASSERT_TRUE(f.isReady() && !f.hasError());
    EXPECT_EQ(mark(f.get()), c.expected);
  }
  EXPECT_EQ(ItemSprites::bundleCacheSize(), 3u);
  // Forged tiers read the tier's weapon sheet (the item rules give the tier).
  const int64_t tier = items::GearTiers::forgedTier(8702);
  ASSERT_GT(tier, 0);
  auto f = ItemSprites::loadBytesAsync(8702);
  run();
  EXPECT_EQ(mark(f.get()), fx::mark(WeaponSheetSprites::sheetPaths()[size_t(tier)], 2));
  // A missing item image gives none.
  fs::remove(bundle / "assets/images/items/test/blade.png");
  auto missing = ItemSprites::loadBytesAsync(100);
  run();
  EXPECT_FALSE(missing.get());
  auto img = ItemSprites::loadImageAsync(300);
  run();
  ASSERT_TRUE(img.get());
  EXPECT_EQ(img.get()->width(), 16);
}

// The kind of element an icon built into, found through its view types.
template <class T>
size_t countOf(Tester& t) {
  return t.count(engine::testing::find::byType<T>());
}

TEST_F(ItemIconsTest, IconShapes) {
  auto set = loadTileSet();
  ASSERT_TRUE(set);
  auto host = [](ui::V v) { return ui::center(ui::sizedBox(48, 48, std::move(v))); };
  // Plain icon: an image.
  t().mount(host(ItemSprites::icon(8700)));
  EXPECT_EQ(countOf<ui::ImageView>(t()), 1u);
  EXPECT_EQ(countOf<UniqueItemHalo>(t()), 0u);
  // A unique class gets the halo unless told otherwise.
  t().mount(host(ItemSprites::icon(300)));
  EXPECT_EQ(countOf<UniqueItemHalo>(t()), 1u);
  ItemIconOptions noHalo;
  noHalo.unique = false;
  t().mount(host(ItemSprites::icon(300, noHalo)));
  EXPECT_EQ(countOf<UniqueItemHalo>(t()), 0u);
  // Empty passed bytes are ignored; nothing at all gives a 0 x 0 box.
  ItemIconOptions empty;
  empty.bytes = makeImageBytes({});
  t().mount(host(ItemSprites::icon(8700, empty)));
  EXPECT_EQ(countOf<ui::ImageView>(t()), 1u);
  t().mount(ui::center(ItemSprites::icon(77777)));
  EXPECT_EQ(countOf<ui::ImageView>(t()), 0u);
  // An element glow sits behind the plain icon.
  ItemIconOptions glow;
  glow.elementGlow = DamageElement::ice;
  t().mount(host(ItemSprites::icon(8700, glow)));
  EXPECT_EQ(countOf<FillPaint>(t()), 1u);
  EXPECT_EQ(countOf<ui::ImageView>(t()), 1u);
  Image shot = t().renderImage();
  // The corner of the 48 px box is outside the glow disc, the edge of the icon inside it.
  auto box = t().rectOf(engine::testing::find::byType<FillPaint>());
  EXPECT_EQ(shot.pixel(int(box.left), int(box.top)).alpha(), 255);  // the screen behind
  // A level above 0 pulses; a material tier for armour whose atlases are not
  // loaded falls back to the byte map.
  ItemIconOptions enhanced;
  enhanced.enhanceLevel = 3;
  t().mount(host(ItemSprites::icon(8700, enhanced)));
  EXPECT_EQ(countOf<PulsingWeaponEnhanceIcon>(t()), 1u);
  ArmorSheetSprites::reset();
  staticSpriteRawImages()[400] = staticSpriteRawImages()[8700];
  ItemIconOptions tier;
  tier.materialTier = 2;
  t().mount(host(ItemSprites::icon(400, tier)));
  EXPECT_EQ(countOf<ui::ImageView>(t()), 1u);
}

TEST_F(ItemIconsTest, AFifthAnimatedIconStaysStill) {
  auto set = loadTileSet();
  ASSERT_TRUE(set);
  auto icons = [](int first, int n, bool animate, int64_t level, ui::V extra = nullptr) {
    std::vector<ui::V> row;
    for (int i = first; i < first + n; ++i) {
      ItemIconOptions o;
      o.enhanceLevel = level;
      o.animateGlow = animate;
      row.push_back(ui::keyed("icon-" + std::to_string(i), ui::sizedBox(32, 32, ItemSprites::icon(8700 + i, o))));
    }
    if (extra) row.push_back(std::move(extra));
    return ui::row(std::move(row));
  };
  t().mount(icons(0, 5, true, 4));
  auto& slots = EnhanceGlowAnimations::instance();
  EXPECT_EQ(slots.active(), 4);
  auto states = t().findAll(engine::testing::find::byType<PulsingWeaponEnhanceIcon>());
  ASSERT_EQ(states.size(), 5u);
  auto stateAt = [&](size_t i) {
    return static_cast<PulsingWeaponEnhanceIconState*>(static_cast<ui::StatefulElement*>(states[i])->state());
  };
  int animating = 0;
  for (size_t i = 0; i < 5; ++i) animating += stateAt(i)->animating();
  EXPECT_EQ(animating, 4);
  EXPECT_FALSE(stateAt(4)->animating());
  // Still icons show their resting step whatever the time.
  int still = stateAt(4)->currentStep();
  t().pump(engine::milliseconds(700));
  EXPECT_EQ(stateAt(4)->currentStep(), still);
  // Changing the level or the animate flag takes or frees nothing.
  t().mount(icons(0, 5, false, 9));
  EXPECT_EQ(slots.active(), 4);
  // Dropping an animated icon frees its slot; the one that had none stays
  // still, and a new one animates.
  t().mount(icons(1, 4, true, 4));
  EXPECT_EQ(slots.active(), 3);
  auto count = [&] {
    int n = 0;
    for (auto* e : t().findAll(engine::testing::find::byType<PulsingWeaponEnhanceIcon>()))
      n += static_cast<PulsingWeaponEnhanceIconState*>(static_cast<ui::StatefulElement*>(e)->state())->animating();
    return n;
  };
  EXPECT_EQ(count(), 3);
  ItemIconOptions fresh;
  fresh.enhanceLevel = 2;
  fresh.animateGlow = true;
  t().mount(icons(1, 4, true, 4, ui::keyed("fresh", ui::sizedBox(32, 32, ItemSprites::icon(8720, fresh)))));
  EXPECT_EQ(slots.active(), 4);
  EXPECT_EQ(count(), 4);
  t().mount(ui::emptyBox());
  EXPECT_EQ(slots.active(), 0);
}

TEST_F(ItemIconsTest, APulsingIconWithoutAPictureIsAnEmptyBox) {
  t().mount(ui::center(ui::make<PulsingWeaponEnhanceIcon>(true, 5, nullptr, std::nullopt)));
  auto& st = t().stateOf<PulsingWeaponEnhanceIconState>(engine::testing::find::byType<PulsingWeaponEnhanceIcon>());
  EXPECT_FALSE(st.hasImage());
  EXPECT_EQ(t().rectOf(engine::testing::find::byType<PulsingWeaponEnhanceIcon>()).width(), 0);
  // Bytes that do not decode leave it so.
  t().mount(ui::center(ui::make<PulsingWeaponEnhanceIcon>(true, 5, makeImageBytes({1, 2}), std::nullopt)));
  EXPECT_FALSE(t().stateOf<PulsingWeaponEnhanceIconState>(engine::testing::find::byType<PulsingWeaponEnhanceIcon>())
                   .hasImage());
}

TEST_F(ItemIconsTest, AHeadlessGridOfIconsRendersToPng) {
  // Recognisable art for the picture: a blade and a ring.
  auto drawn = [&](const std::string& rel, auto paint) {
    auto img = engine::gfx::Image::create(16, 16);
    engine::gfx::Canvas c(img);
    paint(c);
    fs::create_directories((bundle / "assets/images" / rel).parent_path());
    img.writePng((bundle / "assets/images" / rel).string());
  };
  using engine::gfx::Paint;
  using engine::gfx::Rect;
  drawn("items/test/blade.png", [](engine::gfx::Canvas& c) {
    for (int i = 2; i < 13; ++i) c.drawRect(Rect::fromLTWH(i, 14 - i, 2, 2), Paint::fill(0xFFD8DCE6));
    c.drawRect(Rect::fromLTWH(2, 10, 5, 2), Paint::fill(0xFF8A5A2B));
    c.drawRect(Rect::fromLTWH(4, 8, 2, 6), Paint::fill(0xFF8A5A2B));
  });
  drawn("items/test/ring.png", [](engine::gfx::Canvas& c) {
    c.drawCircle({8, 9}, 5, Paint::stroke(0xFFFFC940, 2));
    c.drawRect(Rect::fromLTWH(7, 2, 3, 3), Paint::fill(0xFF4AD0FF));
  });
  auto set = loadTileSet();
  ASSERT_TRUE(set);
  loadCoins();
  struct Cell {
    int64_t id;
    ItemIconOptions o;
  };
  std::vector<Cell> cells;
  for (int64_t id : {int64_t(100), int64_t(300), int64_t(2151), int64_t(400), int64_t(8700)}) cells.push_back({id, {}});
  for (int64_t level : {1, 5, 9, 13, 17}) {
    ItemIconOptions o;
    o.enhanceLevel = level;
    cells.push_back({100, o});
  }
  for (auto e : {DamageElement::fire, DamageElement::ice, DamageElement::lightning, DamageElement::earth,
                 DamageElement::death}) {
    ItemIconOptions o;
    o.elementGlow = e;
    o.unique = e == DamageElement::death;
    o.enhanceLevel = e == DamageElement::earth ? 8 : 0;
    cells.push_back({100, o});
  }
  std::vector<ui::V> views;
  for (const auto& c : cells) {
    views.push_back(ui::container({.padding = ui::EdgeInsets::all(6), .color = engine::gfx::Color(0xFF2A2633)},
                                  ItemSprites::icon(c.id, c.o)));
  }
  ui::GridOptions g;
  g.columns = 5;
  g.mainSpacing = 8;
  g.crossSpacing = 8;
  t().mount(ui::container({.padding = ui::EdgeInsets::all(16), .color = engine::gfx::Color(0xFF15131A)},
                          ui::column({ui::sizedBox(5 * 64 + 32, 3 * 64 + 16, ui::grid(std::move(views), g)),
                                      ui::sizedBox(0, 12),
                                      ui::make<GoldAmountLabel>("12,345", ui::TextStyle{}, 20.0)},
                                     {.cross = ui::CrossAxisAlignment::start})));
  // Let the baking budget catch up over a few frames.
  for (int i = 0; i < 10; ++i) t().pump(engine::milliseconds(16));
  fs::create_directories(VORTHUNE_BUILD_DIR "/screenshots");
  const std::string out = VORTHUNE_BUILD_DIR "/screenshots/item_icons.png";
  ASSERT_TRUE(t().screenshot(out));
  Image shot = t().renderImage();
  // Row 1, column 1 is the plain blade; row 2, column 4 the same blade at level 13:
  // the glow changes its pixels but keeps the transparent background.
  auto cellAt = [](int col, int row) { return ui::Offset{16 + col * 72.0 + 6, 16 + row * 72.0 + 6}; };
  auto px = [&](ui::Offset o, double fx, double fy) { return shot.pixel(int(o.x + fx * 52), int(o.y + fy * 52)); };
  engine::gfx::Color bladePlain = px(cellAt(0, 0), 0.6, 0.35), bladeGlow = px(cellAt(3, 1), 0.6, 0.35);
  EXPECT_NE(bladePlain, engine::gfx::Color(0xFF2A2633));
  EXPECT_NE(bladeGlow, bladePlain);
  // The ring's halo tints the cell's corner area red.
  engine::gfx::Color haloEdge = px(cellAt(1, 0), 0.2, 0.2), plainEdge = px(cellAt(0, 0), 0.2, 0.2);
  EXPECT_GT(haloEdge.red(), plainEdge.red());
  // The fire glow brightens the empty area around the blade.
  EXPECT_GT(px(cellAt(0, 2), 0.75, 0.75).red(), plainEdge.red() + 10);
}

TEST_F(ItemIconsTest, CoinIconsAndTheVyreCoin) {
  // Before loading there are no coin icons and no clones.
  EXPECT_FALSE(CurrencyAnimations::iconBytesForClassId(2148));
  EXPECT_THROW(CurrencyAnimations::cloneFor(CurrencyMetal::gold), std::logic_error);
  loadCoins();
  struct Case {
    int64_t id;
    std::optional<CurrencyMetal> metal;
  } cases[] = {{2147, std::nullopt}, {2148, CurrencyMetal::gold}, {2151, CurrencyMetal::gold},
               {2152, CurrencyMetal::platinum}, {2155, CurrencyMetal::platinum}, {2156, CurrencyMetal::crystal},
               {2159, CurrencyMetal::crystal}, {2160, std::nullopt}};
  for (const auto& c : cases) {
    auto b = CurrencyAnimations::iconBytesForClassId(c.id);
    if (!c.metal) {
      EXPECT_FALSE(b) << c.id;
    } else {
      EXPECT_EQ(mark(b), fx::mark(CurrencyAnimations::stripPath(*c.metal), 0)) << c.id;
    }
  }
  auto a = CurrencyAnimations::cloneFor(CurrencyMetal::gold), b = CurrencyAnimations::cloneFor(CurrencyMetal::gold);
  a->update(0.13);
  EXPECT_EQ(a->current().currentIndex(), 1);
  EXPECT_EQ(b->current().currentIndex(), 0);

  // The Vyre coin: still while animate is false, looping once switched on.
  auto coin = [](bool animate) { return ui::center(ui::make<VyreCoinAnimation>(32.0, animate)); };
  t().mount(coin(false));
  run();
  t().pump();
  auto& st = t().stateOf<VyreCoinAnimationState>(engine::testing::find::byType<VyreCoinAnimation>());
  EXPECT_EQ(st.frameIndex(), 0);
  t().pump(engine::milliseconds(300));
  EXPECT_EQ(st.frameIndex(), 0);
  t().mount(coin(true));
  t().pump(engine::milliseconds(16));
  t().pump(engine::milliseconds(250));
  EXPECT_EQ(st.frameIndex(), 2);  // 120 ms a frame
  t().mount(coin(false));
  EXPECT_EQ(st.frameIndex(), 0);
}

TEST_F(ItemIconsTest, CoinLoadFailures) {
  // The loads resume on the current executor: make it this test's own
  // before they start, not whatever an earlier test of the process left.
  t();
  fs::remove(bundle / "assets/images/animations/currency/vyre_coin.png");
  auto f = CurrencyAnimations::loadAll();
  run();
  ASSERT_TRUE(f.hasError());
  EXPECT_FALSE(CurrencyAnimations::isLoaded());
  fx::writeBytes(bundle, "animations/currency/vyre_coin.png", "junk");
  VyreCoinAnimationCache::reset();
  auto g = CurrencyAnimations::loadAll();
  run();
  try {
    g.get();
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Failed to decode currency animation animations/currency/vyre_coin.png");
  }
  // Every Vyre coin keeps its empty square.
  t().mount(ui::center(ui::make<VyreCoinAnimation>(24.0, true)));
  run();
  t().pump();
  EXPECT_EQ(t().stateOf<VyreCoinAnimationState>(engine::testing::find::byType<VyreCoinAnimation>()).frameIndex(), -1);
  EXPECT_EQ(t().rectOf(engine::testing::find::byType<VyreCoinAnimation>()).width(), 24);
}

}  // namespace
