#pragma once
// Which skill points a character has, where they may go and why not, the
// chain of nodes that leads to a locked one, the price of a reset, and the
// repair of a stored point map. The simulation applies these to requests and
// the character panel to its buttons, so both give the same answers.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/progression/skill_point_map.h"
#include "sim/progression/skill_tree.h"

namespace vorthune {

enum class SkillBlock : uint8_t { noTree, unknownNode, noPoints, maxed, locked, otherBranch };
enum class SkillResetBlock : uint8_t { nothingSpent, notEnoughGold };

namespace skill_block {
// The sentence the player sees.
std::string_view message(SkillBlock block);
std::string_view message(SkillResetBlock block);
}  // namespace skill_block

// A request to learn a node together with the chain that leads to it.
struct SkillPathPlan {
  // One point each before the target, the first next to what is learned.
  std::vector<std::string> route;
  int64_t points = 0;                 // for the target; 0 when refused
  std::optional<std::string> reason;  // the refusal, absent when it can be done
  int64_t cost = 0;                   // route length + 1 when a route is involved
  friend bool operator==(const SkillPathPlan&, const SkillPathPlan&) = default;
};

struct SkillTreeRules {
  static constexpr int64_t kMaxRequest = 1'048'576;
  static constexpr int64_t kResetGoldPerPoint = 10'000;

  // One point every 5 levels, 50 a rebirth and 250 more every tenth rebirth.
  static int64_t earnedPoints(int64_t level, int64_t rebirths);
  static int64_t spentPoints(const SkillPointMap& points);
  static int64_t availablePoints(int64_t level, const SkillPointMap& points, int64_t rebirths);

  // Why one point may not go to the node, or none. A node at its limit is
  // maxed before points run out, and the other path is told before a lock.
  static std::optional<SkillBlock> blockFor(std::optional<std::string_view> classId, int64_t level,
                                            const std::string& nodeId, const SkillPointMap& points, int64_t rebirths);
  static int64_t allowedPoints(std::optional<std::string_view> classId, int64_t level, const std::string& nodeId,
                               const SkillPointMap& points, int64_t rebirths, int64_t requested);
  static bool reachable(const SkillPointMap& points, const SkillNode& node);
  static SkillPathPlan planPath(std::optional<std::string_view> classId, int64_t level, const std::string& nodeId,
                                const SkillPointMap& points, int64_t rebirths, int64_t requested = 1);
  // The cheapest chain of unlearned nodes that makes the node reachable,
  // first to learn first; none when there is none.
  static std::optional<std::vector<std::string>> unlockPath(const SkillTree& tree, const SkillPointMap& points,
                                                             const SkillNode& node);

  // Repairs a stored map (a save or a sheet: outside input): unknown nodes
  // and non-numbers go, counts are truncated and held to their limits, one
  // exclusive branch stays, disconnected nodes go, and the rest is trimmed to
  // the points earned.
  static SkillPointMap sanitize(std::optional<std::string_view> classId, int64_t level,
                                const boost::json::value* stored, int64_t rebirths);
  // Spent entries in ascending id order: the form saved and sent.
  static SkillPointMap encode(const SkillPointMap& points);
  static int64_t resetCostGold(const SkillPointMap& points);
  static std::optional<SkillResetBlock> resetBlockFor(int64_t gold, const SkillPointMap& points);
};

}  // namespace vorthune
