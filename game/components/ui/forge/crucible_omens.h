#pragma once
// The high forge's crucible column pieces: the basin that glows with what
// the offering means, and the omen card under it (quiet, hints or the
// revelation of a matched rite). The views only show; which card and how
// bright follow from the panel's state each time it is drawn.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/forge/high_forge_offering.h"
#include "components/ui/forge/holy_forge_crucible_ui.h"
#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "sim/protocol/intent.h"

namespace vorthune {

struct CrucibleLook {
  static constexpr double kMaxSlot = 72;
  // Lit: kindled, a forging whose plan has no block, or a matched rite.
  static bool lit(bool pending, std::optional<bool> forgingPlanUnblocked, CrucibleOmen omen);
  // 1.0 kindled, 0.75 lit, 0.3 with an offering, 0.12 when empty.
  static double basinIntensity(bool pending, bool lit, size_t entries);
  static std::string capacityText(size_t entries);
  // The side of one of the four slots of a row in `width`: never below 0
  // (a narrow column would give a negative side), never above 72.
  static double slotSide(double width);
  // The basin's glow for the flame at `flame` (0..1).
  static double glow(double intensity, double flame);
  static uint32_t borderColor(double glow);
  // Whether a dragged stack of `classId` may enter the crucible: anything
  // but a regular elemental shard; a shard only where the one plain piece
  // of gear offered still has a free socket.
  static bool fitsGear(int64_t classId, const std::vector<CrucibleEntry>& entries);
  static const char* riteTitle(HolyForgeRecipeId recipe);
  static uint32_t chanceColor(double chance);
  // The card's identity: the switcher animates only when it changes.
  static std::string omenIdentity(const CruciblePreview& preview);
};

// The crucible's entries as the forge reads them, and their omen.
std::vector<ForgeIngredient> crucibleIngredients(const std::vector<CrucibleEntry>& entries);
CruciblePreview crucibleColumnPreview(const std::vector<CrucibleEntry>& entries, int64_t gold);

// The cook of a rite the preview matched, offered as it lies; none without
// a match. A match that something blocks sends nothing and sets `toast` to
// its reason.
SimIntentPtr crucibleRiteIntent(const CruciblePreview& preview, const std::vector<CrucibleEntry>& entries,
                                std::optional<std::string>& toast);

// A dark card in a 1 px border, with a soft glow of `glow` when given one:
// the frame of the omen cards and of the forge's other cards.
engine::ui::V crucibleOmenFrame(engine::ui::V child, engine::gfx::Color border, std::optional<uint32_t> glow);

// The flame's value now (0..1) and the notifier of its ticks; a still
// flame has no notifier and draws at its peak.
struct ForgeFlame {
  engine::ui::Listenable* ticks = nullptr;
  std::function<double()> value;
  double now() const { return value ? value() : 1.0; }
};

// The basin around the crucible's grid at `intensity`, breathing with the
// flame: each tick repaints only its border, floor and outer glow, and a
// new intensity is reached over 400 ms.
engine::ui::V crucibleBasin(double intensity, const ForgeFlame& flame, engine::ui::V grid);
// The card under the basin for a preview that is not a forging.
engine::ui::V crucibleOmenCard(const CruciblePreview& preview, const std::vector<CrucibleEntry>& entries);

}  // namespace vorthune
