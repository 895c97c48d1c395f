// The world server composed as its program composes it: the bundle's world
// content and the server over one SQLite sheet file. The shard of its world,
// the world model's rules and hooks, its step's rule sets and the link of one
// open socket are walked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "../tools/world_server.h"
#include "platform/runtime/executor.h"
#include "wiring/shard_walk.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

TEST(WiringWorldServer, EveryPortIsSetOrListed) {
  engine::VirtualExecutor ex;
  const fs::path dir = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("wiring-server-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  world_server::Options options;
  options.worlds = {world_server::WorldSpec{"world-1", "", 4}};
  options.sheetFile = (dir / "sheets.sqlite").string();
  // As tools/lan-world runs it: beside the local account service.
  options.accountOrigin = "http://127.0.0.1:8780";
  auto content = world_server::loadBundleWorldContent("", [&] {
    ex.runUntilIdle();
    return true;
  });
  auto server = world_server::composeWorldServer(options, "operator-secret-0123456789-long-enough-to-sign", content);
  ASSERT_TRUE(server->sim().shard()) << "the server holds no world";
  // A socket that has said nothing yet, as the WebSocket listener hands it
  // over: the server's side of its link is walked too.
  std::vector<std::string> sent;
  auto socket = server->accept(world_server::Transport{[&](const std::string& m) { sent.push_back(m); }, [] {}, [] {},
                                                       [](std::span<const engine::MessagePiece>) {}},
                               "world-1");
  ASSERT_EQ(server->sim().linkCount(), 1u);
  wiring::Walk w;
  wiring::addServer(w, server->sim());
  EXPECT_TRUE(wiring::everyPortWired(w, "world-server"));
  auto stopped = server->stop();
  while (!stopped.isReady()) ex.runUntilIdle();
  server.reset();
  fs::remove_all(dir);
}

}  // namespace
