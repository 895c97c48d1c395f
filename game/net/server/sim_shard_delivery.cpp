// Delivery of events by audience, floor interest and admin invisibility, in
// batches numbered per receiving actor; catch-up; snapshots and their
// throttles; readiness, acknowledgements, poses and spell effects.
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <map>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/combat/reputation_authority.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/player_reputation.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/server/admin_invisibility.h"
#include "sim/server/floor_interest_delivery.h"
#include "sim/server/night_reign_delivery.h"
#include "sim/server/relayed_pose.h"
#include "sim/progression/character_progress.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/story_activities.h"
#include "sim/social/chat_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_delivery {

// Reads an optional whole number from a client message. A missing key and an explicit null both
// give nullopt, while a value of another type (a string, NaN or an infinity) throws, so callers
// can tell "not given" from "malformed". Numbers out of range are clamped rather than wrapped: an
// unsigned value above INT64_MAX becomes INT64_MAX, and a double of 1e300 becomes 9.2e18. The
// double's bounds stay inside int64's range because casting a larger one would be undefined.
// Fractions are cut, so 7.9 gives 7.
std::optional<int64_t> optInt(const bj::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->get_uint64(), INT64_MAX));
  if (v->is_double() && std::isfinite(v->get_double())) return static_cast<int64_t>(std::clamp(v->get_double(), -9.2e18, 9.2e18));
  throw std::invalid_argument(std::string(key) + " is not a number");
}

// World units to tile index, 16 units to a tile, cut toward zero: 40.0 gives 2 and -20.0 gives -1,
// not -2.
int64_t tileOf(double world) { return static_cast<int64_t>(std::trunc(world / 16.0)); }

}  // namespace shard_delivery

using namespace shard_delivery;

// Goes to the first connection that holds this actor and stops there, so the events are delivered
// once at most. An actor with no connection gets nothing, and nothing is kept for it here.
void SimShard::deliverToActor(const std::string& actorId, const SimEvents& events) {
  for (const auto& [id, conn] : _connections) {
    if (conn->actorId == actorId) {
      deliverToClient(id, events);
      return;
    }
  }
}

// Sorts one intent's events by who may hear them. Whispers, ranged chat, party updates and events
// about one actor are delivered inside the loop; the rest are collected into three lists and
// delivered after it. Order is therefore kept within a list but not between them: for origin a,
// others b, all c, the sender receives c and then a, while everyone else receives b and then c.
void SimShard::deliverIntentEvents(const SimEvents& events, int64_t originClientId) {
  SimEvents others, all, origin;
  for (const auto& e : events) {
    if (!e) continue;
    if (const auto* chat = eventAs<ChatEvent>(*e)) {
      if (chat->channel == "whisper") {
        // One recipient, never the sender's own client.
        if (chat->toActorId && !chat->toActorId->empty()) {
          // Both conditions matter: a whisper addressed to the sender's own actor finds no
          // recipient and is dropped, as is one to an actor without a connection here.
          for (const auto& [id, conn] : _connections) {
            if (conn->actorId == *chat->toActorId && id != originClientId) {
              deliverToClient(id, {e});
              break;
            }
          }
        }
        continue;
      }
      if (chat->channel == "guild") continue;  // guild chat belongs to the remote world servers
      deliverChatInRange(*chat, e, originClientId);
      continue;
    }
    if (const auto* party = eventAs<PartyUpdatedEvent>(*e)) {
      deliverPartyUpdate(*party, e, originClientId);
      continue;
    }
    switch (simEventAudience(e->kind())) {
      case SimEventAudience::others:
        others.push_back(e);
        break;
      case SimEventAudience::all:
        all.push_back(e);
        break;
      case SimEventAudience::origin:
        origin.push_back(e);
        break;
      case SimEventAudience::actor: {
        // The subject is worked out by the encoder, so the event is encoded here just to learn
        // whom it concerns. If that actor has no connection, deliverToActor drops the event; it
        // does not fall back to the sender.
        const std::string subject = EncodedSimEvent::of(e).subjectId;
        if (!subject.empty()) {
          deliverToActor(subject, {e});
        } else {
          // No subject named: the sender is the one receiver left that the event can concern.
          origin.push_back(e);
        }
        break;
      }
    }
  }
  // The sender's client id goes along as the one to skip, so its own client does not get these
  // events back.
  if (!others.empty()) deliverEvents(others, originClientId);
  if (!all.empty()) deliverEvents(all);
  if (!origin.empty()) deliverToClient(originClientId, origin);
  // A second pass, after every list has been delivered, so that the others hear of the command
  // itself before the join or leave that follows from it.
  for (const auto& e : events) {
    if (const auto* a = e ? eventAs<AdminCommandAppliedEvent>(*e) : nullptr; a && a->command == "/invisible") {
      broadcastAdminVisibility(a->actorId, originClientId);
    }
  }
}

