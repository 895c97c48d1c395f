#pragma once
// The drawn counterpart of a monster, a talking NPC or a summon that a world
// server simulates. It has no AI and no motion of its own: place, vitals and
// life come from the server's entity poses. It plays the server's steps,
// eases small drifts, walks with a short linger, faces left or right, dies
// at once with blood and a kill burst, hides while its floor is not shown
// and can be tapped to target it or talk to it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/monster_visual_sync.h"
#include "components/game/map/ghost_actor.h"
#include "net/client/net_records.h"

namespace vorthune {

class NetMonsterProxy : public Creature, public GhostActor {
 public:
  NetMonsterProxy(int64_t entityId, CreatureManager* manager, const NetEntityPose& first, WorldManager* worldManager);
  ~NetMonsterProxy() override;

  CreatureKind kind() const override { return CreatureKind::netMonsterProxy; }

  // One authoritative pose; a not-alive pose kills, nothing revives.
  void applyPose(const NetEntityPose& pose);
  void applyVitals(int64_t hp, int64_t maxHp);
  void setShowOnThisFloor(bool show);
  bool showOnThisFloor() const { return _showOnThisFloor; }

  void beginDeath(Creature* killer) override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool containsLocalPoint(engine::e2d::Vector2 point) const override;
  void onTapDown() override;

  bool isFriendly() const { return ownerActorId && summonId; }
  bool faceLeft() const override { return _facing < 0; }
  std::optional<std::string> talkNpcId() const override { return _talkNpcId; }
  bool isUntargetable() const override { return _talkNpcId.has_value(); }
  std::optional<int64_t> fxFloorId() const override { return floorId; }
  std::optional<int64_t> simulationFloorId() const override { return floorId; }
  BridgeMonster* bridgeMonster() override { return _bridge.get(); }
  // ---- GhostActor: one shown on the viewed floor is never a ghost.
  std::optional<int64_t> ghostFloorId() const override { return floorId; }
  bool shownOnViewedFloor() const override { return _showOnThisFloor; }
  engine::gfx::Rect ghostBox() const override { return stageBox(); }
  void renderGhost(engine::gfx::Canvas& canvas) override { renderStage(canvas); }

  engine::e2d::Vector2 targetPosition() const { return _targetPosition; }
  int facing() const { return _facing; }
  // The walk cycle plays (walking, or lingering after a step).
  bool walkAnimating() const { return _walkAnimating; }
  // How the last alive pose was shown.
  SnapshotPoseVisualKind lastVisualKind() const { return _lastKind; }

  int64_t floorId = 0;
  std::optional<std::string> ownerActorId, summonId;

  static constexpr double kEaseJumpPx = 48;
  static constexpr double kEaseRate = 10;
  static constexpr double kWalkLingerSeconds = 0.12;

 private:
  void setFacing(int64_t facingX);
  void applyFacingFlip();
  void syncPresentationGrid();

  int _facing = 0;
  bool _showOnThisFloor = true;
  std::optional<std::string> _talkNpcId;
  engine::e2d::Vector2 _targetPosition;
  double _walkLinger = 0;
  int64_t _walkPhase = 0;
  bool _walkAnimating = false;
  SnapshotPoseVisualKind _lastKind = SnapshotPoseVisualKind::vitalsOnly;
  std::unique_ptr<BridgeMonster> _bridge;
};

}  // namespace vorthune
