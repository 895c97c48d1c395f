#pragma once
// A session on a virtual clock, its routes and world list in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"
#include "support/fake_sim_world.h"
#include "support/memory_sim_host_store.h"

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

// Hears the session as the game's listeners do and keeps what it heard; a
// test gives it its answer to the ready message.
struct HeardSession final : SimSessionListener {
  std::vector<size_t> batches;     // the size of each batch
  std::vector<int64_t> snapshots;  // the baseline of each snapshot
  std::vector<std::string> errors, socialErrors;
  std::vector<boost::json::object> social;
  int disconnects = 0;
  std::function<void(const std::string& actorId)> ready;
  void worldEvents(const std::vector<SimEventPtr>& events) override { batches.push_back(events.size()); }
  void worldSnapshot(const SimWorldSnapshot& s) override { snapshots.push_back(s.baselineSeq); }
  void worldReady(const std::string& actorId) override {
    if (ready) ready(actorId);
  }
  void worldDisconnected() override { ++disconnects; }
  void worldError(const std::string& text) override { errors.push_back(text); }
  void socialChanged(const boost::json::object& s) override { social.push_back(s); }
  void socialError(const std::string& text) override { socialErrors.push_back(text); }
};

struct SimSessionFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  FakeSimRoutes routes;
  std::vector<std::string> logLines;
  std::shared_ptr<testsupport::MemorySimHostStore> hosts = std::make_shared<testsupport::MemorySimHostStore>();
  std::vector<std::string>& storedHosts = hosts->writes;
  std::shared_ptr<ListedWorlds> listed = std::make_shared<ListedWorlds>();
  std::optional<std::vector<WorldSummary>>& worlds = listed->worlds;
  int& worldLookups = listed->lookups;
  // Declared first, gone last: the session may still tell it as it ends.
  HeardSession heard;
  int& disconnectedCalls = heard.disconnects;
  std::unique_ptr<SimSession> session;
  int notifications = 0;

  void SetUp() override {
    SimSessionPorts p;
    p.openRoute = routes.opener();
    p.hostStore = hosts;
    p.log = [this](const std::string& line) { logLines.push_back(line); };
    p.worlds = listed;
    session = std::make_unique<SimSession>(std::move(p));
    session->listen(heard);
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

  SimLogin login(const std::string& shard = "world-1") { return simLogin(shard); }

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
