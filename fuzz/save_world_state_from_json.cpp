// Any stored save or character sheet: reading the world state either gives a
// state or fails with the world state type error, never anything else; the
// state's vitals are in range, its bag lists are parallel, and what it writes
// reads back to the same JSON.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "save/character_world_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
  if (ec || !v.is_object()) return 0;
  try {
    const vorthune::CharacterWorldState s = vorthune::CharacterWorldState::fromJson(v.as_object());
    if (s.hitPoints < 1 || s.hitPoints > s.maxHitPoints || s.mana < 0 || s.mana > s.maxMana) std::abort();
    const size_t n = s.inventoryItemIds.size();
    if (s.inventoryCounts.size() != n || s.inventoryAttackElements.size() != n ||
        s.inventoryAppliedShardClassIds.size() != n || s.inventoryCrafted.size() != n) {
      std::abort();
    }
    const std::string written = boost::json::serialize(s.toJson());
    // Compared as values after the one parse: the JSON library reads some
    // long real numbers one step off the text it wrote, which is its own
    // rounding, not the save's reading or writing.
    const boost::json::value read = boost::json::parse(written);
    const auto again = vorthune::CharacterWorldState::fromJson(read.as_object());
    const boost::json::value rewrittenJson = again.toJson();
    if (rewrittenJson != read) {
      const std::string rewritten = boost::json::serialize(rewrittenJson);
      std::fprintf(stderr, "written:   %s\nrewritten: %s\n", written.c_str(), rewritten.c_str());
      std::abort();
    }
  } catch (const vorthune::WorldStateTypeError&) {
  }
  return 0;
}
