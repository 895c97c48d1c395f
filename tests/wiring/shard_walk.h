#pragma once
// The port records of a world model as its composition leaves them (a
// shard's, or the solo world's own): the world's rule ports and hooks (its
// parts' too), its spell state's unique rules, the rule sets its step puts in
// force and the attack rules' uniques and neighbours; of a shard, its
// configuration; of a server, its one shard and its links.
#include "net/server/sim_shard.h"
#include "net/server/sim_client_connection_describe.h"
#include "net/server/sim_server.h"
#include "net/server/sim_server_describe.h"
#include "net/server/sim_shard_describe.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/spells/spell_world_state_describe.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_rule_sets_describe.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_dungeon_state_describe.h"
#include "sim/world/headless_rule_ports_describe.h"
#include "wiring/wiring_check.h"

namespace vorthune {

// The server's open links, oldest first.
struct SimServerLinks {
  static const std::vector<std::shared_ptr<SimServer::LinkClient>>& of(const SimServer& server) {
    return server._links;
  }
};

}  // namespace vorthune

namespace wiring {

// A world model and the step over it.
inline void addWorld(Walk& w, vorthune::HeadlessDungeonState& world, vorthune::MutableWorldSim& step) {
  using namespace vorthune;
  w.add(world.rules, "HeadlessRulePorts");
  w.add(static_cast<const WorldCombatPart&>(world), "WorldCombatPart");
  w.add(static_cast<const WorldHuntPart&>(world), "WorldHuntPart");
  w.add(static_cast<const WorldLootPart&>(world), "WorldLootPart");
  w.add(static_cast<const WorldMonsterPart&>(world), "WorldMonsterPart");
  w.add(static_cast<const WorldTeleportPart&>(world), "WorldTeleportPart");
  if (WorldRuleSets* sets = step.ruleSets()) w.add(*sets, "WorldRuleSets");
  if (auto* combat = dynamic_cast<HeadlessWorldCombatPorts*>(&step.combatPorts())) {
    w.addOne("CombatWorldState.uniques", combat->combat.uniques != nullptr);
    w.addOne("CombatWorldState.neighbours", combat->combat.neighbours != nullptr);
  }
}

inline void addShard(Walk& w, vorthune::SimShard& shard) {
  w.add(shard.config(), "SimShardConfig");
  addWorld(w, shard.world(), shard.harness().worldStep());
}

// A server's one shard, and its open links with the connection each one's
// welcome made.
inline void addServer(Walk& w, vorthune::SimServer& server) {
  addShard(w, *server.shard());
  for (const auto& link : vorthune::SimServerLinks::of(server)) {
    w.add(*link, "SimServer.link");
    if (link->connection) w.add(*link->connection, "SimClientConnection");
  }
}

}  // namespace wiring
