#pragma once
// The immutable model of a class's skill tree: nodes grouped into branches,
// each node adding to one or more skill stats as points are spent on it.
// Trees are built once by the catalogue and shared by every actor and the
// client.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/progression/skill_point_map.h"
#include "sim/progression/skill_stat.h"
#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

enum class SkillNodeKind : uint8_t { core, minor, notable, keystone };

enum class SkillIcon : uint8_t {
  heart, mana, sword, axe, dagger, fist, bow, shield, thorns, boot, speed, regen, blood, skull, fire, ice, bolt,
  leaf, star, eye, summon, spell, rage, wall, phoenix, moon,
};

struct SkillBranch {
  std::string id;
  std::string title;
  std::string blurb;
  int64_t color = 0;  // 0xRRGGBB
  bool exclusive = false;
};

struct SkillNode {
  std::string id;
  std::string title;
  double x = 0;  // percent across the tree
  double y = 0;  // layout units, growing upward
  SkillNodeKind kind = SkillNodeKind::minor;
  SkillIcon icon = SkillIcon::star;
  // Prerequisites: the node takes points when it has none or one holds points.
  std::vector<std::string> hangsFrom;
  std::optional<int64_t> maxPoints;
  std::optional<double> maxValue;
  std::vector<std::pair<SkillStat, double>> perPoint;
  // The value at k points is the entry at min(k, length), counting from 1.
  std::vector<std::pair<SkillStat, std::vector<double>>> perRank;
  // Granted while the node holds a point.
  AbilityRef ability;
  std::optional<std::string> branchId;
  std::optional<std::string> note;
  std::optional<int64_t> colorRgb;

  double valueAt(SkillStat stat, int64_t points) const;
  // The per-point stats, then the per-rank stats not already named.
  std::vector<SkillStat> stats() const;
  // No per-rank stats: every point adds the same.
  bool even() const { return perRank.empty(); }
  // One line per stat at one point, then the ability's own lines.
  std::vector<std::string> effectLines() const;
};

class SkillTree {
 public:
  SkillTree(std::vector<SkillBranch> branches, std::string classId, std::vector<SkillNode> nodes, std::string title);

  const std::string& classId() const { return _classId; }
  const std::string& title() const { return _title; }
  const std::vector<SkillBranch>& branches() const { return _branches; }
  const std::vector<SkillNode>& nodes() const { return _nodes; }

  const SkillNode* node(const std::string& id) const;
  // The first node without a branch.
  const SkillNode& root() const;
  const SkillBranch* branchOf(const SkillNode& node) const;
  bool isExclusive(const SkillNode& node) const;
  // The exclusive branch of the first entry (in the map's order) that holds
  // points on a known node of an exclusive branch.
  const SkillBranch* chosenExclusiveBranch(const SkillPointMap& points) const;

  // Positions of nodes, for the rules that walk the tree by index.
  std::optional<size_t> indexOf(const std::string& id) const;
  // A node of this tree by address; a copy of one is found by its id. A node
  // the tree does not hold has no position (and `indexOf` throws).
  std::optional<size_t> positionOf(const SkillNode& node) const;
  size_t indexOf(const SkillNode& node) const;
  // Node positions of a node's prerequisites, and of the nodes that hang from it.
  const std::vector<size_t>& prerequisitesOf(size_t index) const { return _prerequisites[index]; }
  const std::vector<size_t>& dependentsOf(size_t index) const { return _dependents[index]; }
  // The position of the node's branch in `branches`, or -1 for a trunk node.
  int branchIndexOf(size_t index) const { return _branchIndex[index]; }

 private:
  std::string _classId;
  std::string _title;
  std::vector<SkillBranch> _branches;
  std::vector<SkillNode> _nodes;
  std::unordered_map<std::string, size_t> _nodesById;
  std::unordered_map<std::string, size_t> _branchesById;
  std::vector<std::vector<size_t>> _prerequisites;
  std::vector<std::vector<size_t>> _dependents;
  std::vector<int> _branchIndex;
};

}  // namespace vorthune
