#pragma once
// What the HUD and the item texts show of the local player's progress and of
// the loaded world: client-side holders, filled from the session's events.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sim/game_difficulty.h"
#include "sim/progression/character_progress.h"

namespace vorthune {

// A listener list for the holders below; no UI layer needed.
class ProgressListeners {
 public:
  using ListenerId = uint64_t;
  ListenerId addListener(std::function<void()> fn);
  void removeListener(ListenerId id);
  bool hasListeners() const { return !_listeners.empty(); }

 protected:
  void notifyListeners();

 private:
  std::vector<std::pair<ListenerId, std::function<void()>>> _listeners;
  ListenerId _next = 0;
};

// The local player's level and experience for the HUD.
class PlayerProgress : public ProgressListeners {
 public:
  int64_t level() const { return _level; }
  int64_t experience() const { return _experience; }
  // Notifies when either changes.
  void set(int64_t level, int64_t experience);
  // The same, with the level that the experience gives.
  void setExperience(int64_t experience) { set(CharacterProgress::levelFromExperience(experience), experience); }

 private:
  int64_t _level = 1;
  int64_t _experience = 0;
};
// The running world's progress (see world_states.h).
PlayerProgress& playerProgress();

// The loaded world's difficulty and regeneration rate, for item texts.
class WorldDifficultyDisplay : public ProgressListeners {
 public:
  GameDifficulty current() const { return _current; }
  double regenRate() const { return _regenRate; }
  double regenMultiplier() const { return game_difficulty::regenMultiplier(_current) * _regenRate; }
  // From a solo world's stored rates or a session's welcome; notifies on a change.
  void setWorld(GameDifficulty difficulty, double regenRate);
  static WorldDifficultyDisplay& instance();

 private:
  GameDifficulty _current = GameDifficulty::normal;
  double _regenRate = 1;  // before any world is loaded
};

}  // namespace vorthune
