// Friend requests of signed-in players: checked on the shard's thread,
// carried out on the social store's thread, answered back on the shard's.
// The world's parties, kept in the same file so that a restart finds them.
// No coroutine spans the hand-over: the store gets one plain job (values
// only) and its outcome comes back as one message to the shard's executor,
// so nothing of the shard is touched, kept or freed on the store's thread.
#include <boost/json.hpp>
#include <set>

#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "platform/crypto/crypto.h"
#include "save/kept_party_ledger.h"
#include "save/sqlite_social_store.h"
#include "sim/protocol/event_social.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_social {

// What one request asks of the store; the account ids are the server's own.
struct SocialAction {
  std::string action;  // "send", "accept", "decline", "remove"
  std::string clientRequestId;
  std::string accountId, displayName;
  std::string otherAccountId, otherName;  // send: the target; remove: the friend
  std::string requestId;                  // send: the new id; accept, decline: the answered one
};

// What the store did, and both accounts' lists as they are afterwards.
struct SocialOutcome {
  std::optional<std::string> refusal;
  // A failure other than the store's own refusal: logged on the shard with
  // who asked, and answered with the plain "social action failed".
  std::optional<std::string> failure;
  SocialSnapshot mine;
  std::string otherAccountId;  // whose lists changed too (none when empty)
  SocialSnapshot other;
};

// Runs on the store's thread: the action in its transaction, then the reads.
SocialOutcome carryOut(SqliteSocialFile& f, const SocialAction& a) {
  SocialOutcome out;
  try {
    if (a.action == "send") {
      f.sendRequest(a.clientRequestId, a.accountId, a.displayName, a.requestId, a.otherAccountId, a.otherName);
      out.otherAccountId = a.otherAccountId;
    } else if (a.action == "accept" || a.action == "decline") {
      out.otherAccountId =
          f.respondRequest(a.action == "accept", a.accountId, a.clientRequestId, a.requestId).fromAccountId;
    } else {
      bool friends = false;
      for (const auto& fr : f.load(a.accountId).friends) friends = friends || fr.accountId == a.otherAccountId;
      if (!friends) {
        out.refusal = "not friends";
        return out;
      }
      f.removeFriend(a.accountId, a.otherAccountId);
      out.otherAccountId = a.otherAccountId;
    }
    out.mine = f.load(a.accountId);
    if (!out.otherAccountId.empty()) out.other = f.load(out.otherAccountId);
  } catch (const SocialStoreException& e) {
    out = SocialOutcome{};
    out.refusal = e.what();
  } catch (const std::exception& e) {
    out = SocialOutcome{};
    out.refusal = "social action failed";
    out.failure = e.what();
  }
  return out;
}

