// A shard's step and its intents: the order of work inside one tick, how an
// intent is decoded for the connection's own actor and routed to the world
// step or an account service, and how a failure caused by one player ends
// only that player's session.
#include <boost/json.hpp>

#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "sim/bots/auto_hunt_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_policy.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/social/chat_authority.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_tick {

// The kinds listed here go to the marketplace service and never to the world step. A marketplace
// kind left out would match no branch in handleIntentGuarded and be submitted to the world
// instead.
bool isMarketplaceIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::browseMarketplace:
    case SimIntentKind::createMarketplaceSellOffer:
    case SimIntentKind::createMarketplaceBuyOffer:
    case SimIntentKind::cancelMarketplaceOffer:
    case SimIntentKind::fillMarketplaceOffer:
    case SimIntentKind::collectMarketplaceInbox:
      return true;
    default:
      return false;
  }
}

// Each kind listed here is answered with the "online_only" refusal. As with the marketplace list,
// a kind missing from it would fall through to routeToWorldStep.
bool isGuildIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::requestGuildState:
    case SimIntentKind::foundGuild:
    case SimIntentKind::buyGuildSlot:
    case SimIntentKind::inviteGuild:
    case SimIntentKind::respondGuildInvite:
    case SimIntentKind::leaveGuild:
    case SimIntentKind::kickGuildMember:
    case SimIntentKind::setGuildRole:
    case SimIntentKind::transferGuildLeader:
    case SimIntentKind::disbandGuild:
    case SimIntentKind::setGuildTag:
    case SimIntentKind::requestGuildIsle:
    case SimIntentKind::requestGuildList:
    case SimIntentKind::requestGuildRoster:
    case SimIntentKind::bidGuildIsle:
      return true;
    default:
      return false;
  }
}

// Names the intents that move items between a player and the ground. handleIntentGuarded drops
// them while a trade of the same actor commits, so a new intent of this sort has to be added here
// to get the same treatment.
bool isGroundExchangeIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::dropItem:
    case SimIntentKind::dropEquippedItem:
    case SimIntentKind::pickupLoot:
    case SimIntentKind::pickupNearbyLoot:
    case SimIntentKind::pullLoot:
      return true;
    default:
      return false;
  }
}

// Builds the label used when an intent fails. It reads the raw message because decoding itself may
// have thrown, so each level is checked before use. The type is the client's own text, hence the
// limit: a type "chat" gives "intent:chat", while an empty one, or one of 65 characters, gives
// plain "intent".
std::string operationNameOf(const bj::object& message) {
  const auto* intent = message.if_contains("intent");
  if (intent && intent->is_object()) {
    const auto* type = intent->as_object().if_contains("type");
    if (type && type->is_string() && !type->get_string().empty() && type->get_string().size() <= 64) {
      return "intent:" + std::string(type->get_string());
    }
  }
  return "intent";
}

}  // namespace shard_tick

using namespace shard_tick;

// The connection's flag can outlast the hunt, so the world's session has the last word. A flag
// that is set while this returns false is the sign endFinishedOfflineHunts looks for. The flag is
// tested first, which spares the lookup for everyone else.
bool SimShard::huntingOffline(const SimClientConnection& conn) const {
  if (!conn.huntingOffline) return false;
  return AutoHuntAuthority::hasSession(*_world, conn.actorId);
}

