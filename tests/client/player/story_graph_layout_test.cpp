// Where the story graph puts its discs for a width, what it draws for each
// quest state, and the graph view's targets and headers laid over it.
#include <gtest/gtest.h>

#include <cmath>

#include "components/ui/character/character_story_tab.h"
#include "components/ui/character/story_graph_canvas.h"
#include "audio/game_sfx.h"
#include "client/player/story_tab_recorder.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"

namespace story_graph_layout_test {

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace ui = engine::ui;

StoryNode quest(const std::string& id, const std::string& key, int64_t order,
                StoryNodeStatus s = StoryNodeStatus::available) {
  StoryNode n;
  n.id = id;
  n.key = key;
  n.order = order;
  n.status = s;
  n.title = s == StoryNodeStatus::undiscovered ? "?" : "Quest " + id;
  return n;
}

StoryPath path(const std::string& id, int64_t nodes, StoryNodeStatus s = StoryNodeStatus::available) {
  StoryPath p{id, id, {}, id == "mainland"};
  for (int64_t i = 0; i < nodes; ++i) p.nodes.push_back(quest(id + std::to_string(i), id, i, s));
  return p;
}

// Three land paths of `counts` nodes, no crossing, an ending of `central` nodes.
StoryGraph threeLands(std::array<int64_t, 3> counts, int64_t central = 2) {
  StoryGraph g;
  g.landPaths = {path("mainland", counts[0]), path("niflheim", counts[1]), path("kemet", counts[2])};
  for (int64_t i = 0; i < central; ++i) g.central.nodes.push_back(quest("v" + std::to_string(i), "vyre", i));
  if (central) g.central.nodes.back().isFinal = true;
  return g;
}

TEST(StoryGraphLayout, ColumnsAndWiggleFollowTheWidth) {
  struct Case {
    double width, columnWidth;
    bool wide;
    double amplitude, centralX;
  };
  const Case cases[] = {
      {470, 150, true, 9, 235},                 // three columns at 0, 160, 320
      {300, (300 - 20) / 3.0, false, 16, 120},  // narrow: the central path sits 30 left of the middle
      {120, (120 - 20) / 3.0, false, (120 - 20) / 6.0 - 18, 30},
  };
  for (const Case& c : cases) {
    const auto l = StoryGraphLayout::compute(threeLands({3, 3, 3}), c.width);
    ASSERT_EQ(l->columns.size(), 3u) << c.width;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(l->columns[i].width, c.columnWidth, 1e-9) << c.width;
      EXPECT_NEAR(l->columns[i].left, double(i) * (c.columnWidth + 10), 1e-9) << c.width;
    }
    EXPECT_EQ(l->wide, c.wide) << c.width;
    EXPECT_NEAR(l->amplitude, c.amplitude, 1e-9) << c.width;
    EXPECT_NEAR(l->size.width, c.width, 1e-9);
    EXPECT_NEAR(l->positionOf("v0")->x, c.centralX, 1e-9) << c.width;
  }
  // Wide: a node sits 25 into its column, swung by sin(order x 0.85 + column x 1.7) x 9.
  const auto wide = StoryGraphLayout::compute(threeLands({3, 3, 3}), 470);
  EXPECT_NEAR(wide->positionOf("niflheim2")->x, 160 + 25 + std::sin(2 * 0.85 + 1.7) * 9, 1e-9);
  const auto narrow = StoryGraphLayout::compute(threeLands({3, 3, 3}), 300);
  EXPECT_NEAR(narrow->positionOf("kemet1")->x, 2 * (280 / 3.0 + 10) + 280 / 6.0 + std::sin(0.85 + 3.4) * 16, 1e-9);
}

TEST(StoryGraphLayout, ShorterPathsSpreadOverTheTallestAndTheEndingSitsLower) {
  // 2 nodes beside 4: the segment is 4 x 44 = 176 high for both.
  const auto l = StoryGraphLayout::compute(threeLands({2, 4, 0}), 470);
  const double top = 10;
  EXPECT_NEAR(l->positionOf("mainland0")->y - top, 44, 1e-9);
  EXPECT_NEAR(l->positionOf("mainland1")->y - top, 132, 1e-9);
  const double four[] = {22, 66, 110, 154};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(l->positionOf("niflheim" + std::to_string(i))->y - top, four[i], 1e-9);
  // No crossing: the central path starts 70 below the tallest column; the
  // final node has 24 more above it than the 48 between central nodes.
  const double v0 = top + 176 + 70;
  EXPECT_NEAR(l->positionOf("v0")->y, v0, 1e-9);
  EXPECT_NEAR(l->positionOf("v1")->y, v0 + 48 + 24, 1e-9);
  EXPECT_NEAR(l->size.height, v0 + 48 + 24 + 48 + 24, 1e-9);
}

