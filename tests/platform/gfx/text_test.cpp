// Text: outlines, shadows, ellipsis, max lines, fonts and fallback.
#include <gtest/gtest.h>

#include <glib.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;

constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TextStyle sans(double size) {
  TextStyle s;
  s.fontFamilies = {"DejaVu Sans"};
  s.fontSize = size;
  s.color = Color(0xFFFFFFFF);
  return s;
}

Image render(const TextLayout& t, int w, int h, Offset at = {4, 4}) {
  Image img = Image::create(w, h);
  Canvas cv(img);
  t.paint(cv, at);
  return img;
}

TEST(Text, OutlineCoversMorePixelsThanTheFillAlone) {
  TextStyle fill = sans(24);
  TextLayout plain("Vorthune 123", fill);
  plain.layout();
  TextStyle outlined = fill;
  Paint stroke = Paint::stroke(0xFF000000, 0.18 * 24);
  stroke.strokeJoin = StrokeJoin::round;
  outlined.foreground = stroke;
  TextLayout outline("Vorthune 123", outlined);
  outline.layout();
  const int w = int(plain.width()) + 20, h = int(plain.height()) + 20;
  int filled = gfxtest::coveredPixels(render(plain, w, h));
  int stroked = gfxtest::coveredPixels(render(outline, w, h));
  EXPECT_GT(filled, 200);
  EXPECT_GT(stroked, filled * 11 / 10);
  // A blurred shadow spreads further still.
  TextStyle glow = fill;
  glow.shadows = std::vector<TextShadow>{{0xFFFF5C28, {0, 0}, 10}};
  TextLayout shadowed("Vorthune 123", glow);
  shadowed.layout();
  Image img = render(shadowed, w + 40, h + 40, {24, 24});
  EXPECT_GT(gfxtest::coveredPixels(img), filled * 2);
}

TEST(Text, EllipsisAtMaxLines) {
  const std::string text = "the quick brown fox jumps over the lazy dog again and again and again";
  ParagraphStyle two;
  two.maxLines = 2;
  two.ellipsis = "\u2026";
  TextLayout full(text, sans(14));
  full.layout(120);
  ASSERT_GT(full.lineCount(), 2);
  EXPECT_FALSE(full.didExceedMaxLines());

  TextLayout cut(text, sans(14), two);
  cut.layout(120);
  EXPECT_EQ(cut.lineCount(), 2);
  EXPECT_TRUE(cut.isEllipsized());
  EXPECT_TRUE(cut.didExceedMaxLines());
  EXPECT_LT(cut.height(), full.height());
  EXPECT_LE(cut.longestLine(), 120.0);

  // Without an ellipsis the extra lines are cut, and nothing is painted below.
  ParagraphStyle noEllipsis;
  noEllipsis.maxLines = 2;
  TextLayout clipped(text, sans(14), noEllipsis);
  clipped.layout(120);
  EXPECT_EQ(clipped.lineCount(), 2);
  EXPECT_TRUE(clipped.didExceedMaxLines());
  EXPECT_FALSE(clipped.isEllipsized());
  EXPECT_NEAR(clipped.height(), cut.height(), 1.0);
  Image img = render(clipped, 140, int(full.height()) + 20, {0, 0});
  for (int y = int(clipped.height()) + 2; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.premultipliedPixel(x, y) >> 24, 0u) << x << "," << y;

  // A single line that does not fit gets the ellipsis too.
  ParagraphStyle oneLine;
  oneLine.softWrap = false;
  oneLine.ellipsis = "\u2026";
  TextLayout line(text, sans(14), oneLine);
  line.layout(80);
  EXPECT_EQ(line.lineCount(), 1);
  EXPECT_TRUE(line.isEllipsized());
}

