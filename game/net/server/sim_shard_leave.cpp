// How a client leaves a shard and what happens to its character: the one
// removal routine and every road into it (logout, transport close, silent
// expiry, idle kick, failed revalidation), and the checkpoints that write the
// character back into its sheet.
#include <boost/json.hpp>
#include <cmath>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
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
  engine::Completer<void> done;
  f.onComplete([done] { done.complete(); });
  return done.future();
}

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

void SimShard::logCleanupFailure(const SimClientConnection& conn, const char* phase, const std::string& error) {
  WorldSimLog::error("client cleanup failed clientId=" + std::to_string(conn.clientId) + " actorId=" + conn.actorId +
                         " phase=" + phase,
                     error);
}

bool SimShard::hasLiveOwner(const std::string& actorId, const SimClientConnection* except) const {
  for (const auto& [id, c] : _connections) {
    if (c.get() != except && c->actorId == actorId && c->live()) return true;
  }
  return false;
}

void SimShard::respawnDeadActorIfNeeded(const std::string& actorId) {
  const HeadlessActor* actor = _world->actorState(actorId);
  if (!actor || actor->hp >= 1) return;
  deliverEvents(_world->applyRespawn(RespawnIntent{.actorId = actorId}));
}

engine::Future<CheckpointOutcome> SimShard::unregisterClient(int64_t clientId, bool checkpoint) {
  auto conn = connectionFor(clientId);
  if (!conn) return engine::Future<CheckpointOutcome>::value(CheckpointOutcome::skipped);
  dropConnection(clientId);
  return unregisterNow(conn, checkpoint);
}

engine::Future<CheckpointOutcome> SimShard::unregisterNow(SimConnectionPtr conn, bool checkpoint) {
  auto self = shared_from_this();
  const std::string characterId = conn->characterId;
  co_await waitForCharacterCleanup(characterId);
  engine::Completer<void> cleanup;
  _cleanups[characterId] = cleanup.future();
  struct Finish {
    SimShard* shard;
    std::string characterId;
    engine::Completer<void> done;
    ~Finish() {
      auto it = shard->_cleanups.find(characterId);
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
  try {
    respawnDeadActorIfNeeded(actorId);
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "respawn", e.what());
  }
  if (hasLiveOwner(actorId)) {
    // A new login already took the actor over: only this session's sheet.
    // Not a co_await inside ?: (g++ 12 mis-compiles a suspended conditional).
    if (!checkpoint) co_return CheckpointOutcome::skipped;
    co_return co_await _checkpoint(conn);
  }
  try {
    deliverEvents(_config.services->cancelTradesOf(actorId));
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "trade cancellation", e.what());
  }
  CheckpointOutcome outcome = CheckpointOutcome::skipped;
  if (checkpoint) outcome = co_await _checkpoint(conn);
  if (hasLiveOwner(actorId)) co_return outcome;  // a login arrived during the checkpoint
  auto lease = std::exchange(conn->lease, std::nullopt);
  releaseLease(characterId, lease, "lease release failed");
  SimEvents leaving;
  bool removed = false;
  try {
    // A summon never outlives its owner's stay in the world.
    leaving = SummonAuthority::revokeSummon(actorId, *_world);
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "summon cleanup", e.what());
  }
  try {
    for (SimEventPtr& e : _harness->worldStep().detachActorFromParty(actorId)) {
      if (const auto* party = e ? eventAs<PartyUpdatedEvent>(*e) : nullptr) {
        deliverPartyUpdate(*party, e);
      } else {
        leaving.push_back(std::move(e));
      }
    }
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "party cleanup", e.what());
  }
  try {
    _world->removeActor(actorId);
    removed = true;
    if (auto* focus = _world->focusShard()) {
      if (auto capacity = _world->refreshInstanceCapacity(*focus)) leaving.push_back(capacity);
    }
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "actor removal", e.what());
  }
  WorldSimLog::info("player left shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                    " accountId=" + conn->accountId + " characterId=" + characterId +
                    " name=" + vorthune::json::serialize(bj::value(conn->name)));
  if (leaving.empty()) {
    if (removed || !_world->actorState(actorId)) deliverEvents({makeEvent(ActorLeftEvent{.actorId = actorId})});
  } else {
    leaving.push_back(makeEvent(ActorLeftEvent{.actorId = actorId}));
    deliverEvents(leaving);
  }
  try {
    deliverEvents(_world->closeIfInstanceEmpty());
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "instance cleanup", e.what());
  }
  co_return outcome;
}

