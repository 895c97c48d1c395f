#pragma once
// How the solo rigs drive a game on a virtual clock: a frame is a tick, the
// clock advanced by it and the work it made run; a key as the window sends it,
// a tap as a click lands.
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

// A tap on a world point as a player's click lands: down and up where the
// camera shows it.
inline void tapWorld(vorthune::MyGame& game, engine::e2d::Vector2 world) {
  const engine::e2d::Vector2 s = game.camera().worldToScreen(world);
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Down;
  e.x = s.x;
  e.y = s.y;
  e.buttons = 1;
  game.handlePointer(e);
  e.phase = engine::PointerPhase::Up;
  e.buttons = 0;
  game.handlePointer(e);
}

}  // namespace solo_game_steps
