/*
 * Builds what a creature test needs in dependency order: four tile layers, a runtime filled from
 * them, a map bound to that runtime, a world over the map, and a manager that finds paths on the
 * world's obstacle layer. The world gets no intent submitter until recordIntents() runs, so a test
 * chooses whether hits travel as intents or apply locally. TestCharacter answers the combat
 * queries from public fields a test can set. makeMonster only constructs; the caller still has to
 * pass the result to addCreature.
 */
#pragma once
// A small floor with a world manager and a creature manager, and a test
// character, shared by the creature tests.
#include <functional>
#include <memory>
#include <vector>

#include "support/local_runtime.h"
#include "assets/tile_set.h"
#include "client/creatures/creature_world_recorder.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/light_effect.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/intent.h"
#include "sim/client_runtime.h"

namespace vorthune::creature_test {

// Members are destroyed in reverse order of declaration, so the manager and world are released
// before the map, light sources and runtime they were built on. Keep that order when adding a
// member.
struct CreatureFloor {
  explicit CreatureFloor(int64_t w = 20, int64_t h = 20, std::function<void(LayerMap&)> edit = {}) {
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(w, h));
    for (auto& c : l["ground"].cells()) c = 3900;
    // The edit runs after the ground is filled and before the runtime reads the layers, so a
    // change to any of the four still takes effect.
    if (edit) edit(l);
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(w, h, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    creatures =
        std::make_shared<CreatureManager>(creatureWorld, std::make_shared<PathFinder>(world->getObstaclesLayer()));
  }
  // Every intent the world submits, in order.
  void recordIntents() {
    // The callback captures this, so the floor must stay where it is once recording has started.
    world->clientRuntime = vorthune::test::localClientRuntime([this](const SimIntentPtr& i) { intents.push_back(i); });
  }
  template <class T>
  std::vector<const T*> intentsOf() const {
    std::vector<const T*> out;
    // static_cast checks nothing at run time, so kind() is compared first. The pointers are
    // borrowed from intents and dangle once it is cleared.
    for (const auto& i : intents)
      if (i->kind() == T::kKind) out.push_back(static_cast<const T*>(i.get()));
    return out;
  }

  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  // What the manager asks of its world: the test's answers.
  std::shared_ptr<CreatureWorldRecorder> creatureWorld = std::make_shared<CreatureWorldRecorder>();
  std::shared_ptr<CreatureManager> creatures;
  std::vector<std::shared_ptr<const SimIntent>> intents;
};

class TestCharacter : public Creature, public CharacterCombat {
 public:
  TestCharacter(CreatureManager* m, WorldManager* w, int64_t x, int64_t y)
      : Creature("Hero", 100, m, 45, w, 32, x, y, Creature::Options{}) {}
  CreatureKind kind() const override { return CreatureKind::character; }
  bool isOnNonPvpGround() const override { return onSafeGround; }
  bool isChannellingConsumeSoul() const override { return channelling; }
  void stopConsumeSoul() override {
    channelling = false;
    ++consumeSoulStops;
  }
  PrimaryWeapon primaryWeapon() const override { return weapon; }
  std::optional<std::string> heldWeaponFamily() const override { return family; }
  bool inNightDash() const override { return nightDash; }
  bool onSafeGround = false, channelling = false, nightDash = false;
  int64_t consumeSoulStops = 0;
  PrimaryWeapon weapon = PrimaryWeapon::none;
  std::optional<std::string> family;
};

inline std::shared_ptr<Monster> makeMonster(CreatureManager& m, WorldManager* w, int64_t x, int64_t y,
                                            int64_t hp = 50) {
  Monster::Stats s;
  s.displayName = "Rat";
  s.maxHitPoints = hp;
  s.walkSpeed = 40;
  return std::make_shared<Monster>(s, &m, 7, w, x, y);
}

}  // namespace vorthune::creature_test