TEST(Text, StyleControlsMeasure) {
  TextLayout base("WWWW", sans(20));
  base.layout();
  TextStyle spaced = sans(20);
  spaced.letterSpacing = 5;
  TextLayout wide("WWWW", spaced);
  wide.layout();
  EXPECT_NEAR(wide.width() - base.width(), 15, 1.5);  // 5 px between each of 4 characters
  TextStyle big = sans(40);
  TextLayout large("WWWW", big);
  large.layout();
  EXPECT_NEAR(large.width(), 2 * base.width(), 1.0);
  TextStyle tall = sans(20);
  tall.height = 2.0;
  TextLayout twoLines("a\nb", tall);
  twoLines.layout();
  EXPECT_NEAR(twoLines.height(), 80, 2);
  EXPECT_GT(base.maxIntrinsicWidth(), 0);
  // Merge keeps unset fields of the base.
  TextStyle over;
  over.fontWeight = 700;
  TextStyle merged = sans(20).merge(over);
  EXPECT_EQ(merged.fontSize, 20);
  EXPECT_EQ(merged.fontWeight, 700);
}

// A font handed over as bytes is copied to a temporary file that fontconfig
// reads for the rest of the run; a normal exit must take the copy away.
TEST(Text, AFontGivenAsBytesLeavesNoFileBehindAtExit) {
  std::ifstream in(kBold, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  char dirName[] = "/tmp/vorthune-font-exit-XXXXXX";
  ASSERT_NE(::mkdtemp(dirName), nullptr);
  const std::filesystem::path dir = dirName;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // the child inherits the parent's live objects
#endif
    ::setenv("TMPDIR", dir.c_str(), 1);
    if (std::string(g_get_tmp_dir()) != dir.string()) ::_exit(77);
    if (!FontRegistry::registerFontBytes(bytes, "ExitCleanupTest")) ::_exit(2);
    if (std::filesystem::is_empty(dir)) ::_exit(3);  // the copy is there while the run lasts
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  const bool empty = std::filesystem::is_empty(dir);
  std::filesystem::remove_all(dir);
  if (code == 77) GTEST_SKIP() << "the temp dir was read before the fork";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(empty) << "the temporary copy of the font outlived the process";
}

TEST(Text, RegisteredFamilyAndCleanFallback) {
  EXPECT_FALSE(FontRegistry::registerFontFile("/nonexistent/font.ttf", "Nothing"));
  EXPECT_FALSE(FontRegistry::hasFamily("DamageNumbersTest"));
  ASSERT_TRUE(FontRegistry::registerFontFile(kBold, "DamageNumbersTest"));
  EXPECT_TRUE(FontRegistry::hasFamily("DamageNumbersTest"));

  TextStyle reg = sans(30);
  reg.fontFamilies = {"DamageNumbersTest"};
  TextStyle bold = sans(30);
  bold.fontWeight = 700;
  TextStyle regular = sans(30);
  TextLayout a("12345", reg), b("12345", bold), c("12345", regular);
  a.layout(); b.layout(); c.layout();
  EXPECT_NEAR(a.width(), b.width(), 0.5);  // the registered file is the bold face
  EXPECT_GT(a.width(), c.width());

  // A missing family (with fallbacks that are missing too) still draws.
  TextStyle missing = sans(20);
  missing.fontFamilies = {"Ancient", "NotoSansXX"};
  TextLayout m("Hello", missing);
  m.layout();
  EXPECT_GT(m.width(), 20);
  EXPECT_GT(gfxtest::coveredPixels(render(m, 100, 40)), 50);
  // Broken UTF-8 is drawn with replacement characters instead of failing.
  TextLayout broken(std::string("ok\xff\xfe"), sans(14));
  broken.layout();
  EXPECT_GT(broken.width(), 0);
}

TEST(Text, GradientFillAndHitTesting) {
  TextStyle s = sans(30);
  Paint g;
  g.shader = Shader::linearGradient({0, 4}, {0, 40}, {0xFFFF0000, 0xFF0000FF});
  s.foreground = g;
  TextLayout t("IIII", s);
  t.layout();
  Image img = render(t, 120, 50);
  // Top of the glyphs is red, bottom blue.
  int topRed = 0, bottomBlue = 0;
  for (int x = 0; x < 120; ++x) {
    auto top = gfxtest::px(img, x, 12), bottom = gfxtest::px(img, x, 30);
    topRed += top.a > 200 && top.r > top.b;
    bottomBlue += bottom.a > 200 && bottom.b > bottom.r;
  }
  EXPECT_GT(topRed, 4);
  EXPECT_GT(bottomBlue, 4);
  EXPECT_EQ(t.byteOffsetForPosition({-5, 5}), 0);
  EXPECT_EQ(t.byteOffsetForPosition({1000, 5}), 4);
  EXPECT_GT(t.caretRect(2).left, t.caretRect(1).left);
}

}  // namespace

