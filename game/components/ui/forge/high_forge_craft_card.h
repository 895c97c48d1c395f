#pragma once
// The high forge's craft card and the Craft tab around it: the forge's
// strength over the forging, the class chips, the pickers, and the footer
// with the purse and the kindle button. The views only edit the panel's
// draft and hand taps back; the panel sends.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/ui/forge/high_forge_craft_tab.h"
#include "components/ui/forge/crucible_omens.h"
#include "components/ui/forge/forge_power_ring.h"
#include "platform/ui/element.h"

namespace vorthune {

// The forge's strength for the Craft tab's forging: the base materials of
// its class and tier, gathered whole. No tier without a class or a tier.
ForgePower forgeCraftPower(const ForgeCraftSelection& s);

// The card's header: the power ring round the forged item's look (a hammer
// without one), "THE FORGE STIRS", the class label (or "Forging") and the
// power line.
engine::ui::V forgeCraftCardHeader(const ForgePower& power, const ForgeCraftClass* craftClass, int64_t artId,
                                   int64_t templateClassId);

// "Forge into:" and one chip per learned class (the body armours folded in
// one), the picked one lit; "No patterns learned." without any. A tap on
// another chip hands `pick` the first learned class under it.
engine::ui::V forgeCraftClassChips(const Codex& codex, const std::optional<std::string>& classKey,
                                   const std::function<void(const std::string&)>& pick);

// The craft card: header, class chips, then the pickers once the forging
// has a class; for the Craft tab's selection or the crucible's forging
// (`ForgeCraftSelection::ofCrucible`). `changed` is called after every
// edit of the draft.
engine::ui::V forgeCraftCard(HighForgeDraft& draft, const ForgeCraftSelection& s, const Codex& codex,
                             const ForgeCraftHoldings& holdings, const std::function<void()>& changed);

// The Craft tab's body for `s` resolved from `draft`: the "FORGE" heading
// over the card in its frame, which glows while the forging can go ahead,
// with the last answer's card above it; while a kindling waits, its card
// `waiting` stands in the frame's place.
engine::ui::V forgeCraftTabBody(HighForgeDraft& draft, const ForgeCraftSelection& s, const Codex& codex,
                                const ForgeCraftHoldings& holdings, const std::function<void()>& changed,
                                engine::ui::V waiting, engine::ui::V outcome);

// The footer of the forge's working tabs: the purse, the "Empty" button
// when shown (disabled without an action) and the kindle button (disabled
// without an action; "Forging..." while pending). Narrower than
// `kOneRowWidth`, the kindle button takes a line of its own.
struct ForgeFooter {
  static constexpr double kOneRowWidth = 420;
  int64_t gold = 0;
  bool pending = false;
  bool showEmpty = false;
  std::function<void()> empty;
  std::function<void()> kindle;
  // The flame that the enabled kindle button's glow breathes with.
  ForgeFlame flame;
};
engine::ui::V forgeFooterView(ForgeFooter footer);

// "9999", "12.3k": the purse as the footer shows it.
std::string forgePurseText(int64_t gold);

}  // namespace vorthune