// Runs one tick: connection upkeep, the world step, delivery of its events, then the work that
// follows a finished step. A player's fault is turned into the end of that session, while any
// other exception is logged and passed on to the caller.
void SimShard::tickStep(double dt) {
  // Everything the tick delivers reaches each receiver as one batch.
  const Gathering gathering(*this, false);
  try {
    expireSilentClients();
    markLostConnections();
    startSessionRevalidation();
    serveCoalescedCombatStateRequests();
    serveCoalescedSnapshotRequests();
    rebaselineMovedClients();
    reportHeavyClientTraffic();
    SimEvents events = _harness->tickStep(dt);
    if (!events.empty()) deliverEvents(events);
    // These are faults the world step collected instead of throwing. Each is reported on its own,
    // after the step's events are delivered, so the other players' results are not held up by
    // them.
    for (const PlayerSimulationFault& fault : _harness->worldStep().takeFaults()) reportPlayerFault(fault);
    // The step's batches go out under the tick they were made in.
    if (gatheredAny()) flushGathered();
    // The counter moves only after the flush. An exception thrown before this point skips the
    // increment and everything after it, so the next call works under the same number.
    ++_tick;
    endFinishedOfflineHunts();
    expireSilentClients();
    kickIdleClients();
    commitGroundWhenTouched();
    // The counter has already moved on, so the test concerns the number of finished ticks: with an
    // interval of 100 the first checkpoint would come after the hundredth tick, not at the start.
    if (_tick % kCheckpointEveryTicks == 0) {
      // Piles that came or went without a player (a kill, an expiry) are kept too.
      if (!_groundFloors.empty() && _groundWaiters.empty()) (void)keepGround();
      // The saves are only started here; their futures are dropped, so the tick does not wait for
      // storage.
      for (const auto& conn : connections()) (void)_checkpoint(conn);
    }
  } catch (const PlayerSimulationFault& fault) {
    reportPlayerFault(fault);
  } catch (const std::exception& e) {
    WorldSimLog::error("shard tick failed shardId=" + _config.shardId + " tick=" + std::to_string(_tick) +
                           " players=" + std::to_string(connectedPlayerCount()) +
                           " actors=" + std::to_string(_world->actors.size()) + " virtualBots=0 arenaMatches=0",
                       e.what());
    // An error that cannot be tied to one player may concern the whole shard, so the caller has to
    // see it. The log line above keeps the shard's state at that moment.
    throw;
  }
}

// Finds the live session that belongs to a fault from the world step. With no such session there
// is nobody to log out, and the fault is only logged.
void SimShard::reportPlayerFault(const PlayerSimulationFault& fault) {
  SimConnectionPtr owner;
  // An empty id is not searched for, since it could otherwise match a connection whose own actorId
  // is empty.
  if (!fault.actorId().empty()) {
    for (const auto& [id, c] : _connections) {
      if (c->actorId == fault.actorId() && c->live()) {
        owner = c;
        break;
      }
    }
  }
  if (owner) {
    (void)handlePlayerFault(owner, fault.error(), fault.operation(), fault.stackTrace());
  } else {
    WorldSimLog::error("player simulation fault without active connection actorId=" + fault.actorId() +
                           " operation=" + fault.operation(),
                       fault.error(), fault.stackTrace());
  }
}

// Entry point for a client's intent. Whatever is thrown while it is handled becomes a fault of
// this connection, so nothing reaches the caller. Service calls that fail after this has returned
// are caught in awaitPlayerOperation instead.
void SimShard::handleIntent(const SimConnectionPtr& conn, const bj::object& message) {
  // What the intents of one executor turn deliver goes out together.
  const Gathering gathering(*this, true);
  try {
    handleIntentGuarded(conn, message);
  } catch (const std::exception& e) {
    (void)handlePlayerFault(conn, e.what(), operationNameOf(message), "");
  } catch (...) {
    (void)handlePlayerFault(conn, "unknown error", operationNameOf(message), "");
  }
}

