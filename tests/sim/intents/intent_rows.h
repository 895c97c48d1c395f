#pragma once
// One row per wire type, written by hand from the wire tables:
//   golden    every field set, keys in the writer's order
//   value     what the golden object reads as, acting for "A"
//   defaults  every key at its documented default (optional values as null)
//   lenient   keys that never fail on a value of another JSON kind
#include <ostream>
#include <string>
#include <vector>

#include "sim/protocol/intents.h"

namespace vorthune::test {

struct IntentRow {
  std::string type;
  std::string golden;
  SimIntentPtr value;
  std::string defaults;
  std::vector<std::string> lenient;
};

std::vector<IntentRow> movementAndCombatRows();
std::vector<IntentRow> itemAndSettingRows();
std::vector<IntentRow> shopAndForgeRows();
std::vector<IntentRow> tradeAndStashRows();
std::vector<IntentRow> questRows();
std::vector<IntentRow> socialRows();

inline std::vector<IntentRow> allIntentRows() {
  std::vector<IntentRow> all;
  for (auto family : {movementAndCombatRows(), itemAndSettingRows(), shopAndForgeRows(), tradeAndStashRows(),
                      questRows(), socialRows()}) {
    for (auto& r : family) all.push_back(std::move(r));
  }
  return all;
}

inline void PrintTo(const IntentRow& row, std::ostream* os) { *os << row.type; }

// Field-wise equality of two intents of any class.
bool intentEquals(const SimIntent& a, const SimIntent& b);

}  // namespace vorthune::test
