/*
 * Turns command-line flags into one process that hosts several worlds. The flags become checked
 * Options; the constructor opens the stores, builds one shard per world over them and puts the
 * shards behind a single SimServer. Incoming text passes from a transport through its Connection
 * into the shard's link, and replies return through callbacks that hold the Connection weakly.
 * start() sets executor timers that tick the worlds, refresh the status file and recheck database
 * claims. stop() must have finished before the server is destroyed, because it works on the
 * server's members while the shards shut down.
 */
#include "world_server.h"

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "sim/quests/quest_import.h"
#include "platform/runtime/asset_bundle.h"
#include "sim/server/coop_world_dungeon.h"
#include "sim/world/headless_dungeon_state.h"
#include "net/account/account_api_base.h"
#include "net/gamble_coordinator.h"
#include "net/server/shard_economy_services.h"
#include "save/gamble_roll_table.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_marketplace_store.h"
#include "save/sqlite_sheet_store.h"
#ifdef VORTHUNE_HAS_POSTGRES
#include "save/postgres_marketplace_store.h"
#include "save/postgres_stores.h"
#endif
#include "sim/server/character_lease_store.h"
#include "sim/step/fixed_step_accumulator.h"

namespace vorthune::world_server {

namespace bj = boost::json;

namespace {

// Empty parts are dropped, so "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // The bound includes the size itself: after the comma of "a," start equals 2, where substr still
  // returns an empty part instead of throwing.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Ids appear in comma lists, in <world>=<value> settings and in space-separated output lines, so
// none of those separators may occur in one.
bool validWorldId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  // Read as unsigned because isalnum is undefined for negative values; the test against 128 keeps
  // out letters that a locale might add.
  for (unsigned char c : id) {
    if (!(std::isalnum(c) && c < 128) && c != '-' && c != '_') return false;
  }
  return true;
}

// Accepts digits alone, so "+5", "-5" and "5 " are refused, while "0080" reads as 80. Both bounds
// are inclusive.
int64_t wholeNumber(const std::string& flag, const std::string& text, int64_t lo, int64_t hi) {
  // At most 12 digits keeps the sum below 10^12, far from overflowing int64_t before the range is
  // tested.
  if (text.empty() || text.size() > 12) throw FlagError(flag + " needs a whole number");
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw FlagError(flag + " needs a whole number");
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) throw FlagError(flag + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// "id=value" for a per-world flag.
std::pair<std::string, std::string> worldSetting(const std::string& flag, const std::string& text) {
  // Splits at the first equals sign: "world-1=2=3" gives world-1 and "2=3". An empty side is
  // refused.
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) throw FlagError(flag + " takes <world>=<value>");
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Throws instead of returning null. The pointer goes into o.worlds, so it holds only until that
// vector grows.
WorldSpec* findWorld(Options& o, const std::string& flag, const std::string& id) {
  for (auto& w : o.worlds) {
    if (w.id == id) return &w;
  }
  throw FlagError(flag + " names a world not in --worlds: " + id);
}

}  // namespace

// The stall is tested with has_value because 0 is a real setting there (stall from the start); for
// the other delays 0 means off.
bool Options::anyTestBehaviour() const {
  return dropAfterMs > 0 || stallAfterMs.has_value() || restartAfterMs > 0 || migrateAfterMs > 0 ||
         !fullWorlds.empty() || holdArena || huntsAsleepAtOnce;
}

std::string usage() {
  return "usage: vorthune-world-server --secret-file FILE [--worlds world-1,world-2]\n"
         "  [--capacity WORLD=N]... [--release WORLD=VERSION]... [--address 127.0.0.1]\n"
         "  [--tcp-port 8790] [--ws-port 8791] [--tls-port 8792] [--cert FILE --key FILE]\n"
         "  [--sheets FILE] [--postgres CONNINFO-FILE] [--account-service http://127.0.0.1:8780]\n"
         "  [--bundle DIR | --empty-worlds] [--max-connections N] [--max-per-address N]\n"
         "  [--hello-deadline-ms N] [--unfinished-deadline-ms N] [--admins FILE]\n"
         "test only: [--test-only-drop-connections-after-ms N] [--test-only-stall-outgoing-after-ms N]\n"
         "  [--test-only-restart-new-epoch-after-ms N] [--test-only-announce-migrate-after-ms N]\n"
         "  [--test-only-fill-world WORLD]... [--test-only-hold-arena] [--test-only-hunts-asleep-at-once]\n";
}

// The defaults in the flag list are typed by hand: the capacity of 70, for one, is also a literal
// in parseFlags, and both must change together. The limits further down are worked out from the
// constants, with divisions and shifts that drop fractions.
std::string help() {
  return "vorthune-world-server: hosts the listed worlds for the game's clients over TCP lines,\n"
         "WebSocket (\"/sim?world=<id>\" picks the world) and direct TLS.\n\n" +
         usage() +
         "\n"
         "  --secret-file FILE      the account service's signing secret (mode 600; never logged)\n"
         "  --worlds A,B            the worlds served (default world-1,world-2)\n"
         "  --capacity WORLD=N      players a world admits before its login queue (default 70)\n"
         "  --release WORLD=V       the app release a world's players run (default any)\n"
         "  --address A             the address listened on (default 127.0.0.1)\n"
         "  --tcp-port/--ws-port/--tls-port N   the ports (0: any free port)\n"
         "  --cert FILE --key FILE  the TLS certificate and key; without them a self-signed pair is\n"
         "                          made once and kept beside the sheets, so the printed pin stays\n"
         "  --sheets FILE           the SQLite sheet file (default\n"
         "                          $XDG_DATA_HOME/vorthune/world-server/sheets.sqlite; folder mode 700)\n"
         "  --postgres FILE         a file (mode 600) with the libpq connection string of a shared\n"
         "                          database for sheets, stashes and market\n"
         "  --account-service URL   where a new character's first sheet comes from\n"
         "  --bundle DIR            the game's asset bundle (default: beside the program)\n"
         "  --empty-worlds          worlds without maps or creatures\n"
         "  --max-connections N     open connections in all (default: the descriptor limit less 64)\n"
         "  --max-per-address N     open connections from one address (default 64)\n"
         "  --hello-deadline-ms N   time a new connection has for its hello (default 10000)\n"
         "  --unfinished-deadline-ms N  time a player's line or WebSocket message may stay half sent\n"
         "                          (default 30000; past it the connection is closed)\n"
         "  --admins FILE           the account ids whose characters may run admin commands, one a\n"
         "                          line (\"#\" starts a comment; only the server's user may write it)\n"
         "Limits on every connection: before its hello, " +
         std::to_string(Options::kHelloMessages) + " lines of at most " + std::to_string(Options::kHelloBytes / 1024) +
         " KiB (one more closes it);\n" + "after it, lines of at most " +
         std::to_string(Options::kPlayerMessageBytes / 1024) + " KiB, each finished within " +
         std::to_string(Options::kUnfinishedMs / 1000) + " s (else it is closed),\n" +
         std::to_string(SimServer::kMaxOversizeMessages) + " messages over " +
         std::to_string(SimServer::kMaxMessageBytes / 1024) + " KiB (dropped; the next closes it), " +
         std::to_string(SimShard::kMaxChatLines) + " chat lines in " + std::to_string(SimShard::kChatWindowMs / 1000) +
         " s (more are refused);\na player who leaves " + std::to_string(Options::kMaxQueuedBytes >> 20) +
         " MiB unread is dropped.\n"
         "Standard output: \"tcp port N\", \"ws port N\", \"tls port N\", \"tls sha256 HEX\", the store,\n"
         "one line per world, then \"ready\". SIGTERM or SIGINT saves every character and exits 0.\n"
         "On --postgres, a server whose claim on a world was lost (the database restarted) claims it\n"
         "again; if another server took it meanwhile, it stops without saving that world and exits 3.\n"
         "Exit codes: 0 stopped, 1 could not start or save, 2 bad flags, 3 a world taken over.\n";
}

// Reads the flags first, then builds the worlds, then applies the per-world settings, and last
// checks flags against each other. Failures are thrown as FlagError. A repeated flag overwrites
// the earlier value.
Options parseFlags(const std::vector<std::string>& args) {
  Options o;
  // Per-world settings wait for the world list, wherever it comes.
  std::vector<std::pair<std::string, std::string>> perWorld;
  std::string worlds = "world-1,world-2";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Moves i onto the value, so the loop's own increment then steps past it. Whatever follows the
    // flag is taken, even a text that starts with dashes.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw FlagError(flag + " needs a value");
      return args[++i];
    };
    // One day, 86,400,000 ms: eight digits, within what wholeNumber reads.
    constexpr int64_t kMaxMs = int64_t(24) * 3600 * 1000;
    if (flag == "--worlds") worlds = value();
    else if (flag == "--capacity" || flag == "--release" || flag == "--test-only-fill-world")
      perWorld.emplace_back(flag, value());
    else if (flag == "--address") o.address = value();
    else if (flag == "--tcp-port") o.tcpPort = int(wholeNumber(flag, value(), 0, 65535));
    else if (flag == "--ws-port") o.wsPort = int(wholeNumber(flag, value(), 0, 65535));
    else if (flag == "--tls-port") o.tlsPort = int(wholeNumber(flag, value(), 0, 65535));
    else if (flag == "--cert") o.certFile = value();
    else if (flag == "--key") o.keyFile = value();
    else if (flag == "--secret-file") o.secretFile = value();
    else if (flag == "--sheets") o.sheetFile = value();
    else if (flag == "--postgres") o.postgresFile = value();
    else if (flag == "--account-service") o.accountOrigin = value();
    else if (flag == "--bundle") o.bundleDir = value();
    else if (flag == "--empty-worlds") o.emptyWorlds = true;
    else if (flag == "--test-only-hold-arena") o.holdArena = true;
    else if (flag == "--test-only-hunts-asleep-at-once") o.huntsAsleepAtOnce = true;
    else if (flag == "--max-connections") o.maxConnections = wholeNumber(flag, value(), 1, 1000000);
    else if (flag == "--max-per-address") o.maxPerAddress = wholeNumber(flag, value(), 1, 1000000);
    else if (flag == "--hello-deadline-ms") o.helloDeadlineMs = wholeNumber(flag, value(), 100, kMaxMs);
    else if (flag == "--unfinished-deadline-ms") o.unfinishedDeadlineMs = wholeNumber(flag, value(), 100, kMaxMs);
    else if (flag == "--admins") o.adminsFile = value();
    else if (flag == "--test-only-drop-connections-after-ms") o.dropAfterMs = wholeNumber(flag, value(), 1, kMaxMs);
    else if (flag == "--test-only-stall-outgoing-after-ms") o.stallAfterMs = wholeNumber(flag, value(), 0, kMaxMs);
    else if (flag == "--test-only-restart-new-epoch-after-ms") o.restartAfterMs = wholeNumber(flag, value(), 1, kMaxMs);
    else if (flag == "--test-only-announce-migrate-after-ms") o.migrateAfterMs = wholeNumber(flag, value(), 1, kMaxMs);
    else throw FlagError("unknown flag: " + flag);
  }
  // A repeated id is refused here, since shards, status entries and settings are all matched by id
  // and two equal ones could not be told apart.
  for (const auto& id : splitList(worlds)) {
    if (!validWorldId(id)) throw FlagError("--worlds: not a world id: " + id);
    for (const auto& w : o.worlds) {
      if (w.id == id) throw FlagError("--worlds lists " + id + " twice");
    }
    o.worlds.push_back(WorldSpec{id, "", 70});
  }
  if (o.worlds.empty()) throw FlagError("--worlds lists no world");
  for (const auto& [flag, text] : perWorld) {
    // This flag takes a bare world id, so it must branch off before worldSetting, which would
    // refuse a text without an equals sign.
    if (flag == "--test-only-fill-world") {
      o.fullWorlds.insert(findWorld(o, flag, text)->id);
      continue;
    }
    const auto [id, v] = worldSetting(flag, text);
    WorldSpec* w = findWorld(o, flag, id);
    if (flag == "--capacity") w->capacity = wholeNumber(flag, v, 1, 100000);
    else w->release = v;
  }
  if (o.secretFile.empty()) throw FlagError("--secret-file is required");
  // The comparison is true when exactly one of the two is given; both or neither pass.
  if (o.certFile.empty() != o.keyFile.empty()) throw FlagError("--cert and --key go together");
  if (o.emptyWorlds && !o.bundleDir.empty()) throw FlagError("--bundle and --empty-worlds exclude each other");
