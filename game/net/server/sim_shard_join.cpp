// A shard's construction and the way a client gets in: hello checks, token,
// queue, lease, sheet, migrations, then a new connection or the takeover of
// a live one; the welcome and what follows it.
#include <boost/json.hpp>

#include "core/json.h"
#include "imports/content_versions.h"
#include "net/server/sim_shard.h"
#include "save/account_stash_store.h"
#include "sim/shops/stash_authority.h"
#include "sim/shops/trade_authority.h"
#include "core/world_sim_log.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/forge_authority.h"
#include "sim/character_build/unique_passive_cooldowns.h"
#include "sim/combat/death_marker.h"
#include "sim/day_night_cycle.h"
#include "sim/residence.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_combat.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_rule_sets.h"
#include "sim/step/world_step_rules.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_join {

std::optional<std::string> textField(const bj::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw std::invalid_argument(std::string("hello field ") + key + " is not text");
  return std::string(v->get_string());
}

std::string trimmedName(const bj::object& sheet) {
  const auto* v = sheet.if_contains("name");
  if (!v || !v->is_string()) return "Adventurer";
  std::string s(v->get_string());
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  if (a == std::string::npos) return "Adventurer";
  return s.substr(a, b - a + 1);
}

// The log form of a hello text: only plain characters, trimmed, at most 64.
std::optional<std::string> logValue(const bj::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  std::string out;
  for (char ch : v->get_string()) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || ch == ' ' || ch == '_' || ch == '.' || ch == ':' || ch == '/' || ch == '-') out.push_back(ch);
  }
  size_t a = out.find_first_not_of(' '), b = out.find_last_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  out = out.substr(a, b - a + 1);
  if (out.size() > 64) out.resize(64);
  return out;
}

bool hasNumber(const bj::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_number();
}

int64_t truncatedNumber(const bj::value& v) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) return int64_t(std::min<uint64_t>(v.get_uint64(), INT64_MAX));
  if (v.is_double() && std::isfinite(v.get_double())) return static_cast<int64_t>(std::clamp(v.get_double(), -9.2e18, 9.2e18));
  throw std::invalid_argument("expected a number");
}

// The residence rules' view of the world for a new character's first entry.
// The rules change a copy of the actor; its story flags go back to the actor.
class JoinResidenceWorld final : public ResidenceWorld {
 public:
  explicit JoinResidenceWorld(HeadlessDungeonState& w) : _w(w) {}
  TravelActor* actor(const std::string& actorId) override {
    const HeadlessActor* a = _w.actors.find(actorId);
    if (!a) return nullptr;
    _view = HeadlessDungeonState::travelView(*a);
    return &*_view;
  }
  int64_t levelOf(const TravelActor& actor) const override { return _w.level(actor.id); }
  std::vector<SimEventPtr> relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x,
                                           int64_t y) override {
    keepFlags();
    return _w.relocateActorTo(actorId, floorId, x, y);
  }
  void keepFlags() {
    if (!_view) return;
    if (HeadlessActor* a = _w.actors.find(_view->id)) a->storyFlags = _view->storyFlags;
  }

 private:
  HeadlessDungeonState& _w;
  std::optional<TravelActor> _view;
};

// A new character's chosen land: its home flags and its first tile there, so
// that the world places it where the client already drew it.
SimEvents settleStartingLand(HeadlessDungeonState& world, const std::string& actorId, const bj::object& hello) {
  const auto* land = hello.if_contains("startingLandId");
  if (!land || !land->is_string()) return {};
  JoinResidenceWorld view(world);
  WorldOutcomes settled = ResidenceAuthority::settleOnJoin(actorId, std::string_view(land->get_string()), view);
  view.keepFlags();
  return HeadlessDungeonState::toEvents(std::move(settled));
}

// The refusal of a second live session, or none: another character of the
// account is online, or this character under another account.
const char* duplicateLoginRefusal(const SimConnectionPtr& sameAccount, const SimConnectionPtr& sameCharacter,
                                  const std::string& accountId) {
  if (sameAccount && !sameCharacter) return "player already logged in for this account";
  if (sameCharacter && sameCharacter->accountId != accountId) return "character already online";
  return nullptr;
}

