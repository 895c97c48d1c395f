#pragma once
// The high forge's Crucible tab columns: the satchel (the bag as tiles) and
// the crucible (its heading, the basin with its twelve places, the card
// under it, the notices and the footer). They hold no state: the panel
// builds them on each redraw and every gesture goes to its actions. Items
// travel between them by tap, hold, or a drag that carries a
// `ForgeDragPayload`.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/ui/forge/high_forge_state.h"
#include "components/ui/forge/crucible_omens.h"
#include "components/ui/forge/high_forge_offering.h"
#include "platform/ui/element.h"

namespace vorthune {

class Inventory;

// What a drag between satchel and crucible carries.
struct ForgeDragPayload {
  int64_t classId = 0;
  bool fromCrucible = false;
  std::string id;
};

using ForgeIdAction = std::function<void(const std::string&)>;

struct ForgeSatchelColumn {
  const Inventory* bag = nullptr;
  std::set<int64_t> offeredIndices;
  bool pending = false;
  std::function<void(int64_t)> onTap, onHold;
  ForgeIdAction onReturn;
  // Columns of tiles in `width`: one per 60 px after the frame, 3..10.
  static int columnsFor(double width);
  engine::ui::V view() const;
};

struct ForgeCrucibleColumn {
  std::vector<CrucibleEntry> entries;
  bool pending = false;
  bool lit = false;
  ForgeFlame flame;
  ForgeIdAction returnOne, remove, dropOffer;
  // The card under the basin, as the panel picked it, with its identity.
  engine::ui::V card;
  std::string cardIdentity;
  // The last answer's card under the omen card, or none.
  engine::ui::V outcome;
  std::optional<std::string> toast;
  engine::ui::V footer;
  engine::ui::V view() const;
  // From this width on the card stands beside the basin, not under it, so
  // a short and wide column (stacked over the satchel) shows the grid and
  // the tallest card together.
  static constexpr double kCardBesideWidth = 600;
  static bool cardBesideIn(double width);
  // Stacked over the satchel in `height` (both columns): 64 % of it, or
  // more where the grid and the tallest card beside it need more, always
  // leaving the satchel a row of tiles (it scrolls the rest).
  static double stackedHeight(double width, double height);
  // The column in `width` x `height`: the slots shrink below 72 where the
  // column is too short for the grid and the tallest card together.
  engine::ui::V viewIn(double width, double height) const;
};

// The forge's answer: its message under "The rite succeeds" or "The flame
// consumes", beside the item it left (a sparkle or a grey flame for none).
engine::ui::V forgeOutcomeCard(const HolyForgeOutcome& outcome);
// The card of a kindling that waits for its answer without a fire scene:
// its flame swells and shrinks with the panel's pulse.
engine::ui::V forgePendingCard(const ForgeFlame& flame);
// A dark card in a border of `border` at `opacity`, glowing when asked.
engine::ui::V forgeOmenFrame(engine::ui::V child, uint32_t border, double opacity, bool glow);

// Whether the basin takes a drag: nothing while pending, never a slot
// dragged back, and a shard only where it fits the offered gear.
bool crucibleAcceptsDrag(const ForgeDragPayload& p, bool pending, const std::vector<CrucibleEntry>& entries);
// Whether the satchel takes a drag: only crucible entries, never while pending.
bool satchelAcceptsDrag(const ForgeDragPayload& p, bool pending);

}  // namespace vorthune
