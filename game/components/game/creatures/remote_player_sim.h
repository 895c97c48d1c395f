#pragma once
// The invisible combat counterpart of another player: a creature under the
// remote actor's id, kept where its proxy is drawn, so that targeting, hits,
// status marks and damage numbers find the player. Its hit points follow the
// authority alone: a local hit only splashes, confirmed damage only shows a
// number, and death and revival come from the world's word.
#include <cstdint>
#include <optional>
#include <string>

#include "components/game/creatures/creature.h"
#include "net/client/net_records.h"

namespace vorthune {

class NetPlayerProxy;
struct MoveStartedEvent;
struct ActorPulledEvent;

class RemotePlayerSim : public Creature {
 public:
  // Seeded from the pose, hit points too: a player first seen wounded must
  // not start at full health (a lethal hit would then look survivable). A
  // pose below 1 HP makes it dead at once.
  RemotePlayerSim(CreatureManager* manager, std::string actorId, const NetPose& pose, WorldManager* worldManager);

  CreatureKind kind() const override { return CreatureKind::remotePlayerSim; }
  std::optional<std::string> remoteActorId() const override { return peerId; }
  // The sleepers list is keyed by the player's actor id.
  std::string_view remotePeerId() const override { return peerId; }
  std::optional<int64_t> fxFloorId() const override { return floorId; }
  std::optional<int64_t> simulationFloorId() const override { return floorId; }
  bool isUntargetable() const override { return untargetable; }
  std::string nameplateText() const override { return displayName; }
  std::optional<std::string> nameplateGuildTag() const override;

  engine::Future<void> onLoad() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // Name, maximum, position, floor and the stealth flags the pose carries;
  // hit points stay.
  void applyPose(const NetPose& pose);
  void markDeadFromPose(const NetPose& pose);
  void followVisual(engine::e2d::Vector2 position, int64_t floorId);

  int64_t applyAuthorityDamage(int64_t amount, Creature* attacker, int64_t armorPenetration, DamageElement element);
  void applyConfirmedDamage(int64_t amount, DamageElement element,
                            std::optional<engine::gfx::Color> colorOverride = std::nullopt);
  void applyAuthorityVitals(int64_t hp, int64_t maxHp);
  // A local hit: a splash, never a change of hit points.
  int64_t receiveDamage(int64_t amount, Creature* attacker, DamageElement element, int64_t armorPenetration = 0) override;
  void beginDeath(Creature* killer) override;
  void reviveFromAuthority(int64_t floorId, int64_t hp, int64_t maxHp, int64_t tileX, int64_t tileY);
  void reviveFromDenyDeath();

  std::string peerId;
  int64_t floorId = 0;
  bool untargetable = false;
  bool stalk = false;
  bool downed = false;

 private:
  void takePose(const NetPose& pose);
  void shatterFreeze();
  // The hit points are a stand-in until the server's first word on them.
  bool _vitalsGuessed = false;
};

// Movement inputs for a proxy that may not exist; without one, nothing.
struct RemoteMovementPresentation {
  static void applyMoveStarted(const MoveStartedEvent& e, int64_t localFloorId, NetPlayerProxy* proxy);
  static void applyActorPulled(const ActorPulledEvent& e, int64_t localFloorId, NetPlayerProxy* proxy);
  static void warpToAuthority(int64_t floorId, std::optional<int64_t> hp, int64_t localFloorId,
                              std::optional<int64_t> maxHp, NetPlayerProxy* proxy, int64_t tileX, int64_t tileY);
};

}  // namespace vorthune
