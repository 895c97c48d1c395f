#pragma once
// One shop panel's purchases and their answers. A local world answers a cart
// while it is still being submitted, a remote one later; the panel registers
// the request id, submits, asks `finishSubmit`, and hands every shop answer
// that reaches the client to `onAuthoritativeResult`. Each answer is told
// once: by `finishSubmit` when it came during the submit, else through the
// callback. The correlator keeps no timers: its owner expires a request
// that stayed unanswered too long, and a later answer then reaches no one.
#include <functional>
#include <optional>
#include <string>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"

namespace vorthune {

enum class ShopBuySubmitStatus { accepted, pending, rejected };

// Accepted for a purchase, rejected for a refusal, none for any other event.
std::optional<ShopBuySubmitStatus> shopBuySubmitStatusFromResult(const SimEvent& event);

class ShopPurchaseRequestCorrelator {
 public:
  void registerRequest(const std::string& requestId);
  ShopBuySubmitStatus finishSubmit(const std::string& requestId);
  void onAuthoritativeResult(const SimEvent& event, const std::function<void(const SimEvent&)>& callback);
  bool isWaiting(const std::string& requestId) const;
  // Drops a submitted request still without an answer; false when there is none.
  bool expire(const std::string& requestId);

 private:
  struct Slot {
    std::optional<ShopBuySubmitStatus> status;
    bool submitFinished = false;
  };
  InsertionOrderedMap<std::string, Slot> _slots;
};

}  // namespace vorthune
