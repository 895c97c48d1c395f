/*
 * Models a relay without any network: receive() takes one message from a connection, updates the
 * state and returns the messages to deliver, and closed() does the same for a connection that has
 * ended. A connection's first accepted message fixes its kind (room member, presence or friend
 * request), and that kind decides which later messages mean anything. Rooms, pending friend
 * requests and connections refer to one another by connection id, so closed() has to clear all
 * three.
 */
#include "relay_fake.h"

#include <algorithm>

namespace fakes {

namespace bj = boost::json;

namespace {

// A missing key and a value that is not a string both give the fallback, so a numeric "name"
// counts as no name.
std::string text(const bj::object& o, const char* key, std::string fallback = {}) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : fallback;
}

}  // namespace

RelayFakeCore::Send RelayFakeCore::refusal(ConnId to, const std::string& message) {
  return Send{to, bj::object{{"t", "error"}, {"message", message}}, true};
}

std::vector<RelayFakeCore::Send> RelayFakeCore::receive(ConnId from, const bj::object& message) {
  // Creates the entry on a connection's first message, with no kind set yet; the refusals in
  // _first and _hello erase it again.
  Conn& conn = _conns[from];
  if (conn.kind == Kind::none) return _first(from, conn, message);
  const std::string t = text(message, "t");
  std::vector<Send> out;
  if (conn.kind == Kind::room) {
    if (t == "coop_frames") {
      if (dropFrames) return out;
      bj::object forwarded = message;
      forwarded["from"] = conn.peerId;  // never what the sender claims
      for (ConnId member : _rooms[conn.room].members) {
        if (member != from) out.push_back(Send{member, forwarded, false});
      }
    } else if (t == "leave") {
      // This sets the kind back to none, so a further message from the connection would be handled
      // as a first one, token check included.
      out = _leaveRoom(from);
      out.push_back(Send{from, std::nullopt, true});
    }
    // "room_ping" and the rest: nothing to answer.
  } else if (conn.kind == Kind::presence) {
    if (t == "friend_accept" || t == "friend_reject") out = _friendAnswer(from, message, t == "friend_accept");
  }
  return out;
}

std::vector<RelayFakeCore::Send> RelayFakeCore::_first(ConnId from, Conn& conn, const bj::object& message) {
  const std::string token = text(message, "token");
  // With no validator set, every token is refused.
  if (token.empty() || !_tokenValid || !_tokenValid(token)) {
    _conns.erase(from);
    return {refusal(from, "unauthorized")};
  }
  if (refuseText) {
    _conns.erase(from);
    return {refusal(from, *refuseText)};
  }
  const std::string t = text(message, "t");
  if (t == "hello") return _hello(from, conn, message);
  if (t == "presence") {
    conn.kind = Kind::presence;
    conn.friendCode = text(message, "friendCode");
    conn.name = text(message, "name", "Someone");
    return {Send{from, bj::object{{"t", "presence_ok"}, {"friendCode", conn.friendCode}}, false}};
  }
  if (t == "friend_add") return _friendAdd(from, conn, message);
  _conns.erase(from);
  return {refusal(from, "Expected hello, presence or friend_add first")};
}

std::vector<RelayFakeCore::Send> RelayFakeCore::_hello(ConnId from, Conn& conn, const bj::object& message) {
  const std::string room = text(message, "room");
  // Anything other than "host" counts as guest.
  const std::string role = text(message, "role") == "host" ? "host" : "guest";
  if (room.empty()) {
    _conns.erase(from);
    return {refusal(from, "Missing room")};
  }
  // The first to arrive creates the room, guest or host, so a guest may wait there before the
  // host.
  Room& r = _rooms[room];
  if (role == "host") {
    for (ConnId m : r.members) {
      if (_conns[m].role == "host") {
        _conns.erase(from);
        if (r.members.empty()) _rooms.erase(room);
        return {refusal(from, "That room already has a host")};
      }
    }
  }
  // The relay assigns the peer id; a proposal is kept only while unused.
  std::string peerId = text(message, "peerId");
  // Looks across all rooms, not just this one, so a proposed id in use elsewhere is replaced too.
  const bool taken = std::any_of(_conns.begin(), _conns.end(), [&](const auto& c) {
    return c.first != from && c.second.kind == Kind::room && c.second.peerId == peerId;
  });
  if (peerId.empty() || taken) peerId = "peer-" + std::to_string(++_nextPeer);
  conn.kind = Kind::room;
  conn.room = room;
  conn.peerId = peerId;
  conn.name = text(message, "name", "Adventurer");
  conn.role = role;
  const bj::object self{{"peerId", peerId}, {"name", conn.name}, {"role", role}};
  bj::array peers;
  std::vector<Send> out;
  // Runs before the newcomer is added, so nobody is listed to themselves. When B joins A, B's
  // welcome lists A, and A gets peer_joined with B.
  for (ConnId m : r.members) {
    const Conn& other = _conns[m];
    peers.push_back(bj::object{{"peerId", other.peerId}, {"name", other.name}, {"role", other.role}});
    out.push_back(Send{m, bj::object{{"t", "peer_joined"}, {"peer", self}}, false});
  }
  r.members.push_back(from);
  // Put in front so the welcome comes before the notices to the others.
  out.insert(out.begin(),
             Send{from, bj::object{{"t", "welcome"}, {"peerId", peerId}, {"room", room}, {"peers", peers}}, false});
  return out;
}

