#include <gtest/gtest.h>

#include "l10n/l10n.h"

// The client tests share one process per shard, and the installed language
// table is process-wide: a test that switches to German must not leave the
// next one reading German texts.
namespace {

class EnglishAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { vorthune::L10n::install("en", {}); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EnglishAfterEachTest);
  return true;
}();

}  // namespace