// Checks the connection's state, decodes the intent and sends it down the first branch that
// matches; whatever no branch takes goes to the world step. The order of the branches matters,
// because some take only part of a kind and leave the rest to the code below.
void SimShard::handleIntentGuarded(const SimConnectionPtr& conn, const bj::object& message) {
  // An intent may still arrive after its connection was closed or unregistered. It is dropped
  // without an answer.
  if (!conn->open || !isRegistered(conn)) return;
  if (!conn->welcomed) {
    sendError(conn, "send sim_hello first");
    return;
  }
  const auto* raw = message.if_contains("intent");
  if (!raw || !raw->is_object()) {
    sendError(conn, "missing intent");
    return;
  }
  // The actor a client may have written is never read: the connection's own.
  SimIntentPtr intent = simIntentFromJson(raw->as_object(), conn->actorId);
  if (!intent) {
    sendError(conn, "unknown intent");
    return;
  }
  // Before the connection is ready only a heartbeat has an effect: it counts as activity and is
  // acknowledged. Everything else is dropped without an error.
  if (!conn->ready) {
    if (intent->kind() == SimIntentKind::heartbeat) {
      conn->lastActivityAt = nowMs();
      deliverToClient(conn->clientId, {makeEvent(HeartbeatAckEvent{.actorId = conn->actorId})});
    }
    return;
  }
  const SimIntentKind kind = intent->kind();
  // The player's own action ends the world's hunt before it is applied.
  if (conn->huntingOffline && AutoHuntAuthority::applyPlayerTakeover(*_world, conn->actorId, *intent)) {
    // The connection's flag stays set here. endFinishedOfflineHunts clears it once the world has
    // no session for the actor, and it leaves the session open as long as a client is attached.
    WorldSimLog::info("offline auto-hunt taken over by the player clientId=" + std::to_string(conn->clientId) +
                      " actorId=" + conn->actorId + " intent=" + std::string(simIntentWireType(kind)));
  }
  // These two kinds can be decoded but are not accepted from a client, so they are refused before
  // any routing.
  if (kind == SimIntentKind::grantExperience || kind == SimIntentKind::syncCombatSheet) {
    sendError(conn, "intent not allowed");
    return;
  }
  // A request that comes too soon only sets the pending flag, so several of them collapse into
  // one. A request that is served clears the flag, as its answer also covers the one waiting, and
  // then runs on down to the world step.
  if (kind == SimIntentKind::requestCombatState) {
    const int64_t now = nowMs();
    if (!SimTrafficPolicy::mayServeCombatStateRequest(conn->lastCombatStateServedAt, now)) {
      conn->combatStatePending = true;
      return;
    }
    conn->lastCombatStateServedAt = now;
    conn->combatStatePending = false;
  }
  // The services get the identity held by the connection, not one named in the message.
  const ShardCaller caller{conn->accountId, conn->actorId, conn->characterId, conn->token};
  ShardAccountServices& services = *_config.services;
  if (isStashIntent(kind)) {
    // A committed stash change saves the sheet at once, so that the bag the
    // items left or joined is stored soon after the stash itself.
    std::weak_ptr<SimShard> weak = weak_from_this();
    // Opening the stash moves no items, so it needs no save even though it may answer with the
    // same event type as a change.
    const bool opening = kind == SimIntentKind::openStash;
    auto saved = services.stash(caller, intent).then([weak, conn, opening](SimEvents events) {
      // The first event decides. A refusal or an empty list counts as no change, and the test for
      // empty has to come before events[0] is read.
      const bool changed = !opening && !events.empty() && eventAs<StashUpdatedEvent>(*events[0]);
      // The shard is held weakly, so a late answer neither keeps it alive nor touches it once it
      // is gone. The save is not waited for; the events go on to the player at once.
      if (auto self = weak.lock(); self && changed) (void)self->_checkpoint(conn);
      return events;
    });
    runPlayerOperation(conn, std::move(saved), false, "stash");
    return;
  }
  // Only a cart for the vendor "personal" is paid through the account service. Carts for other
  // vendors fall through to the world step.
  if (kind == SimIntentKind::shopBuyCart && intentAs<ShopBuyCartIntent>(*intent)->vendorId == "personal") {
    runPlayerOperation(conn, services.personalShop(caller, intent), false, "personal shop");
    return;
  }
  // The kind covers more than gambling, so the service says whether this intent is its own;
  // otherwise routing goes on below.
  if (kind == SimIntentKind::questMasterUtility && services.gambleHandles(*intent)) {
    runPlayerOperation(conn, services.gamble(caller, intent), false, "gambler");
    return;
  }
  if (kind == SimIntentKind::buyNightReign) {
    runPlayerOperation(conn, services.nightReignPurchase(caller, intent), false, "zorer iziru purchase");
    return;
  }
  if (isMarketplaceIntent(kind)) {
    std::weak_ptr<SimShard> weak = weak_from_this();
    // Handed to the service so that it can have the character saved as part of its work. The
    // answer is false when the shard is gone or the save failed, and true for every other outcome.
    auto checkpointFirst = [weak, conn]() -> engine::Future<bool> {
      auto self = weak.lock();
      if (!self) return engine::Future<bool>::value(false);
      return self->_checkpoint(conn).then(
          [](CheckpointOutcome o) { return o != CheckpointOutcome::persistenceFailed; });
    };
    runPlayerOperation(conn, services.marketplace(caller, intent, checkpointFirst), false, "marketplace");
    return;
  }
  // The flag passed as true marks a trade, whose events still matter to the partner when this
  // player has left.
  if (isTradeIntent(kind)) {
    runPlayerOperation(conn, services.trade(caller, intent), true, "trade");
    return;
  }
  if (isGuildIntent(kind)) {
    // Guild management is run by the remote world servers, not here.
    deliverToClient(conn->clientId, {makeEvent(GuildRejectedEvent{.actorId = conn->actorId, .reason = "online_only"})});
    return;
  }
  if (kind == SimIntentKind::chat) {
    const int64_t now = nowMs();
    // A window starts with the first line after the old one has run out; it does not slide.
    if (now - conn->chatWindowStart >= kChatWindowMs) {
      conn->chatWindowStart = now;
      conn->chatsInWindow = 0;
    }
    // The line is counted before the comparison, so with a limit of 5 the fifth line passes and
    // the sixth is refused. Refused lines count too but do not lengthen the window.
    if (++conn->chatsInWindow > kMaxChatLines) {
      deliverToClient(conn->clientId, ChatAuthority::refusal(conn->actorId, "too_fast"));
      return;
    }
  }
  // This comes after the rate limit, so admin commands use up the same allowance as ordinary chat.
  if (kind == SimIntentKind::chat && AdminVyreGrant::isCommand(intentAs<ChatIntent>(*intent)->text)) {
    handleAdminVyreGrant(conn, intent);
    return;
  }
  // While a trade commits, the bag it writes from the stored sheets must
  // not trade with the ground as well: the item would end in both places
  // or in neither. The drop or pickup is refused as one that finds nothing.
  if (isGroundExchangeIntent(kind) && services.tradeCommitting(conn->actorId)) return;
  routeToWorldStep(conn, intent);
}