// A line laid out at the width it says it needs stays one line: a label
// sized to its text never wraps its last letter onto a line of its own.
TEST(Text, ALineLaidOutAtItsOwnWidthStaysOneLine) {
  struct Case {
    const char* family;
    int weight;
    double spacing;
  };
  const std::vector<Case> cases = {{"DejaVu Sans", 400, 0},  {"DejaVu Sans", 600, 0.3},
                                   {"DejaVu Serif", 400, 0}, {"DejaVu Serif", 600, 0.3},
                                   {"DejaVu Serif", 700, 1.0}, {"DejaVu Sans", 700, 2.0}};
  for (const Case& c : cases)
    for (const char* word : {"Hunter", "Warrior", "Mage", "Level 12"}) {
      TextStyle s = sans(11);
      s.fontFamilies = {c.family};
      s.fontWeight = c.weight;
      if (c.spacing) s.letterSpacing = c.spacing;
      TextLayout t(word, s);
      t.layout();
      const double need = std::ceil(t.maxIntrinsicWidth());
      t.layout(need);
      EXPECT_EQ(t.lineCount(), 1) << word << " in " << c.family << " " << c.weight << " spacing " << c.spacing
                                  << " at " << need;
      // A copy keeps the slack (a recorded picture copies every text it draws).
      TextLayout copy(t);
      copy.layout(need);
      EXPECT_EQ(copy.lineCount(), 1) << "a copy of " << word << " in " << c.family << " spacing " << c.spacing;
    }
}

