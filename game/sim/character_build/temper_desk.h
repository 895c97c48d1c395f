#pragma once
// The temperer's desk: tempering takes gear below +9 straight to +9 for a
// fixed price in gems and gold by the item's group, always successfully;
// tempering up raises gear from +9 one level at a time, up to +20, with a
// chance to fail and drop a level. `TemperDesk` is pure and shared with the
// client's temper views; `TemperAuthority` applies the two intents.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim/character_build/forge_authority.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/protocol/event.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

struct TemperIntent;
struct TemperUpIntent;

enum class TemperBlock { notHere, notGear, notOwner, alreadyTempered, missingGems, notEnoughGold, tooLow, maxLevel };
std::string_view temperBlockName(TemperBlock b);

struct TemperRise {
  int64_t enhanceLevel = 0;
  bool unique = false;  // needs the count in each gem, not in any mix
  int64_t gems = 0;
  int64_t gold = 0;
  double chance = 0;
  int64_t failureLevel = 0;
};

struct TemperDesk {
  // The two gems: the Soul Gem (13 to temper, counted first in a mix) and
  // the Blessed Gem (11).
  static constexpr int64_t kFirstGem = forge_gems::kSoulGem, kSecondGem = forge_gems::kBlessedGem;
  static constexpr int64_t kFirstGemsToTemper = 13, kSecondGemsToTemper = 11;

  static int64_t groupOf(int64_t itemClassId);
  static int64_t goldFor(int64_t itemClassId);
  static std::optional<TemperBlock> block(int64_t secondGems, int64_t enhanceLevel, int64_t gold,
                                          int64_t itemClassId, bool ownsBinding, int64_t firstGems);
  static std::optional<TemperRise> riseFor(int64_t itemClassId, int64_t enhanceLevel);
  static std::optional<TemperBlock> riseBlock(int64_t secondGems, int64_t enhanceLevel, int64_t gold,
                                              int64_t itemClassId, bool ownsBinding, int64_t firstGems);
  static std::string reasonMessage(std::string_view reason);
  static std::string riseNeedMessage(const TemperRise& rise);
};

struct TemperAuthority {
  static SimEvents apply(const TemperIntent& intent, HeadlessDungeonState& world);
  static SimEvents applyRise(const TemperUpIntent& intent, HeadlessDungeonState& world, ForgeRandom random);
};

}  // namespace vorthune
