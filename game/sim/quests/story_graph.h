#pragma once
// The story as a graph of quests: one path per land's story line, the
// crossings every line passes through and the central path to the gate.
// Rebuilt from the quest catalogue and one player's story state on every
// request; it holds nothing and changes nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

enum class StoryNodeStatus { undiscovered, available, active, ready, done };

struct StoryNode {
  std::string id;   // the quest id
  std::string key;  // the id of its path, or "shared" for a crossing
  int64_t order = 0;
  StoryNodeStatus status = StoryNodeStatus::undiscovered;
  std::string title;  // "?" while undiscovered
  std::string text;
  std::string giverName;
  std::string giverLandLabel;
  std::optional<int64_t> giverFloorId;
  std::optional<QuestObjective> objective;
  int64_t progress = 0;
  int64_t count = 1;
  int64_t levelNeeded = 0;
  bool isFinal = false;
  bool discovered() const { return status != StoryNodeStatus::undiscovered; }
};

struct StoryPath {
  std::string id;
  std::string title;
  std::vector<StoryNode> nodes;
  bool home = false;
  int64_t done() const {
    int64_t n = 0;
    for (const StoryNode& node : nodes) n += node.status == StoryNodeStatus::done;
    return n;
  }
  bool complete() const { return !nodes.empty() && done() == int64_t(nodes.size()); }
};

// A quest every land line needs on its way, and for each line the position
// of its first quest that requires it.
struct StoryCrossing {
  StoryNode node;
  std::map<std::string, int64_t> before;
};

// One land's story line, first quest to last, under the arc of its last.
struct StoryLine {
  std::string arc;
  std::vector<const QuestBalanceEntry*> quests;
};

struct StoryCrossingQuest {
  std::map<std::string, int64_t> before;
  const QuestBalanceEntry* quest = nullptr;
};

struct StoryGraph {
  inline static const std::string kCentralPathId = "vyre";
  inline static const std::string kCrossingKey = "shared";

  std::vector<StoryPath> landPaths;
  StoryPath central{kCentralPathId, "The Vyre Gate", {}, false};
  std::vector<StoryCrossing> crossings;

  // `held` counts the items of a class the player holds (collect quests).
  static StoryGraph build(const StoryContext& c, const HeldCountLookup& held = nullptr);
  // The land lines, walked back from the quests the first quest of the
  // central chain accepts any of, in line order.
  static std::vector<StoryLine> lines();
  // The quests that every one of `lines` requires, earliest first.
  static std::vector<StoryCrossingQuest> crossingsOf(const std::vector<StoryLine>& lines);

  bool empty() const { return landPaths.empty() && crossings.empty() && central.nodes.empty(); }
  bool gateOpen() const {
    for (const StoryPath& p : landPaths)
      if (p.complete()) return true;
    return false;
  }
  // Land paths path by path, then the crossings, then the central path.
  std::vector<const StoryNode*> nodes() const {
    std::vector<const StoryNode*> out;
    for (const StoryPath& p : landPaths)
      for (const StoryNode& n : p.nodes) out.push_back(&n);
    for (const StoryCrossing& c : crossings) out.push_back(&c.node);
    for (const StoryNode& n : central.nodes) out.push_back(&n);
    return out;
  }
  const StoryNode* node(const std::string& id) const {
    for (const StoryNode* n : nodes())
      if (n->id == id) return n;
    return nullptr;
  }
  const StoryPath* pathOf(const StoryNode& n) const {
    if (n.key == central.id) return &central;
    for (const StoryPath& p : landPaths)
      if (p.id == n.key) return &p;
    return nullptr;
  }
  // Ready or active first, else available; searched in the central path,
  // the crossings, the home path, then the other land paths.
  const StoryNode* current() const {
    std::vector<const StoryNode*> order;
    for (const StoryNode& n : central.nodes) order.push_back(&n);
    for (const StoryCrossing& c : crossings) order.push_back(&c.node);
    for (const StoryPath& p : landPaths)
      if (p.home)
        for (const StoryNode& n : p.nodes) order.push_back(&n);
    for (const StoryPath& p : landPaths)
      if (!p.home)
        for (const StoryNode& n : p.nodes) order.push_back(&n);
    for (const StoryNode* n : order)
      if (n->status == StoryNodeStatus::ready || n->status == StoryNodeStatus::active) return n;
    for (const StoryNode* n : order)
      if (n->status == StoryNodeStatus::available) return n;
    return nullptr;
  }
};

}  // namespace vorthune
