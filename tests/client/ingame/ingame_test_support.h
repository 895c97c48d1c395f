#pragma once
// The process-wide states of the game screen back to their start, and the
// interface sounds recorded, so each test starts from a clean screen.
#include <memory>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"

namespace ingametest {

void resetInGameStates();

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
