#include "components/game/world/solo_play_page.h"

#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/world/my_game.h"
#include "components/ui/game_ui_settings.h"

namespace vorthune {

namespace {

// The doll guide over the solo world's hero and spawn nodes.
class SoloDollGuideWorld final : public DollTutorialGuide::World {
 public:
  explicit SoloDollGuideWorld(SoloWorld* w) : _w(w) {}
  std::optional<TileXY> characterTile() const override {
    if (!_w->bootstrapped() || !_w->hero()) return std::nullopt;
    return TileXY{_w->hero()->gridPosition.x(), _w->hero()->gridPosition.y()};
  }
  const StoryFlags* storyFlags() const override { return _w->hero() ? &_w->hero()->storyFlags : nullptr; }
  bool characterFinished() const override {
    return !_w->hero() || _w->hero()->dying() || dollTutorialStep().finishedFor() == _w->hero();
  }
  std::vector<MapSpawnNode> spawnNodes() const override {
    return _w->spawner() ? _w->spawner()->zones().spawnNodes : std::vector<MapSpawnNode>{};
  }
  void everyFrame() override {
    if (const Character* hero = _w->hero()) dollTutorialStep().sync(hero, dollTutorialPhaseOf(hero->storyFlags));
  }

 private:
  SoloWorld* _w;
};

// The PvP rule over this visit: the player's switch in the settings, the
// sleepers the world reports, the hero and its equipment panels.
class SoloPvpWorld final : public PvpWorld {
 public:
  explicit SoloPvpWorld(SoloWorld* w) : _w(w) {}
  // The process's switch: the arena forces it there, whatever settings the
  // visit was handed (a driver's own copy never sees the arena's force).
  bool pvpSwitchOn() const override { return gameUiSettings().pvpEnabled; }
  bool peerAsleep(std::string_view actorId) const override { return RemoteSleepers::isAsleep(actorId); }
  PvpCharacter* character() const override { return _w->hero(); }
  void refreshEquipmentPanels() override { equipmentStateManager().notifyUI(); }

 private:
  SoloWorld* _w;
};

}  // namespace

// The filter the player sets reaches the world on every change; switching
// PvP off lets go of a fight with another player at once; a new control
// scheme or walk control lets go of the stick's walk (the hero would
// otherwise walk on toward a stick no longer on the screen).
class SoloGameSession::SettingsWorld final : public GameUiSettingsWorld {
 public:
  explicit SettingsWorld(SoloWorld* w) : _w(w) {}
  void pvpDisabled() override { PvpPolicy::onDisabled(); }
  void clearWalkInput() override {
    if (Character* hero = _w->hero()) hero->setJoystickDirection(0, 0);
  }
  void lootFilterChanged(const LootFilterConfig& filter) override { _w->setLootFilter(filter); }

 private:
  SoloWorld* _w;
};

SoloGameSession::SoloGameSession(GameUiSettings& settings, SoloWorldOptions options,
                                 std::function<bool()> serverPlay)
    : solo(std::make_unique<SoloWorld>(std::move(options))) {
  const int64_t startFloor = 101;
  world = std::make_shared<MyWorld>(*solo, *solo, startFloor);
  camera = std::make_shared<GameCamera>(world);
  world->camera = camera.get();
  game = std::make_shared<MyGame>(world, camera, settings, std::move(serverPlay));
  SoloWorld* w = solo.get();
  // A new character's tutorial points at the nearest training doll.
  game->dollGuideWorld = std::make_shared<SoloDollGuideWorld>(w);
  // The filter the player set reaches the world once the settings are read,
  // and each change while this visit lives. The settings outlive a visit:
  // the read's answer holds only a weak mark of this one and lapses with it.
  std::weak_ptr<bool> alive = _alive;
  _settingsWorld = std::make_unique<SettingsWorld>(w);
  GameUiSettings::hooks().world = _settingsWorld.get();
  settings.settingsReady().onComplete([w, alive, &settings] {
    if (!alive.expired()) w->setLootFilter(settings.lootFilter);
  });
  // Switching PvP off lets go of a fight with another player at once, and a
  // hunter asleep in its offline hunt stays fair game whatever the switch.
  _pvpWorld = std::make_unique<SoloPvpWorld>(w);
  _pvp = PvpPolicy::bind(*_pvpWorld);
}

SoloGameSession::~SoloGameSession() {
  // A later visit may have attached its own world over this one.
  if (GameUiSettings::hooks().world == _settingsWorld.get()) GameUiSettings::hooks().world = nullptr;
  if (game) game->detach();
}

}  // namespace vorthune
