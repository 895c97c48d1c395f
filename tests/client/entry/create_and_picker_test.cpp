#include <set>
#include <gtest/gtest.h>

#include "assets/bundle_asset_source.h"
#include "assets/sprites.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/item_import.h"
#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/items/weapon.h"
#include "components/ui/character_select/create_character_dialog.h"
#include "components/ui/creature_animation_preview.h"
#include "components/ui/item_icons.h"
#include "components/ui/character_select/residency_picker.h"
#include "components/ui/character_select/selection_rules.h"
#include "entry_test_support.h"
#include "platform/ui/navigator.h"
#include "sim/character_build/outfit_wardrobe.h"

using namespace vorthune;
using entrytest::EntryHost;
namespace find = engine::testing::find;

namespace {

struct CreateDialogHost {
  EntryHost h;
  engine::Future<std::optional<CreateCharacterDraft>> result;
  explicit CreateDialogHost(bool solo, CreateCharacterCallback onCreate = {}) {
    h.mountWelcome();
    result = showCreateCharacterDialog(h.t.find(find::byKey("welcome-page")), solo, std::move(onCreate));
    h.settle(3);
  }
  CreateCharacterDialogState& state() {
    return h.t.stateOf<CreateCharacterDialogState>(find::byType<CreateCharacterDialog>());
  }
  // Scrolls the dialog's body until the keyed control is on screen.
  void reveal(const std::string& key) {
    for (int i = 0; i < 40; ++i) {
      // The body scrolls between the title and the button row.
      const auto r = h.t.rectOf(find::byKey(key));
      const double top = h.t.rectOf(find::byKey("create-character-dialog")).top + 60;
      const double bottom = h.t.rectOf(find::byKey("create-submit")).top - 12;
      if (r.top >= top && r.bottom <= bottom) return;
      h.t.scrollAt(h.t.centerOf(find::byKey("create-character-dialog")), r.bottom > bottom ? 60 : -60);
      h.t.pump();
    }
  }
  void tap(const std::string& key) {
    reveal(key);
    h.t.tap(find::byKey(key));
    h.t.pump();
  }
  void submitName(const std::string& name) {
    h.t.enterText(find::byKey("create-name-field"), name);
    h.t.tap(find::byKey("create-submit"));
    h.settle(3);
  }
};

}  // namespace

TEST(CreateCharacterDialog, NameRulesOpenThePopupAndOkKeepsEverything) {
  struct Case {
    const char* name;
    const char* title;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"", "Name required", "Enter a name for your adventurer."},
                                         {"   ", "Name required", "Enter a name for your adventurer."},
                                         {"Aragorn Xy", "Invalid name", "Each word needs at least 3 letters."}}) {
    CreateDialogHost d(true);
    d.state()._stepWeapon(1);
    d.submitName(c.name);
    EXPECT_EQ(d.h.t.textOf(find::byKey("create-popup-title")), c.title) << c.name;
    EXPECT_EQ(d.h.t.textOf(find::byKey("create-popup-message")), c.message) << c.name;
    EXPECT_FALSE(d.result.isReady());
    if (std::string(c.title) == "Invalid name") d.h.screenshot("entry_create_dialog_popup");
    d.h.t.tap(find::byKey("create-popup-ok"));
    d.h.settle(2);
    EXPECT_FALSE(d.h.t.exists(find::byKey("create-popup-title")));
    EXPECT_EQ(d.state().weaponIndex, 1);
    EXPECT_TRUE(d.h.t.exists(find::byKey("create-character-dialog")));
  }
}

