/*
 * Builds a repeatable world for one test and reduces its event lists to things that are easy to
 * compare. A test calls floor to register a map made by openFloor, then add to place actors, and
 * reads them back through actor. The fixture owns the world, so references from add and actor must
 * not outlive it.
 */
#pragma once
// A small world for the world-model tests: open floors of plain ground,
// actors placed by tile, and the first event of a kind in a result.
#include <memory>
#include <string>
#include <vector>

#include "sim/world/headless_dungeon_state.h"
#include "../first_event.h"

namespace vorthune::test {

// One table serves all callers, and being a function-local static it keeps a stable address for
// the pointer that floor passes on.
inline const TileCollision& noTileOverrides() {
  static const TileCollision table;
  return table;
}

// A floor of walkable ground; `blocked` tiles get obstacle 1.
inline CachedFloorMap openFloor(int64_t w, int64_t h, const std::vector<TileXY>& blocked = {},
                                LayerMap extra = {}) {
  LayerMatrix ground(w, h), obstacles(w, h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) ground.set(x, y, 1);
  for (TileXY b : blocked) obstacles.set(b.x, b.y, 1);
  // The caller's layers go in first, so a ground or obstacles layer in `extra` is replaced by the
  // ones built here.
  LayerMap layers = std::move(extra);
  layers[std::string(layer_names::ground)] = ground;
  layers[std::string(layer_names::obstacles)] = obstacles;
  return CachedFloorMap(w, h, std::move(layers));
}

struct WorldFixture {
  explicit WorldFixture(HeadlessDungeonState::Options o = {}) {
    // Fills in only missing seeds; a seed set by the caller is kept.
    o.randomSeed = o.randomSeed.value_or(5);
    o.combatRandomSeed = o.combatRandomSeed.value_or(6);
    w = std::make_unique<HeadlessDungeonState>(std::move(o));
  }
  void floor(int64_t id, int64_t size = 24, const std::vector<TileXY>& blocked = {}) {
    w->ensureFloorMap(id, openFloor(size, size, blocked), {}, &noTileOverrides());
  }
  HeadlessActor& add(const std::string& id, int64_t floorId, int64_t x, int64_t y, HeadlessActorOptions o = {}) {
    // Tiles are 16 units wide, so tile (3, 4) becomes position (48, 64).
    w->addActor(HeadlessActor(id, floorId, static_cast<double>(x * 16), static_cast<double>(y * 16), std::move(o)));
    return *w->actorState(id);
  }
  HeadlessActor& actor(const std::string& id) { return *w->actorState(id); }
  std::unique_ptr<HeadlessDungeonState> w;
};

using test_events::first;
template <class T>
size_t countOf(const SimEvents& events) {
  size_t n = 0;
  for (const SimEventPtr& e : events) n += eventAs<T>(e) ? 1 : 0;
  return n;
}
inline std::vector<std::string> typesOf(const SimEvents& events) {
  std::vector<std::string> out;
  for (const SimEventPtr& e : events) out.emplace_back(e->type());
  return out;
}

}  // namespace vorthune::test
