#pragma once
// The one way out of the game screen: stop automation, save, disconnect,
// then close the game route after the frame. It runs once; a second request
// while it runs is ignored. Until the disconnect is done the route refuses
// the system back action.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/navigator.h"

namespace vorthune {

// "[VYRE-DIAG]" lines of the leave: to the sink a test installs, else to
// standard error in builds with the test seams (never a plain Release one).
std::function<void(const std::string&)>& leaveDiagSink();
void leaveDiag(const std::string& line);

class LeaveGameScopeState;

// The game a leave closes, as the game screen answers for it: the same in
// every way the game is played.
class LeavingGame {
 public:
  virtual ~LeavingGame() = default;
  // Stops the auto-hunt run: before the save, and as the scope goes.
  virtual void stopAutomation() = 0;
  // Leaves the world's session after the save (nothing to leave solo).
  virtual engine::Future<void> disconnect() = 0;
};

class LeaveGameScope : public engine::ui::StatefulView {
 public:
  // `game` holds the scope (it outlives it); `persist` saves: what differs
  // here, the save session's step where the world has one, else none.
  LeaveGameScope(engine::ui::V child, LeavingGame& game, std::function<engine::Future<void>()> persist)
      : child(std::move(child)), game(&game), persist(std::move(persist)) {}
  engine::ui::V child;
  LeavingGame* game;
  std::function<engine::Future<void>()> persist;
  // The route that holds the game screen; its guard follows `canPop`.
  std::weak_ptr<engine::ui::Route> route;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;

  // The nearest scope's leave, or none without a scope.
  static std::optional<engine::Future<void>> leave(engine::ui::BuildContext& context, std::any result = {});
  // The nearest screen's save step (what the leave saves with), or none.
  static std::function<engine::Future<void>()> persistOf(engine::ui::BuildContext& context);
};

class LeaveGameScopeState : public engine::ui::ViewState<LeaveGameScope> {
 public:
  void initState() override;
  void didUpdateView(const LeaveGameScope& old) override;
  void dispose() override;
  engine::ui::V build(engine::ui::BuildContext& context) override;

  engine::Future<void> leave(std::any result = {});
  bool leaving() const { return _leaving; }
  bool canPop() const { return *_canPop; }

 private:
  void guardRoute();
  bool _leaving = false;
  std::shared_ptr<bool> _canPop = std::make_shared<bool>(false);
};

}  // namespace vorthune
