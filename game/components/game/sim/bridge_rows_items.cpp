// The dispatch rows of items: loot on the ground and in the bag, gear, boss chests, the forge and
// salvage.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

// Each row here gets the base SimEvent and downcasts it without a runtime check, so it relies on
// the table in itemsRows to pair it with the right kind. This one does no actor test of its own
// and hands the whole event to applyLootGranted.
template <>
void GameWorldSimBridge::applyRow<LootGrantedEvent>(const SimEvent& ev) {
  applyLootGranted(static_cast<const LootGrantedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<EquipmentChangedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const EquipmentChangedEvent&>(ev);
  if (isLocalActor(e.actorId)) applyEquipmentChanged(e);
}

template <>
void GameWorldSimBridge::applyRow<GroundLootSpawnedEvent>(const SimEvent& ev) {
  if (_groundLoot) _groundLoot->applySpawn(static_cast<const GroundLootSpawnedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<GroundLootRelocatedEvent>(const SimEvent& ev) {
  if (_groundLoot) _groundLoot->applyRelocated(static_cast<const GroundLootRelocatedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<LootRemovedFromGroundEvent>(const SimEvent& ev) {
  // The rfind call with position 0 is a prefix test: it can match only at the start of the key. A
  // key such as "legacy_7" that _groundLoot does know skips this branch and takes the ordinary
  // removal below.
  const auto& e = static_cast<const LootRemovedFromGroundEvent&>(ev);
  // A client pile the world never held goes from the shown map itself.
  if (e.lootKey.rfind("legacy_", 0) == 0 && (!_groundLoot || !_groundLoot->itemForKey(e.lootKey))) {
    // The event's tile coordinates mean something only on its own floor. Without the floor test, a
    // removal on another floor would take whatever is shown on the same tile here. The return that
    // follows holds either way, so such a key is not passed to applyRemoved.
    if (_ports.ground && e.floorId == currentFloorId()) _ports.ground->removeShownItemAt(e.tileX, e.tileY);
    return;
  }
  if (_groundLoot) _groundLoot->applyRemoved(e);
}

template <>
void GameWorldSimBridge::applyRow<DungeonRewardGrantedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const DungeonRewardGrantedEvent&>(ev).actorId) && _ports.world)
    _ports.world->dungeonRewardGranted(ev);
}

template <>
void GameWorldSimBridge::applyRow<BossChestRemovedEvent>(const SimEvent& ev) {
  uiState(ev);
}

// The warning is shown only when the UI reports a positive count of items that can be opened for
// this chest key. No UI, no count or a count of zero all end without a banner.
template <>
void GameWorldSimBridge::applyRow<BossChestExpiringEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const BossChestExpiringEvent&>(ev);
  const std::optional<int64_t> items = ui ? ui->bossChestOpenableItems(e.chestKey) : std::nullopt;
  if (items && *items > 0) {
    // A NaN or infinite time becomes 0 before the cast, because converting such a value to an
    // integer is undefined. Finite values are rounded, not cut off: 12.4 shows as "12 s." and 12.6
    // as "13 s."
    const double s = std::isfinite(e.secondsRemaining) ? std::round(e.secondsRemaining) : 0.0;
    banner("Your boss chest fades in " + std::to_string(static_cast<int64_t>(s)) + " s.");
  }
}

// The UI updates its own state through uiState, and the optional text it returns goes to bannerIf.
// The actor test comes first, so a chest opened by someone else does not reach the UI through this
// row.
template <>
void GameWorldSimBridge::applyRow<BossChestOpenedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const BossChestOpenedEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<BossChestEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const BossChestEvent&>(ev).actorId)) uiState(ev);
}

template <>
void GameWorldSimBridge::applyRow<BatPetFetchEvent>(const SimEvent& ev) {
  if (_ports.world) _ports.world->batPetFetch(static_cast<const BatPetFetchEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ItemEnhancedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const ItemEnhancedEvent&>(ev).actorId))
    applyItemEnhanced(static_cast<const ItemEnhancedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ItemShardAppliedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const ItemShardAppliedEvent&>(ev).actorId))
    applyItemShardApplied(static_cast<const ItemShardAppliedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ItemSalvagedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ItemSalvagedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // goldGained is an amount to add, unlike the goldAfter totals in the forge rows below. With 100
  // gold and a gain of 25 the hero holds 125, and applying the same event twice would add it
  // twice. A salvage without gold skips the notification but still reaches the panel.
  if (e.goldGained > 0 && c) {
    c->setGold(c->gold() + e.goldGained);
    notifyUI();
  }
  uiState(ev);  // the salvage panel: one result or one item of its batch
}

