/*
 * Keeps leases in a map keyed by character, with a second store that grants every request from the
 * clock alone. In the map store acquire writes the record; renew and release look it up again and
 * compare fencing tokens before changing it. Refusals are thrown as CharacterLeaseException with
 * code 401, 404 or 409.
 */
#include "sim/server/character_lease_store.h"

#include <chrono>

namespace vorthune {

int64_t utcNowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

MemoryCharacterLeaseStore::MemoryCharacterLeaseStore(Clock clock)
    : _clock(clock ? std::move(clock) : Clock(utcNowMilliseconds)) {}

CharacterLease MemoryCharacterLeaseStore::acquire(const std::string& accountId, const std::string& characterId,
                                                  const std::string& sessionId, const std::string& shardId,
                                                  int64_t ttlMs, bool forceTakeover) {
  const int64_t now = _clock();
  CharacterLease lease{characterId, accountId, shardId, sessionId, 1, 1, now + ttlMs};
  auto it = _leases.find(characterId);
  if (it != _leases.end()) {
    const CharacterLease& old = it->second;
    const bool sameHolder = old.shardId == shardId && old.sessionId == sessionId;
    // An expiry equal to now counts as run out: with expiry 90000 another shard is refused at
    // 89999 and let in at 90000, or earlier with forceTakeover.
    if (old.expiresAtMs > now && !sameHolder && !forceTakeover) {
      throw CharacterLeaseException("lease held by another shard", 409);
    }
    // The same holder keeps its numbers; a new one raises both. Once token 3 has become 4, the old
    // holder's copy fails renew and release with 409.
    lease.fencingToken = sameHolder ? old.fencingToken : old.fencingToken + 1;
    lease.generation = sameHolder ? old.generation : old.generation + 1;
  }
  _leases[characterId] = lease;
  return lease;
}

CharacterLease MemoryCharacterLeaseStore::renew(const CharacterLease& lease, int64_t ttlMs) {
  auto it = _leases.find(lease.characterId);
  if (it == _leases.end()) throw CharacterLeaseException("lease not found", 404);
  if (it->second.fencingToken != lease.fencingToken) throw CharacterLeaseException("stale fencing token", 409);
  const int64_t now = _clock();
  if (now > it->second.expiresAtMs) throw CharacterLeaseException("session expired", 401);
  CharacterLease renewed = lease;
  // Counted from now, so time left on the old lease is not added.
  renewed.expiresAtMs = now + ttlMs;
  it->second = renewed;
  return renewed;
}

void MemoryCharacterLeaseStore::release(const CharacterLease& lease) {
  auto it = _leases.find(lease.characterId);
  // Releasing an absent lease does nothing, so a repeated release is harmless.
  if (it == _leases.end()) return;
  if (it->second.fencingToken != lease.fencingToken) throw CharacterLeaseException("stale fencing token", 409);
  _leases.erase(it);
}

// The pointer leads into the map and holds until that lease is released.
const CharacterLease* MemoryCharacterLeaseStore::stored(const std::string& characterId) const {
  auto it = _leases.find(characterId);
  return it == _leases.end() ? nullptr : &it->second;
}

NullCharacterLeaseStore::NullCharacterLeaseStore(Clock clock)
    : _clock(clock ? std::move(clock) : Clock(utcNowMilliseconds)) {}

CharacterLease NullCharacterLeaseStore::acquire(const std::string& accountId, const std::string& characterId,
                                                const std::string& sessionId, const std::string& shardId,
                                                int64_t ttlMs, bool) {
  return {characterId, accountId, shardId, sessionId, 1, 1, _clock() + ttlMs};
}

CharacterLease NullCharacterLeaseStore::renew(const CharacterLease& lease, int64_t ttlMs) {
  CharacterLease renewed = lease;
  renewed.expiresAtMs = _clock() + ttlMs;
  return renewed;
}

}  // namespace vorthune
