#pragma once
// One arena match as the world model keeps it: the players (team A), the bot
// made for each of them (team B), the bots' classes and the time left. Every
// player of a match keys the same record in `HeadlessDungeonState::arenaMatches`.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorthune {

struct ArenaMatchRecord {
  std::vector<std::string> playerIds;
  std::vector<std::string> botIds;  // bot i faces player i
  std::map<std::string, std::string> botClassIds;
  double secondsLeft = 100;
  bool settled = false;

  bool hasPlayer(const std::string& id) const {
    return std::find(playerIds.begin(), playerIds.end(), id) != playerIds.end();
  }
  bool hasBot(const std::string& id) const { return std::find(botIds.begin(), botIds.end(), id) != botIds.end(); }
  bool contains(const std::string& id) const { return hasPlayer(id) || hasBot(id); }
  bool isSameTeam(const std::string& a, const std::string& b) const {
    return (hasPlayer(a) && hasPlayer(b)) || (hasBot(a) && hasBot(b));
  }
  // The class of bot i, "" when there is none.
  std::string botClassAt(size_t i) const {
    if (i >= botIds.size()) return "";
    auto it = botClassIds.find(botIds[i]);
    return it == botClassIds.end() ? "" : it->second;
  }
};

using ArenaMatchPtr = std::shared_ptr<ArenaMatchRecord>;

}  // namespace vorthune
