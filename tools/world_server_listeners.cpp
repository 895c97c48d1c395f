#include "world_server_listeners.h"

#include <stdexcept>

namespace vorthune::world_server {

// The platform's server listeners are not in this build yet: the program
// says so instead of serving nothing.
std::unique_ptr<Listeners> openListeners(WorldServer&, std::optional<TlsPem>) {
  throw std::runtime_error("this build has no socket listeners yet");
}

}  // namespace vorthune::world_server
