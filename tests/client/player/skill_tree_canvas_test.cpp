/*
 * Checks the skill tree's layout, node states, limb curves, glyphs and learn flash. Layout, states
 * and curves are compared as numbers worked out by hand; glyphs and flash are painted into small
 * transparent images whose pixels are read back. The layout and state tests share the tree from
 * `smallTree`, so changing a node there shifts the expected values in both. Each test builds its
 * own tree or image, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/ui/character/skill_glyphs.h"
#include "components/ui/character/skill_tree_canvas.h"
#include "platform/gfx/image.h"

namespace skill_tree_canvas_test {

using namespace vorthune;
namespace gfx = engine::gfx;

// No parents makes a node that hangs from nothing, and a `max` of nullopt one without a point
// limit. The title repeats the id.
SkillNode treeNode(std::string id, double x, double y, std::vector<std::string> parents = {},
                   std::optional<int64_t> max = 5, std::optional<std::string> branch = std::nullopt) {
  SkillNode n;
  n.id = std::move(id);
  n.title = n.id;
  n.x = x;
  n.y = y;
  n.hangsFrom = std::move(parents);
  n.maxPoints = max;
  n.branchId = std::move(branch);
  return n;
}

// A root, two exclusive branches of one node each and an unlimited node.
SkillTree smallTree() {
  // Only "a" and "b" are exclusive, so a point in a1 is enough to make b1 forsaken in the state
  // table below.
  std::vector<SkillBranch> branches{{"a", "A", "", 0xFF0000, true}, {"b", "B", "", 0x00FF00, true},
                                    {"c", "C", "", 0x0000FF, false}};
  // root at y 0 and free at y 40 set the span the layout numbers rest on. free has no parent, so
  // it can be open before any point is spent.
  std::vector<SkillNode> nodes{treeNode("root", 50, 0, {}, 3),       treeNode("a1", 20, 10, {"root"}, 2, "a"),
                               treeNode("b1", 80, 10, {"root"}, 2, "b"), treeNode("c1", 50, 20, {"root"}, std::nullopt, "c"),
                               treeNode("free", 0, 40, {}, 1)};
  return SkillTree(branches, "testClass", nodes, "Test");
}

TEST(SkillTreeCanvas, LayoutPlacesNodesBetweenItsMargins) {
  const SkillTree tree = smallTree();
  // Span 40 gives 40 x 5.2 + 166 = 374: a taller area keeps its height.
  struct Case {
    double areaHeight, contentHeight;
  };
  // 300 is too low for the tree and grows to 374, while 600 is kept and the nodes spread out. root
  // lands at 274 or 500, and free stays at 66 in both: a larger y in the tree is higher on screen.
  for (const Case c : {Case{300, 374}, Case{600, 600}}) {
    const SkillTreeLayout l(tree, {400, c.areaHeight});
    EXPECT_DOUBLE_EQ(l.size().height, c.contentHeight);
    EXPECT_DOUBLE_EQ(l.positionOf(*tree.node("root")).y, c.contentHeight - 100);
    EXPECT_DOUBLE_EQ(l.positionOf(*tree.node("free")).y, 66);
    EXPECT_DOUBLE_EQ(l.positionOf(*tree.node("free")).x, 40);
    // Side margins of 40 leave 320 of the 400 for x from 0 to 100, so b1 at 80 lands at 296.
    EXPECT_DOUBLE_EQ(l.positionOf(*tree.node("b1")).x, 0.8 * 320 + 40);
  }
  // All nodes at one height: span 1, every node 100 px above the bottom.
  const SkillTree flat({}, "flat", {treeNode("r", 0, 7), treeNode("s", 100, 7)}, "Flat");
  // A span of 1 needs only 5.2 + 166 = 171.2, so the area's 200 stands.
  const SkillTreeLayout fl(flat, {400, 200});
  EXPECT_DOUBLE_EQ(fl.size().height, 200);
  EXPECT_DOUBLE_EQ(fl.positionOf(*flat.node("r")).y, 100);
  EXPECT_DOUBLE_EQ(fl.positionOf(*flat.node("s")).x, 360);

  // A neighbour 60 px to the right and level crowds a side title; one far
  // above does not.
  const SkillTree pair({}, "pair", {treeNode("l", 40, 0), treeNode("r", 60, 0), treeNode("up", 60, 100)}, "Pair");
  // 300 usable pixels put l at 160 and r at 220. The span of 100 needs 686, more than the area's
  // 600, so r sits at y 586 and up at 66, far out of the way of either title.
  const SkillTreeLayout pl(pair, {380, 600});
  EXPECT_TRUE(pl.crowdedOnRight(*pair.node("l")));
  EXPECT_FALSE(pl.crowdedOnRight(*pair.node("r")));
  EXPECT_FALSE(pl.crowdedOnRight(*pair.node("up")));
}

TEST(SkillTreeCanvas, NodeStatesFollowPointsAndTheChosenPath) {
  const SkillTree tree = smallTree();
  using S = SkillNodeState;
  struct Case {
    const char* node;
    SkillPointMap points;
    int64_t available;
    SkillNodeState state;
  };
  // Without a point in root, a1 stays locked however many are available. For free, points to spend
  // decide between open and waiting. A node with points is learned when none are left to spend,
  // growing when some are, and complete at its maximum, as root is with 3 of 3. The forsaken path
  // outranks all that, even for b1 at 2 of 2.
  const Case cases[] = {
      {"a1", {}, 3, S::locked},
      {"free", {}, 3, S::open},
      {"free", {}, 0, S::waiting},
      {"a1", {{"root", 1}}, 2, S::open},
      {"root", {{"root", 1}}, 0, S::learned},
      {"root", {{"root", 1}}, 2, S::growing},
      {"root", {{"root", 3}}, 2, S::complete},
      {"c1", {{"root", 1}, {"c1", 900}}, 0, S::learned},  // no limit: never complete
      {"b1", {{"root", 1}, {"a1", 1}}, 2, S::forsaken},
      {"b1", {{"root", 1}, {"a1", 1}, {"b1", 2}}, 2, S::forsaken},  // maxed, but its path was not taken
      {"a1", {{"root", 1}, {"a1", 1}}, 2, S::growing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skillNodeState(tree, *tree.node(c.node), c.points, c.available), c.state) << c.node;
}

TEST(SkillTreeCanvas, LimbsBowAwayFromTheCentreLine) {
  // Point 0 comes from the move, point 1 is the curve's control point. `at` throws if the path
  // holds only the move.
  auto control = [](const gfx::Path& p) { return p.points().at(1); };
  // Two nodes at one place draw nothing: only the move.
  EXPECT_EQ(skillLimbPath(400, {10, 10}, {10.5, 10}).verbs().size(), 1u);
  // Left of the centre the limb bends left, on the line to the right.
  const gfx::Path left = skillLimbPath(400, {100, 300}, {100, 200});
  EXPECT_LT(control(left).x, 100);
  // The limb is 100 long, so its control point moves 16 to the left, to x 84.
  EXPECT_NEAR(control(left).x, 100 - 100 * 0.16, 1e-9);
  const gfx::Path centre = skillLimbPath(400, {200, 300}, {200, 200});
  EXPECT_NEAR(control(centre).x, 200 + 100 * 0.06, 1e-9);
  // Runs downwards while the two before run upwards, so the side of the bow has to come from x and
  // not from the drawing direction.
  const gfx::Path right = skillLimbPath(400, {300, 200}, {300, 300});
  EXPECT_GT(control(right).x, 300);
}

// Counts pixels more than half opaque, which leaves out faint antialiased edges.
int inkPixels(const gfx::Image& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y).alpha() > 128;
  return n;
}

// By default nothing is painted below, so `inkPixels` counts the glyph alone. With centre 24 and
// scale 20, glyph units from -1 to 1 cover pixels 4 to 44.
gfx::Image glyphImage(SkillIcon icon, gfx::Color below = gfx::Color(0)) {
  gfx::Image img = gfx::Image::create(48, 48);
  gfx::Canvas c(img);
  if (below.alpha()) c.drawRect({0, 0, 48, 48}, gfx::Paint::fill(below));
  const gfx::Matrix before = c.getTransform();
  paintSkillGlyph(c, {24, 24}, icon, gfx::Color(0xFFFFFFFF), 20);
  EXPECT_EQ(c.getTransform(), before) << int(icon);
  return img;
}

TEST(SkillTreeCanvas, EveryGlyphDrawsItsOwnShapeAndLeavesTheCanvasAsFound) {
  std::vector<std::vector<uint8_t>> seen;
  // Relies on the icons being numbered from 0 without gaps and on moon being the last; an icon
  // placed after it would not be tested.
  for (int i = 0; i <= int(SkillIcon::moon); ++i) {
    const gfx::Image img = glyphImage(SkillIcon(i));
    EXPECT_GT(inkPixels(img), 30) << "icon " << i;
    const auto rgba = img.toRgba();
    for (const auto& other : seen) EXPECT_NE(rgba, other) << "icon " << i << " repeats another";
    seen.push_back(rgba);
  }
  // Holes show what was painted below: the eye's iris ring, the spirit's
  // eyes, the skull's eye sockets and the moon's cut-out.
  const gfx::Color blue(0xFF0000FF);
  struct Hole {
    SkillIcon icon;
    double x, y;  // glyph units
  };
  for (const Hole h : {Hole{SkillIcon::eye, 0.25, 0}, Hole{SkillIcon::summon, -0.24, -0.2},
                       Hole{SkillIcon::skull, 0.28, -0.14}, Hole{SkillIcon::moon, 0.4, -0.2}}) {
    const gfx::Image img = glyphImage(h.icon, blue);
    // Glyph units become pixels: the moon's (0.4, -0.2) is pixel (32, 20). The exact blue is
    // expected, so even a faint tint over the hole fails.
    EXPECT_EQ(img.pixel(int(24 + h.x * 20), int(24 + h.y * 20)), blue) << int(h.icon);
  }
  // A scale of 0 leaves nothing.
  gfx::Image img = gfx::Image::create(16, 16);
  gfx::Canvas c(img);
  paintSkillGlyph(c, {8, 8}, SkillIcon::star, gfx::Color(0xFFFFFFFF), 0);
  EXPECT_EQ(inkPixels(img), 0);
}

TEST(SkillTreeCanvas, TheLearnFlashWidensAndFadesAway) {
  // Reads the alpha `radius` pixels to the right of the centre, on an image where only the flash
  // is painted.
  auto ringAt = [](double flash, double radius) {
    gfx::Image img = gfx::Image::create(120, 120);
    gfx::Canvas c(img);
    paintSkillLearnFlash(c, {60, 60}, 15, gfx::Color(0xFF3080FF), flash);
    return img.pixel(int(60 + radius), 60).alpha();
  };
  EXPECT_GT(ringAt(0, 19), 200);  // r + 4, full alpha
  EXPECT_EQ(ringAt(0, 40), 0);
  // The ring grows fast and then slows: at 0.3 it has covered 1 - 0.343 = 0.657 of its 26 pixels,
  // a radius of about 36. At 1 it would stand at 45, where the last check finds it faded out.
  EXPECT_GT(ringAt(0.3, 15 + 4 + 26 * (1 - std::pow(0.7, 3))), 0);
  EXPECT_EQ(ringAt(1, 19), 0);
  EXPECT_EQ(ringAt(1, 45), 0);
}

}  // namespace skill_tree_canvas_test