// The weapon row shows the weapon's own art: the bow, the knife, the
// claymore and the fire wand differ. The sheet weapons' icons are cells of
// the weapon sheets, which nothing reads before the first world opens: the
// dialog loads them itself.
TEST(CreateCharacterDialog, TheWeaponRowShowsTheWeaponsOwnIcon) {
  // The icons are cut from the bundle's item art, as the program loads it at
  // boot; without it every weapon would show the same empty box.
  const auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle";
  auto previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  engine::VirtualExecutor loads;
  auto items = ItemImport::load();
  loads.runUntilIdle();
  ASSERT_TRUE(ItemImport::isLoaded()) << ItemImport::lastError();
  // As the program stands at its character list: the catalogue read, but
  // no world, so neither the tile set's sprites nor the weapon sheets.
  WeaponSheetSprites::reset();
  ItemSprites::resetCache();
  CreateDialogHost d(true);
  auto& s = d.state();
  auto look = [&] {
    d.reveal("create-weapon-icon");
    d.h.pumpUntil([&] {
      return s.weaponIcons.contains(StartingWeapon::byIndex(s.weaponIndex).itemId) &&
             s.weaponIcons.at(StartingWeapon::byIndex(s.weaponIndex).itemId);
    });
    d.h.settle(3);
    const auto r = d.h.t.rectOf(find::byKey("create-weapon-icon"));
    const auto image = d.h.t.renderImage();
    std::vector<uint32_t> pixels;
    for (int y = int(r.top); y < int(r.bottom); ++y)
      for (int x = int(r.left); x < int(r.right); ++x) pixels.push_back(image.pixel(x, y).value);
    return pixels;
  };
  ASSERT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Bow");
  const auto bow = look();
  s._stepWeapon(1);
  d.h.t.pump();
  ASSERT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Knife");
  const auto knife = look();
  EXPECT_NE(knife, bow) << "one icon for every weapon";
  s._stepWeapon(2);
  d.h.t.pump();
  ASSERT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Training Claymore");
  EXPECT_NE(look(), knife) << "the sheet weapons show their own cells, not an empty box";
  const auto claymore = look();
  s._stepWeapon(4);
  d.h.t.pump();
  ASSERT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Beginner Fire Wand");
  EXPECT_NE(look(), claymore) << "the wand's art in its glow";
  CatalogAssets::install(previousAssets);
}

TEST(CreateCharacterDialog, SoloDraftCarriesTheNormalisedNameLookWeaponAndRates) {
  CreateDialogHost d(true);
  d.h.screenshot("entry_create_dialog");
  auto& s = d.state();
  // The weapon list wraps both ways.
  // (The arrows sit below the fold of the dialog's scrolling body.)
  s._stepWeapon(-1);
  d.h.t.pump();
  EXPECT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Beginner Death Wand");
  EXPECT_EQ(s.weaponIndex, 11);
  s._stepWeapon(1);
  d.h.t.pump();
  EXPECT_EQ(d.h.t.textOf(find::byKey("create-weapon-name")), "Bow");
  s._stepWeapon(-1);
  // Sex changes keep the six colours and reset the styles to the starter look.
  s.setState([&] {
    s.look.hairColor = 0x112233;
    s.look.shoeColor = 0x445566;
    s.look.hairStyle = 3;
    s.look.faceStyle = 2;
  });
  d.tap("create-sex-female");
  d.tap("create-sex-male");
  EXPECT_EQ(s.look.hairColor, 0x112233);
  EXPECT_EQ(s.look.shoeColor, 0x445566);
  const auto starter = OutfitWardrobe::starterAppearance(CharacterSex::male);
  EXPECT_EQ(s.look.hairStyle, starter.hairStyle);
  EXPECT_EQ(s.look.faceStyle, starter.faceStyle);
  EXPECT_EQ(s.look.bodyId, starter.bodyId);
  // Slider positions become whole rates in 1..10; the same rate changes nothing.
  EXPECT_TRUE(s._setRate(s.xpRate, 3.4));
  EXPECT_FALSE(s._setRate(s.xpRate, 2.6));
  EXPECT_TRUE(s._setRate(s.dropRate, 42));
  EXPECT_EQ(s.dropRate, 10);
  s.setState([&] { s.difficulty = GameDifficulty::hard; });
  d.h.t.pump();
  EXPECT_EQ(d.h.t.textOf(find::byKey("create-difficulty-hint")), "4x slower health and mana regeneration.");
  d.submitName("aragorn the grey");
  ASSERT_TRUE(d.result.isReady());
  const auto draft = d.result.get();
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->name, "Aragorn The Grey");
  EXPECT_EQ(draft->weaponIndex, 11);
  EXPECT_EQ(draft->xpRate, 3);
  EXPECT_EQ(draft->dropRate, 10);
  EXPECT_EQ(draft->difficulty, GameDifficulty::hard);
  EXPECT_EQ(draft->appearance().hairColor, 0x112233);
  EXPECT_EQ(draft->appearance().bodyId, starter.bodyId);
}

