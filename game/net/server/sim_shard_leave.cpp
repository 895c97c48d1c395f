// How a client leaves a shard and what happens to its character: the one
// removal routine and every road into it (logout, transport close, silent
// expiry, idle kick, failed revalidation), and the checkpoints that write the
// character back into its sheet.
#include <boost/json.hpp>
#include <cmath>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "save/ground_loot_ledger.h"
#include "save/kept_party_ledger.h"
#include "save/sqlite_social_store.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intents.h"
#include "sim/quests/arena_authority.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_leave {

// A future of its own that completes when `f` does, whatever its result:
// a future may be awaited once, and several parties wait for these.
template <class T>
engine::Future<void> whenDone(const engine::Future<T>& f) {
  // The callback never looks at the result of `f`, so a failed `f` completes this future just as a
  // successful one does. The completer is captured by copy and shares its state with the future
  // returned here.
  engine::Completer<void> done;
  f.onComplete([done] { done.complete(); });
  return done.future();
}

// Being targeted wins over the remaining time, since the countdown means nothing while a monster
// still holds the actor. Seconds are rounded up: 4.2 left reads "Wait 5s", and 0.3 reads "Wait 1s"
// instead of "0s".
std::string logoutRefusal(bool targeted, double combatSecondsLeft) {
  if (targeted) return "Cannot log out while a monster is targeting you.";
  if (combatSecondsLeft > 0) {
    return "Cannot log out yet. Wait " + std::to_string(static_cast<int64_t>(std::ceil(combatSecondsLeft))) +
           "s after monsters stop targeting you.";
  }
  return "Cannot log out yet. Wait a moment after monsters stop targeting you.";
}

}  // namespace shard_leave

using namespace shard_leave;

// Called from catch blocks around single cleanup steps, so that one failing step is recorded under
// its phase name and the steps after it still run.
void SimShard::logCleanupFailure(const SimClientConnection& conn, const char* phase, const std::string& error) {
  WorldSimLog::error("client cleanup failed clientId=" + std::to_string(conn.clientId) + " actorId=" + conn.actorId +
                         " phase=" + phase,
                     error);
}

// Scans the registered connections, because two sessions can share one actor when a new login
// takes over. `except` leaves one connection out of the answer.
bool SimShard::hasLiveOwner(const std::string& actorId, const SimClientConnection* except) const {
  for (const auto& [id, c] : _connections) {
    if (c.get() != except && c->actorId == actorId && c->live()) return true;
  }
  return false;
}

// Dead means hp below 1, the same limit the logout and expiry checks use. A missing actor or one
// with hp of 1 or more is left as it is, so calling this twice does no harm.
void SimShard::respawnDeadActorIfNeeded(const std::string& actorId) {
  const HeadlessActor* actor = _world->actorState(actorId);
  if (!actor || actor->hp >= 1) return;
  deliverEvents(_world->applyRespawn(RespawnIntent{.actorId = actorId}));
}

// The connection is dropped before any waiting starts, so a second call for the same client finds
// nothing and gets `skipped` instead of running the removal twice.
engine::Future<CheckpointOutcome> SimShard::unregisterClient(int64_t clientId, bool checkpoint) {
  auto conn = connectionFor(clientId);
  if (!conn) return engine::Future<CheckpointOutcome>::value(CheckpointOutcome::skipped);
  dropConnection(clientId);
  return unregisterNow(conn, checkpoint);
}