#ifndef VORTHUNE_HAS_POSTGRES
  if (!o.postgresFile.empty()) throw FlagError("--postgres: this server was built without PostgreSQL (libpq)");
#endif
  // The WorldServer constructor dereferences parseOrigin's result without a test, so a non-empty
  // origin must have been proved to parse before it gets there.
  if (!o.accountOrigin.empty() && !parseOrigin(o.accountOrigin)) {
    throw FlagError("--account-service needs an http or https origin");
  }
  return o;
}

// A variable that is set but empty counts as unset. With HOME=/home/player and no XDG_DATA_HOME
// the result is /home/player/.local/share/vorthune/world-server/sheets.sqlite.
std::string defaultSheetFile() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
  else throw std::runtime_error("no HOME: give the sheet file with --sheets");
  return (base / "vorthune" / "world-server" / "sheets.sqlite").string();
}

// Takes away the group's and others' bits and leaves the owner's: 644 becomes 600. A path that is
// no regular file is passed over, and errors are swallowed, so callers can try names that may not
// exist.
void keepPrivate(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
}

// Each surviving line is one account id, and repeats collapse in the set. A malformed line fails
// the whole list, so the caller does not get part of one.
std::set<std::string> readAdminAccounts(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::is_regular_file(st)) throw std::runtime_error("cannot read the admin list " + path);
  // Whoever can write this file can name an admin, so a group or world write bit is refused before
  // any line is read.
  if ((st.permissions() & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
    throw std::runtime_error("the admin list " + path + " may be written by other users (chmod 644 or 600 it)");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the admin list " + path);
  std::set<std::string> ids;
  int64_t number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted too, so the number in an error matches what an editor
    // shows.
    ++number;
    const size_t from = line.find_first_not_of(" \t\r");
    if (from == std::string::npos || line[from] == '#') continue;
    // Trims both ends, including the carriage return of a CRLF file: "  abc \r" starts at 2 and
    // ends at 4, which leaves the three letters.
    const std::string id = line.substr(from, line.find_last_not_of(" \t\r") - from + 1);
    if (id.size() > 128 || id.find_first_of(" \t") != std::string::npos)
      throw std::runtime_error("the admin list " + path + " line " + std::to_string(number) + " is no account id");
    ids.insert(id);
  }
  return ids;
}

