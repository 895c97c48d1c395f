// vorthune-world-server: the headless program an operator runs to host the
// listed worlds for the game's clients. It reads the account service's
// signing secret from a file (never from the command line, never logged),
// keeps the character sheets in one SQLite file and serves TCP lines,
// WebSocket ("/sim?world=<id>" picks the world) and direct TLS. On SIGTERM
// or SIGINT it saves every character, closes its listeners and exits 0.
//
// Standard output carries one fact per line, for operators and tests:
// "tcp port N", "ws port N", "tls port N", "tls sha256 HEX", one "world ..."
// line per world, then "ready". Exit codes: 0 stopped, 1 could not start
// (or the stop failed), 2 bad flags, 3 another server took one of its
// worlds on the shared PostgreSQL database while this one's claim was lost.
#include <glib.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/world_sim_log.h"
#include "save/character_sheet_store.h"
#include "world_server.h"
#include "world_server_listeners.h"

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
  std::signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write is a failed write
}

std::string readFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorthune;
  using namespace vorthune::world_server;
  // What this server writes (sheets, the kept certificate and key) is for
  // its own user only.
  umask(077);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    std::cout << help();
    return 0;
  }
  Options options;
  std::string secret;
  try {
    options = parseFlags(args);
    secret = AccountAuth::secretFromFile(options.secretFile);
    if (!options.adminsFile.empty()) options.adminAccountIds = readAdminAccounts(options.adminsFile);
  } catch (const FlagError& e) {
    std::cerr << "vorthune-world-server: " << e.what() << "\n" << usage();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vorthune-world-server: " << e.what() << "\n";
    return 2;
  }
  installStopSignals();
  // Each connection is a descriptor: take what the system allows, and keep
  // the connections below it so that files and accepts still find one.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &files) != 0) getrlimit(RLIMIT_NOFILE, &files);
    }
    const int64_t room = files.rlim_cur == RLIM_INFINITY ? 100000 : int64_t(files.rlim_cur);
    const int64_t reserve = room < 256 ? room / 2 : 64;  // the files, the listeners, the libraries
    const int64_t most = std::clamp<int64_t>(room - reserve, 8, 100000);
    if (options.maxConnections == 0) {
      options.maxConnections = most;
    } else if (options.maxConnections > most) {
      // Past this the accepts and the server's own files would run out of
      // descriptors; the budget keeps the connections below it.
      std::cerr << "vorthune-world-server: --max-connections " << options.maxConnections
                << " is more than the descriptor limit allows (" << room << " descriptors, " << reserve
                << " kept for the server's files); taking " << most << "\n";
      options.maxConnections = most;
    }
  }

  engine::GLibExecutor executor;
  engine::Executor::setCurrent(&executor);
  auto throttled = std::make_shared<ThrottledConsoleSink>(WorldSimLog::writeToStderr);
  WorldSimLog::setSink([throttled](const std::string& line) { (*throttled)(line); });

  std::unique_ptr<WorldServer> server;
  std::unique_ptr<Listeners> listeners;
  try {
    std::shared_ptr<const CoopWorldContent> content;
    if (!options.emptyWorlds) {
      content = loadBundleWorldContent(options.bundleDir, [] {
        g_main_context_iteration(nullptr, TRUE);
        return stopRequested == 0;
      });
    }
    server = composeWorldServer(options, std::move(secret), std::move(content));
    std::optional<TlsPem> tls;
    if (!options.certFile.empty()) {
      tls = TlsPem{readFile(options.certFile, "certificate"), readFile(options.keyFile, "key")};
    } else {
      const std::string sheets = options.sheetFile.empty() ? defaultSheetFile() : options.sheetFile;
      tls = keptTlsIdentity(std::filesystem::path(sheets).parent_path(), options.address);
    }
    listeners = openListeners(*server, std::move(tls));
    std::cout << "tcp port " << listeners->tcpPort() << "\n"
              << "ws port " << listeners->wsPort() << "\n"
              << "tls port " << listeners->tlsPort() << "\n"
              << "tls sha256 " << listeners->tlsSha256() << "\n";
  } catch (const SheetStoreException& e) {
    std::cerr << "vorthune-world-server: " << e.message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "vorthune-world-server: " << e.what() << "\n";
    return 1;
  }
  std::cout << server->storeLine() << "\n";
  for (const auto& line : server->worldLines()) std::cout << line << "\n";
  if (options.anyTestBehaviour()) {
    std::cerr << "vorthune-world-server: TEST BEHAVIOURS ON: not for players\n";
  }
  server->start();
  std::cout << "ready" << std::endl;

  while (!stopRequested && !server->lostWorld()) g_main_context_iteration(nullptr, TRUE);

  std::cout << "stopping" << std::endl;
  auto stopped = server->stop();
  // Saving waits on the sheet file's thread; nothing else can hold it up.
  while (!stopped.isReady()) g_main_context_iteration(nullptr, TRUE);
  listeners.reset();
  int code = 0;
  try {
    stopped.get();
  } catch (const std::exception& e) {
    std::cerr << "vorthune-world-server: stop failed: " << e.what() << "\n";
    code = 1;
  }
  if (const auto& lost = server->lostWorld()) {
    std::cerr << "vorthune-world-server: another world server on this database took " << *lost
              << " while this one had lost its claim; stopped without saving it\n";
    code = WorldServer::kLostWorldExit;
  }
  server.reset();
  std::cout << "stopped" << std::endl;
  return code;
}
