#pragma once
// The painted skill tree of the Skills tab: where each node sits in the
// scrolling area, the state a node shows for the character's points, and the
// drawing of the tree (background, halos, dust, limbs, labels and nodes) at
// a moment of the tab's 3.6 s clock. What stands still between ticks is drawn
// once and kept; what moves with the clock (the dust, the turning rings, the
// sparks and marching dashes on limbs, the pulsing nodes) is gathered once
// and drawn each tick.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"
#include "sim/progression/skill_tree.h"

namespace vorthune {

enum class SkillNodeState { locked, waiting, open, learned, growing, complete, forsaken };

// The node's own colour, else its branch's, else the trunk's gold; opaque.
engine::gfx::Color skillNodeColor(const SkillTree& tree, const SkillNode& node);
SkillNodeState skillNodeState(const SkillTree& tree, const SkillNode& node, const SkillPointMap& points,
                              int64_t available);
// 21 core, 15 minor, 19 notable, 25 keystone.
double skillNodeRadius(SkillNodeKind kind);
// Hexagon (core), circle (minor), diamond (notable), serrated disc (keystone).
engine::gfx::Path skillNodeShape(SkillNodeKind kind, engine::gfx::Offset center, double radius);
// The quadratic limb from parent to child, bowing away from the centre line
// of a content `width` wide (to the right near it); empty below 1 px.
engine::gfx::Path skillLimbPath(double width, engine::gfx::Offset from, engine::gfx::Offset to);

class SkillTreeLayout {
 public:
  SkillTreeLayout(const SkillTree& tree, engine::gfx::Size area);
  const SkillTree& tree() const { return *_tree; }
  // Width of the area; height at least the area's, more when the tree is tall.
  engine::gfx::Size size() const { return _size; }
  // The node's centre in content coordinates: 40 px side margins, the lowest
  // node 100 px above the bottom, the highest 66 px below the top.
  engine::gfx::Offset positionOf(const SkillNode& node) const;
  // Another node close on the right, where a side title would collide.
  bool crowdedOnRight(const SkillNode& node) const;

 private:
  const SkillTree* _tree;
  engine::gfx::Size _size;
  double _minY = 0, _spanY = 1;
};

// Which of the tree's parts a paint draws: all of it, the parts that stand
// still between the clock's ticks, or (SkillTreeMotion) those that move.
enum class SkillTreeLayer { whole, still };

struct SkillTreeScene {
  const SkillTreeLayout& layout;
  const SkillPointMap& points;
  int64_t available = 0;
  const std::string* selectedId = nullptr;
  // The tab's clock, 0 to 1 over 3.6 s.
  double life = 0;
  SkillTreeLayer layer = SkillTreeLayer::whole;
};

// Everything but the learn flash, on a canvas of the layout's size.
void paintSkillTree(engine::gfx::Canvas& canvas, const SkillTreeScene& scene);
// The 90 motes, fixed for a tree, each twinkling once a clock cycle.
void paintSkillDust(engine::gfx::Canvas& canvas, const SkillTree& tree, engine::gfx::Size size, double life);

// A node's points badge and title, laid out once for its state and points.
struct SkillNodeTexts {
  SkillNodeTexts(const SkillTreeLayout& layout, const SkillNode& node, SkillNodeState state, int64_t held);
  std::optional<engine::gfx::TextLayout> badge;
  std::optional<engine::gfx::TextLayout> title;
  engine::gfx::Offset titleAt;
};
// A node whose look moves with the clock: an open or growing node pulses,
// an unlimited node's ring and the selection ring turn.
bool skillNodeMoves(const SkillNode& node, SkillNodeState state, bool selected);
void paintSkillNode(engine::gfx::Canvas& canvas, const SkillTreeLayout& layout, const SkillNode& node,
                    SkillNodeState state, bool selected, double life, const SkillNodeTexts& texts);

// What of a tree moves with the clock, gathered for one state of the points,
// the selection and the size, so that a tick only draws: the dust, the
// root's ring, the sparks of lit limbs, the marching dashes of live ones
// (the parts under the two nodes' bodies left out, as the nodes cover
// them), and the moving nodes whole. The still layer leaves out the
// marching limbs and the moving nodes.
class SkillTreeMotion {
 public:
  static constexpr int kMotes = 90;
  explicit SkillTreeMotion(const SkillTreeScene& scene);
  void paint(engine::gfx::Canvas& canvas, double life) const;
  // The areas a tick repaints, in content coordinates.
  void damage(std::vector<engine::gfx::Rect>& out) const;
  size_t movingNodes() const { return _nodes.size(); }
  size_t movingLimbs() const { return _limbs.size(); }

 private:
  struct Mote {
    engine::gfx::Offset at;
    double radius, phase, strength;
  };
  struct Limb {
    engine::gfx::Path path;
    engine::gfx::PathMetric metrics;
    double length = 0, from = 0, to = 0;
    engine::gfx::Color color;
    bool sparks = false;
    engine::gfx::Rect bounds;
  };
  struct MovingNode {
    const SkillNode* node;
    SkillNodeState state;
    bool selected;
    SkillNodeTexts texts;
  };
  SkillTreeLayout _layout;
  engine::gfx::Offset _root;
  std::vector<Mote> _motes;
  std::vector<Limb> _limbs;
  std::vector<MovingNode> _nodes;
};
// The ring that widens and fades from a freshly learned node; `flash` runs
// 0 to 1, and 1 draws nothing.
void paintSkillLearnFlash(engine::gfx::Canvas& canvas, engine::gfx::Offset center, double radius,
                          engine::gfx::Color color, double flash);

}  // namespace vorthune