TEST(CreateCharacterDialog, MultiplayerDraftHasNoRatesAndWaitsForTheService) {
  std::vector<CreateCharacterDraft> sent;
  engine::Completer<void> service;
  CreateDialogHost d(false, [&](const CreateCharacterDraft& draft) {
    sent.push_back(draft);
    return service.future();
  });
  EXPECT_FALSE(d.h.t.exists(find::byKey("world-rate-xp")));
  EXPECT_FALSE(d.h.t.exists(find::text("SOLO WORLD RATES")));
  d.state().xpRate = 7;  // never shown, never sent
  d.submitName("Gimli");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(d.state().busy);
  EXPECT_FALSE(entrytest::buttonEnabled(d.h.t, "create-submit"));
  d.h.t.tap(find::byKey("create-submit"));  // a second submit does nothing
  d.h.settle(2);
  EXPECT_EQ(sent.size(), 1u);
  service.completeError(std::make_exception_ptr(CharacterNameTakenError()));
  d.h.settle(3);
  EXPECT_EQ(d.h.t.textOf(find::byKey("create-popup-title")), "Name taken");
  EXPECT_EQ(d.h.t.textOf(find::byKey("create-popup-message")), "That name is already taken. Choose another.");
  EXPECT_FALSE(d.result.isReady());
  d.h.t.tap(find::byKey("create-popup-ok"));
  engine::Completer<void> second;
  service = second;
  d.h.t.tap(find::byKey("create-submit"));
  d.h.settle(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].xpRate, 1);
  EXPECT_EQ(sent[1].dropRate, 1);
  EXPECT_EQ(sent[1].difficulty, GameDifficulty::normal);
  second.complete();
  d.h.settle(3);
  ASSERT_TRUE(d.result.isReady());
  ASSERT_TRUE(d.result.get());
  EXPECT_EQ(d.result.get()->name, "Gimli");
}

TEST(CreateCharacterDialog, TheNameFieldKeepsOnlyLettersAndSingleSpaces) {
  CreateDialogHost d(true);
  d.h.t.enterText(find::byKey("create-name-field"), "ab1c  d$e");
  EXPECT_EQ(d.state().nameController.text(), CharacterName::constrainInput("ab1c  d$e"));
  EXPECT_EQ(d.state().nameController.text().find_first_of("1$"), std::string::npos);
}

// What the name field leaves out of a typed name is told under it, in the
// words of the name rules, for the last thing it left out; a name typed
// within the rules shows no note, and clearing the field clears it.
TEST(CreateCharacterDialog, TheNameFieldTellsWhatItLeavesOut) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* note;  // none: no note
  };
  for (const Case& c : std::vector<Case>{
           {"Sigrun Vale", "Sigrun Vale", nullptr},
           {"x9!@", "X", "Letters only. No numbers or symbols."},
           {"\xc3\x85sa", "Sa", "Letters only. No numbers or symbols."},
           {"bo mira", "Bomira", "Each word needs at least 3 letters."},
           {"eda ulf bo mira", "Eda Ulf Bomira", "Use at most 3 words."},
           {"ann  bob", "Ann Bob", "Use a single space between words."},
           {"abc def ghi jkl", "Abc Def Ghijkl", "Use at most 3 words."},
       }) {
    SCOPED_TRACE(c.typed);
    CreateDialogHost d(true);
    d.h.t.enterText(find::byKey("create-name-field"), c.typed);
    d.h.t.pump();
    EXPECT_EQ(d.state().nameController.text(), c.shown);
    if (c.note) EXPECT_EQ(d.h.t.textOf(find::byKey("create-name-note")), c.note);
    else EXPECT_FALSE(d.h.t.exists(find::byKey("create-name-note")));
    d.h.t.enterText(find::byKey("create-name-field"), "");
    d.h.t.pump();
    EXPECT_FALSE(d.h.t.exists(find::byKey("create-name-note"))) << "an empty field tells nothing";
  }
}