bj::object clientUpdateRequiredFrame() {
  return {{"code", "client_update_required"},
          {"message", "Update the app to join this world."},
          {"fatal", true},
          {"minClientSimVersion", ClientSimVersion::kMinimum}};
}

// The sheet migrations a join runs; whether any changed the sheet. Throws on
// a sheet the codec cannot read.
bool migrateJoiningSheet(bj::object& sheet, const std::string& actorId, const std::string& name,
                         const std::string& accountId, const items::StashPlacer* stash) {
  bool changed = false;
  // Before the wands are looked at: a new hero's wand rolls its element too.
  changed |= ServerSheetCodec::migrateStartingKit(sheet, actorId, name, accountId);
  changed |= ServerSheetCodec::migrateMissingWandInfusions(sheet, actorId, name, accountId);
  // Crystals the stash has room for wait past the bag size until settled.
  changed |= ServerSheetCodec::migrateCrystalSlots(sheet, actorId, name, stash, accountId);
  // Trades name rows by their instance ids: each row gets one of its own.
  changed |= migrateMissingItemInstanceIds(sheet);
  return changed;
}

// What the player is told when the character's sheet could not be read: a
// sheet this server keeps for another account is a refusal that no retry
// mends, named with the character; anything else is the store being away.
bj::object sheetLoadRefusal(const std::string& characterId, const std::exception& e) {
  const auto* store = dynamic_cast<const SheetStoreException*>(&e);
  if (store && store->statusCode() == 403)
    return {{"message",
             "Character " + characterId + " cannot be played: this world server keeps its sheet for another account."},
            {"fatal", true}};
  if (store && store->statusCode() == SheetStoreException::kUnreadableStatus)
    return {{"message", "character sheet unreadable"}, {"fatal", true}};
  return {{"message", "account service unavailable"}};
}

}  // namespace shard_join

using namespace shard_join;

std::shared_ptr<SimShard> SimShard::create(SimShardConfig config) {
  return std::shared_ptr<SimShard>(new SimShard(std::move(config)));
}

SimShard::SimShard(SimShardConfig config) : _config(std::move(config)), _simEpoch(newSimEpoch()) {
  if (_config.capacity < 1) _config.capacity = 70;
  if (!_config.loginQueue) _config.loginQueue = std::make_shared<LoginQueue>();
  if (!_config.allowlist) _config.allowlist = std::make_shared<ShardAllowlist>();
  _rules = std::make_unique<BuiltWorldStepRules>();
  if (_config.holdArena) _rules->holdArena();
  WorldNeighbours* neighbours = &_rules->worldNeighbours();
  _world = _config.dungeonFactory
               ? _config.dungeonFactory(neighbours)
               : std::make_unique<HeadlessDungeonState>(HeadlessDungeonState::Options{.neighbours = neighbours});
  _world->setWorldRates(_config.worldRates);
  _world->huntsAsleepAtOnce = _config.huntsAsleepAtOnce;
  // On a world server a friend teleport asks the server's friend lists and
  // connections. A co-op host keeps no account friendships (its players'
  // friends are the relay's, by code): its world finds a friend by name.
  if (_config.social) {
    _world->friendPresenceFor = [this](const std::string& actorId, const std::string& friendId) {
      return friendPresenceFor(actorId, friendId);
    };
  }
  _harness = std::make_unique<HeadlessWorldSimHarness>(*_world, _rules->families());
  // The same hit, heal, tick and death rules as a solo world: one rule set.
  _rules->installRuleHooks(*_world, _harness->combatPorts());
  restoreKeptGround();
  restoreKeptParties();
  if (_config.servicesForWorld) {
    _ownServices = _config.servicesForWorld(*_world);
    _config.services = _ownServices.get();
    // The services are the shard's own: they never outlive `this`.
    _ownServices->attachShard(*this);
  }
}

std::optional<ShardCaller> SimShard::liveCaller(const std::string& actorId) const {
  for (const auto& [id, conn] : _connections)
    if (conn->actorId == actorId && conn->live())
      return ShardCaller{conn->accountId, conn->actorId, conn->characterId, conn->token};
  return std::nullopt;
}