engine::Future<CheckpointOutcome> SimShard::unregisterNow(SimConnectionPtr conn, bool checkpoint) {
  // Declared before `finish` on purpose: locals are destroyed in reverse order, so the shard is
  // still held when the destructor of `Finish` uses its raw pointer.
  auto self = shared_from_this();
  const std::string characterId = conn->characterId;
  co_await waitForCharacterCleanup(characterId);
  engine::Completer<void> cleanup;
  _cleanups[characterId] = cleanup.future();
  // A destructor does the release so that it happens on each way out of the coroutine, early
  // return or exception alike. Otherwise whoever awaits this character's entry in `_cleanups`
  // would wait forever.
  struct Finish {
    SimShard* shard;
    std::string characterId;
    engine::Completer<void> done;
    ~Finish() {
      auto it = shard->_cleanups.find(characterId);
      // The entry is erased before the completer fires, so code resumed by `complete()` does not
      // find this finished cleanup in the map.
      if (it != shard->_cleanups.end() && it->second.isReady() == false) shard->_cleanups.erase(it);
      done.complete();
    }
  } finish{this, characterId, cleanup};

  const std::string actorId = conn->actorId;
  try {
    // A match left by logging out is lost, so the sheet saved below holds
    // the way out and full vitals, never the arena floor.
    if (!hasLiveOwner(actorId))
      deliverEvents(_world->neighbours().settleArenaIfEscaping(*_world, actorId, ArenaConstants::kExitFloorId,
                                                                   ArenaConstants::kExitTileX, ArenaConstants::kExitTileY, "logout"));
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "arena settlement", e.what());
  }
  // Runs before the checkpoint because the sheet is built from the actor's current state; a dead
  // actor would otherwise be saved as dead.
  try {
    respawnDeadActorIfNeeded(actorId);
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "respawn", e.what());
  }
  if (hasLiveOwner(actorId)) {
    // A new login already took the actor over: only this session's sheet.
    // Not a co_await inside ?: (g++ 12 mis-compiles a suspended conditional).
    if (!checkpoint) co_return CheckpointOutcome::skipped;
    // `checkpointAfter` replaces `conn` with the live, welcomed connection of this character if
    // there is one, so the save is made with the new session's lease and not the old one's.
    co_return co_await _checkpoint(conn);
  }
  try {
    deliverEvents(_config.services->cancelTradesOf(actorId));
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "trade cancellation", e.what());
  }
  // Out of its party before its sheet is saved: the party without it is
  // kept in the same commit as the sheet, so a crash keeps both or neither.
  SimEvents leaving;
  const std::optional<Party> party = detachFromParty(conn, leaving);
  // The party change may be picked up by a commit other than the one asked for below. With the
  // character marked, whichever commit takes the party change writes this sheet along with it.
  if (checkpoint && _partiesPending) _groundCharacters.emplace(characterId, conn);
  CheckpointOutcome outcome = CheckpointOutcome::skipped;
  if (checkpoint) outcome = co_await _checkpoint(conn);
  // Asked a second time because the checkpoint suspends, and the answer from before it may be out
  // of date. Removing the actor now would pull it from under the new session.
  if (hasLiveOwner(actorId)) {
    // A login arrived during the checkpoint: it finds its party again.
    if (party) {
      for (const SimEventPtr& e : _harness->worldStep().rejoinKeptParty(*party)) {
        if (const auto* update = e ? eventAs<PartyUpdatedEvent>(*e) : nullptr) deliverPartyUpdate(*update, e);
      }
    }
    if (!leaving.empty()) deliverEvents(leaving);
    co_return outcome;
  }
  // Given back only after the checkpoint, which renews it. Emptying the connection's own lease at
  // the same time keeps later code from renewing or releasing it again through `conn`.
  auto lease = std::exchange(conn->lease, std::nullopt);
  releaseLease(characterId, lease, "lease release failed");
  bool removed = false;
  try {
    // A summon never outlives its owner's stay in the world.
    leaving = SummonAuthority::revokeSummon(actorId, *_world);
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "summon cleanup", e.what());
  }
  try {
    _world->removeActor(actorId);
    removed = true;
    // Forgets the last look at the bag, so that if this actor comes back, `noteGroundChanges`
    // treats its first look as a change and does not compare with an old stay.
    _itemsSeen.erase(actorId);
    // The number of actors has just changed, so the capacity is worked out again after the
    // removal; an event is added only when the refresh returns one.
    if (auto* focus = _world->focusShard()) {
      if (auto capacity = _world->refreshInstanceCapacity(*focus)) leaving.push_back(capacity);
    }
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "actor removal", e.what());
  }
  WorldSimLog::info("player left shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                    " accountId=" + conn->accountId + " characterId=" + characterId +
                    " name=" + vorthune::json::serialize(bj::value(conn->name)));
  // Its friends' lists no longer show it online.
  pushFriendPresence(conn);
  if (leaving.empty()) {
    // With nothing else to report, the departure is announced only if the actor is really gone:
    // removed just now, or no longer found although the removal threw.
    if (removed || !_world->actorState(actorId)) deliverEvents({makeEvent(ActorLeftEvent{.actorId = actorId})});
  } else {
    leaving.push_back(makeEvent(ActorLeftEvent{.actorId = actorId}));
    deliverEvents(leaving);
  }
  // Comes after the actor's removal, since before it the instance would still hold the one who is
  // leaving.
  try {
    deliverEvents(_world->closeIfInstanceEmpty());
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "instance cleanup", e.what());
  }
  co_return outcome;
}

// Unregisters with checkpoint set to false, so no sheet is saved on this road; a caller that wants
// the latest progress kept must save it beforehand. Failures are logged under the two phase names
// and not passed on, so the returned future still completes.
engine::Future<void> SimShard::closeAndUnregister(SimConnectionPtr conn, const char* closePhase,
                                                  const char* unregisterPhase) {
  auto self = shared_from_this();
  if (isRegistered(conn)) {
    // The flags are cleared before `close` is called, so code that runs as a result of the close
    // already sees a connection that has ended.
    conn->open = false;
    conn->ready = false;
    conn->attached = false;
    try {
      if (conn->close) conn->close();
    } catch (const std::exception& e) {
      logCleanupFailure(*conn, closePhase, e.what());
    }
  }
  try {
    (void)co_await unregisterClient(conn->clientId, false);
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, unregisterPhase, e.what());
  }
}

engine::Future<void> SimShard::disconnectForShardRestart(SimConnectionPtr conn) {
  return closeAndUnregister(std::move(conn), "restart transport close", "restart unregister");
}

