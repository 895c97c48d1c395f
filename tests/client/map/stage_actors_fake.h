#pragma once
// The stage's world as a test lays it out: it lists the fixture's own actors
// (creatures, and proxies where the fixture has them) and the floor and
// reticles set on it, and notes the floor each paint of the effects was for.
#include <memory>
#include <optional>
#include <vector>

#include "components/game/map/y_sorted_stage.h"

namespace vorthune {

template <class Actor>
struct StageActorsFake final : StageActors, FloorView {
  explicit StageActorsFake(const std::vector<std::unique_ptr<Actor>>& creatures,
                           const std::vector<std::unique_ptr<Actor>>* proxies = nullptr)
      : creatureList(creatures), proxyList(proxies) {}

  const FloorView& floorView() const override { return *this; }
  std::optional<int64_t> viewFloorId() const override { return floor; }
  const std::vector<int64_t>& lowerFloorIds() const override { return below; }
  bool floorChangeInFlight() const override { return false; }
  void creatures(const std::optional<engine::gfx::Rect>&, std::vector<StageActor*>& out) const override {
    for (const auto& a : creatureList) out.push_back(a.get());
  }
  void proxies(std::vector<StageActor*>& out) const override {
    if (proxyList)
      for (const auto& a : *proxyList) out.push_back(a.get());
  }
  void paintEffects(engine::gfx::Canvas&, std::optional<int64_t> viewed) const override {
    effectFloors.push_back(viewed);
  }
  void reticles(std::vector<Reticle>& out) const override { out.insert(out.end(), shown.begin(), shown.end()); }

  const std::vector<std::unique_ptr<Actor>>& creatureList;
  const std::vector<std::unique_ptr<Actor>>* proxyList;
  std::optional<int64_t> floor;
  std::vector<int64_t> below;
  std::vector<Reticle> shown;
  mutable std::vector<std::optional<int64_t>> effectFloors;
};

}  // namespace vorthune
