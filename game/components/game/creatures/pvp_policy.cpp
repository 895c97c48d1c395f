/*
 * Decides who may be harmed by asking the world bound at the moment, and falls back on the stored
 * switch when none is bound. Each binding remembers the world it replaced and puts it back on
 * release, so nested bindings must end in reverse order.
 */
#include "components/game/creatures/pvp_policy.h"

#include <utility>

namespace vorthune {

namespace {
PvpWorld*& boundWorld() {
  static PvpWorld* world = nullptr;
  return world;
}
}  // namespace

bool PvpPolicy::enabled() {
  // A bound world has the last word: when it says off, the stored switch is not asked.
  if (const PvpWorld* w = boundWorld()) return w->pvpSwitchOn();
  const auto& stored = storedSwitch();
  return stored && stored();
}

bool PvpPolicy::isAsleepBot(const PvpSubject* subject) {
  if (!subject || !subject->isRemotePlayerProxy()) return false;
  const PvpWorld* w = boundWorld();
  if (!w) return false;
  std::string_view peer = subject->remotePeerId();
  return !peer.empty() && w->peerAsleep(peer);
}

bool PvpPolicy::canHarm(const PvpSubject* subject) {
  if (!subject || !subject->isRemotePlayerProxy()) return true;
  if (enabled()) return true;
  // With PvP off, a sleeping player can still be harmed.
  return isAsleepBot(subject);
}

void PvpPolicy::onDisabled() {
  try {
    PvpWorld* w = boundWorld();
    PvpCharacter* character = w ? w->character() : nullptr;
    if (!character) return;
    // Read before the release drops it: a drain on that player stops too.
    bool onPlayer = false;
    try {
      const PvpSubject* target = character->currentTarget();
      onPlayer = target && target->isRemotePlayerProxy();
    } catch (...) {}
    // Each step has its own try, so one that throws does not keep the later ones from running.
    try {
      character->releasePlayerEngagement();
    } catch (...) {
    }
    try {
      if (onPlayer) character->stopLifeDrain();
    } catch (...) {
    }
    try {
      w->refreshEquipmentPanels();
    } catch (...) {
    }
  } catch (...) {
    // Switching PvP off never fails for the player.
  }
}

PvpPolicy::Binding::Binding(PvpWorld& world) : _active(true), _previous(std::exchange(boundWorld(), &world)) {}

PvpPolicy::Binding::~Binding() { release(); }

PvpPolicy::Binding& PvpPolicy::Binding::operator=(Binding&& other) noexcept {
  if (this != &other) {
    release();
    _active = std::exchange(other._active, false);
    _previous = std::exchange(other._previous, nullptr);
  }
  return *this;
}

void PvpPolicy::Binding::release() {
  // An inactive guard must leave the slot alone, or its null _previous would unbind the current
  // world.
  if (!_active) return;
  _active = false;
  boundWorld() = std::exchange(_previous, nullptr);
}

}  // namespace vorthune