void SimShard::deliverChatInRange(const ChatEvent& chat, const SimEventPtr& e, int64_t originClientId) {
  // Each listener by its live actor: a client's own range check would see a
  // line it was never meant to hear.
  for (const auto& [id, conn] : _connections) {
    // The sender is left out by connection, before any range check.
    if (id == originClientId) continue;
    const HeadlessActor* listener = _world->actorState(conn->actorId);
    // A connection whose actor is not in the world has no position to measure from, so it hears
    // nothing.
    if (!listener) continue;
    if (!ChatAuthority::visibleToListener(chat.channel, chat.entityBubbleKey, chat.actorId, chat.floorId,
                                          listener->id, listener->floorId, chat.x, chat.y, listener->worldX,
                                          listener->worldY, chat.toActorId)) {
      continue;
    }
    deliverToClient(id, {e});
  }
}

void SimShard::deliverPartyUpdate(const PartyUpdatedEvent& update, const SimEventPtr& e,
                                  std::optional<int64_t> originClientId) {
  // Only the members and those the update just let go (the roster this
  // shard sent last): a party's roster is nobody else's business. An empty
  // answer to a state request goes back to its asker.
  if (update.partyId.empty()) {
    // Without an origin there is no asker, and the empty update is dropped.
    if (originClientId) deliverToClient(*originClientId, {e});
    return;
  }
  // The union of the new members and the previous roster, each actor once. If the last roster was
  // A and B and the update names B and C, then A, B and C are told, and A thereby learns that it
  // is out.
  std::set<std::string> audience;
  for (const auto& m : update.members) audience.insert(m.actorId);
  auto known = _partyRosters.find(update.partyId);
  std::vector<std::string> before;
  // Copied, because the stored roster is erased or rewritten below while the old names are still
  // needed for the party map and for keepParties.
  if (known != _partyRosters.end()) before = known->second;
  audience.insert(before.begin(), before.end());
  // An update with no members ends the party: its roster is forgotten, yet the former members are
  // still in the audience and hear of it.
  if (update.members.empty()) {
    if (known != _partyRosters.end()) _partyRosters.erase(known);
  } else {
    std::vector<std::string>& roster = _partyRosters[update.partyId];
    roster.clear();
    for (const auto& m : update.members) roster.push_back(m.actorId);
  }
  // Who is in which party, for the fight events a member hears from afar.
  for (const std::string& id : before)
    if (auto it = _partyOfActor.find(id); it != _partyOfActor.end() && it->second == update.partyId)
      _partyOfActor.erase(it);
  // Written after the old members' entries were removed, so those who stay get theirs back. An old
  // member whose entry already names another party was left alone above, which keeps a late update
  // of the old party from undoing the move. deliverWide hands this map to the floor interest plan.
  for (const auto& m : update.members) _partyOfActor[m.actorId] = update.partyId;
  // Both maps are up to date before anything is delivered, since a delivery may flush what was
  // gathered and that flush reads the party map.
  for (const auto& [id, conn] : _connections) {
    if (audience.count(conn->actorId)) deliverToClient(id, {e});
  }  keepParties(update, before);
}

// Picks out of a mixed list just the events addressed to one actor and sends each to its subject.
// Unlike deliverIntentEvents there is no sender to fall back on, so an event without a subject is
// passed over, as is one about the excepted actor.
void SimShard::deliverActorTargetedEvents(const SimEvents& events, const std::string& exceptActorId) {
  for (const auto& e : events) {
    if (!e || simEventAudience(e->kind()) != SimEventAudience::actor) continue;
    const std::string subject = EncodedSimEvent::of(e).subjectId;
    if (!subject.empty() && subject != exceptActorId) deliverToActor(subject, {e});
  }
}

// Shows the others an admin's change of visibility as an ordinary leave or join, depending on the
// actor's state after the command. The admin's own client is skipped. The join's name comes from
// the origin connection, so without a ready one nothing is announced.
void SimShard::broadcastAdminVisibility(const std::string& actorId, int64_t originClientId) {
  const HeadlessActor* actor = _world->actorState(actorId);
  auto conn = connectionFor(originClientId);
  if (!actor || !conn || !conn->ready) return;
  if (actor->invisible) {
    deliverEvents({makeEvent(ActorLeftEvent{.actorId = actorId})}, originClientId);
  } else {
    deliverEvents({makeEvent(ActorJoinedEvent{.actorId = actorId,
                                              .name = conn->name,
                                              .floorId = actor->floorId,
                                              .toX = tileOf(actor->worldX),
                                              .toY = tileOf(actor->worldY),
                                              .appearance = actor->appearance,
                                              .hp = actor->hp,
                                              .maxHp = actor->maxHp,
                                              .level = _world->level(actorId)})},
                  originClientId);
  }
}

