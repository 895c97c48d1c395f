#include "components/game/creatures/pvp_policy.h"

#include <utility>

namespace vorthune {

namespace {
PvpPolicyPorts& pvpPorts() {
  static PvpPolicyPorts ports;
  return ports;
}
}  // namespace

bool PvpPolicy::enabled() {
  auto& p = pvpPorts();
  if (p.enabled) return p.enabled();
  const auto& stored = storedSwitch();
  return stored && stored();
}

bool PvpPolicy::isAsleepBot(const PvpSubject* subject) {
  if (!subject || !subject->isRemotePlayerProxy()) return false;
  auto& p = pvpPorts();
  if (!p.peerAsleep) return false;
  std::string_view peer = subject->remotePeerId();
  return !peer.empty() && p.peerAsleep(peer);
}

bool PvpPolicy::canHarm(const PvpSubject* subject) {
  if (!subject || !subject->isRemotePlayerProxy()) return true;
  if (enabled()) return true;
  return isAsleepBot(subject);
}

void PvpPolicy::onDisabled() {
  try {
    auto& p = pvpPorts();
    PvpCharacter* character = p.character ? p.character() : nullptr;
    if (!character) return;
    // Read before the release drops it: a drain on that player stops too.
    bool onPlayer = false;
    try {
      const PvpSubject* target = character->currentTarget();
      onPlayer = target && target->isRemotePlayerProxy();
    } catch (...) {}
    try {
      character->releasePlayerEngagement();
    } catch (...) {
    }
    try {
      if (onPlayer) character->stopLifeDrain();
    } catch (...) {
    }
    try { if (p.refreshEquipmentPanels) p.refreshEquipmentPanels(); } catch (...) {}
  } catch (...) {
    // Switching PvP off never fails for the player.
  }
}

PvpPolicy::Binding::Binding(PvpPolicyPorts ports) : _active(true), _previous(std::move(pvpPorts())) {
  pvpPorts() = std::move(ports);
}

PvpPolicy::Binding::~Binding() { release(); }

PvpPolicy::Binding& PvpPolicy::Binding::operator=(Binding&& other) noexcept {
  if (this != &other) {
    release();
    _active = std::exchange(other._active, false);
    _previous = std::move(other._previous);
  }
  return *this;
}

void PvpPolicy::Binding::release() {
  if (!_active) return;
  _active = false;
  pvpPorts() = std::move(_previous);
}

}  // namespace vorthune
