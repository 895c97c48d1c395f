#include "components/game/world/solo_play_page.h"

#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/world/my_game.h"
#include "components/ui/game_ui_settings.h"

namespace vorthune {

SoloGameSession::SoloGameSession(GameUiSettings& settings, SoloWorldOptions options,
                                 std::function<bool()> serverPlay)
    : solo(std::make_unique<SoloWorld>(std::move(options))) {
  const int64_t startFloor = 101;
  world = std::make_shared<MyWorld>(*solo, *solo, startFloor);
  camera = std::make_shared<GameCamera>(world);
  world->camera = camera.get();
    if (!serverPlay) serverPlay = [] { return false; };
  game = std::make_shared<MyGame>(world, camera, settings, std::move(serverPlay));
  // A new character's tutorial points at the nearest training doll.
  SoloWorld* w = solo.get();
  DollTutorialGuide::Inputs doll;
  doll.characterTile = [w]() -> std::optional<TileXY> {
    if (!w->bootstrapped() || !w->hero()) return std::nullopt;
    return TileXY{w->hero()->gridPosition.x(), w->hero()->gridPosition.y()};
  };
  doll.storyFlags = [w]() -> const StoryFlags* { return w->hero() ? &w->hero()->storyFlags : nullptr; };
  doll.characterFinished = [w] {
    const DollTutorialStepPort& step = dollTutorialStepPort();
    return !w->hero() || w->hero()->dying() || (step.finishedFor && step.finishedFor() == w->hero());
  };
  doll.everyFrame = [w] {
    const DollTutorialStepPort& step = dollTutorialStepPort();
    if (const Character* hero = w->hero(); hero && step.sync) step.sync(hero, dollTutorialPhaseOf(hero->storyFlags));
  };
  doll.spawnNodes = [w] {
    return w->spawner() ? w->spawner()->zones().spawnNodes : std::vector<MapSpawnNode>{};
  };
  game->dollGuideInputs = std::move(doll);
  // The filter the player set reaches the world once the settings are read
  // and on every change. The settings outlive a visit: the hook holds only a
  // weak mark of this one and lapses with it.
  std::weak_ptr<bool> alive = _alive;
  settings.onLootFilterChanged = [w, alive](const LootFilterConfig& f) {
    if (!alive.expired()) w->setLootFilter(f);
  };
  settings.settingsReady().onComplete([w, alive, &settings] {
    if (!alive.expired()) w->setLootFilter(settings.lootFilter);
  });
  // Switching PvP off lets go of a fight with another player at once, and a
  // hunter asleep in its offline hunt stays fair game whatever the switch.
  _pvp = PvpPolicy::bind({
      .peerAsleep = [](std::string_view actorId) { return RemoteSleepers::isAsleep(actorId); },
      .character = [w]() -> PvpCharacter* { return w->hero(); },
      .refreshEquipmentPanels = [] { equipmentStateManager().notifyUI(); },
  });
  GameUiSettings::hooks().pvpDisabled = [] { PvpPolicy::onDisabled(); };
  // A new control scheme or walk control lets go of the stick's walk: the
  // hero would otherwise walk on toward a stick no longer on the screen.
  GameUiSettings::hooks().clearWalkInput = [w, alive] {
    if (alive.expired()) return;
    if (Character* hero = w->hero()) hero->setJoystickDirection(0, 0);
  };
}

SoloGameSession::~SoloGameSession() {
  if (game) game->detach();
}

}  // namespace vorthune
