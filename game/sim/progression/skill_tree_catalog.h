#pragma once
// The skill tree of every hunter class that has one, built in code: node
// literals grouped into paths, laid out by the route rule (a trunk between
// two class paths) or by a fixed shape, with the shared vitality, spirit and
// warding twigs and the six root nodes every tree carries.
#include <vector>

#include "sim/progression/skill_tree.h"

namespace vorthune {

struct SkillTreeCatalog {
  // The twelve class trees: brawler, swordsman, axeman, stalker, archer,
  // fireMage, iceMage, deathMage, natureMage, energyMage, necromancer, vampire.
  static std::vector<SkillTree> build();
  // The smallest whole number of points at which 0.3 a point reaches 100.
  static constexpr int64_t kRegenRootMaxPoints = 334;
};

}  // namespace vorthune
