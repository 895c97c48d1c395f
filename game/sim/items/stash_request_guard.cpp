#include "sim/items/stash_request_guard.h"

#include "sim/protocol/intents.h"

namespace vorthune {

std::optional<StashResultCode> StashRequestGuard::precheck(const StashIntent& intent, const StashActorPlace& actor,
                                                           const StashGidAt& stashGidAt, int64_t carriedGold,
                                                           int64_t stashGold) {
  if (intent.floorId != actor.floorId) return StashResultCode::wrongFloor;
  if (!stashGidAt || stashGidAt(intent.floorId, intent.tileX, intent.tileY) == 0) return StashResultCode::noStashTile;
  // Chebyshev distance with no overflow for hostile coordinates.
  // The gap in unsigned arithmetic is exact for any two int64 values.
  const auto far = [](int64_t a, int64_t b) {
    const uint64_t gap = a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
    return gap > 1;
  };
  if (far(intent.tileX, actor.tileX) || far(intent.tileY, actor.tileY)) return StashResultCode::notNearStash;
  if (const auto* d = intentAs<StashGoldDepositIntent>(intent)) {
    if (d->amount < 1) return StashResultCode::invalidItem;
    if (d->amount > carriedGold) return StashResultCode::insufficientGold;
  }
  if (const auto* w = intentAs<StashGoldWithdrawIntent>(intent)) {
    if (w->amount < 1) return StashResultCode::invalidItem;
    if (w->amount > stashGold) return StashResultCode::insufficientGold;
  }
  return std::nullopt;
}

SimEventPtr StashRequestGuard::replay(const std::string& actorId, const std::string& requestId) const {
  if (requestId.empty()) return nullptr;
  const SimEventPtr* kept = _answers.find(key(actorId, requestId));
  return kept ? *kept : nullptr;
}

void StashRequestGuard::remember(const std::string& actorId, const std::string& requestId, SimEventPtr answer) {
  if (requestId.empty() || !answer) return;
  _answers.set(key(actorId, requestId), std::move(answer));
  while (_answers.size() > kReplayLimit) {
    const std::string oldest = _answers.begin().key();
    _answers.erase(oldest);
  }
}

}  // namespace vorthune
