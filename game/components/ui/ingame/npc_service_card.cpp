/*
 * Keeps the one NPC card on show and draws it as an overlay. Opening asks the world's ports for
 * the content and notifies; the overlay listens and builds its rows from that content. A button
 * calls back into the state, which passes the request to its port and then asks for the content
 * again, so the card follows what the request changed.
 */
#include "components/ui/ingame/npc_service_card.h"

#include "components/ui/ingame/overlay_frame.h"
#include "platform/gfx/color.h"
#include "platform/ui/layout.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

// Works without a contentOf port too: the card then has no quests or talks and shows the id as its
// name.
void NpcServiceCardState::open(const std::string& npcId) {
  NpcServiceCardContent c;
  if (ports.contentOf) c = ports.contentOf(npcId);
  c.npcId = npcId;
  if (c.name.empty()) c.name = npcId;
  // refresh() passes a reference to the id inside _shown, so `npcId` must be read before this
  // assignment replaces it.
  _shown = std::move(c);
  notifyListeners();
}

void NpcServiceCardState::close() {
  if (!_shown) return;
  _shown.reset();
  notifyListeners();
}

void NpcServiceCardState::refresh() {
  if (_shown) open(_shown->npcId);
}

// Ignored while no card is shown. The refresh comes after the port call so that it reads the new
// quest state, and it does nothing if the port closed the card. turnIn() and say() follow the same
// order.
void NpcServiceCardState::accept(const std::string& questId) {
  if (!_shown) return;
  if (ports.accept) ports.accept(questId);
  refresh();
}

void NpcServiceCardState::turnIn(const std::string& questId) {
  if (!_shown) return;
  if (ports.turnIn) ports.turnIn(questId);
  refresh();
}

void NpcServiceCardState::say(const NpcServiceCardTalk& talk) {
  if (!_shown) return;
  if (ports.say) ports.say(_shown->npcId, talk);
  refresh();
}

NpcServiceCardState& npcServiceCardState() {
  static NpcServiceCardState s;
  return s;
}

namespace {
V questLine(const NpcServiceCardQuest& q, const std::string& label, const std::string& key,
            std::function<void()> action) {
  return row({expanded(overlayText(q.title, 16, 600, Color(0xFFEDE3D0), false)), sizedBox(12, 0),
              overlayButton(label, std::move(action), key + q.questId, 14)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}
}  // namespace

// Answers come first, then quests to hand in, then offers.
V npcServiceCardOverlay() {
  auto* state = &npcServiceCardState();
  return listenableBuilder(state, [state](BuildContext&) -> V {
    const auto& shown = state->shown();
    if (!shown) return emptyBox();
    std::vector<V> rows{keyed("npc-card-name", overlayText(shown->name, 22, 800, kOverlayGold, false)),
                        sizedBox(0, 12)};
    for (const NpcServiceCardTalk& t : shown->talks) {
      // Borrows the quest row for an answer: the quoted label takes the title's place. The button
      // captures its own copy of the talk, because the refresh replaces the content that `shown`
      // refers to.
      rows.push_back(questLine({t.questId, "\u201C" + t.label + "\u201D"}, "Say", "npc-card-say-",
                               [state, t] { state->say(t); }));
      rows.push_back(sizedBox(0, 6));
    }
    for (const NpcServiceCardQuest& q : shown->turnIns) {
      rows.push_back(questLine(q, "Turn in", "npc-card-turn-in-", [state, id = q.questId] { state->turnIn(id); }));
      rows.push_back(sizedBox(0, 6));
    }
    for (const NpcServiceCardQuest& q : shown->offers) {
      rows.push_back(questLine(q, "Accept", "npc-card-accept-", [state, id = q.questId] { state->accept(id); }));
      rows.push_back(sizedBox(0, 6));
    }
    if (shown->offers.empty() && shown->turnIns.empty() && shown->talks.empty())
      rows.push_back(overlayText("Nothing for you right now.", 15, 500, kOverlayMuted));
    rows.push_back(sizedBox(0, 14));
    rows.push_back(overlayButton("Close", [state] { state->close(); }, "npc-card-close"));
    return keyed("npc-card", overlayScrim(overlayPopupScroll(overlayCard(rows, "npc-card-frame"), 460), 0.4));
  });
}

}  // namespace vorthune
