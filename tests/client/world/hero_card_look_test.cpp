// The character list after a restart shows each hero as the world drew it:
// heroes made in the create dialog (its default look under a helmet, and a
// bare woman with another hair style) are played, left, and found again on
// the list of the next start, whose cards are read from the sealed saves.
// A card's figure is compared with the hero's own sheets, pixel for pixel,
// and its weapon with the one the hero held. Pictures: build/screenshots/road_cards_*.png.
#include "components/ui/character/appearance_editor.h"
#include "components/catalogs/item_import.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/items/item_factory.h"
#include "platform/gfx/gfx_test_util.h"
#include "solo_play_road.h"
#include "support/preview_layers.h"

namespace solo_play_road_test {
namespace {

// What the world drew of one hero.
struct DrawnHero {
  std::string name;
  CharacterPieceAppearance look;
  std::vector<engine::gfx::Image> layers;
  std::optional<int64_t> weapon;
};

engine::testing::Finder elementAt(const engine::ui::Element* e) {
  return engine::testing::Finder("that element", [e](const engine::ui::Element& x) { return &x == e; });
}

// The element matching `f` that lies inside the keyed one.
engine::ui::Element* inside(RoadProcess& a, const std::string& key, const engine::testing::Finder& f) {
  const auto box = a.t.rectOf(find::byKey(key));
  for (auto* e : a.t.findAll(f)) {
    const auto r = a.t.rectOf(elementAt(e));
    if (r.left >= box.left - 1 && r.right <= box.right + 1 && r.top >= box.top - 1 && r.bottom <= box.bottom + 1)
      return e;
  }
  return nullptr;
}

// From the list: the create dialog, the look `dress` picks there, the land,
// the world and what `gear` puts on there; then what the world drew of the
// hero.
DrawnHero playNewHero(RoadProcess& a, const std::string& name, const std::function<void()>& dress,
                      const std::function<void(Character&)>& gear = nullptr) {
  DrawnHero drawn;
  drawn.name = name;
  a.tapKey("character-select-create");
  EXPECT_TRUE(a.until([&] { return a.shown("create-character-dialog"); }));
  a.t.enterText(find::byKey("create-name-field"), name);
  if (dress) dress();
  a.shot("cards_create_" + name);
  a.tapKey("create-submit");
  EXPECT_TRUE(a.until([&] { return a.shown("residency-picker"); }));
  a.tapKey("residency-card-mainland");
  a.t.tap(find::byKey("residency-confirm"));
  if (!a.until([&] { return a.inWorld() && !gameBootState().active(); }, 2400)) {
    ADD_FAILURE() << "the world did not open for " << name;
    return drawn;
  }
  a.settle(4);
  Character& hero = a.hero();
  if (gear) {
    gear(hero);
    hero.onEquipmentChange();
    a.settle(4);
  }
  a.shot("cards_world_" + name);
  drawn.look = hero.appearance;
  if (hero.layeredSheets()) drawn.layers = hero.layeredSheets()->layers;
  if (const ItemPtr weapon = hero.equipment.at(Character::kWeaponSlot)) drawn.weapon = weapon->classId;
  return drawn;
}

// Escape, the settings sheet's exit at its foot, and back on the list.
void leaveToTheList(RoadProcess& a) {
  a.press(keys::escape.keyval);
  a.settle(4);
  ASSERT_TRUE(a.shown("settings-exit-button"));
  for (int i = 0; i < 20 && a.t.rectOf(find::byKey("settings-exit-button")).bottom > 700; ++i) {
    a.t.dragFrom({400, 650}, {0, -450});
    a.settle(3);
  }
  a.t.tap(find::byKey("settings-exit-button"));
  const bool back = a.until([&] {
    return a.shown("character-select-page") && !a.shown("character-select-loading") &&
           !a.t.exists(find::byType<engine::e2d::GameView>());
  });
  a.shot("cards_left");
  ASSERT_TRUE(back) << "the exit did not lead back to the list";
  a.settle(4);
}

// The first helmet of the catalogue whose look the hero's figure wears.
void wearAHelmet(Character& hero) {
  for (const auto& [id, item] : ItemImport::importedItems()) {
    if (item.row.kind != ItemKind::helmet) continue;
    hero.equipment.slots[size_t(EQ::helmet)] = ItemFactory::create(id, false);
    if (WornFigureGear::of(hero.equipment).armor[items::ArmorLayerSlot::helmet]) return;
  }
  ADD_FAILURE() << "no helmet of the catalogue has a worn look";
}

// The first helmet of the catalogue with a worn look that the hero may not
// wear, put on past the equip rule (as an old save or another build might
// have left it).
void wearAHelmetItMayNotWear(Character& hero) {
  const EquipWearer wearer{hero.hunterClassId};
  for (const auto& [id, item] : ItemImport::importedItems()) {
    if (item.row.kind != ItemKind::helmet) continue;
    ItemPtr helmet = ItemFactory::create(id, false);
    if (!helmet || hero.equipment.canEquip(int64_t(EQ::helmet), *helmet, &wearer)) continue;
    hero.equipment.slots[size_t(EQ::helmet)] = helmet;
    if (WornFigureGear::of(hero.equipment).armor[items::ArmorLayerSlot::helmet]) return;
  }
  hero.equipment.slots[size_t(EQ::helmet)] = nullptr;
  ADD_FAILURE() << "no helmet the hero may not wear has a worn look";
}

// The second of the keyed row's arrows ("style-next") in the create dialog.
void stepStyle(RoadProcess& a, const std::string& row) {
  auto* next = inside(a, row, find::byKey("style-next"));
  ASSERT_NE(next, nullptr) << row;
  a.t.tap(elementAt(next));
  a.settle(2);
}

}  // namespace
}  // namespace solo_play_road_test

