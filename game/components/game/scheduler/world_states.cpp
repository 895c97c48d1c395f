#include "components/game/scheduler/world_states.h"

#include <algorithm>

namespace vorthune {

namespace {

struct WorldStatesRegistry {
  // Oldest first; the last is the one the accessors answer from.
  std::vector<WorldStates*> live;
  std::unique_ptr<WorldStates> standby;
  size_t slots = 0;
};

WorldStatesRegistry& registry() {
  static auto* r = new WorldStatesRegistry();
  return *r;
}

}  // namespace

WorldStates::~WorldStates() {
  for (auto it = _made.rbegin(); it != _made.rend(); ++it) _slots[*it].reset();
}

WorldStates& WorldStates::current() {
  auto& r = registry();
  if (!r.live.empty()) return *r.live.back();
  if (!r.standby) r.standby = std::make_unique<WorldStates>();
  return *r.standby;
}

size_t WorldStates::reserveSlot() { return registry().slots++; }

bool WorldStates::worldLive() { return !registry().live.empty(); }

WorldStatesScope::WorldStatesScope() {
  auto& r = registry();
  _states = r.live.empty() && r.standby ? std::move(r.standby) : std::make_unique<WorldStates>();
  r.live.push_back(_states.get());
}

WorldStatesScope::~WorldStatesScope() {
  auto& r = registry();
  r.live.erase(std::remove(r.live.begin(), r.live.end(), _states.get()), r.live.end());
  // What the states' own teardown reaches goes to the standby set, not to
  // states on their way out.
  _states.reset();
}

}  // namespace vorthune
