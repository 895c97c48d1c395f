// A shop panel's purchases and their answers: an answer that came during the
// submit is told by finishSubmit alone, a later one through the callback,
// each once.
#include "components/game/items/shop_purchase_correlator.h"

#include <gtest/gtest.h>

#include "sim/protocol/event_economy.h"

using namespace vorthune;

namespace {

// Drives a purchase correlator through the two orders in which an answer can arrive. An id is
// registered before the submit; a result that arrives before finishSubmit becomes its return
// value, and one that arrives after it goes to the callback. The two helpers build the accepting
// and refusing events, with an optional request id.
ShopPurchaseEvent bought(std::optional<std::string> id) {
  ShopPurchaseEvent e;
  e.requestId = std::move(id);
  return e;
}
// The fixed reason lets a callback prove that it received this event.
ShopPurchaseRejectedEvent refused(std::optional<std::string> id) {
  ShopPurchaseRejectedEvent e;
  e.requestId = std::move(id);
  e.reason = "insufficient_gold";
  return e;
}

TEST(ShopPurchaseRequestCorrelator, ALocalAnswerIsToldByFinishSubmitWithoutACallback) {
  ShopPurchaseRequestCorrelator c;
  int calls = 0;
  const auto count = [&](const SimEvent&) { ++calls; };
  c.registerRequest("r1");
  c.onAuthoritativeResult(bought("r1"), count);  // inside the submit
  EXPECT_EQ(c.finishSubmit("r1"), ShopBuySubmitStatus::accepted);
  EXPECT_EQ(calls, 0);
  // Reading the answer through finishSubmit also ends the wait for that id.
  EXPECT_FALSE(c.isWaiting("r1"));
  c.registerRequest("r2");
  c.onAuthoritativeResult(refused("r2"), count);
  EXPECT_EQ(c.finishSubmit("r2"), ShopBuySubmitStatus::rejected);
  EXPECT_EQ(calls, 0);
}

TEST(ShopPurchaseRequestCorrelator, ARemoteAnswerCallsBackOnceAndARedeliveryIsIgnored) {
  ShopPurchaseRequestCorrelator c;
  std::vector<std::string> told;
  const auto note = [&](const SimEvent& e) { told.push_back(eventAs<ShopPurchaseRejectedEvent>(e)->reason); };
  // Ids are trimmed on registration and on arrival, so "  r1 ", "r1" and "r1\t" name one request.
  c.registerRequest("  r1 ");
  EXPECT_EQ(c.finishSubmit("r1"), ShopBuySubmitStatus::pending);
  c.onAuthoritativeResult(bought("other"), note);  // another panel's answer
  // An answer without an id matches no request and must leave r1 waiting.
  c.onAuthoritativeResult(refused(std::nullopt), note);
  c.onAuthoritativeResult(refused("r1\t"), note);
  // The first refusal ended the wait, so this repeat must not add a second entry to told.
  c.onAuthoritativeResult(refused("r1"), note);
  EXPECT_EQ(told, std::vector<std::string>{"insufficient_gold"});
  EXPECT_FALSE(c.isWaiting("r1"));
}

TEST(ShopPurchaseRequestCorrelator, BlankIdsAreNeverRegisteredAndOtherEventsDoNotCount) {
  ShopPurchaseRequestCorrelator c;
  c.registerRequest("   ");
  EXPECT_FALSE(c.isWaiting(""));
  EXPECT_EQ(c.finishSubmit("   "), ShopBuySubmitStatus::pending);
  EXPECT_EQ(shopBuySubmitStatusFromResult(ShopSellEvent{}), std::nullopt);
  c.registerRequest("r1");
  int calls = 0;
  // A sale has no purchase status, so it neither settles r1 nor reaches the callback.
  c.onAuthoritativeResult(ShopSellEvent{}, [&](const SimEvent&) { ++calls; });
  EXPECT_EQ(c.finishSubmit("r1"), ShopBuySubmitStatus::pending) << "still waiting for its answer";
  EXPECT_EQ(calls, 0);
}

}  // namespace