// A text laid out without a width keeps its lines at a width that holds
// them; it must read and draw as a layout laid out at that width alone, and
// a narrower width after it must wrap as usual.
TEST(Text, LinesKeptAtAWidthThatHoldsThemMatchAFreshLayout) {
  struct Case {
    const char* text;
    ParagraphStyle para;
    double spacing;
  };
  ParagraphStyle plain, centred, rtl, cut, oneLine;
  centred.textAlign = TextAlign::center;
  rtl.textDirection = TextDirection::rtl;
  cut.maxLines = 2;
  cut.ellipsis = "\u2026";
  oneLine.softWrap = false;
  oneLine.ellipsis = "\u2026";
  const std::vector<Case> cases = {{"Hunter of the old roads", plain, 0},
                                   {"Two lines\nof text", plain, 0},
                                   {"Spaced out", plain, 1.5},
                                   {"Centred words", centred, 0},
                                   {"Right to left", rtl, 0},
                                   {"one\ntwo\nthree", cut, 0},
                                   {"A single line with an ellipsis", oneLine, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextStyle s = sans(13);
    if (c.spacing) s.letterSpacing = c.spacing;
    TextLayout kept(c.text, s, c.para);
    kept.layout();
    const double wide = std::ceil(kept.maxIntrinsicWidth()) + 40;
    kept.layout(wide);
    TextLayout fresh(c.text, s, c.para);
    fresh.layout(wide);
    EXPECT_EQ(kept.lineCount(), fresh.lineCount());
    EXPECT_DOUBLE_EQ(kept.height(), fresh.height());
    EXPECT_DOUBLE_EQ(kept.width(), fresh.width());
    EXPECT_DOUBLE_EQ(kept.longestLine(), fresh.longestLine());
    EXPECT_DOUBLE_EQ(kept.maxIntrinsicWidth(), fresh.maxIntrinsicWidth());
    EXPECT_EQ(kept.didExceedMaxLines(), fresh.didExceedMaxLines());
    const int w = int(wide) + 8, h = int(std::ceil(fresh.height())) + 8;
    EXPECT_TRUE(render(kept, w, h).toRgba() == render(fresh, w, h).toRgba()) << "drawn alike";
    // Narrower than the text: it wraps or cuts as a fresh one does.
    const double narrow = std::floor(fresh.maxIntrinsicWidth() / 2);
    kept.layout(narrow);
    TextLayout fresher(c.text, s, c.para);
    fresher.layout(narrow);
    EXPECT_EQ(kept.lineCount(), fresher.lineCount());
    EXPECT_DOUBLE_EQ(kept.height(), fresher.height());
    EXPECT_EQ(kept.isEllipsized(), fresher.isEllipsized());
  }
}

// Text a view showed before is taken back shaped and laid out when the same
// text in the same style is shown again, at the width it last had; laid out
// at another width it matches a fresh layout, and a live layout is never
// handed to a second one.
TEST(Text, TextShownAgainIsTakenBackAsItWasLaidOut) {
  const std::string words = "The third quest of the mainland, told once more at the gate";
  auto metrics = [](const TextLayout& t) {
    std::vector<std::pair<double, double>> out;
    for (const LineMetrics& m : t.lineMetrics()) out.emplace_back(m.width, m.top);
    return out;
  };
  TextStyle fresh = sans(11);
  fresh.color = Color(0xFF102030);  // never shown below: always laid out anew
  TextLayout narrowRef(words, fresh);
  narrowRef.layout(80);
  TextLayout wideRef(words, fresh);
  wideRef.layout(400);

  const TextStyle style = sans(11);
  uint64_t shown = 0;
  {
    TextLayout first(words, style);
    first.layout(80);
    shown = first.pictureId();
    EXPECT_EQ(metrics(first), metrics(narrowRef));
  }
  TextLayout again(words, style);
  EXPECT_EQ(again.pictureId(), shown) << "taken back laid out: nothing shaped again";
  EXPECT_DOUBLE_EQ(again.maxIntrinsicWidth(), wideRef.maxIntrinsicWidth());
  again.layout(80);
  EXPECT_EQ(again.pictureId(), shown);
  EXPECT_EQ(metrics(again), metrics(narrowRef));
  EXPECT_DOUBLE_EQ(again.height(), narrowRef.height());
  again.layout(40);
  EXPECT_NE(again.pictureId(), shown);
  again.layout(400);
  EXPECT_EQ(again.lineCount(), wideRef.lineCount());
  EXPECT_EQ(metrics(again), metrics(wideRef));

  // Held by a live layout, it is not handed to a second one; another
  // paragraph style or colour is another text.
  TextLayout other(words, style);
  EXPECT_NE(other.pictureId(), again.pictureId());
  EXPECT_EQ(metrics(other), metrics(wideRef)) << "a fresh one comes unwrapped";
  {
    TextLayout centred("Gate", style, ParagraphStyle{.textAlign = TextAlign::center});
    shown = centred.pictureId();
  }
  TextLayout left("Gate", style);
  EXPECT_NE(left.pictureId(), shown);

  // Once fonts or the language may have changed, nothing kept is reused.
  uint64_t before = 0;
  {
    TextLayout t("Gate", style);
    t.layout(60);
    before = t.pictureId();
  }
  FontRegistry::setDefaultLocale(FontRegistry::defaultLocale());
  TextLayout after("Gate", style);
  EXPECT_NE(after.pictureId(), before);
}

// Outlined text (a plain stroke foreground) is taken back like any other,
// but only by text with the very same outline: a kept layout paints with
// the foreground it was made for, so another width, colour or a shader must
// not take it, and what it paints matches a fresh layout.
TEST(Text, OutlinedTextIsTakenBackOnlyWithTheSameOutline) {
  const std::string digits = "37";
  auto outlined = [](Color c, double width) {
    TextStyle st = sans(16);
    st.foreground = Paint::stroke(c, width);
    st.foreground->strokeJoin = StrokeJoin::round;
    return st;
  };
  auto draw = [](const TextLayout& t) {
    Image img = gfxtest::solid(60, 40, Color(0xFF305070));
    Canvas cv(img);
    t.paint(cv, {4, 6});
    return img;
  };
  const TextStyle black = outlined(Color::black(), 3);
  uint64_t shown = 0;
  Image first;
  {
    TextLayout t(digits, black);
    shown = t.pictureId();
    first = draw(t);
  }
  TextStyle shaded = black;
  shaded.foreground->shader = Shader::linearGradient({0, 0}, {0, 20}, {Color(0xFFFF0000), Color(0xFF0000FF)});
  const struct {
    const char* name;
    TextStyle style;
  } others[] = {{"a wider outline", outlined(Color::black(), 4)},
                {"another colour", outlined(Color(0xFFFF0000), 3)},
                {"a shader", shaded},
                {"no outline", sans(16)}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.name);
    TextLayout t(digits, o.style);
    EXPECT_NE(t.pictureId(), shown);
  }
  TextLayout again(digits, black);
  EXPECT_EQ(again.pictureId(), shown) << "the same outline takes it back";
  EXPECT_TRUE(gfxtest::samePixels(draw(again), first));
  const TextLayout red(digits, outlined(Color(0xFFFF0000), 3));
  EXPECT_FALSE(gfxtest::samePixels(draw(red), first));
}