TEST(StoryGraphLayout, CrossingsCutThePathsAndEmptyGraphsStillPlaceTheEnding) {
  StoryGraph g = threeLands({3, 2, 0}, 1);
  StoryCrossing c;
  c.node = quest("x", StoryGraph::kCrossingKey, 0);
  c.before = {{"mainland", 1}, {"niflheim", 2}};  // kemet: none
  g.crossings.push_back(c);
  const auto l = StoryGraphLayout::compute(g, 470);
  // Segment 0: mainland 1 node, niflheim 2 -> 88 high.
  EXPECT_NEAR(l->positionOf("mainland0")->y, 10 + 44, 1e-9);
  EXPECT_NEAR(l->positionOf("niflheim1")->y, 10 + 66, 1e-9);
  const double crossingY = 10 + 88 + 70;
  EXPECT_NEAR(l->positionOf("x")->x, 235, 1e-9);
  EXPECT_NEAR(l->positionOf("x")->y, crossingY, 1e-9);
  // Segment 1: mainland's last two nodes; niflheim has none left.
  EXPECT_NEAR(l->positionOf("mainland1")->y, crossingY + 70 + 22, 1e-9);
  EXPECT_NEAR(l->positionOf("mainland2")->y, crossingY + 70 + 66, 1e-9);

  StoryGraph bare;
  bare.central.nodes = {quest("end", "vyre", 0)};
  bare.central.nodes[0].isFinal = true;
  const auto b = StoryGraphLayout::compute(bare, 400);
  ASSERT_EQ(b->columns.size(), 1u);
  EXPECT_NEAR(b->columns[0].width, 400, 1e-9);
  EXPECT_NEAR(b->positionOf("end")->y, 10 + 70 + 24, 1e-9);
}

TEST(StoryGraphLayout, RadiiAndLabelOffsets) {
  StoryNode plain = quest("a", "mainland", 0), crossing = quest("b", StoryGraph::kCrossingKey, 0),
            ending = quest("c", "vyre", 0);
  ending.isFinal = true;
  EXPECT_EQ(StoryGraphLayout::radiusOf(ending), 24);
  EXPECT_EQ(StoryGraphLayout::radiusOf(crossing), 15);
  EXPECT_EQ(StoryGraphLayout::radiusOf(plain), 12);
  EXPECT_EQ(StoryGraphLayout::labelOffset(ending), 32);
  EXPECT_EQ(StoryGraphLayout::labelOffset(crossing), 23);
  EXPECT_EQ(StoryGraphLayout::labelOffset(plain), 20);
}

engine::gfx::Image painted(const StoryGraph& g, const StoryGraphLayout& l, std::optional<std::string> selected = {}) {
  engine::gfx::Image img = engine::gfx::Image::create(int(l.size.width), int(std::ceil(l.size.height)));
  engine::gfx::Canvas c(img);
  paintStoryGraph(c, g, l, selected);
  return img;
}

TEST(StoryGraphPainter, DiscsTellTheStateAndLitLinksRunFromFinishedQuests) {
  StoryGraph g = threeLands({2, 0, 0}, 1);
  g.landPaths[0].nodes[0].status = StoryNodeStatus::done;
  g.landPaths[0].nodes[1].status = StoryNodeStatus::ready;
  const auto l = StoryGraphLayout::compute(g, 470);
  const engine::gfx::Image img = painted(g, *l);
  const auto at = [&](const std::string& id, double dx = 0, double dy = 0) {
    const auto p = *l->positionOf(id);
    return img.pixel(int(p.x + dx), int(p.y + dy)).value;
  };
  // A finished quest is filled in its path's colour (off the tick), a ready
  // one pale yellow (off the "!").
  EXPECT_EQ(at("mainland0", -6, -6), 0xFFE5813Fu);
  EXPECT_EQ(at("mainland1", -7, 4), 0xFFF4E38Au);
  // The link out of the finished quest is lit in the path colour half way.
  const auto a = *l->positionOf("mainland0"), b = *l->positionOf("mainland1");
  const engine::gfx::Color mid = img.pixel(int(std::floor((a.x + b.x) / 2)), int(std::floor((a.y + b.y) / 2)));
  EXPECT_GT(mid.red(), 0xC0) << "lit in the mainland orange";
  g.landPaths[0].nodes[0].status = StoryNodeStatus::active;
  const engine::gfx::Image unlit = painted(g, *l);
  EXPECT_LT(unlit.pixel(int(std::floor((a.x + b.x) / 2)), int(std::floor((a.y + b.y) / 2))).red(), 0x60)
      << "a link out of an unfinished quest is the dim brown";

  // The selected quest gets the pale ring 3.5 outside its disc.
  const engine::gfx::Image ringed = painted(g, *l, std::string("mainland1"));
  const auto p = *l->positionOf("mainland1");
  EXPECT_NE(ringed.pixel(int(p.x), int(std::round(p.y - 12 - 3.5))), img.pixel(int(p.x), int(std::round(p.y - 12 - 3.5))));
}