TEST(HeroCardLook, TheListAfterARestartShowsEachHeroAsTheWorldDrewIt) {
  using namespace solo_play_road_test;
  RoadDisk disk;
  std::vector<DrawnHero> heroes;
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.tapKey("welcome-solo-button");
    ASSERT_TRUE(a.until([&] { return a.shown("character-select-page") && !a.shown("character-select-loading"); }));
    heroes.push_back(playNewHero(a, "Aragorn", nullptr, wearAHelmet));
    ASSERT_TRUE(a.hero().layeredSheets() && !a.hero().layeredSheets()->pieces.empty()) << "the helmet is drawn";
    ASSERT_NO_FATAL_FAILURE(leaveToTheList(a));
    heroes.push_back(playNewHero(a, "Eowyn", [&] {
      a.tapKey("create-sex-female");
      stepStyle(a, "create-hair-style");
    }));
    ASSERT_NO_FATAL_FAILURE(leaveToTheList(a));
  }
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_NE(heroes[0].look, heroes[1].look) << "the second hero wears a look of her own";
  EXPECT_NE(heroes[0].look.hairStyle, heroes[1].look.hairStyle);

  RoadProcess b(disk);
  b.tapKey("welcome-solo-button");
  ASSERT_TRUE(b.until([&] { return b.shown("character-select-page") && !b.shown("character-select-loading"); }));
  b.settle(4);
  b.shot("cards_list_after_restart");
  const auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 2u);
  for (const DrawnHero& drawn : heroes) {
    SCOPED_TRACE(drawn.name);
    ASSERT_FALSE(drawn.layers.empty()) << "the world drew the hero from its sheets";
    auto save = std::find_if(saves.begin(), saves.end(), [&](const CharacterSave& s) { return s.name == drawn.name; });
    ASSERT_NE(save, saves.end());
    auto* figure = inside(b, "character-card-" + save->id, find::byType<LayeredCharacterPreview>());
    ASSERT_NE(figure, nullptr) << "the card shows a figure";
    const auto& card = static_cast<const LayeredCharacterPreview&>(figure->view());
    EXPECT_EQ(card.look, drawn.look);
    EXPECT_EQ(card.weaponItemId, drawn.weapon) << "the card holds the hero's weapon";
    const auto& painted = PreviewLayers::of(b.t.stateOf<LayeredCharacterPreviewState>(elementAt(figure)));
    ASSERT_EQ(painted.size(), drawn.layers.size());
    for (size_t i = 0; i < painted.size(); ++i)
      EXPECT_TRUE(gfxtest::samePixels(painted[i], drawn.layers[i])) << "layer " << i << " differs from the world's";
  }
}

// A save that lists a helmet its hero may not wear: the restore puts the
// helmet in the bag, and the list's card draws the hero as the restored
// world does, bare-headed, sheet for sheet.
TEST(HeroCardLook, ACardDrawsTheHeroWithoutGearTheRestoreTakesOff) {
  using namespace solo_play_road_test;
  RoadDisk disk;
  int64_t helmetId = 0;
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.tapKey("welcome-solo-button");
    ASSERT_TRUE(a.until([&] { return a.shown("character-select-page") && !a.shown("character-select-loading"); }));
    const DrawnHero worn = playNewHero(a, "Faramir", nullptr, wearAHelmetItMayNotWear);
    const ItemPtr helmet = a.hero().equipment.at(int64_t(EQ::helmet));
    ASSERT_TRUE(helmet) << "the world kept the helmet on while it played";
    helmetId = helmet->classId;
    ASSERT_FALSE(worn.layers.empty());
    ASSERT_NO_FATAL_FAILURE(leaveToTheList(a));
  }

  RoadProcess b(disk);
  b.tapKey("welcome-solo-button");
  ASSERT_TRUE(b.until([&] { return b.shown("character-select-page") && !b.shown("character-select-loading"); }));
  b.settle(4);
  const auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  const auto* listed = saves[0].world.equipmentItemIds.find(std::to_string(int64_t(EQ::helmet)));
  ASSERT_TRUE(listed && *listed == helmetId) << "the save lists the helmet as worn";
  auto* figure = inside(b, "character-card-" + saves[0].id, find::byType<LayeredCharacterPreview>());
  ASSERT_NE(figure, nullptr) << "the card shows a figure";
  const auto& card = static_cast<const LayeredCharacterPreview&>(figure->view());
  const std::optional<ArmorLayerSet> cardArmor = card.armor;
  const std::vector<engine::gfx::Image> cardLayers =
      PreviewLayers::of(b.t.stateOf<LayeredCharacterPreviewState>(elementAt(figure)));
  b.shot("cards_gear_taken_off");

  b.tapKey("character-card-enter-" + saves[0].id);
  ASSERT_TRUE(b.until([&] { return b.inWorld() && !gameBootState().active(); }, 2400));
  b.settle(4);
  Character& hero = b.hero();
  EXPECT_FALSE(hero.equipment.at(int64_t(EQ::helmet))) << "the restore took the helmet off";
  EXPECT_TRUE(std::any_of(hero.inventory.items.begin(), hero.inventory.items.end(), [&](const ItemPtr& i) {
    return i && i->classId == helmetId;
  })) << "into the bag";
  ASSERT_TRUE(cardArmor);
  EXPECT_EQ(cardArmor->wireId(), hero.wornGear().armor.wireId());
  ASSERT_TRUE(hero.layeredSheets());
  const auto& drawn = hero.layeredSheets()->layers;
  ASSERT_EQ(cardLayers.size(), drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i)
    EXPECT_TRUE(gfxtest::samePixels(cardLayers[i], drawn[i])) << "layer " << i << " differs from the world's";
}
