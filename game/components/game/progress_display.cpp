/*
 * Holds the shown progress and world difficulty and tells listeners when a setter changes a value.
 * Both values of a pair are stored before the notice, so a listener never reads a half-updated
 * pair.
 */
#include "components/game/progress_display.h"

#include <algorithm>
#include "components/game/scheduler/world_states.h"

namespace vorthune {

ProgressListeners::ListenerId ProgressListeners::addListener(std::function<void()> fn) {
  // Ids start at 1 and are not reused, so removing a stale id does nothing.
  _listeners.emplace_back(++_next, std::move(fn));
  return _next;
}

void ProgressListeners::removeListener(ListenerId id) {
  std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
}

void ProgressListeners::notifyListeners() {
  // A listener may add or remove listeners while this runs.
  const auto snapshot = _listeners;
  // The copy keeps the loop valid, while the live list decides who is still called: a listener
  // removed earlier in the round is skipped, one added waits for the next.
  for (const auto& [id, fn] : snapshot) {
    const bool stillThere =
        std::any_of(_listeners.begin(), _listeners.end(), [id = id](const auto& l) { return l.first == id; });
    if (stillThere) fn();
  }
}

void PlayerProgress::set(int64_t level, int64_t experience) {
  if (level == _level && experience == _experience) return;
  _level = level;
  _experience = experience;
  notifyListeners();
}

PlayerProgress& playerProgress() {
  static const WorldStateSlot<PlayerProgress> slot;
  return slot.get();
}

void WorldDifficultyDisplay::setWorld(GameDifficulty difficulty, double regenRate) {
  if (difficulty == _current && regenRate == _regenRate) return;
  _current = difficulty;
  _regenRate = regenRate;
  notifyListeners();
}

WorldDifficultyDisplay& WorldDifficultyDisplay::instance() {
  static const WorldStateSlot<WorldDifficultyDisplay> slot;
  return slot.get();
}

}  // namespace vorthune