TEST(ResidencyPicker, ConfirmGivesTheSelectedLand) {
  struct Case {
    const char* tap;  // none: untouched
    const char* button;
    const char* land;
  };
  for (const Case& c : std::vector<Case>{{nullptr, "Live in Kaldvik", "niflheim"},
                                         {"residency-card-kemet", "Live in Waset", "kemet"},
                                         {"residency-card-mainland", "Live in Vyre Watch", "mainland"}}) {
    EntryHost h;
    h.mountWelcome();
    auto chosen = showResidencyPicker(h.t.find(find::byKey("welcome-page")));
    h.settle(3);
    if (c.tap) h.t.tap(find::byKey(c.tap));
    EXPECT_EQ(h.t.textOf(find::byKey("residency-confirm")), c.button);
    // The system back does not leave the page.
    engine::ui::Navigator::of(h.t.find(find::byKey("residency-picker"))).maybePop();
    h.settle(2);
    EXPECT_TRUE(h.t.exists(find::byKey("residency-picker")));
    if (!c.tap) h.screenshot("entry_residency_picker");
    h.t.tap(find::byKey("residency-confirm"));
    h.settle(3);
    ASSERT_TRUE(chosen.isReady());
    EXPECT_EQ(chosen.get(), std::optional<std::string>(c.land));
  }
}

TEST(ResidencyPicker, CardsStackBelowNineHundredPixels) {
  for (double width : {899.0, 900.0}) {
    EntryHost h({width, 720});
    h.mountWelcome();
    auto chosen = showResidencyPicker(h.t.find(find::byKey("welcome-page")));
    h.settle(3);
    EXPECT_EQ(h.t.exists(find::byKey("residency-wide")), width >= 900) << width;
    EXPECT_EQ(h.t.exists(find::byKey("residency-narrow")), width < 900) << width;
    const auto a = h.t.rectOf(find::byKey("residency-title-niflheim"));
    const auto b = h.t.rectOf(find::byKey("residency-title-kemet"));
    if (width >= 900) {
      EXPECT_NEAR(a.top, b.top, 0.5);
    } else {
      EXPECT_GT(b.top, a.bottom);
    }
  }
  EntryHost small({800, 600});
  small.mountWelcome();
  auto chosen = showResidencyPicker(small.t.find(find::byKey("welcome-page")));
  small.settle(3);
  small.screenshot("entry_residency_picker_800x600");
}