// Brings a client up to date from its actor's batch log. There are three outcomes: a full snapshot
// when the log can no longer replay from `seq`, no message when nothing newer was logged, and
// otherwise one message with the later batches' events joined in order.
void SimShard::sendCatchupBySeq(const SimConnectionPtr& conn, int64_t seq) {
  if (gatheredAny()) flushGathered();  // numbered before the log is read
  ReplicationBatchLog& log = logOf(conn);
  if (log.replayExhausted(seq)) {
    sendSnapshotTo(conn, "recovery", std::nullopt, true);
    return;
  }
  auto records = log.recordsAfter(seq);
  if (records.empty()) return;
  // toBatchSeq comes from the last record, even if that record has no text. For seq 7 with batches
  // 8, 9 and 10, where 9 is empty, the message spans 7 to 10 and carries the events of 8 and 10.
  std::string text = R"({"t":"sim_catchup","baselineSeq":)" + std::to_string(log.baselineSeq()) +
                     R"(,"fromBatchSeq":)" + std::to_string(seq) + R"(,"toBatchSeq":)" +
                     std::to_string(records.back()->toBatchSeq) + R"(,"tick":)" + std::to_string(_tick) +
                     R"(,"events":[)";
  bool first = true;
  for (const auto* r : records) {
    // A record without text is skipped before the comma is written; otherwise the array would hold
    // two commas in a row and not parse.
    if (r->bodies.empty() || r->bodies.front().text.empty()) continue;
    if (!first) text.push_back(',');
    r->appendEventsTo(text);
    first = false;
  }
  text += "]}";
  safeSend(conn, text);
}

// Catch-up by tick, read from the shard's recent events rather than from the actor's numbered log.
// It reaches back no further than that bounded list, and its message carries no batch numbers.
void SimShard::sendCatchupByTick(const SimConnectionPtr& conn, int64_t tick) {
  if (gatheredAny()) flushGathered();
  SimEvents gathered;
  for (const auto& entry : _recent) {
    // The tick given counts as already received: for tick 40 the replay begins with events of tick
    // 41.
    if (entry.tick <= tick) continue;
    // Entries with an actor were delivered to that actor alone and must not reach another's
    // catch-up; entries without one were delivered shard-wide.
    if (entry.actorId && *entry.actorId != conn->actorId) continue;
    gathered.insert(gathered.end(), entry.events.begin(), entry.events.end());
  }
  // The same per-receiver cut that deliverWide makes, so the replay does not hand over what the
  // live delivery withheld under this plan.
  if (const auto reign = NightReignDeliveryPlan::forBatch(gathered, *_world))
    gathered = reign->filter(gathered, conn->actorId);
  if (gathered.empty()) return;
  safeSend(conn, R"({"t":"sim_catchup","fromTick":)" + std::to_string(tick) + R"(,"tick":)" + std::to_string(_tick) +
                     R"(,"events":)" + simEventsToWireText(gathered) + "}");
}

// --- snapshots -------------------------------------------------------------

std::optional<std::vector<int64_t>> SimShard::refreshScopeFor(const SimConnectionPtr& conn,
                                                              const std::optional<std::vector<int64_t>>& scope,
                                                              const std::string& reason) {
  // For these reasons the caller's scope stands, including no scope at all, which leaves the
  // floors unrestricted. Any other reason, such as "floor_interest_changed", has its scope derived
  // anew from the world, whatever was passed in.
  static const std::set<std::string> kKeepScope = {"manual_refresh", "recovery", "reconnect",
                                                   "login",          "ready",    "online_roster"};
  if (kKeepScope.count(reason)) return scope;
  return _world->deriveFloorInterestScopeFor(conn->actorId);
}

void SimShard::sendSnapshotTo(const SimConnectionPtr& conn, const std::string& reason,
                              const std::optional<std::vector<int64_t>>& scope, bool replayExhausted) {
  // Before the welcome a snapshot is dropped, not queued; handleReady sends one once the client
  // reports ready.
  if (!conn->welcomed) return;
  safeSend(conn, snapshotPayload(conn->actorId, reason, refreshScopeFor(conn, scope, reason), replayExhausted));
}

// The other players online on the shard, whatever floor they are on. Connections that are not
// ready yet and invisible actors are left out, so the list does not give a hidden admin away.
bj::array SimShard::_snapshotRoster(const std::string& actorId) const {
  bj::array roster;
  for (const auto& [id, conn] : _connections) {
    if (conn->actorId == actorId || !conn->ready) continue;
    const HeadlessActor* other = _world->actorState(conn->actorId);
    if (!other || other->invisible) continue;
    bj::object entry{{"actorId", conn->actorId},
                     {"name", conn->name},
                     {"level", _world->level(conn->actorId)},
                     {"accountId", conn->accountId},
                     {"appearance", other->appearance.toJson()}};
    // The roster's look: the weapon and the armour's layers, when worn.
    bj::object look;
    // The loadout is written into a scratch object first because it may hold more than the roster
    // wants; the three keys below are copied over, and null ones are dropped.
    RelayedPose::putPresenceLoadout(look, *other);
    for (const char* key : {"weaponItemId", "armorLayers", "chestLayer"}) {
      if (const auto* v = look.if_contains(key); v && !v->is_null()) entry[key] = *v;
    }
    roster.push_back(std::move(entry));
  }
  return roster;
}