engine::Future<bool> SimShard::checkpointActor(const std::string& actorId) {
  for (const auto& [id, conn] : _connections)
    if (conn->actorId == actorId && conn->live())
      return _checkpoint(conn).then([](CheckpointOutcome o) { return o != CheckpointOutcome::persistenceFailed; });
  return engine::Future<bool>::value(false);
}

SimShard::~SimShard() {
  if (_world) _world->friendPresenceFor = nullptr;
}

std::shared_ptr<SimShard> SimShard::restarted() const {
  SimShardConfig c = _config;
  c.worldRates = _world->worldRates();
  // The replacement keeps the failed shard's crystal rule: a co-op shard
  // must not start sending crystals to a stash it never saves.
  auto fresh = create(std::move(c));
  fresh->_server = _server;
  if (const auto& host = _rules->bots().spawnPolicy().coopHostActorId) fresh->setHostActor(*host);
  return fresh;
}

void SimShard::setHostActor(const std::string& actorId) { _rules->bots().spawnPolicy().coopHostActorId = actorId; }

int64_t SimShard::nowMs() const { return _config.now ? _config.now() : utcNowMilliseconds(); }

int64_t SimShard::connectedPlayerCount() const {
  int64_t n = 0;
  for (const auto& [id, c] : _connections) n += c->live() ? 1 : 0;
  return n;
}

void SimShard::addConnection(const SimConnectionPtr& conn) {
  _connections.set(conn->clientId, conn);
  _connectionList.reset();
}

void SimShard::dropConnection(int64_t clientId) {
  _connections.erase(clientId);
  _connectionList.reset();
}

std::shared_ptr<const std::vector<SimConnectionPtr>> SimShard::connectionList() {
  if (!_connectionList) _connectionList = std::make_shared<const std::vector<SimConnectionPtr>>(connections());
  return _connectionList;
}

std::vector<SimConnectionPtr> SimShard::connections() const {
  std::vector<SimConnectionPtr> out;
  out.reserve(_connections.size());
  for (const auto& [id, c] : _connections) out.push_back(c);
  return out;
}

SimConnectionPtr SimShard::connectionFor(int64_t clientId) const {
  const auto* c = _connections.find(clientId);
  return c ? *c : nullptr;
}

bool SimShard::isRegistered(const SimConnectionPtr& conn) const {
  const auto* c = _connections.find(conn->clientId);
  return c && *c == conn;
}

void SimShard::sendErrorTo(const SimSend& send, bj::object frame) {
  bj::object out;
  out["t"] = "sim_error";
  for (auto& kv : frame) out[kv.key()] = kv.value();
  try {
    send(vorthune::json::serialize(out));
  } catch (...) {
  }
}

bool SimShard::hasCapacity(const SimConnectionPtr& existing) const {
  int64_t count = occupiedPlaces();
  if (existing && existing->live()) --count;
  return count < _config.capacity;
}

std::optional<bj::object> SimShard::loginQueueReply(const std::string& accountId, const SimConnectionPtr& existing) {
  if (existing && hasCapacity(existing)) return std::nullopt;
  const int64_t free = std::max<int64_t>(0, _config.capacity - occupiedPlaces());
  auto decision = _config.loginQueue->request(accountId, free, nowMs());
  switch (decision.outcome) {
    case LoginQueueOutcome::admitted:
      return std::nullopt;
    case LoginQueueOutcome::queued:
      return decision.status->toWire();
    case LoginQueueOutcome::rejected:
      return bj::object{{"message", "world is full"}};
  }
  return std::nullopt;
}

bool SimShard::canResumeClient(const SimConnectionPtr& existing) const {
  return existing && isRegistered(existing) && existing->live() && _world->actorState(existing->actorId);
}

void SimShard::renewLeaseFor(const SimConnectionPtr& conn) {
  if (!conn->lease || !_config.leases) return;
  try {
    conn->lease = _config.leases->renew(*conn->lease, kLeaseTtlMs);
  } catch (const std::exception& e) {
    WorldSimLog::warn("lease renew failed characterId=" + conn->characterId + ": " + e.what());
  }
}

void SimShard::releaseLease(const std::string& characterId, const std::optional<CharacterLease>& lease,
                            const char* what) {
  if (!lease || !_config.leases) return;
  try {
    _config.leases->release(*lease);
  } catch (const std::exception& e) {
    WorldSimLog::warn(std::string(what) + " characterId=" + characterId + ": " + e.what());
  }
}