// A closed transport does not by itself end the stay of a welcomed client: it is only marked
// unattached, and its actor remains until `expireSilentClients` lets it go or another road removes
// it.
void SimShard::handleTransportClosed(const SimConnectionPtr& conn) {
  if (!isRegistered(conn) || !conn->live()) return;
  conn->attached = false;
  const int64_t now = nowMs();
  WorldSimLog::info("transport closed shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                    " actorId=" + conn->actorId + " characterId=" + conn->characterId +
                    " name=" + vorthune::json::serialize(bj::value(conn->name)) +
                    " platform=" + conn->clientPlatform.value_or("?") +
                    " connectedFor=" + std::to_string((now - conn->connectedAt) / 1000) +
                    "s sinceHeartbeat=" + std::to_string(now - conn->lastActivityAt) + "ms");
  respawnDeadActorIfNeeded(conn->actorId);
  // A client that was never welcomed is removed at once, because the expiry and idle passes skip
  // such connections and would never clear it away.
  if (!conn->welcomed) {
    conn->open = false;
    (void)unregisterClient(conn->clientId, true);
  }
}

// Refuses while the actor is in a fight or in combat, otherwise unregisters with a checkpoint and
// then acknowledges. If the actor is no longer in the world there is nothing to refuse for, and
// the logout goes ahead.
engine::Future<void> SimShard::handleLogout(SimConnectionPtr conn, bool pageClosing) {
  auto self = shared_from_this();
  if (!isRegistered(conn)) co_return;
  // A character hunting offline is meant to stay: the client gets its acknowledgement, but the
  // connection is not unregistered and the actor goes on.
  if (huntingOffline(*conn)) {
    safeSend(conn, bj::object{{"t", "sim_logout_ack"}});
    co_return;
  }
  if (const HeadlessActor* actor = _world->actorState(conn->actorId)) {
    auto refuse = [&](const std::string& text) {
      // Remembers that the player wanted to go. Once the transport has closed too,
      // `expireSilentClients` ends the connection as soon as combat allows, without the usual
      // silent period.
      if (pageClosing) conn->logoutOnPageClose = true;
      safeSend(conn, bj::object{{"t", "sim_error"}, {"code", "logout_rejected"}, {"message", text}});
    };
    // Tested before hp, so fight status holds back even a dead actor, unlike the combat test
    // below.
    if (actor->fightStatusRemaining > 0) {
      refuse("Cannot log out while fight status is active.");
      co_return;
    }
    const bool targeted = actor->monstersTargeting || _world->monsterTargetsActor(actor->id);
    // An actor with hp below 1 may leave although monsters still target it; `unregisterNow`
    // respawns it before saving.
    if (actor->hp >= 1 && (actor->combatStatusRemaining > 0 || targeted)) {
      refuse(logoutRefusal(targeted, actor->combatStatusRemaining));
      co_return;
    }
  }
  (void)co_await unregisterClient(conn->clientId, true);
  // Sent after the awaited removal, so the client hears of its logout when the checkpoint attempt
  // is over and not while it is still running.
  safeSend(conn, bj::object{{"t", "sim_logout_ack"}});
}

// The reason is sent first, while the connection is still open, and only then are the flags
// cleared and the transport closed. The removal, with its checkpoint, is started but not awaited,
// so callers must not assume the sheet is saved on return.
void SimShard::endConnection(const SimConnectionPtr& conn, const std::string& message, const char* phase) {
  safeSend(conn, bj::object{{"t", "sim_error"}, {"message", message}, {"fatal", true}});
  conn->open = false;
  conn->attached = false;
  try {
    if (conn->close) conn->close();
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, phase, e.what());
  }
  (void)unregisterClient(conn->clientId, true);
}

// Works in two passes: the first only collects, the second ends connections, so that nothing is
// removed while the list is being walked.
void SimShard::kickIdleClients() {
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> kick;
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    // Standing still is normal when hunting offline, so the clock is kept at zero; when the player
    // returns, the full idle time starts afresh.
    if (huntingOffline(*conn)) {
      conn->lastMoveAt = now;
      conn->idleWarningSent = false;
      continue;
    }
    if (!conn->welcomed || !conn->live() || !conn->attached) continue;
    const int64_t idle = now - conn->lastMoveAt;
    if (idle < kIdleWarningMs) continue;
    const HeadlessActor* actor = _world->actorState(conn->actorId);
    // Fight status puts the kick off but not the warning: an idle fighter falls through to the
    // branch below, is warned once, and is kicked by a later pass after the fight status has run
    // out.
    if (idle >= kIdleKickMs && (!actor || actor->fightStatusRemaining <= 0)) {
      kick.push_back(conn);
    } else if (idle >= kIdleWarningMs && !conn->idleWarningSent) {
      conn->idleWarningSent = true;
      sendError(conn, "You will be kicked for inactivity in 1 minute unless you move.");
    }
  }
  for (const auto& conn : kick) {
    // Ending one connection runs other code, which may already have removed a later one on this
    // list.
    if (!isRegistered(conn)) continue;
    WorldSimLog::info("idle kick shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                      " actorId=" + conn->actorId + " characterId=" + conn->characterId);
    endConnection(conn, "kicked after 15 minutes without moving", "idle kick transport close");
  }
}

