/*
 * Turns the stages of loading a world into a fraction that never falls between two resets.
 * GameBootState adds the title and detail texts and tells its listeners when something shown has
 * changed. begin has to come first: before it, and again after end, enter and step do nothing.
 */
#include "components/ui/game_boot_state.h"

#include <algorithm>
#include <cmath>

#include "components/ui/spellbook/spell_unlock_state.h"

namespace vorthune {

// The weights add up to 100, so in the session plan each one is a percentage; the default plan
// leaves out connecting and totals 90.
int gameBootStageWeight(GameBootStage s) {
  switch (s) {
    case GameBootStage::catalogs: return 15;
    case GameBootStage::connecting: return 10;
    case GameBootStage::sprites: return 25;
    case GameBootStage::map: return 25;
    case GameBootStage::lighting: return 10;
    case GameBootStage::creatures: return 10;
    case GameBootStage::joining: return 5;
  }
  return 1;
}

const char* gameBootStageLabel(GameBootStage s) {
  switch (s) {
    case GameBootStage::catalogs: return "Loading catalogs\u2026";
    case GameBootStage::connecting: return "Connecting to the world\u2026";
    case GameBootStage::sprites: return "Loading sprites\u2026";
    case GameBootStage::map: return "Building the map\u2026";
    case GameBootStage::lighting: return "Lighting the world\u2026";
    case GameBootStage::creatures: return "Waking the monsters\u2026";
    case GameBootStage::joining: return "Joining the world\u2026";
  }
  return "";
}

const GameBootPlan& defaultGameBootPlan() {
  static const GameBootPlan p{GameBootStage::catalogs, GameBootStage::sprites, GameBootStage::map,
                              GameBootStage::lighting, GameBootStage::creatures, GameBootStage::joining};
  return p;
}

const GameBootPlan& sessionGameBootPlan() {
  static const GameBootPlan p{GameBootStage::catalogs, GameBootStage::connecting, GameBootStage::sprites,
                              GameBootStage::map,      GameBootStage::lighting,   GameBootStage::creatures,
                              GameBootStage::joining};
  return p;
}

void GameBootProgress::reset(const GameBootPlan& plan) {
  _plan = plan;
  _stageIndex = -1;
  _stepsDone = 0;
  _steps = 1;
  _fraction = 0;
}

std::optional<GameBootStage> GameBootProgress::current() const {
  if (_stageIndex < 0 || _stageIndex >= int(_plan.size())) return std::nullopt;
  return _plan[size_t(_stageIndex)];
}

int GameBootProgress::percent() const { return std::clamp(int(std::floor(_fraction * 100)), 0, 100); }

bool GameBootProgress::enter(GameBootStage stage, int steps) {
  auto it = std::find(_plan.begin(), _plan.end(), stage);
  if (it == _plan.end()) return false;
  int i = int(it - _plan.begin());
  if (i < _stageIndex) return false;
  // Stages jumped over count as done, because recompute adds the weight of everything before the
  // current index.
  if (i > _stageIndex) {
    _stageIndex = i;
    _stepsDone = 0;
    _steps = steps > 0 ? steps : 1;
    recompute();
    return true;
  }
  if (steps > _steps) {
    // More steps shrink the share already done, 2 of 4 becoming 2 of 8, but recompute keeps the
    // old fraction until the new steps pass it.
    _steps = steps;
    return recompute();
  }
  return false;
}

bool GameBootProgress::step() {
  if (_stageIndex < 0) return false;
  if (_stepsDone >= _steps) return false;
  ++_stepsDone;
  return recompute();
}

void GameBootProgress::complete() {
  _stageIndex = int(_plan.size()) - 1;
  _stepsDone = _steps;
  _fraction = 1;
}

bool GameBootProgress::recompute() {
  // A custom weight belongs to a position in the plan, not to a stage; positions beyond the list
  // use the built-in weight.
  auto weightAt = [this](size_t i) {
    return i < weights.size() ? weights[i] : gameBootStageWeight(_plan[i]);
  };
  double total = 0;
  for (size_t i = 0; i < _plan.size(); ++i) total += weightAt(i);
  // Guards against a division by zero, and against casting a stage index of -1 to size_t below.
  if (total <= 0 || !current()) return false;
  double done = 0;
  for (size_t i = 0; i < size_t(_stageIndex); ++i) done += weightAt(i);
  // In the default plan, map at 1 of 2 steps gives (15 + 25 + 25 * 0.5) / 90, about 0.583, shown
  // as 58 percent.
  double value = std::clamp((done + weightAt(size_t(_stageIndex)) * double(_stepsDone) / _steps) / total, 0.0, 1.0);
  if (!(value > _fraction)) return false;
  _fraction = value;
  return true;
}

void GameBootState::begin(const std::optional<std::string>& name, const GameBootPlan& plan) {
  _active = true;
  _title = name && !name->empty() ? "Entering as " + *name + "\u2026" : kDefaultTitle;
  _detail = "Preparing\u2026";
  _progress.reset(plan);
  notifyListeners();
}

void GameBootState::enter(GameBootStage stage, const std::optional<std::string>& detail, int steps) {
  if (!_active) return;
  bool changed = _progress.enter(stage, steps);
  std::string text = detail ? *detail : gameBootStageLabel(stage);
  bool detailChanged = false;
  // A stage the progress refused is not the current one, so its text cannot replace the detail; a
  // repeat of the current stage may still change the text alone.
  if (text != _detail && _progress.current() == stage) {
    _detail = text;
    detailChanged = true;
  }
  if (changed || detailChanged) notifyListeners();
}

void GameBootState::step() {
  if (!_active) return;
  if (_progress.step()) notifyListeners();
}

void GameBootState::end() {
  if (!_active) return;
  _active = false;
  _detail.clear();
  _progress.complete();
  spellUnlockState().clear();
  notifyListeners();
}

GameBootState& gameBootState() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static auto* s = new GameBootState();
  return *s;
}

}  // namespace vorthune
