#pragma once
// One visit to a world: a MyGame whose world is a SoloWorld over the
// in-process simulation, as the game screen holds it.
#include <functional>
#include <memory>

#include "components/game/creatures/pvp_policy.h"
#include "components/game/world/solo_world.h"

namespace vorthune {

class GameUiSettings;
class MyGame;

// What one visit to the world holds; the page keeps it for its life.
struct SoloGameSession {
  // `serverPlay` answers whether an online world holds the player (unset:
  // the process's server play marker, which the way into a world sets).
  explicit SoloGameSession(GameUiSettings& settings, SoloWorldOptions options = {},
                           std::function<bool()> serverPlay = {});
  ~SoloGameSession();
  std::unique_ptr<SoloWorld> solo;
  std::shared_ptr<MyWorld> world;
  std::shared_ptr<GameCamera> camera;
  std::shared_ptr<MyGame> game;

 private:
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // What the settings tell this visit's world, attached while it lives.
  class SettingsWorld;
  std::unique_ptr<SettingsWorld> _settingsWorld;
  // The PvP rule reads this visit's switch, hero and sleepers; the binding
  // is undone before the world it reads goes.
  std::unique_ptr<PvpWorld> _pvpWorld;
  PvpPolicy::Binding _pvp;
};

// The key of the view the game screen draws the world in.
inline constexpr const char* kSoloGameViewKey = "solo-game-view";

}  // namespace vorthune
