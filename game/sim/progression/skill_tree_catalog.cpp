/*
 * Builds the skill trees of the listed classes from tables of nodes and paths. routeTree and
 * shapeTree turn such tables into positioned, linked nodes, routeTree with computed coordinates
 * and shapeTree mostly with those of a Shape; build then passes each class's tree through rooted,
 * which returns a new tree with the shared root nodes added. The first trunk node must be the
 * first node without a branch, because rooted finds it through root; both builders see to this by
 * placing the trunk first. An empty trunk or a chain too long for its places throws
 * std::logic_error.
 */
#include "sim/progression/skill_tree_catalog.h"

#include <algorithm>
#include <stdexcept>

#include "sim/progression/skill_tree_catalog_parts.h"

namespace vorthune {
namespace skill_catalog {
namespace {

// An empty kind keeps the one from the table; trunk chains pass K::core to override it. maxValue
// and colorRgb stay unset here and are filled in by rooted for its own nodes.
SkillNode place(const N& lit, Point at, std::optional<SkillNodeKind> kind, std::optional<std::string> branchId,
                std::vector<std::string> hangsFrom) {
  SkillNode n;
  n.id = lit.id;
  n.title = lit.title;
  n.x = at.first;
  n.y = at.second;
  n.kind = kind.value_or(lit.kind);
  n.icon = lit.icon;
  n.hangsFrom = std::move(hangsFrom);
  n.maxPoints = lit.maxPoints;
  n.perPoint = lit.perPoint;
  n.perRank = lit.perRank;
  n.ability = lit.ability;
  n.branchId = std::move(branchId);
  n.note = lit.note;
  return n;
}

SkillBranch branchOf(const Path& p, bool exclusive) { return SkillBranch{p.id, p.title, p.blurb, p.color, exclusive}; }

// Lays a chain at the given points: the first node hangs from the anchor (or
// nothing), every later one from the node before it.
void layChain(std::vector<SkillNode>& out, const std::vector<N>& chain, const std::vector<Point>& points,
              std::optional<SkillNodeKind> kind, const std::optional<std::string>& branchId,
              const std::optional<std::string>& anchor, double dy = 0) {
  // Places may be left over but must not run short; without this check points[i] below would read
  // past the end.
  if (chain.size() > points.size()) throw std::logic_error("skill tree chain has more nodes than places");
  for (size_t i = 0; i < chain.size(); ++i) {
    std::vector<std::string> hangs;
    if (i > 0) {
      hangs.push_back(chain[i - 1].id);
    } else if (anchor) {
      hangs.push_back(*anchor);
    }
    out.push_back(place(chain[i], {points[i].first, points[i].second + dy}, kind, branchId, std::move(hangs)));
  }
}

Path spirit() {
  return Path{"spirit", "Spirit", "Open to every build. Its last node takes points without limit.", 0x4A90D9,
              {lit("clarity", "Clarity", I::mana, K::minor, 5, {{S::maxManaPercent, 2}}),
               lit("endless_well", "Endless Well", I::mana, K::notable, kNoLimit, {{S::maxMana, 20}})}};
}

Path warding() {
  return Path{"warding", "Warding", "Open to every build.", 0x9AD1B3,
              {lit("warded", "Warded", I::shield, K::minor, 5, {{S::elementalResistancePercent, 2}}),
               lit("unshakable", "Unshakable", I::wall, K::notable, 5, {{S::crowdControlReductionPercent, 5}})}};
}

N toughness() { return lit("toughness", "Toughness", I::heart, K::minor, 5, {{S::maxHpPercent, 2}}); }

// The six root nodes under the first trunk node, and their two branches.
SkillTree rooted(const SkillTree& tree) {
  // Refers into the tree passed in, not into the copy of its nodes made below, so it stays valid
  // while that copy grows.
  const SkillNode& first = tree.root();
  double ymin = first.y;
  for (const SkillNode& n : tree.nodes()) ymin = std::min(ymin, n.y);
  struct Root {
    const char* id;
    const char* title;
    SkillIcon icon;
    const char* branch;
    SkillStat stat;
    double perPoint;
    std::optional<int64_t> max;
    double dx, dy;
    std::optional<double> maxValue;
    std::optional<int64_t> color;
  };
  // dx counts from the first trunk node, dy downward from the lowest node. Limits on points and on
  // value are separate: endless_alacrity stops at 75 points, 75 * 0.1 = 7.5%, while the two regen
  // roots also carry a maxValue of 100, which would trim a sum such as 334 * 0.3 = 100.2.
  const Root roots[] = {
      {"endless_fury", "Endless Fury", I::sword, "might", S::damageDealtPercent, 0.5, kNoLimit, -27, 24, {}, {}},
      {"endless_haste", "Endless Haste", I::speed, "might", S::attackSpeedPercent, 0.2, kNoLimit, -16, 27, {}, {}},
      {"endless_alacrity", "Endless Alacrity", I::spell, "might", S::offensiveSpellCooldownReductionPercent, 0.1, 75,
       -5, 30, {}, {}},
      {"endless_renewal", "Endless Renewal", I::regen, "renewal", S::healingReceivedPercent, 0.25, kNoLimit, 6, 27,
       {}, {}},
      {"endless_recovery", "Endless Recovery", I::heart, "renewal", S::regenHpPercentPerTick, 0.3,
       SkillTreeCatalog::kRegenRootMaxPoints, 17, 30, 100.0, 0xD9534F},
      {"endless_flow", "Endless Flow", I::mana, "renewal", S::regenManaPercentPerTick, 0.3,
       SkillTreeCatalog::kRegenRootMaxPoints, 28, 33, 100.0, 0x4A90D9},
  };
  std::vector<SkillNode> nodes = tree.nodes();
  for (const Root& r : roots) {
    SkillNode n;
    n.id = r.id;
    n.title = r.title;
    // Keeps the roots within 8 to 92 when the trunk is off centre: from 50, +28 gives 78, but from
    // 80 it would give 108 and is held at 92.
    n.x = std::clamp(first.x + r.dx, 8.0, 92.0);
    n.y = ymin - r.dy;
    n.kind = K::notable;
    n.icon = r.icon;
    n.hangsFrom = {first.id};
    n.maxPoints = r.max;
    n.maxValue = r.maxValue;
    n.perPoint = {{r.stat, r.perPoint}};
    n.branchId = r.branch;
    n.colorRgb = r.color;
    nodes.push_back(std::move(n));
  }
  std::vector<SkillBranch> branches = tree.branches();
  // The ids must match the branch names in roots, or those nodes would get no branch position.
  // Appending leaves the positions of the existing branches as they were.
  branches.push_back({"might", "Might",
                      "Open to every build, before the paths fork. Fury and Haste take points without limit; "
                      "Alacrity stops at its cap.",
                      0xE0703A, false});
  branches.push_back({"renewal", "Renewal",
                      "Open to every build, before the paths fork. Renewal takes points without limit; Recovery "
                      "and Flow stop at 100% a regen tick.",
                      0x6CC070, false});
  return SkillTree(std::move(branches), tree.classId(), std::move(nodes), tree.title());
}

}  // namespace

// Reflects every point about x = 50 and keeps y, so (30, 16) becomes (70, 16).
Shape Shape::mirrored() const {
  auto flip = [](const std::vector<Point>& points) {
    std::vector<Point> out;
    for (const auto& [x, y] : points) out.emplace_back(100 - x, y);
    return out;
  };
  return Shape{flip(trunk), flip(pathA), flip(pathB), flip(vitality), flip(spirit), flip(warding)};
}

// The result refers into path, so the path must outlive it. An unknown id throws at once instead
// of giving back an empty node.
const N& of(const Path& path, const std::string& id) {
  for (const N& n : path.nodes) {
    if (n.id == id) return n;
  }
  throw std::logic_error("skill path " + path.id + " has no node " + id);
}

std::string roman(int n) {
  static const char* kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII"};
  if (n < 1 || n > 7) throw std::logic_error("numbered skill node out of range");
  return kNumerals[n - 1];
}

Path casterVitality() {
  return Path{"vitality", "Vitality", "Open to every build. Its last node takes points without limit.", 0xD9534F,
              {toughness(), lit("endless_vigor", "Endless Vigor", I::heart, K::notable, kNoLimit, {{S::maxHp, 20}})}};
}

Path meleeVitality() {
  return Path{"vitality", "Vitality", "Open to every build.", 0xD9534F,
              {toughness(),
               lit("thick_blood", "Thick Blood", I::blood, K::notable, 5, {{S::healingReceivedPercent, 3}})}};
}

// Lays two exclusive routes, a on the left and b mirrored on the right, around a trunk. With
// forkAfter, both hang from that trunk node, counted from 1. Without it the routes start at the
// bottom with no prerequisite and the trunk's first node hangs from both starts, so a point in
// either one opens it. The twig and spirit paths hang from the first trunk node, the warding path
// from the last.
SkillTree routeTree(const std::string& classId, const std::string& title, const Path& a, const Path& b,
                    const std::vector<N>& trunk, const Path& twig, std::optional<int> forkAfter) {
  if (trunk.empty()) throw std::logic_error("skill tree " + classId + " has an empty trunk");
  const int n = static_cast<int>(trunk.size());
  const bool fork = forkAfter.has_value();
  const int f = forkAfter.value_or(0);
  if (fork && (f < 1 || f > n)) throw std::logic_error("skill tree " + classId + " forks outside its trunk");
  // The height of the trunk node the routes leave from, matching 11 + 13 * i below: f = 2 gives
  // 24. Without a fork f is 0 and the result is not used.
  const double yf = 11 + 13.0 * (f - 1);
  const bool goesOn = fork && f < n;

  std::vector<SkillNode> nodes;
  for (int i = 0; i < n; ++i) {
    const double x = i == 0 ? 50 : (i % 2 == 1 ? 52.5 : 47.5);
    std::vector<std::string> hangs;
    if (i >= 1) {
      hangs.push_back(trunk[static_cast<size_t>(i - 1)].id);
    } else if (!fork) {
      if (a.nodes.empty() || b.nodes.empty()) throw std::logic_error("route tree without route starts");
      hangs = {a.nodes.front().id, b.nodes.front().id};
    }
    nodes.push_back(place(trunk[static_cast<size_t>(i)], {x, 11 + 13.0 * i}, K::core, std::nullopt, hangs));
  }
  for (const bool left : {true, false}) {
    const Path& p = left ? a : b;
    for (size_t j = 0; j < p.nodes.size(); ++j) {
      const bool odd = j % 2 == 1;
      double x, y;
      std::vector<std::string> hangs;
      if (!fork) {
        if (j == 0) {
          x = 27;
          y = 0;
        } else {
          x = odd ? 8 : 22;
          y = 10 + 9.5 * static_cast<double>(j - 1);
        }
      } else {
        // When the trunk continues above the fork, the routes move outward to leave it room: x is
        // 20 and 6 in turn instead of 30 and 14.
        x = goesOn ? (odd ? 6 : 20) : (odd ? 14 : 30);
        y = yf + 7 + 9.5 * static_cast<double>(j);
        if (j == 0) hangs.push_back(trunk[static_cast<size_t>(f - 1)].id);
      }
      if (!left) x = 100 - x;
      if (j > 0) hangs.push_back(p.nodes[j - 1].id);
      nodes.push_back(place(p.nodes[j], {x, y}, std::nullopt, p.id, hangs));
    }
  }
  const std::string& first = trunk.front().id;
  const double yn = 11 + 13.0 * (n - 1);
  const Path sp = spirit(), wd = warding();
  layChain(nodes, twig.nodes, {{37, 16}, {30, 30}}, std::nullopt, twig.id, first);
  layChain(nodes, sp.nodes, {{63, 16}, {70, 30}}, std::nullopt, sp.id, first);
  layChain(nodes, wd.nodes, {{50, yn + 13}, {50, yn + 26}}, std::nullopt, wd.id, trunk.back().id);
  std::vector<SkillBranch> branches = {branchOf(a, true), branchOf(b, true), branchOf(twig, false),
                                       branchOf(sp, false), branchOf(wd, false)};
  return SkillTree(std::move(branches), classId, std::move(nodes), title);
}

// Both exclusive paths grow from the end of the trunk, and the spire, which may be empty, carries
// on from the same node. Places come from shape, except those of the spire, which are worked out
// from the last trunk node.
SkillTree shapeTree(const std::string& classId, const std::string& title, const Path& a, const Path& b,
                    const Shape& shape, const std::vector<N>& trunk, const std::vector<N>& spire) {
  if (trunk.empty()) throw std::logic_error("skill tree " + classId + " has an empty trunk");
  std::vector<SkillNode> nodes;
  layChain(nodes, trunk, shape.trunk, K::core, std::nullopt, std::nullopt);
  // layChain has already thrown if the trunk is longer than shape.trunk, so the index is in range.
  const Point last = shape.trunk[trunk.size() - 1];
  std::vector<Point> spirePoints;
  for (size_t k = 1; k <= spire.size(); ++k) {
    // Weaves above the last trunk node in steps of 13: from (50, 37) the spire goes to (52.5, 50)
    // and (47.5, 63).
    spirePoints.emplace_back(k % 2 == 1 ? last.first + 2.5 : last.first - 2.5, last.second + 13.0 * k);
  }
  layChain(nodes, spire, spirePoints, K::core, std::nullopt, trunk.back().id);
  layChain(nodes, a.nodes, shape.pathA, std::nullopt, a.id, trunk.back().id);
  layChain(nodes, b.nodes, shape.pathB, std::nullopt, b.id, trunk.back().id);
  const Path vit = casterVitality(), sp = spirit(), wd = warding();
  layChain(nodes, vit.nodes, shape.vitality, std::nullopt, vit.id, trunk.front().id);
  layChain(nodes, sp.nodes, shape.spirit, std::nullopt, sp.id, trunk.front().id);
  // The warding path follows the spire, or the trunk when there is no spire, and rises 13 for each
  // spire node: two nodes lift its points by 26.
  const std::string wardAnchor = spire.empty() ? trunk.back().id : spire.back().id;
  layChain(nodes, wd.nodes, shape.warding, std::nullopt, wd.id, wardAnchor, 13.0 * static_cast<double>(spire.size()));
  std::vector<SkillBranch> branches = {branchOf(a, true), branchOf(b, true), branchOf(vit, false),
                                       branchOf(sp, false), branchOf(wd, false)};
  return SkillTree(std::move(branches), classId, std::move(nodes), title);
}

}  // namespace skill_catalog

std::vector<SkillTree> SkillTreeCatalog::build() {
  using namespace skill_catalog;
  std::vector<SkillTree> trees;
  for (SkillTree (*make)() : {brawlerTree, swordsmanTree, axemanTree, stalkerTree, archerTree, fireMageTree,
                              iceMageTree, deathMageTree, natureMageTree, energyMageTree, necromancerTree,
                              vampireTree}) {
    // make returns a temporary, which lives until rooted has copied what it needs. The trees keep
    // the order of the list above.
    trees.push_back(rooted(make()));
  }
  return trees;
}

}  // namespace vorthune
