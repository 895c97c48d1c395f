#pragma once

// What the occultist's forge views share: the bag's reading, the last forge
// answer and a builder that redraws with the bag and the forge.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/ui/inventory/item_cells.h"
#include "components/game/items/item.h"
#include "platform/ui/element.h"

namespace vorthune {
class SimIntent;
}

namespace vorthune::occultist_parts {

// A refusal line, amber.
inline constexpr uint32_t kTemperRefusal = 0xFFFFAB40;

engine::ui::V temperHint(const std::string& s, uint32_t color = inventory_ui::palette::kMuted, int lines = 3);
engine::ui::V temperHeading(const std::string& s);
std::string upperCased(std::string s);
// A rounded tab pill of the forge views, gold while chosen.
engine::ui::V forgePill(const std::string& label, bool on, double fontSize, double padX, double padY);

struct OwnedItem {
  ItemPtr item;
  bool worn = false;
};

// The bag, then the gear.
std::vector<OwnedItem> ownedItems();
int64_t heldInBag(int64_t classId);

// The last forge answer about this action, item and rite, worded.
std::optional<std::string> lastResultLine(std::string_view action, const std::optional<std::string>& item,
                                          std::optional<int64_t> rite);

// Hands a forge intent to the occultist's world; with none that
// simulates, the banner says the world cannot be reached.
void sendForgeIntent(const std::shared_ptr<const SimIntent>& intent);

// Redraws on every change of the bag, the gear, the gold or a forge answer.
engine::ui::V forgeListenable(std::function<engine::ui::V()> build);

}  // namespace vorthune::occultist_parts
