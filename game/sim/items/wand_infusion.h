#pragma once
// The attack element of wands: a wand without a fixed element gets one of
// six rolled when the item is made, and keeps it for good.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {
class Rng;
}

namespace vorthune::items {

struct SimWandInfusion {
  static constexpr std::array<std::string_view, 6> kElements = {"blood", "fire", "ice", "lightning", "earth", "death"};
  // A wand (weapon family "wand") that costs mana per shot and has no element of its own.
  static bool rollsOnCreate(int64_t classId);
  static std::string rollElement(Rng& random);
  // The specified element unless "physical", else the catalogue's, else a
  // rolled one for a wand that rolls (from `random`, or the process-wide
  // unseeded source), else none.
  static std::optional<std::string> resolveElement(int64_t classId, const std::optional<std::string>& specified = {},
                                                   Rng* random = nullptr);
};

}  // namespace vorthune::items