engine::Future<void> SimShard::waitForAllCleanups() {
  auto self = shared_from_this();
  while (!_cleanups.empty()) {
    const std::string characterId = _cleanups.begin()->first;
    co_await waitForCharacterCleanup(characterId);
    // An entry whose leave has ended and that nobody waited on goes too.
    auto it = _cleanups.find(characterId);
    if (it != _cleanups.end() && it->second.isReady()) _cleanups.erase(it);
  }
}

engine::Future<void> SimShard::waitForCharacterCleanup(const std::string& characterId) {
  auto self = shared_from_this();
  while (true) {
    auto it = _cleanups.find(characterId);
    if (it == _cleanups.end()) co_return;
    auto pending = it->second;
    engine::Completer<void> done;
    pending.onComplete([done] { done.complete(); });
    co_await done.future();
    auto again = _cleanups.find(characterId);
    if (again != _cleanups.end() && again->second.isReady()) _cleanups.erase(again);
  }
}

namespace {

// What a player whose sheet did not load is told: a stored sheet that does
// not read is no service away, and trying again will not mend it.
}  // namespace

engine::Future<bool> SimShard::sessionStillOpen(std::string token, SimSend send) {
  auto self = shared_from_this();
  bool open = false;
  try {
    open = co_await _config.sessionOpen(token);
  } catch (const std::exception& e) {
    WorldSimLog::error("session check failed", e.what());
    sendErrorTo(send, {{"message", "account service unavailable"}});
    co_return false;
  }
  // A signed token whose session the service ended (a logout).
  if (!open) sendErrorTo(send, {{"message", "invalid token"}, {"fatal", true}});
  co_return open;
}

