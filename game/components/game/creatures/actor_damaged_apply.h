#pragma once
// Rules shared by the bridge's event application and the online replication
// for damage, kills and rejected moves.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class Creature;
struct ActorDamagedEvent;

// Every EntityDamagedEvent first (in their order), then the rest (in
// theirs), so a monster's last number shows before its kill removes it.
std::vector<SimEventPtr> entityDamageBeforeEntityKilled(const std::vector<SimEventPtr>& events);

// Who dealt a player's damage: the monster of the source entity, else the
// player of the source actor, else `fallback` (the local character).
Creature* resolveActorDamageAttacker(const ActorDamagedEvent& e, const std::function<Creature*(int64_t)>& findMonster,
                                     const std::function<Creature*(const std::string&)>& findRemotePlayer,
                                     Creature* fallback);

bool shouldApplyMmoStunProtection(const std::string& damagedActorId, const std::optional<std::string>& localActorId);
// A player's stun, confusion or freeze on the local player arms protection.
bool shouldApplyStunProtectionFromActorDamage(const ActorDamagedEvent& e,
                                              const std::optional<std::string>& localActorId);

// Whether a rejected move snaps the local character back.
bool shouldApplyLocalMoveRejected(int64_t hp, int64_t rejectionFloorId, bool dying, int64_t currentFloorId,
                                  const std::string& reason);

// The third "dead" rejection of a living character, each within 3 s of the
// one before, makes the client accept the death it missed.
class DeadRejectGuard {
 public:
  static constexpr int64_t kThreshold = 3;
  static constexpr int64_t kWindowMicros = 3'000'000;
  bool note(int64_t hp, bool dying, int64_t nowMicros, const std::string& reason);
  void reset() {
    _count = 0;
    _lastMicros.reset();
  }
  int64_t count() const { return _count; }

 private:
  int64_t _count = 0;
  std::optional<int64_t> _lastMicros;
};

}  // namespace vorthune
