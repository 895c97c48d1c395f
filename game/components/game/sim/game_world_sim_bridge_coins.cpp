// The bridge's account coordinators: while this program hosts the world for
// a signed-in player, personal-shop carts and the Zorer Iziru call are paid
// through the account's wallet, and gamble rolls are claimed on the
// account's ledger, so the account-wide balance and daily cap hold here as
// on a server. Signed out, these intents stay with the world step. The
// admin's "/grantvyre" goes to the account service whenever this program
// hosts the world (without a service it is refused as unavailable).
#include <iostream>

#include "components/game/sim/game_world_sim_bridge.h"
#include "net/account/account_wallet.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

bool GameWorldSimBridge::submitAdminVyreGrant(const SimIntentPtr& intent) {
  const auto* chat = intentAs<ChatIntent>(*intent);
  if (!chat || !AdminVyreGrant::isCommand(chat->text) || !isLocalActor(chat->actorId)) return false;
  std::weak_ptr<bool> alive = _alive;
  const std::optional<std::string> ownAccount = _ports.account ? _ports.account->accountId() : std::nullopt;
  AdminVyreGrant::GrantOperation grant = _ports.account ? _ports.account->adminVyreGrant() : nullptr;
  AdminVyreGrant::run(_world.localActorState(), grant, *chat,
                      [this, alive, ownAccount](AdminVyreGrant::Result result) {
                        if (auto a = alive.lock(); !a || !*a) return;
                        SimEvents events = std::move(result.events);
                        // Coins granted to one's own account show at once.
                        if (result.receipt && ownAccount && result.receipt->targetAccountId == *ownAccount)
                          events.push_back(AdminVyreGrant::grantedEvent("local", *result.receipt));
                        applyEvents(events);
                      });
  return true;
}

bool GameWorldSimBridge::submitToAccountCoordinators(const SimIntentPtr& intent) {
  if (submitAdminVyreGrant(intent)) return true;
  if (!_ports.account || !_ports.account->signedIn()) return false;
  const auto* cart = intentAs<ShopBuyCartIntent>(*intent);
  const bool coins = (cart && cart->vendorId == "personal") || intent->kind() == SimIntentKind::buyNightReign;
  const bool gamble = GambleCoordinator::handles(*intent);
  if (!coins && !gamble) return false;
  std::weak_ptr<bool> alive = _alive;
  BridgeAccount* account = _ports.account;
  engine::Future<std::vector<SimEventPtr>> answer;
  std::string failure;
  if (coins) {
    if (!_coinPurchases)
      _coinPurchases = std::make_unique<HostedVyrePurchaseCoordinator>(
          _world.state(), [account] { return account->vyreWallet(); });
    answer = _coinPurchases->handle(intent);
    failure = "Vyre Coin purchase failed to apply: ";
  } else {
    if (!_gambler)
      _gambler = std::make_unique<GambleCoordinator>(_world.state(), [account] { return account->gambleLedger(); });
    answer = _gambler->handle(account->accountId(), *intentAs<QuestMasterUtilityIntent>(*intent));
    failure = "Gambler roll failed to apply: ";
  }
  answer.onComplete([this, alive, answer, failure] {
    if (auto a = alive.lock(); !a || !*a) return;
    try {
      const std::vector<SimEventPtr> events = answer.get();
      applyHeadlessEconomyEvents(events);
      applyEvents(events);
    } catch (const std::exception& e) {
      std::cerr << failure << e.what() << "\n";
    }
  });
  return true;
}

}  // namespace vorthune
