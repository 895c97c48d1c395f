#pragma once
// Where the social panels (party, guild, trade, inspect) send their intents
// and whom they take for the local player: one port they all share, so no
// panel reaches another's room for it.
#include <functional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

// Unset before the world loads: intents are dropped and the local actor is
// "local".
struct SocialIntentPorts {
  std::function<void(const SimIntentPtr&)> submit;
  std::function<std::string()> localActorId;
  // Whether a simulation server is reached (trading needs one); unset: not.
  std::function<bool()> connected;
  std::string actorId() const;
  bool isLocal(const std::string& id) const { return !id.empty() && id == actorId(); }
  void send(const SimIntentPtr& intent) const {
    if (submit) submit(intent);
  }
};
SocialIntentPorts& socialIntentPorts();

}  // namespace vorthune
