// The draws the rules call unseeded come from one process-wide generator that
// the OS seeds, so a test whose outcome hangs on them could pass or fail by
// chance. Each test starts that generator from a seed of its own name: a run
// draws the same on every machine, in every shard and in any order.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/rng.h"

namespace {

class SeedEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a over "Suite.Name"
    for (const char* part : {info.test_suite_name(), ".", info.name()})
      for (const char* c = part; *c; ++c) h = (h ^ uint8_t(*c)) * 1099511628211ULL;
    vorthune::Rng::unseeded().reseed(h);
  }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedEachTest);
  return true;
}();

}  // namespace
