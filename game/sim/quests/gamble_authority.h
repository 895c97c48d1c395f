#pragma once
// The gamble tables of four quest masters: for a fixed gold price a roll
// always wins something, from five tiers whose odds depend on the player's
// rebirth band. Ten rolls a day for the whole account: the count comes from
// the account service's ledger when there is one (the caller passes it),
// else from the actor's own day flags. A pity counter lifts the 400th roll
// in a row without a passive scroll or unique prize into one of those two.
//
// The prize must fit the bag before anything is drawn or charged, and the
// caller hands in one `now` for the ledger day and the day flags alike.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/story_flags.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
class Rng;
using SimEvents = std::vector<SimEventPtr>;

struct GambleSpec {
  int64_t minLevel = 0;
};

enum class GambleTier { materials, soulShards, wingIngredient, passiveScroll, unique };
std::string_view gambleTierName(GambleTier tier);
std::string_view gambleTierLabel(GambleTier tier);

struct GambleBand {
  int64_t minRebirthTens = 0;
  int64_t cost = 0;
  std::vector<int64_t> groups;
  int64_t wingItemId = 0;
  int64_t wingDivisor = 1;

  int64_t topGroup() const { return groups.empty() ? 0 : groups.back(); }
  // The tier's share of 10000.
  int64_t permyriad(GambleTier tier) const;
};

struct GamblePrize {
  GambleTier tier = GambleTier::materials;
  int64_t itemClassId = 0;
  int64_t count = 0;
};

// The passive rites of a band the actor does not know yet; the tables play
// with `GambleAuthority::rites`, a test may hand in its own (empty: none, and
// a passive scroll prize falls back as the rules say).
using GambleUnknownRites = std::function<std::vector<int64_t>(const HeadlessActor&, const GambleBand&)>;

struct GambleAuthority {
  static constexpr int64_t kDailyCap = 10;
  static constexpr int64_t kPityThreshold = 400;
  static constexpr int64_t kUniqueLevel = 50;
  static constexpr int64_t kSoulShard = forge_gems::kSoulShard;
  static constexpr int64_t kRange = 10000;

  // The master's table, none for a master without one.
  static const GambleSpec* specFor(const std::string& npcId);
  static const std::vector<GambleBand>& bands();
  static const GambleBand& bandFor(int64_t rebirths);
  static GambleTier tierFor(int64_t roll, const GambleBand& band);
  static std::vector<int64_t> uniquePool(const GambleBand& band);
  // The forge's rite recipes of the band's groups, group by group, that the
  // actor neither knows nor carries.
  static std::vector<int64_t> rites(const HeadlessActor& actor, const GambleBand& band);
  static GamblePrize prizeFor(GambleTier tier, const GambleBand& band, const HeadlessActor& actor, Rng& random,
                              const GambleUnknownRites& rites, bool fromUnique = false, bool pity = false);

  // UTC day number of a time in milliseconds since the epoch.
  static int64_t dayOf(int64_t nowMs);
  static std::string flag(int64_t day, int64_t n) {
    return "gamble." + std::to_string(day) + "." + std::to_string(n);
  }
  static int64_t rolledOn(const StoryFlags& flags, int64_t day);
  static int64_t rollsBefore(const HeadlessActor& actor, int64_t day, std::optional<int64_t> accountGambleRolls);

  static std::optional<std::string> rejectionFor(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                                 const GambleSpec& spec, int64_t nowMs,
                                                 std::optional<int64_t> accountGambleRolls);
  static std::string rejectMessage(const std::string& code, const GambleSpec& spec, int64_t rebirths);

  // One roll at the master: the win, the day flag and the new bag, or one
  // refused event; no events for a master without a table or an unknown actor.
  static SimEvents roll(HeadlessDungeonState& world, const std::string& actorId, const std::string& npcId,
                        std::optional<int64_t> accountGambleRolls, int64_t nowMs, Rng& random,
                        const GambleUnknownRites& rites);
  static SimEventPtr refused(const std::string& actorId, const std::string& npcId, const std::string& reason);
};

struct GambleState {
  static constexpr const char* kPityMaterials = "gamble.pity.materials";
  static constexpr const char* kPityUnique = "gamble.pity.unique";
  static void write(StoryFlags& flags, int64_t materials, int64_t unique);
};

}  // namespace vorthune
