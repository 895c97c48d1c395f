/*
 * Runs a small shared world inside one player's program: registration checks a character and seeds
 * or keeps its sheet, connect hands out a link for it, and a timer turns real time into fixed
 * simulation steps. The account service owns the stores that the shard, the market and the trades
 * work on, either in one SQLite file or in memory. The order is start, then registerCharacter,
 * then connect with the same owner id, and finally stop, which closes the links and flushes the
 * sheets. The owner map ties the calls together: it pairs each owner with one character, and a
 * link is bound to the character found there.
 */
#include "net/server/coop_world_host.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/shard_economy_services.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_marketplace_store.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_row.h"
#include "sim/server/coop_world_dungeon.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace bj = boost::json;

namespace coop_host {

// Accepts 1 to 64 ASCII letters, digits, underscores and hyphens. The cast matters because isalnum
// is undefined for negative values, and the check below 128 keeps out letters that a locale might
// add.
bool validCharacterId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char ch : id) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) && c < 128) && ch != '_' && ch != '-') return false;
  }
  return true;
}

std::string trimmedCoop(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The name a stored sheet carries (co-op registration writes it), else the id.
std::string sheetName(const bj::object& sheet, const std::string& characterId) {
  const auto* name = sheet.if_contains("name");
  return name && name->is_string() && !name->get_string().empty() ? std::string(name->get_string()) : characterId;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). An accented e stored as C3 A9
// is two bytes but counts as one, so the name limit does not depend on the script used.
size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace coop_host

using namespace coop_host;

// Elapsed time goes in with the first consume only; later passes add 0 and draw on what is left.
// With nothing carried over, 120 ms gives two steps of 50 ms and carries about 20 ms to the next
// firing.
int CoopTicker::fire(int64_t nowMicros, const std::function<void()>& step) {
  const double elapsed = double(nowMicros - _lastMicros) / 1'000'000.0;
  _lastMicros = nowMicros;
  int steps = 0;
  for (int i = 0; i < kMaxStepsPerFiring; ++i) {
    if (!_accumulator.consume(i == 0 ? elapsed : 0)) break;
    ++steps;
    step();
  }
  if (steps == kMaxStepsPerFiring) {
    // A long stall is skipped, not replayed: keep only what is below a step.
    while (_accumulator.accumulated() + FixedStepAccumulator::kTolerance >= _accumulator.step()) {
      // Ends the drain if the accumulator declines a step that the loop condition counted as due;
      // otherwise the loop would never finish.
      if (!_accumulator.consume(0)) break;
    }
  }
  return steps;
}

// The trade store and both market stores take references to the sheets, and the markets to the
// stashes as well. Members are built in declaration order and destroyed in reverse, so these
// stores must stay declared after what they refer to.
CoopAccountService::CoopAccountService(CoopCharacterSheetStore::SavedCallback onSaved, const std::string& sheetFile)
    : _auth(std::make_unique<AccountAuth>(auth_text::randomAlphanumeric(48))),
      _sheets(sheetFile.empty() ? std::make_unique<CoopCharacterSheetStore>(std::move(onSaved))
                                : std::make_unique<CoopCharacterSheetStore>(sheetFile, std::move(onSaved))),
      _trades(std::make_unique<SheetTradeTransactionStore>(*_sheets)),
      _worldId(auth_text::randomAlphanumeric(24)) {
  // A world in memory ends here: it has no ground or party ledger, so ground() and parties()
  // return null, and it keeps the world id drawn above.
  if (sheetFile.empty()) {
    _stashes = std::make_unique<MemoryAccountStashStore>();
    _market = std::make_unique<MemoryMarketplaceStore>(*_sheets, *_stashes);
    return;
  }
  // Stashes and market in the sheets' own file: a commit touching sheets,
  // stash and market is one transaction there (the files of older worlds
  // are moved in once).
  auto stashes = std::make_unique<SqliteAccountStashStore>(*_sheets, sheetFile + ".stash");
  // The market refers to the stash store object itself. Moving the unique_ptr afterwards changes
  // its owner but not the object's address, so the reference holds.
  _market = std::make_unique<SqliteMarketplaceStore>(*_sheets, *stashes, sheetFile + ".market");
  _stashes = std::move(stashes);
  // The ground of the world's floors in the same file: a drop or pickup
  // commits the piles with the bags, so a host that dies keeps both as one.
  _ground = GroundLootLedger::besideSheets(*_sheets);
  // And its parties: a host that comes back finds them as its players return.
  _parties = KeptPartyLedger::besideSheets(*_sheets);
  // The world keeps its id for good: saves name it beside the revision they took.
  _sheets->file()->runNow([this](SqliteSheetFile& f) { _worldId = f.keptWorldId(_worldId); });
  // A stored sheet that cannot become an actor is refused alone, here, so
  // that the rest of the world opens and plays.
  std::vector<CoopCharacterSheetStore::Refused> unplayable;
  for (const auto& [characterId, sheet] : _sheets->storedSheets()) {
    const std::string name = sheetName(sheet, characterId);
    try {
      (void)ServerSheetCodec::actorFromSheet("chr-" + characterId, name, sheet);
    } catch (const std::exception& e) {
      // Refusals are gathered first and applied after the loop, so the store is not changed while
      // its sheets are being walked.
      unplayable.push_back({characterId, name, e.what()});
    }
  }
  for (const auto& r : unplayable) _sheets->refuse(r.characterId, r.name, r.reason);
  for (const auto& r : _sheets->refused()) {
    // The name is player text; written as a JSON string, its quotes and line breaks are escaped
    // and it stays on one log line.
    WorldSimLog::warn("co-op world sheet refused characterId=" + r.characterId +
                      " name=" + vorthune::json::serialize(bj::value(r.name)) + " reason=" + r.reason);
  }
}

// With resume and a stored sheet, the sheet passed in is ignored; otherwise it is seeded, even on
// a resume that finds nothing stored. If the world holds revision 9 and the player's save last
// took 7, the stored sheet is kept although resume is false. If the save took 9, the passed sheet
// replaces it as revision 10.
CoopRegistration CoopAccountService::registerCharacter(const std::string& characterId, const std::string& name,
                                                       bool resume, const bj::object& sheet,
                                                       std::optional<int64_t> mirroredRevision) {
  const std::string accountId = accountIdFor(characterId);
  auto stored = _sheets->stored(characterId);
  // A save behind this world's copy (the host stopped before the save took
  // the last commit) would undo what the stash and market kept of it.
  if (stored && mirroredRevision && *mirroredRevision < items::sheetRevisionFrom(*stored)) resume = true;
  if (!stored || !resume) {
    bj::object seeded = vorthune::json::parse(vorthune::json::serialize(sheet))->as_object();
    seeded["name"] = name;
    // The revision a player brings is not used. A first sheet is seeded without one, and a
    // replacement counts on from the stored sheet, so its number is higher than the one it
    // replaces.
    seeded.erase("sheetRevision");
    ServerSheetCodec::normalizeSheet(seeded);
    if (stored) {
      const auto* rev = stored->if_contains("sheetRevision");
      seeded["sheetRevision"] = (rev && rev->is_int64() ? rev->get_int64() : 0) + 1;
    }
    _sheets->seed(accountId, characterId, seeded);
  }
  return {characterId, _auth->issueToken(accountId, "coop-" + auth_text::randomAlphanumeric(12))};
}

void CoopClientLink::receive(const bj::object& message, size_t bytes) {
  const auto* t = message.if_contains("t");
  if (t && t->is_string() && t->get_string() == "sim_hello") {
    const auto* c = message.if_contains("characterId");
    if (!c || !c->is_string() || c->get_string() != _characterId) {
      // The error message is a best effort: a send that throws is swallowed so that the link is
      // still closed below.
      try {
        if (_send) {
          _send(vorthune::json::serialize(bj::object{
              {"t", "sim_error"}, {"message", "character not registered for this connection"}, {"fatal", true}}));
        }
      } catch (...) {
      }
      _link.close();
      return;
    }
  }
  _link.receive(message, bytes);
}

void CoopClientLink::receiveText(std::string_view text) {
  if (_link.isClosed()) return;
  // The size is checked before parsing, so an oversize text costs no parse. Oversize and malformed
  // messages are dropped one by one and leave the link open.
  if (text.size() > SimServer::kMaxMessageBytes) {
    WorldSimLog::warn("oversize guest message dropped characterId=" + _characterId +
                      " bytes=" + std::to_string(text.size()));
    return;
  }
  bj::error_code ec;
  bj::value v = bj::parse(text, ec);
  if (ec || !v.is_object()) {
    WorldSimLog::warn("malformed guest message dropped characterId=" + _characterId);
    return;
  }
  receive(v.as_object(), text.size());
}

// Members are built in declaration order, so _accounts reads options.sheetFile before _options
// takes the options by move. Declaring _options first would hand the accounts a moved-from path.
CoopWorldHost::CoopWorldHost(CoopWorldContent content, CoopCharacterSheetStore::SavedCallback onSaved,
                             WorldRates rates, Options options)
    : _content(std::move(content)),
      _accounts(std::move(onSaved), options.sheetFile),
      _rates(rates.sanitizedCopy()),
      _options(std::move(options)) {}

CoopWorldHost::~CoopWorldHost() {
  // A host torn down without `stop` (the program is killed or crashes) keeps
  // what was checkpointed; nothing more is written here.
  _timer.cancel();
  // Holds a value only between start and a finished stop, so the earlier log sink is not restored
  // twice.
  if (_savedSink) WorldSimLog::setSink(*_savedSink);
}

void CoopWorldHost::start() {
  // Besides avoiding a second server, this keeps _savedSink from being overwritten with the host's
  // own throttled sink, which would lose the earlier one.
  if (_server) return;
  _stopping = false;
  auto throttled = std::make_shared<ThrottledConsoleSink>(WorldSimLog::writeToStderr);
  _savedSink = WorldSimLog::setSink([throttled](const std::string& line) { (*throttled)(line); });
  SimShardConfig c;
  c.auth = &_accounts.auth();
  c.leases = &_accounts.leases();
  c.capacity = kMaxPlayers;
  c.validateSessions = true;
  c.shardId = "coop";
  c.sheets = &_accounts.sheets();
  c.ground = _accounts.ground();
  c.parties = _accounts.parties();
  c.services = &_accounts.services();
  // Each dungeon world gets its own services object, but all of them share this host's stashes,
  // gamble ledger, market, sheets and trades, so an account sees the same balances on every floor.
  c.servicesForWorld = [this](HeadlessDungeonState& world) -> std::unique_ptr<ShardAccountServices> {
    return std::make_unique<ShardEconomyServices>(
        world, _accounts.stashes(),
        ShardEconomyServices::Options{.nowMs = _options.now,
                                      .gambleLedger = _accounts.gambleLedger(),
                                      .market = &_accounts.marketplace(),
                                      .sheets = &_accounts.sheets(),
                                      .trades = &_accounts.trades()});
  };
  c.worldRates = _rates;
  c.crystalReturnsToStash = false;  // co-op crystals overflow into the bag
  // The factory keeps a pointer to the host's member. The host can be neither copied nor moved, so
  // the pointer stays good for as long as the host lives.
  const CoopWorldContent* content = &_content;
  c.dungeonFactory = [content](WorldNeighbours* neighbours) { return createCoopDungeon(*content, neighbours); };
  c.now = _options.now;
  auto shard = SimShard::create(std::move(c));
  _server = std::make_unique<SimServer>(_accounts.auth(), shard);
  // A new ticker counts from time 0. The firing below, with an empty step, only takes the current
  // time as its start; without it the first real firing would see a huge elapsed time and run a
  // burst of ten steps.
  _ticker = CoopTicker();
  (void)_ticker.fire(engine::Executor::current().now().count(), [] {});
  _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(kTickerMs), [this] { fireTicker(); });
}

