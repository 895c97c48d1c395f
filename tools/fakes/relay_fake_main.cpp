// vorthune-relay-fake: the co-op relay for playing co-op against this
// machine without the account fake (which runs the same relay itself). It
// listens on 127.0.0.1 only: TCP lines on 8765, WebSocket on 8767 (--tcp-port,
// --ws-port; 0 picks a free port). With --token it admits only the tokens
// named; without, any non-empty token. --drop, --refuse TEXT and --delay MS
// are the test behaviours. Prints "tcp port N" and "ws port N", then "ready".
#include <glib.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <stdexcept>

#include "platform/runtime/executor.h"
#include "relay_fake_server.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll wakes up
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  fakes::RelayFakeOptions options;
  std::vector<std::string> tokens;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: vorthune-relay-fake [--tcp-port N] [--ws-port N] [--token T]... [--drop] [--refuse TEXT]"
                 " [--delay MS]\n  the co-op relay alone, on loopback; prints its ports, then \"ready\"\n";
    return 0;
  }
  try {
    for (int i = 1; i < argc;) {
      const int next = fakes::readRelayFlag(argc, argv, i, "", options, &tokens);
      if (next == 0) throw std::invalid_argument(std::string("unknown flag ") + argv[i]);
      i = next;
    }
  } catch (const std::invalid_argument& e) {
    std::cerr << "vorthune-relay-fake: " << e.what() << "\n"
              << "usage: vorthune-relay-fake [--tcp-port N] [--ws-port N] [--token T]... [--drop] [--refuse TEXT]"
                 " [--delay MS]\n";
    return 2;
  }
  installStopSignals();
  engine::GLibExecutor executor;
  engine::Executor::setCurrent(&executor);
  try {
    fakes::RelayFakeServer relay(options, [tokens](const std::string& token) {
      return tokens.empty() ? !token.empty() : std::find(tokens.begin(), tokens.end(), token) != tokens.end();
    });
    std::cout << "tcp port " << relay.tcpPort() << "\n" << "ws port " << relay.wsPort() << "\n";
    if (options.dropFrames || options.refuseText || options.delayMs > 0) {
      std::cerr << "vorthune-relay-fake: TEST BEHAVIOURS ON\n";
    }
    std::cout << "ready" << std::endl;
    while (!stopRequested) g_main_context_iteration(nullptr, TRUE);
  } catch (const std::exception& e) {
    std::cerr << "vorthune-relay-fake: " << e.what() << "\n";
    engine::Executor::setCurrent(nullptr);
    return 1;
  }
  engine::Executor::setCurrent(nullptr);
  return 0;
}
