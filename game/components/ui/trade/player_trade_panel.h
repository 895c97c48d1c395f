#pragma once
// The views of the two-player trade: the trade window of an open trade
// (the own bag to offer from, the partner's offer, the gold row and the
// confirm button) and the strip asking the local player to answer a trade
// request. Both follow `playerTradeState` and call its operations.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/element.h"

namespace vorthune {

// Nothing while no trade is open.
engine::ui::V playerTradePanel();
// Nothing while no trade request waits for an answer.
engine::ui::V playerTradeInviteOverlay();

// The gold dialog's reading of its field: digits only; what does not read
// as an integer (empty, too long) counts as 0; then into 0..most.
int64_t readGoldOffer(const std::string& field, int64_t most);

}  // namespace vorthune