// Submits an intent to the world and updates the connection from the events that result, before
// they are delivered. An intent that sanitizing turns into null is dropped without an answer.
void SimShard::routeToWorldStep(const SimConnectionPtr& conn, const SimIntentPtr& received) {
  SimIntentPtr intent = sanitizeClientCombatIntent(received);
  if (!intent) return;
  if (intent->kind() == SimIntentKind::heartbeat) conn->lastActivityAt = nowMs();
  SimEvents events = _harness->submit(intent);
  commitGroundWhenTouched();
  for (const auto& e : events) {
    // The idle state is reset by the event, not by the intent, so a move the world did not start
    // does not count. The actor is compared because the events may concern others as well.
    if (const auto* m = eventAs<MoveStartedEvent>(*e); m && m->actorId == conn->actorId) {
      conn->lastMoveAt = nowMs();
      conn->idleWarningSent = false;
    }
    if (const auto* h = eventAs<AutoHuntOfflineStartedEvent>(*e); h && h->actorId == conn->actorId) {
      conn->huntingOffline = true;
      WorldSimLog::info("offline auto-hunt started clientId=" + std::to_string(conn->clientId) +
                        " actorId=" + conn->actorId + " characterId=" + conn->characterId);
    }
  }
  deliverIntentEvents(events, conn->clientId);
}

// Starts the wait and returns at once. The future can be dropped because awaitPlayerOperation
// handles the operation's failures itself.
void SimShard::runPlayerOperation(const SimConnectionPtr& conn, engine::Future<SimEvents> operation, bool trade,
                                  std::string operationName) {
  (void)awaitPlayerOperation(conn, std::move(operation), trade, std::move(operationName));
}

