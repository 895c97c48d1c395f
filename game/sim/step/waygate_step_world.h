// The waygate rules' view of the world model, for one request: they change a
// copy of the actor, whose gold and story flags go back to the actor.
#pragma once

#include <optional>
#include <string>

#include "sim/waygate_authority.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

class WaygateStepWorld final : public WaygateWorld {
 public:
  explicit WaygateStepWorld(HeadlessDungeonState& w) : _w(w) {}

  // The request answered: its events, with the actor's purse and flags kept.
  static SimEvents apply(const WaygateTravelIntent& intent, HeadlessDungeonState& w);

  TravelActor* actor(const std::string& actorId) override;
  const QuestMasterTable& questMasters() const override { return QuestMasterTable::shipped(); }
  int64_t nowUtcMs() const override;
  int64_t levelOf(const TravelActor& actor) const override;
  bool inCombat(const TravelActor& actor) const override;
  const Land* landForFloor(int64_t floorId) const override { return Lands::landOf(floorId); }
  bool inHiddenPocket(const TravelActor& actor) const override;
  bool inArenaMatch(const TravelActor& actor) const override;
  bool mayUseNpc(const TravelActor& actor, const std::string& npcId) const override;
  QuestMasterRank rankWith(const TravelActor& actor, const QuestMasterEntry& master) const override;
  const ObstacleLayer* obstacles(int64_t floorId) const override;
  SimEvents relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x, int64_t y) override;

 private:
  void keep();
  const HeadlessActor* real(const TravelActor& actor) const;

  HeadlessDungeonState& _w;
  std::optional<TravelActor> _view;
};

}  // namespace vorthune