std::string postgresConnectionString(const std::string& path) {
  // Kept as a secret is: it may hold a password.
  try {
    return AccountAuth::secretFromFile(path);
  } catch (const std::runtime_error& e) {
    // Rethrown as the stores' own exception type, so a bad connection file reaches the caller in
    // the same way as a database that will not open.
    throw SheetStoreException(std::string("PostgreSQL connection: ") + e.what(), 500);
  }
}

// --- the account service's admin calls -------------------------------------------

namespace {

// "/grantvyre": one POST to the account service with the admin's own
// session; the service decides who may grant and to whom.
// A request to the account service on behalf of the player whose token it is.
engine::HttpRequest accountRequest(const AccountBase& base, std::string method, std::string target,
                                   const std::string& token) {
  engine::HttpRequest request;
  request.method = std::move(method);
  request.scheme = base.scheme;
  request.host = base.host;
  // An origin that names no port is passed on as -1.
  request.port = base.port ? int(*base.port) : -1;
  request.target = std::move(target);
  request.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
  return request;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references would dangle at the first suspension.
engine::Future<void> grantVyreCoins(std::shared_ptr<engine::HttpClient> http, AccountBase base,
                                    AdminVyreGrant::Request grant, AdminVyreGrant::Done done) {
  engine::HttpRequest request = accountRequest(base, "POST", "/admin/vyre-grant", grant.sessionToken);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = vorthune::json::serialize(bj::object{
      {"characterName", grant.characterName}, {"amount", grant.amount}, {"requestId", grant.requestId}});
  std::optional<AdminVyreGrantReceipt> receipt;
  std::exception_ptr failure;
  try {
    const engine::HttpResponse response = co_await http->send(std::move(request));
    receipt = AdminVyreGrantReceipt::fromResponse(response.status, response.body);
  } catch (...) {
    // The failure is kept and handed over below, outside the try block, so done is called once
    // with either a receipt or an exception, and something thrown by done itself cannot trigger a
    // second call.
    failure = std::current_exception();
  }
  done(std::move(receipt), failure);
}

// The account service's word on a session: a logged-out token is refused
// there though its signature still holds.
engine::Future<bool> sessionOpenAt(std::shared_ptr<engine::HttpClient> http, AccountBase base, std::string token) {
  const engine::HttpResponse response = co_await http->send(accountRequest(base, "GET", "/auth/validate", token));
  // There are three outcomes: 200 means open, 401 and 403 mean refused, and anything else throws,
  // so that an outage with status 500 is not mistaken for a logout.
  if (response.status == 200) co_return true;
  if (response.status == 401 || response.status == 403) co_return false;
  throw std::runtime_error("account service answered " + std::to_string(response.status));
}

}  // namespace

// --- connections --------------------------------------------------------------

void Connection::receiveMessage(std::string_view message) {
  if (_closed || !_link) return;
  // Handling the message may close this connection and drop the transport's callbacks, perhaps the
  // last owner; the local reference keeps the object alive until the call returns.
  auto self = shared_from_this();
  _link->receiveText(message);
}

// A stalled connection drops outgoing messages without an error but still takes incoming ones,
// which is how the stall test looks from the other side.
void Connection::send(const std::string& message) {
  if (_closed || _stalled || !_transport.send) return;
  noteSent();
  _transport.send(message);
}

void Connection::sendPieces(std::span<const engine::MessagePiece> pieces) {
  if (_closed || _stalled || !_transport.send) return;
  noteSent();
  // Transports that can send pieces get them unjoined; for the others they are joined into one
  // string, which costs a copy.
  if (_transport.sendPieces) return _transport.sendPieces(pieces);
  _transport.send(engine::joinPieces(pieces));
}

// Both senders call this ahead of the transport, so admit runs before the welcome itself goes out.
// The _admitted flag keeps it to one call per connection.
void Connection::noteSent() {
  // The welcome is the first message after the shard made the connection.
  if (!_admitted && _link && _link->client()->connection) {
    _admitted = true;
    if (_transport.admit) _transport.admit();
  }
  ++_sent;
}

// For an end that came from the transport's side. closeFromServer is the counterpart for an end
// decided here, and whichever comes first makes the other a no-op.
void Connection::transportClosed() {
  if (_closed) return;
  _transport.close = nullptr;  // gone already
  endLink();
}

void Connection::closeFromServer() {
  if (_closed) return;
  // Taken out before endLink, which empties the whole transport. It is called last, when _closed
  // is already set, so a transport that answers with transportClosed finds nothing left to do.
  auto close = std::exchange(_transport.close, nullptr);
  endLink();
  if (close) close();
}

void Connection::endLink() {
  // Set before the link is closed: if that runs the link's onClosed callback, closeFromServer
  // comes back in here and must return at once.
  _closed = true;
  _dropTimer.cancel();
  _stallTimer.cancel();
  if (_link) _link->close();
  // Whatever the transport holds (its socket) goes with the connection.
  _transport = {};
}

// --- the server -----------------------------------------------------------------

WorldServer::WorldServer(Options options, std::string secret, std::function<int64_t()> nowMs,
                         WorldFactory worldFactory)
    : _options(std::move(options)),
      _auth(std::make_unique<AccountAuth>(std::move(secret),
                                          nowMs ? AccountAuth::Clock([nowMs] { return nowMs() / 1000; })
                                                : AccountAuth::Clock())),
      _leases(std::make_unique<MemoryCharacterLeaseStore>(nowMs)) {
  // The sheet path matters with PostgreSQL too: the social file takes its name from it, and
  // world-status.json lies in its folder.
  const std::string file = _options.sheetFile.empty() ? defaultSheetFile() : _options.sheetFile;
  std::error_code ec;
  const auto folder = std::filesystem::path(file).parent_path();
  // True only when a folder was really created. A folder that existed already and was named by
  // --sheets keeps its mode, as it may hold other things; a new one or the default one is set to
  // 700.
  const bool madeFolder = std::filesystem::create_directories(folder, ec);
  _statusFile = (folder / "world-status.json").string();
  // The world's data is the players' and the operator's alone: the folder
  // this server owns is closed to other users.
  if (madeFolder || _options.sheetFile.empty()) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ec);
  }
  std::unique_ptr<TradeTransactionLedger> tradeLedger;  // none: the sheets' file keeps one
  if (_options.postgresFile.empty()) {
    try {
      _file = std::make_unique<SqliteCharacterSheetStore>(file);
    } catch (const SheetStoreException& e) {
      // The store speaks of co-op hosts; here the other holder is a server.
      if (e.statusCode() != SqliteSheetFile::kInUseStatus) throw;
      throw SheetStoreException("another world server already keeps its sheets in " + file +
                                    " (give this one its own --sheets)",
                                e.statusCode());
    }
    // Must come before the stores below, which are all built on it, and after _file, which it
    // wraps.
    _sheets = std::make_unique<WorldSheetStore>(*_file, _options.accountOrigin, *_auth);
    _ground = GroundLootLedger::besideSheets(*_sheets);
    _parties = KeptPartyLedger::besideSheets(*_sheets);
    // Stashes and market in the sheets' own file: a commit touching sheets,
    // stash and market is one transaction there (the files of older servers
    // are moved in once).
    auto stashes = std::make_unique<SqliteAccountStashStore>(*_sheets, file + ".stash");
    _market = std::make_unique<SqliteMarketplaceStore>(*_sheets, *stashes, file + ".market");
    // Moving the pointer does not move the store, so a reference the market holds to it stays
    // good.
    _stashes = std::move(stashes);
    _gambleLedger = std::make_shared<StoredGambleRollLedger>(GambleRollTable::besideSheets(*_sheets));
  } else {
#ifdef VORTHUNE_HAS_POSTGRES
    const std::string conninfo = postgresConnectionString(_options.postgresFile);
    std::unique_ptr<PostgresCharacterSheetStore> sheets;
    try {
      sheets = std::make_unique<PostgresCharacterSheetStore>(conninfo);
    } catch (const SheetStoreException& e) {
      // The operator learns which file to mend; the store's text never
      // carries the string itself.
      throw SheetStoreException(e.message() + " (the connection string in " + _options.postgresFile + ")",
                                e.statusCode());
    }
    // Before anything of a world is read: one database, each world once.
    std::vector<std::string> served;
    for (const auto& w : _options.worlds) served.push_back(w.id);
    // Claims cover the whole list of served worlds, and start() checks them again on a timer for
    // as long as the server runs.
    _worldClaims = std::make_shared<PostgresWorldClaims>(conninfo, served);
    auto stashes = std::make_unique<PostgresAccountStashStore>(*sheets);
    try {
      _market = std::make_unique<PostgresMarketplaceStore>(conninfo, *sheets, *stashes);
    } catch (const MarketplaceStoreException& e) {
      // The market's exception is turned into the sheets' type, with 500 when it carries no code,
      // so opening any of these stores fails in one way.
      throw SheetStoreException(e.message(), e.code().value_or(500));
    }
    tradeLedger = std::make_unique<PostgresTradeLedger>(*sheets);
    _ground = std::make_unique<PostgresGroundLootLedger>(*sheets);
    _parties = std::make_unique<PostgresKeptPartyLedger>(*sheets);
    _gambleLedger = std::make_shared<StoredGambleRollLedger>(std::make_unique<PostgresGambleRollTable>(*sheets));
    // Handed over last because the stores above need the concrete PostgreSQL type, while _file and
    // the wrapper built on it below work for either database.
    _file = std::move(sheets);
    _stashes = std::move(stashes);
    _sheets = std::make_unique<WorldSheetStore>(*_file, _options.accountOrigin, *_auth);
#endif
  }
  // Friendships stay in a file beside the server (and the parties an
  // older server kept there, until they move beside the sheets).
  _social = std::make_unique<SqliteSocialStore>(file + ".social");
  // Files of older servers, made under a wider umask, are closed too.
  for (const char* kept : {"", ".stash", ".market", ".social"}) {
    // Runs after the stores are open, so files made just now are covered as well. The two loops
    // try 16 names, such as sheets.sqlite.market-wal, and keepPrivate skips those that do not
    // exist.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) keepPrivate(file + kept + side);
  }
  try {
    // With SQLite the ledger passed here is null, and trades are recorded in the sheets' own file.
    _trades = std::make_unique<SheetTradeTransactionStore>(*_sheets, std::move(tradeLedger));
  } catch (const TradeStoreException& e) {
    throw SheetStoreException(e.message(), 500);
  }
  // Without an origin the client stays null, and the shards below get neither the grant call nor
  // the session check.
  if (!_options.accountOrigin.empty()) {
    engine::HttpClientOptions o;
    o.plainHttpToPrivateLiterals = true;  // still only to loopback and private literals
    _accountHttp = engine::createHttpClient(o);
  }
  std::vector<std::string> ids;
  for (const auto& w : _options.worlds) ids.push_back(w.id);
  auto allowlist = std::make_shared<ShardAllowlist>(ids);
  std::vector<std::shared_ptr<SimShard>> shards;
  for (const auto& w : _options.worlds) {
    SimShardConfig c;
    // The shard configuration gets plain pointers into this server's members, so the stores must
    // outlive the shards that use them.
    c.auth = _auth.get();
    c.leases = _leases.get();
    c.capacity = w.capacity;
    // A world held full for a test has as many held places as its capacity, 70 of 70 by default,
    // which leaves no room for a player.
    c.heldPlaces = _options.fullWorlds.count(w.id) ? w.capacity : 0;
    c.validateSessions = true;
    c.shardId = w.id;
    c.sheets = _sheets.get();
    c.ground = _ground.get();
    c.social = _social.get();
    c.parties = _parties.get();
    c.services = &_services;
    // Called later, when a world is made, and it reads the stores through this; by then the
    // constructor must have filled them, and they must still be there.
    c.servicesForWorld = [this, nowMs](HeadlessDungeonState& world) -> std::unique_ptr<ShardAccountServices> {
      return std::make_unique<ShardEconomyServices>(world, *_stashes,
                                                    ShardEconomyServices::Options{.nowMs = nowMs,
                                                                                  .gambleLedger = _gambleLedger,
                                                                                  .market = _market.get(),
                                                                                  .sheets = _sheets.get(),
                                                                                  .trades = _trades.get()});
    };
    c.allowlist = allowlist;
    c.adminAccountIds = _options.adminAccountIds;
    c.holdArena = _options.holdArena;
    c.huntsAsleepAtOnce = _options.huntsAsleepAtOnce;
    c.now = nowMs;
    c.dungeonFactory = worldFactory;
    if (_accountHttp) {
      // The returned future is dropped, so the outcome arrives through done alone. The lambda
      // shares ownership of the client, and a request under way keeps it alive by itself.
      c.vyreGrant = [http = _accountHttp, base = *parseOrigin(_options.accountOrigin)](
                        const AdminVyreGrant::Request& request, AdminVyreGrant::Done done) {
        (void)grantVyreCoins(http, base, request, std::move(done));
      };
      c.sessionOpen = [http = _accountHttp, base = *parseOrigin(_options.accountOrigin)](const std::string& token) {
        return sessionOpenAt(http, base, token);
      };
    }
    shards.push_back(SimShard::create(std::move(c)));
  }
  _sim = SimServer::forWorlds(*_auth, std::move(shards));
}

