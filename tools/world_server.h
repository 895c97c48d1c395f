#pragma once
// vorthune-world-server's core: the worlds an operator lists, each a shard
// of one `SimServer`, over the account service's signing secret and one
// SQLite file of character sheets, stepped by a 50 ms ticker on the
// executor. Listeners hand it their connections (`accept`) and each message
// they read; it applies the test behaviours and saves every character at
// `stop`.
// Everything runs on the executor's thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/server/coop_world_host.h"
#include "save/sqlite_social_store.h"
#include "net/server/sim_server.h"
#include "save/character_sheet_store.h"
#include "world_sheet_store.h"
#include "save/ground_loot_ledger.h"
#include "save/kept_party_ledger.h"
#include "platform/net/http_client.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune {
class AccountStashStore;
class MemoryCharacterLeaseStore;
class PostgresWorldClaims;
class SqliteCharacterSheetStore;
}  // namespace vorthune

namespace vorthune::world_server {

struct WorldSpec {
  std::string id;
  std::string release;  // the app version its players run
  int64_t capacity = 70;
};

struct Options {
  static constexpr int kDefaultTcpPort = 8790, kDefaultWsPort = 8791, kDefaultTlsPort = 8792;
  std::vector<WorldSpec> worlds;
  std::string address = "127.0.0.1";
  int tcpPort = kDefaultTcpPort, wsPort = kDefaultWsPort, tlsPort = kDefaultTlsPort;
  std::string certFile, keyFile;  // both or neither; neither: a fresh self-signed pair
  std::string secretFile;
  std::string sheetFile;  // empty: the user's data folder
  // A file holding the libpq connection string of the PostgreSQL database
  // that keeps the sheets, stashes and market instead of the sheet file, so
  // that servers on several machines share them (empty: the SQLite file).
  // The string is read once and never logged: it may hold a password.
  std::string postgresFile;
  // The account service a character's first sheet comes from (its
  // "/characters" for the player's token); empty: only sheets on file play.
  std::string accountOrigin;
  // The game's asset bundle the worlds' maps and creatures come from (empty:
  // the one beside the program); `emptyWorlds` runs worlds without any.
  std::string bundleDir;
  bool emptyWorlds = false;

  // What a connection may cost before and after its hello: a stranger sends
  // a few hello-sized lines within the deadline; a player lines of a bounded
  // length, each finished in time; open connections are capped in all and
  // per address; a player that stops reading is dropped once this much
  // waits for it. 0 connections in all: as many as the descriptors allow.
  static constexpr size_t kHelloBytes = 16 * 1024;
  // The game's route probe sends 8 heartbeats before its hello.
  static constexpr size_t kHelloMessages = 32;
  static constexpr size_t kPlayerMessageBytes = 256 * 1024;
  static constexpr size_t kMaxQueuedBytes = size_t(4) << 20;
  int64_t maxConnections = 0;
  int64_t maxPerAddress = 64;
  int64_t helloDeadlineMs = 10000;
  // How long a player's line or WebSocket message may stay half sent.
  static constexpr int64_t kUnfinishedMs = 30000;
  int64_t unfinishedDeadlineMs = kUnfinishedMs;

  // Test behaviours, all off unless a "--test-only-" flag turns them on.
  int64_t dropAfterMs = 0;             // every connection closed this long after it opened
  std::optional<int64_t> stallAfterMs;  // nothing more is sent this long after it opened
  int64_t restartAfterMs = 0;          // once: every world restarts with a new epoch
  int64_t migrateAfterMs = 0;          // once: every player is told "sim_world_migrate"
  std::set<std::string> fullWorlds;    // every place held: the world reports itself full
  bool holdArena = false;              // arena clocks and mirror bots stand still
  bool huntsAsleepAtOnce = false;      // a hunt handed to the world sleeps from its start
  // "--admins FILE": the accounts with the admin right, one id a line;
  // `adminAccountIds` holds them once the file is read (readAdminAccounts).
  std::string adminsFile;
  std::set<std::string> adminAccountIds;
  bool anyTestBehaviour() const;
};

// The account ids of an admin list: one a line, blank lines and lines
// starting with "#" skipped, spaces around an id dropped. A file that cannot
// be read, that other users may write, or with a line that is no account id
// (spaces inside, or longer than 128) is refused with what is wrong.
std::set<std::string> readAdminAccounts(const std::string& path);

class FlagError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's flags (argv without the program name). Throws FlagError
// naming the flag at fault.
Options parseFlags(const std::vector<std::string>& args);
std::string usage();
// `usage` with what each flag does, for --help.
std::string help();
// The sheet file an operator gets without --sheets: under XDG_DATA_HOME
// (else HOME/.local/share), "vorthune/world-server/sheets.sqlite".
std::string defaultSheetFile();
// Takes every right of other users from the file at `path`, when there is one.
void keepPrivate(const std::filesystem::path& path);
// The libpq connection string an operator keeps in `path` (--postgres),
// read as the account secret is (trimmed, bounded). A file that cannot be
// read or is empty is a SheetStoreException (500) naming the file, never
// its content.
std::string postgresConnectionString(const std::string& path);

// How a transport reaches its far end: one message out, and the end of it.
// Both are dropped (with whatever they hold) once the connection ends.
struct Transport {
  std::function<void(const std::string& message)> send;
  std::function<void()> close;
  // The hello was accepted: the stranger's limits end.
  std::function<void()> admit;
  // One message in pieces (a compressing WebSocket deflates the shared ones
  // once); none: they go joined through `send`.
  std::function<void(std::span<const engine::MessagePiece> pieces)> sendPieces;
};

class WorldServer;

// One accepted connection: a TCP line or a WebSocket frame is one message.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  void receiveMessage(std::string_view message);
  // The transport ended (the peer closed, or a write failed).
  void transportClosed();
  bool isClosed() const { return _closed; }
  int64_t sentCount() const { return _sent; }

