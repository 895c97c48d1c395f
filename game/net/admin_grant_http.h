#pragma once
// The account service call behind "/grantvyre": one authenticated POST to
// "<base>/admin/vyre-grant" made with the admin's own session, on a thread of
// its own so the world never waits for it. The answer comes back on the
// calling executor; a lost connection or a time-out is
// "admin_grantvyre_failed" (the grant may or may not have happened).
#include <chrono>
#include <string>

#include "sim/admin/admin_vyre_grant.h"

namespace vorthune {

struct AdminGrantEndpoint {
  std::string host = "127.0.0.1";  // plain HTTP: a local or tunnelled service
  int port = 0;
  std::string bearerToken;  // the signed-in session's token
  std::chrono::milliseconds timeout{10000};
};

// The grant operation for AdminVyreGrant::run. Without a token the call
// fails with "admin_only" before anything is sent.
AdminVyreGrant::GrantOperation adminVyreGrantOverHttp(AdminGrantEndpoint endpoint);

}  // namespace vorthune
