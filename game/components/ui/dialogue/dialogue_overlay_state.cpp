/*
 * Keeps what the dialogue overlay shows, either one node of a conversation or a lore page, and
 * tells listeners about each change. Opening fills the state, the overlay reads its text and
 * choices from it, and choosing an answer either moves to another node or closes the overlay and
 * then runs the answer's action. The world supplies the story context and the player's name and
 * carries out effects; without one, conversations still open and advance.
 */
#include "components/ui/dialogue/dialogue_overlay_state.h"

#include "components/game/scheduler/world_states.h"
#include "l10n/l10n.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/quest_directions.h"

namespace vorthune {

DialogueOverlayStateManager& dialogueOverlayStateManager() {
  static const WorldStateSlot<DialogueOverlayStateManager> slot;
  return slot.get();
}

StoryContext DialogueOverlayStateManager::context() const {
  if (world)
    if (std::optional<StoryContext> c = world->storyContext()) return *c;
  return StoryContext{nullptr, nullptr, 1};
}

// On false nothing has been changed, so whatever was open stays open and the caller can do
// something else. The node is copied, so the state doesn't depend on the graph's own storage.
bool DialogueOverlayStateManager::openNpc(const std::string& npcName, const std::string& npcId,
                                          std::function<void()> serviceAction, std::function<void()> questAction) {
  const DialogueGraph* graph = DialogueCatalog::graphFor(npcId);
  if (!graph) return false;
  const DialogueNode* opening = graph->openingNode(context());
  if (!opening) return false;
  _npcId = npcId;
  _title = opening->speaker ? *opening->speaker : npcName;
  _node = *opening;
  _lorePage.reset();
  _serviceAction = std::move(serviceAction);
  _questAction = std::move(questAction);
  _open = true;
  notify();
  return true;
}

// Clears the node, the NPC and both hooks, so nothing of an earlier conversation can be answered
// from the page.
void DialogueOverlayStateManager::openLorePage(const LoreEntry& entry) {
  _npcId.reset();
  _node.reset();
  _lorePage = entry;
  _title = entry.title;
  _serviceAction = nullptr;
  _questAction = nullptr;
  _open = true;
  notify();
}

std::string DialogueOverlayStateManager::body() const {
  // The line is looked up before the name goes in, so a translation
  // carries "{player}" where its language wants the name.
  std::string text = L10n::render(_lorePage ? _lorePage->text : _node ? _node->text : std::string());
  std::optional<std::string> name = world ? world->playerName() : std::nullopt;
  const std::string player = name && !name->empty() ? *name : "Hunter";
  static constexpr std::string_view kToken = "{player}";
  // The search resumes behind the inserted name, so a name that itself contains the token can't
  // loop forever. In "Hi {player}!" the token at 3 becomes "Hunter" and the search goes on from 9.
  for (size_t at = text.find(kToken); at != std::string::npos; at = text.find(kToken, at + player.size()))
    text.replace(at, kToken.size(), player);
  return text;
}

std::vector<DialogueChoice> DialogueOverlayStateManager::choices() const {
  if (!_node) return {};
  const StoryContext c = context();
  if (_npcId) return QuestDirections::choicesWithAsk(*_node, *_npcId, c);
  std::vector<DialogueChoice> out;
  for (const DialogueChoice* a : _node->visibleChoices(c)) out.push_back(*a);
  return out;
}

void DialogueOverlayStateManager::choose(const DialogueChoice& given) {
  if (!_node) return;
  // Moving on or closing drops the node, which may hold the answer given.
  const DialogueChoice answer = given;
  const std::string npcId = _npcId.value_or("");
  // Sent before the node changes, because the intent must carry the id of the node that was
  // answered.
  if (!answer.effects.empty() && world) {
    StoryChoiceIntent intent;
    intent.npcId = npcId;
    intent.nodeId = _node->id;
    intent.choiceId = answer.id;
    intent.times = 1;
    world->submitChoice(intent);
  }
  // Quest directions are asked first, then the NPC's own graph. When a next node is found the
  // answer's action is not run; when neither knows the id, the conversation closes as if no next
  // node were given.
  if (answer.next) {
    std::optional<DialogueNode> next = QuestDirections::node(*answer.next, npcId, context());
    if (!next)
      if (const DialogueGraph* graph = DialogueCatalog::graphFor(npcId))
        if (const DialogueNode* n = graph->nodes.find(*answer.next)) next = *n;
    if (next) {
      if (next->speaker) _title = *next->speaker;
      _node = std::move(*next);
      notify();
      if (world) world->nodeShown();
      return;
    }
  }
  // The hooks of this conversation, taken before closing forgets them; the
  // world held, so that a service that unbinds it runs to its end.
  const std::function<void()> service = _serviceAction, quests = _questAction;
  const std::shared_ptr<DialogueWorld> w = world;
  // Closing comes before the action, so a dialogue opened by a hook isn't shut again by this call.
  close();
  const auto leg = [&](const char* l) {
    if (w) w->travelWaygate(npcId, l);
  };
  switch (answer.action) {
    case DialogueAction::none:
    case DialogueAction::close: break;
    case DialogueAction::open:
      if (service) service();
      break;
    // Without a quest hook the service hook stands in, so the answer still leads somewhere if
    // either was given.
    case DialogueAction::quests:
      if (quests) quests();
      else if (service) service();
      break;
    case DialogueAction::chronicle:
      if (w) w->openChronicle();
      break;
    case DialogueAction::utility:
      if (w) w->askUtility(npcId, false);
      break;
    case DialogueAction::gamble:
      if (w) w->askUtility(npcId, true);
      break;
    case DialogueAction::waygateOut: leg("out"); break;
    case DialogueAction::waygateHop: leg("hop"); break;
    case DialogueAction::waygateBack: leg("back"); break;
  }
}

void DialogueOverlayStateManager::showChronicle() {
  // The copy keeps the world usable even if a listener notified by close() clears the member.
  const std::shared_ptr<DialogueWorld> w = world;
  close();
  if (w) w->openChronicle();
}

void DialogueOverlayStateManager::close() {
  // Closing twice is harmless: with nothing shown, listeners aren't notified again.
  if (!_open && !_node && !_lorePage) return;
  _open = false;
  _node.reset();
  _lorePage.reset();
  _npcId.reset();
  _serviceAction = nullptr;
  _questAction = nullptr;
  notify();
}

void DialogueOverlayStateManager::reset() {
  // Closes first, so listeners hear of it while the world is still bound.
  close();
  world = nullptr;
}

}  // namespace vorthune
