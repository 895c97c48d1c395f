// The appearance editor: colour rows and their dialog, style pickers, the
// layered preview's reloads and clock, and putting a look on.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "components/ui/character/appearance_editor.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_items.h"

namespace editor_test {

using namespace vorthune;
namespace ui = engine::ui;
namespace find = engine::testing::find;
using engine::testing::Tester;

// The dialog opens on a navigator, so rows that open one have to be mounted below it.
ui::V inNavigator(std::function<ui::V()> make) {
  return ui::make<ui::Navigator>([make](ui::BuildContext&) { return make(); });
}

TEST(AppearanceColorText, HsvAndOriginal) {
  // Hue is 60 * (4 + (59 - 95) / 117) = 221.5, shown as 222; saturation is 117 / 176 = 66%; value
  // is 176 / 255 = 69%.
  EXPECT_EQ(appearanceColorText((59 << 16) | (95 << 8) | 176), "H 222 deg  S 66%  V 69%");
  EXPECT_EQ(appearanceColorText(std::nullopt), "Original");
  // Black has no hue or saturation of its own and reads as zero for both, yet it is a chosen
  // colour and not the same as none.
  EXPECT_EQ(appearanceColorText(0x000000), "H 0 deg  S 0%  V 0%");
}

struct ColourRowCase {
  std::optional<int64_t> start;
  const char* button;
  // An empty value is a report too: it asks for the sheet's own colour back.
  std::optional<int64_t> reported;
};

TEST(AppearanceColorRow, DialogOpensAtTheColourAndReportsItsChoice) {
  const ColourRowCase cases[] = {
      {std::nullopt, "outfit-hsv-apply", 0xFF0000},  // an unset row opens at pure red
      {0x3B5FB0, "outfit-hsv-apply", 0x3B5FB0},
      {0x3B5FB0, "outfit-hsv-original", std::nullopt},
  };
  for (const auto& c : cases) {
    Tester t;
    // Collecting the reports in a list tells a reported empty colour from no report at all.
    std::vector<std::optional<int64_t>> got;
    t.mount(inNavigator([&] {
      return ui::make<AppearanceColorPickerRow>(OutfitColorRegion::hair, c.start,
                                                [&got](std::optional<int64_t> v) { got.push_back(v); });
    }));
    t.tap(find::byType<AppearanceColorPickerRow>());
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("outfit-hsv-preview")));
    // An unset start compares unequal to a number, so the first case skips this block.
    if (c.start == 0x3B5FB0) {
      // The matching hair preset shows as selected: its hue sits at 222.
      EXPECT_TRUE(t.exists(find::byKey("appearance-preset-" + std::to_string(0x3B5FB0))));
      auto& state = t.stateOf<_AppearanceColorDialogState>(find::byType<AppearanceColorDialog>());
      // The dialog edits in HSV, yet an untouched colour has to come back bit for bit and not
      // drift through rounding.
      EXPECT_EQ(state.editedRgb(), 0x3B5FB0);
    }
    t.tap(find::byKey(c.button));
    t.pumpAndSettle();
    ASSERT_EQ(got.size(), 1u) << c.button;
    EXPECT_EQ(got[0], c.reported);
    EXPECT_FALSE(t.exists(find::byKey("outfit-hsv-preview")));
  }
}

// The slider labels keep to one line at their widest value.
TEST(AppearanceColorRow, SliderLabelsFitOnOneLine) {
  Tester t;
  t.mount(inNavigator([&] {
    return ui::make<AppearanceColorPickerRow>(OutfitColorRegion::hair, 0xFF0000, [](std::optional<int64_t>) {});
  }));
  t.tap(find::byType<AppearanceColorPickerRow>());
  t.pumpAndSettle();
  for (const char* key : {"outfit-hsv-hue-label", "outfit-hsv-saturation-label"}) {
    ASSERT_TRUE(t.exists(find::byKey(key))) << key;
    EXPECT_LE(t.rectOf(find::byKey(key)).height(), 18) << key << " wraps";
  }
  // Pure red is fully saturated, which gives this label its three digits.
  EXPECT_EQ(t.textOf(find::byKey("outfit-hsv-saturation-label")), "Saturation: 100%");
}

