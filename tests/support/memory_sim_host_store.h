#pragma once
// The sim host kept in memory, so that no test reads or writes the player's
// preferences: what was stored last (none at first) and every write in order.
#include <optional>
#include <string>
#include <vector>

#include "net/client/sim_session.h"
#include "platform/runtime/future.h"

namespace vorthune::testsupport {

struct MemorySimHostStore final : SimHostStore {
  std::optional<std::string> stored;
  std::vector<std::string> writes;
  engine::Future<std::optional<std::string>> load() override {
    return engine::Future<std::optional<std::string>>::value(stored);
  }
  void store(const std::string& host) override {
    stored = host;
    writes.push_back(host);
  }
};

}  // namespace vorthune::testsupport
