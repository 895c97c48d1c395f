/*
 * Sells shop carts and the night reign call for the account's coins, one purchase at a time across
 * the whole coordinator. `handle` chains each request behind the previous one, and
 * `_handleUnlocked` then picks the path by intent type. A cart is priced in the world, paid
 * through the wallet, priced again and only then written to the buyer, with a refund when the
 * second pricing no longer fits. The night reign path reserves the schedule before paying, then
 * commits or releases it. Request ids link spend, replay and refund, and the sets of completed and
 * refunded ids stop one payment from buying twice.
 */
#include "net/hosted_vyre_purchase_coordinator.h"

#include "core/ascii_text.h"
#include "net/account_purchase_chain.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_shop.h"
#include "sim/shops/shop_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_ports.h"

namespace vorthune {

namespace {

// Null unless the list holds exactly one event and that is a purchase. The pointer refers into the
// list, so the list must outlive it.
const ShopPurchaseEvent* singlePurchase(const HostedVyrePurchaseCoordinator::SimEvents& events) {
  return events.size() == 1 ? eventAs<ShopPurchaseEvent>(*events[0]) : nullptr;
}

bool blank(const std::string& id) { return ascii_text::trimBlanks(id).empty(); }

}  // namespace

HostedVyrePurchaseCoordinator::HostedVyrePurchaseCoordinator(HeadlessDungeonState& world, WalletProvider wallet,
                                                             NightReignShopSchedule* schedule)
    : _world(world), _wallet(std::move(wallet)), _schedule(schedule) {}

SimEventPtr HostedVyrePurchaseCoordinator::_rejected(const std::string& requestId, const std::string& actorId,
                                                     const std::string& reason, std::optional<int64_t> vyreCoins) {
  return coin_purchase::rejected(actorId, requestId, reason, vyreCoins);
}

// Each call swaps in its own future as the tail before its work starts, so requests run in the
// order they were made: B waits for A's `done`, C for B's.
engine::Future<HostedVyrePurchaseCoordinator::SimEvents> HostedVyrePurchaseCoordinator::handle(SimIntentPtr intent) {
  auto done = std::make_shared<engine::Completer<void>>();
  engine::Future<void> previous = _tail;
  _tail = done->future();
  return _queued(std::move(previous), done, std::move(intent));
}

engine::Future<HostedVyrePurchaseCoordinator::SimEvents> HostedVyrePurchaseCoordinator::_queued(
    engine::Future<void> previous, std::shared_ptr<engine::Completer<void>> done, SimIntentPtr intent) {
  try {
    co_await previous;
  } catch (...) {
  }
  SimEvents out;
  std::exception_ptr failed;
  try {
    out = co_await _handleUnlocked(std::move(intent));
  } catch (...) {
    // The error is kept until `done` has completed. Rethrowing at once would leave the next
    // request, and all queued behind it, waiting for good.
    failed = std::current_exception();
  }
  done->complete();
  if (failed) std::rethrow_exception(failed);
  co_return out;
}

engine::Future<HostedVyrePurchaseCoordinator::SimEvents> HostedVyrePurchaseCoordinator::_handleUnlocked(
    SimIntentPtr intent) {
  const auto* cart = intent ? intentAs<ShopBuyCartIntent>(*intent) : nullptr;
  const auto* call = intent ? intentAs<BuyNightReignIntent>(*intent) : nullptr;
  // Carts for other vendors are not handled here: with `cart` cleared the actor id stays empty and
  // the answer is an empty list, as for an unrelated intent.
  if (cart && cart->vendorId != "personal") cart = nullptr;
  const std::string actorId = cart ? cart->actorId : call ? call->actorId : "";
  const std::string requestId = cart ? cart->requestId : call ? call->requestId : "";
  if (actorId.empty()) co_return SimEvents{};
  // The request id is the key for spend, replay check and refund, so a blank one is turned away
  // before the wallet is asked for.
  if (blank(requestId)) co_return SimEvents{_rejected(requestId, actorId, "invalid_purchase_request")};
  std::shared_ptr<AccountVyreWallet> wallet = _wallet ? _wallet() : nullptr;
  if (!wallet) co_return SimEvents{_rejected(requestId, actorId, "account_required")};
  if (call) co_return co_await _buyNightReign(*call, wallet);
  co_return co_await _buyCart(*cart, wallet);
}

// Only "account_service_unavailable" leads to a second try; any other error goes straight to the
// caller, as does a failure of the second try. The first call is given copies so that the same
// details and id are still there to send again.
engine::Future<AccountVyreSpendReceipt> HostedVyrePurchaseCoordinator::_spendWithOneRetry(
    std::shared_ptr<AccountVyreWallet> wallet, int64_t amount, boost::json::object details, std::string requestId) {
  // A connection lost on the way is tried once more; the service knows the
  // request id, so a spend that did land is only repeated, not doubled.
  try {
    co_return co_await wallet->spendForShop(amount, details, requestId);
  } catch (const AccountVyreWalletException& e) {
    if (e.code != "account_service_unavailable") throw;
  }
  co_return co_await wallet->spendForShop(amount, std::move(details), std::move(requestId));
}

engine::Future<HostedVyrePurchaseCoordinator::SimEvents> HostedVyrePurchaseCoordinator::_buyCart(
    const ShopBuyCartIntent& intent, std::shared_ptr<AccountVyreWallet> wallet) {
  const ShopBuyCartIntent cart = intent;  // the caller's copy may go while this waits
  if (!_world.actorState(cart.actorId)) co_return SimEvents{_rejected(cart.requestId, cart.actorId, "unknown_actor")};
  int64_t balance = 0;
  std::optional<std::string> loadFailure;
  try {
    balance = (co_await wallet->load()).vyreCoins;
  } catch (const AccountVyreWalletException& e) {
    loadFailure = e.code;
  } catch (...) {
    loadFailure = "account_service_unavailable";
  }
  if (loadFailure) co_return SimEvents{_rejected(cart.requestId, cart.actorId, *loadFailure)};

  // The first pass sets the price to be spent; the inventory given to the buyer comes from the
  // second pass, after payment.
  const SimEvents priced =
      ShopAuthority::applyShopBuyCartWithVyreCoins(cart, balance, _world, _world.shopAuthorityPorts());
  const ShopPurchaseEvent* offer = singlePurchase(priced);
  if (offer && offer->currencyId != "vyreCoins")
    co_return SimEvents{_rejected(cart.requestId, cart.actorId, "invalid_cart")};
  // Anything but a single purchase means nothing is to be paid, so the world's own answer goes
  // back with the loaded balance attached.
  if (!offer) co_return attachVyreWalletToRejections(priced, cart.actorId, balance, cart.requestId);
  const int64_t amount = offer->currencySpent;
  if (amount < 1) co_return priced;

  boost::json::object quantities;
  // JSON keys must be strings, so three of class 12 become "12": 3.
  for (const auto& [classId, count] : cart.quantities) quantities[std::to_string(classId)] = count;
  boost::json::object details;
  details["vendorId"] = cart.vendorId;
  details["quantities"] = std::move(quantities);
  AccountVyreSpendReceipt receipt;
  std::optional<std::pair<std::string, std::optional<int64_t>>> spendFailure;
  try {
    receipt = co_await _spendWithOneRetry(wallet, amount, std::move(details), cart.requestId);
  } catch (const AccountVyreWalletException& e) {
    spendFailure = {e.code, e.vyreCoins};
  } catch (...) {
    spendFailure = {"account_service_unavailable", std::nullopt};
  }
  if (spendFailure)
    co_return SimEvents{_rejected(cart.requestId, cart.actorId, spendFailure->first, spendFailure->second)};
  // A replayed spend whose coins this coordinator gave back is no payment:
  // taken as one, a cart refunded once would then be bought for nothing.
  if (receipt.replayed && (_completed.contains(cart.requestId) || _refunded.contains(cart.requestId)))
    co_return SimEvents{_rejected(cart.requestId, cart.actorId, "duplicate_request", receipt.vyreCoins)};

  // Priced again with what the account held just before the spend: the
  // world may have changed while the coins were spent (a fuller bag).
  const int64_t after = receipt.vyreCoins;
  // With 500 held and 300 spent, the receipt says 200 and 300 + 200 restores the 500. Passing 200
  // alone would make a cart that is already paid for look too expensive.
  const SimEvents again =
      ShopAuthority::applyShopBuyCartWithVyreCoins(cart, amount + after, _world, _world.shopAuthorityPorts());
  const ShopPurchaseEvent* bought = singlePurchase(again);
  // The price must match exactly, because `amount` is what has left the account; a purchase at
  // another price goes to the refund below.
  if (bought && bought->currencySpent == amount) {
    _completed.insert(cart.requestId);
    ShopPurchaseEvent out = *bought;
    out.currencyAfter = after;
    out.requestId = cart.requestId;
    // The actor is looked up again here, since the world may have changed during the waits. The
    // event and the buyer both take the wallet's balance, not one worked out by the shop.
    if (HeadlessActor* buyer = _world.actorState(cart.actorId); buyer && out.inventory) {
      buyer->inventory = *out.inventory;
      buyer->vyreCoins = after;
    }
    co_return SimEvents{makeEvent(std::move(out))};
  }
  // Paid, but it no longer applies at that price: the coins go back.
  int64_t refunded = after;
  // The id joins `_refunded` only after the refund succeeded. If it fails, the coins stay spent,
  // the reported balance remains the one after the spend, and a replay of the same request can
  // still be applied as paid.
  try {
    refunded = (co_await wallet->refundShop(cart.requestId)).vyreCoins;
    _refunded.insert(cart.requestId);
  } catch (...) {
  }
  // The first rejection from the second pricing supplies the reason; the default remains when
  // there is none, for instance when only the price changed.
  std::string reason = "purchase_commit_failed";
  for (const SimEventPtr& e : again)
    if (const auto* r = eventAs<ShopPurchaseRejectedEvent>(*e)) {
      reason = r->reason;
      break;
    }
  co_return SimEvents{_rejected(cart.requestId, cart.actorId, reason, refunded)};
}

engine::Future<HostedVyrePurchaseCoordinator::SimEvents> HostedVyrePurchaseCoordinator::_buyNightReign(
    const BuyNightReignIntent& intent, std::shared_ptr<AccountVyreWallet> wallet) {
  const BuyNightReignIntent call = intent;
  if (!_world.actorState(call.actorId)) co_return SimEvents{_rejected(call.requestId, call.actorId, "unknown_actor")};
  // A world without the Zorer Iziru's schedule has no call to sell.
  if (!_schedule) co_return SimEvents{_rejected(call.requestId, call.actorId, "invalid_purchase_request")};
  // A returned value is the reason the start is blocked. Otherwise the reservation is held across
  // the spend, and each way out below must either release or commit it.
  if (auto blocker = _schedule->reserveShopStart())
    co_return SimEvents{_rejected(call.requestId, call.actorId, *blocker)};
  AccountVyreSpendReceipt receipt;
  std::optional<std::pair<std::string, std::optional<int64_t>>> spendFailure;
  try {
    boost::json::object details;
    details["vendorId"] = "personal";
    details["offer"] = "night_reign";
    receipt = co_await _spendWithOneRetry(wallet, kNightReignPrice, std::move(details), call.requestId);
  } catch (const AccountVyreWalletException& e) {
    spendFailure = {e.code, e.vyreCoins};
  } catch (...) {
    spendFailure = {"account_service_unavailable", std::nullopt};
  }
  if (spendFailure) {
    _schedule->releaseShopReservation();
    co_return SimEvents{_rejected(call.requestId, call.actorId, spendFailure->first, spendFailure->second)};
  }
  // A replay whose id is not in `_completed` still goes through: the coins were taken, but this
  // coordinator has not yet started anything for them.
  if (receipt.replayed && _completed.contains(call.requestId)) {
    _schedule->releaseShopReservation();
    co_return SimEvents{_rejected(call.requestId, call.actorId, "duplicate_request", receipt.vyreCoins)};
  }
  // Nothing waits from here on, so recording the id, committing the start and updating the buyer
  // happen without another purchase in between. An actor who left meanwhile only misses the
  // balance update; the start still stands.
  _completed.insert(call.requestId);
  _schedule->commitShopStart();
  if (HeadlessActor* buyer = _world.actorState(call.actorId)) buyer->vyreCoins = receipt.vyreCoins;
  ShopPurchaseEvent out;
  out.actorId = call.actorId;
  out.requestId = call.requestId;
  out.goldSpent = 0;
  out.vendorId = "night_reign";
  out.currencyId = "vyreCoins";
  out.currencySpent = kNightReignPrice;
  out.currencyAfter = receipt.vyreCoins;
  co_return SimEvents{makeEvent(std::move(out))};
}

}  // namespace vorthune
