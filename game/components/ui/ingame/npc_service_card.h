#pragma once
// The card an accepted NPC talk opens until the dialogue and the quest
// board have their own screens: the NPC's name, the answers that complete
// a quest's errand here with Say, the quests it offers the player with
// Accept, those handed in to it with Turn in, and Close. The
// world fills it and answers its buttons.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct NpcServiceCardQuest {
  std::string questId, title;
  bool operator==(const NpcServiceCardQuest&) const = default;
};

// An answer that does what a quest came here for (a word to pass on, an
// item to hand over): its label, and the node and answer it names.
struct NpcServiceCardTalk {
  std::string nodeId, choiceId, label, questId;
  bool operator==(const NpcServiceCardTalk&) const = default;
};

struct NpcServiceCardContent {
  std::string npcId, name;
  std::vector<NpcServiceCardQuest> offers, turnIns;
  std::vector<NpcServiceCardTalk> talks;
};

class NpcServiceCardState : public ChangeNotifier {
 public:
  // The world's answers: what the NPC has for the player now, and the
  // requests of the buttons.
  struct Ports {
    std::function<NpcServiceCardContent(const std::string& npcId)> contentOf;
    std::function<void(const std::string& questId)> accept, turnIn;
    std::function<void(const std::string& npcId, const NpcServiceCardTalk& talk)> say;
    // The world that set these: a world going away clears only its own.
    const void* owner = nullptr;
  };

  // Shows the NPC's card (a card already open is replaced).
  void open(const std::string& npcId);
  void close();
  // Asks the world again (after an answer changed the quest log).
  void refresh();
  void accept(const std::string& questId);
  void turnIn(const std::string& questId);
  void say(const NpcServiceCardTalk& talk);
  const std::optional<NpcServiceCardContent>& shown() const { return _shown; }

  Ports ports;

 private:
  std::optional<NpcServiceCardContent> _shown;
};
NpcServiceCardState& npcServiceCardState();

engine::ui::V npcServiceCardOverlay();

}  // namespace vorthune
