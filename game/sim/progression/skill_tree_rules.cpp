/*
 * Works out how many skill points a character has earned, spent and may still place, and repairs
 * stored point maps. blockFor is the gate: allowedPoints turns its consent into a count, and
 * planPath asks it first, then for a locked node takes the chain from unlockPath and replays it
 * through the gate on a copy of the points. sanitize loads a stored object into NodeCounts and
 * runs its passes in a fixed order, since each one relies on what the earlier ones removed.
 * Nothing is kept between calls; results depend on the arguments and the class's tree.
 */
#include "sim/progression/skill_tree_rules.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <limits>
#include <map>

#include "core/json.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// Far beyond any character, and 75 points a rebirth stay far from overflow.
constexpr int64_t kRebirthsMax = 1'000'000'000'000;

// Callers add only amounts of zero or more, so an overflow can only go upward and the maximum
// stands in for it.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t s;
  return __builtin_add_overflow(a, b, &s) ? kInt64Max : s;
}

// A point map held by node position, for the repair passes.
struct NodeCounts {
  // Held by reference, so the tree must outlive this object.
  const SkillTree& tree;
  std::vector<int64_t> count;  // 0: not in the map
  std::vector<size_t> order;   // positions in the map's order

  explicit NodeCounts(const SkillTree& t) : tree(t), count(t.nodes().size(), 0) {}

  // Expects n above 0. After drop(), call compact() before putting the same node again, or its
  // position would stand in `order` twice.
  void put(size_t i, int64_t n) {
    if (count[i] == 0) order.push_back(i);
    count[i] = n;
  }
  // Leaves the position in `order`, so a loop over `order` may call this while it runs; compact()
  // clears the leftovers afterwards.
  void drop(size_t i) { count[i] = 0; }
  void compact() {
    std::erase_if(order, [&](size_t i) { return count[i] == 0; });
  }

  // Every node of the map reachable from a node without prerequisites,
  // through nodes of the map, leaving out `without`.
  std::vector<bool> reached(std::optional<size_t> without = std::nullopt) const {
    std::vector<bool> seen(count.size(), false);
    std::vector<size_t> queue;
    for (size_t i : order) {
      // An empty `without` compares equal to no position, so by default no node is left out.
      if (count[i] == 0 || i == without) continue;
      if (tree.nodes()[i].hangsFrom.empty()) {
        seen[i] = true;
        queue.push_back(i);
      }
    }
    // The visiting order does not affect the result, so nodes are taken from the back. One held
    // prerequisite is enough to reach a node, the same rule as reachable().
    while (!queue.empty()) {
      const size_t u = queue.back();
      queue.pop_back();
      for (size_t d : tree.dependentsOf(u)) {
        if (count[d] == 0 || d == without || seen[d]) continue;
        seen[d] = true;
        queue.push_back(d);
      }
    }
    return seen;
  }
  // Meaningful once unreachable nodes are gone: a node missing from `seen` was then cut off by
  // this removal and by nothing else.
  bool connectedWithout(size_t removed) const {
    const std::vector<bool> seen = reached(removed);
    for (size_t i : order) {
      if (count[i] != 0 && i != removed && !seen[i]) return false;
    }
    return true;
  }

  SkillPointMap toMap() const {
    SkillPointMap out;
    for (size_t i : order) {
      if (count[i] > 0) out.set(tree.nodes()[i].id, count[i]);
    }
    return out;
  }
};

// Takes the points over budget from the end of the tree's node list, never
// disconnecting a node that stays. The excess on a node goes in one
// subtraction (the same result as one point a pass, without the passes).
void trimToBudget(NodeCounts& m, int64_t budget) {
  // Each turn measures the excess again and changes one node. Take budget 2 and counts 3, 1, 4,
  // each node hanging from the one before: the last falls to 1 (sum 5), then goes (4), the middle
  // goes (3), and the first falls to 2.
  for (;;) {
    // A node without a limit may hold a count near the int64_t maximum, so the sum needs the wider
    // type.
    __int128 sum = 0;
    for (size_t i : m.order) sum += m.count[i];
    if (sum <= budget) return;
    const __int128 excess = sum - budget;
    std::optional<size_t> chosen;
    for (size_t i = m.count.size(); i-- > 0;) {
      const int64_t c = m.count[i];
      // Lowering a count above 1 keeps the node learned, so only the removal of a last point needs
      // the connectivity check.
      if (c > 1 || (c == 1 && m.connectedWithout(i))) {
        chosen = i;
        break;
      }
    }
    if (!chosen) {
      // Clearing `order` is enough to empty the result, because toMap() reads the counts through
      // it.
      m.order.clear();
      return;
    }
    int64_t& c = m.count[*chosen];
    if (c > 1) {
      c -= static_cast<int64_t>(std::min<__int128>(excess, c - 1));
    } else {
      c = 0;
      m.compact();
    }
  }
}

}  // namespace