engine::Future<void> SimShard::closeAndUnregister(SimConnectionPtr conn, const char* closePhase,
                                                  const char* unregisterPhase) {
  auto self = shared_from_this();
  if (isRegistered(conn)) {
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
  if (!conn->welcomed) {
    conn->open = false;
    (void)unregisterClient(conn->clientId, true);
  }
}

engine::Future<void> SimShard::handleLogout(SimConnectionPtr conn, bool pageClosing) {
  auto self = shared_from_this();
  if (!isRegistered(conn)) co_return;
  if (huntingOffline(*conn)) {
    safeSend(conn, bj::object{{"t", "sim_logout_ack"}});
    co_return;
  }
  if (const HeadlessActor* actor = _world->actorState(conn->actorId)) {
    auto refuse = [&](const std::string& text) {
      if (pageClosing) conn->logoutOnPageClose = true;
      safeSend(conn, bj::object{{"t", "sim_error"}, {"code", "logout_rejected"}, {"message", text}});
    };
    if (actor->fightStatusRemaining > 0) {
      refuse("Cannot log out while fight status is active.");
      co_return;
    }
    const bool targeted = actor->monstersTargeting || _world->monsterTargetsActor(actor->id);
    if (actor->hp >= 1 && (actor->combatStatusRemaining > 0 || targeted)) {
      refuse(logoutRefusal(targeted, actor->combatStatusRemaining));
      co_return;
    }
  }
  (void)co_await unregisterClient(conn->clientId, true);
  safeSend(conn, bj::object{{"t", "sim_logout_ack"}});
}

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

void SimShard::kickIdleClients() {
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> kick;
  for (const auto& conn : connections()) {
    if (huntingOffline(*conn)) {
      conn->lastMoveAt = now;
      conn->idleWarningSent = false;
      continue;
    }
    if (!conn->welcomed || !conn->live() || !conn->attached) continue;
    const int64_t idle = now - conn->lastMoveAt;
    const HeadlessActor* actor = _world->actorState(conn->actorId);
    if (idle >= kIdleKickMs && (!actor || actor->fightStatusRemaining <= 0)) {
      kick.push_back(conn);
    } else if (idle >= kIdleWarningMs && !conn->idleWarningSent) {
      conn->idleWarningSent = true;
      sendError(conn, "You will be kicked for inactivity in 1 minute unless you move.");
    }
  }
  for (const auto& conn : kick) {
    if (!isRegistered(conn)) continue;
    WorldSimLog::info("idle kick shardId=" + _config.shardId + " clientId=" + std::to_string(conn->clientId) +
                      " actorId=" + conn->actorId + " characterId=" + conn->characterId);
    endConnection(conn, "kicked after 15 minutes without moving", "idle kick transport close");
  }
}

void SimShard::markLostConnections() {
  const int64_t now = nowMs();
  std::map<std::string, bool> reachable;
  for (const auto& [id, conn] : _connections) {
    if (!conn->live()) continue;
    const bool ok = huntingOffline(*conn) || (conn->attached && now - conn->lastActivityAt < kLostAfterMs);
    reachable[conn->actorId] = reachable[conn->actorId] || ok;
  }
  for (const auto& [actorId, ok] : reachable) {
    if (auto* actor = _world->actorState(actorId)) actor->connectionLost = !ok;
  }
}

void SimShard::expireSilentClients() {
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> expiring;
  for (const auto& conn : connections()) {
    if (!conn->welcomed || !conn->live() || huntingOffline(*conn)) continue;
    const bool closedWhileRefused = conn->logoutOnPageClose && !conn->attached;
    if (!closedWhileRefused && now - conn->lastActivityAt < kExpireAfterMs) continue;
    const HeadlessActor* actor = _world->actorState(conn->actorId);
    if (actor && actor->fightStatusRemaining > 0) continue;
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

void SimShard::startSessionRevalidation() {
  if (!_config.validateSessions || !_config.auth) return;
  const int64_t now = nowMs();
  std::vector<SimConnectionPtr> invalid;
  for (const auto& conn : connections()) {
    if (!conn->live() || huntingOffline(*conn) || conn->token.empty()) continue;
    if (now - conn->lastSessionCheckAt < kSessionCheckMs) continue;
    conn->lastSessionCheckAt = now;
    try {
      if (!LocalAccountSessionValidator(*_config.auth).validateSession(conn->token)) invalid.push_back(conn);
    } catch (const std::exception& e) {
      WorldSimLog::warn(std::string("session revalidation skipped: ") + e.what());
    }
  }
  for (const auto& conn : invalid) {
    if (!conn->live()) continue;
    conn->open = false;
    safeSend(conn, bj::object{{"t", "sim_error"},
                              {"message", "signed in on another device or session expired"},
                              {"fatal", true}});
    conn->attached = false;
    try {
      if (conn->close) conn->close();
    } catch (...) {
    }
    (void)unregisterClient(conn->clientId, true);
  }
}

// --- checkpoints -------------------------------------------------------------

engine::Future<void> SimShard::waitForPendingCheckpoint(const std::string& characterId) {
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

SimConnectionPtr SimShard::liveCheckpointConn(const std::string& characterId, const SimConnectionPtr& fallback) const {
  for (const auto& [id, c] : _connections) {
    if (c->characterId == characterId && c->live() && c->welcomed) return c;
  }
  return fallback;
}

engine::Future<CheckpointOutcome> SimShard::_checkpoint(SimConnectionPtr conn) {
  engine::Future<CheckpointOutcome> previous = engine::Future<CheckpointOutcome>::value(CheckpointOutcome::skipped);
  if (auto it = _pendingCheckpoints.find(conn->characterId); it != _pendingCheckpoints.end()) previous = it->second;
  auto chained = checkpointAfter(previous, conn);
  const std::string characterId = conn->characterId;
  _pendingCheckpoints[characterId] = chained;
  std::weak_ptr<SimShard> weak = weak_from_this();
  chained.onComplete([weak, characterId, chained] {
    auto self = weak.lock();
    if (!self) return;
    auto it = self->_pendingCheckpoints.find(characterId);
    if (it != self->_pendingCheckpoints.end() && it->second.isReady()) self->_pendingCheckpoints.erase(it);
  });
  return chained;
}

engine::Future<CheckpointOutcome> SimShard::checkpointAfter(engine::Future<CheckpointOutcome> previous,
                                                            SimConnectionPtr conn) {
  auto self = shared_from_this();
  co_await whenDone(previous);
  SimConnectionPtr target = liveCheckpointConn(conn->characterId, conn);
  try {
    co_return co_await checkpointNow(target);
  } catch (const std::exception& e) {
    WorldSimLog::error("checkpoint unexpected error characterId=" + target->characterId + " actorId=" + target->actorId,
                       e.what());
  }
  co_return CheckpointOutcome::persistenceFailed;
}

engine::Future<CheckpointOutcome> SimShard::checkpointNow(SimConnectionPtr conn) {
  auto self = shared_from_this();
  if (!_world->actorState(conn->actorId)) co_return CheckpointOutcome::skipped;
  std::optional<bj::object> stored;
  try {
    stored = co_await _config.sheets->loadAsService(conn->accountId, conn->characterId);
  } catch (...) {
    auto error = std::current_exception();
    if (!isSheetPersistenceFailure(error)) throw;
    WorldSimLog::error("checkpoint persistence failed characterId=" + conn->characterId + " phase=load");
    co_return CheckpointOutcome::persistenceFailed;
  }
  // The actor may have left while the sheet loaded.
  const HeadlessActor* actor = _world->actorState(conn->actorId);
  if (!actor) co_return CheckpointOutcome::skipped;
  bj::object sheet = stored.value_or(bj::object{});
  const int64_t revision = items::sheetRevisionFrom(sheet);
  ServerSheetCodec::mergeActorIntoSheet(sheet, *actor);
  ServerSheetCodec::normalizeSheet(sheet);
  sheet["sheetRevision"] = revision + 1;
  if (conn->lease && _config.leases) {
    try {
      conn->lease = _config.leases->renew(*conn->lease, kLeaseTtlMs);
    } catch (const CharacterLeaseException& e) {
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
  try {
    co_await _config.sheets->save(conn->accountId, conn->characterId, revision, sheet);
  } catch (const SheetStoreException& e) {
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

engine::Future<void> SimShard::handleCheckpoint(SimConnectionPtr conn) {
  auto self = shared_from_this();
  if (!conn->open || !conn->welcomed || !isRegistered(conn)) co_return;
  const CheckpointOutcome outcome = co_await _checkpoint(conn);
  if (!conn->open || !isRegistered(conn)) co_return;
  if (outcome == CheckpointOutcome::success || outcome == CheckpointOutcome::skipped) {
    safeSend(conn, bj::object{{"t", "sim_checkpoint_ack"}});
  } else if (outcome == CheckpointOutcome::persistenceFailed) {
    safeSend(conn, bj::object{{"t", "sim_checkpoint_nack"}, {"message", "checkpoint persistence failed"}});
  }
}

}  // namespace vorthune