engine::Future<SimConnectionPtr> SimShard::connectAuthenticated(bj::object hello, Reject reject, SimSend send) {
  auto self = shared_from_this();
  // 1. Version.
  if (ClientSimVersion::requiresStoreUpdate(hello.if_contains("clientSimVersion"))) {
    sendErrorTo(send, clientUpdateRequiredFrame());
    co_return nullptr;
  }
  // 2. Fields.
  const auto token = textField(hello, "token").value_or("");
  const auto characterId = textField(hello, "characterId").value_or("");
  (void)textField(hello, "name");
  const std::string shardId = textField(hello, "shardId").value_or(_config.shardId);
  if (token.empty()) {
    sendErrorTo(send, {{"message", "token required"}});
    co_return nullptr;
  }
  if (characterId.empty()) {
    sendErrorTo(send, {{"message", "characterId required"}});
    co_return nullptr;
  }
  // 3. Token: nothing else is read or touched before it checks.
  auto claims = _config.auth ? _config.auth->validateClaims(token) : std::nullopt;
  if (!claims) {
    sendErrorTo(send, {{"message", "invalid token"}, {"fatal", true}});
    co_return nullptr;
  }
  if (_config.sessionOpen) {
    const bool open = co_await sessionStillOpen(token, send);
    if (!open) co_return nullptr;
  }
  const std::string accountId = claims->accountId;
  const std::optional<std::string> sid = claims->sessionId;
  // 4. Leaving the queue.
  if (const auto* leave = hello.if_contains("leaveLoginQueue"); leave && leave->is_bool() && leave->get_bool()) {
    _config.loginQueue->remove(accountId);
    sendErrorTo(send, {{"code", "login_queue_left"}, {"message", "left the login queue"}});
    co_return nullptr;
  }
  // 5. Waits.
  co_await waitForCharacterCleanup(characterId);
  co_await waitForPendingCheckpoint(characterId);
  // 6. Sheet.
  std::optional<bj::object> sheet;
  try {
    sheet = co_await _config.sheets->load(accountId, characterId, token);
  } catch (const std::exception& e) {
    WorldSimLog::error("sheet load failed characterId=" + characterId, e.what());
    sendErrorTo(send, sheetLoadRefusal(characterId, e));
    co_return nullptr;
  }
  if (!sheet) {
    sendErrorTo(send, {{"message", "character not found"}, {"fatal", true}});
    co_return nullptr;
  }
  // 7. Allowlist.
  if (!_config.allowlist->allows(shardId)) {
    sendErrorTo(send, {{"message", "shard not allowed"}, {"fatal", true}});
    co_return nullptr;
  }
  // 8. Duplicates.
  SimConnectionPtr sameAccount, sameCharacter;
  for (const auto& [id, c] : _connections) {
    if (!c->live()) continue;
    if (c->accountId == accountId) sameAccount = c;
    if (c->characterId == characterId) sameCharacter = c;
  }
  if (const char* refusal = duplicateLoginRefusal(sameAccount, sameCharacter, accountId)) {
    sendErrorTo(send, {{"message", refusal}});
    co_return nullptr;
  }
  // 9. Name.
  std::string name = trimmedName(*sheet);
  // 10. Economy.
  int64_t vyreCoins = 0;
  try {
    vyreCoins = co_await _config.services->loadVyreCoins(accountId);
  } catch (const std::exception& e) {
    WorldSimLog::error("account stash load failed accountId=" + accountId, e.what());
    sendErrorTo(send, {{"message", "account service unavailable"}});
    co_return nullptr;
  }
  // 11. Queue.
  if (auto frame = loginQueueReply(accountId, sameCharacter)) {
    sendErrorTo(send, std::move(*frame));
    co_return nullptr;
  }
  // 12. Waits again.
  co_await waitForCharacterCleanup(characterId);
  co_await waitForPendingCheckpoint(characterId);
  // 13. Takeover.
  if (canResumeClient(sameCharacter)) {
    auto conn = resumeClient(sameCharacter, accountId, characterId, name, std::move(reject), send, sid, token);
    if (auto* actor = _world->actorState(conn->actorId)) actor->vyreCoins = vyreCoins;
    renewLeaseFor(conn);
    co_return conn;
  }
  // 14. Lease.
  std::optional<CharacterLease> lease;
  if (!acquireJoinLease(accountId, characterId, sid, shardId, sameCharacter != nullptr, send, lease)) co_return nullptr;
  // 15. Capacity, checked again after the waits.
  if (!hasCapacity(sameCharacter)) {
    releaseLease(characterId, lease, "login lease release failed");
    auto status = _config.loginQueue->putFront(accountId, nowMs());
    sendErrorTo(send, status.toWire());
    co_return nullptr;
  }
  // 16. The sheet again: the one the previous session saved.
  co_await waitForPendingCheckpoint(characterId);
  try {
    sheet = co_await _config.sheets->load(accountId, characterId, token);
  } catch (const std::exception& e) {
    WorldSimLog::error("sheet load after lease failed characterId=" + characterId, e.what());
    releaseLease(characterId, lease, "login lease release failed");
    sendErrorTo(send, sheetLoadRefusal(characterId, e));
    co_return nullptr;
  }
  if (!sheet) {
    releaseLease(characterId, lease, "login lease release failed");
    sendErrorTo(send, {{"message", "character not found"}, {"fatal", true}});
    co_return nullptr;
  }
  name = trimmedName(*sheet);
  // 17 to 19. Migrations, saved when they changed anything; surplus crystals to the stash.
  const bool migrated = co_await migrateJoiningSheetOf(accountId, characterId, name, *sheet);
  if (!migrated) {
    releaseLease(characterId, lease, "login lease release failed");
    sendErrorTo(send, {{"message", "character not found"}, {"fatal", true}});
    co_return nullptr;
  }
  // 20. The connection.
  SimConnectionPtr conn;
  try {
    conn = registerClient(accountId, characterId, vyreCoins, name, std::move(reject), send, sid, *sheet, token);
  } catch (const std::exception& e) {
    WorldSimLog::error("sheet unreadable characterId=" + characterId, e.what());
    releaseLease(characterId, lease, "login lease release failed");
    sendErrorTo(send, {{"message", "character not found"}, {"fatal", true}});
    co_return nullptr;
  }
  conn->shardId = shardId;
  conn->lease = lease;
  co_return conn;
}

bool SimShard::acquireJoinLease(const std::string& accountId, const std::string& characterId,
                                const std::optional<std::string>& sid, const std::string& shardId, bool takeover,
                                const SimSend& send, std::optional<CharacterLease>& lease) {
  if (!_config.leases) return true;
  try {
    lease = _config.leases->acquire(accountId, characterId, sid.value_or("unknown"), shardId, kLeaseTtlMs, takeover);
  } catch (const CharacterLeaseException& e) {
    sendErrorTo(send, {{"message", e.code() == 409 ? "character assigned to another shard" : "lease unavailable"},
                       {"fatal", true}});
    return false;
  }
  return true;
}