namespace skill_block {
// The switch has no default label, so a compiler that checks enum switches can report an
// enumerator without a sentence. The empty string covers values outside the enum.
std::string_view message(SkillBlock block) {
  switch (block) {
    case SkillBlock::noTree: return "Your class has no skill tree yet.";
    case SkillBlock::unknownNode: return "That skill does not exist.";
    case SkillBlock::noPoints: return "You have no skill points left.";
    case SkillBlock::maxed: return "That skill is already at its limit.";
    case SkillBlock::locked: return "Learn a skill connected to this one first.";
    case SkillBlock::otherBranch: return "You already follow the other path. Reset your skills to change it.";
  }
  return "";
}
std::string_view message(SkillResetBlock block) {
  switch (block) {
    case SkillResetBlock::nothingSpent: return "You have no skill points spent.";
    case SkillResetBlock::notEnoughGold: return "You cannot afford that.";
  }
  return "";
}
}  // namespace skill_block

// Level 23 with 12 rebirths gives 23 / 5 = 4, 50 * 12 = 600 and 250 * (12 / 10) = 250, together
// 854. Levels below 1 and negative rebirths count as nothing.
int64_t SkillTreeRules::earnedPoints(int64_t level, int64_t rebirths) {
  const int64_t r = std::clamp<int64_t>(rebirths, 0, kRebirthsMax);
  const int64_t fromLevels = level < 1 ? 0 : level / 5;
  const int64_t fromRebirths = r < 1 ? 0 : 50 * r;
  const int64_t fromTenths = r < 10 ? 0 : 250 * (r / 10);
  return saturatingAdd(fromLevels, fromRebirths + fromTenths);
}

int64_t SkillTreeRules::spentPoints(const SkillPointMap& points) {
  int64_t sum = 0;
  for (const auto& [id, n] : points) {
    // Entries of zero or less are skipped, so a negative count cannot free points for other nodes.
    if (n > 0) sum = saturatingAdd(sum, n);
  }
  return sum;
}

// Neither operand is negative, so the subtraction cannot overflow. A character who has spent more
// than was earned gets 0 instead of a debt.
int64_t SkillTreeRules::availablePoints(int64_t level, const SkillPointMap& points, int64_t rebirths) {
  return std::max<int64_t>(0, earnedPoints(level, rebirths) - spentPoints(points));
}

bool SkillTreeRules::reachable(const SkillPointMap& points, const SkillNode& node) {
  if (node.hangsFrom.empty()) return true;
  return std::any_of(node.hangsFrom.begin(), node.hangsFrom.end(),
                     [&](const std::string& pre) { return points.get(pre) > 0; });
}

// The order of the checks decides which reason wins. locked comes before noPoints, and planPath
// relies on that: a locked node still gets its route and price worked out when no points are left.
std::optional<SkillBlock> SkillTreeRules::blockFor(std::optional<std::string_view> classId, int64_t level,
                                                   const std::string& nodeId, const SkillPointMap& points,
                                                   int64_t rebirths) {
  const SkillTree* tree = SkillTrees::forClassId(classId);
  if (!tree) return SkillBlock::noTree;
  const SkillNode* node = tree->node(nodeId);
  if (!node) return SkillBlock::unknownNode;
  if (node->maxPoints && points.get(nodeId) >= *node->maxPoints) return SkillBlock::maxed;
  if (tree->isExclusive(*node)) {
    const SkillBranch* chosen = tree->chosenExclusiveBranch(points);
    // With no exclusive branch chosen yet, each of them is still open.
    if (chosen && node->branchId != chosen->id) return SkillBlock::otherBranch;
  }
  if (!reachable(points, *node)) return SkillBlock::locked;
  if (availablePoints(level, points, rebirths) == 0) return SkillBlock::noPoints;
  return std::nullopt;
}

