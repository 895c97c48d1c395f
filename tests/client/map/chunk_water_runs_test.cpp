// Animated water in a recorded chunk: a water frame switch changes the
// pictures over that water only, and the chunk still draws the same pixels
// as its cells drawn one by one in order.
#include <gtest/gtest.h>

#include "assets/tile_set.h"
#include "components/game/map/map_tile_painter.h"
#include "components/game/map/static_map_chunk_cache.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

using namespace vorthune;
using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::IRect;

namespace chunk_water_runs_test_detail {

constexpr int64_t kGrass = 1, kRock = 2, kLeaves = 3, kWater = 5805, kRedWater = 6961;

engine::e2d::Sprite solid(uint32_t argb) {
  std::vector<uint8_t> px(16 * 16 * 4);
  for (size_t i = 0; i < 256; ++i) {
    // A stripe per row, so a tile's rows are told apart.
    const uint8_t shade = uint8_t((i / 16) * 4);
    px[i * 4 + 0] = uint8_t((argb >> 16) ^ shade);
    px[i * 4 + 1] = uint8_t(argb >> 8);
    px[i * 4 + 2] = uint8_t(argb);
    px[i * 4 + 3] = uint8_t(argb >> 24);
  }
  return engine::e2d::Sprite(Image::fromRgba(px, 16, 16));
}

LayerRows rows(int64_t w, int64_t h) {
  auto m = std::make_shared<LayerMatrix>(w, h);
  for (auto& c : m->cells()) c = 0;
  return m;
}

// Two chunks of grass. The left one has a lake (3..8, 2..5) with
// see-through leaves over (5, 3), whole rows of water 10..12, and a lone
// water cell (14, 7) under opaque rock; the right one has still red water.
struct Floor {
  std::shared_ptr<TileSet> tiles = std::make_shared<TileSet>(SpriteSheet{});
  LayerRows ground = rows(32, 16), water = rows(32, 16), extra = rows(32, 16);
  std::vector<std::pair<int64_t, int64_t>> animated;  // the cells whose pixels may move

  Floor() {
    tiles->tileSprites[kGrass] = solid(0xFF30A030);
    tiles->tileSprites[kRock] = solid(0xFF808080);
    tiles->tileSprites[kLeaves] = solid(0x8020C020);
    tiles->tileSprites[kWater] = solid(0xA02040C0);
    tiles->tileSprites[kRedWater] = solid(0xC0C02020);
    tiles->waterFrames.resize(3);
    for (uint32_t f = 0; f < 3; ++f) tiles->waterFrames[f][kWater] = solid(0x902060C0 + (f + 1) * 0x1800);
    for (auto& c : ground->cells()) c = kGrass;
    auto wet = [&](int64_t x, int64_t y) {
      water->cell(x, y) = kWater;
      animated.emplace_back(x, y);
    };
    for (int64_t y = 2; y <= 5; ++y)
      for (int64_t x = 3; x <= 8; ++x) wet(x, y);
    for (int64_t y = 10; y <= 12; ++y)
      for (int64_t x = 0; x < 16; ++x) wet(x, y);
    extra->cell(5, 3) = kLeaves;
    water->cell(14, 7) = kWater;
    extra->cell(14, 7) = kRock;
    for (int64_t y = 4; y <= 6; ++y) water->cell(20, y) = kRedWater;
  }
  StaticMapChunkCache cache() const { return StaticMapChunkCache(tiles, ground, water, 32, 16, {extra}); }
};

constexpr int kW = 32 * 16 * 2, kH = 16 * 16 * 2;

void drawAt(Canvas& c, double zoom, const std::function<void(Canvas&)>& draw) {
  c.save();
  c.scale(zoom);
  draw(c);
  c.restore();
}

Image render(StaticMapChunkCache& cache, double zoom, int64_t frame) {
  Image img = Image::create(kW, kH);
  Canvas c(img);
  drawAt(c, zoom, [&](Canvas& k) { cache.renderVisible(k, {0, 0, 32, 16}, zoom, nullptr, frame); });
  return img;
}

// Every layer of every cell, chunk by chunk in row-major order, nothing
// left out: what the chunk's pictures must add up to.
Image reference(const Floor& f, StaticMapChunkCache& cache, double zoom, int64_t frame) {
  Image img = Image::create(kW, kH);
  Canvas c(img);
  drawAt(c, zoom, [&](Canvas& k) {
    for (int64_t cx = 0; cx < 2; ++cx)
      for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = cx * 16; x < cx * 16 + 16; ++x) {
          const int64_t w = f.water->cell(x, y);
          MapTilePainter::draw(k, *f.tiles, kGrass, x, y, zoom);
          if (w > 0) MapTilePainter::draw(k, *f.tiles, w, x, y, zoom, cx == 0 ? frame : 0);
          if (auto* depth = cache.depthChunk(cx, 0)) depth->paintTile(k, x, y, std::nullopt);
          if (f.extra->cell(x, y) > 0) MapTilePainter::draw(k, *f.tiles, f.extra->cell(x, y), x, y, zoom);
        }
  });
  return img;
}

