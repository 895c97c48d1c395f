// The frame pacing code as a player's Release build compiles it (no test
// seams): with every variable of the seam set, it reads none of them.
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/frame_pacing.h"

int main() {
  ::setenv("VORTHUNE_FIXED_FPS", "60", 1);
  ::setenv("VORTHUNE_FRAME_GATE", "/tmp/gate", 1);
  using engine::FramePacing;
  if (FramePacing::seamsBuilt()) {
    std::puts("built with test seams");
    return 1;
  }
  if (FramePacing::fixedFpsFromEnvironment() || FramePacing::gateFileFromEnvironment()) {
    std::puts("the seam's variables were read");
    return 1;
  }
  std::puts("seam ignored");
  return 0;
}
