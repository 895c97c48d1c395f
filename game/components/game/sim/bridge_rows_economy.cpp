// The dispatch rows of the economy: shops, trades, the stash, the marketplace and Vyre Coins.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

// Purses, bags and shop results change here on the word of the simulation. Handlers mostly drop
// events meant for other actors, write the balance or bag to the hero, and then inform the HUD,
// the UI state or the world port, so that these read the new figures. Most events carry a finished
// balance, but a sale carries only its gain. Trade events that need nothing beyond the UI state
// have no handler of their own and are routed by economyRows to shared methods.
template <>
void GameWorldSimBridge::applyRow<VyreCoinsGrantedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const VyreCoinsGrantedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  c->setVyreCoins(e.vyreCoinsAfter);
  _world.setLocalVyreCoins(e.vyreCoinsAfter);
  if (_ports.hud) _ports.hud->chat("You received " + std::to_string(e.amount) + " Vyre Coins.");
  // The reason is optional and is tested before it is read. A rebirth grant of 0 or less queues no
  // reward.
  if (e.reason && *e.reason == "rebirth" && e.amount > 0 && _ports.ui) _ports.ui->queueRebirthReward(e.amount);
}

template <>
void GameWorldSimBridge::applyRow<ShopPurchaseEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ShopPurchaseEvent&>(ev);
  // Called for every actor's purchase, with the actor test only guarding the HUD result. The
  // purchase is applied first, so the result is shown over the updated state.
  applyShopPurchase(e);
  if (isLocalActor(e.actorId) && _ports.hud) _ports.hud->shopPurchaseResult(e);
}

template <>
void GameWorldSimBridge::applyRow<ShopSellEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ShopSellEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // The event tells what the sale earned, not the new balance: 250 gold and a gain of 40 give 290.
  // Applying the same sale twice would count it twice.
  c->setGold(c->gold() + e.goldGained);
  notifyUI();
  if (_ports.hud) _ports.hud->shopSaleResult(e.goldGained);
}

template <>
void GameWorldSimBridge::applyRow<StashUpdatedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const StashUpdatedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // The stash panel's state learns the stash from here, solo and online.
  uiState(ev);
  if (_ports.hud) _ports.hud->stashUpdated(e);
  // Gold is optional in a stash event; without it the purse keeps its value.
  if (e.gold && c) c->setGold(*e.gold);
  // Each event row wraps an inventory entry, and the bag takes the bare entries. The list is
  // handed over whole, even when it is empty.
  std::vector<HeadlessInventoryEntry> rows;
  rows.reserve(e.inventory.size());
  for (const auto& r : e.inventory) rows.push_back(r.entry);
  applyBagInventory(rows);
}

template <>
void GameWorldSimBridge::applyRow<StashErrorEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const StashErrorEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  uiState(ev);
  // Without a message of its own, the error shows the name of its result code.
  if (_ports.hud) _ports.hud->stashError(e.message.value_or(std::string(stashResultCodeName(e.code))));
}

template <>
void GameWorldSimBridge::applyRow<MarketplaceRejectedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const MarketplaceRejectedEvent&>(ev).actorId) && _ports.world)
    _ports.world->marketAnswered(ev);
}

template <>
void GameWorldSimBridge::applyRow<MarketplaceSnapshotEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const MarketplaceSnapshotEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // Both balances and the bag are in place before marketAnswered runs below, so whatever reacts to
  // the answer sees the state after the deal.
  c->setGold(e.goldAfter);
  c->setVyreCoins(e.vyreCoinsAfter);
  applyAuthoritativeInventory(e.inventory);
  notifyUI();
  if (_ports.world) _ports.world->marketAnswered(ev);
}

template <>
void GameWorldSimBridge::applyRow<TradeErrorEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const TradeErrorEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<TradeInviteReceivedEvent>(const SimEvent& ev) {
  // The invite is matched on the player it is addressed to, not on the one who sent it.
  if (isLocalActor(static_cast<const TradeInviteReceivedEvent&>(ev).toActorId)) uiState(ev);
}

template <>
void GameWorldSimBridge::applyRow<TradeCompletedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const TradeCompletedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  uiState(ev);
  banner("Trade completed.");
  // The bag in the event replaces piecemeal changes: it is applied as the authoritative one, even
  // without a character, and the gold beside it is likewise a final balance.
  applyAuthoritativeInventory(e.inventory);
  if (c) c->setGold(e.gold);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<ShopPurchaseRejectedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ShopPurchaseRejectedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // A refusal can still correct the coin balance. That takes the vyreCoins currency and a balance
  // of at least 0, so 0 is accepted while -1 or a missing value leaves the coins alone.
  if (e.currencyId && *e.currencyId == "vyreCoins" && e.currencyAfter && *e.currencyAfter >= 0 && c) {
    c->setVyreCoins(*e.currencyAfter);
    notifyUI();
  }
  // Refusals use the same HUD call as completed purchases, so it receives either kind of event.
  if (_ports.hud) _ports.hud->shopPurchaseResult(ev);
}

std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::economyRows() {
  // Three trade kinds point straight at applyUiState or bannerUiState, so this file makes no actor
  // test for them.
  static constexpr Row rows[] = {
      {VyreCoinsGrantedEvent::kKind, &GameWorldSimBridge::applyRow<VyreCoinsGrantedEvent>},
      {ShopPurchaseEvent::kKind, &GameWorldSimBridge::applyRow<ShopPurchaseEvent>},
      {ShopSellEvent::kKind, &GameWorldSimBridge::applyRow<ShopSellEvent>},
      {StashUpdatedEvent::kKind, &GameWorldSimBridge::applyRow<StashUpdatedEvent>},
      {StashErrorEvent::kKind, &GameWorldSimBridge::applyRow<StashErrorEvent>},
      {MarketplaceRejectedEvent::kKind, &GameWorldSimBridge::applyRow<MarketplaceRejectedEvent>},
      {MarketplaceSnapshotEvent::kKind, &GameWorldSimBridge::applyRow<MarketplaceSnapshotEvent>},
      {TradeUpdatedEvent::kKind, &GameWorldSimBridge::applyUiState},
      {TradeOpenedEvent::kKind, &GameWorldSimBridge::applyUiState},
      {TradeCancelledEvent::kKind, &GameWorldSimBridge::bannerUiState},
      {TradeErrorEvent::kKind, &GameWorldSimBridge::applyRow<TradeErrorEvent>},
      {TradeInviteReceivedEvent::kKind, &GameWorldSimBridge::applyRow<TradeInviteReceivedEvent>},
      {TradeCompletedEvent::kKind, &GameWorldSimBridge::applyRow<TradeCompletedEvent>},
      {ShopPurchaseRejectedEvent::kKind, &GameWorldSimBridge::applyRow<ShopPurchaseRejectedEvent>},
  };
  return rows;
}

}  // namespace vorthune
