#pragma once
// How the solo rigs drive a game on a virtual clock: a frame is a tick, the
// clock advanced by it and the work it made run; a key as the window sends it.
#include "components/game/world/my_game.h"
#include "platform/runtime/executor.h"
#include "platform/ui/keys.h"

namespace solo_game_steps {

inline void frames(vorthune::MyGame& game, engine::VirtualExecutor& ex, int n, double dt) {
  for (int i = 0; i < n; ++i) {
    game.tick(dt);
    ex.advance(engine::Duration(int64_t(dt * 1e6)));
    ex.runUntilIdle();
  }
}

inline void key(vorthune::MyGame& game, char c, bool down) {
  engine::e2d::KeyboardEvent e;
  e.type = down ? engine::e2d::KeyEventType::down : engine::e2d::KeyEventType::up;
  e.key = engine::ui::LogicalKey::character(c);
  game.handleKey(e);
}

}  // namespace solo_game_steps