void SimShard::markLostConnections() {
  // An actor is lost unless one of its live connections reaches it: each
  // actor marked lost, then found again by a reachable one (no table of
  // the actors by their ids a tick).
  const int64_t now = nowMs();
  _reachable.clear();
  for (const auto& [id, conn] : _connections) {
    if (!conn->live()) continue;
    HeadlessActor* actor = _world->actorState(conn->actorId);
    if (!actor) continue;
    // Example: an actor has one silent and one active connection. Both set the flag here, and the
    // second pass clears it because of the active one, so the order of the connections does not
    // matter. An actor with no live connection is not touched and keeps the flag it had.
    actor->connectionLost = true;
    _reachable.emplace_back(actor,
                            huntingOffline(*conn) || (conn->attached && now - conn->lastActivityAt < kLostAfterMs));
  }
  for (const auto& [actor, ok] : _reachable)
    if (ok) actor->connectionLost = false;
  // Emptied at once so that no raw actor pointer outlives this call; actors may be removed before
  // the next one.
  _reachable.clear();
}

// Silence alone is not enough to remove a character: it must also be out of fight status and
// combat, or dead without fight status. One held back here is looked at again on the next call, so
// the removal comes late but is not lost.
void SimShard::expireSilentClients() {
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> expiring;
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (!conn->welcomed || !conn->live() || huntingOffline(*conn)) continue;
    // A page that closed after its logout was refused has nobody left to wait for, so only the
    // silent period is waived; the fight and combat tests below still apply.
    const bool closedWhileRefused = conn->logoutOnPageClose && !conn->attached;
    if (!closedWhileRefused && now - conn->lastActivityAt < kExpireAfterMs) continue;
    const HeadlessActor* actor = _world->actorState(conn->actorId);
    if (actor && actor->fightStatusRemaining > 0) continue;
    // These are the same conditions that `handleLogout` refuses on, so dropping the connection is
    // no quicker way out of combat than logging out. Change the two together.
    if (actor && actor->hp >= 1 &&
        (actor->combatStatusRemaining > 0 || actor->monstersTargeting || _world->monsterTargetsActor(actor->id))) {
      continue;
    }
    expiring.push_back(conn);
  }
  for (const auto& conn : expiring) {
    if (isRegistered(conn)) endConnection(conn, "session expired after inactivity", "expiry transport close");
  }
}

// Each token is first checked locally. Those that pass are then put to the `sessionOpen` service
// if one is configured, which can end a session that the local check still accepts.
void SimShard::startSessionRevalidation() {
  if (!_config.validateSessions || !_config.auth) return;
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> invalid, signedOk;
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (!conn->live() || huntingOffline(*conn) || conn->token.empty()) continue;
    if (now - conn->lastSessionCheckAt < kSessionCheckMs) continue;
    // Stamped before the check, so a check that throws is tried again after the normal interval
    // and not on each call. Such a connection lands in neither list and stays.
    conn->lastSessionCheckAt = now;
    try {
      if (!LocalAccountSessionValidator(*_config.auth).validateSession(conn->token)) invalid.push_back(conn);
      else signedOk.push_back(conn);
    } catch (const std::exception& e) {
      WorldSimLog::warn(std::string("session revalidation skipped: ") + e.what());
    }
  }
  // Sessions are ended after the loop, as ending one starts the removal of its connection.
  for (const auto& conn : invalid) endSession(conn);
  if (_config.sessionOpen)
    for (const auto& conn : signedOk) (void)endSessionIfClosed(conn);
}

engine::Future<void> SimShard::endSessionIfClosed(SimConnectionPtr conn) {
  auto self = shared_from_this();
  // Starts as true, so only a clear answer of "closed" ends the session; an exception leaves it
  // standing.
  bool open = true;
  try {
    open = co_await _config.sessionOpen(conn->token);
  } catch (const std::exception& e) {
    // The service is away: the player stays until it answers again.
    WorldSimLog::warn(std::string("session revalidation skipped: ") + e.what());
  }
  // The connection may have ended during the wait; `endSession` then finds it no longer live and
  // does nothing.
  if (!open) endSession(conn);
}

void SimShard::endSession(const SimConnectionPtr& conn) {
  if (!conn->live()) return;
  conn->open = false;
  safeSend(
      conn,
      bj::object{{"t", "sim_error"}, {"message", "signed in on another device or session expired"}, {"fatal", true}});
  conn->attached = false;
  // A transport that fails to close must not stop the removal below, so whatever it throws is
  // dropped.
  try {
    if (conn->close) conn->close();
  } catch (...) {
  }
  (void)unregisterClient(conn->clientId, true);
}

// --- checkpoints -------------------------------------------------------------

engine::Future<void> SimShard::waitForPendingCheckpoint(const std::string& characterId) {
  // Looks the character up again after each wait, because another checkpoint may have been chained
  // meanwhile under the same id. No iterator is kept across the wait, since the map can change
  // during it.
  auto self = shared_from_this();
  while (true) {
    auto it = _pendingCheckpoints.find(characterId);
    if (it == _pendingCheckpoints.end()) co_return;
    if (it->second.isReady()) {
      _pendingCheckpoints.erase(it);
      co_return;
    }
    co_await whenDone(it->second);
  }
}