std::vector<engine::gfx::DigestCall> calls(StaticMapChunkCache& cache, double zoom, int64_t frame) {
  std::vector<engine::gfx::DigestCall> out;
  engine::gfx::FrameDigest digest;
  digest.trackCalls(&out);
  Canvas c(digest, kW, kH);
  drawAt(c, zoom, [&](Canvas& k) { cache.renderVisible(k, {0, 0, 32, 16}, zoom, nullptr, frame); });
  digest.trackCalls(nullptr);
  return out;
}

TEST(ChunkWaterRuns, AFrameSwitchDamagesOnlyTheWaterAndDrawsTheCellsInOrder) {
  struct Case {
    double zoom;
    int64_t from, to;
  };
  // Whole zooms draw tiles edge to edge; a fractional one lets each tile
  // bleed over its neighbours, where drawing order shows.
  const Case cases[] = {{1, 0, 1}, {1.5, 1, 2}, {2, 3, 0}, {2, 2, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << ", frame " << k.from << " to " << k.to);
    engine::VirtualExecutor ex;
    Floor f;
    StaticMapChunkCache cache = f.cache();
    render(cache, k.zoom, k.from);
    ex.runUntilIdle();  // the baked depth image lands and the chunk is recorded again
    const Image before = render(cache, k.zoom, k.from), after = render(cache, k.zoom, k.to);
    for (auto [img, frame] : {std::pair{&before, k.from}, std::pair{&after, k.to}}) {
      const Image want = reference(f, cache, k.zoom, frame);
      size_t differ = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) differ += img->pixel(x, y).value != want.pixel(x, y).value;
      EXPECT_EQ(differ, 0u) << "frame " << frame;
    }

    std::vector<IRect> damage;
    engine::gfx::frameDamage(calls(cache, k.zoom, k.from), calls(cache, k.zoom, k.to), damage);
    ASSERT_FALSE(damage.empty());
    // Where the water's tiles may write, grown by the slack of the bounds a
    // picture keeps (a world pixel for smoothing, recorded before the zoom)
    // and of the digest's own (a device pixel, rounded out).
    std::vector<bool> water(size_t(kW * kH), false);
    const int slack = int(std::ceil(2 * k.zoom)) + 2;
    for (auto [tx, ty] : f.animated) {
      const auto r = MapTileDraw::mapTileDest(tx, ty, k.zoom);
      const int x0 = int(std::floor(r.left * k.zoom)) - slack, x1 = int(std::ceil(r.right * k.zoom)) + slack;
      const int y0 = int(std::floor(r.top * k.zoom)) - slack, y1 = int(std::ceil(r.bottom * k.zoom)) + slack;
      for (int y = std::max(y0, 0); y < std::min(y1, kH); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kW); ++x) water[size_t(y * kW + x)] = true;
    }
    size_t outside = 0, missed = 0, changed = 0;
    std::vector<bool> damaged(size_t(kW * kH), false);
    for (const IRect& r : damage)
      for (int y = std::max(r.top, 0); y < std::min(r.top + r.height, kH); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.left + r.width, kW); ++x) damaged[size_t(y * kW + x)] = true;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t i = size_t(y * kW + x);
        outside += damaged[i] && !water[i];
        const bool moved = before.pixel(x, y).value != after.pixel(x, y).value;
        changed += moved;
        missed += moved && !damaged[i];
      }
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(missed, 0u);   // painting the damage alone gives the new frame
    EXPECT_EQ(outside, 0u);  // and nothing but the animated water is repainted
  }
}

}  // namespace chunk_water_runs_test_detail
