#pragma once
// No key held: the physical keys the controls read in a test.
#include <memory>

#include "components/ui/ingame/game_controls_mount.h"

namespace vorthune {

struct NoKeysHeld final : HeldKeys {
  const engine::e2d::KeySet& held() const override { return none; }
  engine::e2d::KeySet none;
};
inline std::unique_ptr<HeldKeys> noKeysHeld() { return std::make_unique<NoKeysHeld>(); }

}  // namespace vorthune
