// vorthune-account-fake: the local account service for playing the online
// pages against this machine. It listens on 127.0.0.1 only; the game's
// default account host (127.0.0.1, port 8780) reaches it over plain http, or
// over https with --tls, the certificate written where --cert names. Its
// first world has an endpoint of its own on 127.0.0.1:8792 (--ping-port) that
// takes connections and closes them, so the world list shows a ping.
//
// It also runs the co-op relay (relay_fake_server.h) on 127.0.0.1: TCP lines
// on 8765 and WebSocket on 8767 (--relay-tcp-port, --relay-ws-port; 0 picks
// a free port), admitting the tokens this service issued; --relay-drop,
// --relay-refuse TEXT and --relay-delay MS are its test behaviours, and
// --no-relay leaves it out.
#include <glib.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>

#include <boost/json.hpp>

#include "account_service_fake.h"
#include "connect_answering_port.h"
#include "platform/runtime/executor.h"
#include "relay_fake_server.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  fakes::LoopbackServerOptions options;
  options.tls = false;
  options.port = 8780;
  int pingPort = 8792;
  fakes::RelayFakeOptions relayOptions;
  bool relay = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int relayNext = 0;
    try {
      relayNext = fakes::readRelayFlag(argc, argv, i, "relay-", relayOptions);
    } catch (const std::invalid_argument& e) {
      std::cerr << "vorthune-account-fake: " << e.what() << "\n";
      return 2;
    }
    if (relayNext > 0) {
      i = relayNext - 1;
    } else if (arg == "--no-relay") {
      relay = false;
    } else if (arg == "--tls") {
      options.tls = true;
    } else if (arg == "--cert" && i + 1 < argc) {
      options.certFile = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--ping-port" && i + 1 < argc) {
      pingPort = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: vorthune-account-fake [--port N] [--ping-port N] [--tls [--cert FILE]]\n"
                   "  [--no-relay | --relay-tcp-port N --relay-ws-port N --relay-drop --relay-refuse TEXT"
                   " --relay-delay MS]\n";
      return 2;
    }
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  // The relay's sockets run on this thread; the account service has its own.
  engine::GLibExecutor executor;
  engine::Executor::setCurrent(&executor);
  try {
    fakes::AccountServiceFake service(options);
    fakes::ConnectAnsweringPort pingTarget(pingPort);
    // Three clusters so that the cluster page shows: the default one, one
    // behind its own (loopback) origin that serves the same worlds, and one
    // that is down.
    service.setClusters(boost::json::array{
        boost::json::object{{"id", "default"}, {"name", "Local"}, {"default", true}, {"status", "online"},
                            {"worlds", 4}, {"players", 0}, {"maxPlayers", 70}},
        boost::json::object{{"id", "hardcore"}, {"name", "Hard Core Local"}, {"status", "online"},
                            {"publicUrl", service.origin()}, {"worlds", 4}, {"players", 61}, {"maxPlayers", 70}},
        boost::json::object{{"id", "north"}, {"name", "Far North"}, {"status", "maintenance"}, {"worlds", 0},
                            {"players", 0}, {"maxPlayers", 70}}});
    // The second world has no endpoint of its own: it is listed first and
    // falls behind the first once the pings are in. The digest is a stand-in;
    // only the ping reaches that port.
    const std::string pin(64, 'a');
    service.setWorlds(boost::json::array{
        boost::json::object{{"shardId", "world-2"}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791},
                            {"maxPlayers", 70}, {"region", "local"}},
        boost::json::object{{"shardId", "world-1"}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791},
                            {"maxPlayers", 4}, {"region", "local"},
                            {"direct", boost::json::object{{"host", "127.0.0.1"}, {"port", pingTarget.port()},
                                                           {"certSha256", pin}}}},
        // A world on a newer release (the mismatch dialog) and one that
        // needs a newer client (the update dialog).
        boost::json::object{{"shardId", "world-3"}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791},
                            {"maxPlayers", 70}, {"playerCount", 60}, {"region", "local"}, {"appVersion", "9.0.0"}},
        boost::json::object{{"shardId", "world-4"}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791},
                            {"maxPlayers", 70}, {"playerCount", 56}, {"region", "local"},
                            {"minClientSimVersion", 2}}});
    std::optional<fakes::RelayFakeServer> relayServer;
    if (relay) {
      relayServer.emplace(relayOptions,
                          [&service](const std::string& token) { return service.accountForToken(token).has_value(); });
    }
    std::cout << "account service on " << service.origin() << ", world ping on 127.0.0.1:" << pingTarget.port();
    if (options.tls) std::cout << " (certificate " << service.caFile().string() << ")";
    if (relayServer) {
      std::cout << ", relay tcp port " << relayServer->tcpPort() << ", relay ws port " << relayServer->wsPort();
    }
    std::cout << std::endl;
    while (!stopRequested) g_main_context_iteration(nullptr, TRUE);
  } catch (const std::exception& e) {
    std::cerr << "vorthune-account-fake: " << e.what() << "\n";
    engine::Executor::setCurrent(nullptr);
    return 1;
  }
  engine::Executor::setCurrent(nullptr);
  return 0;
}