// Lets a save follow the character and not the connection that asked for it. `fallback` is what a
// leaving client relies on: it is no longer live, yet its sheet must still be written.
SimConnectionPtr SimShard::liveCheckpointConn(const std::string& characterId, const SimConnectionPtr& fallback) const {
  for (const auto& [id, c] : _connections) {
    if (c->characterId == characterId && c->live() && c->welcomed) return c;
  }
  return fallback;
}

// Saves of one character run strictly one after another, each chained to the last. If two ran side
// by side, both could load revision 7, and the second to save would be refused as stale. The
// newest future stands in the map, so with A and B already queued, C waits for B.
engine::Future<CheckpointOutcome> SimShard::_checkpoint(SimConnectionPtr conn) {
  engine::Future<CheckpointOutcome> previous = engine::Future<CheckpointOutcome>::value(CheckpointOutcome::skipped);
  if (auto it = _pendingCheckpoints.find(conn->characterId); it != _pendingCheckpoints.end()) previous = it->second;
  auto chained = checkpointAfter(previous, conn);
  const std::string characterId = conn->characterId;
  _pendingCheckpoints[characterId] = chained;
  std::weak_ptr<SimShard> weak = weak_from_this();
  // A weak pointer, so that an unfinished checkpoint's callback does not itself keep the shard
  // alive; if the shard is gone there is no map left to tidy.
  chained.onComplete([weak, characterId, chained] {
    auto self = weak.lock();
    if (!self) return;
    auto it = self->_pendingCheckpoints.find(characterId);
    // A later checkpoint may have replaced the entry by now. That one is not ready yet and must
    // stay, or the next save would no longer wait for it.
    if (it != self->_pendingCheckpoints.end() && it->second.isReady()) self->_pendingCheckpoints.erase(it);
  });
  return chained;
}

engine::Future<CheckpointOutcome> SimShard::checkpointAfter(engine::Future<CheckpointOutcome> previous,
                                                            SimConnectionPtr conn) {
  auto self = shared_from_this();
  // Only the end of the earlier checkpoint matters here, not its outcome: a failed save must not
  // block the ones after it.
  co_await whenDone(previous);
  // Chosen after the wait, since a new login may have taken the character over in the meantime.
  SimConnectionPtr target = liveCheckpointConn(conn->characterId, conn);
  try {
    co_return co_await checkpointNow(target);
  } catch (const std::exception& e) {
    WorldSimLog::error("checkpoint unexpected error characterId=" + target->characterId + " actorId=" + target->actorId,
                       e.what());
  }
  co_return CheckpointOutcome::persistenceFailed;
}

// Loads the stored sheet, merges the actor into it, renews the lease and saves, either alone or
// through the ground commit. Calls for one character must not overlap; `_checkpoint` sees to that.
engine::Future<CheckpointOutcome> SimShard::checkpointNow(SimConnectionPtr conn) {
  auto self = shared_from_this();
  if (_abandoned || !_world->actorState(conn->actorId)) co_return CheckpointOutcome::skipped;
  std::optional<bj::object> stored;
  try {
    stored = co_await _config.sheets->loadAsService(conn->accountId, conn->characterId);
  } catch (...) {
    auto error = std::current_exception();
    // Only storage failures become an outcome here. Anything else is thrown on to
    // `checkpointAfter`, which logs it as unexpected.
    if (!isSheetPersistenceFailure(error)) throw;
    WorldSimLog::error("checkpoint persistence failed characterId=" + conn->characterId + " phase=load");
    co_return CheckpointOutcome::persistenceFailed;
  }
  // The actor may have left while the sheet loaded.
  const HeadlessActor* actor = _world->actorState(conn->actorId);
  if (!actor) co_return CheckpointOutcome::skipped;
  // A character without a stored sheet counts as revision 0. The loaded number is handed to `save`
  // as the expected one while the new sheet carries the next: loaded at 7, it is saved as 8, and a
  // store that has moved on answers 409.
  const int64_t revision = stored ? items::sheetRevisionFrom(*stored) : 0;
  bj::object sheet = checkpointSheet(stored.value_or(bj::object{}), *actor);
  if (conn->lease && _config.leases) {
    try {
      conn->lease = _config.leases->renew(*conn->lease, kLeaseTtlMs);
    } catch (const CharacterLeaseException& e) {
      // Three cases: 401 or 404 means the lease is gone, and a new one is acquired under the same
      // session; 403 or 409 gives up without saving; any other code goes on with the lease in
      // hand.
      if (e.code() == 401 || e.code() == 404) {
        try {
          const CharacterLease old = *conn->lease;
          conn->lease = _config.leases->acquire(old.accountId, old.characterId, old.sessionId, old.shardId,
                                                kLeaseTtlMs, false);
          WorldSimLog::warn("lease re-acquired after expiry characterId=" + conn->characterId +
                            " fencingToken=" + std::to_string(conn->lease->fencingToken));
        } catch (const CharacterLeaseException& again) {
          WorldSimLog::warn("lease re-acquire failed characterId=" + conn->characterId +
                            " \xE2\x80\x94 skipping checkpoint: " + again.what());
          co_return CheckpointOutcome::skipped;
        }
      } else if (e.code() == 403 || e.code() == 409) {
        WorldSimLog::warn("lease renew failed characterId=" + conn->characterId + " \xE2\x80\x94 skipping checkpoint");
        co_return CheckpointOutcome::skipped;
      } else {
        WorldSimLog::warn("lease renew failed characterId=" + conn->characterId +
                          " \xE2\x80\x94 saving with current lease: " + e.what());
      }
    }
  }
  // A bag that traded with the ground since the last ground commit (or in
  // the commit under way) is never written alone: the sheet and the floor
  // go together, or an item could be stored twice or not at all. A party
  // change not yet kept goes with the sheet too, so a saved sheet never
  // stands beside a party older than it.
  if (groundPendingFor(conn->characterId) || _groundInFlight.count(conn->characterId) || _partiesPending ||
      _partiesInFlight) {
    // The sheet built above is dropped on this road: the ground commit loads and builds its own,
    // so that bags and floors come from the same moment. If a commit is already under way, this
    // request is served by the next round.
    co_return co_await keepGround(conn);
  }
  try {
    co_await _config.sheets->save(conn->accountId, conn->characterId, revision, sheet);
  } catch (const SheetStoreException& e) {
    // Another writer has saved since the load. Writing anyway would wipe out its changes, so this
    // checkpoint gives way and reports the conflict.
    if (e.statusCode() == 409) {
      WorldSimLog::warn("sheet checkpoint CAS conflict characterId=" + conn->characterId + " (" + e.message() +
                        ") \xE2\x80\x94 skipped stale write");
      co_return CheckpointOutcome::casConflict;
    }
    if (!isSheetPersistenceFailure(std::current_exception())) throw;
    WorldSimLog::error("checkpoint persistence failed characterId=" + conn->characterId + " phase=save", e.what());
    co_return CheckpointOutcome::persistenceFailed;
  } catch (...) {
    if (!isSheetPersistenceFailure(std::current_exception())) throw;
    WorldSimLog::error("checkpoint persistence failed characterId=" + conn->characterId + " phase=save");
    co_return CheckpointOutcome::persistenceFailed;
  }
  co_return CheckpointOutcome::success;
}

