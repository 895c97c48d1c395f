// Any bytes a world server connection sends: split into lines as the TCP
// listener splits them and handed to a fresh two-world server through
// `SimServer::Link::receiveText`, then the world steps. Nothing may crash,
// throw out of the server or send a reply that is not one JSON object.
//
// The server's clock is pinned, so that the seeds' tokens (signed with the
// secret below, expiring in 2027) stay valid.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/server/sim_server.h"
#include "platform/net/line_splitter.h"
#include "platform/runtime/executor.h"

namespace {

using namespace vorthune;

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr const char* kSecret = "fuzz-world-secret";

struct World {
  engine::VirtualExecutor ex;
  AccountAuth auth{kSecret, [] { return kNowMs / 1000; }};
  MemoryCharacterSheetStore sheets;
  MemoryCharacterLeaseStore leases{[] { return kNowMs; }};
  UnavailableShardServices services;
  std::unique_ptr<SimServer> server;

  World() {
    std::vector<std::shared_ptr<SimShard>> shards;
    auto allowlist = std::make_shared<ShardAllowlist>(std::vector<std::string>{"world-1", "world-2"});
    for (const char* id : {"world-1", "world-2"}) {
      SimShardConfig c;
      c.auth = &auth;
      c.leases = &leases;
      c.capacity = 4;
      c.shardId = id;
      c.sheets = &sheets;
      c.services = &services;
      c.allowlist = allowlist;
      c.now = [] { return kNowMs; };
      shards.push_back(SimShard::create(std::move(c)));
    }
    server = SimServer::forWorlds(auth, std::move(shards));
    for (const char* character : {"c1", "c2"}) {
      (void)sheets.save(std::string("acc-") + character, character, 0,
                        boost::json::object{{"sheetRevision", 1}, {"name", "Hero"}, {"floorId", 101},
                                            {"gridX", 101}, {"gridY", 107}});
    }
    ex.runUntilIdle();
  }
};

void checkReply(const std::string& text) {
  boost::system::error_code ec;
  const boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World world;
  auto link = world.server->connectLink(nullptr, checkReply);
  engine::LineSplitter lines;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)lines.feed(bytes, [&](std::string_view line) {
    link.receiveText(line);
    world.ex.runUntilIdle();
  });
  (void)lines.finish([&](std::string_view line) { link.receiveText(line); });
  world.ex.runUntilIdle();
  for (int i = 0; i < 3; ++i) world.server->tickActiveShards(0.05);
  world.ex.runUntilIdle();
  link.close();
  auto stopped = world.server->stop();
  world.ex.runUntilIdle();
  if (!stopped.isReady()) std::abort();
  return 0;
}
