#pragma once
// Internal: turns the canvas's own scanline fills (and image blits) off for
// this thread, so that a test can draw the same shapes through the general
// path and compare.

namespace engine::gfx::detail {

bool& fastFillsEnabled();
// How many draws this thread's fast fills have taken, and how many of
// those were covered by area (convex shapes and rings).
long& fastFillsTaken();
long& areaFillsTaken();
// Of those, how many were ovals on the axes covered from their equation.
long& ovalFillsTaken();
// The tightest curve the oval cover takes (the radius of curvature at the
// ends of an oval's long axis, in device pixels): below it the tangent
// strays too far across a pixel, and the polygon's few corners are no
// oval's curve.
constexpr double kOvalCoverMinRadius = 1.5;
// And the widest (half axis, device pixels): the cubics an oval is drawn
// with stand off the true oval by up to 0.027% of its radius, which the
// polygon keeps and the equation does not; past this, a thirtieth of a pixel.
constexpr double kOvalCoverMaxRadius = 128;
// Its eight-pixel kernel, on where the processor has the wide registers;
// off, the portable one covers every pixel (for a test to hold the two
// against each other).
bool& ovalWideKernelEnabled();
// The area cover's kept rows of shapes drawn again whole pixels away: off,
// every shape is covered afresh (for a test to hold the two apart); and how
// many draws this thread has replayed from them.
bool& coverageCacheEnabled();
long& coverageCacheHits();
// The same for the one-to-one image blits, and how many draws they took.
bool& fastBlitsEnabled();
long& fastBlitsTaken();
// The nearest blit's column and row tables kept from one draw to the next
// of the same scale and offset: off, each draw works its own out (for a
// test to hold the two against each other).
bool& nearestTablesKept();
// Of the surfaces composited back (kept shadows, finished layers), how many
// this thread wrote straight into the pixels; fastBlitsEnabled turns them off too.
long& directCompositesTaken();

}  // namespace engine::gfx::detail
