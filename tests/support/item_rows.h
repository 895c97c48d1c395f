#pragma once
// A bare item row for the tests that put one item in the shared table.
#include <cstdint>

#include "imports/item_balance.h"

namespace vorthune::test {

inline ItemBalanceEntry itemRow(int64_t id, ItemKind kind, int64_t group, int64_t healHp = 0, int64_t healMana = 0) {
  ItemBalanceEntry e;
  e.id = id;
  e.kind = kind;
  e.group = group;
  e.healHp = healHp;
  e.healMana = healMana;
  return e;
}

}  // namespace vorthune::test
