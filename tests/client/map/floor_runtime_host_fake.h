#pragma once
// The floor pool's host as a test gives it: each map it loads comes from
// `load` (a 2 x 2 ground by default), and every call it takes is noted in
// order as "what floorId" ("load path" for a map load).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/game/map/client_floor_runtime.h"

namespace vorthune {

struct FloorRuntimeHostFake final : FloorRuntimeHost {
  engine::Future<CachedFloorMapPtr> loadMap(const std::string& path) override {
    calls.push_back("load " + path);
    if (load) return load(path);
    LayerMap l;
    l.emplace("ground", LayerMatrix(2, 2));
    return engine::Future<CachedFloorMapPtr>::value(std::make_shared<const CachedFloorMap>(2, 2, l));
  }
  MapLayer::ChangeHook obstacleChangeHandler() const override { return nullptr; }
  std::shared_ptr<const TileSet> tileSet() const override { return nullptr; }
  void bindMap(ClientFloorRuntime& rt) override { note("bindMap", rt.key.floorId); }
  void detachItemsTo(ClientFloorRuntime& rt) override { note("detach", rt.key.floorId); }
  void restoreItemsFrom(ClientFloorRuntime& rt) override { note("restore", rt.key.floorId); }
  void reloadItemsFromMap() override { calls.push_back("reload"); }
  engine::Future<void> ensureNav(const DungeonFloor& f, ClientFloorRuntime&) override {
    note("ensureNav", f.id);
    return engine::Future<void>::value();
  }
  void bindNav(ClientFloorRuntime& rt) override { note("bindNav", rt.key.floorId); }
  void evictNav(int64_t floorId, const std::string&) override { note("evictNav", floorId); }

  void note(const std::string& what, int64_t floorId) { calls.push_back(what + " " + std::to_string(floorId)); }

  std::function<engine::Future<CachedFloorMapPtr>(const std::string& path)> load;
  std::vector<std::string> calls;
};

}  // namespace vorthune