TEST(AppearanceColorRow, ADismissedDialogChangesNothing) {
  Tester t;
  int reports = 0;
  t.mount(inNavigator([&] {
    return ui::make<AppearanceColorPickerRow>(OutfitColorRegion::skin, std::nullopt,
                                              [&reports](std::optional<int64_t>) { ++reports; });
  }));
  t.tap(find::byType<AppearanceColorPickerRow>());
  t.pumpAndSettle();
  // Dismissing must stay distinct from choosing the sheet's own colour, which does report, with an
  // empty value.
  t.tapAt({4, 4});  // the barrier
  t.pumpAndSettle();
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(t.exists(find::text("Original")));
}

TEST(AppearanceStyles, StepsWrapAndOnlyRagdollBodiesHaveThem) {
  AppearanceStyleRow row;
  row.options = {"a", "b", "c", "d", "e"};
  row.index = 4;
  // With five options 4 + 1 wraps to 0, and 0 - 1 wraps to 4. A bare remainder would give -1 for
  // the second in C++, so the step back needs its own care.
  EXPECT_EQ(row._step(+1), 0);
  row.index = 0;
  EXPECT_EQ(row._step(-1), 4);

  Tester t;
  std::vector<CharacterPieceAppearance> got;
  auto look = CharacterPieceCatalog::appearanceFor("knight_outfit");
  look.faceStyle = 4;
  look.hairStyle = 12;  // beyond the list: shows the first style
  t.mount(ui::make<AppearanceStylePickers>(look, [&](const CharacterPieceAppearance& l) { got.push_back(l); },
                                           "appearance"));
  EXPECT_TRUE(t.exists(find::text("Tousled")));
  EXPECT_TRUE(t.exists(find::text("Big eyes")));
  const auto faceNext = t.findAll(find::byKey("style-next"));
  // One button for the hair row and one for the face row, in that order.
  ASSERT_EQ(faceNext.size(), 2u);
  t.tapAt(t.rectOf(find::byKey("appearance-face-style")).center());  // no control there: nothing
  EXPECT_TRUE(got.empty());
  const ui::Element* second = faceNext[1];
  // Both buttons carry the same key, so the face row's is picked by its address. The element must
  // still be the mounted one, so nothing may rebuild the tree between the search and this tap.
  t.tap(engine::testing::Finder("the face row's next", [second](const ui::Element& e) { return &e == second; }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].faceStyle, 0);
  // The hair style beyond the list is passed on as it was: showing the first style must not
  // rewrite the look when another row is stepped.
  EXPECT_EQ(got[0].hairStyle, 12);

  Tester npc;
  npc.mount(ui::make<AppearanceStylePickers>(CharacterPieceCatalog::appearanceFor("hallow_captain"),
                                             [](const CharacterPieceAppearance&) {}, "appearance"));
  EXPECT_FALSE(npc.exists(find::byKey("style-next")));
}

// A wearer whose look is `worn`, whose wardrobe refuses the knight's outfit,
// and which records the steps of putting a look on.
struct WearerRecorder : AppearanceWearer {
  CharacterPieceAppearance worn = CharacterPieceCatalog::appearanceFor("warrior");
  const ClientRuntime* world = nullptr;
  std::vector<std::string> steps;
  CharacterPieceAppearance look() const override { return worn; }
  std::optional<ArmorLayerSet> armor() const override { return std::nullopt; }
  bool canWear(const CharacterPieceAppearance& l) const override { return l.bodyId != "knight_outfit"; }
  const ClientRuntime* runtime() const override { return world; }
  void setLookAndReload(const CharacterPieceAppearance& l) override {
    worn = l;
    steps.push_back("look");
  }
  void notifyUI() override { steps.push_back("notify"); }
  void persist(const CharacterPieceAppearance&) override { steps.push_back("save"); }
};

TEST(AppearanceApply, TheWardrobeGatesEverything) {
  // This wearer has no runtime, so putting a look on must also work without a world to tell.
  WearerRecorder wearer;
  EXPECT_FALSE(applyAppearance(wearer, CharacterPieceCatalog::appearanceFor("knight_outfit")));
  EXPECT_TRUE(wearer.steps.empty());
  EXPECT_TRUE(applyAppearance(wearer, CharacterPieceCatalog::appearanceFor("warrior")));
  // The look is taken on before the interface is told and before the save, so both see the new
  // one.
  EXPECT_EQ(wearer.steps, (std::vector<std::string>{"look", "notify", "save"}));
}

