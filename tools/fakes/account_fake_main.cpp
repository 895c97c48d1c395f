// vorthune-account-fake: the local account service for playing the online
// pages against this machine. It listens on 127.0.0.1 only; the game's
// default account host (127.0.0.1, port 8780) reaches it over plain http, or
// over https with --tls, the certificate written where --cert names.
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#include <boost/json.hpp>

#include "account_service_fake.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  fakes::LoopbackServerOptions options;
  options.tls = false;
  options.port = 8780;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tls") {
      options.tls = true;
    } else if (arg == "--cert" && i + 1 < argc) {
      options.certFile = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: vorthune-account-fake [--port N] [--tls [--cert FILE]]\n";
      return 2;
    }
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    fakes::AccountServiceFake service(options);
    service.setClusters(boost::json::array{boost::json::object{
        {"id", "default"}, {"name", "Local"}, {"status", "online"}, {"worlds", 1}, {"players", 0}, {"maxPlayers", 70}}});
    service.setWorlds(boost::json::array{boost::json::object{
        {"shardId", "world-1"}, {"host", "127.0.0.1"}, {"tcpPort", 8790}, {"wsPort", 8791}, {"maxPlayers", 4},
        {"region", "local"}}});
    std::cout << "account service on " << service.origin();
    if (options.tls) std::cout << " (certificate " << service.caFile().string() << ")";
    std::cout << std::endl;
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& e) {
    std::cerr << "vorthune-account-fake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
