#pragma once
// How a floor looks under the enhanced lighting: its drifting particles,
// halo and pulse colours, ground ambient, glowing decor tiles and wandering
// orbs. The 40 moods and their tables are data (assets/lighting/moods.json),
// checked complete when read; a missing or bad file leaves the built-in
// fallback mood for every floor and one log line.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

enum class MoodParticle { vyre, firefly, spore, glint, spark, voidMote, plankton, bubble, dust, flake, petal, rain };
enum class MoodPulse { none, breathe, lightning, heat, twinkle, dread, caustic, scorch, frost };

struct TileGlow {
  uint32_t argb = 0;
  double radius = 0;   // tiles
  double flicker = 0;  // 0 steady .. 1
  bool operator==(const TileGlow&) const = default;
};

struct GlowArea {
  std::string name;
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;  // inclusive tiles
  std::map<int64_t, TileGlow> glows;
  uint32_t ambientArgb = 0;
  double ambientStrength = 0;
  // The ground the ambient lies on; an area without one has no ambient.
  enum class Terrain { none, mud } terrain = Terrain::none;
  bool hasAmbient() const { return ambientArgb != 0 && ambientStrength > 0 && terrain != Terrain::none; }
  bool onTerrain(int64_t gid) const;
  bool holds(int64_t x, int64_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

struct WanderingLight {
  int64_t count = 0;
  uint32_t argb = 0;
  double radius = 0, speed = 0;
  bool noTrail = false;  // dark orbs: no light, no trail, drawn as blots
};

struct BiomeLightMood;

// The glow of a tile gid at a place: a glow area's own first, then the
// decor glows merged with the mood's (the mood's win on a shared gid).
class TileGlowLookup {
 public:
  TileGlowLookup(std::vector<GlowArea> areas, const std::vector<const std::map<int64_t, TileGlow>*>& maps);
  std::optional<TileGlow> at(int64_t gid, int64_t x, int64_t y) const;

 private:
  std::vector<GlowArea> _areas;
  // One entry a gid up to the largest that glows: 1 + its glow's index, 0
  // for none. Every mood seen keeps its lookup: four bytes a gid, each glow
  // once.
  std::vector<uint32_t> _byGid;
  std::vector<TileGlow> _glows;
};

struct BiomeLightMood {
  std::string id, label;
  MoodParticle particle = MoodParticle::dust;
  uint32_t particleArgb = 0;
  double particleDensity = 0;
  uint32_t haloArgb = 0;
  double haloScale = 1;
  MoodPulse pulse = MoodPulse::none;
  uint32_t pulseArgb = 0;
  double pulseStrength = 0;
  bool sourceSparks = false;
  uint32_t sparkArgb = 0;
  uint32_t ambientArgb = 0;
  double ambientStrength = 0;
  std::map<int64_t, TileGlow> tileGlows;
  std::vector<GlowArea> glowAreas;
  std::optional<WanderingLight> wanderingLight;
  bool essential = false;
  double particleScale = 1, particleDrift = 0;
  std::optional<int64_t> particleCap;
  bool soft = false;

  // Built on first use from this mood and the decor glows of its set.
  const TileGlowLookup& glowLookup() const;

 private:
  friend class BiomeLightMoods;
  mutable std::shared_ptr<TileGlowLookup> _lookup;
  std::shared_ptr<const std::map<int64_t, TileGlow>> _decor;
};

using MoodRef = std::shared_ptr<const BiomeLightMood>;

struct MoodFloorQuery {
  std::optional<std::string> biomeId, dungeonClassId;
  int64_t floorId = 0;
  bool nightReign = false, underground = false, underwater = false;
};

// The mood set: the moods with their biome, dungeon-class and static-floor
// tables and the decor glows.
class BiomeLightMoods {
 public:
  static constexpr size_t kMoodCount = 40;
  static constexpr size_t kBiomeCount = 29;
  static constexpr size_t kDecorGlowCount = 169;
  static constexpr const char* kBundleKey = "assets/lighting/moods.json";

  // Reads and checks a mood file; the error says what is wrong.
  static std::shared_ptr<const BiomeLightMoods> parse(const std::string& text, std::string* error);
  // Only the fallback mood: every floor gets it.
  static std::shared_ptr<const BiomeLightMoods> fallback();
  // The bundle's set, read once; a bad or missing file gives the fallback
  // and one line to `log`.
  static std::shared_ptr<const BiomeLightMoods> shared(const std::function<void(const std::string&)>& log = {});
  // Tests replace (or with none, drop) the process-wide set.
  static void setShared(std::shared_ptr<const BiomeLightMoods> moods);

  // First match: the night-reign floor, under water, the dungeon class, the
  // biome, the static floor, then cavern below ground and surface above.
  MoodRef forFloor(const MoodFloorQuery& q) const;
  MoodRef byId(const std::string& id) const;
  // The same mood with soft lights (itself when already soft).
  static MoodRef withSoftLights(const MoodRef& mood);
  static MoodRef withGlowAreas(const MoodRef& mood, std::vector<GlowArea> areas);

  bool isFallback() const { return _fallback; }
  size_t moodCount() const { return _moods.size(); }
  const std::vector<std::string>& biomeOrder() const { return _biomeOrder; }
  const std::map<int64_t, TileGlow>& decorGlows() const { return *_decor; }
  const std::map<int64_t, MoodRef>& staticFloors() const { return _byStaticFloor; }

 private:
  std::map<std::string, MoodRef> _moods;
  std::vector<std::string> _biomeOrder;
  std::map<std::string, std::string> _dungeonClasses;
  std::map<int64_t, MoodRef> _byStaticFloor;
  std::shared_ptr<std::map<int64_t, TileGlow>> _decor = std::make_shared<std::map<int64_t, TileGlow>>();
  bool _fallback = false;
};

// The colour with its hue turned by `degrees`; greys unchanged, alpha,
// saturation and value kept.
uint32_t hueShiftArgb(uint32_t argb, double degrees);

}  // namespace vorthune
