#pragma once
// A private X server and D-Bus session for tests that open real windows.
// Started once per test binary, before the first test.
#include <gtest/gtest.h>

namespace vorthune_testing {

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  int _xvfbPid = 0;
  int _dbusPid = 0;
};

}  // namespace vorthune_testing
