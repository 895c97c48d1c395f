#include "sim/admin/admin_command_authority.h"

namespace vorthune {

std::optional<SimEvents> AdminCommandAuthority::tryApply(const ChatIntent&, HeadlessDungeonState&, StepQuestRules*) {
  return std::nullopt;
}

}  // namespace vorthune
