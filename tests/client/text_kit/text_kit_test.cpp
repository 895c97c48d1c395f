/*
 * Mounts the text widgets in a tester and checks what they show: by the strings found in the tree,
 * by the options handed to the Text view, and by the pixels of a rendered frame. Translations come
 * from the shared table that L10n::install fills, so a test installs its table before mounting,
 * and the fixture puts an empty English one back afterwards. The widths for the fit cases are
 * measured instead of written down, so they follow the font in use.
 */
#include <gtest/gtest.h>

#include "components/ui/game_ui_text.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "utils/pixel_art_paint.h"

using namespace vorthune;
namespace ui = engine::ui;
namespace gfx = engine::gfx;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

class TextKitTest : public ::testing::Test {
 protected:
  // The table outlives a test; without this, German entries would still translate the texts of
  // tests that run later in the same process.
  void TearDown() override { L10n::install("en", {}); }
};

// The text options of the plain text a GameUiText showed.
const ui::TextOptions& shownOptions(Tester& t, const std::string& text) {
  // The cast is unchecked, so the finder has to land on a ui::Text. The result refers into the
  // mounted view and must be read while the tester is alive.
  return static_cast<const ui::Text&>(t.find(find::text(text)).view()).options;
}

// The font size is fixed as well, so two styles from here differ in spacing alone and their widths
// can be compared.
ui::TextStyle spaced(double spacing) {
  ui::TextStyle s;
  s.letterSpacing = spacing;
  s.fontSize = 20;
  return s;
}

// Starts from the default style because the tests need the same width that FirstFitText measures
// for itself; another style here would shift the thresholds.
double widthOf(const std::string& text) {
  gfx::TextStyle st = ui::DefaultTextStyle::fallback();
  st.fontFamilies = {"DejaVu Sans"};  // the fonts the tester pins
  gfx::TextLayout l(text, st);
  l.layout();
  return l.maxIntrinsicWidth();
}

ui::V firstFit(std::vector<std::string> candidates) {
  return ui::make<FirstFitText>(std::move(candidates));
}

}  // namespace

