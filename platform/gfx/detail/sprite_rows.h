#pragma once
// Internal: one row of a sprite tinted by a modulating colour, laid over
// (srcOver) or cut out of (dstOut) the layer. The eight-pixel loops give
// the very words of the one-pixel ones; a test holds them to it.
#include <cstdint>

#include "platform/gfx/paint.h"

namespace engine::gfx::detail {

// `color` is premultiplied with the paint's alpha folded in. A `white`
// sprite (every pixel white at some alpha) takes the colour scaled by its
// alpha; any other takes the colour times each pixel. `pass` is srcOver or
// dstOut.
void tintedSpriteRow(BlendMode pass, uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white);
// The same eight pixels a step; only where the processor has the wide
// registers (hasWideRegisters()).
void tintedSpriteRowWide(BlendMode pass, uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white);

// One row of a sprite tinted by a modulating colour and multiplied into the
// layer (the dark passes of glows): multiplyPixel of the tinted pixel over
// each destination pixel. Clear source pixels leave theirs.
void multipliedSpriteRow(uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white);
// The same eight pixels a step, in the same float steps; only where the
// processor has the wide registers.
void multipliedSpriteRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color, bool white);
// The same for a white cell read from its alphas `a` (its pixels `s` where
// the destination is not opaque), sixteen a step; only where
// hasWiderRegisters().
void multipliedAlphaRowWider(uint32_t* d, const uint8_t* a, const uint32_t* s, int n, uint32_t color);

// One row of a sprite modulated by `color` and added to the layer
// (saturating per channel): the glows' pass. The wide one gives the same
// words eight pixels a step, only where the processor has the wide
// registers.
void modulatePlusRow(uint32_t* d, const uint32_t* s, int n, uint32_t color);
void modulatePlusRowWide(uint32_t* d, const uint32_t* s, int n, uint32_t color);
// The same for a white cell kept as its alphas alone (a byte a pixel, the
// pixel being the alpha in every channel): the words modulatePlusRow gives
// for the white pixels. The wide one takes eight a step, the wider sixteen
// (only where hasWiderRegisters()).
void modulatePlusAlphaRow(uint32_t* d, const uint8_t* a, int n, uint32_t color);
// A row's alphas into `a`, and whether every pixel of it is white at its
// alpha (whatever is written to `a` then).
bool whiteAlphas(const uint32_t* row, uint8_t* a, int w);
void modulatePlusAlphaRowWide(uint32_t* d, const uint8_t* a, int n, uint32_t color);
void modulatePlusAlphaRowWider(uint32_t* d, const uint8_t* a, int n, uint32_t color);

// overRowAlpha (a sprite row laid over at one level of alpha) eight pixels
// a step; only where the processor has the wide registers.
void overRowAlphaWide(uint32_t* d, const uint32_t* s, int n, uint32_t m);

// Turns off, for this thread, walking a kept scaled cell's rows by their
// inked runs and adding a white cell from its alphas: every row is then
// walked whole through its pixels, for a test to compare (the same words).
bool& spriteInkKept();

}  // namespace engine::gfx::detail
