// The ground ambient of foreign biome tiles: the gid table with its special
// sets, the per-tile shimmer, and what the enhanced layer's light grid gets
// from it on a floor of another biome and of the tile's own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "components/game/lighting/biome_ground_ambient.h"
#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/sfx.h"
#include "core/cached_floor_map.h"
#include "sim/content/bundle_support.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune {
namespace {

using engine::gfx::Rect;

constexpr int64_t kCrystalFloorGid = 3300;

std::shared_ptr<const BiomeLightMoods> bundleMoods() {
  static const auto moods = [] {
    std::string error;
    auto m = BiomeLightMoods::parse(content_test::readRepoFile(BiomeLightMoods::kBundleKey).value_or(""), &error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }();
  return moods;
}

// The ambient of one gid as the light grid looks it up in the table; none
// outside it.
const GroundAmbient* atGid(int64_t gid, const std::shared_ptr<const BiomeLightMoods>& moods) {
  const auto& t = BiomeGroundAmbient::table(moods);
  return gid >= 0 && gid < int64_t(t.size()) ? t[size_t(gid)].get() : nullptr;
}

void expectColour(const GroundAmbient* a, const std::string& key, uint32_t argb, double strength, int64_t gid) {
  ASSERT_NE(a, nullptr) << gid;
  const auto want = BiomeGroundAmbient::scaled(key, argb, strength);
  EXPECT_EQ(a->key, key) << gid;
  EXPECT_NEAR(a->r, want->r, 1e-12) << gid;
  EXPECT_NEAR(a->g, want->g, 1e-12) << gid;
  EXPECT_NEAR(a->b, want->b, 1e-12) << gid;
}

TEST(GroundAmbientTable, BiomesAndTheSpecialSets) {
  const auto moods = bundleMoods();
  // Crystal: 0xFF305070 scaled so that its blue is 0.12 x 1.5 + 0.18.
  const GroundAmbient* crystal = atGid(kCrystalFloorGid, moods);
  ASSERT_NE(crystal, nullptr);
  EXPECT_EQ(crystal->key, "crystal");
  EXPECT_NEAR(crystal->b, 0.36, 1e-12);
  EXPECT_NEAR(crystal->r, 0x30 / double(0x70) * 0.36, 1e-12);
  EXPECT_NEAR(crystal->g, 0x50 / double(0x70) * 0.36, 1e-12);

  const struct {
    int64_t gid;
    const char* key;
    uint32_t argb;
    double strength;
  } cases[] = {
      {13314, "hallowmere_crypt", 0xFFFF40C8, 0.18},  // pink among green neighbours
      {13313, "hallowmere_crypt", 0xFF40FFC0, 0.12}, {13315, "hallowmere_crypt", 0xFF40FFC0, 0.12},
      {13317, "hallowmere_crypt", 0xFF40D8FF, 0.12}, {13712, "hallowmere_crypt", 0xFFFF40C8, 0.18},
      {13400, "hallowmere_crypt", 0xFF40FFC0, 0.22}, {13819, "hallowmere_crypt", 0xFF40FFC0, 0.2},
      {7438, "niflheim_ice", 0xFF4080FF, 0.16},      {7749, "niflheim_ice", 0xFF40C0FF, 0.2},
      {7510, "niflheim_ice", 0xFF40E0FF, 0.3},       {7127, "kemet_tomb", 0xFFFFC040, 0.14},
      {7250, "kemet_tomb", 0xFFFFC040, 0.24},
  };
  for (const auto& c : cases) expectColour(atGid(c.gid, moods), c.key, c.argb, c.strength, c.gid);
  // Same key, colour and strength: one object, one shimmer cache.
  EXPECT_EQ(atGid(13313, moods), atGid(13300, moods));
  EXPECT_NE(atGid(13313, moods), atGid(13314, moods));

  EXPECT_EQ(atGid(-1, moods), nullptr);
  EXPECT_EQ(atGid(BiomeGroundAmbient::gidCount(moods), moods), nullptr);
  EXPECT_EQ(atGid(0, moods), nullptr);
  EXPECT_EQ(atGid(13704, moods), nullptr);  // a gap in the crypt list
  // A category with no biome mood gets no ambient, a made-up id neither.
  EXPECT_EQ(BiomeGroundAmbient::ambientFor(*moods, "north_sea"), nullptr);
  EXPECT_EQ(BiomeGroundAmbient::ambientFor(*moods, "no_such_biome"), nullptr);
  EXPECT_EQ(BiomeGroundAmbient::ambientFor(*BiomeLightMoods::fallback(), "crystal"), nullptr);
}

TEST(GroundAmbientShimmer, HueTurnsByBucketAndIsCachedPerBucket) {
  const auto ambient = BiomeGroundAmbient::scaled("t", 0xFFFF0000, 0.5);
  // Bucket 0 turns the hue by -20 degrees, bucket 1000 by +20.
  int64_t first = -1, last = -1;
  for (int64_t x = 0; x < 4000 && (first < 0 || last < 0); ++x) {
    const int b = BiomeGroundAmbient::shimmerBucket(x, 7);
    if (b == 0 && first < 0) first = x;
    if (b == 1000 && last < 0) last = x;
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(last, 0);
  const auto expectTurn = [&](int64_t x, double degrees) {
    const uint32_t c = hueShiftArgb(0xFFFF0000, degrees);
    const auto s = BiomeGroundAmbient::shimmerAt(*ambient, x, 7);
    EXPECT_NEAR(s[0], ((c >> 16) & 0xFF) / 255.0 * 0.5, 1e-12) << degrees;
    EXPECT_NEAR(s[1], ((c >> 8) & 0xFF) / 255.0 * 0.5, 1e-12) << degrees;
    EXPECT_NEAR(s[2], (c & 0xFF) / 255.0 * 0.5, 1e-12) << degrees;
  };
  expectTurn(first, -20);
  expectTurn(last, 20);
  // Negative tiles hash too, inside 0..1000.
  for (int64_t v : {-1LL, -123456789LL, 1LL << 40})
    EXPECT_TRUE(BiomeGroundAmbient::shimmerBucket(v, v) >= 0 && BiomeGroundAmbient::shimmerBucket(v, v) <= 1000);

  // Written through the cache, tiles of one bucket read the same colour
  // that the direct computation gives.
  float r[2], g[2], b[2];
  int64_t twin = -1;
  for (int64_t x = 1; x < 100000 && twin < 0; ++x)
    if (BiomeGroundAmbient::shimmerBucket(x, 3) == BiomeGroundAmbient::shimmerBucket(0, 3)) twin = x;
  ASSERT_GE(twin, 0);
  BiomeGroundAmbient::writeShimmer(*ambient, 0, 3, r, g, b, 0);
  BiomeGroundAmbient::writeShimmer(*ambient, twin, 3, r, g, b, 1);
  const auto direct = BiomeGroundAmbient::shimmerAt(*ambient, twin, 3);
  EXPECT_EQ(r[0], r[1]);
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(b[0], b[1]);
  EXPECT_FLOAT_EQ(r[1], float(direct[0]));
  EXPECT_FLOAT_EQ(b[1], float(direct[2]));

  const auto black = BiomeGroundAmbient::scaled("black", 0xFF000000, 0.5);
  EXPECT_EQ(BiomeGroundAmbient::shimmerAt(*black, 3, 4), (std::array<double, 3>{0, 0, 0}));
}

// A crystal patch and a crypt tile on a 20 x 20 floor; no walls, no glows.
struct AmbientFloor {
  explicit AmbientFloor(std::string biome) : obstacles(20, 20), ground(20, 20) {
    ground.set(12, 12, kCrystalFloorGid);
    ground.set(3, 15, 13314);
    LitWorldAnswers p;
    p.view = [this] { return view; };
    p.enabled = [] { return true; };
    p.obstacles = [this] { return &obstacles; };
    p.tileLayers = [this] { return std::vector<const LayerMatrix*>{&ground}; };
    layer = std::make_shared<EnhancedLightingLayer>(sfx, litWorld(std::move(p)), bundleMoods());
    layer->onMount();
    layer->setFloorMood({std::move(biome), std::nullopt, -3, false, true, false});
    layer->update(1.0 / 60);
  }
  ~AmbientFloor() { layer->onRemove(); }
  std::array<float, 3> at(int64_t x, int64_t y) const {
    const LightGrid* g = layer->grid();
    const size_t i = size_t(g->index(int(x - g->originX), int(y - g->originY)));
    return {g->red[i], g->green[i], g->blue[i]};
  }
  Rect view = Rect::fromLTWH(0, 0, 320, 320);
  LayerMatrix obstacles, ground;
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::shared_ptr<EnhancedLightingLayer> layer;
};

TEST(GroundAmbientInTheGrid, ForeignTilesGlowTheFloorsOwnDoNot) {
  AmbientFloor cave("cave");
  ASSERT_NE(cave.layer->grid(), nullptr);
  const auto crystal = cave.at(12, 12), pink = cave.at(3, 15);
  EXPECT_GT(crystal[2], crystal[0]);  // bluish
  EXPECT_GT(crystal[2], 0.f);
  EXPECT_GT(pink[0], pink[2]);        // pink: red over blue over green
  EXPECT_GT(pink[2], pink[1]);
  EXPECT_EQ(cave.at(12, 13), (std::array<float, 3>{0, 0, 0}));  // written per tile, not flooded

  AmbientFloor home("crystal");
  ASSERT_NE(home.layer->grid(), nullptr);
  EXPECT_EQ(home.at(12, 12), (std::array<float, 3>{0, 0, 0}));
  EXPECT_GT(home.at(3, 15)[0], 0.f);  // the crypt tile is still foreign there
}

}  // namespace
}  // namespace vorthune