// Saves nothing; that is the work of stop(). The timers capture this and must be cancelled, and
// connections that others still own are emptied and marked closed without calling their
// transports' close.
WorldServer::~WorldServer() {
  _tickTimer.cancel();
  _claimTimer.cancel();
  _statusTimer.cancel();
  _restartTimer.cancel();
  _migrateTimer.cancel();
  for (auto& weak : _connections) {
    if (auto c = weak.lock()) {
      c->_transport = {};
      c->_closed = true;
      c->_dropTimer.cancel();
      c->_stallTimer.cancel();
    }
  }
}

std::string WorldServer::storeLine() const {
  return _options.postgresFile.empty() ? "store sqlite" : "store postgres";
}

// A default world that is held full reads "world world-1 release any capacity 70 (held full)".
std::vector<std::string> WorldServer::worldLines() const {
  std::vector<std::string> out;
  for (const auto& w : _options.worlds) {
    out.push_back("world " + w.id + " release " + (w.release.empty() ? "any" : w.release) + " capacity " +
                  std::to_string(w.capacity) + (_options.emptyWorlds ? " empty" : "") +
                  (_options.fullWorlds.count(w.id) ? " (held full)" : ""));
  }
  return out;
}

// A world without a matching shard is listed with 0 players, so the status names every configured
// world, in the order of the flags.
std::string WorldServer::statusText() const {
  bj::array worlds;
  for (const auto& w : _options.worlds) {
    int64_t players = 0;
    for (const auto& shard : _sim->registry().allShards())
      if (shard->shardId() == w.id) players = shard->connectedPlayerCount();
    worlds.push_back(bj::object{{"id", w.id}, {"players", players}, {"capacity", w.capacity}});
  }
  return vorthune::json::serialize(bj::object{{"worlds", std::move(worlds)}});
}

