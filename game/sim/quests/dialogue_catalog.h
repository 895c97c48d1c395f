#pragma once
// The conversations of the talking NPCs: per NPC a graph of nodes (one NPC
// line and the player's answers), the opening rules that pick the first
// node from the player's progress, and per answer its conditions, next node,
// client action and the effects the story rules apply. Read from the
// dialogue file; the bagwright's backpack graph is built in code.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

enum class DialogueEffectKind { setFlag, completeObjective, trade, residence, travel, backpackUpgrade, heal };
enum class DialogueAction {
  none,
  open,
  quests,
  chronicle,
  close,
  utility,
  gamble,
  waygateOut,
  waygateHop,
  waygateBack
};
// Exactly the ten texts, case-sensitive; anything else is none.
DialogueAction parseDialogueAction(const boost::json::value* v);

struct DialogueEffect {
  DialogueEffectKind kind = DialogueEffectKind::setFlag;
  std::string value;
  bool operator==(const DialogueEffect&) const = default;
};

struct DialogueChoice {
  std::string id;
  std::string label;
  std::optional<std::string> next;
  DialogueAction action = DialogueAction::none;
  std::vector<StoryCondition> conditions;
  std::vector<DialogueEffect> effects;
  bool visible(const StoryContext& c) const { return StoryCondition::all(conditions, c); }
};

struct DialogueNode {
  std::string id;
  std::string text;
  std::optional<std::string> speaker;
  std::vector<StoryCondition> conditions;
  std::vector<DialogueChoice> choices;
  const DialogueChoice* choice(const std::string& choiceId) const;
  std::vector<const DialogueChoice*> visibleChoices(const StoryContext& c) const;
};

struct DialogueEntry {
  std::string nodeId;
  std::vector<StoryCondition> conditions;
};

// An answer that completes a quest's talk or delivery objective at its NPC.
struct DialogueObjectiveAnswer {
  std::string nodeId, choiceId, label, questId;
  bool operator==(const DialogueObjectiveAnswer&) const = default;
};

struct DialogueGraph {
  std::vector<DialogueEntry> entries;
  InsertionOrderedMap<std::string, DialogueNode> nodes;
  bool alwaysTalk = true;
  const DialogueNode* openingNode(const StoryContext& c) const;
  // Whether the node can be reached from the opening node through answers
  // the player is offered now.
  bool reachable(const std::string& nodeId, const StoryContext& c) const;
  // The nodes the conversation can reach now, the opening node first.
  std::vector<const DialogueNode*> reachableNodes(const StoryContext& c) const;
  // The answers offered now, on nodes whose conditions hold, that complete
  // a pending objective of a quest handed in at this NPC; graph order.
  std::vector<DialogueObjectiveAnswer> objectiveAnswers(const std::string& npcId, const StoryContext& c) const;
};

struct DialogueFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DialogueCatalog {
 public:
  // Replaces the catalogue. Text that is not JSON throws; a graph with a
  // wrong type is skipped with a logged reason and the rest, built-ins
  // included, still load.
  static void loadFromJsonString(std::string_view text);
  static const DialogueGraph* graphFor(const std::string& npcId);
  static const std::map<std::string, DialogueGraph>& byNpcId() { return _byNpcId; }
  static void clear() { _byNpcId.clear(); }

 private:
  static inline std::map<std::string, DialogueGraph> _byNpcId;
};

struct BackpackDialogue {
  static constexpr const char* kNpcId = "bagwright_tobin";
  static DialogueGraph graph();
};

}  // namespace vorthune
