#pragma once
// What a shard relays of a player's pose: the client's own motion fields
// (facing, velocity, moving) and cosmetic flags pass; who it is, where it
// stands, its vitals, level, look, stealth and weapons come from the live
// actor, so no client can make itself invisible or arm itself in others'
// eyes. Reputation is the world's to announce (its own events), never a
// pose's claim.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>

namespace vorthune {

class HeadlessActor;

struct RelayedPose {
  // Overwrites the claimed pose in place with the actor's values.
  static void stamp(boost::json::object& pose, const HeadlessActor& actor, const std::string& actorId,
                    const std::string& name, int64_t level);
  // What others see the actor carry: the weapons' looks, elements and
  // grades, pet, wings, armour layers and the unique counts.
  static void putPresenceLoadout(boost::json::object& pose, const HeadlessActor& actor);
};

}  // namespace vorthune
