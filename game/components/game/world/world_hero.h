#pragma once
// The player character as the world drives it. The world needs of its hero
// only what this port gives: the creature it shows and plans for, the
// bridge's view of it, placement and walking, and the hooks through which
// the hero reports its steps. `StandInHero` is the plain one (one sprite,
// held keys and taps) the world uses until the full character is wired in.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/sim/bridge_ports.h"
#include "platform/engine2d/keyboard.h"
#include "platform/engine2d/sprite.h"
#include "sim/tile_geometry.h"

namespace vorthune {

class WorldHero {
 public:
  virtual ~WorldHero() = default;
  virtual Creature& creature() = 0;
  virtual std::shared_ptr<Creature> creaturePtr() = 0;
  virtual CharacterCombat* combat() { return nullptr; }
  virtual BridgeCharacter& bridgeCharacter() = 0;
  // Stops any walk and stands on the tile (world position 16 x, 16 y).
  virtual void placeAt(int64_t x, int64_t y) = 0;
  virtual void stopWalking() = 0;
  // A tap on the world: walk there.
  virtual void tapAt(engine::e2d::Vector2 world) = 0;

  // A step begins: from the tile, one tile in (dx, dy), at the speed.
  std::function<void(int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed)> onStepStarted;
  // A step ended on a tile (stairs and stones are checked there).
  std::function<void(int64_t x, int64_t y)> onFloorStep;
  // The simulation refused a step and put the hero back on a tile.
  std::function<void(const std::string& reason, int64_t x, int64_t y)> onStepRefused;
};

// Walk input: a held direction key asks for the next step whenever the hero
// stands still; the keys are read from the game's held set.
TileXY heldWalkDirection(const engine::e2d::KeySet& held);

class StandInHero : public Creature, public CharacterCombat, public engine::e2d::KeyboardHandler, public WorldHero {
 public:
  static constexpr double kWalkSpeed = 64;  // pixels per second
  static constexpr int64_t kTapSearchExpansions = 6000;
  static constexpr int64_t kTapPathLimit = 160;

  StandInHero(std::string name, int64_t spriteId, int64_t maxHp, CreatureManager* manager, WorldManager* world,
              int64_t tileX, int64_t tileY);
  ~StandInHero() override;

  CreatureKind kind() const override { return CreatureKind::character; }
  void update(double dt) override;
  void renderBody(engine::gfx::Canvas& canvas) const override;
  bool onKeyEvent(const engine::e2d::KeyboardEvent& event, const engine::e2d::KeySet& held) override;

  // WorldHero
  Creature& creature() override { return *this; }
  std::shared_ptr<Creature> creaturePtr() override;
  CharacterCombat* combat() override { return this; }
  BridgeCharacter& bridgeCharacter() override;
  void placeAt(int64_t x, int64_t y) override;
  void stopWalking() override;
  void tapAt(engine::e2d::Vector2 world) override;

  // The sprite; none draws the placeholder figure.
  std::optional<engine::e2d::Sprite> look;
  const TileXY& heldDirection() const { return _held; }

 private:
  class Bridge;
  std::unique_ptr<Bridge> _bridge;
  TileXY _held{0, 0};
  std::optional<GridPosition> _stepTarget;
};

}  // namespace vorthune