// Starts from the stored sheet and not an empty one, so whatever the merge and the normalisation
// leave alone is carried over.
bj::object SimShard::checkpointSheet(bj::object stored, const HeadlessActor& actor) {
  // Read before the merge, so neither step below can influence the number: stored at 7, the result
  // always says 8.
  const int64_t revision = items::sheetRevisionFrom(stored);
  ServerSheetCodec::mergeActorIntoSheet(stored, actor);
  ServerSheetCodec::normalizeSheet(stored);
  stored["sheetRevision"] = revision + 1;
  return stored;
}

// --- the ground kept beside the sheets ------------------------------------------

void SimShard::restoreKeptGround() {
  if (!_config.ground) return;
  std::vector<items::KeptPile> piles;
  try {
    for (const GroundLootLedger::Floor& floor : _config.ground->kept(_config.shardId)) {
      auto parsed = vorthune::json::parseStored(floor.piles);
      if (!parsed || !parsed->is_array()) {
        WorldSimLog::error("kept ground unreadable shardId=" + _config.shardId +
                           " floorId=" + std::to_string(floor.floorId));
        continue;
      }
      for (const bj::value& kept : parsed->as_array()) {
        try {
          if (!kept.is_object()) throw std::invalid_argument("kept pile: not an object");
          items::KeptPile pile = items::keptPileFromJson(kept.as_object(), _world->simClockSeconds);
          // The floor comes from the ledger entry and overrides whatever the pile's own data
          // produced.
          pile.pile.floorId = floor.floorId;
          piles.push_back(std::move(pile));
        } catch (const std::exception& e) {
          WorldSimLog::error("kept pile unreadable shardId=" + _config.shardId +
                                 " floorId=" + std::to_string(floor.floorId),
                             e.what());
        }
      }
    }
  } catch (const std::exception& e) {
    // What cannot be read is never written over: this world keeps no ground.
    WorldSimLog::error("kept ground unavailable shardId=" + _config.shardId + " \xE2\x80\x94 piles stay in memory",
                       e.what());
    return;
  }
  // The list of changed floors is taken and thrown away right after this, so floors are not queued
  // for writing merely because they were restored.
  _world->restoreKeptGround(std::move(piles));
  (void)_world->groundLoot.takeChangedFloors();
  // Set last, as this flag is what switches `noteGroundChanges` on. The early returns above leave
  // it unset, and then floor changes are not collected for the ledger.
  _groundKept = true;
}