// The receiver's own state, in far more detail than others are shown. Simple values are read from
// the live actor; skill points, inventory and equipment are taken from its encoded sheet, so they
// have the same form as there.
bj::object SimShard::_snapshotActor(const HeadlessActor& actor, const std::string& actorId) const {
  const bj::object sheet = ServerSheetCodec::sheetFromActor(actor);
  bj::object a;
  a["level"] = _world->level(actorId);
  a["floorId"] = actor.floorId;
  a["worldX"] = actor.worldX;
  a["worldY"] = actor.worldY;
  a["hp"] = actor.hp;
  a["maxHp"] = actor.maxHp;
  a["gold"] = actor.gold;
  a["vyreCoins"] = actor.vyreCoins;
  // All three scales, as a sheet keeps them: "experience" alone reads as the oldest.
  for (auto&& [key, value] : LevelXpSave::fields(actor.experience)) a[key] = value;
  // Unset, empty and "none" all mean no class, and the key is then absent.
  if (actor.hunterClassId && !actor.hunterClassId->empty() && *actor.hunterClassId != "none") {
    a["hunterClassId"] = *actor.hunterClassId;
  }
  bj::array stones;
  for (const auto& s : HeadlessDungeonState::sortedDiscoveredStoneIds(actor)) stones.emplace_back(s);
  a["discoveredTeleportStoneIds"] = std::move(stones);
  a["mana"] = actor.mana;
  a["maxMana"] = actor.maxMana;
  a["rebirths"] = actor.rebirths;
  // Always sent, empty too: the hero's own copy may hold points a reset took.
  a["skillPoints"] = sheet.contains("skillPoints") ? sheet.at("skillPoints") : bj::object{};
  if (actor.hunterRankId) a["hunterRankId"] = *actor.hunterRankId;
  if (actor.capturedSummonCreatureId) a["capturedSummonCreatureId"] = *actor.capturedSummonCreatureId;
  // Always sent, empty too: the client's copy of the list may be older.
  a["zezavuTaskStartTimes"] = ZezavuTaskLimit::encodeStarts(actor.zezavuTaskStartTimes);
  // Present just for an actor the world has a remaining time for; a missing key means no timer,
  // which is not the same as zero seconds.
  if (auto timer = _world->dungeonTimerRemainingFor(actor)) a["dungeonTimerRemainingSeconds"] = *timer;
  if (const auto* inv = sheet.if_contains("inventory")) a["inventory"] = *inv;
  if (const auto* eq = sheet.if_contains("equipment")) a["equipment"] = *eq;
  return a;
}

// Without a scope the piles of all floors are listed. Each entry has the form of the pile's spawn
// event, so a pile reads the same in a snapshot as in a live event, plus its placing time when
// that is known.
bj::array SimShard::_snapshotGroundLoot(const std::optional<std::set<int64_t>>& lootScope) const {
  bj::array loot;
  for (const auto& key : _world->groundLoot.keys()) {
    const auto* pile = _world->groundLoot.find(key);
    if (!pile || (lootScope && !lootScope->count(pile->floorId))) continue;
    bj::object entry = simEventToJson(items::toSpawnedEvent(*pile));
    if (pile->placedAtSimSeconds) entry["placedAtSimSeconds"] = *pile->placedAtSimSeconds;
    loot.push_back(std::move(entry));
  }
  return loot;
}

// Monsters pass two filters. The scope, if given, limits the floors. If the actor exists, the
// monster must also be on one of the `near` floors and within the interest radius. Without an
// actor the scope alone decides.
bj::array SimShard::_snapshotEntities(const HeadlessActor* actor, const std::optional<std::set<int64_t>>& scope,
                                      const std::set<int64_t>& near) const {
  bj::array entities;
  for (int64_t id : _world->monsters.keys()) {
    const auto* m = _world->monsters.find(id);
    if (!m || (scope && !scope->count(m->floorId))) continue;
    if (actor) {
      if (!near.count(m->floorId)) continue;
      // The distance is taken from x and y alone, so a monster on a see-through or stairs floor is
      // measured as if it stood on the actor's own. Squares are compared to spare the root, and
      // one exactly on the radius is still included.
      const double dx = m->worldX - actor->worldX, dy = m->worldY - actor->worldY;
      if (dx * dx + dy * dy > InterestArea::kRadiusSquared) continue;
    }
    bj::object e = simEventToJson(*HeadlessDungeonState::entitySnapshotEvent(*m));
    e.erase("type");
    entities.push_back(std::move(e));
  }
  return entities;
}

