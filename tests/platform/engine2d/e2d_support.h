#pragma once
// Shared helpers of the game-layer tests: a component that logs its life
// cycle, and a game attached to a small view on a virtual clock.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine2d/game.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

namespace e2dtest {

using namespace engine::e2d;
using Log = std::vector<std::string>;

// Records "load/mount/update/render/remove:<name>" into a shared log.
template <class Base = PositionComponent>
class Logged : public Base {
 public:
  Logged(std::shared_ptr<Log> log, std::string name, int priority = 0) : _log(std::move(log)), _name(std::move(name)) {
    this->setPriority(priority);
  }
  engine::Future<void> onLoad() override {
    _log->push_back("load:" + _name);
    return engine::Future<void>::value();
  }
  void onMount() override { _log->push_back("mount:" + _name); }
  void onRemove() override { _log->push_back("remove:" + _name); }
  void update(double) override { _log->push_back("update:" + _name); }
  void render(engine::gfx::Canvas&) override { _log->push_back("render:" + _name); }
  const std::string& name() const { return _name; }

 protected:
  std::shared_ptr<Log> _log;
  std::string _name;
};

// Entries of `log` that start with `prefix`, in order.
inline Log only(const Log& log, const std::string& prefix) {
  Log out;
  for (const auto& l : log) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// A game on a virtual clock with a canvas of the view's size.
struct Harness {
  engine::VirtualExecutor executor;
  std::shared_ptr<Game> game;
  engine::gfx::Image image;

  explicit Harness(std::shared_ptr<Game> g = nullptr, Vector2 size = {320, 240})
      : game(g ? std::move(g) : std::make_shared<Game>()) {
    image = engine::gfx::Image::create(int(size.x), int(size.y));
    game->attach(size);
    settle();
  }
  // Lets pending loads finish and applies what they made ready.
  void settle() {
    executor.runUntilIdle();
    game->processLifecycleEvents();
  }
  void frame(double dt = 1.0 / 60) {
    settle();
    game->tick(dt);
  }
  void render() {
    engine::gfx::Canvas canvas(image);
    game->renderTree(canvas);
  }
};

}  // namespace e2dtest