template <>
void GameWorldSimBridge::applyRow<HolyForgeRiteEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const HolyForgeRiteEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // goldAfter is the complete new balance and it is optional. When the event carries none, the
  // shown gold stays as it is.
  if (e.goldAfter) setLocalGold(*e.goldAfter);
  // The text from uiState wins, and the UI's own wording for the rite is the fallback. Both calls
  // run each time, since the argument of value_or is evaluated even when it is not needed. The
  // same text then serves the banner and the reported outcome, so the two agree.
  const std::string text = uiState(ev).value_or(ui ? ui->holyForgeRiteText(e) : std::string());
  banner(text);
  if (ui) ui->reportHighForgeOutcome(e.success, text, e.itemClassId, e.enhanceLevel);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<HolyForgeLifeRingEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const HolyForgeLifeRingEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  setLocalGold(e.goldAfter);
  // Success needs both the flag and a positive result class. An event with success set but a
  // resultClassId of 0 is told as a failure, which keeps nameForId from being asked for an item
  // that was not named.
  const bool ok = e.success && e.resultClassId > 0;
  const std::string text =
      ok ? "Forged a " + ItemDisplay::nameForId(e.resultClassId) : "Forge failed \u2014 both rings were consumed";
  banner(text);
  // A failed forge reports class 0 in place of the event's value. The last argument, which the
  // rite row fills with the enhance level, is 0 here in both cases.
  if (ui) ui->reportHighForgeOutcome(ok, text, ok ? e.resultClassId : 0, 0);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<ForgeCraftResultEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ForgeCraftResultEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (e.goldAfter) setLocalGold(*e.goldAfter);
  bannerIf(uiState(ev));  // the forge panel words the result and records it
  notifyUI();
}

// The skins go to the character on each event for the local hero, while the announcement depends
// on the unlocked count. An event that carries the list with a count of 0 therefore updates the
// character and the codex silently.
template <>
void GameWorldSimBridge::applyRow<ForgeSkinsEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ForgeSkinsEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (c) c->unlockForgeSkins(e.skins);
  if (e.unlocked > 0) {
    const std::optional<std::string> text = uiState(ev);
    // The event's own notice comes first, then the text from uiState, then the fixed sentence.
    // With an empty notice and no UI text the banner reads "New forge skins unlocked."
    banner(!e.notice.empty() ? e.notice : text.value_or("New forge skins unlocked."));
  }
  if (ui) ui->notifyCodex();
  notifyUI();
}

// The character learns the recipes before the UI is told about them, so a codex that redraws on
// notifyCodex comes after both updates.
template <>
void GameWorldSimBridge::applyRow<ForgeCodexEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ForgeCodexEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (c) c->learnForgeRecipes(e.recipeIds);
  if (ui) {
    ui->reportForgeCodex(e.recipeIds);
    ui->notifyCodex();
  }
  notifyUI();
}

// Pairs each event kind with the member function that applies it. The kind and the template
// argument must name the same type, as the rows cast without checking. The array is static, so the
// returned span stays valid after the call. A new specialization has to be declared before this
// table uses it.
std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::itemsRows() {
  static constexpr Row rows[] = {
      {LootGrantedEvent::kKind, &GameWorldSimBridge::applyRow<LootGrantedEvent>},
      {EquipmentChangedEvent::kKind, &GameWorldSimBridge::applyRow<EquipmentChangedEvent>},
      {GroundLootSpawnedEvent::kKind, &GameWorldSimBridge::applyRow<GroundLootSpawnedEvent>},
      {GroundLootRelocatedEvent::kKind, &GameWorldSimBridge::applyRow<GroundLootRelocatedEvent>},
      {LootRemovedFromGroundEvent::kKind, &GameWorldSimBridge::applyRow<LootRemovedFromGroundEvent>},
      {DungeonRewardGrantedEvent::kKind, &GameWorldSimBridge::applyRow<DungeonRewardGrantedEvent>},
      {BossChestRemovedEvent::kKind, &GameWorldSimBridge::applyRow<BossChestRemovedEvent>},
      {BossChestExpiringEvent::kKind, &GameWorldSimBridge::applyRow<BossChestExpiringEvent>},
      {BossChestOpenedEvent::kKind, &GameWorldSimBridge::applyRow<BossChestOpenedEvent>},
      {BossChestEvent::kKind, &GameWorldSimBridge::applyRow<BossChestEvent>},
      {BatPetFetchEvent::kKind, &GameWorldSimBridge::applyRow<BatPetFetchEvent>},
      {ItemEnhancedEvent::kKind, &GameWorldSimBridge::applyRow<ItemEnhancedEvent>},
      {ItemShardAppliedEvent::kKind, &GameWorldSimBridge::applyRow<ItemShardAppliedEvent>},
      {ItemSalvagedEvent::kKind, &GameWorldSimBridge::applyRow<ItemSalvagedEvent>},
      {HolyForgeRiteEvent::kKind, &GameWorldSimBridge::applyRow<HolyForgeRiteEvent>},
      {HolyForgeLifeRingEvent::kKind, &GameWorldSimBridge::applyRow<HolyForgeLifeRingEvent>},
      {ForgeCraftResultEvent::kKind, &GameWorldSimBridge::applyRow<ForgeCraftResultEvent>},
      {ForgeSkinsEvent::kKind, &GameWorldSimBridge::applyRow<ForgeSkinsEvent>},
      {ForgeCodexEvent::kKind, &GameWorldSimBridge::applyRow<ForgeCodexEvent>},
  };
  return rows;
}

}  // namespace vorthune
