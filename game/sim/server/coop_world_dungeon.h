#pragma once
// A fresh world state built from a co-op world's content: every static floor
// with its map, and per floor with zone content its spawn nodes (spawned on
// the first spawn-node tick), signs, offer and summon altars and hidden
// pockets. Every call builds a new state; only the immutable texts are shared.
#include <memory>

#include "sim/quests/quest_import.h"

namespace vorthune {

class HeadlessDungeonState;
class WorldNeighbours;

// `neighbours`: the rule families the world model consults (none: neutral).
std::unique_ptr<HeadlessDungeonState> createCoopDungeon(const CoopWorldContent& content,
                                                        WorldNeighbours* neighbours = nullptr);

}  // namespace vorthune
