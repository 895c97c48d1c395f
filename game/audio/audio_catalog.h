#pragma once
// The audio catalogue (assets/import/audio.json): music, effects, voices and
// ambience beds, the named music places, and the questions the directors ask
// of them. Also the hunting-ground locator with its enter and keep radii.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world_map_atlas.h"

namespace vorthune {

enum class AudioCategory { music, sfx, voice, ambience };

struct MusicContext {
  enum class Kind { screen, floor, ground, place, instance, boss };
  Kind kind = Kind::screen;
  std::string value;  // the floor id's decimal text for floors

  // "floor:12", "boss:any"; none for a text that is no context.
  static std::optional<MusicContext> parse(std::string_view text);
  static MusicContext screen(std::string v) { return {Kind::screen, std::move(v)}; }
  static MusicContext floor(int64_t id) { return {Kind::floor, std::to_string(id)}; }
  static MusicContext ground(std::string v) { return {Kind::ground, std::move(v)}; }
  static MusicContext place(std::string v) { return {Kind::place, std::move(v)}; }
  static MusicContext instance(std::string v) { return {Kind::instance, std::move(v)}; }
  static MusicContext boss(std::string v) { return {Kind::boss, std::move(v)}; }
  std::string text() const;
  friend bool operator==(const MusicContext&, const MusicContext&) = default;
};

struct AudioEntry {
  AudioCategory category = AudioCategory::sfx;
  std::string id;
  std::string file;
  double volume = 1.0;
  bool loop = false;
  bool preload = false;
  std::vector<MusicContext> contexts;
  std::vector<std::string> contextTexts;
  std::optional<std::string> npcId;
  std::optional<int64_t> durationMs;

  // Throws std::invalid_argument on a field of the wrong type.
  static AudioEntry fromJson(AudioCategory category, const boost::json::object& o);
  std::shared_ptr<const AudioEntry> withLoop(bool loop) const;
  bool hasContext(const MusicContext& c) const;
};
using AudioEntryPtr = std::shared_ptr<const AudioEntry>;

struct MusicPlace {
  std::string name;
  int64_t floor = 0;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  static std::optional<MusicPlace> fromJson(const boost::json::object& o);
  bool contains(int64_t floorId, int64_t x, int64_t y) const {
    return floor == floorId && x0 <= x && x <= x1 && y0 <= y && y <= y1;
  }
};

struct AmbienceZone {
  std::string key;
  std::vector<AudioEntryPtr> entries;  // sorted by id
};

class AudioCatalog {
 public:
  static constexpr const char* path = "assets/import/audio.json";

  // Empties the catalogue and fills it from the text. Errors (bad JSON, a
  // field of the wrong type, a non-array "places") pass to the caller; what
  // was read before the error stays.
  static void loadFromJsonString(std::string_view text);
  static void clear();

  static const std::vector<AudioEntryPtr>& entries(AudioCategory c);
  static AudioEntryPtr music(std::string_view id);
  static AudioEntryPtr musicFor();  // the menu track
  static std::vector<AudioEntryPtr> musicPoolFor(std::optional<int64_t> bossId, std::optional<std::string> bossLand,
                                                 int64_t floorId, std::optional<std::string> ground, bool isInstance,
                                                 std::optional<std::string> place,
                                                 std::optional<std::string> screen = std::nullopt);
  static std::optional<AmbienceZone> ambienceFor(int64_t floorId, std::optional<std::string> ground, bool isInstance,
                                                 std::optional<std::string> place);
  static const MusicPlace* placeAt(int64_t floorId, int64_t x, int64_t y);
  static bool isBossTrack(const AudioEntry& e);
};

class HuntingGroundLocator {
 public:
  static constexpr double enterRadius = 22;
  static constexpr double keepRadius = 30;
  const HuntingGround* update(int64_t floorId, const std::vector<HuntingGround>& grounds, int64_t x, int64_t y);
  void reset() { _current.reset(); }
  const std::optional<HuntingGround>& current() const { return _current; }

 private:
  std::optional<HuntingGround> _current;
};

}  // namespace vorthune
