#pragma once
// The high forge panel: the satchel, the crucible and its kindling, and the
// forge's last answer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/shop/high_forge_offering.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/intent.h"

namespace vorthune {

struct ForgeCraftResultEvent;

struct HighForgeBagRow {
  int64_t inventoryIndex = 0;
  int64_t itemClassId = 0;
  int64_t count = 1;
  std::optional<std::string> instanceId;
};

// The crucible offering of a bag: every forge ingredient, whole; the choice
// is the first craft class the offering plans for (a pattern of it learned
// in this session first). None when the bag holds no tier mineral.
SimIntentPtr highForgeKindleIntent(const std::vector<HighForgeBagRow>& bag, const Codex& learned);

// Records a forge answer for the card; the text the banner shows.
std::string applyHighForgeResult(const ForgeCraftResultEvent& e);

using HighForgeSubmit = std::function<void(SimIntentPtr)>;

// What the panel holds between frames: the crucible's offering, the last
// refusal's toast, while a kindling waits for the forge the craft serial it
// was sent at, and whether the codex tab is shown.
struct HighForgeDraft {
  HighForgeOffering offering;
  bool codexTab = false;
  std::optional<std::string> toast;
  std::optional<int64_t> pendingSerial;
};
HighForgeDraft& highForgeDraft();

// The panel: the bag as a satchel (a tap offers, a stack one more each
// tap), the crucible's twelve places (a tap returns one), the kindle
// button and the card of the pending kindling or of the forge's answer;
// its codex tab shows which base patterns are learned.
engine::ui::V highForgePanelView(HighForgeSubmit submit, std::function<void()> close);

// Registers the panel as the high forge's view; an empty port takes it back.
void installHighForgeStandIn(HighForgeSubmit submit);

}  // namespace vorthune
