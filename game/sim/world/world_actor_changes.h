#pragma once
// The world's actors by dense index (each actor's `denseIndex`, in join
// order) and the marks of those whose published inputs changed since the
// step's last drain. A copied world starts with a stale table: its pointers
// would name the other world's actors.
#include <cstdint>
#include <vector>

namespace vorthune {

class HeadlessActor;

struct WorldActorChanges {
  std::vector<HeadlessActor*> table;
  std::vector<uint8_t> marked;
  std::vector<uint32_t> markedList;
  std::vector<HeadlessActor*> ordered;
  bool everyone = true;
  bool tableStale = true;
  WorldActorChanges() = default;
  WorldActorChanges(const WorldActorChanges&) {}
  WorldActorChanges& operator=(const WorldActorChanges&) {
    table.clear();
    marked.clear();
    markedList.clear();
    everyone = tableStale = true;
    return *this;
  }
  WorldActorChanges(WorldActorChanges&&) = default;
  WorldActorChanges& operator=(WorldActorChanges&&) = default;
};

}  // namespace vorthune