engine::Future<bool> SimShard::migrateJoiningSheetOf(std::string accountId, std::string characterId, std::string name,
                                                     bj::object& sheet) {
  std::optional<AccountStashSnapshot> stash;
  if (_config.crystalReturnsToStash) {
    try {
      stash = co_await _config.services->loadStash(accountId);
    } catch (const std::exception&) {
      WorldSimLog::warn("crystal slot stash load failed accountId=" + accountId);
    }
  }
  // The migration only asks whether the stash has room: it places on a copy.
  const items::StashPlacer room = [copy = stash](const HeadlessInventoryEntry& row) mutable {
    return copy && StashAuthority::placeInStash(*copy, row);
  };
  bool changed = false;
  try {
    changed = migrateJoiningSheet(sheet, "chr-" + characterId, name, accountId, stash ? &room : nullptr);
  } catch (const std::exception& e) {
    // A sheet the codec cannot read cannot become an actor either.
    WorldSimLog::error("sheet unreadable characterId=" + characterId, e.what());
    co_return false;
  }
  bool stored = true;
  if (changed) {
    const int64_t revision = items::sheetRevisionFrom(sheet);
    co_await saveMigratedSheet(accountId, characterId, sheet);
    stored = items::sheetRevisionFrom(sheet) != revision;
  }
  // The commit writes the bag over the stored sheet: only over a migrated one.
  if (_config.crystalReturnsToStash && stored) co_await settleCrystalOverflow(accountId, characterId, name, sheet);
  co_return true;
}

engine::Future<void> SimShard::settleCrystalOverflow(std::string accountId, std::string characterId, std::string name,
                                                     bj::object& sheet) {
  // Any failure leaves the sheet as it was: the crystals stay in the bag
  // and the next join tries again.
  try {
    HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-" + characterId, name, sheet, accountId);
    const int64_t bagSize = a.inventorySize();
    if (int64_t(a.inventory.size()) <= bagSize) co_return;
    const std::optional<AccountStashSnapshot> stash = co_await _config.services->loadStash(accountId);
    if (!stash) co_return;
    AccountStashSnapshot next = *stash;
    auto bag = items::CrystalSlotMigration::settleOverflowToStash(
        a.inventory, bagSize,
        [&next](const HeadlessInventoryEntry& row) { return StashAuthority::placeInStash(next, row); });
    if (!bag) co_return;
    const int64_t version = stash_fields::version(*stash);
    next = stash_fields::with(next, version + 1, stash_fields::gold(next), stash_fields::vyreCoins(next));
    co_await _config.services->commitCrystalReturn(accountId, characterId, version, *bag, next);
    a.inventory = std::move(*bag);
    ServerSheetCodec::mergeActorIntoSheet(sheet, a);
    ServerSheetCodec::normalizeSheet(sheet);
  } catch (const std::exception&) {
    WorldSimLog::warn("crystal slot stash return failed characterId=" + characterId);
  }
}

engine::Future<void> SimShard::saveMigratedSheet(std::string accountId, std::string characterId, bj::object& sheet) {
  // A failed save is logged; the join goes on with the migrated sheet unsaved.
  try {
    const int64_t expected = items::sheetRevisionFrom(sheet);
    bj::object saved = sheet;
    saved["sheetRevision"] = expected + 1;
    co_await _config.sheets->save(accountId, characterId, expected, saved);
    sheet = std::move(saved);
  } catch (const std::exception& e) {
    WorldSimLog::error("sheet migrate save failed characterId=" + characterId, e.what());
  }
}

