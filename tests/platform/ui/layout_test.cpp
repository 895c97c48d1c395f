#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

V box(const std::string& k, double w = NAN, double h = NAN) { return keyed(k, make<ConstrainedBox>(Constraints::tightFor(w, h), nullptr)); }

struct LayoutCase {
  const char* name;
  Size screen;
  std::function<V()> view;
  std::vector<std::pair<std::string, Rect>> expected;
};

}  // namespace

TEST(Layout, ConstraintsGoDownAndSizesComeUp) {
  const std::vector<LayoutCase> cases = {
      {"flex 5 and 7 with a gap of 8 split the row", {1016, 100},
       [] {
         return row({expanded(box("five"), 5), expanded(box("seven"), 7)},
                    {.cross = CrossAxisAlignment::stretch, .gap = 8});
       },
       {{"five", Rect::fromLTWH(0, 0, 420, 100)}, {"seven", Rect::fromLTWH(428, 0, 588, 100)}}},
      {"a fixed child takes its size first, the flexible ones share the rest", {300, 50},
       [] { return row({box("fixed", 100, 20), expanded(box("rest")), expanded(box("rest2"))}); },
       {{"fixed", Rect::fromLTWH(0, 15, 100, 20)}, {"rest", Rect::fromLTWH(100, 25, 100, 0)},
        {"rest2", Rect::fromLTWH(200, 25, 100, 0)}}},
      {"column spaced between", {100, 300},
       [] {
         return column({box("top", 40, 50), box("bottom", 40, 50)},
                       {.main = MainAxisAlignment::spaceBetween, .cross = CrossAxisAlignment::start});
       },
       {{"top", Rect::fromLTWH(0, 0, 40, 50)}, {"bottom", Rect::fromLTWH(0, 250, 40, 50)}}},
      {"a column at most 560 wide is centred on a wide screen", {1280, 720},
       [] { return center(maxWidth(560, column({box("wide", kInfinity, 52)}, {.cross = CrossAxisAlignment::stretch, .size = MainAxisSize::min}))); },
       {{"wide", Rect::fromLTWH(360, 334, 560, 52)}}},
      {"and fills a narrow one", {400, 720},
       [] { return center(maxWidth(560, column({box("wide", kInfinity, 52)}, {.cross = CrossAxisAlignment::stretch, .size = MainAxisSize::min}))); },
       {{"wide", Rect::fromLTWH(0, 334, 400, 52)}}},
      {"wrap breaks into runs with spacing", {250, 200},
       [] {
         return align(Alignment::topLeft(), wrap({box("a", 100, 30), box("b", 100, 40), box("c", 100, 30)},
                                                 {.spacing = 10, .runSpacing = 5}));
       },
       {{"a", Rect::fromLTWH(0, 0, 100, 30)}, {"b", Rect::fromLTWH(110, 0, 100, 40)},
        {"c", Rect::fromLTWH(0, 45, 100, 30)}}},
      {"padding deflates the constraints and inflates the size", {200, 200},
       [] { return align(Alignment::topLeft(), padding(EdgeInsets::only(10, 20, 30, 40), box("in", 50, 50))); },
       {{"in", Rect::fromLTWH(10, 20, 50, 50)}}},
      {"stack places positioned children by their edges", {300, 200},
       [] {
         return stack({box("base", 300, 200), positioned({.right = 10, .bottom = 20, .width = 50, .height = 30}, box("corner")),
                       positioned(PositionedSpec::fill(5), box("fill"))});
       },
       {{"base", Rect::fromLTWH(0, 0, 300, 200)}, {"corner", Rect::fromLTWH(240, 150, 50, 30)},
        {"fill", Rect::fromLTWH(5, 5, 290, 190)}}},
      {"a grid of 4 columns with spacing", {410, 400},
       [] {
         std::vector<V> cells;
         for (int i = 0; i < 6; ++i) cells.push_back(box("cell" + std::to_string(i)));
         return align(Alignment::topLeft(), sizedBox(410, NAN, grid(cells, {.columns = 4, .mainSpacing = 6, .crossSpacing = 10})));
       },
       {{"cell0", Rect::fromLTWH(0, 0, 95, 95)}, {"cell3", Rect::fromLTWH(315, 0, 95, 95)},
        {"cell5", Rect::fromLTWH(105, 101, 95, 95)}}},
      {"aspect ratio from the width", {300, 400},
       [] { return align(Alignment::topLeft(), sizedBox(300, NAN, aspectRatio(1.5, box("r")))); },
       {{"r", Rect::fromLTWH(0, 0, 300, 200)}}},
      {"a layout builder sees the constraints it is given", {640, 480},
       [] {
         return layoutBuilder([](BuildContext&, const Constraints& c) {
           return c.maxWidth >= 600 ? box("wide-layout", 10, 10) : box("narrow-layout", 10, 10);
         });
       },
       {{"wide-layout", Rect::fromLTWH(0, 0, 640, 480)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tester t(c.screen);
    t.mount(c.view());
    for (const auto& [key, rect] : c.expected) {
      Rect got = t.rectOf(find::byKey(key));
      EXPECT_NEAR(got.left, rect.left, 0.01) << key;
      EXPECT_NEAR(got.top, rect.top, 0.01) << key;
      EXPECT_NEAR(got.width(), rect.width(), 0.01) << key;
      EXPECT_NEAR(got.height(), rect.height(), 0.01) << key;
    }
  }
}

TEST(Layout, ALayoutBuilderRebuildsWhenTheSpaceChanges) {
  Tester t({640, 480});
  auto v = layoutBuilder([](BuildContext&, const Constraints& c) {
    return c.maxWidth >= 600 ? keyed("wide", sizedBox(1, 1)) : keyed("narrow", sizedBox(1, 1));
  });
  t.mount(v);
  EXPECT_TRUE(t.exists(find::byKey("wide")));
  t.resize({500, 480});
  EXPECT_TRUE(t.exists(find::byKey("narrow")));
  EXPECT_FALSE(t.exists(find::byKey("wide")));
}

TEST(Layout, TextEllipsisAfterMaxLines) {
  Tester t({800, 600});
  const std::string longText =
      "The forge glows at night while the smiths hammer rune after rune into the blades of the hunters who "
      "come down from the hills";
  TextOptions two;
  two.maxLines = 2;
  two.overflow = TextOverflow::ellipsis;
  two.style.fontSize = 16;
  TextOptions free = two;
  free.maxLines.reset();
  t.mount(align(Alignment::topLeft(),
                sizedBox(200, NAN, column({keyed("cut", text(longText, two)), keyed("whole", text(longText, free))},
                                          {.cross = CrossAxisAlignment::start}))));
  auto* cut = dynamic_cast<RenderParagraph*>(t.find(find::byKey("cut")).renderBox());
  auto* whole = dynamic_cast<RenderParagraph*>(t.find(find::byKey("whole")).renderBox());
  ASSERT_TRUE(cut && whole);
  EXPECT_EQ(cut->lineCount(), 2);
  EXPECT_TRUE(cut->didOverflow());
  EXPECT_GT(whole->lineCount(), 2);
  EXPECT_FALSE(whole->didOverflow());
  EXPECT_LE(cut->size().width, 200);
  EXPECT_LT(cut->size().height, whole->size().height);
  // Short text takes only the width it needs.
  t.mount(align(Alignment::topLeft(), keyed("short", text("Hi", two))));
  EXPECT_LT(t.rectOf(find::byKey("short")).width(), 40);
}

TEST(Layout, HitsFollowTransformsAndSkipOffstage) {
  Tester t({400, 400});
  int taps = 0;
  auto target = onTap(sizedBox(100, 100, coloredBox(0xFFFF0000)), [&] { ++taps; });
  t.mount(align(Alignment::topLeft(), padding(EdgeInsets::only(100, 100), scale(2, target))));
  // Scaled about its centre (150,150): it now covers 50..250.
  t.tapAt({60, 60});
  t.pump(engine::milliseconds(400));
  EXPECT_EQ(taps, 1);
  t.tapAt({260, 260});
  t.pump(engine::milliseconds(400));
  EXPECT_EQ(taps, 1);
  t.mount(offstage(true, target));
  t.tapAt({50, 50});
  EXPECT_EQ(taps, 1);
}

namespace {

// A box of one grey per index that counts how often it is painted.
V countedPaint(std::vector<int>& painted, int i, Size size) {
  return customPaint(
      [&painted, i](engine::gfx::Canvas& c, Size s) {
        ++painted[size_t(i)];
        engine::gfx::Paint p;
        p.color = Color(0xFF000000u | uint32_t(0x10101 * (i * 3 % 200 + 40)));
        c.drawRect(Rect::fromLTWH(0, 0, s.width, s.height), p);
      },
      size);
}

// The indices painted since the last call.
std::vector<int> takePainted(std::vector<int>& painted) {
  std::vector<int> out;
  for (size_t i = 0; i < painted.size(); ++i)
    if (painted[i]) out.push_back(int(i));
  std::fill(painted.begin(), painted.end(), 0);
  return out;
}

// What the screen shows is what a fresh paint of the whole tree gives.
void expectFrameAsFreshPaint(Tester& t, int width, int height) {
  const engine::gfx::Image frame = t.frameImage();
  const engine::gfx::Image fresh = t.renderImage();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(frame.premultipliedPixel(x, y), fresh.premultipliedPixel(x, y)) << x << "," << y;
}

}  // namespace

// A long grid in a scroll view paints the cells that reach the viewport,
// not all of them; scrolled, the others paint, and the pixels match a
// fresh render of the whole tree either way.
namespace {

// A column's worth of counted boxes, one per entry of `painted`.
std::vector<V> countingCells(std::vector<int>& painted, Size size) {
  std::vector<V> cells;
  for (int i = 0; i < int(painted.size()); ++i) cells.push_back(countedPaint(painted, i, size));
  return cells;
}

}  // namespace

TEST(GridPaint, PaintsOnlyTheCellsThatReachTheClip) {
  std::vector<int> painted(100, 0);
  std::vector<V> cells = countingCells(painted, Size{40, 40});
  GridOptions g;
  g.columns = 2;
  g.mainAxisExtent = 40;
  ScrollController scroll;
  Tester t({80, 120});
  t.mount(scrollView(grid(std::move(cells), g), &scroll));
  t.pump();
  // Three rows show; the reach of a cell (one cell more on every side) adds a row.
  EXPECT_EQ(takePainted(painted), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  scroll.jumpTo(scroll.maxExtent());
  t.pump();
  std::vector<int> last = takePainted(painted);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back(), 99);
  EXPECT_GE(last.front(), 90);
  expectFrameAsFreshPaint(t, 80, 120);
}

// Cards of different heights in a scrolled column: each paints only while
// its reach meets the view, and what the frame shows is the whole picture.
TEST(PaintNearClip, PaintsOnlyTheCardsThatReachTheView) {
  std::vector<int> painted(60, 0);
  std::vector<V> cards;
  for (int i = 0; i < 60; ++i) cards.push_back(paintNearClip(countedPaint(painted, i, Size{80, double(20 + i % 3 * 10)})));
  ScrollController scroll;
  Tester t({80, 100});
  t.mount(scrollView(column(std::move(cards), {MainAxisAlignment::start, CrossAxisAlignment::stretch}), &scroll));
  t.pump();
  // Heights 20, 30, 40 from the top: cards 0 to 3 show (110 px) and card 4
  // starts within the 32 px a card may overhang.
  EXPECT_EQ(takePainted(painted), (std::vector<int>{0, 1, 2, 3, 4}));
  scroll.jumpTo(scroll.maxExtent());
  t.pump();
  const std::vector<int> last = takePainted(painted);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back(), 59);
  EXPECT_GE(last.front(), 50);
  expectFrameAsFreshPaint(t, 80, 100);
}

// A faded box keeps what overhangs it: its layer covers the shadow.
TEST(OpacityPaint, AFadedBoxKeepsItsOverhangingShadow) {
  BoxDecoration d;
  d.color = Color(0xFFFFFFFF);
  d.shadows = {BoxShadow{Color(0xFFFF0000), {0, 0}, 0, 12}};
  Tester t({120, 120});
  t.mount(center(opacity(0.5, sizedBox(40, 40, decoratedBox(d)))));
  t.pump();
  const engine::gfx::Image img = t.renderImage();
  // 10 px outside the 40 x 40 box at (40, 40): the spread shadow, faded.
  const uint32_t shadow = img.premultipliedPixel(35, 60);
  EXPECT_GT((shadow >> 16) & 0xFF, 0x40u) << std::hex << shadow;
  EXPECT_EQ(img.premultipliedPixel(5, 60), img.premultipliedPixel(1, 1)) << "nothing beyond the shadow";
}

// A long column in a scroll view paints the rows that reach the viewport;
// scrolled to its end, the last ones, and the frame matches a fresh render.
TEST(FlexPaint, AColumnPaintsOnlyTheRowsThatReachTheClip) {
  std::vector<int> painted(100, 0);
  ScrollController scroll;
  Tester t({20, 60});
  t.mount(scrollView(column(countingCells(painted, Size{20, 20})), &scroll));
  t.pump();
  auto paintedRows = [&] { return takePainted(painted); };
  // Three rows show; a row's reach (32 px on every side) adds two more.
  EXPECT_EQ(paintedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  scroll.jumpTo(scroll.maxExtent());
  t.pump();
  const std::vector<int> last = paintedRows();
  EXPECT_EQ(last, (std::vector<int>{95, 96, 97, 98, 99}));
  const engine::gfx::Image frame = t.frameImage();
  const engine::gfx::Image fresh = t.renderImage();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(frame.premultipliedPixel(x, y), fresh.premultipliedPixel(x, y)) << x << "," << y;
}

// A frame painted in parts clips to its damage's areas: a row whose two end
// boxes change paints the children whose reach meets either end, not the
// ones between that the areas' bounds would take in, and shows what a fresh
// paint of the whole tree shows.
TEST(FlexPaint, AFramePaintedInPartsPaintsOnlyTheChildrenNearItsAreas) {
  std::vector<int> painted(12, 0);
  std::vector<int> shade(12, 0);
  ChangeNotifier ends;
  std::vector<V> boxes;
  for (int i = 0; i < 12; ++i) {
    auto p = std::make_shared<FunctionPainter>([&painted, &shade, i](engine::gfx::Canvas& c, Size s) {
      ++painted[size_t(i)];
      engine::gfx::Paint fill;
      fill.color = Color(0xFF000000u | uint32_t(0x10101 * (i * 9 + 40 + shade[size_t(i)])));
      c.drawRect(Rect::fromLTWH(0, 0, s.width, s.height), fill);
    });
    if (i == 0 || i == 11) p->repaint = &ends;
    boxes.push_back(make<CustomPaint>(p, Size{20, 20}));
  }
  Tester t({240, 20});
  t.mount(row(std::move(boxes)));
  t.pump();
  std::fill(painted.begin(), painted.end(), 0);
  shade[0] = shade[11] = 30;
  ends.notifyListeners();
  t.pump();
  // A 20 px box reaches 32 px past itself: boxes 0 to 2 meet the first
  // end's area, 9 to 11 the last one's.
  EXPECT_EQ(takePainted(painted), (std::vector<int>{0, 1, 2, 9, 10, 11}));
  expectFrameAsFreshPaint(t, 240, 20);
}

// An opaque box draws its blurred shadow only around itself; the pixels are
// those of the whole shadow drawn under the box, at any scale, offset,
// corner radius and shadow offset.
TEST(ShadowPaint, AnOpaqueBoxsShadowMatchesTheWholeShadowDrawnUnderIt) {
  struct Case {
    double scale, x, y, radius;
    BoxShadow shadow;
    bool gradient = false;
  };
  const Case cases[] = {
      {1, 40, 40, 0, {Color(0x80000000), {0, 0}, 12, 0}},
      {1, 40.5, 39.25, 12, {Color(0x99102030), {0, 6}, 16, 2}},
      {1.5, 20, 24, 8, {Color(0x66000000), {3, -2}, 10, 0}},
      {0.6, 60, 50, 20, {Color(0xCC400000), {0, 4}, 24, 1}},
      {1, 30, 30, 14, {Color(0x66D4A84B), {0, 0}, 24, 1}, true},
  };
  for (const Case& c : cases) {
    BoxDecoration d;
    d.color = Color(0xFF2A2018);
    if (c.gradient) {
      d.color.reset();
      d.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(), {Color(0xFF2A2019), Color(0xFF15100C)});
    }
    d.borderRadius = c.radius;
    d.shadows = {c.shadow};
    const Rect box = Rect::fromLTWH(c.x, c.y, 90, 70);
    auto draw = [&](bool whole) {
      engine::gfx::Image img = engine::gfx::Image::create(200, 180);
      engine::gfx::Canvas canvas(img);
      canvas.drawColor(Color(0xFF3060A0));
      canvas.scale(c.scale);
      if (!whole) {
        d.paint(canvas, box);
        return img;
      }
      engine::gfx::Paint s = engine::gfx::Paint::fill(c.shadow.color);
      s.maskFilter = engine::gfx::MaskFilter::blur(engine::gfx::blurRadiusToSigma(c.shadow.blurRadius));
      const double k = c.shadow.spreadRadius;
      const Rect sr{box.left + c.shadow.offset.x - k, box.top + c.shadow.offset.y - k, box.right + c.shadow.offset.x + k,
                    box.bottom + c.shadow.offset.y + k};
      canvas.drawRRect(engine::gfx::RRect::fromRectXY(sr, c.radius, c.radius), s);
      engine::gfx::Paint fill = engine::gfx::Paint::fill(d.color.value_or(Color::black()));
      if (d.gradient) fill.shader = d.gradient->shader(box);
      if (c.radius > 0)
        canvas.drawRRect(engine::gfx::RRect::fromRectXY(box, c.radius, c.radius), fill);
      else
        canvas.drawRect(box, fill);
      return img;
    };
    const engine::gfx::Image banded = draw(false), whole = draw(true);
    int differ = 0;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 200; ++x) differ += banded.premultipliedPixel(x, y) != whole.premultipliedPixel(x, y);
    EXPECT_EQ(differ, 0) << "scale " << c.scale << " radius " << c.radius;
    // The shadow shows: below the box, darker than the backdrop.
    const int below = int(std::min(179.0, (box.bottom + c.shadow.offset.y + 4) * c.scale));
    const int mid = int((box.left + 45) * c.scale);
    EXPECT_NE(banded.premultipliedPixel(mid, below), banded.premultipliedPixel(1, 1)) << "scale " << c.scale;
  }
}

// A painter that draws a laid-out text or icon where its box would stand
// draws the same pixels as that box: at a fraction of a pixel, with the
// fonts pinned or not, for a text that wraps nowhere and an icon glyph
// centred in (and cut to) its square.
TEST(LaidOutTextPaint, DrawsAsTheBoxItStandsFor) {
  const Offset at{10.4, 7.7};
  TextStyle badge;
  badge.fontSize = 10;
  badge.fontWeight = 700;
  badge.color = Color(0xFFFFD98A);
  struct Case {
    const char* name;
    bool pinned;
    V box;
    std::function<void(engine::gfx::Canvas&)> paint;
  };
  const std::vector<Case> cases{
      {"a badge", false, text("+12", badge),
       [&](engine::gfx::Canvas& c) {
         TextOptions o;
         o.style = badge;
         c.drawText(*laidOutText("+12", DefaultTextStyle::fallback().merge(badge), o).layout, at);
       }},
      {"a badge in pinned fonts", true, text("37", badge),
       [&](engine::gfx::Canvas& c) {
         TextOptions o;
         o.style = badge;
         c.drawText(*laidOutText("37", DefaultTextStyle::fallback().merge(badge), o).layout, at);
       }},
      {"an icon", false, icon("flame", 14, Color(0xFFFF8A3D)),
       [&](engine::gfx::Canvas& c) {
         paintLaidOutIcon(c, laidOutIcon(iconNamed("flame"), 14, Color(0xFFFF8A3D)), at, 14);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pinTextFonts(k.pinned ? std::vector<std::string>{"DejaVu Sans Mono"} : std::vector<std::string>{});
    Tester t({60, 40});
    t.mount(stack({positioned({.left = at.x, .top = at.y}, k.box)}));
    t.pump();
    const engine::gfx::Image boxes = t.renderImage();
    t.mount(customPaint([&](engine::gfx::Canvas& c, Size) { k.paint(c); }, {60, 40}));
    t.pump();
    const engine::gfx::Image painted = t.renderImage();
    int differ = 0, inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        differ += boxes.pixel(x, y).value != painted.pixel(x, y).value;
        inked += boxes.pixel(x, y).value != boxes.pixel(0, 0).value;
      }
    EXPECT_GT(inked, 0) << "something is drawn";
    EXPECT_EQ(differ, 0);
  }
  pinTextFonts({});
}
