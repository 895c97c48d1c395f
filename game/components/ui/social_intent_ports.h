#pragma once
// Where the social panels (party, guild, trade, inspect) and the party HUD
// send their intents and what they read of the running world: one port they
// all share, so no panel reaches another's room for it.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

class ClientRuntime;

// Where a remote member's figure stands (its floor and tile).
struct PartyMemberPose {
  int64_t floorId = 0, x = 0, y = 0;
};

struct PartyMemberStats {
  int64_t level = 1, hitPoints = 0, maxHitPoints = 1, shield = 0;
  bool operator==(const PartyMemberStats&) const = default;
};

// What the social panels read of the world the hero plays in; the game
// screen's controls answer it over the session and the hero.
class SocialWorld {
 public:
  virtual ~SocialWorld() = default;
  // The actor the session was last welcomed as (kept while it reconnects);
  // empty before it has one.
  virtual std::string localActorId() const = 0;
  // Whether a simulation server is reached (trading needs one).
  virtual bool connected() const = 0;
  // A party member's live numbers: the hero's own, a remote member's
  // figure, the defaults for one out of view.
  virtual PartyMemberStats memberStats(const std::string& actorId) const = 0;
  // Where a remote member's figure stands; none without one that has a
  // pose (the maps draw no dot for it).
  virtual std::optional<PartyMemberPose> memberPose(const std::string& actorId) const = 0;
  // Whether the hero casts friend healing.
  virtual bool canPinFriendHeal() const = 0;
  // What the hero is doing now, which an inspect is refused for.
  virtual bool heroInCombat() const = 0;
  virtual bool heroMoving() const = 0;
};

// Both none before the world loads: intents are dropped, the local actor is
// "local", nothing is connected and members show the default numbers.
struct SocialIntentPorts {
  // The world's door for intents. It decides who answers them, and that is
  // what differs between the ways the game runs: solo play and a co-op host
  // run the simulation themselves, a co-op guest's go through the relay to
  // its host and an online client's to the world server.
  const ClientRuntime* runtime = nullptr;
  const SocialWorld* world = nullptr;

  std::string actorId() const;
  bool isLocal(const std::string& id) const { return !id.empty() && id == actorId(); }
  bool connected() const { return world && world->connected(); }
  void send(const SimIntentPtr& intent) const;
  PartyMemberStats memberStats(const std::string& actorId) const {
    return world ? world->memberStats(actorId) : PartyMemberStats{};
  }
  bool canPinFriendHeal() const { return world && world->canPinFriendHeal(); }
};
SocialIntentPorts& socialIntentPorts();

}  // namespace vorthune
