#include "sim/combat/combat_state.h"

#include <algorithm>
#include <vector>

namespace vorthune {

namespace {
constexpr double kVoidMarkIdleSeconds = 6;

template <class Key>
void tickMarks(InsertionOrderedMap<Key, CombatWorldState::MarksByAttacker>& byTarget, double dt) {
  std::vector<Key> emptyTargets;
  for (auto [target, byAttacker] : byTarget) {
    std::vector<std::string> stale;
    for (auto [attacker, state] : byAttacker) {
      state.idleSeconds += dt;
      if (state.idleSeconds >= kVoidMarkIdleSeconds) stale.push_back(attacker);
    }
    for (const auto& a : stale) byAttacker.erase(a);
    if (byAttacker.empty()) emptyTargets.push_back(target);
  }
  for (const auto& t : emptyTargets) byTarget.erase(t);
}
}  // namespace

std::optional<int64_t> UniqueVoidMarkState::addMark(int64_t damage, int64_t marksNeeded) {
  marks += 1;
  storedDamage += std::max<int64_t>(damage, 0);
  idleSeconds = 0;
  if (marks < std::max<int64_t>(marksNeeded, 1)) return std::nullopt;
  const int64_t total = storedDamage;
  marks = 0;
  storedDamage = 0;
  return total;
}

bool CombatWorldState::registerEveryNth(const std::string& actorId, const std::string& stack, int64_t n) {
  const std::string key = actorId + "|" + stack;
  if (n <= 0) {
    everyNth.erase(key);
    return false;
  }
  int64_t count = (everyNth.find(key) ? *everyNth.find(key) : 0) + 1;
  const bool fires = count >= n;
  everyNth.set(key, fires ? 0 : count);
  return fires;
}

void CombatWorldState::tickVoidMarks(double dt) {
  if (!(dt > 0)) return;
  tickMarks(monsterVoidMarks, dt);
  tickMarks(actorVoidMarks, dt);
}

}  // namespace vorthune
