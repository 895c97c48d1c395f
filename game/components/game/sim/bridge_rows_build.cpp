// The dispatch rows of the build: skill tree, rebirth, outfits, looks, the hotbar and the backpack.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

// Build and look events end here as writes to the hero: a handler casts the event to its own type,
// compares the actor id with the local one and passes the new values to the character port, then
// asks the UI to refresh. Skill tree events go on whole to applySkillTree, and hotbar events to
// the UI state. buildRows pairs an event kind with its handler, which is how the dispatch finds
// them.
template <>
void GameWorldSimBridge::applyRow<BackpackUpgradedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const BackpackUpgradedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  c->setGold(e.goldAfter);
  // The event carries the resulting size, not the increase, so applying it twice gives the same
  // bag.
  c->inventory().capacity = e.inventorySize;
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<AppearanceUpdatedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const AppearanceUpdatedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  c->setAppearance(e.appearance);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<HotbarUpdatedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const HotbarUpdatedEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<SkillTreeEvent>(const SimEvent& ev) {
  applySkillTree(static_cast<const SkillTreeEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ReincarnationEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ReincarnationEvent&>(ev);
  // Every player's rebirth shows, the hero's own and the others' online.
  if (ui) ui->presentRebirth(ev);
  // From here on the hero alone changes; the presentation above needs neither a match nor a
  // character.
  if (!isLocalActor(e.actorId) || !c) return;
  c->setRebirths(e.rebirths);
  c->setRebirthProtectionSeconds(6);
  banner(ReincarnationRules::rebornMessage(e.rebirths), 6);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<OutfitProgressEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const OutfitProgressEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // Progress is merged into two copies, the character's and the world's; the world's is merged
  // even when there is no character.
  if (c) c->mergeOutfitProgress(e.progress);
  _world.mergeLocalOutfitProgress(e.progress);
  notifyUI();
}

std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::buildRows() {
  // Static storage keeps the returned span valid after the call.
  static constexpr Row rows[] = {
      {BackpackUpgradedEvent::kKind, &GameWorldSimBridge::applyRow<BackpackUpgradedEvent>},
      {AppearanceUpdatedEvent::kKind, &GameWorldSimBridge::applyRow<AppearanceUpdatedEvent>},
      {HotbarUpdatedEvent::kKind, &GameWorldSimBridge::applyRow<HotbarUpdatedEvent>},
      {SkillTreeEvent::kKind, &GameWorldSimBridge::applyRow<SkillTreeEvent>},
      {ReincarnationEvent::kKind, &GameWorldSimBridge::applyRow<ReincarnationEvent>},
      {OutfitProgressEvent::kKind, &GameWorldSimBridge::applyRow<OutfitProgressEvent>},
  };
  return rows;
}

}  // namespace vorthune
