#pragma once
// What every panel that picks from the bag shares: its grid is the bag's
// picking grid, whose cells are square, 8 apart and as wide as the grid's
// columns of about 100 make them.
#include <gtest/gtest.h>

#include <string>

#include "components/ui/inventory/item_cells.h"
#include "platform/testing/tester.h"

namespace vorthune::items_test {

inline void expectPickingGridCells(engine::testing::Tester& t, const std::string& gridKey,
                                   const std::string& cellPrefix) {
  namespace find = engine::testing::find;
  ASSERT_TRUE(t.exists(find::byKey(gridKey))) << gridKey;
  const double width = t.rectOf(find::byKey(gridKey)).width();
  const int columns = inventory_ui::inventorySelectionColumns(width, {});
  const double side = (width - 8 * (columns - 1)) / columns;
  ASSERT_TRUE(t.exists(find::byKey(cellPrefix + "0"))) << cellPrefix;
  const auto first = t.rectOf(find::byKey(cellPrefix + "0"));
  EXPECT_NEAR(first.width(), side, 1e-6) << cellPrefix;
  EXPECT_NEAR(first.height(), side, 1e-6) << cellPrefix;
  if (t.exists(find::byKey(cellPrefix + "1"))) {
    EXPECT_NEAR(t.rectOf(find::byKey(cellPrefix + "1")).left - first.right, 8, 1e-6) << cellPrefix;
  }
}

}  // namespace vorthune::items_test
