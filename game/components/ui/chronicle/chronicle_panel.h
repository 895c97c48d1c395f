#pragma once
// The chronicle: the player's book of the story. A small descent map with
// the three land arcs running down into the vyre gate (and the Heartborn
// count once that hunt began), and the timeline of the arc chosen on it:
// its chapters, the lore found, the scorched charts read and the forge rites
// hinted at. It is built afresh from the catalogues and the character's log
// and flags at each rebuild; a lore chip closes it and opens that page.
#include <functional>
#include <string>

#include "platform/ui/element.h"
#include "sim/quests/chronicle.h"

namespace vorthune {

// The arc a selected id shows: "vyre" the gate's, "heartborn" the hunt's
// once begun; any other id its land arc, else the first land arc.
const ChronicleArc* chronicleShownArc(const Chronicle& c, const std::string& selected);
// Done over total; 0 for an arc without chapters to count.
double chronicleArcProgress(const ChronicleArc& arc);
// The label widths of a descent map W wide: lands, gate, Heartborn.
struct DescentLabelWidths {
  double land = 0, gate = 0, heartborn = 0;
};
DescentLabelWidths descentLabelWidths(double width);
// "Vyre Watch" for "mainland", "Kemet", "Niflheim", else the id.
std::string chronicleLandName(const std::string& arcId);
// "2 / 5", or "sealed" for a gate not yet reached.
std::string chronicleGateValue(const ChronicleArc& vyre);
const char* chronicleStatusLabel(ChronicleStatus s);
// "Told by Zezavu · 1 of 4 chapters", or the count alone.
std::string chronicleCountLine(const ChronicleArc& arc);

// The panel while the chronicle is open; `onClose` is the panel machine's.
engine::ui::V chroniclePanel(std::function<void()> onClose);

}  // namespace vorthune
