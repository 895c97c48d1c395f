/*
 * Maps each panel to an opening and a closing cue by switch, and compares two panel sets to pick
 * the one cue a change makes. An opening outranks a closing, so swapping a shop for the inventory
 * returns "ui/open_bag" and the shop's close cue is dropped.
 */
#include "audio/sfx_ui.h"

#include <algorithm>

namespace vorthune {

const char* SfxUi::openGroup(SfxPanel p) {
  switch (p) {
    case SfxPanel::inventory: return "ui/open_bag";
    case SfxPanel::spellbook:
    case SfxPanel::chronicle: return "ui/open_book";
    case SfxPanel::warpPoints:
    case SfxPanel::shipVoyage: return "ui/open_map";
    case SfxPanel::shop:
    case SfxPanel::marketplace: return "ui/open_shop";
    case SfxPanel::highForge:
    case SfxPanel::salvage: return "ui/open_forge";
    case SfxPanel::questBoard: return "ui/open_scroll";
    case SfxPanel::inventoryTransfer:
    case SfxPanel::stash: return "ui/open_chest";
    default: return "ui/open_panel";
  }
}

const char* SfxUi::closeGroup(SfxPanel p) {
  switch (p) {
    case SfxPanel::inventory: return "ui/close_bag";
    case SfxPanel::spellbook:
    case SfxPanel::chronicle: return "ui/close_book";
    default: return "ui/close_panel";
  }
}

std::optional<std::string> SfxUi::panelChange(const SfxPanelSet& previous, const SfxPanelSet& current) {
  auto has = [](const SfxPanelSet& s, SfxPanel p) { return std::find(s.begin(), s.end(), p) != s.end(); };
  // The count comes from testView, so that panel must stay last in the enumeration; one added
  // after it would get no cue here.
  constexpr int kCount = int(SfxPanel::testView) + 1;
  for (int i = 0; i < kCount; ++i)
    if (has(current, SfxPanel(i)) && !has(previous, SfxPanel(i))) return openGroup(SfxPanel(i));
  for (int i = 0; i < kCount; ++i)
    if (has(previous, SfxPanel(i)) && !has(current, SfxPanel(i))) return closeGroup(SfxPanel(i));
  return std::nullopt;
}

}  // namespace vorthune
