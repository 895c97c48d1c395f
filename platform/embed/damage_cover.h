#pragma once
// The window copies to the screen only the areas it was asked to redraw,
// while a paint draws whatever changed by the time it runs (a timer, an
// input event or a finished load between the frame tick and the draw adds
// more). What was painted outside the shown areas must be asked for again,
// or the screen keeps the old pixels there until something else covers them.
#include <vector>

#include "platform/embed/app_root.h"

namespace engine {

// What of the painted areas, widened to whole pixels, no shown area covers,
// in pieces. The shown areas may split a painted one between them (a
// region's bands do): what they cover together is shown. `shownAll` means
// the whole view was shown.
std::vector<DamageRect> damageLeftUnshown(const std::vector<DamageRect>& painted,
                                          const std::vector<DamageRect>& shown, bool shownAll);

}  // namespace engine
