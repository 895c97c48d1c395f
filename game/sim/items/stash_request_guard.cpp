/*
 * Keeps recent answers by actor and request id; requests with an empty id are neither stored nor
 * replayed.
 */
#include "sim/items/stash_request_guard.h"

#include "sim/protocol/intents.h"

namespace vorthune {

SimEventPtr StashRequestGuard::replay(const std::string& actorId, const std::string& requestId) const {
  if (requestId.empty()) return nullptr;
  const SimEventPtr* kept = _answers.find(key(actorId, requestId));
  return kept ? *kept : nullptr;
}

void StashRequestGuard::remember(const std::string& actorId, const std::string& requestId, SimEventPtr answer) {
  if (requestId.empty() || !answer) return;
  _answers.set(key(actorId, requestId), std::move(answer));
  // Trimming after the insert lets the map hold 129 entries for a moment before it returns to 128.
  while (_answers.size() > kReplayLimit) {
    const std::string oldest = _answers.begin().key();
    _answers.erase(oldest);
  }
}

}  // namespace vorthune
