#pragma once
// The admin commands whose rules are the forge's: "/rites" makes every forge
// pattern and rite known to the typing admin, "/skins" unlocks every forge
// skin, and "/forgekit runes" hands out one rune of each element. Other
// delegated commands are left to the neutral answer.
#include "sim/admin/admin_command_authority.h"

namespace vorthune {

class ForgeAdminCommandRules : public AdminCommandRules {
 public:
  std::optional<SimEvents> apply(const std::string& command, const ChatIntent& intent, HeadlessActor& admin,
                                 HeadlessDungeonState& world) override;
  // One rune of each element: the forge kit's "runes" group.
  std::vector<int64_t> runeClassIds() const override;
  static SimEvents unlockRites(HeadlessActor& admin);
  static SimEvents unlockSkins(HeadlessActor& admin);
};

}  // namespace vorthune
