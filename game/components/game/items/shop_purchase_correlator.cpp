/*
 * Keeps a slot per trimmed request id, holding the answer and whether the submit has ended.
 * Whichever of finishSubmit and the answer comes second removes the slot, which is what keeps an
 * answer from being told twice.
 */
#include "components/game/items/shop_purchase_correlator.h"

#include "core/ascii_text.h"
#include "sim/protocol/event_economy.h"

namespace vorthune {

namespace {
std::string trimmed(const std::string& id) { return std::string(ascii_text::trimBlanks(id)); }
}  // namespace

std::optional<ShopBuySubmitStatus> shopBuySubmitStatusFromResult(const SimEvent& event) {
  if (eventAs<ShopPurchaseEvent>(event)) return ShopBuySubmitStatus::accepted;
  if (eventAs<ShopPurchaseRejectedEvent>(event)) return ShopBuySubmitStatus::rejected;
  return std::nullopt;
}

void ShopPurchaseRequestCorrelator::registerRequest(const std::string& requestId) {
  const std::string id = trimmed(requestId);
  if (id.empty()) return;
  // A reused id starts over, without the old answer or the submit mark.
  _slots.erase(id);
  _slots.set(id, Slot{});
}

ShopBuySubmitStatus ShopPurchaseRequestCorrelator::finishSubmit(const std::string& requestId) {
  const std::string id = trimmed(requestId);
  Slot* slot = _slots.find(id);
  // An id that was never registered, or is already settled, also reads as pending.
  if (!slot) return ShopBuySubmitStatus::pending;
  if (slot->status) {
    const ShopBuySubmitStatus status = *slot->status;
    _slots.erase(id);
    return status;
  }
  slot->submitFinished = true;
  return ShopBuySubmitStatus::pending;
}

void ShopPurchaseRequestCorrelator::onAuthoritativeResult(const SimEvent& event,
                                                          const std::function<void(const SimEvent&)>& callback) {
  const std::optional<ShopBuySubmitStatus> status = shopBuySubmitStatusFromResult(event);
  if (!status) return;
  // The status came from the event's type, so the cast chosen here cannot be null.
  const std::optional<std::string>& rawId = *status == ShopBuySubmitStatus::accepted
                                                ? eventAs<ShopPurchaseEvent>(event)->requestId
                                                : eventAs<ShopPurchaseRejectedEvent>(event)->requestId;
  if (!rawId) return;
  const std::string id = trimmed(*rawId);
  Slot* slot = id.empty() ? nullptr : _slots.find(id);
  if (!slot) return;
  slot->status = status;
  if (!slot->submitFinished) return;  // answered during the submit: finishSubmit tells it
  // Removed before the callback runs, so the callback may register the same id again.
  _slots.erase(id);
  if (callback) callback(event);
}

bool ShopPurchaseRequestCorrelator::expire(const std::string& requestId) {
  const std::string id = trimmed(requestId);
  const Slot* slot = _slots.find(id);
  // A request still being submitted, or one whose answer waits for finishSubmit, is kept.
  if (!slot || !slot->submitFinished || slot->status) return false;
  _slots.erase(id);
  return true;
}

bool ShopPurchaseRequestCorrelator::isWaiting(const std::string& requestId) const {
  return _slots.find(trimmed(requestId)) != nullptr;
}

}  // namespace vorthune
