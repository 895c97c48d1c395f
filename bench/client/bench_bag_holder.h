#pragma once
// A character for the item panels' benchmarks: a bag of 105 rows, its gear
// and a fixed purse.
#include <optional>
#include <string>

#include "components/game/items/equipment_state_manager.h"

namespace vorthune::bench {

struct BenchBagHolder : InventoryHolder {
  Inventory bag{105};
  Equipment gear;
  Inventory& inventory() override { return bag; }
  Equipment& equipment() override { return gear; }
  std::optional<std::string> hunterClassId() const override { return std::string("swordsman"); }
  void onEquipmentChange() override {}
  double worldX() const override { return 80; }
  double worldY() const override { return 80; }
  int64_t gold() const override { return 98765; }
  int64_t vyreCoins() const override { return 1250; }
};

}  // namespace vorthune::bench
