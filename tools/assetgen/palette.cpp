/*
 * Picks a colour ramp for a picture, either from a numeric tier or from words found in its path.
 * Both lookups go through static tables of pointers to the constant ramps and hand back
 * references, so no colours are copied. Neither has a failure result: a tier out of range is
 * clamped, and text without a known word gives the caller's fallback.
 */
#include "palette.h"

#include <utility>

namespace assetgen {

const Ramp& tierRamp(int tier) {
  // Every source file that includes the header gets its own copies of the ramps, so compare ramps
  // by colour, not by address.
  static const Ramp* kTiers[8] = {&ramp::wood,  &ramp::rust,  &ramp::copper, &ramp::steel,
                                  &ramp::gold,  &ramp::royal, &ramp::jade,   &ramp::emerald};
  // Tier -2 gives wood, 3 gives steel and 12 gives emerald.
  return *kTiers[tier < 0 ? 0 : tier > 7 ? 7 : tier];
}

// The result can be `fallback` itself, so that object must outlive any use of the returned
// reference.
const Ramp& rampForWords(std::string_view text, const Ramp& fallback) {
  // First match wins, so the specific words come before the broad ones.
  static const std::pair<std::string_view, const Ramp*> kWords[] = {
      {"lava", &ramp::ember},     {"volcano", &ramp::ash},    {"ember", &ramp::ember},   {"fire", &ramp::ember},
      {"inferno", &ramp::ember},  {"red_water", &ramp::rose}, {"redwater", &ramp::rose}, {"blood", &ramp::rose},
      {"crystal", &ramp::arcane}, {"geode", &ramp::arcane},   {"amethyst", &ramp::arcane}, {"occult", &ramp::arcane},
      {"void", &ramp::night},     {"shadow", &ramp::night},   {"abyss", &ramp::night},   {"dark", &ramp::night},
      {"hel_", &ramp::night},     {"ice", &ramp::frost},      {"snow", &ramp::frost},    {"frost", &ramp::frost},
      {"rime", &ramp::frost},     {"glacier", &ramp::frost},  {"niflheim", &ramp::frost}, {"frozen", &ramp::frost},
      {"water", &ramp::sea},      {"sea", &ramp::sea},        {"underwater", &ramp::teal}, {"coral", &ramp::rose},
      {"kelp", &ramp::teal},      {"weed", &ramp::teal},      {"bog", &ramp::moss},      {"swamp", &ramp::moss},
      {"marsh", &ramp::moss},     {"mud", &ramp::dirt},       {"dirt", &ramp::dirt},     {"soil", &ramp::dirt},
      {"earth", &ramp::dirt},     {"barrow", &ramp::dirt},    {"sand", &ramp::sand},     {"desert", &ramp::sand},
      {"dune", &ramp::sand},      {"kemet", &ramp::sand},     {"egypt", &ramp::sand},    {"sandstone", &ramp::sand},
      {"bone", &ramp::bone},      {"skull", &ramp::bone},     {"ossuary", &ramp::bone},  {"crypt", &ramp::stone},
      {"gold", &ramp::gold},      {"fairy", &ramp::jade},     {"elf", &ramp::jade},      {"warped", &ramp::arcane},
      {"mushroom", &ramp::arcane}, {"fungal", &ramp::arcane}, {"grass", &ramp::leaf},    {"moor", &ramp::moss},
      {"heather", &ramp::moss},   {"forest", &ramp::leaf},    {"jungle", &ramp::leaf},   {"leaf", &ramp::leaf},
      {"moss", &ramp::moss},      {"turf", &ramp::leaf},      {"wood", &ramp::wood},     {"plank", &ramp::wood},
      {"timber", &ramp::wood},    {"board", &ramp::wood},     {"pier", &ramp::wood},     {"gob", &ramp::dirt},
      {"pumpkin", &ramp::ember},  {"hallow", &ramp::night},   {"stone", &ramp::stone},   {"rock", &ramp::stone},
      {"cave", &ramp::stone},     {"slate", &ramp::stone},    {"castle", &ramp::stone},  {"dungeon", &ramp::stone},
  };
  // Table order decides, not the position in the text: "stone_lava" gives ember because lava is
  // tested before stone. The search is case sensitive and the words are lower case, so lower
  // mixed-case text first.
  for (const auto& [word, r] : kWords)
    if (text.find(word) != std::string_view::npos) return *r;
  return fallback;
}

}  // namespace assetgen