int64_t SkillTreeRules::allowedPoints(std::optional<std::string_view> classId, int64_t level,
                                      const std::string& nodeId, const SkillPointMap& points, int64_t rebirths,
                                      int64_t requested) {
  // Passing the gate also proves that the tree and the node exist, so the lookup below is
  // dereferenced without a check, and that the node is under its limit, so the room left is at
  // least 1.
  if (blockFor(classId, level, nodeId, points, rebirths)) return 0;
  int64_t n = std::clamp<int64_t>(requested, 0, kMaxRequest);
  n = std::min(n, availablePoints(level, points, rebirths));
  const SkillNode* node = SkillTrees::forClassId(classId)->node(nodeId);
  if (node->maxPoints) n = std::min(n, *node->maxPoints - points.get(nodeId));
  return n;
}

std::optional<std::vector<std::string>> SkillTreeRules::unlockPath(const SkillTree& tree, const SkillPointMap& points,
                                                                   const SkillNode& node) {
  const std::vector<SkillNode>& nodes = tree.nodes();
  const SkillBranch* inForce = tree.chosenExclusiveBranch(points);
  // An exclusive target with no branch chosen yet puts its own branch in force, so the route
  // cannot pass through a rival branch that would then block the target.
  if (!inForce && tree.isExclusive(node)) inForce = tree.branchOf(node);
  if (tree.isExclusive(node) && tree.branchOf(node) != inForce) return std::nullopt;

  // dist[i] is the number of unlearned nodes on the cheapest chain up to and including node i,
  // empty while no chain is known; pred[i] is the node before it on that chain.
  std::vector<std::optional<int64_t>> dist(nodes.size());
  std::vector<std::optional<size_t>> pred(nodes.size());
  // Passes repeat until nothing improves, so nodes may be listed before their prerequisites. This
  // ends because a distance is replaced only by a smaller one and none is negative.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const SkillNode& n = nodes[i];
      if (tree.isExclusive(n) && tree.branchOf(n) != inForce) continue;
      const bool holds = points.get(n.id) > 0;
      const int64_t own = holds ? 0 : 1;
      std::optional<int64_t> candidate;
      std::optional<size_t> via;
      // A learned node costs 0 and an open one 1, and neither needs a predecessor, so chains start
      // here.
      if (holds || n.hangsFrom.empty()) {
        candidate = own;
      } else {
        for (const std::string& pre : n.hangsFrom) {
          const std::optional<size_t> p = tree.indexOf(pre);
          if (!p || !dist[*p]) continue;
          if (!candidate || *dist[*p] + own < *candidate) {
            candidate = *dist[*p] + own;
            via = *p;
          }
        }
        if (!candidate) continue;
      }
      if (!dist[i] || *candidate < *dist[i]) {
        dist[i] = candidate;
        pred[i] = via;
        changed = true;
      }
    }
  }
  const size_t target = tree.indexOf(node);
  if (!dist[target]) return std::nullopt;
  std::vector<std::string> route;
  // Starts at the predecessor because the target is not part of the route. For an unlearned chain
  // A, B, target the distances are 1, 2, 3; the walk collects B, A and the reversal gives A, B.
  for (std::optional<size_t> cur = pred[target]; cur; cur = pred[*cur]) {
    if (points.get(nodes[*cur].id) > 0) break;
    route.push_back(nodes[*cur].id);
  }
  std::reverse(route.begin(), route.end());
  return route;
}

SkillPathPlan SkillTreeRules::planPath(std::optional<std::string_view> classId, int64_t level,
                                       const std::string& nodeId, const SkillPointMap& points, int64_t rebirths,
                                       int64_t requested) {
  // A request of zero or less is planned as a request for one point.
  const int64_t n = std::max<int64_t>(requested, 1);
  const std::optional<SkillBlock> block = blockFor(classId, level, nodeId, points, rebirths);
  if (!block) return {{}, allowedPoints(classId, level, nodeId, points, rebirths, n), std::nullopt, 0};
  if (*block != SkillBlock::locked) return {{}, 0, std::string(skill_block::message(*block)), 0};

  const SkillTree& tree = *SkillTrees::forClassId(classId);
  const SkillNode& node = *tree.node(nodeId);
  const std::optional<std::vector<std::string>> route = unlockPath(tree, points, node);
  if (route && !route->empty()) {
    // The cost covers one point for each step and one for the target, even when more are
    // requested. With 5 points, a route of 2 and a request of 10, the cost is 3 while an unlimited
    // target may take the remaining 3.
    const int64_t cost = static_cast<int64_t>(route->size()) + 1;
    const int64_t available = availablePoints(level, points, rebirths);
    if (available < cost) {
      return {{}, 0,
              "Reaching " + node.title + " takes " + std::to_string(cost) + " skill points; you have " +
                  std::to_string(available) + ".",
              cost};
    }
    // Each step is checked against the points as they stand after the earlier steps, so limits,
    // branch choice and budget hold all along the route. The caller's map is left untouched.
    SkillPointMap working = points;
    for (const std::string& step : *route) {
      if (const auto b = blockFor(classId, level, step, working, rebirths)) {
        return {{}, 0, std::string(skill_block::message(*b)), 0};
      }
      working.add(step, 1);
    }
    const int64_t allowed = allowedPoints(classId, level, nodeId, working, rebirths, n);
    if (allowed > 0) return {*route, allowed, std::nullopt, cost};
  }
  return {{}, 0, std::string(skill_block::message(SkillBlock::locked)), 0};
}