std::optional<RelayFakeCore::ConnId> RelayFakeCore::_presenceHolder(const std::string& code) const {
  for (const auto& [id, c] : _conns) {
    if (c.kind == Kind::presence && c.friendCode == code) return id;
  }
  return std::nullopt;
}

std::vector<RelayFakeCore::Send> RelayFakeCore::_friendAdd(ConnId from, Conn& conn, const bj::object& message) {
  conn.kind = Kind::friendAdd;
  conn.friendCode = text(message, "fromCode");
  conn.name = text(message, "fromName", "Someone");
  const std::optional<ConnId> holder = _presenceHolder(text(message, "friendCode"));
  if (!holder) {
    return {Send{from,
                 bj::object{{"t", "friend_add_result"}, {"ok", false}, {"message", "No player online with that code"}},
                 true}};
  }
  const std::string requestId = "req-" + std::to_string(++_nextRequest);
  // Remembers both ends: the requester gets nothing now and hears back only through _friendAnswer,
  // which checks that the reply comes from this holder.
  _friendRequests[requestId] = PendingFriend{from, *holder};
  return {Send{*holder,
               bj::object{{"t", "friend_request"}, {"requestId", requestId}, {"fromName", conn.name},
                          {"fromCode", conn.friendCode}},
               false}};
}

std::vector<RelayFakeCore::Send> RelayFakeCore::_friendAnswer(ConnId from, const bj::object& message, bool accepted) {
  auto it = _friendRequests.find(text(message, "requestId"));
  if (it == _friendRequests.end() || it->second.holder != from) return {};
  const ConnId requester = it->second.requester;
  // Erased before replying, so a second answer to the same request finds nothing and is ignored.
  _friendRequests.erase(it);
  if (!_conns.count(requester)) return {};
  const Conn& holder = _conns[from];
  bj::object result{{"t", "friend_add_result"}, {"ok", accepted}};
  if (accepted) {
    result["name"] = holder.name;
    result["friendCode"] = holder.friendCode;
  } else {
    result["message"] = "Friend request declined";
  }
  return {Send{requester, std::move(result), true}};
}

// Takes a connection out of its room and tells those who stay. A connection that is not in a room
// gives an empty list, so closed() after a "leave" does not announce the departure twice.
std::vector<RelayFakeCore::Send> RelayFakeCore::_leaveRoom(ConnId conn) {
  std::vector<Send> out;
  auto c = _conns.find(conn);
  if (c == _conns.end() || c->second.kind != Kind::room) return out;
  const Conn leaving = c->second;
  c->second.kind = Kind::none;
  auto r = _rooms.find(leaving.room);
  if (r == _rooms.end()) return out;
  std::erase(r->second.members, conn);
  const bool host = leaving.role == "host";
  // The leaver is already off the list, so only the others are told. The room outlives its host
  // while guests remain, and another host can then join it.
  for (ConnId m : r->second.members) {
    out.push_back(Send{m, bj::object{{"t", host ? "host_left" : "peer_left"}, {"peerId", leaving.peerId}}, false});
  }
  if (r->second.members.empty()) _rooms.erase(r);
  return out;
}

std::vector<RelayFakeCore::Send> RelayFakeCore::closed(ConnId conn) {
  // Must come before the erase below, because _leaveRoom finds the room and peer id through the
  // connection's entry.
  std::vector<Send> out = _leaveRoom(conn);
  // Requests go when either side closes; a requester whose holder has gone is sent nothing.
  std::erase_if(_friendRequests, [&](const auto& e) { return e.second.requester == conn || e.second.holder == conn; });
  _conns.erase(conn);
  return out;
}

}  // namespace fakes
