/*
 * Turns a world server's address, world list and status text into the JSON the account fake
 * serves, and picks the requests to pass on to that server. parseWorldServer produces the address
 * that worldServerWorlds and worldServerForward take. Nothing is kept between calls, so each
 * result reflects just the arguments given.
 */
#include "world_server_front.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

namespace fakes {

std::optional<WorldServerAddress> parseWorldServer(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Cuts at each colon; what follows the last one is added after the loop. A trailing colon
  // therefore leaves an empty part, which the port check refuses.
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  if (parts.size() < 3 || parts.size() > 4 || parts[0].empty()) return std::nullopt;
  std::vector<int> ports;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    // Runs before std::stoi, which would throw on an empty or non-numeric part and accept "80x" as
    // 80.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int port = std::stoi(p);
    // Port 0 is refused here, which leaves tlsPort 0 free to mean that no TLS port was given.
    if (port < 1 || port > 65535) return std::nullopt;
    ports.push_back(port);
  }
  return WorldServerAddress{parts[0], ports[0], ports[1], ports.size() > 2 ? ports[2] : 0};
}

boost::json::array worldServerClusters(const std::string& origin, size_t worldCount) {
  // Not the default cluster: a default cluster's public URL is ignored and
  // the game's built-in origin applies, which a local setup cannot reach.
  return boost::json::array{boost::json::object{{"id", "local"},
                                                {"name", "Local"},
                                                {"default", false},
                                                {"publicUrl", origin},
                                                {"status", "online"},
                                                {"worlds", int64_t(worldCount)},
                                                {"players", 0},
                                                {"maxPlayers", 70}}};
}

boost::json::array worldServerWorlds(const WorldServerAddress& at, const std::vector<std::string>& ids,
                                     const std::string& pin, const std::string& status) {
  // What the server says of each world now: players and capacity by id.
  std::map<std::string, std::pair<int64_t, int64_t>> now;
  // On unreadable text the map stays empty and the worlds keep the values from the list.
  boost::system::error_code ec;
  const boost::json::value doc = boost::json::parse(status, ec);
  if (!ec && doc.is_object()) {
    if (const auto* list = doc.as_object().if_contains("worlds"); list && list->is_array()) {
      for (const auto& e : list->as_array()) {
        const auto* o = e.if_object();
        if (!o) continue;
        const auto* id = o->if_contains("id");
        const auto* players = o->if_contains("players");
        const auto* capacity = o->if_contains("capacity");
        // An entry counts only with a string id and both numbers as integers; otherwise the world
        // is treated as not reported.
        if (id && id->is_string() && players && players->is_int64() && capacity && capacity->is_int64())
          now[std::string(id->as_string())] = {players->as_int64(), capacity->as_int64()};
      }
    }
  }
  boost::json::array worlds;
  for (const auto& entry : ids) {
    const size_t eq = entry.find('=');
    // Without "=", eq is npos and substr takes the whole entry.
    const std::string id = entry.substr(0, eq);
    int64_t capacity = 70, players = 0;
    // "w=40" gives 40; "w=0" and "w=x" both give 1, because atoi returns 0 for text that is no
    // number.
    if (eq != std::string::npos) capacity = std::max(1, std::atoi(entry.c_str() + eq + 1));
    // Players and capacity are replaced together, so the two always come from the same source.
    if (auto it = now.find(id); it != now.end()) std::tie(players, capacity) = it->second;
    boost::json::object w{{"shardId", id},         {"host", at.host},         {"tcpPort", at.tcpPort},
                          {"wsPort", at.wsPort},   {"maxPlayers", capacity},  {"playerCount", players},
                          {"region", "local"}};
    // The direct endpoint needs both the port and the certificate hash, so it is left out if
    // either is absent.
    if (at.tlsPort > 0 && !pin.empty()) {
      w["direct"] = boost::json::object{{"host", at.host}, {"port", at.tlsPort}, {"certSha256", pin}};
    }
    worlds.push_back(std::move(w));
  }
  return worlds;
}

std::optional<ForwardTarget> worldServerForward(const WorldServerAddress& at, const ServedRequest& request) {
  // The path must match exactly, and a missing or empty world is not forwarded.
  if (request.path() == "/sim" && !request.query("world").empty()) return ForwardTarget{at.host, at.wsPort};
  return std::nullopt;
}

}  // namespace fakes
