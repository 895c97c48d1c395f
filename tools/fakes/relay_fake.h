#pragma once
// The relay's message logic, without sockets: connections come and go by
// id, each received message gives the messages to send (and which
// connections to close). A co-op room per name with one host, co-op frames
// forwarded with "from" stamped by the relay, friend presence by code and
// one-shot friend requests. The first frame of a connection must carry a
// token the account service issued, or it is refused as "unauthorized".
//
// Test flags: `dropFrames` forwards no co-op frames, `refuseText` answers
// every first frame with that error, `delayMs` is how long the listeners
// hold each answer.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakes {

class RelayFakeCore {
 public:
  using ConnId = int64_t;
  struct Send {
    ConnId to = 0;
    std::optional<boost::json::object> message;  // none: only the close
    bool closeAfter = false;
  };

  explicit RelayFakeCore(std::function<bool(const std::string& token)> tokenValid)
      : _tokenValid(std::move(tokenValid)) {}

  ConnId open() { return ++_nextConn; }
  std::vector<Send> receive(ConnId from, const boost::json::object& message);
  // The connection ended (the client left or the socket closed).
  std::vector<Send> closed(ConnId conn);

  bool dropFrames = false;
  std::optional<std::string> refuseText;
  int64_t delayMs = 0;

  size_t roomCount() const { return _rooms.size(); }

 private:
  enum class Kind { none, room, presence, friendAdd };
  struct Conn {
    Kind kind = Kind::none;
    std::string room, peerId, name, role, friendCode;
  };
  struct Room {
    std::vector<ConnId> members;  // in joining order
  };

  std::vector<Send> _first(ConnId from, Conn& conn, const boost::json::object& message);
  std::vector<Send> _hello(ConnId from, Conn& conn, const boost::json::object& message);
  std::vector<Send> _friendAdd(ConnId from, Conn& conn, const boost::json::object& message);
  std::vector<Send> _friendAnswer(ConnId from, const boost::json::object& message, bool accepted);
  std::vector<Send> _leaveRoom(ConnId conn);
  std::optional<ConnId> _presenceHolder(const std::string& code) const;
  static Send refusal(ConnId to, const std::string& text);

  std::function<bool(const std::string&)> _tokenValid;
  std::map<ConnId, Conn> _conns;
  std::map<std::string, Room> _rooms;
  struct PendingFriend {
    ConnId requester, holder;
  };
  std::map<std::string, PendingFriend> _friendRequests;  // request id ->
  ConnId _nextConn = 0;
  int64_t _nextPeer = 0, _nextRequest = 0;
};

}  // namespace fakes
