#pragma once
// The high forge's stand-in card, until its real panels come: it kindles the
// crucible with every forge ingredient in the bag and shows the forge's last
// answer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

using HighForgeBag = std::function<std::vector<HighForgeBagRow>()>;
using HighForgeSubmit = std::function<void(SimIntentPtr)>;
// Registers the card as the high forge panel's view; empty ports take it back.
void installHighForgeStandIn(HighForgeBag bag, HighForgeSubmit submit);

}  // namespace vorthune