TEST(ResidencyPicker, EachCardShowsItsThreeCreaturesInMotion) {
  // Creature looks are cut from the bundle's images, as the program does.
  const bool ownLoader = !CreatureImport::imageLoader();
  if (ownLoader) CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
  auto previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  // Read again from the bundle with looks: an earlier test may have left a
  // catalogue read from a source without the creature images.
  CreatureImport::reset();
  {
    EntryHost h;
    h.mountWelcome();
    auto chosen = showResidencyPicker(h.t.find(find::byKey("welcome-page")));
    // The previews load the catalogue themselves: no world has been entered.
    ASSERT_TRUE(h.pumpUntil([] { return CreatureImport::isLoaded(); }, 2000));
    h.settle(3);
    // Pixels in each creature's box that differ from the band behind it.
    auto drawn = [&](const engine::gfx::Image& shot, const std::string& key) {
      const auto r = h.t.rectOf(find::byKey(key));
      const auto band = shot.pixel(int(r.left) + 1, int(r.top) + 1);
      int64_t n = 0;
      for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) n += shot.pixel(x, y) != band;
      return n;
    };
    // Every card's creatures have a look in the catalogue and are drawn;
    // a paw would mark one the catalogue lacks.
    std::vector<std::string> keys;
    int64_t placeholders = 0;
    for (const auto& card : residencyCards())
      for (int64_t creature : card.monsters) {
        const std::string key = "residency-monster-" + card.landId() + "-" + std::to_string(creature);
        const CreatureData* data = CreatureImport::byId(creature);
        const bool paw = h.t.exists(
            find::byKey("residency-monster-placeholder-" + card.landId() + "-" + std::to_string(creature)));
        EXPECT_EQ(paw, !data || !data->animation) << key;
        if (paw) ++placeholders;
        else keys.push_back(key);
      }
    EXPECT_EQ(placeholders, 0);
    ASSERT_EQ(keys.size(), 9u);
    const auto first = h.t.renderImage();
    for (const auto& key : keys) EXPECT_GT(drawn(first, key), 40) << key;
    h.screenshot("entry_residency_picker_creatures");
    // A frame later the looks have moved on.
    h.t.pumpFor(engine::milliseconds(CreatureAnimationPreview::kFrameMs + 10));
    const auto later = h.t.renderImage();
    int64_t changed = 0;
    for (const auto& key : keys) {
      const auto r = h.t.rectOf(find::byKey(key));
      for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) changed += first.pixel(x, y) != later.pixel(x, y);
    }
    EXPECT_GT(changed, 0);

    // The frames are cut once a creature and kept: asked again, by id or
    // by class name, nothing is cut; one the catalogue lacks is kept as
    // none and not tried again.
    const CreatureData* shown = nullptr;
    for (const auto& card : residencyCards())
      for (int64_t creature : card.monsters)
        if (const CreatureData* d = CreatureImport::byId(creature); d && d->animation && !shown) shown = d;
    ASSERT_TRUE(shown);
    const int64_t id = shown->row.id;
    const CreatureHudSpriteCache::Frames frames = CreatureHudSpriteCache::framesForCreatureId(id);
    ASSERT_TRUE(frames && !frames->empty()) << "the preview's frames are the cache's";
    const int64_t cuts = CreatureHudSpriteCache::cuts();
    EXPECT_EQ(CreatureHudSpriteCache::framesForCreatureId(id), frames);
    EXPECT_FALSE(CreatureHudSpriteCache::framesForCreatureId(-5));
    EXPECT_FALSE(CreatureHudSpriteCache::framesForCreatureId(-5));
    EXPECT_FALSE(CreatureHudSpriteCache::frameForClassName("no_such_creature"));
    EXPECT_EQ(CreatureHudSpriteCache::cuts(), cuts) << "nothing cut again, nothing cut for a missing creature";
    const std::optional<engine::gfx::Image> still = CreatureHudSpriteCache::frameForClassName(shown->row.className);
    ASSERT_TRUE(still);
    EXPECT_EQ(CreatureHudSpriteCache::frameForClassName(shown->row.className)->width(), still->width());
    EXPECT_EQ(CreatureHudSpriteCache::cuts(), cuts + 1) << "the class name's own entry, cut once";
    EXPECT_EQ(still->width(), frames->front().width()) << "one frame, not the strip";
    EXPECT_DOUBLE_EQ(CreatureHudSpriteCache::spriteScaleForClassName("no_such_creature"), 1);
  }
  CatalogAssets::install(previousAssets);
  if (ownLoader) CreatureImport::setImageLoader(nullptr);
  CreatureImport::reset();
}

TEST(ResidencyPicker, MapDialogSideAndTitle) {
  struct Case {
    double w, h, side;
  };
  for (const Case& c : std::vector<Case>{{300, 800, 240}, {1400, 1000, 720}, {600, 900, 480}, {1280, 720, 600}}) {
    EXPECT_EQ(residencyMapSide(c.w, c.h), c.side) << c.w << "x" << c.h;
  }
  EXPECT_EQ(residencyCards()[0].floorId(), 300);
  EXPECT_EQ(residencyCards()[1].floorId(), 200);
  EXPECT_EQ(residencyCards()[2].floorId(), 100);
  EXPECT_EQ(residencyCards()[1].areaAsset(), "assets/images/residency/kemet_area.png");

  EntryHost h;
  h.mountWelcome();
  auto chosen = showResidencyPicker(h.t.find(find::byKey("welcome-page")));
  h.settle(3);
  h.t.tap(find::byKey("residency-map-kemet"));
  h.settle(3);
  EXPECT_TRUE(h.t.exists(find::text("Map of Kemet 0")));
  EXPECT_EQ(h.t.rectOf(find::byKey("residency-minimap-kemet")).width(), 600);
  h.pumpUntil([&] { return !h.t.exists(find::byType<engine::ui::Spinner>()); }, 200);
  h.screenshot("entry_residency_map");
  h.t.tap(find::byKey("residency-map-close"));
  h.settle(3);
  EXPECT_FALSE(h.t.exists(find::byKey("residency-map-dialog")));
  EXPECT_TRUE(h.t.exists(find::byKey("residency-picker")));
}