SkillPointMap SkillTreeRules::sanitize(std::optional<std::string_view> classId, int64_t level,
                                       const boost::json::value* stored, int64_t rebirths) {
  const SkillTree* tree = SkillTrees::forClassId(classId);
  const boost::json::object* o = stored ? stored->if_object() : nullptr;
  if (!tree || !o) return {};

  // A clean copy: known nodes, numbers only, truncated and held to limits.
  NodeCounts m(*tree);
  for (const auto& entry : *o) {
    const std::optional<size_t> i = tree->indexOf(std::string(entry.key()));
    if (!i || !entry.value().is_number()) continue;
    const std::optional<int64_t> read = json::asInt(&entry.value());  // clamped, never overflowing
    if (!read) continue;
    int64_t n = *read;
    if (const auto& max = tree->nodes()[*i].maxPoints) n = std::min(n, *max);
    if (n > 0) m.put(*i, n);
  }

  // One exclusive branch: the one holding the most, the first met on a tie.
  std::vector<std::pair<int, __int128>> sums;  // branch position, points, in the order met
  // Runs before the connectivity pass, because dropping a branch can cut off nodes that hung from
  // it.
  for (size_t i : m.order) {
    const int b = tree->branchIndexOf(i);
    if (b < 0 || !tree->branches()[static_cast<size_t>(b)].exclusive) continue;
    auto it = std::find_if(sums.begin(), sums.end(), [b](const auto& s) { return s.first == b; });
    if (it == sums.end()) {
      sums.emplace_back(b, m.count[i]);
    } else {
      it->second += m.count[i];
    }
  }
  if (sums.size() > 1) {
    int keep = sums.front().first;
    __int128 best = sums.front().second;
    for (const auto& [b, s] : sums) {
      // The strict comparison lets the earlier branch win a tie: sums of 4, 7 and 7 keep the
      // second.
      if (s > best) {
        best = s;
        keep = b;
      }
    }
    for (size_t i : m.order) {
      const int b = tree->branchIndexOf(i);
      if (b >= 0 && b != keep && tree->branches()[static_cast<size_t>(b)].exclusive) m.drop(i);
    }
    m.compact();
  }

  // Connectivity: only what hangs, through the map, from an open node stays.
  const std::vector<bool> seen = m.reached();
  for (size_t i : m.order) {
    if (!seen[i]) m.drop(i);
  }
  m.compact();

  // Comes last because connectedWithout() expects a map that is already connected, and points on
  // nodes dropped above must not count against the budget.
  trimToBudget(m, earnedPoints(level, rebirths));
  return m.toMap();
}

SkillPointMap SkillTreeRules::encode(const SkillPointMap& points) {
  SkillPointMap out;
  for (const auto& [id, n] : points.sorted()) {
    if (n > 0) out.set(id, n);
  }
  return out;
}

int64_t SkillTreeRules::resetCostGold(const SkillPointMap& points) {
  const int64_t spent = spentPoints(points);
  // Dividing first detects an overflow before it happens. 12 spent points cost 120,000 gold.
  return spent > kInt64Max / kResetGoldPerPoint ? kInt64Max : spent * kResetGoldPerPoint;
}

std::optional<SkillResetBlock> SkillTreeRules::resetBlockFor(int64_t gold, const SkillPointMap& points) {
  if (spentPoints(points) < 1) return SkillResetBlock::nothingSpent;
  // Gold equal to the cost is enough.
  if (gold < resetCostGold(points)) return SkillResetBlock::notEnoughGold;
  return std::nullopt;
}

}  // namespace vorthune