TEST(AppearancePreview, ReloadsOnlyForNewLooksAndKeepsItsClock) {
  Tester t;
  auto make = [](CharacterPieceAppearance look, std::optional<ArmorLayerSet> armor, bool animate) {
    auto p = ui::make<LayeredCharacterPreview>();
    p->look = std::move(look);
    p->armor = std::move(armor);
    p->animate = animate;
    // The shared key makes a later mount update the same state object. Without it the state held
    // by reference below could be replaced.
    p->key = "preview";
    return p;
  };
  const auto warrior = CharacterPieceCatalog::appearanceFor("warrior");
  t.mount(make(warrior, std::nullopt, true));
  auto& s = t.stateOf<LayeredCharacterPreviewState>(find::byKey("preview"));
  EXPECT_FALSE(s.failed());
  EXPECT_EQ(s.frameCount(), 9);
  // Nine frames in 1080 ms are 120 ms a frame.
  EXPECT_EQ(s.period(), engine::milliseconds(1080));
  EXPECT_TRUE(s.playing());
  const int64_t loads = s.loads();
  // Only the animation flag differs, so the clock stops but nothing is loaded again.
  t.mount(make(warrior, std::nullopt, false));
  EXPECT_EQ(s.loads(), loads);
  EXPECT_FALSE(s.playing());
  t.mount(make(warrior, ArmorLayerSet::parse("legs=heavy:2"), false));
  EXPECT_EQ(s.loads(), loads + 1);
  // The armour is parsed afresh, so the load count stays the same only if looks and armour are
  // compared by value.
  t.mount(make(warrior, ArmorLayerSet::parse("legs=heavy:2"), false));
  EXPECT_EQ(s.loads(), loads + 1);
}

// The running character's tab: a look the wardrobe lets the character wear
// goes to the world as one set-appearance intent for "local", is taken on
// and saved, and the tab then shows it; a refused one sends and saves nothing.
TEST(CharacterAppearanceTabs, PutOnWhatTheWardrobeAllows) {
  std::vector<SetAppearanceIntent> sent;
  ClientRuntime runtime([] { return true; },
                        [&sent](const SimIntentPtr& i) {
                          // Intents of other kinds are dropped here, so the counts below speak of
                          // appearance changes alone.
                          if (auto a = intentAs<SetAppearanceIntent>(i)) sent.push_back(*a);
                        },
                        nullptr, nullptr, [] { return true; });
  auto wearer = std::make_shared<WearerRecorder>();
  // The wearer keeps a bare pointer, which is why the runtime is declared first and outlives it.
  wearer->world = &runtime;
  // A reference and not a copy, so the checks below see the look as it is after each attempt.
  const CharacterPieceAppearance& worn = wearer->worn;
  auto saves = [&wearer] { return std::count(wearer->steps.begin(), wearer->steps.end(), "save"); };
  Tester t;
  t.mount(inNavigator([&] { return ui::make<CharacterAppearanceTab>(wearer); }));
  ASSERT_TRUE(t.exists(find::byKey("appearance-editor")));
  auto& tab = t.stateOf<CharacterAppearanceTabState>(find::byType<CharacterAppearanceTab>());

  CharacterPieceAppearance red = worn;
  red.hairColor = 0xC02020;
  // Called on the tab's state directly, without going through the editor's controls; the pump then
  // lets the tab rebuild.
  tab._apply(red);
  t.pump();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].actorId, "local");
  EXPECT_EQ(sent[0].hairColor, 0xC02020);
  EXPECT_EQ(worn.hairColor, 0xC02020);
  EXPECT_EQ(saves(), 1);
  // The rebuilt editor shows the colour now worn.
  EXPECT_TRUE(t.exists(find::textContaining(appearanceColorText(0xC02020))));

  tab._apply(CharacterPieceCatalog::appearanceFor("knight_outfit"));
  t.pump();
  // The counts still stand at one from the accepted look, so the refusal has added nothing.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(saves(), 1);
  EXPECT_EQ(worn.hairColor, 0xC02020);
  EXPECT_EQ(tab.refused(), 1);
}

}  // namespace editor_test