void WorldServer::writeStatus() {
  const std::string text = statusText();
  // Compared with the last text that reached the disk, not the last one attempted, so a failed
  // write is tried again at the next timer even if nobody has joined or left.
  if (text == _statusWritten) return;
  // A reader never sees half a file.
  const std::string part = _statusFile + ".new";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text << "\n";
    // Flushed and tested before the rename, so a full disk leaves the earlier status in place. The
    // block ends here to close the stream before the file is moved.
    if (!out.flush()) return;
  }
  std::error_code ec;
  // Narrowed under the temporary name, so the final name never shows a file that others can read.
  keepPrivate(part);
  std::filesystem::rename(part, _statusFile, ec);
  if (!ec) _statusWritten = text;
}

// The timers go on the executor current at this call, so it has to be made on the loop that is to
// run the worlds.
void WorldServer::start() {
  auto& ex = engine::Executor::current();
  writeStatus();
  _statusTimer = ex.addPeriodicTimer(engine::milliseconds(2000), [this] {
    if (!_stopping) writeStatus();
  });
  // A new ticker is fired once with an empty callback, which hands it the starting time without
  // stepping a world.
  _ticker = CoopTicker();
  (void)_ticker.fire(ex.now().count(), [] {});
  _tickTimer = ex.addPeriodicTimer(engine::milliseconds(CoopWorldHost::kTickerMs), [this] { fireTicker(); });
  if (_worldClaims) {
    _claimTimer = ex.addPeriodicTimer(engine::milliseconds(kClaimCheckMs), [this] {
      // One check at a time: a slow database may take longer than the interval. Once a world is
      // lost, no further checks are begun.
      if (!_stopping && !_claimChecking && !_lostWorld) (void)checkClaims();
    });
  }
  if (_options.restartAfterMs > 0) {
    _restartTimer = ex.addTimer(engine::milliseconds(_options.restartAfterMs), [this] {
      WorldSimLog::warn("test behaviour: restarting every world with a new epoch");
      (void)_sim->restartShards();
    });
  }
  if (_options.migrateAfterMs > 0) {
    _migrateTimer = ex.addTimer(engine::milliseconds(_options.migrateAfterMs), [this] {
      WorldSimLog::warn("test behaviour: announcing sim_world_migrate");
      announceMigrate();
    });
  }
}

