#pragma once
// The catalogue's own records: node literals, paths and shapes, and the
// layout builders that turn them into trees. Private to the catalogue files.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/progression/skill_tree.h"

namespace vorthune::skill_catalog {

using I = SkillIcon;
using K = SkillNodeKind;
using S = SkillStat;
using Stats = std::vector<std::pair<SkillStat, double>>;
inline constexpr std::optional<int64_t> kNoLimit = std::nullopt;

// The content of one node before it is placed.
struct N {
  std::string id;
  std::string title;
  SkillIcon icon = SkillIcon::star;
  SkillNodeKind kind = SkillNodeKind::minor;
  std::optional<int64_t> maxPoints;
  Stats perPoint;
  std::vector<std::pair<SkillStat, std::vector<double>>> perRank;
  AbilityRef ability;
  std::optional<std::string> note;
};

inline N lit(std::string id, std::string title, I icon, K kind, std::optional<int64_t> max, Stats perPoint,
             std::optional<std::string> note = std::nullopt) {
  return N{std::move(id), std::move(title), icon, kind, max, std::move(perPoint), {}, nullptr, std::move(note)};
}
// A node whose value at k points is ranks[min(k, length) - 1].
inline N ranked(std::string id, std::string title, I icon, K kind, int64_t max, S stat, std::vector<double> ranks) {
  N n{std::move(id), std::move(title), icon, kind, max, {}, {}, nullptr, std::nullopt};
  n.perRank.emplace_back(stat, std::move(ranks));
  return n;
}
// Keystone abilities are built once each, so every tree shares the object.
inline AbilityRef shared(UniqueWeaponAbility a) { return std::make_shared<const UniqueWeaponAbility>(std::move(a)); }

// A keystone of one point that grants an ability.
inline N keystone(std::string id, std::string title, I icon, AbilityRef ability) {
  N n{std::move(id), std::move(title), icon, K::keystone, 1, {}, {}, std::move(ability), std::nullopt};
  return n;
}
// A one-point node of one stat.
inline N step(std::string id, std::string title, I icon, S stat, double value, K kind = K::minor,
              std::optional<std::string> note = std::nullopt) {
  return lit(std::move(id), std::move(title), icon, kind, 1, {{stat, value}}, std::move(note));
}

struct Path {
  std::string id;
  std::string title;
  std::string blurb;
  int64_t color = 0;
  std::vector<N> nodes;
};

using Point = std::pair<double, double>;
struct Shape {
  std::vector<Point> trunk, pathA, pathB, vitality, spirit, warding;
  Shape mirrored() const;
};

// The first literal of the path with that id; a missing id is a programming error.
const N& of(const Path& path, const std::string& id);
// "I" .. "VII" for 1 .. 7.
std::string roman(int n);

Path casterVitality();
Path meleeVitality();

SkillTree routeTree(const std::string& classId, const std::string& title, const Path& a, const Path& b,
                    const std::vector<N>& trunk, const Path& twig, std::optional<int> forkAfter = std::nullopt);
SkillTree shapeTree(const std::string& classId, const std::string& title, const Path& a, const Path& b,
                    const Shape& shape, const std::vector<N>& trunk, const std::vector<N>& spire = {});

// Keystone abilities shared by several trees.
const AbilityRef& executeKeystone();
const AbilityRef& momentumKeystone();

// The class trees.
std::vector<N> casterTrunk();
SkillTree fireMageTree();
SkillTree iceMageTree();
SkillTree deathMageTree();
SkillTree energyMageTree();
SkillTree natureMageTree();
SkillTree necromancerTree();
SkillTree vampireTree();
SkillTree archerTree();
SkillTree stalkerTree();
SkillTree brawlerTree();
SkillTree swordsmanTree();
SkillTree axemanTree();

}  // namespace vorthune::skill_catalog
