#pragma once
// The records the account service's lists are read into: server characters,
// clusters, worlds, leaderboard rows and the account settings. Replies are
// outside input: a member of the wrong JSON type fails the whole reply with
// AccountReplyTypeError; numbers are cut to whole numbers and clamped.
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "net/account/account_errors.h"
#include "save/server_character_summary.h"
#include "sim/social/leaderboard.h"
#include "sim/world_rates.h"

namespace vorthune {

inline constexpr int64_t kClientSimProtocolVersion = 1;

struct ClusterSummary {
  std::string id = "default";
  std::string name;
  std::string publicUrl;
  WorldRates rates;
  bool isDefault = true;
  bool isOnline = true;
  int64_t worlds = 0, players = 0, maxPlayers = 0;
  // None for the default cluster; else the public URL as an http(s) origin.
  std::optional<std::string> origin() const;
  static ClusterSummary fromJson(const boost::json::object& o);
};

struct DirectSimEndpoint {
  std::string host;
  int64_t port = 0;
  std::string certSha256;
  std::string key() const { return host + ":" + std::to_string(port) + ":" + certSha256; }
  // "wss://host:port/sim?world=<worldId>": the world server's own endpoint.
  std::string uri(const std::string& worldId) const;
  bool operator==(const DirectSimEndpoint&) const = default;
  // None unless an object with a host, a port in 1..65535 and a 64-digit
  // lower-case hex digest; a member of the wrong type is a type error.
  static std::optional<DirectSimEndpoint> fromJson(const boost::json::value& v);
};

struct SimEndpoint {
  std::string id, host;
  int64_t tcpPort = 0, wsPort = 0;
  std::optional<DirectSimEndpoint> direct;
  bool operator==(const SimEndpoint&) const = default;
};

struct WorldSummary {
  std::string id, host;
  int64_t tcpPort = 0, wsPort = 0;
  int64_t playerCount = 0;
  int64_t maxPlayers = 70;
  int64_t minClientSimVersion = 0;
  std::string appVersion;
  int64_t appBuild = 0;
  std::string region;
  std::optional<DirectSimEndpoint> direct;

  bool requiresClientUpdate() const { return minClientSimVersion > kClientSimProtocolVersion; }
  SimEndpoint endpoint() const { return {id, host, tcpPort, wsPort, direct}; }
  // n for "world-<digits n>", else 0.
  int64_t index() const;
  static WorldSummary fromJson(const boost::json::object& o);
};

// A row of the account service's board ("rank", "name", "level", "classId",
// "value", "rebirths", "mine"); a member of the wrong type is a type error.
LeaderboardEntry leaderboardEntryFromJson(const boost::json::object& o);

struct AccountCompliance {
  bool chatTermsAccepted = false;
  bool isAdmin = false;
  std::vector<std::string> blockedNames;  // trimmed, lower-cased, blanks dropped
  static AccountCompliance fromJson(const boost::json::object& o);
};

// The objects of the array member `key` (absent: none), in the reply's order;
// entries that are not objects are skipped, a non-array member is a type error.
std::vector<const boost::json::object*> accountReplyObjects(const boost::json::object& body, const char* key);

}  // namespace vorthune