int WorldServer::fireTicker() {
  if (_stopping) return 0;
  // The elapsed time goes to the ticker alone; each callback advances the worlds by the same fixed
  // step, however late the timer came.
  return _ticker.fire(engine::Executor::current().now().count(),
                      [this] { _sim->tickActiveShards(FixedStepAccumulator::kWorldStepSeconds); });
}

std::shared_ptr<Connection> WorldServer::accept(Transport transport, std::string world) {
  auto conn = std::shared_ptr<Connection>(new Connection());
  conn->_transport = std::move(transport);
  // The link's callbacks and the timers hold this weak pointer. The connection owns both, so a
  // strong one would form a cycle; the returned pointer is what keeps the connection alive.
  std::weak_ptr<Connection> weak = conn;
  // Clears out entries of connections that are gone, so the list does not grow with each one ever
  // accepted.
  std::erase_if(_connections, [](const auto& w) { return w.expired(); });
  _connections.push_back(weak);
  // A late arrival gets a connection that is closed already, not null, and no link is made for it.
  if (_stopping) {
    conn->closeFromServer();
    return conn;
  }
  // The shard ends a connection by closing its link: the socket goes too.
  auto onClosed = [weak] {
    if (auto c = weak.lock()) c->closeFromServer();
  };
  // _link stays null until this call returns, so a message sent during it passes through send()
  // with no link to look at; the null tests there are needed.
  conn->_link = _sim->connectLink(
      onClosed,
      [weak](const std::string& text) {
        if (auto c = weak.lock()) c->send(text);
      },
      std::move(world),
      [weak](std::span<const engine::MessagePiece> pieces) {
        if (auto c = weak.lock()) c->sendPieces(pieces);
      });
  auto& ex = engine::Executor::current();
  if (_options.dropAfterMs > 0) {
    conn->_dropTimer = ex.addTimer(engine::milliseconds(_options.dropAfterMs), [weak] {
      if (auto c = weak.lock()) c->closeFromServer();
    });
  }
  if (_options.stallAfterMs) {
    // Zero sets the flag right here, because even a timer of no length would first have to wait
    // for the loop.
    if (*_options.stallAfterMs == 0) {
      conn->_stalled = true;
    } else {
      conn->_stallTimer = ex.addTimer(engine::milliseconds(*_options.stallAfterMs), [weak] {
        if (auto c = weak.lock()) c->_stalled = true;
      });
    }
  }
  return conn;
}

