/*
 * Works out what a node gives at a number of points and answers how nodes and branches relate. The
 * constructor turns the ids in the nodes into positions once; after that the tree does not change,
 * and questions about branches and prerequisites are answered from those positions. positionOf is
 * the shared step behind branchOf and the throwing indexOf, and chosenExclusiveBranch builds on
 * branchOf to read a player's choice from the point map.
 */
#include "sim/progression/skill_tree.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vorthune {

// Rank and per-point values add up, points past maxPoints count for nothing, and maxValue caps the
// sum. With a limit of 5, ranks {1, 3} and 2 per point, 7 points count as 5 and give 3 + 2 * 5 =
// 13.
double SkillNode::valueAt(SkillStat stat, int64_t points) const {
  if (points < 1) return 0;
  const int64_t n = maxPoints ? std::min(points, *maxPoints) : points;
  double base = 0;
  for (const auto& [s, ranks] : perRank) {
    if (s != stat || ranks.empty()) continue;
    const size_t at = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(ranks.size())));
    base = ranks[at - 1];
    break;
  }
  double perPointValue = 0;
  for (const auto& [s, v] : perPoint) {
    if (s == stat) {
      perPointValue = v;
      break;
    }
  }
  double value = base + perPointValue * static_cast<double>(n);
  if (maxValue) value = std::min(value, *maxValue);
  return value;
}

std::vector<SkillStat> SkillNode::stats() const {
  std::vector<SkillStat> out;
  for (const auto& [s, v] : perPoint) out.push_back(s);
  for (const auto& [s, ranks] : perRank) {
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

std::vector<std::string> SkillNode::effectLines() const {
  std::vector<std::string> out;
  for (SkillStat s : stats()) out.push_back(skill_stat::describe(s, valueAt(s, 1)));
  if (ability) out.insert(out.end(), ability->lines.begin(), ability->lines.end());
  return out;
}

SkillTree::SkillTree(std::vector<SkillBranch> branches, std::string classId, std::vector<SkillNode> nodes,
                     std::string title)
    : _classId(std::move(classId)), _title(std::move(title)), _branches(std::move(branches)), _nodes(std::move(nodes)) {
  for (size_t i = 0; i < _branches.size(); ++i) _branchesById[_branches[i].id] = i;
  // The id maps must be complete before the links are made, since a node may hang from one that
  // comes later in the list. Links are positions, not pointers, so they stay right when the tree
  // is copied.
  for (size_t i = 0; i < _nodes.size(); ++i) _nodesById[_nodes[i].id] = i;
  _prerequisites.resize(_nodes.size());
  _dependents.resize(_nodes.size());
  _branchIndex.assign(_nodes.size(), -1);
  for (size_t i = 0; i < _nodes.size(); ++i) {
    for (const std::string& pre : _nodes[i].hangsFrom) {
      auto it = _nodesById.find(pre);
      if (it == _nodesById.end()) continue;  // a prerequisite the tree lacks is never met
      _prerequisites[i].push_back(it->second);
      _dependents[it->second].push_back(i);
    }
    if (_nodes[i].branchId) {
      auto it = _branchesById.find(*_nodes[i].branchId);
      if (it != _branchesById.end()) _branchIndex[i] = static_cast<int>(it->second);
    }
  }
}

const SkillNode* SkillTree::node(const std::string& id) const {
  auto it = _nodesById.find(id);
  return it == _nodesById.end() ? nullptr : &_nodes[it->second];
}

std::optional<size_t> SkillTree::indexOf(const std::string& id) const {
  auto it = _nodesById.find(id);
  if (it == _nodesById.end()) return std::nullopt;
  return it->second;
}

const SkillNode& SkillTree::root() const {
  for (const SkillNode& n : _nodes) {
    if (!n.branchId) return n;
  }
  throw std::logic_error("skill tree " + _classId + " has no trunk node");
}

std::optional<size_t> SkillTree::positionOf(const SkillNode& node) const {
  // std::less orders pointers into unrelated arrays, where a plain < gives no dependable answer. A
  // node inside the array is found without hashing its id.
  const std::less<const SkillNode*> before;
  if (!_nodes.empty() && !before(&node, _nodes.data()) && before(&node, _nodes.data() + _nodes.size()))
    return static_cast<size_t>(&node - _nodes.data());
  return indexOf(node.id);
}

size_t SkillTree::indexOf(const SkillNode& node) const {
  if (const std::optional<size_t> at = positionOf(node)) return *at;
  throw std::out_of_range("skill tree " + _classId + " has no node " + node.id);
}

const SkillBranch* SkillTree::branchOf(const SkillNode& node) const {
  const std::optional<size_t> at = positionOf(node);
  if (!at) return nullptr;
  const int b = _branchIndex[*at];
  return b < 0 ? nullptr : &_branches[static_cast<size_t>(b)];
}

bool SkillTree::isExclusive(const SkillNode& node) const {
  const SkillBranch* b = branchOf(node);
  return b && b->exclusive;
}

const SkillBranch* SkillTree::chosenExclusiveBranch(const SkillPointMap& points) const {
  for (const auto& [id, count] : points) {
    // An entry can stand at 0 points, so its presence alone does not count as a choice.
    if (count <= 0) continue;
    const SkillNode* n = node(id);
    if (!n) continue;
    if (isExclusive(*n)) return branchOf(*n);
  }
  return nullptr;
}

}  // namespace vorthune
