// The dispatch rows of travel through the world: waygates, voyages, charts, teleport stones,
// pockets, signs, summons and altars.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

// The result goes to uiState whole, success or refusal alike, and nobody is moved here. Results of
// other actors are dropped.
template <>
void GameWorldSimBridge::applyRow<SummonAltairResultEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const SummonAltairResultEvent&>(ev).actorId)) uiState(ev);
}

template <>
void GameWorldSimBridge::applyRow<OfferAltairResultEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const OfferAltairResultEvent&>(ev);
  // A refusal ends after uiState: the event's floor and tile are read only on success.
  if (!isLocalActor(e.actorId)) return;
  uiState(ev);  // success closes the offer overlay, a refusal shows its text there
  if (e.success) warp(e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<LandSummonNoticeEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const LandSummonNoticeEvent&>(ev);
  // The UI port is asked about hiding only when it exists. Without one nothing can hide the
  // notice, so the banner shows.
  if (isLocalActor(e.actorId) && !(ui && ui->globalEventHidden("boss_summon"))) banner(e.text, 6);
}

// There is no actor check, unlike the land notice: the line reaches this player's chat whoever
// summoned the boss. Both rows obey the same "boss_summon" key.
template <>
void GameWorldSimBridge::applyRow<BossSummonedEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  if (!(ui && ui->globalEventHidden("boss_summon"))) chatLine(static_cast<const BossSummonedEvent&>(ev).text);
}

template <>
void GameWorldSimBridge::applyRow<SignReadEvent>(const SimEvent& ev) {
  applySignRead(static_cast<const SignReadEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<HiddenPocketEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const HiddenPocketEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // A local pocket event shows its banner in whatever phase it comes, but only expired and left
  // move the hero. In other phases the event's floor and tile go unused.
  banner(hiddenPocketBannerText(e), 6);
  if (e.phase == HiddenPocketPhase::expired || e.phase == HiddenPocketPhase::left) warp(e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<ShipVoyageRejectedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const ShipVoyageRejectedEvent&>(ev).actorId)) uiState(ev);
}

template <>
void GameWorldSimBridge::applyRow<WaygateRejectedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const WaygateRejectedEvent&>(ev);
  if (isLocalActor(e.actorId)) banner(WaygateAuthority::rejectMessage(e.reason, e.remainingSeconds, e.requiredLevel), 5);
}

template <>
void GameWorldSimBridge::applyRow<WaygateTravelEvent>(const SimEvent& ev) {
  applyWaygateTravel(static_cast<const WaygateTravelEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ChartReadEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ChartReadEvent&>(ev);
  if (!isLocalActor(e.actorId) || !ui) return;
  // There are three outcomes: ok opens the chart legible, "not_owner" opens it illegible, and
  // another reason opens nothing.
  if (e.ok) ui->openChart(e.itemClassId, true);
  else if (e.reason == "not_owner") ui->openChart(e.itemClassId, false);
}

template <>
void GameWorldSimBridge::applyRow<ShipVoyageEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ShipVoyageEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // goldAfter is the balance once the fare is paid, so it is set and not subtracted: 500 gold less
  // a fare of 120 arrives as 380. It goes in before notifyUI so that the refresh reads the new
  // amount.
  setLocalGold(e.goldAfter);
  notifyUI();
  if (ui) ui->reportVoyageSailed();
  // An unknown land id costs only the greeting; the warp below still happens.
  if (const Land* land = Lands::byId(e.landId)) banner("Welcome to " + std::string(land->name));
  warp(e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<TeleportStoneWarpEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const TeleportStoneWarpEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // As with a voyage, the event carries the final balance, and the gold is set before the UI
  // refresh and the warp.
  setLocalGold(e.goldAfter);
  notifyUI();
  warp(e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<TeleportStoneDiscoveredEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const TeleportStoneDiscoveredEvent&>(ev);
  // The list of discovered stones is applied first, and only then does the UI hear which single
  // stone is new.
  applyTeleportStoneState(e.actorId, e.discoveredStoneIds);
  if (ui) ui->teleportStoneUnlocked(e.stoneId);
}

template <>
void GameWorldSimBridge::applyRow<TeleportStoneStateEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const TeleportStoneStateEvent&>(ev);
  applyTeleportStoneState(e.actorId, e.discoveredStoneIds);
}

// Each row ties an event's kind to the handler that casts to that event's type, so a mismatched
// pair would read the wrong struct. The table stands below the specializations because naming
// applyRow for a type before its specialization is declared is ill-formed. Its static storage
// keeps the returned span valid. A new event needs both a handler and a row.
std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::worldRows() {
  static constexpr Row rows[] = {
      {SummonAltairResultEvent::kKind, &GameWorldSimBridge::applyRow<SummonAltairResultEvent>},
      {OfferAltairResultEvent::kKind, &GameWorldSimBridge::applyRow<OfferAltairResultEvent>},
      {LandSummonNoticeEvent::kKind, &GameWorldSimBridge::applyRow<LandSummonNoticeEvent>},
      {BossSummonedEvent::kKind, &GameWorldSimBridge::applyRow<BossSummonedEvent>},
      {SignReadEvent::kKind, &GameWorldSimBridge::applyRow<SignReadEvent>},
      {HiddenPocketEvent::kKind, &GameWorldSimBridge::applyRow<HiddenPocketEvent>},
      {ShipVoyageRejectedEvent::kKind, &GameWorldSimBridge::applyRow<ShipVoyageRejectedEvent>},
      {WaygateRejectedEvent::kKind, &GameWorldSimBridge::applyRow<WaygateRejectedEvent>},
      {WaygateTravelEvent::kKind, &GameWorldSimBridge::applyRow<WaygateTravelEvent>},
      {ChartReadEvent::kKind, &GameWorldSimBridge::applyRow<ChartReadEvent>},
      {ShipVoyageEvent::kKind, &GameWorldSimBridge::applyRow<ShipVoyageEvent>},
      {TeleportStoneWarpEvent::kKind, &GameWorldSimBridge::applyRow<TeleportStoneWarpEvent>},
      {TeleportStoneDiscoveredEvent::kKind, &GameWorldSimBridge::applyRow<TeleportStoneDiscoveredEvent>},
      {TeleportStoneStateEvent::kKind, &GameWorldSimBridge::applyRow<TeleportStoneStateEvent>},
  };
  return rows;
}

}  // namespace vorthune