SimConnectionPtr SimShard::registerClient(const std::string& accountId, const std::string& characterId,
                                          int64_t vyreCoins, const std::string& name, Reject reject, SimSend send,
                                          const std::optional<std::string>& sid, const bj::object& sheet,
                                          const std::string& token) {
  const std::string actorId = "chr-" + characterId;
  HeadlessActor actor = ServerSheetCodec::actorFromSheet(actorId, name, sheet, accountId);
  // A place in the world, an admin right and an invisible flag are never a
  // sheet's to give: whoever places the actor sets them. The right is the
  // operator's list's, for the account the token was signed for.
  actor.admin = _config.adminAccountIds.contains(accountId);
  if (actor.admin) WorldSimLog::info("admin joined shardId=" + _config.shardId + " accountId=" + accountId);
  actor.invisible = false;
  actor.vyreCoins = vyreCoins;
  _world->addActor(std::move(actor));
  _world->applyLoginSpawnIfInstanceGone(actorId);
  if (auto* focus = _world->focusShard()) (void)_world->refreshInstanceCapacity(*focus);

  auto conn = std::make_shared<SimClientConnection>();
  conn->clientId = _nextClientId++;
  conn->actorId = actorId;
  conn->name = name;
  conn->shardId = _config.shardId;
  conn->characterId = characterId;
  conn->accountId = accountId;
  conn->token = token;
  conn->sid = sid;
  conn->send = std::move(send);
  conn->close = std::move(reject);
  const int64_t now = nowMs();
  conn->lastActivityAt = conn->lastSessionCheckAt = conn->connectedAt = conn->lastMoveAt = now;
  conn->traffic = SimTrafficMeter(now);
  addConnection(conn);
  return conn;
}

SimConnectionPtr SimShard::resumeClient(const SimConnectionPtr& old, const std::string& accountId,
                                        const std::string& characterId, const std::string& name, Reject reject,
                                        SimSend send, const std::optional<std::string>& sid,
                                        const std::string& token) {
  old->replaced = true;
  old->open = false;
  // The player is back: the world's hunt for the character ends.
  _world->autoHuntSessions.erase(old->actorId);
  dropConnection(old->clientId);
  safeSend(old, bj::object{{"t", "sim_error"},
                           {"message", "character session replaced by another login"},
                           {"fatal", true}});
  old->attached = false;
  try {
    if (old->close) old->close();
  } catch (const std::exception& e) {
    WorldSimLog::warn("takeover expire failed clientId=" + std::to_string(old->clientId) + ": " + e.what());
  }
  auto conn = std::make_shared<SimClientConnection>();
  conn->clientId = _nextClientId++;
  conn->actorId = old->actorId;
  conn->name = name;
  conn->shardId = old->shardId;
  conn->characterId = characterId;
  conn->accountId = accountId;
  conn->token = token;
  conn->sid = sid ? sid : old->sid;
  conn->send = std::move(send);
  conn->close = std::move(reject);
  conn->lease = old->lease;
  const int64_t now = nowMs();
  conn->lastActivityAt = conn->lastSessionCheckAt = conn->connectedAt = now;
  conn->lastMoveAt = old->lastMoveAt;
  conn->traffic = SimTrafficMeter(now);
  addConnection(conn);
  if (auto* actor = _world->actorState(conn->actorId)) {
    actor->ready = false;
    if (!name.empty()) actor->name = name;
  }
  return conn;
}