// Turns what happened in the world into marks for the next commit. If a player picks up a sword on
// floor 3, floor 3 goes into `_groundFloors` and the player into `_groundCharacters`, and both are
// written together. Nothing is compared unless the ground has changed since the last look.
void SimShard::noteGroundChanges() {
  if (!_groundKept || !_world->groundLoot.changedSinceTaken()) return;
  for (int64_t floor : _world->groundLoot.takeChangedFloors()) _groundFloors.insert(floor);
  for (const auto& [id, conn] : _connections) {
    const HeadlessActor* a = _world->actorState(conn->actorId);
    if (!a) continue;
    auto seen = _itemsSeen.find(conn->actorId);
    // An actor with no entry yet counts as changed: writing one sheet too many is harmless, while
    // missing one would part an item from its floor.
    if (seen != _itemsSeen.end() && seen->second.gold == a->gold && seen->second.inventory == a->inventory &&
        seen->second.equipment == a->equipment) {
      continue;
    }
    // Changed with the ground (or since the last look): written with it.
    _groundCharacters.emplace(conn->characterId, conn);
    _itemsSeen[conn->actorId] = ItemsSeen{a->inventory, a->equipment, a->gold};
  }
}

// Looks at the world first, so a pickup made a moment ago is counted and its sheet is not saved
// alone.
bool SimShard::groundPendingFor(const std::string& characterId) {
  noteGroundChanges();
  return _groundCharacters.count(characterId) > 0;
}

void SimShard::commitGroundWhenTouched() {
  noteGroundChanges();
  // If somebody is already waiting, a round is due anyway and will take these marks with it.
  if ((!_groundCharacters.empty() || _partiesPending) && _groundWaiters.empty()) (void)keepGround();
}

// Queues a request for the joint commit and returns a future for the round that serves it.
// Requests made before a round begins share that one commit and its outcome; `also` adds a
// character whose sheet must be part of it.
engine::Future<CheckpointOutcome> SimShard::keepGround(SimConnectionPtr also) {
  if (!_groundKept && !_partiesKept) return engine::Future<CheckpointOutcome>::value(CheckpointOutcome::skipped);
  if (also) _groundCharacters.emplace(also->characterId, also);
  engine::Completer<CheckpointOutcome> done;
  _groundWaiters.push_back(done);
  // Only one loop runs at a time; a running one picks this request up in its next round.
  if (!_groundCommitting) (void)groundCommitLoop();
  return done.future();
}

engine::Future<void> SimShard::groundCommitLoop() {
  auto self = shared_from_this();
  _groundCommitting = true;
  // Each round serves the requests made before it began: its snapshot is
  // taken after them.
  while (!_groundWaiters.empty()) {
    // The list is emptied before the wait, so requests that arrive during the commit gather for
    // the next round and are not answered with a snapshot older than they are.
    auto waiters = std::exchange(_groundWaiters, {});
    CheckpointOutcome outcome = CheckpointOutcome::persistenceFailed;
    try {
      outcome = co_await groundCommitOnce();
    } catch (const std::exception& e) {
      WorldSimLog::error("ground commit failed shardId=" + _config.shardId, e.what());
    }
    for (auto& w : waiters) w.complete(outcome);
  }
  // There is no wait between the last test of the list and this line, so a request cannot slip in
  // between and be left without a loop.
  _groundCommitting = false;
}

