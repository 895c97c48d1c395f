#include "components/game/player/auto_hunt_controller.h"

#include <type_traits>

#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "sim/protocol/intent_items.h"
#include "sim/client_runtime.h"

namespace vorthune {

AutoHuntController::AutoHuntController(std::function<Character*()> hero, AutoHuntBrainPort& brain)
    : _hero(std::move(hero)), _brain(brain), _self(std::make_shared<AutoHuntController*>(this)) {}

AutoHuntController::~AutoHuntController() {
  *_self = nullptr;
  _timer.cancel();
  _handOverTimer.cancel();
}

double AutoHuntController::_seconds() const {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? std::chrono::duration<double>(ex->now()).count() : 0;
}

void AutoHuntController::start() {
  Character* hero = _hero ? _hero() : nullptr;
  if (_run || !hero || hero->dying()) return;
  AutoHuntRunState run;
  run.base = {hero->viewedFloorId().value_or(0), hero->gridPosition.x(), hero->gridPosition.y()};
  _run = run;
  _lastWalkTarget.reset();
  std::weak_ptr<AutoHuntController*> self = _self;
  _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(kTickMs), [self] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->_tick();
  });
}

void AutoHuntController::stop() {
  _timer.cancel();
  _run.reset();
}

void AutoHuntController::_tick() {
  if (!_run) return;
  Character* hero = _hero ? _hero() : nullptr;
  if (!hero || hero->dying()) {
    stop();
    return;
  }
  if (_handingOver) return;
  for (const AutoHuntAction& a : _brain.decide(*hero, settings, *_run)) _execute(*hero, a);
}

void AutoHuntController::_execute(Character& hero, const AutoHuntAction& action) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, AutoHuntWalkTo>) {
          if (a.floorId != hero.viewedFloorId().value_or(0) || !hero.manager) return;
          const double now = _seconds();
          const bool same = _lastWalkTarget && _lastWalkTarget->x == a.x && _lastWalkTarget->y == a.y &&
                            _lastWalkTarget->radius == a.radius;
          if (now - _lastWalkAt < kWalkRepeatSeconds && (same || hero.moving())) return;
          _lastWalkTarget = a;
          _lastWalkAt = now;
          const GridPosition tile = GridPosition::fromXY(a.x, a.y);
          if (a.radius > 0)
            hero.manager->findPathAndMoveNearby(tile, hero, nullptr, 2, 3, a.radius);
          else
            hero.manager->findPathAndMoveTo(tile, hero);
        } else if constexpr (std::is_same_v<A, AutoHuntSelectTarget>) {
          if (!hero.manager) return;
          for (const auto& c : hero.manager->members()) {
            if (c->netEntityId == a.entityId && hero.retainsTarget(*c)) {
              if (hero.target() != c.get()) hero.manager->setCharactersTarget(*c);
              return;
            }
          }
        } else {
          Creature* t = hero.target();
          if (t && t->netEntityId == a.entityId) {
            hero.setTarget(nullptr);
            if (hero.manager) hero.manager->submitCombatTarget(nullptr);
            _lastWalkTarget.reset();
          }
        }
      },
      action);
}

engine::Future<std::optional<std::string>> AutoHuntController::handOverToWorld() {
  using Answer = std::optional<std::string>;
  Character* hero = _hero ? _hero() : nullptr;
  if (!hero) return engine::Future<Answer>::value(Answer("The game is not ready yet."));
  if (!hero->worldManager || !hero->worldManager->clientRuntime)
    return engine::Future<Answer>::value(Answer("The bot can only stay online on a server world."));
  const AutoHuntBasePoint base =
      _run ? _run->base
           : AutoHuntBasePoint{hero->viewedFloorId().value_or(0), hero->gridPosition.x(), hero->gridPosition.y()};
  // A newer hand-over replaces an older one that is still waiting.
  if (_handOver && !_handOver->isCompleted()) _handOver->complete(Answer("The world did not answer. Try again."));
  _handOverTimer.cancel();
  const uint64_t generation = ++_handOverGeneration;
  engine::Completer<Answer> answer;
  _handOver = answer;
  _handingOver = true;
  auto intent = std::make_shared<StartOfflineAutoHuntIntent>();
  intent->actorId = "local";
  intent->settings = settings;
  intent->base = base;
  hero->worldManager->clientRuntime->submitIntent(intent);
  std::weak_ptr<AutoHuntController*> self = _self;
  _handOverTimer = engine::Executor::current().addTimer(engine::milliseconds(kHandOverWaitMs), [self, generation] {
    if (auto alive = self.lock(); alive && *alive)
      (*alive)->_finishHandOver(generation, Answer("The world did not answer. Try again."));
  });
  // A hunt handed over stops here; a refused or silent one goes on.
  return answer.future().then([self, generation](const Answer& a) {
    if (auto alive = self.lock(); alive && *alive) {
      AutoHuntController& c = **alive;
      if (c._handOverGeneration == generation) {
        c._handingOver = false;
        c._handOver.reset();
        c._handOverTimer.cancel();
        if (!a) c.stop();
      }
    }
    return a;
  });
}

void AutoHuntController::completeHandOver(std::optional<std::string> refusal) {
  _finishHandOver(_handOverGeneration, std::move(refusal));
}

void AutoHuntController::_finishHandOver(uint64_t generation, std::optional<std::string> answer) {
  if (generation != _handOverGeneration || !_handOver || _handOver->isCompleted()) return;
  _handOver->complete(std::move(answer));
}

}  // namespace vorthune