// Steps follow the executor's clock, not the number of firings, so a firing that comes late makes
// up the missed steps within the ticker's limit.
int CoopWorldHost::fireTicker() {
  if (!_server) return 0;
  return _ticker.fire(engine::Executor::current().now().count(),
                      [this] { _server->tickActiveShards(FixedStepAccumulator::kWorldStepSeconds); });
}

// All checks come before the first change, so a refused registration leaves connections, sheets
// and owners as they were. A refusal is thrown as CoopRegistrationException with a text that gives
// the reason.
CoopRegistration CoopWorldHost::registerCharacter(const std::string& characterId, const std::string& name,
                                                  const std::string& ownerId, const bj::object& sheet, bool resume,
                                                  std::optional<int64_t> mirroredRevision) {
  if (!running()) throw CoopRegistrationException("The co-op world is not running");
  if (!validCharacterId(characterId)) throw CoopRegistrationException("Invalid character id");
  const std::string trimmed = trimmedCoop(name);
  if (codePoints(trimmed) < 1 || codePoints(trimmed) > 32) throw CoopRegistrationException("Invalid character name");
  if (vorthune::json::serialize(sheet).size() > CoopAccountService::kMaxSheetCharacters) {
    throw CoopRegistrationException("Character sheet is too large");
  }
  // An owner may register the same character again, as when rejoining, but needs releaseOwner
  // before taking another. The loop after this checks the other direction: a character held by one
  // owner is refused to a second.
  if (auto it = _owners.find(ownerId); it != _owners.end() && it->second != characterId) {
    throw CoopRegistrationException("Another character is already registered for this player");
  }
  for (const auto& [owner, character] : _owners) {
    if (character == characterId && owner != ownerId) throw CoopRegistrationException("That character is already in this world");
  }
  // A sheet that cannot become an actor is refused here, not at the hello.
  try {
    (void)ServerSheetCodec::actorFromSheet("chr-" + characterId, trimmed, sheet);
  } catch (const std::exception& e) {
    throw CoopRegistrationException(std::string("Invalid character sheet: ") + e.what());
  }
  // Resuming keeps the stored sheet: one this world refused cannot be played.
  if (resume) {
    if (auto refused = _accounts.sheets().refusedFor(characterId)) {
      throw CoopRegistrationException("The saved character " + refused->name +
                                      " cannot be loaded from this world: " + refused->reason);
    }
  }
  // Without resume the sheet may be replaced, so connections still playing this character are
  // ended before the seeding below.
  if (!resume) {
    auto shard = _server->shard();
    for (const auto& conn : shard->connections()) {
      if (conn->characterId == characterId) (void)shard->unregisterClient(conn->clientId, false);
    }
  }
  auto registration = _accounts.registerCharacter(characterId, trimmed, resume, sheet, mirroredRevision);
  // The pairing is recorded only once the account service has succeeded; if that throws, the owner
  // map is unchanged.
  _owners[ownerId] = characterId;
  // The host's own character may spawn bots; a guest's may not.
  if (ownerId == kHostOwnerId) _server->shard()->setHostActor("chr-" + characterId);
  return registration;
}

