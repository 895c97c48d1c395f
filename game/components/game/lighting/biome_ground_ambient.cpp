/*
 * Turns biome moods and special tile ranges into a dense vector from tile gid to ambient colour,
 * and varies that colour by tile position. table() rebuilds the vector when asked for another mood
 * set; buildTable() gets its colours through ambientFor() and scaled(). Tiles with the same
 * ambient share its shimmer cache, which writeShimmer() fills bucket by bucket on demand. Glow
 * areas go through forArea(), which has its own cache under a mutex.
 */
#include "components/game/lighting/biome_ground_ambient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "dungeon/biome_tiles.h"
#include "dungeon/editor_autotile_categories.h"

namespace vorthune {

namespace {
double channel(uint32_t argb, int shift) { return double((argb >> shift) & 0xFF) / 255; }

// Later writes to byGid win: themes, then autotile categories, then the special sets. The order of
// these blocks decides a gid that occurs in more than one.
std::vector<BiomeGroundAmbient::Ref> buildTable(const BiomeLightMoods& moods) {
  std::map<int64_t, BiomeGroundAmbient::Ref> byGid;
  std::map<std::string, BiomeGroundAmbient::Ref> byBiome;
  // Keeps one Ref per biome id, so that its tiles share one ambient. Null answers are stored too,
  // and the returned reference stays valid because std::map does not move its nodes.
  const auto biome = [&](const std::string& id) -> const BiomeGroundAmbient::Ref& {
    auto it = byBiome.find(id);
    if (it == byBiome.end()) it = byBiome.emplace(id, BiomeGroundAmbient::ambientFor(moods, id)).first;
    return it->second;
  };
  for (const BiomeTileTheme& t : BiomeTiles::themes()) {
    const BiomeGroundAmbient::Ref& a = biome(t.id);
    if (!a) continue;
    byGid[t.floorGid] = a;
    if (t.accentFloorGid) byGid[*t.accentFloorGid] = a;
    byGid[t.wallGid] = a;
  }
  for (const EditorAutotileCategory& c : EditorAutotileCategories::_buildAll()) {
    const BiomeGroundAmbient::Ref& a = biome(c.id);
    if (!a) continue;
    byGid[c.fillGid()] = a;
    for (int64_t g = c.tileBase(); g < c.tileEndExclusive(); ++g) byGid[g] = a;
    for (int64_t g = c.wallBase(); g < c.wallEndExclusive(); ++g) byGid[g] = a;
  }
  // The special sets; one ambient per (key, colour, strength) so that they
  // share a shimmer cache.
  std::map<std::tuple<std::string, uint32_t, double>, BiomeGroundAmbient::Ref> shared;
  const auto put = [&](int64_t from, int64_t to, const char* key, uint32_t argb, double strength) {
    auto& a = shared[{key, argb, strength}];
    if (!a) a = BiomeGroundAmbient::scaled(key, argb, strength);
    for (int64_t g = from; g <= to; ++g) byGid[g] = a;
  };
  put(7438, 7438, "niflheim_ice", 0xFF4080FF, 0.16);
  put(7436, 7436, "niflheim_ice", 0xFF40C0FF, 0.2);
  put(7690, 7749, "niflheim_ice", 0xFF40C0FF, 0.2);
  put(7510, 7569, "niflheim_ice", 0xFF40E0FF, 0.3);
  for (int64_t g : {7128, 7126, 7127}) put(g, g, "kemet_tomb", 0xFFFFC040, 0.14);
  put(7250, 7309, "kemet_tomb", 0xFFFFC040, 0.24);
  put(13300, 13315, "hallowmere_crypt", 0xFF40FFC0, 0.12);
  put(13319, 13319, "hallowmere_crypt", 0xFF40FFC0, 0.12);
  put(13316, 13318, "hallowmere_crypt", 0xFF40D8FF, 0.12);
  // 13314 also lies in the 13300 to 13315 range above, so this call must come after that one to
  // keep its own colour.
  put(13314, 13314, "hallowmere_crypt", 0xFFFF40C8, 0.18);
  put(13370, 13589, "hallowmere_crypt", 0xFF40FFC0, 0.22);
  put(13590, 13644, "hallowmere_crypt", 0xFF40D8FF, 0.28);
  put(13645, 13699, "hallowmere_crypt", 0xFF40D8FF, 0.14);
  for (int64_t g : {13700, 13701, 13702, 13703, 13709, 13710, 13711, 13719, 13720, 13721, 13728, 13729, 13734})
    put(g, g, "hallowmere_crypt", 0xFF40FFC0, 0.1);
  for (int64_t g : {13712, 13735}) put(g, g, "hallowmere_crypt", 0xFFFF40C8, 0.18);
  put(13740, 13819, "hallowmere_crypt", 0xFF40FFC0, 0.2);

  // Starting at -1 gives an empty vector when no gid was entered; gaps between gids stay null.
  int64_t largest = -1;
  for (const auto& [gid, a] : byGid) largest = std::max(largest, gid);
  std::vector<BiomeGroundAmbient::Ref> dense(size_t(largest + 1));
  for (const auto& [gid, a] : byGid)
    if (gid >= 0) dense[size_t(gid)] = a;
  return dense;
}
}  // namespace

BiomeGroundAmbient::Ref BiomeGroundAmbient::scaled(std::string key, uint32_t argb, double strength) {
  auto a = std::make_shared<GroundAmbient>();
  a->key = std::move(key);
  const double r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0), m = std::max({r, g, b});
  // Black would divide by zero; it and a non-finite strength leave the channels at 0. 0xFF4080FF
  // at 0.16 gives about 0.040, 0.080 and 0.16.
  if (m > 0 && std::isfinite(strength)) {
    a->r = r / m * strength;
    a->g = g / m * strength;
    a->b = b / m * strength;
  }
  return a;
}

