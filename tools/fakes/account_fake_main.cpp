// vorthune-account-fake: the local account service for playing the online
// pages against this machine. It listens on 127.0.0.1 (--address names a
// LAN address of this machine instead, for the LAN's games); the game's
// default account host (127.0.0.1, port 8780) reaches it over plain http, or
// over https with --tls, the certificate written where --cert names. Its
// first world has an endpoint of its own on 127.0.0.1:8792 (--ping-port) that
// takes connections and closes them, so the world list shows a ping.
//
// With --world-server HOST:TCP:WS[:TLS] it lists that world server's worlds
// instead (--world-server-worlds, --world-server-pin for its direct TLS) and
// forwards WebSocket requests for "/sim?world=<id>" on its own port to the
// world server's WebSocket port, in one cluster behind its own origin so
// that a game which selects it reaches the worlds through this port too
// (world_server_front.h). With --secret-file its tokens are signed
// with the secret in that file, so that the world server admits them.
//
// It also runs the co-op relay (relay_fake_server.h) on 127.0.0.1: TCP lines
// on 8765 and WebSocket on 8767 (--relay-tcp-port, --relay-ws-port; 0 picks
// a free port), admitting the tokens this service issued; --relay-drop,
// --relay-refuse TEXT and --relay-delay MS are its test behaviours, and
// --no-relay leaves it out.
//
// With --mail-dir DIR the mails it sends (the links that confirm a password
// reset) are files in DIR, one a mail, readable by its owner only.
//
// With --gamble-ledger FILE the daily gamble rolls are kept in that SQLite
// file, so a service started again on it still counts the day's claims; with
// --accounts FILE the accounts, their characters and the issued sessions
// are, so that it signs the same players in to the same characters.
#include <glib.h>

#include <csignal>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <iostream>
#include <sstream>
#include <fstream>
#include <memory>

#include <boost/json.hpp>

#include "account_service_fake.h"
#include "connect_answering_port.h"
#include "sim/server/account_auth.h"
#include "platform/runtime/executor.h"
#include "relay_fake_server.h"
#include "world_server_front.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

