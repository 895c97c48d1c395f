#pragma once
// A solo client whose character stands still on floor 100 at (32, 32),
// alive with 10 HP: enough for the host to place the local actor.
#include <string>

#include "sim/step/solo_world_host.h"

namespace vorthune::solo_test {

class StillClient final : public SoloClientView {
 public:
  int64_t currentFloorId() const override { return 100; }
  double characterX() const override { return 32; }
  double characterY() const override { return 32; }
  bool characterDead() const override { return false; }
  int64_t characterHp() const override { return 10; }
  int64_t characterMaxHp() const override { return 10; }
  void setCharacterHp(int64_t) override {}
  bool canWalkShownTile(int64_t, int64_t, const std::string&) const override { return true; }
  void syncLocalActor() override {}
  void projectLocalVitals() override {}
};

}  // namespace vorthune::solo_test