// Each card's picture is drawn from its land's map: Kaldvik's is snow, and
// none is the flat dark box of a ground the drawing does not know.
TEST(ResidencyPicker, EachAreaPictureShowsItsLandsGround) {
  struct Case {
    const char* land;
    double minBrightness;  // mean of (r + g + b) / 3 over the picture
  };
  EntryHost h({1500, 900});
  h.mountWelcome();
  auto chosen = showResidencyPicker(h.t.find(find::byKey("welcome-page")));
  h.settle(3);
  struct Stats {
    double brightness = 0, darkShare = 0;
    size_t colours = 0;
  };
  auto stats = [&](const engine::gfx::Image& shot, const std::string& land) {
    const auto r = h.t.rectOf(find::byKey("residency-area-" + land));
    std::set<uint32_t> colours;
    double sum = 0;
    int64_t n = 0, dark = 0;
    // Inside the rounded corners.
    for (int y = int(r.top) + 12; y < int(r.bottom) - 12; ++y)
      for (int x = int(r.left) + 12; x < int(r.right) - 12; ++x) {
        const auto c = shot.pixel(x, y);
        const double v = (c.red() + c.green() + c.blue()) / 3.0;
        sum += v;
        dark += v < 70;
        colours.insert(c.value);
        ++n;
      }
    return Stats{n ? sum / double(n) : 0, n ? double(dark) / double(n) : 1, colours.size()};
  };
  // The pictures load asynchronously; a loaded one is no longer one colour.
  ASSERT_TRUE(h.pumpUntil(
      [&] {
        const auto shot = h.t.renderImage();
        for (const char* land : {"niflheim", "kemet", "mainland"})
          if (stats(shot, land).colours < 16) return false;
        return true;
      },
      1000));
  const auto shot = h.t.renderImage();
  for (const Case& c : std::vector<Case>{{"niflheim", 170}, {"kemet", 120}, {"mainland", 70}}) {
    const Stats s = stats(shot, c.land);
    EXPECT_GT(s.brightness, c.minBrightness) << c.land;
    EXPECT_LT(s.darkShare, 0.25) << c.land;
  }
  h.screenshot("entry_residency_area_pictures");
}

TEST(SelectionRules, CapacityPingQueueAndEmailRules) {
  struct Capacity {
    int64_t players, max;
    uint32_t colour;
  };
  for (const Capacity& c : std::vector<Capacity>{{86, 100, kSelectionRedAccent},
                                                 {85, 100, kSelectionAmberAccent},
                                                 {51, 100, kSelectionAmberAccent},
                                                 {50, 100, kSelectionParchment},
                                                 {56, 70, kSelectionAmberAccent},
                                                 {60, 70, kSelectionRedAccent},
                                                 {9, 0, kSelectionParchment}}) {
    EXPECT_EQ(capacityColor(c.players, c.max), engine::ui::Color(c.colour)) << c.players << "/" << c.max;
  }
  struct Ping {
    int64_t ms;
    uint32_t colour;
  };
  for (const Ping& p : std::vector<Ping>{{99, 0xFF7CDB7C}, {100, 0xFFF2C94C}, {199, 0xFFF2C94C}, {200, 0xFFC45C5C}}) {
    EXPECT_EQ(worldPingColor(p.ms), engine::ui::Color(p.colour)) << p.ms;
  }
  EXPECT_EQ(loginQueuePositionLabel({3, 12, 5000}), "Position 3 of 12");
  EXPECT_EQ(loginQueuePositionLabel({2, 11, 5000}), "Position 2 of 11");
  EXPECT_TRUE(registrationEmailsMatch("MIRA@Example.org ", "mira@example.org"));
  EXPECT_FALSE(registrationEmailsMatch("", ""));
  EXPECT_FALSE(registrationEmailsMatch("  ", "  "));
  EXPECT_FALSE(registrationEmailsMatch("mira@example.org", "mira@example.com"));
}