// Takes its arguments by value, since the caller has long returned when the coroutine resumes and
// references would dangle.
engine::Future<void> SimShard::awaitPlayerOperation(SimConnectionPtr conn, engine::Future<SimEvents> operation,
                                                    bool trade, std::string operationName) {
  // Keeps the shard alive while the coroutine is suspended.
  auto self = shared_from_this();
  std::string error;
  try {
    SimEvents events = co_await operation;
    // The connection was valid when the operation began but may have closed during the wait, so it
    // is checked again.
    if (conn->open && isRegistered(conn)) {
      deliverIntentEvents(events, conn->clientId);
    } else if (trade) {
      // The partner still learns how the trade ended.
      deliverActorTargetedEvents(events, conn->actorId);
    }
    co_return;
  } catch (const std::exception& e) {
    // The text is copied out because C++ does not allow co_await inside a catch handler; the fault
    // is handled below.
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  co_await handlePlayerFault(conn, error, operationName, "");
}

// Logs the fault and ends this one session. The details go to the log, while the client gets a
// fixed message.
engine::Future<void> SimShard::handlePlayerFault(SimConnectionPtr conn, std::string error, std::string operation,
                                                 std::string trace) {
  auto self = shared_from_this();
  WorldSimLog::error("player session fault clientId=" + std::to_string(conn->clientId) + " actorId=" + conn->actorId +
                         " accountId=" + conn->accountId + " characterId=" + conn->characterId +
                         " operation=" + operation,
                     error, trace);
  // When several faults hit the same session, those that come after it was unregistered are logged
  // and nothing more.
  if (!isRegistered(conn)) co_return;
  // This has to be sent before the close, or the client would not learn why it was logged out.
  safeSend(conn, bj::object{{"t", "sim_error"}, {"message", "server error; your session was logged out"}, {"fatal", true}});
  co_await closeAndUnregister(conn, "fault transport close", "fault unregister");
}

// Runs an admin's chat command through the account service and logs its outcome. The command is
// serialized as a JSON string for the log, so quotes and line breaks in it stay escaped on one
// line.
void SimShard::handleAdminVyreGrant(const SimConnectionPtr& conn, const SimIntentPtr& intent) {
  const auto& chat = *intentAs<ChatIntent>(*intent);
  std::weak_ptr<SimShard> weak = weak_from_this();
  const int64_t clientId = conn->clientId;
  // The account service answers later; the result goes to the admin only if
  // it is still connected, and the world step never sees the command.
  const std::string head = "admin grantvyre accountId=" + conn->accountId + " actorId=" + conn->actorId +
                           " command=" + bj::serialize(bj::string(chat.text));
  // The grant goes with the admin's own session, never the server's.
  AdminVyreGrant::GrantOperation grant;
  if (_config.vyreGrant)
    grant = [operation = _config.vyreGrant, token = conn->token](const AdminVyreGrant::Request& request,
                                                                 AdminVyreGrant::Done done) {
      // The request arrives as const, so a copy takes the token.
      AdminVyreGrant::Request withToken = request;
      withToken.sessionToken = token;
      operation(withToken, std::move(done));
    };
  AdminVyreGrant::run(_world->actorState(conn->actorId), grant, chat,
                      [weak, conn, clientId, head](AdminVyreGrant::Result result) {
                        // Stays "unknown" if the result holds neither a receipt nor a chat
                        // refusal.
                        std::string outcome = "unknown";
                        if (result.receipt) {
                          outcome = "granted to " + result.receipt->targetAccountId;
                        } else {
                          for (const auto& e : result.events)
                            if (auto r = eventAs<ChatRejectedEvent>(e)) {
                              outcome = r->reason;
                              break;
                            }
                        }
                        // The audit line is written whether or not the admin is still here.
                        WorldSimLog::info(head + " outcome=" + outcome);
                        auto self = weak.lock();
                        if (!self || !conn->open || !self->isRegistered(conn)) return;
                        if (result.receipt) {
                          // A grant to a character in this world shows at once.
                          for (const auto& c : self->connections()) {
                            // The loop does not stop at a match, so every connection of the
                            // account that has an actor in the world is updated.
                            if (c->accountId != result.receipt->targetAccountId) continue;
                            auto* target = self->_world->actorState(c->actorId);
                            if (!target) continue;
                            // The receipt's balance is set, not added, so applying it again would
                            // not count the grant twice.
                            target->vyreCoins = result.receipt->vyreCoins;
                            self->deliverIntentEvents({AdminVyreGrant::grantedEvent(c->actorId, *result.receipt)},
                                                      c->clientId);
                          }
                        }
                        self->deliverIntentEvents(result.events, clientId);
                      });
}

// Works in two passes: the first clears flags and collects ids, the second closes the sessions.
// Unregistering changes the set of connections, so it is kept out of the walk.
void SimShard::endFinishedOfflineHunts() {
  std::vector<int64_t> away;
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (!conn->huntingOffline || !conn->live()) continue;
    if (huntingOffline(*conn)) continue;
    conn->huntingOffline = false;
    // A player whose client is attached keeps the session and loses only the flag.
    if (!conn->attached) away.push_back(conn->clientId);
  }
  for (int64_t id : away) {
    // The id is looked up again because ending an earlier session may have removed this one.
    auto conn = connectionFor(id);
    if (!conn) continue;
    WorldSimLog::info("offline auto-hunt ended clientId=" + std::to_string(id) + " actorId=" + conn->actorId +
                      " characterId=" + conn->characterId);
    // Respawns a dead character while it is still registered, so it does not leave the world dead.
    if (const auto* actor = _world->actorState(conn->actorId); actor && actor->hp < 1) {
      deliverEvents(_world->applyRespawn(RespawnIntent{.actorId = conn->actorId}));
    }
    // Set before the close, so intents that still arrive are dropped by handleIntentGuarded.
    conn->open = false;
    try {
      // The close callback may be empty, and it may throw. A failure is logged and the client is
      // unregistered all the same.
      if (conn->close) conn->close();
    } catch (const std::exception& e) {
      logCleanupFailure(*conn, "offline auto-hunt end", e.what());
    }
    (void)unregisterClient(id, true);
  }
}

}  // namespace vorthune
