#pragma once
// A session on a virtual clock, its routes and world list in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"
#include "support/fake_sim_world.h"

namespace vorthune::simtest {

// The cluster's worlds as a test sets them (none: the list fails), each
// ranked 0, and how often they were asked for.
struct ListedWorlds final : SimWorldDirectory {
  std::optional<std::vector<WorldSummary>> worlds;
  int lookups = 0;
  engine::Future<std::vector<WorldSummary>> listWorlds() override {
    ++lookups;
    if (!worlds)
      return engine::Future<std::vector<WorldSummary>>::error(std::make_exception_ptr(std::runtime_error("offline")));
    return engine::Future<std::vector<WorldSummary>>::value(*worlds);
  }
  int releaseRank(const WorldSummary&) override { return 0; }
};

struct SimSessionFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  FakeSimRoutes routes;
  std::vector<std::string> logLines;
  std::vector<std::string> storedHosts;
  std::shared_ptr<ListedWorlds> listed = std::make_shared<ListedWorlds>();
  std::optional<std::vector<WorldSummary>>& worlds = listed->worlds;
  int& worldLookups = listed->lookups;
  std::unique_ptr<SimSession> session;
  int disconnectedCalls = 0;
  int notifications = 0;

  void SetUp() override {
    SimSessionPorts p;
    p.openRoute = routes.opener();
    p.loadHost = [] { return engine::Future<std::optional<std::string>>::value(std::nullopt); };
    p.storeHost = [this](const std::string& h) { storedHosts.push_back(h); };
    p.log = [this](const std::string& line) { logLines.push_back(line); };
    p.worlds = listed;
    session = std::make_unique<SimSession>(std::move(p));
    session->onDisconnected = [this] { ++disconnectedCalls; };
    session->changes().addListener([this] { ++notifications; });
    ex.runReady();
  }

  void TearDown() override {
    // Whatever a test left running ends here, on the virtual clock.
    if (session) {
      auto done = session->disconnect();
      ex.runReady();
      ex.advanceMs(10000);
    }
    session.reset();
    ex.runReady();
  }

  SimLogin login(const std::string& shard = "world-1") {
    SimLogin l;
    l.characterId = "chr-1";
    l.name = "Ayla";
    l.shardId = shard;
    l.token = "tok";
    return l;
  }

  // Connects and welcomes; the open transport.
  std::shared_ptr<FakeRelayTransport> connected(boost::json::object welcome = simWelcome()) {
    auto f = session->connect(login());
    ex.runReady();
    auto t = routes.last();
    EXPECT_TRUE(t);
    if (!t) return nullptr;
    t->deliver(welcome);
    ex.runReady();
    EXPECT_TRUE(f.isReady() && !f.hasError());
    return t;
  }

  static std::string errorOf(const engine::Future<void>& f) {
    try {
      f.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace vorthune::simtest
