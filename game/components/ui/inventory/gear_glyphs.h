#pragma once
// The line drawings of the gear: what belongs in an empty equipment slot,
// and the sword and shield of the stats row. Each is designed on a 24 by 24
// grid and drawn centred in the square of its box's shorter side.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

enum class GearGlyphKind : uint8_t {
  necklace, sword, dagger, cuirass, shield, ring, quiver, pouch, bat, helmet, trousers, boots, wings,
};

// The muted parchment of an empty slot's drawing.
inline constexpr uint32_t kGearGlyphMuted = 0xFF8A7A66;

// The drawing of an equipment slot (0..11); none for another index.
std::optional<GearGlyphKind> gearGlyphForSlot(int64_t slot);
// An empty slot's short name ("Neck", "Main", ... "Wings"); empty for another index.
std::string gearSlotShortLabel(int64_t slot);

// Outlines stroked 1.7 grid units wide, closed shapes first filled at 22 %
// of the colour; nothing on a canvas without area.
void paintGearGlyph(engine::gfx::Canvas& canvas, engine::gfx::Size size, GearGlyphKind kind,
                    engine::gfx::Color color);
engine::ui::V gearGlyph(GearGlyphKind kind, engine::gfx::Color color = engine::gfx::Color(kGearGlyphMuted));

}  // namespace vorthune::inventory_ui