// A blurred shadow drawn again is composited from what the first draw kept:
// every redraw must match the same text drawn by a layout never drawn before,
// whatever moved between the two (offset, transform, clip, line breaks).
TEST(Text, AKeptShadowMatchesAFreshDrawOfTheSameText) {
  TextStyle style = sans(4);
  style.fontWeight = 600;
  style.shadows = std::vector<TextShadow>{{0xCC000000, {0.5, 0.5}, 1.0}, {0x80FF4020, {-1, 0}, 2.0}};
  ParagraphStyle para;
  para.textAlign = TextAlign::center;
  const std::string text = "Rat Warrens 1/4";
  struct Case {
    const char* name;
    Offset at;
    double scale;
    std::optional<Rect> clip;
    double width;
  };
  const Case cases[] = {
      {"first draw", {3, 9}, 3, std::nullopt, 60},
      {"the same again", {3, 9}, 3, std::nullopt, 60},
      {"a whole pixel on", {4, 9}, 3, std::nullopt, 60},
      {"a fraction on", {3.37, 9.2}, 3, std::nullopt, 60},
      {"another zoom", {3, 9}, 2, std::nullopt, 60},
      {"clipped through the shadow", {3, 9}, 3, Rect::fromLTWH(0, 0, 40, 25), 60},
      {"clipped again the same", {3, 9}, 3, Rect::fromLTWH(0, 0, 40, 25), 60},
      {"unclipped after", {3, 9}, 3, std::nullopt, 60},
      {"wrapped to two lines", {3, 9}, 3, std::nullopt, 20},
  };
  TextLayout kept(text, style, para);
  double laidOut = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](const TextLayout& t) {
      Image img = gfxtest::solid(220, 90, Color(0xFF305070));
      Canvas cv(img);
      cv.scale(c.scale);
      if (c.clip) cv.clipRect(*c.clip);
      t.paint(cv, c.at);
      return img;
    };
    if (c.width != laidOut) kept.layout(laidOut = c.width);
    TextLayout fresh(text, style, para);
    fresh.layout(c.width);
    const Image want = draw(fresh);
    const Image got = draw(kept);
    EXPECT_GT(gfxtest::maxDiff(want, gfxtest::solid(220, 90, Color(0xFF305070))), 0);
    EXPECT_TRUE(gfxtest::samePixels(got, want)) << "max diff " << gfxtest::maxDiff(got, want);
  }
}