engine::Future<CheckpointOutcome> SimShard::groundCommitOnce() {
  auto self = shared_from_this();
  constexpr int kAttempts = 4;  // a revision moved by another writer: read again
  for (int attempt = 0; attempt < kAttempts && !_abandoned; ++attempt) {
    noteGroundChanges();
    if (_groundFloors.empty() && _groundCharacters.empty() && !_partiesPending) co_return CheckpointOutcome::skipped;
    // Every character marked is read first; the marks, the bags and the
    // floors are then taken together, with no wait in between.
    std::map<std::string, std::pair<SimConnectionPtr, std::optional<bj::object>>> loaded;
    // Loading suspends, and more characters may trade with the ground meanwhile. With A and B
    // loaded and C picking something up during the wait, the next pass loads only C. The loop ends
    // when a pass finds nobody missing, and from there to the save nothing suspends.
    for (;;) {
      std::vector<SimConnectionPtr> missing;
      for (auto it = _groundCharacters.begin(); it != _groundCharacters.end();) {
        SimConnectionPtr conn = liveCheckpointConn(it->first, it->second);
        // An actor no longer in the world has no bag to write, so its mark is dropped.
        if (!_world->actorState(conn->actorId)) {
          it = _groundCharacters.erase(it);
          continue;
        }
        if (!loaded.count(it->first)) missing.push_back(conn);
        ++it;
      }
      if (missing.empty()) break;
      for (const SimConnectionPtr& conn : missing) {
        try {
          auto stored = co_await _config.sheets->loadAsService(conn->accountId, conn->characterId);
          loaded[conn->characterId] = {conn, std::move(stored)};
        } catch (const std::exception& e) {
          WorldSimLog::error("ground commit persistence failed characterId=" + conn->characterId + " phase=load",
                             e.what());
          // The marks have not been taken yet, so leaving here loses nothing: they are still there
          // for the next commit.
          co_return CheckpointOutcome::persistenceFailed;
        }
      }
      noteGroundChanges();
    }
    std::vector<CharacterSheetStore::Write> writes;
    // The loop above ended with a loaded sheet for every mark, so `at` finds each of them.
    for (const auto& [characterId, conn] : _groundCharacters) {
      const auto& [loadedConn, stored] = loaded.at(characterId);
      const HeadlessActor* actor = _world->actorState(loadedConn->actorId);
      const int64_t revision = stored ? items::sheetRevisionFrom(*stored) : 0;
      writes.push_back({loadedConn->accountId, characterId, revision,
                        checkpointSheet(stored.value_or(bj::object{}), *actor)});
    }
    std::vector<GroundLootLedger::Floor> floors;
    for (int64_t floor : _groundFloors)
      floors.push_back({floor, vorthune::json::serialize(bj::value(_world->keptGroundOf(floor)))});
    std::function<bool()> ground, parties;
    if (_config.ground && !floors.empty()) ground = _config.ground->keep(_config.shardId, std::move(floors));
    // Cleared as it is taken, so a party change made during the save sets it again and gets a
    // commit of its own.
    const bool partiesTaken = std::exchange(_partiesPending, false);
    if (partiesTaken) parties = _config.parties->keep(_config.shardId, _keptParties);
    // Made before the await: g++ 12 destroys a lambda built inside one twice.
    std::function<bool()> kept = [ground = std::move(ground), parties = std::move(parties)] {
      if (ground) ground();
      if (parties) parties();
      return true;
    };
    auto marks = std::exchange(_groundCharacters, {});
    auto floorIds = std::exchange(_groundFloors, {});
    // The marks are gone from `_groundCharacters` from here on, so `groundPendingFor` no longer
    // reports these characters. The in-flight set keeps `checkpointNow` from writing one of their
    // sheets alone while the commit is undecided.
    for (const auto& [characterId, conn] : marks) _groundInFlight.insert(characterId);
    _partiesInFlight = partiesTaken;
    // Errors are stored and dealt with further down, so that the in-flight marks are cleared first
    // whether the save worked or not.
    std::optional<SheetStoreException> refused;
    std::string failure;
    try {
      co_await _config.sheets->saveJoined(std::move(writes), std::move(kept));
    } catch (const SheetStoreException& e) {
      refused = e;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    _groundInFlight.clear();
    _partiesInFlight = false;
    if (!refused && failure.empty()) {
      // The older copies in the social store are forgotten only after the parties have been
      // written to the ledger, so at no point is there no copy at all. The flag is cleared as it
      // is read, so this is asked for once; a failure is logged and does not change the commit's
      // outcome.
      if (partiesTaken && std::exchange(_partiesInSocial, false) && _config.social) {
        auto forgotten = _config.social->run<bool>([id = _config.shardId](SqliteSocialFile& f) {
          f.forgetKeptParties(id);
          return true;
        });
        forgotten.onComplete([forgotten, id = _config.shardId] {
          try {
            (void)forgotten.get();
          } catch (const std::exception& e) {
            WorldSimLog::error("older kept parties not cleared shardId=" + id, e.what());
          }
        });
      }
      co_return CheckpointOutcome::success;
    }
    // Nothing was written: everything taken waits for the next commit.
    for (auto& mark : marks) _groundCharacters.insert(mark);
    // Merged with what was marked during the save, not put in its place: if floors 2 and 5 were
    // taken and 7 changed meanwhile, the next commit has all three.
    _groundFloors.insert(floorIds.begin(), floorIds.end());
    _partiesPending = _partiesPending || partiesTaken;
    // One of the sheets had moved on. `loaded` belongs to a single attempt, so the next one reads
    // each sheet again with its current revision.
    if (refused && refused->statusCode() == 409) {
      WorldSimLog::warn("ground commit CAS conflict shardId=" + _config.shardId + " \xE2\x80\x94 reading again");
      continue;
    }
    WorldSimLog::error("ground commit persistence failed shardId=" + _config.shardId + " phase=save",
                       refused ? refused->message() : failure);
    co_return CheckpointOutcome::persistenceFailed;
  }
  // Reached when all four attempts met a conflict or the shard was abandoned. The marks were put
  // back after each refusal, so a later commit can still write them.
  co_return _abandoned ? CheckpointOutcome::skipped : CheckpointOutcome::casConflict;
}

engine::Future<void> SimShard::handleCheckpoint(SimConnectionPtr conn) {
  auto self = shared_from_this();
  if (!conn->open || !conn->welcomed || !isRegistered(conn)) co_return;
  const CheckpointOutcome outcome = co_await _checkpoint(conn);
  // The client may have left or been removed while the checkpoint ran; then there is nobody to
  // answer.
  if (!conn->open || !isRegistered(conn)) co_return;
  // A skipped checkpoint is acknowledged like a successful one; the client sees a refusal only
  // when storage itself failed.
  if (outcome == CheckpointOutcome::success || outcome == CheckpointOutcome::skipped) {
    safeSend(conn, bj::object{{"t", "sim_checkpoint_ack"}});
  } else if (outcome == CheckpointOutcome::persistenceFailed) {
    safeSend(conn, bj::object{{"t", "sim_checkpoint_nack"}, {"message", "checkpoint persistence failed"}});
  }
}

}  // namespace vorthune