// The frame is built once and sent to every live connection; the shards themselves are not stopped
// or moved by it.
void WorldServer::announceMigrate() {
  const std::string frame = vorthune::json::serialize(bj::object{{"t", "sim_world_migrate"}});
  for (const auto& shard : _sim->registry().allShards()) {
    for (const auto& conn : shard->connections()) {
      if (conn->live() && conn->send) conn->send(frame);
    }
  }
}

engine::Future<void> WorldServer::checkClaims() {
#ifdef VORTHUNE_HAS_POSTGRES
  using State = PostgresWorldClaims::Check::State;
  std::weak_ptr<bool> alive = _alive;
  auto claims = _worldClaims;  // the check may outlive the server
  // Set before the first suspension, so a timer that fires while the database is being asked does
  // not start a second check.
  _claimChecking = true;
  PostgresWorldClaims::Check c;
  try {
    c = co_await claims->check();
  } catch (const std::exception& e) {
    // A failed query says nothing about who holds the claim, so it counts as unreachable, which
    // keeps the worlds running, and not as lost.
    c = {State::unreachable, {}, e.what()};
  }
  // The server may have been destroyed during the wait. Up to this test only locals of the
  // coroutine may be touched; members come after it.
  if (alive.expired()) co_return;
  _claimChecking = false;
  std::string worlds;
  for (const auto& w : _options.worlds) worlds += (worlds.empty() ? "" : ",") + w.id;
  if (c.state == State::held) co_return;
  if (c.state == State::unreachable) {
    // Said once an outage: the check goes on.
    if (!std::exchange(_claimUnreachable, true)) {
      WorldSimLog::error("world claims lost with the database link worlds=" + worlds +
                             " \xE2\x80\x94 claiming again every " + std::to_string(kClaimCheckMs) + " ms",
                         c.reason);
    }
    co_return;
  }
  // Only the reclaimed and lost outcomes get this far; the flag is cleared so that a later outage
  // is logged again.
  _claimUnreachable = false;
  if (c.state == State::reclaimed) {
    WorldSimLog::warn("world claims taken again after the database link was lost worlds=" + worlds);
    co_return;
  }
  // Another server serves the world now: what this one holds of it is
  // older than what that one read, and is never written.
  _lostWorld = c.world;
  WorldSimLog::error("world claim lost worldId=" + c.world +
                     ": another world server on this database serves it now; stopping without saving it");
  // Abandons just the shard of the lost world, which is not to be saved. The other worlds are left
  // as they are, and this function does not call stop() itself; the loss is recorded in
  // _lostWorld.
  for (const auto& shard : _sim->registry().allShards())
    if (shard->shardId() == c.world) shard->abandon();
#endif
  // Outside the PostgreSQL block on purpose: without it a build lacking that support would have no
  // co_ keyword here, and the function would not be a coroutine.
  co_return;
}

