#pragma once
// The admin commands whose rules are the forge's: "/rites" makes every forge
// pattern and rite known to the typing admin. Other delegated commands are
// left to the neutral answer.
#include "sim/admin/admin_command_authority.h"

namespace vorthune {

class ForgeAdminCommandRules : public AdminCommandRules {
 public:
  std::optional<SimEvents> apply(const std::string& command, const ChatIntent& intent, HeadlessActor& admin,
                                 HeadlessDungeonState& world) override;
  static SimEvents unlockRites(HeadlessActor& admin);
};

}  // namespace vorthune
