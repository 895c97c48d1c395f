#pragma once
// What the outfit rules remember beside the players' own counters: outfits
// earned but not yet reported, and the open-world engagements that decide a
// swift player kill. The world model holds one for its whole life.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

// The lifetime counters of an outfit progress, in their saved order; each is
// saved under its own name.
enum class OutfitStat {
  zezavuTasks, kemetTasks, niflheimTasks, manaLeeched, lifeLeeched, thornsDamage, swiftPlayerKills,
  broodmotherKills, arenaWins, spellsCast, nightKills, monsterKills, teleportStones, vyreheartKills,
  lanternsCarved, hollowheartKills,
};

inline constexpr std::array<std::string_view, 16> kOutfitStatKeys = {
    "zezavuTasks",    "kemetTasks",       "niflheimTasks", "manaLeeched",    "lifeLeeched",  "thornsDamage",
    "swiftPlayerKills", "broodmotherKills", "arenaWins",   "spellsCast",     "nightKills",   "monsterKills",
    "teleportStones", "vyreheartKills",   "lanternsCarved", "hollowheartKills",
};

inline std::string outfitStatKey(OutfitStat s) { return std::string(kOutfitStatKeys[static_cast<size_t>(s)]); }

inline std::optional<OutfitStat> outfitStatFromKey(std::string_view key) {
  for (size_t i = 0; i < kOutfitStatKeys.size(); ++i) {
    if (kOutfitStatKeys[i] == key) return static_cast<OutfitStat>(i);
  }
  return std::nullopt;
}

// World-clock seconds of the first and the latest strike of one attacker on
// one victim.
struct OutfitEngagement {
  double firstStrike = 0;
  double latestStrike = 0;
};

class OutfitAchievementLedger {
 public:
  // A strike more than this after the previous one starts a new engagement.
  static constexpr double kEngagementGapSeconds = 10;
  // A kill at most this long after the engagement's first strike is swift.
  static constexpr double kSwiftKillSeconds = 4;

  using EarnedMap = InsertionOrderedMap<std::string, std::vector<std::string>>;

  void recordEarned(const std::string& actorId, const std::vector<std::string>& outfitIds) {
    if (outfitIds.empty()) return;
    std::vector<std::string>& list = _earned[actorId];
    list.insert(list.end(), outfitIds.begin(), outfitIds.end());
  }
  bool hasEarned() const { return !_earned.empty(); }
  // The outfits waiting to be reported, by actor in the order first earned;
  // the ledger is left without any.
  EarnedMap takeEarned() {
    EarnedMap out = std::move(_earned);
    _earned.clear();
    return out;
  }

  // One strike of `attacker` on `victim` at `now`. A kill ends every
  // engagement against the victim; true when it was a swift kill.
  bool noteStrike(const std::string& attacker, const std::string& victim, double now, bool killed) {
    auto& byAttacker = _engagements[victim];
    OutfitEngagement* e = byAttacker.find(attacker);
    if (!e || now - e->latestStrike > kEngagementGapSeconds) {
      e = &byAttacker.set(attacker, OutfitEngagement{now, now});
    } else {
      e->latestStrike = now;
    }
    if (!killed) return false;
    const double first = e->firstStrike;
    _engagements.erase(victim);
    return now - first <= kSwiftKillSeconds;
  }

  const OutfitEngagement* engagement(const std::string& attacker, const std::string& victim) const {
    const auto* byAttacker = _engagements.find(victim);
    return byAttacker ? byAttacker->find(attacker) : nullptr;
  }

  // Everything about an actor that leaves the world: its unreported outfits,
  // the engagements against it and its own against anyone.
  void forgetActor(const std::string& actorId) {
    _earned.erase(actorId);
    _engagements.erase(actorId);
    std::vector<std::string> emptied;
    for (auto [victim, byAttacker] : _engagements) {
      byAttacker.erase(actorId);
      if (byAttacker.empty()) emptied.push_back(victim);
    }
    for (const std::string& victim : emptied) _engagements.erase(victim);
  }

 private:
  EarnedMap _earned;
  InsertionOrderedMap<std::string, InsertionOrderedMap<std::string, OutfitEngagement>> _engagements;
};

}  // namespace vorthune