// The players the receiver can see, with what is needed to draw them. The floors are narrower here
// than for monsters: the actor's own and the lower ones seen through it, without the stairs
// floors. If the actor does not exist, no floor is ruled out.
bj::array SimShard::_snapshotPlayers(const HeadlessActor* actor, const std::string& actorId) const {
  bj::array players;
  std::set<int64_t> visibleFloors;
  if (actor) {
    visibleFloors.insert(actor->floorId);
    for (int64_t f : _world->seeThroughLowerFloorIdsFor(actor->floorId)) visibleFloors.insert(f);
  }
  // Read once, so that every reputation in the snapshot is judged at the same moment.
  const codec::WireTime now = codec::WireTime::fromEpochMs(_world->utcNowMs());
  // Shared by connected players and bots, so both go through the same visibility checks and get
  // the same fields. The flags `asleep` and `passThrough` are written when true; a missing one
  // means false.
  const auto addPlayer = [&](const std::string& id, const std::string& name) {
    const HeadlessActor* p = _world->actorState(id);
    if (!p || p->invisible) return;
    if (actor && !visibleFloors.count(p->floorId)) return;
    bj::object entry{{"actorId", id},         {"name", name},         {"level", _world->level(id)},
                     {"floorId", p->floorId}, {"worldX", p->worldX}, {"worldY", p->worldY},
                     {"hp", p->hp},           {"maxHp", p->maxHp}};
    if (p->rebirths > 0) entry["rebirths"] = p->rebirths;
    entry["appearance"] = p->appearance.toJson();
    RelayedPose::putPresenceLoadout(entry, *p);
    entry["stalk"] = p->stalk;
    entry["nightDash"] = p->nightDashRemaining > 0;
    if (_world->asleepInAutoHunt(id)) entry["asleep"] = true;
    if (p->passThrough) entry["passThrough"] = true;
    entry["reputation"] = playerReputationWire(ReputationAuthority::statusOf(*p, now));
    players.push_back(std::move(entry));
  };
  for (const auto& [id, conn] : _connections) {
    if (conn->actorId == actorId || !conn->ready) continue;
    addPlayer(conn->actorId, conn->name);
  }
  // The world's bots stand beside the players, under their own names.
  for (const auto& [id, bot] : _world->actors) {
    // World actors that are not bots are passed over: ready players were added by the loop above,
    // and those not ready yet must stay out.
    if (id == actorId || !VirtualPlayerAuthority::isVirtualPlayerId(id)) continue;
    addPlayer(id, bot.name.empty() ? std::string("[Bot]") : bot.name);
  }
  return players;
}

// Builds the whole state a client starts from, or just the roster when that is the reason.
// Anything gathered is flushed first, and then every part is read from the world in one go, so the
// parts agree with each other and with the baseline number.
bj::object SimShard::snapshotPayload(const std::string& actorId, const std::string& reason,
                                     const std::optional<std::vector<int64_t>>& scopeIn, bool replayExhausted) {
  if (gatheredAny()) flushGathered();  // its baseline counts every batch chosen before it
  bj::array roster = _snapshotRoster(actorId);
  bj::object o;
  o["t"] = "sim_snapshot";
  o["tick"] = _tick;
  // The light form: no baseline, no actor and no world content, so a client cannot use it to
  // restart its batch numbering.
  if (reason == "online_roster") {
    o["snapshotReason"] = reason;
    o["actorId"] = actorId;
    o["onlinePlayers"] = std::move(roster);
    return o;
  }
  const HeadlessActor* actor = _world->actorState(actorId);
  std::set<int64_t> near;  // the actor's floor, its see-through and stairs floors
  if (actor) {
    near.insert(actor->floorId);
    for (int64_t f : _world->seeThroughLowerFloorIdsFor(actor->floorId)) near.insert(f);
    for (int64_t f : _world->neighboringFloorIdsFor(actor->floorId)) near.insert(f);
  }
  std::optional<std::set<int64_t>> scope;
  if (scopeIn) scope = std::set<int64_t>(scopeIn->begin(), scopeIn->end());
  // Loot is limited even when the request has no scope: the floors derived for the actor are used
  // instead. Monsters need no such step, being cut by `near` and the radius. If there is neither a
  // scope nor an actor, loot of all floors is sent.
  std::optional<std::set<int64_t>> lootScope = scope;
  if (!lootScope && actor) {
    auto derived = _world->deriveFloorInterestScopeFor(actorId);
    lootScope = std::set<int64_t>(derived.begin(), derived.end());
  }
  // Looking the log up creates one for an actor that had none, so the snapshot carries a baseline
  // in every case.
  o["baselineSeq"] = _logs[actorId].baselineSeq();
  o["snapshotReason"] = reason;
  if (scope) {
    bj::array ids;
    for (int64_t f : *scope) ids.emplace_back(f);
    o["scopeFloorIds"] = std::move(ids);
    // Floor dynamics go out for the scope's floors alone; an unscoped snapshot has neither this
    // key nor `scopeFloorIds`.
    auto dynamics = _world->floorDynamicsWireFor(std::vector<int64_t>(scope->begin(), scope->end()));
    if (!dynamics.empty()) {
      bj::array d;
      for (const auto& entry : dynamics) d.push_back(*entry);
      o["floorDynamics"] = std::move(d);
    }
  }
  if (replayExhausted) o["replayExhausted"] = true;
  o["actorId"] = actorId;
  if (actor) o["actor"] = _snapshotActor(*actor, actorId);
  o["groundLoot"] = _snapshotGroundLoot(lootScope);
  if (const auto* inst = _world->activeInstance()) {
    o["instance"] = bj::object{{"classId", inst->classId},
                               {"seed", inst->seed},
                               {"cityFloorId", inst->cityFloorId},
                               {"cityX", inst->cityX},
                               {"cityY", inst->cityY},
                               {"levelCount", inst->levelCount},
                               {"playersInside", inst->playersInside},
                               {"maxCapacity", inst->maxCapacity}};
  }
  o["entities"] = _snapshotEntities(actor, scope, near);
  o["players"] = _snapshotPlayers(actor, actorId);
  o["onlinePlayers"] = std::move(roster);
  return o;
}