std::vector<std::string> splitComma(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    if (comma > start) out.push_back(text.substr(start, comma - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The flags of one run.
struct FakeFlags {
  fakes::LoopbackServerOptions options;
  int pingPort = 8792;
  std::string gambleLedger, accounts;
  std::string secretFile, worldIds = "world-1,world-2", pin, statusFile, mailDir;
  std::optional<fakes::WorldServerAddress> worldServer;
  fakes::RelayFakeOptions relayOptions;
  bool relay = true;
};

constexpr const char* kUsage =
    "usage: vorthune-account-fake [--address A] [--port N] [--ping-port N] [--tls [--cert FILE]]\n"
    "  [--secret-file FILE] [--accounts FILE] [--gamble-ledger FILE] [--mail-dir DIR] [--world-server HOST:TCP:WS[:TLS]"
    " [--world-server-worlds a=4,b]\n"
    "  [--world-server-pin SHA256] [--world-server-status FILE]]\n"
    "  [--no-relay | --relay-tcp-port N --relay-ws-port N --relay-drop --relay-refuse TEXT"
    " --relay-delay MS]\n";

// Reads the flags; the exit code when they end the run (help, a bad flag).
std::optional<int> readFlags(int argc, char** argv, FakeFlags& flags) {
  fakes::LoopbackServerOptions& options = flags.options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << "vorthune-account-fake: a local account service on 127.0.0.1 (and the co-op relay)\n" << kUsage;
      return 0;
    }
    int relayNext = 0;
    try {
      relayNext = fakes::readRelayFlag(argc, argv, i, "relay-", flags.relayOptions);
    } catch (const std::invalid_argument& e) {
      std::cerr << "vorthune-account-fake: " << e.what() << "\n";
      return 2;
    }
    if (relayNext > 0) {
      i = relayNext - 1;
    } else if (arg == "--no-relay") {
      flags.relay = false;
    } else if (arg == "--tls") {
      options.tls = true;
    } else if (arg == "--cert" && i + 1 < argc) {
      options.certFile = argv[++i];
    } else if (arg == "--address" && i + 1 < argc) {
      options.address = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--ping-port" && i + 1 < argc) {
      flags.pingPort = std::atoi(argv[++i]);
    } else if (arg == "--accounts" && i + 1 < argc) {
      flags.accounts = argv[++i];
    } else if (arg == "--gamble-ledger" && i + 1 < argc) {
      flags.gambleLedger = argv[++i];
    } else if (arg == "--mail-dir" && i + 1 < argc) {
      flags.mailDir = argv[++i];
    } else if (arg == "--secret-file" && i + 1 < argc) {
      flags.secretFile = argv[++i];
    } else if (arg == "--world-server" && i + 1 < argc) {
      flags.worldServer = fakes::parseWorldServer(argv[++i]);
      if (!flags.worldServer) {
        std::cerr << "vorthune-account-fake: --world-server takes HOST:TCP:WS[:TLS]\n";
        return 2;
      }
    } else if (arg == "--world-server-worlds" && i + 1 < argc) {
      flags.worldIds = argv[++i];
    } else if (arg == "--world-server-pin" && i + 1 < argc) {
      flags.pin = argv[++i];
    } else if (arg == "--world-server-status" && i + 1 < argc) {
      flags.statusFile = argv[++i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  return std::nullopt;
}

// The co-op relay beside the service, admitting the tokens it issued.
void startRelay(const FakeFlags& flags, fakes::AccountServiceFake& service, std::atomic<int>& relayWsPort,
                std::optional<fakes::RelayFakeServer>& relayServer) {
  if (!flags.relay) return;
  relayServer.emplace(flags.relayOptions,
                      [&service](const std::string& token) { return service.accountForToken(token).has_value(); });
  relayWsPort = relayServer->wsPort();
}

void printRelay(const std::optional<fakes::RelayFakeServer>& relayServer) {
  if (relayServer) {
    std::cout << ", relay tcp port " << relayServer->tcpPort() << ", relay ws port " << relayServer->wsPort();
  }
  std::cout << std::endl;
}

// Serves the world server's worlds, and nothing of the stand-in list, in a
// cluster behind this service's own origin, until a signal stops it.
void serveWorldServer(const FakeFlags& flags, fakes::AccountServiceFake& service, engine::GLibExecutor& executor,
                      std::atomic<int>& relayWsPort) {
  const fakes::WorldServerAddress& worldServer = *flags.worldServer;
  service.setClusters(fakes::worldServerClusters(service.origin(), splitComma(flags.worldIds).size()));
  // The server's world-status.json gives the players on each world;
  // read again every 2 s, so the list shows who plays now.
  auto readStatus = [&] {
    std::string text;
    if (!flags.statusFile.empty()) {
      std::ifstream in(flags.statusFile, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
    service.setWorlds(fakes::worldServerWorlds(worldServer, splitComma(flags.worldIds), flags.pin, text));
  };
  readStatus();
  engine::Timer statusTimer;
  if (!flags.statusFile.empty()) statusTimer = executor.addPeriodicTimer(engine::milliseconds(2000), readStatus);
  std::optional<fakes::RelayFakeServer> relayServer;
  startRelay(flags, service, relayWsPort, relayServer);
  std::cout << "account service on " << service.origin() << ", worlds of " << worldServer.host << ":"
            << worldServer.tcpPort << "/" << worldServer.wsPort;
  printRelay(relayServer);
  while (!stopRequested) g_main_context_iteration(nullptr, TRUE);
}

// Serves the stand-in clusters and worlds, the first with a port that
// answers pings, until a signal stops it.
void serveStandIns(const FakeFlags& flags, fakes::AccountServiceFake& service, std::atomic<int>& relayWsPort) {
  fakes::ConnectAnsweringPort pingTarget(flags.pingPort);
  // Three clusters so that the cluster page shows: the default one, one
  // behind its own (loopback) origin that serves the same worlds, and one
  // that is down.
  service.setClusters(boost::json::array{boost::json::object{{"id", "default"},
                                                             {"name", "Local"},
                                                             {"default", true},
                                                             {"status", "online"},
                                                             {"worlds", 4},
                                                             {"players", 0},
                                                             {"maxPlayers", 70}},
                                         boost::json::object{{"id", "hardcore"},
                                                             {"name", "Hard Core Local"},
                                                             {"status", "online"},
                                                             {"publicUrl", service.origin()},
                                                             {"worlds", 4},
                                                             {"players", 61},
                                                             {"maxPlayers", 70}},
                                         boost::json::object{{"id", "north"},
                                                             {"name", "Far North"},
                                                             {"status", "maintenance"},
                                                             {"worlds", 0},
                                                             {"players", 0},
                                                             {"maxPlayers", 70}}});
  // The second world has no endpoint of its own: it is listed first and
  // falls behind the first once the pings are in. The digest is a stand-in;
  // only the ping reaches that port.
  const std::string pin(64, 'a');
  service.setWorlds(boost::json::array{
      boost::json::object{{"shardId", "world-2"},
                          {"host", "127.0.0.1"},
                          {"tcpPort", 8790},
                          {"wsPort", 8791},
                          {"maxPlayers", 70},
                          {"region", "local"}},
      boost::json::object{
          {"shardId", "world-1"},
          {"host", "127.0.0.1"},
          {"tcpPort", 8790},
          {"wsPort", 8791},
          {"maxPlayers", 4},
          {"region", "local"},
          {"direct", boost::json::object{{"host", "127.0.0.1"}, {"port", pingTarget.port()}, {"certSha256", pin}}}},
      // A world on a newer release (the mismatch dialog) and one that
      // needs a newer client (the update dialog).
      boost::json::object{{"shardId", "world-3"},
                          {"host", "127.0.0.1"},
                          {"tcpPort", 8790},
                          {"wsPort", 8791},
                          {"maxPlayers", 70},
                          {"playerCount", 60},
                          {"region", "local"},
                          {"appVersion", "9.0.0"}},
      boost::json::object{{"shardId", "world-4"},
                          {"host", "127.0.0.1"},
                          {"tcpPort", 8790},
                          {"wsPort", 8791},
                          {"maxPlayers", 70},
                          {"playerCount", 56},
                          {"region", "local"},
                          {"minClientSimVersion", 2}}});
  std::optional<fakes::RelayFakeServer> relayServer;
  startRelay(flags, service, relayWsPort, relayServer);
  std::cout << "account service on " << service.origin() << ", world ping on 127.0.0.1:" << pingTarget.port();
  if (flags.options.tls) std::cout << " (certificate " << service.caFile().string() << ")";
  printRelay(relayServer);
  while (!stopRequested) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

int main(int argc, char** argv) {
  FakeFlags flags;
  flags.options.tls = false;
  flags.options.port = 8780;
  if (std::optional<int> exit = readFlags(argc, argv, flags)) return *exit;
  std::string secret;
  if (!flags.secretFile.empty()) {
    try {
      secret = vorthune::AccountAuth::secretFromFile(flags.secretFile);
    } catch (const std::exception& e) {
      std::cerr << "vorthune-account-fake: " << e.what() << "\n";
      return 2;
    }
  }
  // "/sim?world=" goes to the world server, "/relay" to the relay's
  // WebSocket port once the relay listens (the service answers on its own
  // thread, hence the atomic).
  auto relayWsPort = std::make_shared<std::atomic<int>>(0);
  const std::optional<fakes::WorldServerAddress> simTarget = flags.worldServer;
  flags.options.forward = [simTarget,
                           relayWsPort](const fakes::ServedRequest& r) -> std::optional<fakes::ForwardTarget> {
    if (simTarget)
      if (auto target = fakes::worldServerForward(*simTarget, r)) return target;
    if (r.path() == "/relay" && *relayWsPort > 0) return fakes::ForwardTarget{"127.0.0.1", *relayWsPort};
    return std::nullopt;
  };
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  // The relay's sockets run on this thread; the account service has its own.
  engine::GLibExecutor executor;
  engine::Executor::setCurrent(&executor);
  try {
    fakes::AccountServiceFake service(flags.options);
    if (!flags.gambleLedger.empty()) service.keepGambleLedgerIn(flags.gambleLedger);
    if (!flags.accounts.empty()) service.keepAccountsIn(flags.accounts);
    if (!secret.empty()) service.signTokensWith(std::exchange(secret, std::string()));
    if (!flags.mailDir.empty()) service.mailWith(fakes::mailToFolder(flags.mailDir));
    if (flags.worldServer) {
      serveWorldServer(flags, service, executor, *relayWsPort);
    } else {
      serveStandIns(flags, service, *relayWsPort);
    }
  } catch (const std::exception& e) {
    std::cerr << "vorthune-account-fake: " << e.what() << "\n";
    engine::Executor::setCurrent(nullptr);
    return 1;
  }
  engine::Executor::setCurrent(nullptr);
  return 0;
}
