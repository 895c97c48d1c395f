#pragma once
// The boot screen's progress while a world is entered: weighted stages of a
// plan and steps inside each, a bar that never moves back, and the overlay
// state that the entry pages begin and the world load advances and ends.
#include <optional>
#include <string>
#include <vector>

#include "utils/change_notifier.h"

namespace vorthune {

enum class GameBootStage { catalogs, connecting, sprites, map, lighting, creatures, joining };

int gameBootStageWeight(GameBootStage s);
const char* gameBootStageLabel(GameBootStage s);

using GameBootPlan = std::vector<GameBootStage>;
const GameBootPlan& defaultGameBootPlan();
const GameBootPlan& sessionGameBootPlan();

class GameBootProgress {
 public:
  void reset(const GameBootPlan& plan);
  // False for a stage outside the plan, behind the current one, or a repeat
  // of the current one that changes nothing.
  bool enter(GameBootStage stage, int steps);
  bool step();
  void complete();

  const GameBootPlan& plan() const { return _plan; }
  int stageIndex() const { return _stageIndex; }
  int stepsDone() const { return _stepsDone; }
  int steps() const { return _steps; }
  double fraction() const { return _fraction; }
  int percent() const;
  std::optional<GameBootStage> current() const;
  // The weights to use (tests give a plan of zero weight).
  std::vector<int> weights;

 private:
  bool recompute();
  GameBootPlan _plan = defaultGameBootPlan();
  int _stageIndex = -1;
  int _stepsDone = 0;
  int _steps = 1;
  double _fraction = 0;
};

class GameBootState : public ChangeNotifier {
 public:
  static constexpr const char* kDefaultTitle = "Entering the world\u2026";
  void begin(const std::optional<std::string>& name, const GameBootPlan& plan = defaultGameBootPlan());
  void enter(GameBootStage stage, const std::optional<std::string>& detail = std::nullopt, int steps = 1);
  void step();
  void end();

  bool active() const { return _active; }
  const std::string& title() const { return _title; }
  const std::string& detail() const { return _detail; }
  const GameBootProgress& progress() const { return _progress; }
  GameBootProgress& progressForTest() { return _progress; }
  double fraction() const { return _progress.fraction(); }

 private:
  bool _active = false;
  std::string _title = kDefaultTitle;
  std::string _detail;
  GameBootProgress _progress;
};

GameBootState& gameBootState();

}  // namespace vorthune