// Throttles snapshot requests by kind. A request whose interval has passed is answered at once;
// one that comes too soon is parked, and serveCoalescedSnapshotRequests answers it later. One
// request per kind waits, the newest, so a burst costs one further answer.
void SimShard::handleSnapshotRequest(const SimConnectionPtr& conn, const bj::object& message) {
  const std::string kind = simSnapshotRequestKind(message);
  const int64_t interval = SimTrafficPolicy::snapshotRequestIntervalFor(message, conn->lastInterestFloorId);
  const int64_t now = nowMs();
  auto served = conn->lastSnapshotServedAt.find(kind);
  const std::optional<int64_t> last =
      served == conn->lastSnapshotServedAt.end() ? std::nullopt : std::optional<int64_t>(served->second);
  if (SimTrafficPolicy::maySpendRequest(interval, last, now)) {
    conn->lastSnapshotServedAt[kind] = now;
    // The request answered now is newer than a parked one of its kind, which would otherwise be
    // answered again later.
    conn->pendingSnapshotRequests.erase(kind);
    answerSnapshotRequest(conn, message);
    return;
  }
  // Removed before the count is checked: a kind that already waits frees its own place, so at a
  // full store it can still be replaced while a new kind is turned away.
  conn->pendingSnapshotRequests.erase(kind);
  // Kinds are named by the client: only a few may wait at once.
  if (conn->pendingSnapshotRequests.size() >= kMaxPendingSnapshotKinds || kind.size() > 72) return;
  conn->pendingSnapshotRequests.set(kind, message);
}

// Answers a request that has passed the throttle, whether fresh or parked. Floor interest has its
// own checks; everything else becomes a snapshot with the reason and scope the message names.
void SimShard::answerSnapshotRequest(const SimConnectionPtr& conn, const bj::object& message) {
  const auto* t = message.if_contains("t");
  if (t && t->is_string() && t->get_string() == "sim_floor_interest") {
    // Remembered before the request is validated, because later throttling compares requests with
    // the floor last asked for, granted or not.
    conn->lastInterestFloorId = optInt(message, "floorId");
    handleFloorInterest(conn, message);
    return;
  }
  std::optional<std::vector<int64_t>> scope;
  // A missing list leaves the scope unset, which is not the same as an empty list: an empty scope
  // contains no floor.
  if (const auto* ids = message.if_contains("scopeFloorIds"); ids && ids->is_array()) scope = simIntList(ids);
  std::string reason = "manual_refresh";
  if (const auto* r = message.if_contains("snapshotReason"); r && r->is_string()) reason = std::string(r->get_string());
  if (scope) std::sort(scope->begin(), scope->end());
  sendSnapshotTo(conn, reason, scope);
}

// The client names the floor and map it believes in, and the world checks both against the actor's
// real floor and its instance. The request merely triggers the answer: the snapshot's scope is
// derived from the actor's state, not from the floor that was asked for.
void SimShard::handleFloorInterest(const SimConnectionPtr& conn, const bj::object& message) {
  const HeadlessActor* actor = _world->actorState(conn->actorId);
  if (!conn->welcomed || !conn->ready || !actor) return;
  const auto floorId = optInt(message, "floorId");
  const auto* path = message.if_contains("mapPath");
  if (!floorId || !path || !path->is_string()) {
    sendError(conn, "invalid floor_interest");
    return;
  }
  // A returned text is the reason for refusing and goes to the client as it is; nullopt means
  // accepted. The lookup gives nullopt for a floor that has no static entry.
  auto reason = FloorInterestAuthority::validateRequest(
      actor->floorId, _world->instanceFloorIdsFor(conn->actorId), *floorId, std::string(path->get_string()),
      [this](int64_t id) -> std::optional<std::string> {
        const auto* entry = _world->staticFloorEntry(id);
        return entry ? std::optional<std::string>(entry->map) : std::nullopt;
      });
  if (reason) {
    sendError(conn, *reason);
    return;
  }
  sendSnapshotTo(conn, "floor_interest_changed", _world->deriveFloorInterestScopeFor(conn->actorId));
}

