#pragma once
// The open and close cues of the game panels.
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

enum class SfxPanel {
  inventory, character, spellbook, social, warpPoints, shop, playerTrade, highForge, occultist, salvage,
  marketplace, arena, shipVoyage, dialogue, chronicle, questBoard, inventoryTransfer, stash, botMenu, testView
};

// An insertion-ordered set: each panel at most once.
using SfxPanelSet = std::vector<SfxPanel>;

struct SfxUi {
  static const char* openGroup(SfxPanel p);
  static const char* closeGroup(SfxPanel p);
  // The open cue of the first newly opened panel (in enumeration order),
  // else the close cue of the first newly closed one, else none.
  static std::optional<std::string> panelChange(const SfxPanelSet& previous, const SfxPanelSet& current);
};

// Reports a value that is present and differs from the last one seen; an
// absent value is remembered and never an edge.
template <class T>
class SfxRisingEdge {
 public:
  bool update(const std::optional<T>& value) {
    if (!value) {
      _last.reset();
      return false;
    }
    bool edge = _last != value;
    _last = value;
    return edge;
  }
  void forget() { _last.reset(); }

 private:
  std::optional<T> _last;
};

}  // namespace vorthune