std::shared_ptr<CoopClientLink> CoopWorldHost::connect(std::function<void()> onClosed, const std::string& ownerId,
                                                       SimSend send) {
  auto owner = _owners.find(ownerId);
  if (owner == _owners.end() || !running()) throw std::logic_error("no registered character for this connection");
  // The closed callback is needed before the link exists, so it finds the link through this
  // holder, filled in afterwards. The pointer is weak because a strong one could let the link keep
  // itself alive through its own callback.
  auto holder = std::make_shared<std::weak_ptr<CoopClientLink>>();
  SimSend peer = send;
  auto closed = [this, holder, peer, onClosed = std::move(onClosed)] {
    std::erase_if(_links, [&](const auto& w) { return w.expired() || w.lock() == holder->lock(); });
    // Only a close caused by the host stopping sends this message. The caller's onClosed runs in
    // either case, even if the send throws.
    if (_stopping && peer) {
      try {
        peer(vorthune::json::serialize(
            bj::object{{"t", "sim_error"}, {"message", "The host closed the co-op world"}, {"fatal", true}}));
      } catch (...) {
      }
    }
    if (onClosed) onClosed();
  };
  auto link = std::make_shared<CoopClientLink>(_server->connectLink(closed, send), owner->second, send);
  *holder = link;
  // The host keeps a weak reference only, so the caller must hold the returned link for as long as
  // it wants to use it.
  _links.push_back(link);
  return link;
}

