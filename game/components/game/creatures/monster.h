#pragma once
// A monster of the program's own simulation (solo play): a creature built
// from the creature catalogue. It decides nothing: motion, hit points,
// statuses and death arrive from the simulation, and it presents them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/creature.h"
#include "components/game/map/ghost_actor.h"
#include "components/game/bridge_ports.h"
#include "imports/monster_services.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

struct CreatureData;

// A monster on a floor below the viewed one is drawn through the holes of
// the viewed floor (the ghost layer asks it as a ghost).
class Monster : public Creature, public GhostActor {
 public:
  struct Stats {
    MonsterAiType aiType = MonsterAiType::melee;
    int64_t armor = 0;
    int64_t attackRange = 1;
    int64_t baseDamage = 10;
    std::string displayName;
    double walkSpeed = 40;
    MonsterDisposition disposition;
    std::optional<int64_t> kiteDistance;
    int64_t maxHitPoints = 50;
    std::vector<MonsterRangedAttack> rangedAttacks;
    std::optional<double> physicalDefensePercent;
  };
  Monster(const Stats& stats, CreatureManager* manager, int64_t creatureId, WorldManager* worldManager, int64_t tileX,
          int64_t tileY);
  ~Monster() override;

  static std::shared_ptr<Monster> fromData(const CreatureData& data, CreatureManager* manager,
                                           WorldManager* worldManager, int64_t tileX, int64_t tileY);
  void applyResistanceSheet(const CreatureResistanceSheet& sheet);
  std::shared_ptr<Monster> newInstance(engine::e2d::Vector2 pixelPosition) const;

  CreatureKind kind() const override { return CreatureKind::monster; }
  // Refiles a registered monster under its new floor in the manager.
  void simFloorId(int64_t floor);
  int64_t simFloor() const { return _simFloorId; }
  std::optional<int64_t> fxFloorId() const override { return _simFloorId; }
  std::optional<int64_t> simulationFloorId() const override { return _simFloorId; }
  bool followsAuthoritativeMotion() const override;
  std::optional<std::string> talkNpcId() const override { return stats.disposition.talkNpcId; }
  bool isUntargetable() const override { return stats.disposition.talkNpcId.has_value(); }
  bool isOwnedSummon() const { return stats.disposition.ownerActorId && stats.disposition.summonId; }

  engine::Future<void> onLoad() override;
  void render(engine::gfx::Canvas& canvas) override;
  // ---- GhostActor
  std::optional<int64_t> ghostFloorId() const override { return _simFloorId; }
  engine::gfx::Rect ghostBox() const override { return stageBox(); }
  void renderGhost(engine::gfx::Canvas& canvas) override { renderStage(canvas); }
  void beginDeath(Creature* killer) override;

  // What the simulation bridge reaches a monster through.
  BridgeMonster& bridge() { return *_bridge; }
  BridgeMonster* bridgeMonster() override { return _bridge.get(); }

  Stats stats;
  std::optional<std::string> spawnNodeKey;
  // Set while the lower-floor ghost pass draws the floors below.

 private:
  int64_t _simFloorId = 0;
  std::unique_ptr<BridgeMonster> _bridge;
};

}  // namespace vorthune