// The other half of handleSnapshotRequest: answers parked requests whose interval has run out and
// leaves the rest waiting.
void SimShard::serveCoalescedSnapshotRequests() {
  const int64_t now = nowMs();
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (conn->pendingSnapshotRequests.empty()) continue;
    for (const auto& kind : conn->pendingSnapshotRequests.keys()) {
      const bj::object* pending = conn->pendingSnapshotRequests.find(kind);
      if (!pending) continue;
      // Worked out again rather than stored with the request, since the last floor of interest may
      // have changed while it waited, even through a request answered earlier in this loop.
      const int64_t interval = SimTrafficPolicy::snapshotRequestIntervalFor(*pending, conn->lastInterestFloorId);
      auto served = conn->lastSnapshotServedAt.find(kind);
      const std::optional<int64_t> last =
          served == conn->lastSnapshotServedAt.end() ? std::nullopt : std::optional<int64_t>(served->second);
      if (!SimTrafficPolicy::maySpendRequest(interval, last, now)) continue;
      // Copied before the erase, because `pending` points into the store that the erase changes.
      bj::object message = *pending;
      conn->pendingSnapshotRequests.erase(kind);
      conn->lastSnapshotServedAt[kind] = now;
      answerSnapshotRequest(conn, message);
    }
  }
}

// Serves a combat state request that was put off, by running it through handleIntent as though the
// client had just sent it. However many requests set the flag, one answer is given.
void SimShard::serveCoalescedCombatStateRequests() {
  const int64_t now = nowMs();
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (!conn->combatStatePending) continue;
    if (!SimTrafficPolicy::mayServeCombatStateRequest(conn->lastCombatStateServedAt, now)) continue;
    // Cleared before the intent is handled, so that a flag set again during the handling survives
    // for a later pass.
    conn->combatStatePending = false;
    handleIntent(conn, bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "request_combat_state"}}}});
  }
}

// Sends a client the entities that came into its range as it walked. Each connection keeps the
// position of its last baseline; once the actor is far enough from it, what is in range now but
// was not in range there is delivered, and the baseline moves along.
void SimShard::rebaselineMovedClients() {
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (!conn->welcomed || !conn->ready) continue;
    const HeadlessActor* actor = _world->actorState(conn->actorId);
    if (!actor) continue;
    const double dx = actor->worldX - conn->rebaselineX, dy = actor->worldY - conn->rebaselineY;
    // 36864 is 192 squared, so a client is due once it is 192 units from its baseline. Moving by
    // 120 and 160 gives 40000 and passes; moving 150 along one axis gives 22500 and waits.
    if (conn->rebaselineFloorId == actor->floorId && dx * dx + dy * dy < 36864) continue;
    const bool sameFloor = conn->rebaselineFloorId == actor->floorId;
    // The old position is kept back because the filter below compares against it after the
    // baseline has been overwritten.
    const double oldX = conn->rebaselineX, oldY = conn->rebaselineY;
    conn->rebaselineFloorId = actor->floorId;
    conn->rebaselineX = actor->worldX;
    conn->rebaselineY = actor->worldY;
    // After a change of floor the new baseline is recorded and nothing is sent from here: the old
    // x and y belong to another floor and say nothing about what the client has on this one.
    if (!sameFloor) continue;
    const auto scope = _world->deriveFloorInterestScopeFor(conn->actorId);
    SimEvents fresh;
    for (const auto& e : _world->interestSnapshotsFor(conn->actorId)) {
      if (const auto* m = eventAs<EntitySnapshotEvent>(*e)) {
        // Asks whether the entity was already in range from the old position. The current scope
        // and floor may be used for that because the floor is known to be unchanged at this point.
        if (InterestArea::contains(m->floorId, scope, actor->floorId, m->worldX, m->worldY, oldX, oldY)) continue;
      } else if (const auto* n = eventAs<NpcSnapshotEvent>(*e)) {
        // An NPC's place is given in tiles, so it is brought to world units, 16 to a tile, before
        // it is compared.
        if (InterestArea::contains(n->floorId, scope, actor->floorId, double(n->tileX * 16), double(n->tileY * 16),
                                   oldX, oldY)) {
          continue;
        }
      }
      fresh.push_back(e);
    }
    // Sent as an ordinary numbered batch, so it is logged and a catch-up by sequence can replay
    // it.
    if (!fresh.empty()) deliverToClient(conn->clientId, fresh);
  }
}

// Closes each connection's traffic window and logs those for which it yields a summary. It reports
// and does nothing else: no client is slowed or dropped here.
void SimShard::reportHeavyClientTraffic() {
  const int64_t now = nowMs();
  const auto listed = connectionList();  // the kept list, not a copy a tick
  for (const auto& conn : *listed) {
    if (auto summary = conn->traffic.rollWindow(now)) {
      WorldSimLog::warn("heavy client traffic shardId=" + _config.shardId + " clientId=" +
                        std::to_string(conn->clientId) + " actorId=" + conn->actorId +
                        " characterId=" + conn->characterId + " " + *summary);
    }
  }
}

