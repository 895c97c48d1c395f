// The gear's line drawings: each kind its own shape inside the centred
// square of its box, nothing on a box without area, and the drawing and
// short name of each equipment slot.
#include "components/ui/inventory/gear_glyphs.h"

#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

using namespace vorthune;
using namespace vorthune::inventory_ui;
namespace gfx = engine::gfx;

namespace {

// The image is exactly as large as the box, so a pixel's column is also its column in the box; the
// ranges handed to inkPixels depend on that. The ink counts also need a new image to start fully
// transparent.
gfx::Image glyphImage(GearGlyphKind kind, gfx::Size box) {
  gfx::Image img = gfx::Image::create(int(box.width), int(box.height));
  gfx::Canvas c(img);
  paintGearGlyph(c, box, kind, gfx::Color(0xFFFFFFFF));
  return img;
}

// Counts pixels with any alpha at all, over the full height and the columns from fromX up to but
// not including toX. A negative toX stands for the image's width.
int inkPixels(const gfx::Image& img, int fromX = 0, int toX = -1) {
  if (toX < 0) toX = img.width();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = fromX; x < toX; ++x) n += img.pixel(x, y).alpha() > 0;
  return n;
}

TEST(GearGlyphs, EachKindDrawsItsOwnShapeInTheCentredSquare) {
  std::vector<std::vector<uint8_t>> seen;
  // The loop ends at wings, so a kind declared after it would go unchecked.
  for (int i = 0; i <= int(GearGlyphKind::wings); ++i) {
    const gfx::Image img = glyphImage(GearGlyphKind(i), {48, 48});
    EXPECT_GT(inkPixels(img), 60) << "kind " << i;
    const auto rgba = img.toRgba();
    for (const auto& other : seen) EXPECT_NE(rgba, other) << "kind " << i << " repeats another";
    seen.push_back(rgba);
    // A box twice as wide as high: the same drawing at scale 1 in its middle.
    const gfx::Image wide = glyphImage(GearGlyphKind(i), {48, 24});
    // The square's side is the shorter edge, 24, so it starts at (48 - 24) / 2 = 12 and ends at
    // 36. Both side strips must stay blank.
    EXPECT_EQ(inkPixels(wide, 0, 12) + inkPixels(wide, 36, 48), 0) << "kind " << i << " stays in its square";
    EXPECT_GT(inkPixels(wide, 12, 36), 15) << "kind " << i;
  }
  for (const gfx::Size empty : {gfx::Size{0, 24}, gfx::Size{24, 0}}) {
    // The image keeps a real area while only the box passed to the painter is empty, so stray ink
    // would have somewhere to show.
    gfx::Image img = gfx::Image::create(24, 24);
    gfx::Canvas c(img);
    paintGearGlyph(c, empty, GearGlyphKind::sword, gfx::Color(0xFFFFFFFF));
    EXPECT_EQ(inkPixels(img), 0);
  }
}

TEST(GearGlyphs, EachSlotHasItsDrawingAndShortName) {
  struct Case {
    int64_t slot;
    std::optional<GearGlyphKind> kind;
    const char* label;
  };
  using K = GearGlyphKind;
  // Slots 4 and 5 share the ring's drawing and label. 12 and -1 lie just outside the valid range
  // and give no drawing and an empty label.
  for (const Case& c : {Case{0, K::necklace, "Neck"}, Case{1, K::sword, "Main"}, Case{2, K::cuirass, "Armor"},
                        Case{3, K::dagger, "Off"}, Case{4, K::ring, "Ring"}, Case{5, K::ring, "Ring"},
                        Case{6, K::quiver, "Ammo"}, Case{7, K::bat, "Pet"}, Case{8, K::helmet, "Head"},
                        Case{9, K::trousers, "Legs"}, Case{10, K::boots, "Feet"}, Case{11, K::wings, "Wings"},
                        Case{12, std::nullopt, ""}, Case{-1, std::nullopt, ""}}) {
    EXPECT_EQ(gearGlyphForSlot(c.slot), c.kind) << c.slot;
    EXPECT_EQ(gearSlotShortLabel(c.slot), c.label) << c.slot;
  }
}

}  // namespace
