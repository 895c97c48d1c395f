#pragma once
// How a connect to a world fails, as its callers tell the cases apart.
#include <stdexcept>
#include <string>

#include "sim/server/login_queue.h"

namespace vorthune {

// A full world keeps the login in its queue; the status says where.
struct LoginQueuedException : std::runtime_error {
  explicit LoginQueuedException(LoginQueueStatus s) : std::runtime_error("world is full"), status(s) {}
  LoginQueueStatus status;
};
// A newer connect started while this one was failing.
struct SimLoginSuperseded : std::runtime_error {
  SimLoginSuperseded() : std::runtime_error("login replaced by a newer one") {}
};
// The world speaks a newer simulation protocol than this client.
struct ClientUpdateRequired : std::runtime_error {
  ClientUpdateRequired() : std::runtime_error("Update the app to join this world.") {}
};
// The session's own state ended the wait: the server's refusal,
// "disconnected", "recovery invalidated" or "stale welcome".
struct SimSessionStateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A wait of the session ran out.
struct SimTimeoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vorthune
