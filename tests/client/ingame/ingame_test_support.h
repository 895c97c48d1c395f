#pragma once
// The process-wide states of the game screen back to their start, and the
// interface sounds recorded, so each test starts from a clean screen.
#include <memory>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "platform/testing/tester.h"

namespace ingametest {

void resetInGameStates();

// The game screen of a character named `name` on the tester, with no
// session behind it, its HUD shown and the boot over.
void openBareGameScreen(engine::testing::Tester& t, const std::string& name);
// A PNG under build/screenshots for whoever looks; its path.
std::string screenshotToBuild(engine::testing::Tester& t, const char* fileName);

// Records every interface sound while it lives.
struct RecordedSounds {
  std::shared_ptr<std::vector<std::string>> cues = std::make_shared<std::vector<std::string>>();
  RecordedSounds();
  ~RecordedSounds();
};

// A simulation session whose disconnect is counted.
struct CountingSimSession : vorthune::SimSession {
  int disconnects = 0;
  engine::Future<void> disconnect() override {
    ++disconnects;
    return SimSession::disconnect();
  }
};

}  // namespace ingametest
