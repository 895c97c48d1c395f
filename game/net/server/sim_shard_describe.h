#pragma once
// The port members of sim_shard.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/server/sim_shard.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SimShardConfig, (),
                      (auth, leases, capacity, heldPlaces, validateSessions, sessionOpen, shardId, sheets, services,
                       servicesForWorld, worldRates, crystalReturnsToStash, dungeonFactory, loginQueue, allowlist, now,
                       vyreGrant, social, ground, parties, adminAccountIds, holdArena, huntsAsleepAtOnce))

}  // namespace vorthune
