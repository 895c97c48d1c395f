#pragma once
// Internal: the path passes of laid-out text (outlines, shader fills, the
// blurred shadows of text) drawn from kept coverage masks instead of
// stroking or filling the glyph outlines again. Stroking an outline is what
// a baked label spends most of its time on, and its glyphs repeat: a mask
// is kept per glyph, or per run of up to four neighbouring glyphs whose ink
// meets, with the glyphs' device positions to 1/256 px (the grid the
// general path puts its outline on), so a kept mask holds the pixels that
// run would get there. Runs keep the union of overlapping strokes exact;
// text whose ink reaches further takes the general path.
#include <cairo.h>
#include <pango/pango.h>

#include "platform/gfx/detail/glyph_mask_switch.h"

namespace engine::gfx::detail {

// Fills (the context's fill rule) or strokes (its line state) the glyphs of
// `layout` placed at the current point, as pango_cairo_layout_path and then
// cairo_fill or cairo_stroke would, with the context's source, operator and
// clip. False, with nothing drawn, when the pass is not one it takes.
bool paintGlyphMasks(cairo_t* c, PangoLayout* layout, bool stroke);

}  // namespace engine::gfx::detail