BiomeGroundAmbient::Ref BiomeGroundAmbient::ambientFor(const BiomeLightMoods& moods, const std::string& biomeId) {
  const auto& order = moods.biomeOrder();
  // byId() answers the surface mood for an unknown id, so ids outside the biome list must be
  // turned away first.
  if (std::find(order.begin(), order.end(), biomeId) == order.end()) return nullptr;
  const MoodRef mood = moods.byId(biomeId);
  if (!mood || (mood->ambientArgb & 0xFFFFFF) == 0) return nullptr;
  return scaled(biomeId, mood->ambientArgb, mood->ambientStrength * 1.5 + 0.18);
}

BiomeGroundAmbient::Ref BiomeGroundAmbient::forArea(const MoodRef& mood, size_t index) {
  if (!mood || index >= mood->glowAreas.size()) return nullptr;
  struct Entry {
    std::weak_ptr<const BiomeLightMood> mood;
    Ref ambient;
  };
  static std::mutex lock;
  static std::map<std::pair<const BiomeLightMood*, size_t>, Entry> cache;
  const std::lock_guard hold(lock);
  // Entries are keyed by the mood's address. Dropping those of dead moods first keeps a later mood
  // at the same address from picking up an old colour.
  std::erase_if(cache, [](const auto& e) { return e.second.mood.expired(); });
  Entry& slot = cache[{mood.get(), index}];
  if (!slot.ambient) {
    const GlowArea& area = mood->glowAreas[index];
    slot = {mood, scaled(area.name, area.ambientArgb, area.ambientStrength)};
  }
  return slot.ambient;
}

const std::vector<BiomeGroundAmbient::Ref>& BiomeGroundAmbient::table(
    const std::shared_ptr<const BiomeLightMoods>& moods) {
  static std::shared_ptr<const BiomeLightMoods> builtFor;
  static std::vector<Ref> table;
  const std::shared_ptr<const BiomeLightMoods> want = moods ? moods : BiomeLightMoods::shared();
  // Sets are compared by pointer, and builtFor keeps its set alive so that the address cannot come
  // back as another set. A rebuild refills the same vector earlier callers hold by reference.
  if (want != builtFor) {
    table = buildTable(*want);
    builtFor = want;
  }
  return table;
}

int64_t BiomeGroundAmbient::gidCount(const std::shared_ptr<const BiomeLightMoods>& moods) {
  return int64_t(table(moods).size());
}

int BiomeGroundAmbient::shimmerBucket(int64_t x, int64_t y) {
  // Wrapping products, then an arithmetic shift as the signed value has it.
  int64_t h = int64_t(uint64_t(x) * 73856093u ^ uint64_t(y) * 19349663u);
  h ^= h >> 13;
  // The mask drops the sign, so negative coordinates also land in 0 to 1000. Tile (1, 0) hashes to
  // 73848682, which gives bucket 908.
  return int((h & 0x7FFFFFFF) % GroundAmbient::kBuckets);
}

std::array<double, 3> BiomeGroundAmbient::shimmerAt(const GroundAmbient& a, int64_t x, int64_t y) {
  const double m = std::max({a.r, a.g, a.b});
  if (!(m > 0)) return {0, 0, 0};
  // Rounding to bytes happens at full brightness, so a dim ambient keeps its hue; multiplying by m
  // afterwards restores the strength.
  const auto byte = [m](double c) { return uint32_t(std::clamp(std::lround(c / m * 255), 0L, 255L)); };
  const uint32_t argb = 0xFF000000u | byte(a.r) << 16 | byte(a.g) << 8 | byte(a.b);
  // Bucket 0 turns the hue by -20 degrees, 500 by 0 and 1000 by +20.
  const uint32_t turned = hueShiftArgb(argb, shimmerBucket(x, y) / 1000.0 * 40 - 20);
  return {channel(turned, 16) * m, channel(turned, 8) * m, channel(turned, 0) * m};
}

void BiomeGroundAmbient::writeShimmer(GroundAmbient& a, int64_t x, int64_t y, float* red, float* green, float* blue,
                                      size_t index) {
  if (!a._shimmer) {
    a._shimmer = std::make_unique<std::array<float, 3 * GroundAmbient::kBuckets>>();
    a._shimmer->fill(std::numeric_limits<float>::quiet_NaN());
  }
  float* cell = a._shimmer->data() + 3 * shimmerBucket(x, y);
  // The three floats of a bucket are written together, so testing the first is enough. A filled
  // bucket is not computed again, so the ambient's r, g and b must not change after that.
  if (std::isnan(cell[0])) {
    const auto c = shimmerAt(a, x, y);
    cell[0] = float(c[0]), cell[1] = float(c[1]), cell[2] = float(c[2]);
  }
  red[index] = cell[0], green[index] = cell[1], blue[index] = cell[2];
}

}  // namespace vorthune