// --- readiness, acknowledgements, relays -----------------------------------

void SimShard::handleReady(const SimConnectionPtr& conn) {
  HeadlessActor* actor = _world->actorState(conn->actorId);
  // A repeated ready message stops here, so the first snapshot and the join announcement happen
  // once per connection.
  if (!conn->open || !conn->welcomed || conn->ready || !actor) return;
  conn->ready = true;
  actor->ready = true;
  // Both ready flags are set before this, and the newcomer has its starting state before the
  // others are told of it.
  sendSnapshotTo(conn, "ready");
  // A hidden admin enters unannounced; broadcastAdminVisibility sends the join if the actor is
  // made visible later.
  if (actor->invisible) return;
  deliverEvents({makeEvent(ActorJoinedEvent{.actorId = conn->actorId,
                                            .name = conn->name,
                                            .floorId = actor->floorId,
                                            .toX = tileOf(actor->worldX),
                                            .toY = tileOf(actor->worldY),
                                            .hp = actor->hp,
                                            .maxHp = actor->maxHp,
                                            .level = _world->level(conn->actorId)})},
                conn->clientId);
}

void SimShard::handleAck(const SimConnectionPtr& conn, const bj::object& message) {
  const auto tick = optInt(message, "tick");
  (void)optInt(message, "batchSeq");  // must be a number when present; logs are not trimmed by acks
  // Stored after both fields were read, so a message with a malformed batchSeq throws before it
  // changes anything. One without a tick leaves the last value as it was.
  if (tick) conn->lastAckedTick = *tick;
}

// Relays a client's pose to the other connections. Poses are sent directly and not through the
// numbered batches, so they are not logged and no catch-up replays them.
void SimShard::handlePose(const SimConnectionPtr& conn, const bj::object& message) {
  const auto* raw = message.if_contains("pose");
  if (!conn->welcomed || !conn->ready || !raw || !raw->is_object()) return;
  const HeadlessActor* actor = _world->actorState(conn->actorId);
  if (!actor || actor->invisible) return;
  bj::object pose = raw->as_object();
  // What a client claims about itself is overwritten by the world's values.
  RelayedPose::stamp(pose, *actor, conn->actorId, conn->name, _world->level(conn->actorId));
  // Serialized once, after the stamp: the same text is compared with the last relayed pose and
  // then sent to every receiver, so a change in the stamped values counts as a new pose too.
  const std::string text = vorthune::json::serialize(bj::object{{"t", "sim_pose"}, {"pose", std::move(pose)}});
  const int64_t now = nowMs();
  if (!SimTrafficPolicy::shouldRelayPose(conn->lastPoseRelayAt, conn->lastRelayedPose, now, text)) return;
  // Distinct poses too: at most 20 a second go out per connection.
  if (now - conn->poseWindowStart >= 1000) {
    conn->poseWindowStart = now;
    conn->posesInWindow = 0;
  }
  // The count starts anew with the first pose that arrives 1000 ms or more after the window began:
  // for a window begun at 5000, a pose at 5999 still counts in it and one at 6000 opens the next.
  // Poses over the limit are dropped, not delayed.
  if (++conn->posesInWindow > kMaxPosesPerSecond) return;
  // Recorded once the pose is sure to go out; a dropped pose must not pass for the last one the
  // others saw.
  conn->lastRelayedPose = text;
  conn->lastPoseRelayAt = now;
  for (const auto& other : connections()) {
    if (other != conn) safeSend(other, text);
  }
}

// Relays a spell's visual effect the way handlePose relays poses: outside the numbered batches,
// with its own one-second window, and not at all for an invisible actor, whom the effect would
// reveal.
void SimShard::handleSpellFx(const SimConnectionPtr& conn, const bj::object& message) {
  const auto* raw = message.if_contains("fx");
  if (!conn->welcomed || !raw || !raw->is_object()) return;
  if (const HeadlessActor* actor = _world->actorState(conn->actorId); actor && actor->invisible) return;
  // Our bound: a client may show others at most 20 effects a second.
  const int64_t now = nowMs();
  if (now - conn->effectWindowStart >= 1000) {
    conn->effectWindowStart = now;
    conn->effectsInWindow = 0;
  }
  if (++conn->effectsInWindow > kMaxEffectsPerSecond) return;
  bj::object fx = raw->as_object();
  // Set by the server over whatever the client wrote, so an effect is shown as coming from the
  // actor that sent it.
  fx["peerId"] = conn->actorId;
  const std::string text = vorthune::json::serialize(bj::object{{"t", "sim_spell_fx"}, {"fx", std::move(fx)}});
  for (const auto& other : connections()) {
    if (other != conn) safeSend(other, text);
  }
}

}  // namespace vorthune