std::string textOf(const bj::object& message, const char* key) {
  const auto* v = message.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace shard_social

using namespace shard_social;

std::string SimShard::friendRequestId() {
  // Ids the other player sees: not to be guessed from earlier ones.
  return engine::crypto::secureRandomHex(8);
}

bj::object SimShard::socialJsonFor(const SimConnectionPtr& conn, SocialSnapshot snapshot) const {
  // Who is online is asked now, never stored.
  std::set<std::string> friends;
  for (const auto& fr : snapshot.friends) {
    if (fr.accountId.empty()) continue;
    friends.insert(fr.accountId);
    if (connectionOfAccount(fr.accountId)) {
      snapshot.onlineAccountIds.insert(fr.accountId);
    }
  }
  if (conn) conn->friendAccountIds = std::move(friends);
  return snapshot.toJson();
}

FriendPresence SimShard::friendPresenceFor(const std::string& actorId, const std::string& friendAccountId) const {
  using Status = FriendPresence::Status;
  SimConnectionPtr mine;
  for (const auto& [id, c] : _connections) {
    if (!actorId.empty() && c->actorId == actorId && c->live()) {
      mine = c;
      break;
    }
  }
  // Only the friends the server itself sent this player count, never the
  // client's word for who its friends are.
  if (!mine || friendAccountId.empty() || !mine->friendAccountIds.count(friendAccountId)) return {Status::notFriends, {}};
  const SimConnectionPtr other = connectionOfAccount(friendAccountId);
  if (!other) return {Status::offline, {}};
  if (other->shardId != _config.shardId || connectionFor(other->clientId) != other) return {Status::otherWorld, {}};
  return {Status::online, other->actorId};
}

void SimShard::startSocialSnapshot(const SimConnectionPtr& conn) {
  if (conn->accountId.empty()) return;
  struct Loaded {
    std::optional<SocialSnapshot> snapshot;
    std::string error;
  };
  std::function<Loaded(SqliteSocialFile&)> job = [account = conn->accountId](SqliteSocialFile& f) {
    try {
      return Loaded{f.load(account), {}};
    } catch (const std::exception& e) {
      return Loaded{std::nullopt, e.what()};
    }
  };
  auto loaded = socialStore()->run<Loaded>(std::move(job));
  std::weak_ptr<SimShard> weak = weak_from_this();
  loaded.onComplete([weak, conn, loaded] {
    auto self = weak.lock();
    if (!self) return;
    const Loaded answer = loaded.hasError() ? Loaded{std::nullopt, "the social store stopped before it answered"}
                                            : loaded.get();
    if (!answer.snapshot) {
      // The player simply gets no snapshot.
      WorldSimLog::error("social snapshot failed actorId=" + conn->actorId, answer.error);
      return;
    }
    if (!conn->live()) return;
    self->safeSend(conn, bj::object{{"t", "sim_social"}, {"kind", "snapshot"},
                                    {"social", self->socialJsonFor(conn, *answer.snapshot)}});
    self->pushFriendPresence(conn);
  });
}

void SimShard::pushFriendPresence(const SimConnectionPtr& conn) {
  if (conn->friendAccountIds.empty() || !_server) return;
  std::vector<std::string> online;
  for (const std::string& account : conn->friendAccountIds) {
    if (connectionOfAccount(account)) online.push_back(account);
  }
  if (online.empty()) return;
  using Loaded = std::vector<std::pair<std::string, SocialSnapshot>>;
  std::function<Loaded(SqliteSocialFile&)> job = [online, who = conn->actorId](SqliteSocialFile& f) {
    Loaded out;
    for (const std::string& account : online) {
      try {
        out.emplace_back(account, f.load(account));
      } catch (const std::exception& e) {
        // One friend's list that cannot be read keeps the others'.
        WorldSimLog::error("friend presence push failed actorId=" + who, e.what());
      }
    }
    return out;
  };
  auto loaded = socialStore()->run<Loaded>(std::move(job));
  std::weak_ptr<SimShard> weak = weak_from_this();
  loaded.onComplete([weak, loaded] {
    auto self = weak.lock();
    if (!self || loaded.hasError() || !self->_server) return;
    for (const auto& [account, snapshot] : loaded.get()) {
      SimConnectionPtr other = self->connectionOfAccount(account);
      if (!other || !other->open) continue;
      // A friend on another world of this server is told too.
      self->safeSend(other, bj::object{{"t", "sim_social"}, {"kind", "push"},
                                       {"social", self->socialJsonFor(other, snapshot)}});
    }
  });
}

SqliteSocialStore* SimShard::socialStore() {
  if (_config.social) return _config.social;
  // A shard given no store of the server's keeps its friend lists in memory,
  // as a co-op host does: the friend actions answer all the same.
  if (!_ownSocial) _ownSocial = std::make_shared<SqliteSocialStore>(":memory:");
  return _ownSocial.get();
}

engine::Future<void> SimShard::handleSocialRequest(SimConnectionPtr conn, bj::object message) {
  const std::string clientRequestId = textOf(message, "clientRequestId");
  auto refuse = [&](const std::string& why) {
    bj::object o{{"t", "sim_social"}, {"kind", "error"}, {"message", why}};
    if (!clientRequestId.empty()) o["clientRequestId"] = clientRequestId;
    safeSend(conn, o);
    return engine::Future<void>::value();
  };
  SocialAction a;
  a.action = textOf(message, "action");
  a.clientRequestId = clientRequestId;
  a.accountId = conn->accountId;
  a.displayName = conn->name;
  if (conn->accountId.empty()) return refuse("social requires authenticated account");
  if (clientRequestId.empty()) return refuse("clientRequestId required");
  if (a.action != "send" && a.action != "accept" && a.action != "decline" && a.action != "remove") {
    return refuse("unknown social action");
  }
  SqliteSocialStore* store = socialStore();
  if (a.action == "send") {
    // The target's account is the server's to find, never the client's word.
    if (!textOf(message, "targetAccountId").empty()) return refuse("targetAccountId is server-derived");
    const std::string targetActorId = textOf(message, "targetActorId");
    SimConnectionPtr target;
    for (const auto& [id, c] : _connections) {
      if (!targetActorId.empty() && c->actorId == targetActorId) target = c;
    }
    if (!target || target->accountId.empty()) return refuse("target not online");
    a.otherAccountId = target->accountId;
    a.otherName = target->name;
    a.requestId = friendRequestId();
  } else if (a.action == "accept" || a.action == "decline") {
    a.requestId = textOf(message, "requestId");
    if (a.requestId.empty()) return refuse("requestId required");
    if (const std::string claimed = textOf(message, "accountId"); !claimed.empty() && claimed != conn->accountId) {
      return refuse("forged account rejected");
    }
  } else {
    a.otherAccountId = textOf(message, "targetAccountId");
    if (a.otherAccountId.empty()) return refuse("targetAccountId required");
  }
  std::function<SocialOutcome(SqliteSocialFile&)> job = [a](SqliteSocialFile& f) { return carryOut(f, a); };
  engine::Future<SocialOutcome> outcome = store->run<SocialOutcome>(std::move(job));
  engine::Completer<void> done;
  std::weak_ptr<SimShard> weak = weak_from_this();
  const std::string answered = a.action == "remove" ? std::string() : a.requestId;
  const std::string action = a.action;
  outcome.onComplete([weak, conn, outcome, clientRequestId, answered, action, done] {
    if (auto self = weak.lock()) {
      SocialOutcome answer;
      if (outcome.hasError()) {
        answer.refusal = "social action failed";
        answer.failure = "the social store stopped before it answered";
      } else {
        answer = outcome.get();
      }
      if (answer.failure) {
        WorldSimLog::error("social action failed clientId=" + std::to_string(conn->clientId) +
                               " actorId=" + conn->actorId + " action=" + action,
                           *answer.failure);
      }
      self->answerSocialRequest(conn, clientRequestId, answered, answer);
    }
    done.complete();
  });
  return done.future();
}

void SimShard::answerSocialRequest(const SimConnectionPtr& conn, const std::string& clientRequestId,
                                   const std::string& requestId, const shard_social::SocialOutcome& outcome) {
  if (!conn->open) return;
  if (outcome.refusal) {
    safeSend(conn, bj::object{{"t", "sim_social"}, {"kind", "error"}, {"message", *outcome.refusal},
                              {"clientRequestId", clientRequestId}});
    return;
  }
  bj::object result{{"t", "sim_social"}, {"kind", "result"}, {"clientRequestId", clientRequestId}};
  if (!requestId.empty()) result["requestId"] = requestId;
  result["social"] = socialJsonFor(conn, outcome.mine);
  safeSend(conn, result);
  if (outcome.otherAccountId.empty()) return;
  if (SimConnectionPtr other = connectionOfAccount(outcome.otherAccountId); other && other->open) {
    safeSend(other, bj::object{{"t", "sim_social"}, {"kind", "push"}, {"social", socialJsonFor(other, outcome.other)}});
  }
}

// ---------------------------------------------------------------- kept parties

void SimShard::restoreKeptParties() {
  // Only a store that keeps files keeps parties; a shard without it keeps none.
  if (!_config.parties) return;
  std::optional<std::vector<Party>> kept;
  try {
    kept = _config.parties->kept(_config.shardId);
    if (!kept && _config.social) {
      // An older server kept them in its social file: they move over with
      // the first commit.
      auto older = _config.social->runNow<std::vector<Party>>(
          [id = _config.shardId](SqliteSocialFile& f) { return f.keptParties(id); });
      if (!older.empty()) {
        kept = std::move(older);
        _partiesPending = _partiesInSocial = true;
      }
    }
  } catch (const std::exception& e) {
    // What cannot be read is never written over.
    WorldSimLog::error("kept parties unavailable shardId=" + _config.shardId, e.what());
    _partiesPending = _partiesInSocial = false;
    return;
  }
  _keptParties = kept.value_or(std::vector<Party>{});
  _partiesKept = true;
}

void SimShard::rejoinKeptParties(const std::string& actorId) {
  if (!_partiesKept) return;
  // A copy: each update delivered rewrites the kept list.
  for (const Party& kept : std::vector<Party>(_keptParties)) {
    if (!kept.contains(actorId)) continue;
    for (const SimEventPtr& e : _harness->worldStep().rejoinKeptParty(kept)) {
      if (const auto* party = e ? eventAs<PartyUpdatedEvent>(*e) : nullptr) deliverPartyUpdate(*party, e);
    }
  }
}

void SimShard::keepParties(const PartyUpdatedEvent& update, const std::vector<std::string>& before) {
  if (!_partiesKept || _partiesHeld || update.reason == "sync") return;
  // Who this update let go (a leave, a kick, a logout, the party's end):
  // out of the kept parties too.
  std::set<std::string> gone;
  for (const std::string& id : before) {
    const bool stays = std::any_of(update.members.begin(), update.members.end(),
                                   [&](const PartyMemberView& m) { return m.actorId == id; });
    if (!stays) gone.insert(id);
  }
  const std::vector<Party> live = _harness->worldStep().liveParties();
  std::set<std::string> partied;
  for (const Party& p : live) partied.insert(p.memberActorIds.begin(), p.memberActorIds.end());
  const auto away = [&](const std::string& id) {
    return !gone.count(id) && !partied.count(id) && !_world->actorState(id);
  };
  std::vector<Party> next;
  std::vector<bool> carried(_keptParties.size(), false);
  for (const Party& p : live) {
    Party k{.id = {}, .leaderActorId = p.leaderActorId, .memberActorIds = p.memberActorIds};
    // Members not back since the restart stay with the party they were in.
    for (size_t i = 0; i < _keptParties.size(); ++i) {
      const Party& was = _keptParties[i];
      const bool shared = std::any_of(p.memberActorIds.begin(), p.memberActorIds.end(),
                                      [&](const std::string& m) { return was.contains(m); });
      if (!shared) continue;
      carried[i] = true;
      for (const std::string& m : was.memberActorIds) {
        if (away(m) && !k.contains(m) && k.memberActorIds.size() < PartyAuthority::kMaxMembers) {
          k.memberActorIds.push_back(m);
        }
      }
    }
    next.push_back(std::move(k));
  }
  // Parties none of whose members is in a party yet: as they were, less who left.
  for (size_t i = 0; i < _keptParties.size(); ++i) {
    if (carried[i]) continue;
    const Party& was = _keptParties[i];
    Party k;
    for (const std::string& m : was.memberActorIds)
      if (!gone.count(m) && !partied.count(m)) k.memberActorIds.push_back(m);
    if (k.memberActorIds.size() < 2) continue;
    k.leaderActorId = k.contains(was.leaderActorId) ? was.leaderActorId : k.memberActorIds.front();
    next.push_back(std::move(k));
  }
  _keptParties = std::move(next);
  // Written by the next commit, with the sheets it takes: this update's own
  // (a logout's) or the next step's.
  _partiesPending = true;
}

std::optional<Party> SimShard::detachFromParty(const SimConnectionPtr& conn, SimEvents& leaving) {
  std::optional<Party> was;
  try {
    for (const Party& p : _harness->worldStep().liveParties())
      if (p.contains(conn->actorId)) was = p;
    for (SimEventPtr& e : _harness->worldStep().detachActorFromParty(conn->actorId)) {
      if (const auto* party = e ? eventAs<PartyUpdatedEvent>(*e) : nullptr) {
        deliverPartyUpdate(*party, e);
      } else {
        leaving.push_back(std::move(e));
      }
    }
  } catch (const std::exception& e) {
    logCleanupFailure(*conn, "party cleanup", e.what());
  }
  return was;
}

}  // namespace vorthune