std::optional<std::string> CoopWorldHost::characterFor(const std::string& ownerId) const {
  auto it = _owners.find(ownerId);
  return it == _owners.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> CoopWorldHost::ownerOf(const std::string& characterId) const {
  // The first match is the only one, since registerCharacter refuses a character that another
  // owner holds.
  for (const auto& [owner, character] : _owners) {
    if (character == characterId) return owner;
  }
  return std::nullopt;
}

// Forgets the pairing only: an open link is not closed here and the stored sheet is untouched.
void CoopWorldHost::releaseOwner(const std::string& ownerId) { _owners.erase(ownerId); }

SimServer& CoopWorldHost::server() {
  if (!_server) throw std::logic_error("co-op world is not running");
  return *_server;
}

engine::Future<void> CoopWorldHost::stop() {
  // A call during a running stop gets a finished future at once and does not wait for that stop.
  if (!_server || _stopping) return engine::Future<void>::value();
  return stopNow();
}

engine::Future<void> CoopWorldHost::stopNow() {
  // Set before anything is closed: running() turns false, so new registrations and connections are
  // refused, and the links' closed callbacks tell their peers that the host ended the world.
  _stopping = true;
  _timer.cancel();
  std::exception_ptr failure;
  try {
    co_await _server->stop();
    // Walks a copy, because closing a link runs its callback, which erases from _links.
    for (auto& weak : std::vector<std::weak_ptr<CoopClientLink>>(_links)) {
      if (auto link = weak.lock()) link->close();
    }
    co_await _accounts.sheets().flushed();
  } catch (...) {
    // The error is held back until the cleanup below has run, so a failed stop still drops the
    // server and restores the log sink, and start can be called again.
    failure = std::current_exception();
  }
  _links.clear();
  _owners.clear();
  _server.reset();
  if (_savedSink) {
    WorldSimLog::setSink(*_savedSink);
    _savedSink.reset();
  }
  _stopping = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorthune
