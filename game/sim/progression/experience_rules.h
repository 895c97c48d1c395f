#pragma once
// Experience of kills and the limits of rebirth: the exact split of a kill's
// experience by damage, the grant of one share, the level cap of a rebirth
// count, the grand-rebirth factor, and the rebirth texts.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorthune {

struct LevelCapRules {
  static int64_t capFor(int64_t rebirths);
  static int64_t capExperience(int64_t rebirths);
  // A gain never passes the first experience of the cap level; a total already
  // above the cap is never lowered.
  static int64_t addExperience(int64_t current, int64_t gain, int64_t rebirths);
};

struct GrandRebirthRules {
  static double experienceFactor(int64_t rebirths);
  static int64_t experiencePercent(int64_t rebirths);
  static int64_t applyToExperience(int64_t experience, int64_t rebirths);
};

enum class ReincarnationBlock { belowCap, dead, busy };

struct ReincarnationRules {
  static int64_t bonusPoints(int64_t rebirths);
  // Saves and sheets: a number of at least 1 gives its floor, anything else 0.
  static int64_t sanitize(const boost::json::value* stored);
  static std::string rebornMessage(int64_t rebirths);
  static std::string offerLine(int64_t rebirths);
  static std::string countLine(int64_t rebirths);
  static std::string messageFor(ReincarnationBlock block, int64_t rebirths);
};

// What the economy asks of the world: the dungeon state answers, and in solo
// play the local character.
class EconomyWorld {
 public:
  virtual ~EconomyWorld() = default;
  // The actor's experience multiplier; one below 1 counts as 1.
  virtual int64_t expMultiplier(const std::string& actorId) const = 0;
  virtual int64_t experienceBonusPercent() const = 0;
  virtual int64_t rebirths(const std::string& actorId) const = 0;
};

class EconomyAuthority {
 public:
  using DamageMap = std::vector<std::pair<std::string, int64_t>>;
  using Shares = std::map<std::string, int64_t>;

  explicit EconomyAuthority(const EconomyWorld& world) : _world(world) {}

  // Divides the total exactly: floors by damage, the rest one unit each by
  // largest remainder, then damage, then the killer, then id.
  static Shares splitKillExperience(int64_t total, const DamageMap& damage, const std::string& killerId);
  // The experience one share becomes for its actor; none at 0.
  std::optional<int64_t> grantedExperience(const std::string& actorId, int64_t baseExperience) const;

 private:
  const EconomyWorld& _world;
};

}  // namespace vorthune
