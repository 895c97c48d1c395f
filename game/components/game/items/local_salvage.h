#pragma once
// Salvage of the hero's own bag without the simulation: the salvage panel
// uses it only when no world route takes intents. It applies the same yields
// as the simulation (sim/salvage.h) straight to the hero's bag and gold.
//
// Every refusal changes nothing. Unlike the simulation, nothing is salvaged
// in part: a jewel stack whose potions would pass the carry cap fails whole,
// and a salvage whose grants the bag could not take fails before anything
// leaves the bag (so no granted unit is ever dropped).
#include <cstdint>
#include <vector>

#include "sim/salvage.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

class BridgeCharacter;
class Item;

struct LocalSalvageResult {
  bool success = false;
  std::vector<salvage::SalvageGrant> grants;
  int64_t gold = 0;
  int64_t consumed = 0;  // the units taken
};

struct LocalSalvage {
  static constexpr int64_t kSoulGem = forge_gems::kSoulGem, kBlessedGem = forge_gems::kBlessedGem;
  static constexpr int64_t kFirstShard = 9600, kLastShard = 9617;

  // Whether the panel may offer the item at all.
  static bool canSalvage(const Item& item);
  // `roll` none: a fresh random source for each salvage.
  static LocalSalvageResult salvage(BridgeCharacter& hero, int64_t bagIndex, bool salvageAll,
                                    salvage::SalvageRoll roll = {});
  static int64_t unitsFromStack(bool salvageAll, int64_t held) { return held <= 0 ? 0 : salvageAll ? held : 1; }
};

}  // namespace vorthune
