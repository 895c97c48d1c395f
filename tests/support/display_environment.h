#pragma once
// A private X server and D-Bus session for tests that open real windows, and
// a settings folder of the run: the game runs inside these tests and writes
// its preferences, which must never reach the player's own.
// Started once per test binary, before the first test.
#include <gtest/gtest.h>

#include <string>

namespace vorthune_testing {

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  int _xvfbPid = 0;
  int _dbusPid = 0;
  std::string _settingsDir;
};

}  // namespace vorthune_testing
