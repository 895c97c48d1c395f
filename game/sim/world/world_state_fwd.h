#pragma once
// The world model's names without its definition: for headers that take the
// model, an actor or a monster by reference and leave the family headers
// (headless_dungeon_state.h and what it includes) to the files that use them.
#include <memory>
#include <vector>

namespace vorthune {

class SimEvent;
using SimEventPtr = std::shared_ptr<const SimEvent>;
using SimEvents = std::vector<SimEventPtr>;

class HeadlessDungeonState;
class HeadlessActor;
struct HeadlessMonsterSnapshot;
struct HeadlessInstanceShard;
struct ActorSnapshot;

}  // namespace vorthune
