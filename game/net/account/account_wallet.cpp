/*
 * Turns wallet and gamble roll calls into signed-in requests to the account service and its
 * replies into receipts, claims or exceptions. The adapters at the end build JSON bodies and pass
 * them to the session, which waits for `ready()`, checks the sign-in and then sends with the play
 * time limit. Wallet calls share one request path that reports failures as wallet codes and signs
 * out on a 401. Gamble rolls have their own path, which reports a refused status as text and
 * leaves the sign-in as it is.
 */
#include "net/account/account_wallet.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "net/account/account_session.h"

namespace vorthune {

namespace {

namespace bj = boost::json;

// A number of any JSON kind, cut to a whole number; other kinds are absent.
std::optional<int64_t> walletWhole(const bj::object& o, const char* key) {
  return vorthune::json::asInt(o.if_contains(key));
}

}  // namespace

// Folds the service's codes into the few the wallet reports: "request_mismatch" becomes
// "invalid_purchase_request". An absent code equals none of the strings, so it falls through to
// "account_service_unavailable", as an unlisted one does.
std::string accountWalletCode(std::optional<std::string> code) {
  if (code == "insufficient_vyre_coins" || code == "unknown_offer") return *code;
  if (code == "invalid_request" || code == "request_mismatch") return "invalid_purchase_request";
  if (code == "unknown_purchase") return "purchase_commit_failed";
  return "account_service_unavailable";
}

engine::Future<bj::object> AccountSession::_vyreWalletRequest(std::string method, std::string path,
                                                                std::optional<bj::object> body) {
  co_await ready();
  if (!isSignedIn()) throw AccountVyreWalletException("account_required");
  // Kept in the coroutine's frame, so the reference handed to the transport stays good while the
  // send is suspended.
  AccountRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.headers = _authHeaders();
  request.timeout = kAccountPlayCallLimit;
  if (body) request.body = vorthune::json::serialize(*body);
  AccountResponse r;
  try {
    r = co_await _transport.send(base(), request);
  } catch (const std::exception&) {
    throw AccountVyreWalletException("account_service_unavailable");
  }
  // Decoded before the status is looked at, because a refusal's body is needed too, for its code
  // and balance.
  bj::object reply = decodeAccountBody(r.body);
  // Only 200 is success here; a 201 or 204 would go on to the failure path below.
  if (r.status == 200) co_return reply;
  if (r.status == 401) {
    // No re-validation here: a wallet refused for the login signs out at once.
    co_await handleAuthRevoked();
    throw AccountVyreWalletException("account_required");
  }
  // A code that is not a string counts as absent. The balance goes along with the exception when
  // the reply has one, and stays empty rather than 0 when it does not.
  const bj::value* code = reply.if_contains("code");
  throw AccountVyreWalletException(
      accountWalletCode(code && code->is_string() ? std::optional<std::string>(std::string(code->as_string())) : std::nullopt),
      walletWhole(reply, "vyreCoins"));
}

engine::Future<AccountVyreWalletState> AccountSession::fetchVyreWallet() {
  const bj::object reply = co_await _vyreWalletRequest("GET", "/billing/wallet", std::nullopt);
  co_return AccountVyreWalletState{walletWhole(reply, "vyreCoins").value_or(0)};
}

engine::Future<AccountVyreSpendReceipt> AccountSession::spendVyreCoins(bj::object body) {
  const bj::object reply = co_await _vyreWalletRequest("POST", "/billing/spend", std::move(body));
  const bj::value* replayed = reply.if_contains("replayed");
  co_return AccountVyreSpendReceipt{walletWhole(reply, "vyreCoins").value_or(0), walletWhole(reply, "spent").value_or(0),
                                    replayed && replayed->is_bool() && replayed->as_bool()};
}

// Any status from 200 to 299 is accepted. An unreadable reply fails with a parse error or
// `invalid_argument`, not `GambleRollException`, so a caller that catches only the latter misses
// those.
engine::Future<GambleRollClaim> AccountSession::gambleRoll(bj::object body) {
  co_await ready();
  if (!isSignedIn()) throw GambleRollException("account required");
  AccountRequest request;
  request.method = "POST";
  request.path = "/billing/gamble-roll";
  request.headers = _authHeaders();
  request.timeout = kAccountPlayCallLimit;
  request.body = vorthune::json::serialize(body);
  AccountResponse r;
  try {
    r = co_await _transport.send(base(), request);
  } catch (const std::exception& e) {
    throw GambleRollException(e.what());
  }
  if (r.status < 200 || r.status > 299) throw GambleRollException("status " + std::to_string(r.status) + ": " + r.body);
  const bj::value parsed = bj::parse(r.body);  // a body that is not JSON fails as a parse error
  if (!parsed.is_object()) throw std::invalid_argument("gamble roll reply is not an object");
  const bj::object& o = parsed.as_object();
  const bj::value* granted = o.if_contains("granted");
  // A roll is granted only on a JSON true; a missing or non-boolean field reads as refused, and a
  // missing count as 0.
  co_return GambleRollClaim{granted && granted->is_bool() && granted->as_bool(), walletWhole(o, "rolls").value_or(0)};
}

// The result is null when signed out, so check it before use. It holds a plain reference, so the
// session must outlive it.
std::shared_ptr<AccountSessionVyreWallet> AccountSessionVyreWallet::forSession(AccountSession& session) {
  return session.isSignedIn() ? std::make_shared<AccountSessionVyreWallet>(session) : nullptr;
}

engine::Future<AccountVyreWalletState> AccountSessionVyreWallet::load() { return _session.fetchVyreWallet(); }

engine::Future<AccountVyreSpendReceipt> AccountSessionVyreWallet::spendForShop(int64_t amount, bj::object details,
                                                                              std::string requestId) {
  bj::object body{{"kind", "shop_purchase"}, {"requestId", requestId}, {"amount", amount}};
  // Empty details are left out of the body altogether, not sent as an empty object.
  if (!details.empty()) body["details"] = std::move(details);
  return _session.spendVyreCoins(std::move(body));
}

engine::Future<AccountVyreSpendReceipt> AccountSessionVyreWallet::refundShop(std::string requestId) {
  // The purchase's own id serves as both the request id and the reference, so the caller must pass
  // the id it gave `spendForShop`; the kind tells the two requests apart.
  return _session.spendVyreCoins(bj::object{{"kind", "shop_refund"}, {"requestId", requestId}, {"referenceId", requestId}});
}

std::shared_ptr<AccountSessionGambleLedger> AccountSessionGambleLedger::forSession(AccountSession& session) {
  return session.isSignedIn() ? std::make_shared<AccountSessionGambleLedger>(session) : nullptr;
}

engine::Future<GambleRollClaim> AccountSessionGambleLedger::claim(std::string, int64_t dailyCap, int64_t day,
                                                                  std::string requestId) {
  return _session.gambleRoll(bj::object{{"action", "claim"}, {"requestId", requestId}, {"day", day}, {"cap", dailyCap}});
}

// The claim in the reply is dropped, but `gambleRoll` still reads it, so a release answered with
// an empty body fails even on a 2xx status.
engine::Future<void> AccountSessionGambleLedger::release(std::string, int64_t day, std::string requestId) {
  bj::object body;
  body["action"] = "release";
  body["requestId"] = requestId;
  body["day"] = day;
  co_await _session.gambleRoll(std::move(body));
}

}  // namespace vorthune