TEST(StoryGraphPainter, RepaintsUnlessGraphLayoutAndSelectionAreTheSame) {
  auto g = std::make_shared<const StoryGraph>(threeLands({2, 2, 2}));
  auto l = StoryGraphLayout::compute(*g, 470);
  const StoryGraphPainter old(g, l, std::string("a"));
  EXPECT_FALSE(StoryGraphPainter(g, l, std::string("a")).shouldRepaint(old));
  EXPECT_TRUE(StoryGraphPainter(g, l, std::string("b")).shouldRepaint(old));
  EXPECT_TRUE(StoryGraphPainter(g, StoryGraphLayout::compute(*g, 470), std::string("a")).shouldRepaint(old))
      << "a new layout object repaints even with equal positions";
}

TEST(StoryGraphView, NarrowPanelsLabelOnlyCrossingsAndTheCentralPath) {
  struct Case {
    double width;
    bool landLabels;
    double headerHeight;
  };
  // The graph is the panel's width less 28: 498 wide, 272 narrow.
  for (const Case c : {Case{526, true, 32}, Case{300, false, 46}}) {
    StoryGraph g = threeLands({2, 2, 2}, 1);
    StoryCrossing x;
    x.node = quest("x", StoryGraph::kCrossingKey, 0);
    x.before = {{"mainland", 1}, {"niflheim", 1}, {"kemet", 1}};
    g.crossings.push_back(x);
    Tester t({c.width, 700});
    t.mount(ui::make<CharacterStoryTab>(storyOf(g)));
    EXPECT_EQ(t.exists(find::byKey("story-label-mainland0")), c.landLabels) << c.width;
    EXPECT_TRUE(t.exists(find::byKey("story-label-x"))) << c.width;
    EXPECT_TRUE(t.exists(find::byKey("story-label-v0"))) << c.width;
    EXPECT_TRUE(t.exists(find::byKey("story-node-mainland0"))) << "a bare disc still takes taps";
    EXPECT_NEAR(t.rectOf(find::byKey("story-path-kemet")).height(), c.headerHeight, 0.5) << c.width;
    // The gate label's top is 38 above the first central disc.
    EXPECT_NEAR(t.rectOf(find::byKey("story-gate-label")).top, t.rectOf(find::byKey("story-node-v0")).top + 28 - 38, 0.5);
  }
}

TEST(StoryGraphView, ATapMovesTheRingAndTheCardWithoutScrolling) {
  StoryGraph g = threeLands({6, 6, 6}, 2);
  g.landPaths[0].nodes[5].status = StoryNodeStatus::active;
  Tester t({526, 420});
  t.mount(ui::make<CharacterStoryTab>(storyOf(g)));
  const int64_t soundsBefore = GameSfx::uiSoundCount();
  t.pump();
  t.pump();
  // The current quest (mainland5, low in the graph) was scrolled into view.
  const double before = t.rectOf(find::byKey("story-node-mainland5")).top;
  EXPECT_LT(before, 420) << "the selection was brought into view";
  EXPECT_EQ(t.textOf(find::byKey("story-node-title")), "Quest mainland5");
  t.tap(find::byKey("story-node-mainland4"));
  t.pump();
  EXPECT_EQ(GameSfx::uiSoundCount() - soundsBefore, 1);  // the tab sound
  EXPECT_EQ(t.textOf(find::byKey("story-node-title")), "Quest mainland4");
  EXPECT_EQ(t.rectOf(find::byKey("story-node-mainland5")).top, before) << "a tap does not scroll";
}

}  // namespace story_graph_layout_test