// The first call starts the shutdown and keeps its future; later calls return that same one, so
// the worlds are stopped once.
engine::Future<void> WorldServer::stop() {
  if (!_stopped) _stopped = stopNow();
  return *_stopped;
}

engine::Future<void> WorldServer::stopNow() {
  // Set before anything is awaited: accept(), the ticker and the claim timer test it, and
  // connections may still arrive while the shards are stopping.
  _stopping = true;
  _tickTimer.cancel();
  _claimTimer.cancel();
  _statusTimer.cancel();
  _restartTimer.cancel();
  _migrateTimer.cancel();
  std::exception_ptr failure;
  try {
    // Shards stop while their connections are still open. A failure is held back until the
    // connections are closed and the status is written, and then rethrown to whoever awaits.
    co_await _sim->stop();
  } catch (...) {
    failure = std::current_exception();
  }
  // Walks a copy, since closing a connection runs transport code that could reach back and change
  // the list.
  for (auto& weak : std::vector<std::weak_ptr<Connection>>(_connections)) {
    if (auto c = weak.lock()) c->closeFromServer();
  }
  _connections.clear();
  writeStatus();  // nobody plays any more
  if (failure) std::rethrow_exception(failure);
}

namespace {

// The catalogue loaders' reads, straight from the bundle's files: a server
// reads each once at start, so nothing waits on the loop for them, and none
// is kept by the bundle (the loaders keep what they make of it; the maps'
// text alone is some 14 MB).
class BundleFiles final : public AssetSource {
 public:
  // Keeps a reference, so the bundle must outlive every loader that reads through this source.
  explicit BundleFiles(engine::AssetBundle& bundle) : _bundle(bundle) {}
  // The read happens within the call, and the result is ready on return. Any read error becomes
  // AssetNotFound for that path and travels in the result instead of being thrown.
  Async<std::string> loadString(const std::string& path) override {
    try {
      return Async<std::string>::ready(_bundle.readText(path));
    } catch (const std::exception&) {
      return Async<std::string>::failure(std::make_exception_ptr(AssetNotFound(path)));
    }
  }

 private:
  engine::AssetBundle& _bundle;
};

}  // namespace

std::shared_ptr<const CoopWorldContent> loadBundleWorldContent(const std::string& bundleDir,
                                                               const std::function<bool()>& pump) {
  // The root must be set before the next line asks for it. An empty folder name leaves the
  // bundle's default root in use.
  if (!bundleDir.empty()) engine::AssetBundle::setRoot(bundleDir);
  CatalogAssets::install(std::make_shared<BundleFiles>(engine::AssetBundle::root()));
  auto loading = loadCoopWorldContent();
  // Completion is tested first, so pump is not called for nothing. pump returning false means give
  // up, unless that same call finished the loading, which the test after the loop still accepts.
  while (!loading.isDone() && pump()) {
  }
  if (!loading.isDone()) throw std::runtime_error("stopped while loading the world content");
  try {
    CoopWorldContent content = loading.get();
    // The texts of the maps and zones are not held between worlds: a world
    // made again reads them from the bundle, as the load did.
    content.readFile = [](const std::string& path) -> std::optional<std::string> {
      try {
        // Looks up the global root at each read, so the root must stay the same for as long as
        // worlds are made from this content. An unreadable file gives nullopt, not an exception.
        return engine::AssetBundle::root().readText(path);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    };
    return std::make_shared<const CoopWorldContent>(std::move(content));
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot load the world content from " +
                             engine::AssetBundle::root().folder().string() + ": " + e.what());
  }
}

// Null content leaves the factory empty, and the server receives it that way.
std::unique_ptr<WorldServer> composeWorldServer(Options options, std::string secret,
                                                std::shared_ptr<const CoopWorldContent> content) {
  WorldServer::WorldFactory factory;
  if (content) {
    // The lambda shares ownership, so the content lives as long as a shard may still make a world
    // from it; each world reads the same constant copy.
    factory = [content](WorldNeighbours* neighbours) { return createCoopDungeon(*content, neighbours); };
  }
  // No clock is passed, so the parts fall back on their default. A clock given here would count
  // milliseconds; the constructor divides by 1000 for AccountAuth, so 1500 becomes second 1.
  return std::make_unique<WorldServer>(std::move(options), std::move(secret), nullptr, std::move(factory));
}

}  // namespace vorthune::world_server
