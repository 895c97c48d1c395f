#pragma once
// The conversation window's state: one NPC line at a time with the answers
// the player may give, walked locally through the NPC's dialogue graph. An
// answer with effects goes to the simulation as a story choice; an answer
// that ends the talk hands over to the NPC's service (its shop, its quest
// board, the chronicle, a utility or a waygate). The same window shows lore
// pages. It changes nothing itself: the world it is given does.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/scheduler/inventory_notifier.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

struct StoryChoiceIntent;

// What a conversation asks of the world it runs in.
class DialogueWorld {
 public:
  virtual ~DialogueWorld() = default;
  // The local character's story state; none while no character is bound.
  virtual std::optional<StoryContext> storyContext() const = 0;
  virtual std::optional<std::string> playerName() const = 0;
  // An answer's story choice for the simulation (nothing while none runs).
  virtual void submitChoice(const StoryChoiceIntent& choice) = 0;
  virtual void openChronicle() = 0;
  // A quest master's service: its gamble, or the one service it offers.
  virtual void askUtility(const std::string& npcId, bool gamble) = 0;
  // A waygate keeper's leg ("out", "hop" or "back").
  virtual void travelWaygate(const std::string& npcId, const std::string& leg) = 0;
  // An answer moved the talk on to another line.
  virtual void nodeShown() = 0;
};

class DialogueOverlayStateManager : public InventoryNotifier {
 public:
  // The running world's; none: an empty level-1 context, "Hunter" for the
  // player, and no answer reaches beyond the window.
  std::shared_ptr<DialogueWorld> world;

  // Starts a conversation when the NPC has an opening line for the player;
  // false (and nothing changes) otherwise, so the caller opens its service.
  bool openNpc(const std::string& npcName, const std::string& npcId, std::function<void()> serviceAction,
               std::function<void()> questAction);
  void openLorePage(const LoreEntry& entry);
  // Carries out an answer: its story choice, then its next line or action.
  void choose(const DialogueChoice& answer);
  void showChronicle();
  void close();

  StoryContext context() const;
  // The text shown, with "{player}" filled in.
  std::string body() const;
  // The answers shown, with the giver's "Where do I go?" where it applies.
  std::vector<DialogueChoice> choices() const;

  bool isOpen() const { return _open; }
  const std::string& title() const { return _title; }
  const std::optional<std::string>& npcId() const { return _npcId; }
  const std::optional<DialogueNode>& node() const { return _node; }
  const std::optional<LoreEntry>& lorePage() const { return _lorePage; }

  // Forgets the world and the conversation (a world going away).
  void reset();

 private:
  bool _open = false;
  std::string _title;
  std::optional<std::string> _npcId;
  std::optional<DialogueNode> _node;
  std::optional<LoreEntry> _lorePage;
  std::function<void()> _serviceAction, _questAction;
};

DialogueOverlayStateManager& dialogueOverlayStateManager();

}  // namespace vorthune
