#pragma once
// The painted skill tree of the Skills tab: where each node sits in the
// scrolling area, the state a node shows for the character's points, and the
// drawing of the whole tree (background, halos, limbs, labels and nodes) as
// one still picture. Motion is limited to the learn flash, so an idle tab
// paints nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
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

struct SkillTreeScene {
  const SkillTreeLayout& layout;
  const SkillPointMap& points;
  int64_t available = 0;
  const std::string* selectedId = nullptr;
};

// Everything but the learn flash, on a canvas of the layout's size.
void paintSkillTree(engine::gfx::Canvas& canvas, const SkillTreeScene& scene);
// The ring that widens and fades from a freshly learned node; `flash` runs
// 0 to 1, and 1 draws nothing.
void paintSkillLearnFlash(engine::gfx::Canvas& canvas, engine::gfx::Offset center, double radius,
                          engine::gfx::Color color, double flash);

}  // namespace vorthune