bool SimShard::handleHello(const SimConnectionPtr& conn, const bj::object& hello) {
  if (conn->welcomed) {
    sendError(conn, "hello already sent");
    return false;
  }
  conn->welcomed = true;
  conn->ready = false;
  HeadlessActor* actor = _world->actorState(conn->actorId);
  if (actor) actor->ready = false;
  conn->clientPlatform = logValue(hello.if_contains("clientPlatform"));
  if (auto reason = logValue(hello.if_contains("reconnectReason"))) {
    WorldSimLog::info("player reconnected shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                      " actorId=" + conn->actorId + " characterId=" + conn->characterId +
                      " name=" + vorthune::json::serialize(bj::value(conn->name)) +
                      " platform=" + conn->clientPlatform.value_or("?") + " reason=" + vorthune::json::serialize(bj::value(*reason)));
  }
  SimEvents joinEvents;
  append(joinEvents, settleStartingLand(*_world, conn->actorId, hello));
  append(joinEvents, _world->syncHunterIdentity(conn->actorId));
  actor = _world->actorState(conn->actorId);
  if (actor) CombatSheetAuthority::applyToActor(*actor, *_world);
  // A player back from a dropped connection may still have an NPC's panel
  // open; a restarted world forgot the talk that opened it.
  if (actor && hello.contains("reconnectReason")) NpcAuthority::renewAccessInRange(*actor, *_world);

  bj::array raining;
  for (const auto& land : _world->weather.rainingLands()) raining.emplace_back(land);
  bj::object welcome;
  welcome["t"] = "sim_welcome";
  welcome["actorId"] = conn->actorId;
  welcome["shardId"] = _config.shardId;
  welcome["simEpoch"] = _simEpoch;
  welcome["tick"] = _tick;
  welcome["name"] = conn->name;
  welcome["characterId"] = conn->characterId;
  welcome["clientSimVersion"] = ClientSimVersion::kCurrent;
  welcome["minClientSimVersion"] = ClientSimVersion::kMinimum;
  welcome["contentVersions"] = LoadedContentVersions::snapshot().toJson();
  welcome["worldRates"] = _world->worldRates().toJson();
  welcome["dayNightOriginMs"] = DayNightCycle::originMs();
  welcome["rainingLands"] = std::move(raining);
  // Where the actor stands: a re-entered character is drawn there at once,
  // not where the client's copy of its sheet last had it.
  if (actor) {
    welcome["floorId"] = actor->floorId;
    welcome["tileX"] = actor->tileX();
    welcome["tileY"] = actor->tileY();
  }
  safeSend(conn, welcome);
  // The operator's record of who came in; the token stays out of it.
  WorldSimLog::info("player joined shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                    " accountId=" + conn->accountId + " characterId=" + conn->characterId +
                    " name=" + vorthune::json::serialize(bj::value(conn->name)));

  if (!joinEvents.empty()) {
    deliverIntentEvents(joinEvents, conn->clientId);
    (void)_checkpoint(conn);
  }
  const bool resuming = hasNumber(hello, "lastAckedBatchSeq") || hasNumber(hello, "lastAckedTick");
  sendSnapshotTo(conn, resuming ? "reconnect" : "login");
  // The player's friends, and to its friends that it came.
  startSocialSnapshot(conn);

  actor = _world->actorState(conn->actorId);
  if (actor) {
    // The saved passive cooldowns run on here: a relog never hands a
    // Rebirth or a Last Stand back early. The world's rites hold some.
    WorldRulesInForce inForce(_harness->worldStep().ruleSets());
    UniquePassiveCooldowns::restoreSaved(*_world, *actor, nowMs());
    SimEvents login;
    login.push_back(makeEvent(CombatSheetAuthority::combatStateEventFor(*actor, _world.get())));
    append(login, DeathMarkerAuthority::loginEvents(*actor, _world->utcNowMs()));
    if (actor->fightStatusRemaining > 0) {
      login.push_back(makeEvent(FightStatusEvent{.actorId = actor->id, .remainingSeconds = actor->fightStatusRemaining}));
    }
    append(login, UniquePassiveCooldowns::activeEventsFor(*_world, *actor, _harness->combatPorts().combatState()));
    const bool targeted = actor->monstersTargeting || _world->monsterTargetsActor(actor->id);
    if (actor->combatStatusRemaining > 0 || targeted) {
      login.push_back(makeEvent(CombatStatusEvent{
          .actorId = actor->id, .remainingSeconds = actor->combatStatusRemaining, .monstersTargeting = targeted}));
    }
    if (actor->stunProtectionRemaining > 0) {
      login.push_back(
          makeEvent(StunProtectionEvent{.actorId = actor->id, .remainingSeconds = actor->stunProtectionRemaining}));
    }
    // The client keeps no codex of its own: without this its infuse view
    // would open empty until the next recipe is learned.
    if (!actor->forgeCodex.empty()) login.push_back(ForgeCraftingAuthority::codexEvent(*actor));
    deliverToClient(conn->clientId, login);
  }
  rejoinKeptParties(conn->actorId);
  if (hasNumber(hello, "lastAckedBatchSeq")) {
    sendCatchupBySeq(conn, truncatedNumber(hello.at("lastAckedBatchSeq")));
  } else if (hasNumber(hello, "lastAckedTick")) {
    sendCatchupByTick(conn, truncatedNumber(hello.at("lastAckedTick")));
  }
  return true;
}

}  // namespace vorthune
