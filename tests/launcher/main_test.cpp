#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/display_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new vorthune_testing::DisplayEnvironment());
  return RUN_ALL_TESTS();
}
