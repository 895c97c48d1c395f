#pragma once
// The local player's death: a flag of the running world the hero raises when
// its death begins and lowers when it lives again (the death screen,
// ui/ingame/death_overlay.h, covers the game meanwhile), and the ports the
// screen and the world fill around it.
#include <cstdint>
#include <functional>

#include "utils/change_notifier.h"

namespace vorthune {

class PlayerDeathState : public ChangeNotifier {
 public:
  bool dead() const { return _dead; }
  void markDead();
  // Silent when nobody was dead (a world load clears it every time).
  void clear();

 private:
  bool _dead = false;
};
PlayerDeathState& playerDeath();

// The respawn of the local character; the world sets it while it has one.
std::function<void()>& deathOverlayRespawn();

// Told when the world revives the local character, with its rebirths: the
// death screen's room defines it (its low-level notice, death_overlay.cpp).
std::function<void(int64_t rebirths)>& playerRevivedNotice();

}  // namespace vorthune
