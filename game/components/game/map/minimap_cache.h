#pragma once
// A floor as one pixel per tile for the minimap and the map panels, made once
// per floor registration with the same door normalising and collision baking
// the client walks by, and rasterised on a later turn of the event loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/runtime/future.h"
#include "platform/ui/notifier.h"
#include "core/cached_floor_map.h"

namespace vorthune {

class MinimapSnapshot {
 public:
  static constexpr uint32_t kOutside = 0xFF14100E;
  static constexpr uint32_t kWater = 0xFF2A4A6B;
  static constexpr uint32_t kDoor = 0xFF4A3828;
  static constexpr uint32_t kVoid = 0xFF080604;
  static constexpr uint32_t kWalkable = 0xFF2D3A28;
  static constexpr uint32_t kBlocked = 0xFF14100E;

  static std::shared_ptr<MinimapSnapshot> fromCachedFloorMap(const CachedFloorMap& map,
                                                              std::optional<std::string> name);
  engine::Future<void> rasterize();
  void dispose();

  int64_t width = 0, height = 0;
  std::vector<uint32_t> cells;  // ARGB, row-major; let go once the picture is made
  std::optional<std::string> name;
  std::optional<engine::gfx::Image> image;
  bool disposed = false;
};

class MinimapCache : public engine::ui::ChangeNotifier {
 public:
  static MinimapCache& instance();

  void registerFloor(int64_t floorId, const CachedFloorMap& map, std::optional<std::string> name);
  std::shared_ptr<MinimapSnapshot> snapshotFor(int64_t floorId) const;
  void setCurrentFloor(std::optional<int64_t> floorId);
  std::optional<int64_t> currentFloorId() const { return _current; }
  engine::Future<void> waitForFloor(int64_t floorId) const;
  // Drops a generated floor's snapshot; clears the current floor when it was one.
  void removeFloors(const std::vector<int64_t>& floorIds);
  // One floor at a time; stops once `keepGoing` answers false.
  engine::Future<void> preloadStaticFloors(std::function<bool()> keepGoing = {});
  engine::Future<void> loadHuntingGrounds();
  void reset();

 private:
  engine::Future<void> rasterizeAndNotify(int64_t floorId, std::shared_ptr<MinimapSnapshot> snap,
                                          engine::Completer<void> done);
  std::map<int64_t, std::shared_ptr<MinimapSnapshot>> _snapshots;
  std::map<int64_t, engine::Future<void>> _pending;
  std::optional<int64_t> _current;
};

}  // namespace vorthune
