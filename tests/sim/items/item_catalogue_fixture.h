/*
 * Every test on this fixture starts from an emptied catalogue with two JSON files ingested and
 * empties it again afterwards, so rows cannot leak into the next test.
 */
#pragma once
// Loads the small item catalogue the item rule tests share.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"

namespace vorthune::items::test {

inline boost::json::value readFixture(const std::string& name) {
  std::ifstream f(std::string(VORTHUNE_TEST_FIXTURES) + "/items/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  auto v = json::parse(ss.str());
  // Thrown during SetUp, this fails the test with the file's name before its body runs.
  if (!v) throw std::runtime_error("bad fixture " + name);
  return *v;
}

class ItemCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemCatalogLoad::reset();
    ItemBalanceData::ingestDecoded(readFixture("catalogue.json"));
    ItemBalanceData::ingestDecoded(readFixture("looks.json"));
  }
  void TearDown() override { ItemCatalogLoad::reset(); }
};

}  // namespace vorthune::items::test
