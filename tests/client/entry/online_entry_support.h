#pragma once
// The online entry pages against the loopback account service over TLS, and
// a scripted simulation session whose connect answers what each test asks.
#include <boost/json.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tools/fakes/account_service_fake.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/world_entry_net.h"
#include "entry_test_support.h"
#include "net/account/account_http_transport.h"
#include "net/account/account_session.h"
#include "support/account_host_recorder.h"

namespace entrytest {

inline constexpr const char* kOnlinePassword = "pw-secret-8d2e";

// Each connect takes the next scripted outcome; none left: admitted. A ping
// asks `probe`; none: no world answers.
class ScriptedWorldNet : public vorthune::WorldEntryNet {
 public:
  std::deque<std::function<engine::Future<void>()>> outcomes;
  std::function<engine::Future<std::optional<int64_t>>(const vorthune::DirectSimEndpoint&, engine::Duration)> probe;
  std::vector<vorthune::WorldLoginRequest> connects, leaves;
  std::vector<std::string> hosts;
  std::optional<std::string> error;
  int disconnects = 0, coopStarts = 0, coopLeaves = 0;
  std::vector<vorthune::CoopRole> coopRoles;

  engine::Future<void> connect(const vorthune::WorldLoginRequest& r) override;
  engine::Future<void> leaveLoginQueue(const vorthune::WorldLoginRequest& r) override;
  engine::Future<void> setSimHost(std::string host) override;
  engine::Future<void> disconnect() override;
  std::optional<std::string> lastError() const override { return error; }
  engine::Future<vorthune::CoopLogin> startCoop(std::shared_ptr<vorthune::CharacterSave> save,
                                                vorthune::CoopRole role) override;
  engine::Future<void> leaveCoop() override;
  void setDayNightEpoch(int64_t) override {}
  engine::Future<std::optional<int64_t>> probeWorldPing(const vorthune::DirectSimEndpoint& endpoint,
                                                        engine::Duration timeout) override {
    if (!probe) return engine::Future<std::optional<int64_t>>::value(std::optional<int64_t>());
    return probe(endpoint, timeout);
  }
};

// The program around the entry's account session: it records, and follows a
// chosen cluster as the game does where a test asks it to.
struct EntryAccountHost final : vorthune::testsupport::AccountHostRecorder {
  bool followsClusters = false;
  void clusterSelected(std::optional<std::string> origin) override {
    AccountHostRecorder::clusterSelected(origin);
    if (followsClusters) vorthune::setSelectedClusterOrigin(std::move(origin));
  }
};

struct OnlineHost {
  EntryHost h;
  fakes::AccountServiceFake service;
  std::filesystem::path accountDir;
  std::unique_ptr<engine::Preferences> accountPrefs;
  // The login is kept in the saves' keyring, one per device as in the game.
  vorthune::SecureAuthCredentialStorage store{h.keyring};
  std::shared_ptr<engine::HttpClient> client;
  std::unique_ptr<vorthune::HttpsAccountTransport> transport;
  EntryAccountHost accountHost;
  std::unique_ptr<vorthune::AccountSession> session;
  ScriptedWorldNet net;
  std::string accountId;

  // With `rememberedName`, the device remembers that user name.
  explicit OnlineHost(std::optional<std::string> rememberedName = {}, engine::ui::Size size = {1280, 720});
  ~OnlineHost();

  void signIn();
  // Mounts a host page, then pushes the given page on top of it.
  void open(std::function<engine::ui::V()> page);
  bool pumpUntil(const std::function<bool()>& done, int rounds = 1500) { return h.pumpUntil(done, rounds); }
};

// A loopback port that nothing listens on: a connect there is refused.
int closedPort();

// A cluster and a world row as the account service lists them, and a
// world's direct endpoint.
inline boost::json::object onlineCluster(const char* id, const char* name, bool isDefault, int players = 10,
                                         int worlds = 2) {
  return {{"id", id},         {"name", name},       {"status", "online"}, {"default", isDefault},
          {"worlds", worlds}, {"players", players}, {"maxPlayers", 100}};
}

inline boost::json::object onlineWorld(const char* id, int players = 3, int maxPlayers = 70) {
  return {{"shardId", id},          {"host", "127.0.0.1"},      {"tcpPort", 8790}, {"wsPort", 8791},
          {"playerCount", players}, {"maxPlayers", maxPlayers}, {"region", "eu"}};
}

inline void withDirect(boost::json::object& world, int port) {
  world["direct"] = boost::json::object{{"host", "127.0.0.1"}, {"port", port}, {"certSha256", std::string(64, 'a')}};
}

}  // namespace entrytest