TEST_F(TextKitTest, GameUiTextTranslatesCleansAndKeepsMarksReadable) {
  // The value for "Gold" holds a long dash on purpose: cleaning before the lookup instead of after
  // it would leave that dash on screen.
  L10n::install("de", {{"Settings", "Einstellungen"}, {"Gold", "Gold — Münzen"}});
  struct Case {
    std::string text;
    bool localize;
    std::string shown;
  };
  const Case cases[] = {
      {"Settings", true, "Einstellungen"},
      {"Gold", true, "Gold - Münzen"},          // the translation is cleaned too
      {"Settings…", false, "Settings..."},      // names and numbers are shown as given
      {"A → B ★ 2×3 · x", false, "A -> B * 2x3 - x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Tester t;
    t.mount(gameUiText(c.text, c.localize));
    EXPECT_TRUE(t.exists(find::text(c.shown)));
  }

  // Thai and Hindi lose their letter spacing; English keeps it; no style stays none.
  Tester t;
  t.mount(ui::column({gameUiText("ภาษาไทย", false, spaced(1.4)), gameUiText("हिन्दी", false, spaced(1.4)),
                      gameUiText("English", false, spaced(1.4)), gameUiText("Plain", false)}));
  // Comparing the optional with 0.0 also requires a value to be there: Thai gets an explicit zero,
  // unlike the unstyled text below.
  EXPECT_EQ(shownOptions(t, "ภาษาไทย").style.letterSpacing, 0.0);
  EXPECT_EQ(shownOptions(t, "हिन्दी").style.letterSpacing, 0.0);
  EXPECT_EQ(shownOptions(t, "English").style.letterSpacing, 1.4);
  EXPECT_FALSE(shownOptions(t, "Plain").style.letterSpacing.has_value());
  EXPECT_FALSE(scriptSafeStyle(std::nullopt, "ภาษาไทย").has_value());
}

TEST_F(TextKitTest, ThaiWithLetterSpacingDrawsAsWithout) {
  const std::string thai = "การตั้งค่าภาษา";
  Tester t;
  // Start alignment gives the four lines one left edge, so no horizontal offset between the Thai
  // lines can disturb the pixel comparison.
  t.mount(ui::column({ui::keyed("spaced", gameUiText(thai, false, spaced(1.4))),
                      ui::keyed("plain", gameUiText(thai, false, spaced(0))),
                      ui::keyed("en-spaced", gameUiText("Settings", false, spaced(1.4))),
                      ui::keyed("en-plain", gameUiText("Settings", false, spaced(0)))},
                     {.cross = ui::CrossAxisAlignment::start}));
  ui::Rect ra = t.rectOf(find::byKey("spaced")), rb = t.rectOf(find::byKey("plain"));
  // Sizes come first because the loop takes its extent from one rectangle and applies it to both.
  ASSERT_EQ(ra.width(), rb.width());
  ASSERT_EQ(ra.height(), rb.height());
  // Same glyph positions: the two lines match pixel for pixel.
  gfx::Image frame = t.renderImage();
  int ink = 0;
  for (int y = 0; y < int(ra.height()); ++y)
    for (int x = 0; x < int(ra.width()); ++x) {
      ASSERT_EQ(frame.premultipliedPixel(int(ra.left) + x, int(ra.top) + y),
                frame.premultipliedPixel(int(rb.left) + x, int(rb.top) + y))
          << x << "," << y;
      // Bright pixels are counted because two blank areas would match as well.
      ink += frame.pixel(int(ra.left) + x, int(ra.top) + y).red() > 128;
    }
  EXPECT_GT(ink, 20);
  // English keeps its spacing: 1.4 px between each of its 8 letters.
  EXPECT_NEAR(t.rectOf(find::byKey("en-spaced")).width() - t.rectOf(find::byKey("en-plain")).width(), 7 * 1.4, 1.5);
}

TEST_F(TextKitTest, FirstFitTextShowsTheFirstCandidateThatFits) {
  const std::vector<std::string> labels = {"12345 / 20000", "12.3k / 20k", "12k/20k"};
  const double w0 = widthOf(labels[0]), w1 = widthOf(labels[1]), w2 = widthOf(labels[2]);
  // The widths must fall strictly, or the midpoints below would not lie between two candidates.
  ASSERT_GT(w0, w1);
  ASSERT_GT(w1, w2);
  struct Case {
    double width;
    std::string shown;
    bool fitted;
  };
  // If the widths were 100, 80 and 50, the boxes would be 101, 90, 65 and 25 wide and pick labels
  // 0, 1, 2 and 2.
  const Case cases[] = {
      {w0 + 1, labels[0], false},
      {(w0 + w1) / 2, labels[1], false},  // only the second and third fit
      {(w1 + w2) / 2, labels[2], true},   // the last is boxed, at full size since it fits
      {w2 / 2, labels[2], true},          // and scaled down when it does not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown + " in " + std::to_string(c.width));
    Tester t;
    t.mount(ui::align(ui::Alignment::topLeft(), ui::sizedBox(c.width, 40, firstFit(labels))));
    EXPECT_TRUE(t.exists(find::text(c.shown)));
    EXPECT_EQ(t.count(find::byType<ui::FittedBox>()), c.fitted ? 1u : 0u);
    // With wrapping allowed, a long candidate could fit a narrow box by growing downwards, and the
    // choice by width would mean nothing.
    EXPECT_EQ(shownOptions(t, c.shown).maxLines, 1);
    EXPECT_FALSE(shownOptions(t, c.shown).softWrap);
    if (c.fitted) {
      ui::Rect box = t.rectOf(find::byType<ui::FittedBox>());
      EXPECT_LE(box.width(), c.width);
    }
  }
  // Without a bound on the width the first candidate is shown as it is.
  Tester t;
  t.mount(ui::row({firstFit(labels)}));
  EXPECT_TRUE(t.exists(find::text(labels[0])));
  EXPECT_FALSE(t.exists(find::byType<ui::FittedBox>()));
  // Candidates are translated before they are measured.
  L10n::install("de", {{"Health", "Lebenspunkte"}, {"HP", "LP"}});
  Tester d;
  // "Lebenspunkte" misses by one pixel, so "LP" is taken. Measuring the shorter "Health" instead
  // would wrongly keep the first candidate.
  d.mount(ui::align(ui::Alignment::topLeft(), ui::sizedBox(widthOf("Lebenspunkte") - 1, 40, firstFit({"Health", "HP"}))));
  EXPECT_TRUE(d.exists(find::text("LP")));
}

TEST_F(TextKitTest, OutlinedNumberDrawsABlackRimUnderItsFill) {
  ui::TextStyle style;
  style.fontSize = 28;
  style.color = gfx::Color::white();
  // Red occurs in neither fill, rim nor background, so a shadow that is drawn after all shows up
  // in the red count.
  style.shadows = std::vector<gfx::TextShadow>{{gfx::Color(0xFFFF0000), {3, 3}, 0}};
  Tester t;
  // The grey of 128 stays out of all three counts: it is not below 30, nor above 230, nor above
  // 200.
  t.mount(ui::coloredBox(gfx::Color(0xFF808080),
                         ui::center(ui::keyed("number", ui::make<OutlinedNumberText>("1234", style)))));
  EXPECT_EQ(t.count(find::text("1234")), 1u);  // the outline layer is not a second text
  ui::Rect r = t.rectOf(find::byKey("number"));
  gfx::Image frame = t.renderImage();
  int black = 0, white = 0, red = 0;
  // The scan goes 3 px beyond the box, since a rim or shadow can reach past the bounds of the
  // text.
  for (int y = int(r.top) - 3; y < int(r.bottom) + 3; ++y)
    for (int x = int(r.left) - 3; x < int(r.right) + 3; ++x) {
      gfx::Color c = frame.pixel(x, y);
      black += c.red() < 30 && c.green() < 30;
      white += c.red() > 230 && c.green() > 230;
      red += c.red() > 200 && c.green() < 60;  // shadows are dropped
    }
  EXPECT_GT(black, 30);
  EXPECT_GT(white, 30);
  EXPECT_EQ(red, 0);
}

TEST_F(TextKitTest, SelectableTextCopiesItsTranslation) {
  L10n::install("de", {{"Friend code", "Freundescode"}, {"Copy", "Kopieren"}});
  Tester t;
  t.mount(ui::make<ui::Navigator>([](ui::BuildContext&) {
    return ui::center(ui::make<GameUiSelectableText>("Friend code"));
  }));
  t.longPress(find::text("Freundescode"));
  t.pumpAndSettle();
  EXPECT_EQ(t.textOf(find::byKey("selectable-text-copy")), "Kopieren");
  t.tap(find::byKey("selectable-text-copy"));
  t.pumpAndSettle();
  // The clipboard holds the text as shown, not the key "Friend code" that the widget was made
  // with.
  EXPECT_EQ(GameClipboard::lastCopied(), "Freundescode");
  EXPECT_FALSE(t.exists(find::byKey("selectable-text-copy")));
}