 private:
  friend class WorldServer;
  Connection() = default;
  void send(const std::string& message);
  void sendPieces(std::span<const engine::MessagePiece> pieces);
  void closeFromServer();
  void endLink();
  void noteSent();
  std::optional<SimServer::Link> _link;
  Transport _transport;
  engine::Timer _dropTimer, _stallTimer;
  bool _stalled = false;
  bool _closed = false;
  bool _admitted = false;
  int64_t _sent = 0;
};

class WorldServer {
 public:
  // `secret`: the account service's signing secret (kept in memory only).
  // Opens the sheet file: a file that cannot be opened or is damaged throws
  // SheetStoreException, and nothing in it is touched.
  // `worldFactory` builds each world's content (none: an empty world).
  using WorldFactory = std::function<std::unique_ptr<HeadlessDungeonState>(WorldNeighbours* neighbours)>;
  WorldServer(Options options, std::string secret, std::function<int64_t()> nowMs = nullptr,
              WorldFactory worldFactory = nullptr);
  ~WorldServer();
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  // Starts the ticker and the timed test behaviours on the current executor.
  void start();
  // A new connection; `world` routes every hello to that world ("/sim?world=").
  std::shared_ptr<Connection> accept(Transport transport, std::string world = {});
  // Saves every connected character and closes every connection. Idempotent.
  engine::Future<void> stop();
  // Tells every connected player to move to another world.
  void announceMigrate();
  // Steps every world by the ticker's due steps; the number run.
  int fireTicker();

  SimServer& sim() { return *_sim; }
  AccountAuth& auth() { return *_auth; }
  const Options& options() const { return _options; }
  size_t connectionCount() const { return _connections.size(); }
  // "store sqlite" or "store postgres", for the start-up report.
  std::string storeLine() const;
  // "world <id> release <r> capacity <n>" per world, for the start-up report.
  std::vector<std::string> worldLines() const;
  // {"worlds": [{"id", "players", "capacity"}]}: who plays where now. The
  // server keeps it in the data folder (statusFile) for a local account
  // service's world list, written anew when a count changes.
  std::string statusText() const;
  std::string statusFile() const { return _statusFile; }
  void writeStatus();
  // On a PostgreSQL database the claims on the worlds are checked this
  // often: a lost session (a database restart, a killed backend) is found
  // and the claims taken again.
  static constexpr int64_t kClaimCheckMs = 2000;
  // The world another server on the database took while this server's
  // claim was lost, if one did: nothing more of it is written, and the
  // program stops (with kLostWorldExit).
  const std::optional<std::string>& lostWorld() const { return _lostWorld; }
  static constexpr int kLostWorldExit = 3;

 private:
  engine::Future<void> stopNow();
  engine::Future<void> checkClaims();
  Options _options;
  std::unique_ptr<AccountAuth> _auth;
  // On a PostgreSQL database: this server's claim on its world ids, held
  // while it runs (none on a SQLite file, which its own lock keeps).
  std::shared_ptr<PostgresWorldClaims> _worldClaims;
  engine::Timer _claimTimer;
  bool _claimChecking = false, _claimUnreachable = false;
  std::optional<std::string> _lostWorld;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  // The SQLite file or the PostgreSQL database.
  std::unique_ptr<CharacterSheetStore> _file;
  std::unique_ptr<WorldSheetStore> _sheets;
  // Account friendships beside the sheets, so a restart keeps them.
  std::unique_ptr<SqliteSocialStore> _social;
  std::unique_ptr<MemoryCharacterLeaseStore> _leases;
  UnavailableShardServices _services;
  // Account stashes and Vyre coin balances beside the sheets.
  std::unique_ptr<AccountStashStore> _stashes;
  // The account-wide gamble count, in a table beside the stashes.
  std::shared_ptr<GambleRollLedger> _gambleLedger;
  // The auction house of every world, settled in the sheets and stashes.
  std::unique_ptr<MarketplaceStore> _market;
  std::unique_ptr<TradeTransactionStore> _trades;
  // The ground of every world's floors beside the sheets.
  std::unique_ptr<GroundLootLedger> _ground;
  // The parties of every world beside the sheets.
  std::unique_ptr<KeptPartyLedger> _parties;
  std::unique_ptr<SimServer> _sim;
  // The account service's calls an admin makes ("/grantvyre"); none without
  // an account service.
  std::shared_ptr<engine::HttpClient> _accountHttp;
  std::vector<std::weak_ptr<Connection>> _connections;
  CoopTicker _ticker;
  engine::Timer _tickTimer, _restartTimer, _migrateTimer;
  bool _stopping = false;
  std::optional<engine::Future<void>> _stopped;
  std::string _statusFile, _statusWritten;
  engine::Timer _statusTimer;
};

// The bundle's world content (every static floor with its map and zones, as a
// co-op world is built), its catalogue reads straight from the files of
// `bundleDir` (empty: the bundle beside the program). `pump` runs the loop
// once and answers whether to go on waiting. Throws naming the bundle folder
// when the content cannot be read.
std::shared_ptr<const CoopWorldContent> loadBundleWorldContent(const std::string& bundleDir,
                                                               const std::function<bool()>& pump);

// The server the program runs: each listed world starts from `content` (none:
// empty worlds). The wiring check composes it through here as the program does.
std::unique_ptr<WorldServer> composeWorldServer(Options options, std::string secret,
                                                std::shared_ptr<const CoopWorldContent> content);

}  // namespace vorthune::world_server
