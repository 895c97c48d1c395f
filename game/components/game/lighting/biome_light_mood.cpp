/*
 * Loads the mood set from JSON, picks the mood for a floor and finds the glow of a tile. shared()
 * reads the bundle once and hands the text to parse(), which fills a set through a Reader that
 * remembers the first error; with an error the whole set is dropped and fallback() takes its
 * place. Finished moods are handed out as const and changed only by copying. The set and its moods
 * point to one decor map, which parse() fills last, and each mood builds its glow lookup from it
 * on first use.
 */
#include "components/game/lighting/biome_light_mood.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "components/game/sfx/light_math.h"
#include "dungeon/tile_ids.h"
#include "platform/runtime/asset_bundle.h"

namespace vorthune {

namespace bj = boost::json;

// Splits the colour into its smallest channel mn, the spread c and a hue, turns the hue, then puts
// the channels together again with the same mn and c. Pure red turned by 60 degrees has h = 60 and
// x = c = 1, which gives full red and green: yellow.
uint32_t hueShiftArgb(uint32_t argb, double degrees) {
  const double r = double((argb >> 16) & 0xFF) / 255, g = double((argb >> 8) & 0xFF) / 255,
               b = double(argb & 0xFF) / 255;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), c = mx - mn;
  // A grey has c = 0, which would divide by zero below and has no hue to turn.
  if (!(c > 0) || !std::isfinite(degrees)) return argb;
  double hue;
  if (mx == r) {
    // fmod keeps the sign, so a red that leans to blue comes out between -1 and 0 and is moved up
    // to between 5 and 6.
    hue = std::fmod((g - b) / c, 6.0);
    if (hue < 0) hue += 6;
  } else if (mx == g) {
    hue = (b - r) / c + 2;
  } else {
    hue = (r - g) / c + 4;
  }
  // The inner fmod keeps a huge angle from swamping the hue. Hue 10 turned by -20 gives -10, which
  // the next line makes 350.
  double h = std::fmod(hue * 60 + std::fmod(degrees, 360.0), 360.0);
  if (h < 0) h += 360;
  // The middle channel: it rises and falls between 0 and c within every 120 degrees. At h = 350 it
  // is c / 6.
  const double x = c * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
  double o[3];
  if (h < 60) o[0] = c, o[1] = x, o[2] = 0;
  else if (h < 120) o[0] = x, o[1] = c, o[2] = 0;
  else if (h < 180) o[0] = 0, o[1] = c, o[2] = x;
  else if (h < 240) o[0] = 0, o[1] = x, o[2] = c;
  else if (h < 300) o[0] = x, o[1] = 0, o[2] = c;
  else o[0] = c, o[1] = 0, o[2] = x;
  return (argb & 0xFF000000u) | (byteOf((mn + o[0]) * 255) << 16) | (byteOf((mn + o[1]) * 255) << 8) |
         byteOf((mn + o[2]) * 255);
}

// ---- glow lookup

TileGlowLookup::TileGlowLookup(std::vector<GlowArea> areas,
                               const std::vector<const std::map<int64_t, TileGlow>*>& maps)
    : _areas(std::move(areas)) {
  // The maps are ordered, so the last key is the largest gid. Starting at 0 leaves one slot even
  // when nothing glows.
  int64_t top = 0;
  for (const auto* m : maps)
    if (m && !m->empty()) top = std::max(top, m->rbegin()->first);
  _byGid.assign(size_t(top) + 1, 0);
  // A later map's glow for a gid replaces an earlier one's.
  for (const auto* m : maps)
    if (m)
      for (const auto& [gid, glow] : *m) {
        if (gid <= 0) continue;
        uint32_t& slot = _byGid[size_t(gid)];
        // A filled slot means an earlier map already gave this gid a glow, so that glow is
        // overwritten in place and _glows does not grow. The first new gid stores its glow at
        // index 0 and gets slot value 1.
        if (slot) {
          _glows[slot - 1] = glow;
        } else {
          _glows.push_back(glow);
          slot = uint32_t(_glows.size());
        }
      }
}

// Tries the areas that hold the tile in list order. An area without a glow for this gid does not
// end the search: the next area and then the general table are still asked. A gid past the table's
// end has no glow.
std::optional<TileGlow> TileGlowLookup::at(int64_t gid, int64_t x, int64_t y) const {
  if (gid <= 0) return std::nullopt;
  for (const GlowArea& a : _areas) {
    if (!a.holds(x, y)) continue;
    if (auto it = a.glows.find(gid); it != a.glows.end()) return it->second;
  }
  if (uint64_t(gid) < _byGid.size() && _byGid[size_t(gid)]) return _glows[_byGid[size_t(gid)] - 1];
  return std::nullopt;
}

const TileGlowLookup& BiomeLightMood::glowLookup() const {
  // The decor map comes first so that the mood's own glows replace it on a shared gid. The result
  // is kept, so the glows must be complete before the first call, and a copy with other glows or
  // areas has to reset _lookup.
  if (!_lookup) _lookup = std::make_shared<TileGlowLookup>(glowAreas, std::vector{_decor.get(), &tileGlows});
  return *_lookup;
}

// ---- reading the mood file

namespace {

struct Reader {
  std::string error;
  // Keeps the first error because later ones often follow from it: for an absent key, field()
  // records "missing" and the "is not a string" from text() is then dropped. Reading goes on with
  // placeholder values, so callers must check error before using them.
  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  const bj::value* field(const bj::object& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) {
      fail(std::string("missing \"") + key + "\"");
      return nullptr;
    }
    return &it->value();
  }
  double number(const bj::object& o, const char* key) {
    const bj::value* v = field(o, key);
    if (!v) return 0;
    double d = 0;
    // Boost.JSON stores 1 as int64 and 1.0 as double, and both are accepted. An integer too large
    // for int64 is stored as uint64 and is refused as not a number.
    if (v->is_int64()) d = double(v->as_int64());
    else if (v->is_double()) d = v->as_double();
    else fail(std::string("\"") + key + "\" is not a number");
    if (!std::isfinite(d)) fail(std::string("\"") + key + "\" is not finite");
    return d;
  }
  bool flag(const bj::object& o, const char* key) {
    const bj::value* v = field(o, key);
    if (v && v->is_bool()) return v->as_bool();
    fail(std::string("\"") + key + "\" is not true or false");
    return false;
  }
  std::string text(const bj::object& o, const char* key) {
    const bj::value* v = field(o, key);
    if (v && v->is_string()) return std::string(v->as_string());
    fail(std::string("\"") + key + "\" is not a string");
    return {};
  }
  // Accepts exactly "0x" and eight hex digits in either case, alpha first. Eight digits of four
  // bits fill the 32-bit result, so no digit is shifted out. A bad colour gives 0 along with the
  // error.
  uint32_t colour(const bj::value& v) {
    if (!v.is_string()) return fail("a colour is not a string"), 0;
    const std::string s(v.as_string());
    if (s.size() != 10 || s[0] != '0' || s[1] != 'x') return fail("bad colour \"" + s + "\""), 0;
    uint32_t out = 0;
    for (size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return fail("bad colour \"" + s + "\""), 0;
      out = (out << 4) | uint32_t(d);
    }
    return out;
  }
  uint32_t colour(const bj::object& o, const char* key) {
    const bj::value* v = field(o, key);
    return v ? colour(*v) : 0;
  }
  // A misshapen entry or bad gid ends the list early, while a bad colour, radius or flicker is
  // recorded and reading goes on. Either way the error is set, so the returned map counts only
  // when there is none.
  std::map<int64_t, TileGlow> glows(const bj::value* v) {
    std::map<int64_t, TileGlow> out;
    if (!v || !v->is_array()) return fail("glows are not a list"), out;
    for (const auto& e : v->as_array()) {
      if (!e.is_array() || e.as_array().size() != 4 || !e.as_array()[0].is_int64())
        return fail("a glow is not [gid, colour, radius, flicker]"), out;
      const auto& a = e.as_array();
      auto num = [&](const bj::value& x) {
        // Anything but a number becomes -1 and so fails the same test as a negative value.
        const double d = x.is_int64() ? double(x.as_int64()) : x.is_double() ? x.as_double() : -1;
        if (!(d >= 0) || !std::isfinite(d)) fail("a glow's radius or flicker is bad");
        return d;
      };
      const int64_t gid = a[0].as_int64();
      // The upper limit also bounds the gid-indexed vector in TileGlowLookup: at most 1000001
      // slots of four bytes, about 4 MB.
      if (gid <= 0 || gid > 1000000) return fail("a glow's gid is out of range"), out;
      if (!out.emplace(gid, TileGlow{colour(a[1]), num(a[2]), num(a[3])}).second)
        fail("gid " + std::to_string(gid) + " glows twice in one set");
    }
    return out;
  }
};

MoodParticle particleOf(const std::string& s, Reader& r) {
  // The position in this list is cast to MoodParticle, so the names must stay in the order of the
  // enum. The same holds for the list in pulseOf().
  static const std::array<const char*, 12> names = {"vyre", "firefly", "spore", "glint", "spark", "voidMote",
                                                    "plankton", "bubble", "dust", "flake", "petal", "rain"};
  for (size_t i = 0; i < names.size(); ++i)
    if (s == names[i]) return MoodParticle(i);
  r.fail("unknown particle \"" + s + "\"");
  return MoodParticle::dust;
}

MoodPulse pulseOf(const std::string& s, Reader& r) {
  static const std::array<const char*, 9> names = {"none", "breathe", "lightning", "heat", "twinkle",
                                                   "dread", "caustic", "scorch", "frost"};
  for (size_t i = 0; i < names.size(); ++i)
    if (s == names[i]) return MoodPulse(i);
  r.fail("unknown pulse \"" + s + "\"");
  return MoodPulse::none;
}

bool isMudTerrain(int64_t gid) { return gid == 3901 || OutdoorTiles::isMudGid(gid) || OutdoorTiles::isMudWallGid(gid); }

// The copy shares the original's decor map and also its built lookup, if there is one. A change to
// glows or areas must therefore reset _lookup. The mood must not be null.
MoodRef copyWith(const MoodRef& mood, const std::function<void(BiomeLightMood&)>& change) {
  auto copy = std::make_shared<BiomeLightMood>(*mood);
  change(*copy);
  return copy;
}

// One mood of the list; none (the reader's error says why) for a bad one.
std::shared_ptr<BiomeLightMood> readMood(const bj::object& o, Reader& r) {
  auto m = std::make_shared<BiomeLightMood>();
  m->id = r.text(o, "id");
  m->label = r.text(o, "label");
  m->particle = particleOf(r.text(o, "particle"), r);
  m->particleArgb = r.colour(o, "particleArgb");
  m->particleDensity = r.number(o, "particleDensity");
  m->particleScale = r.number(o, "particleScale");
  m->particleDrift = r.number(o, "particleDrift");
  // The key has to be present, but null is allowed and means no cap.
  if (const bj::value* cap = r.field(o, "particleCap"); cap && !cap->is_null()) {
    if (!cap->is_int64() || cap->as_int64() < 0) {
      r.fail(m->id + ": bad particleCap");
      return nullptr;
    }
    m->particleCap = cap->as_int64();
  }
  m->essential = r.flag(o, "essential");
  m->pulse = pulseOf(r.text(o, "pulse"), r);
  m->pulseArgb = r.colour(o, "pulseArgb");
  m->pulseStrength = r.number(o, "pulseStrength");
  m->haloArgb = r.colour(o, "haloArgb");
  m->haloScale = r.number(o, "haloScale");
  m->sourceSparks = r.flag(o, "sourceSparks");
  m->sparkArgb = r.colour(o, "sparkArgb");
  m->ambientArgb = r.colour(o, "ambientArgb");
  m->ambientStrength = r.number(o, "ambientStrength");
  m->soft = r.flag(o, "soft");
  if (const bj::value* w = r.field(o, "wanderingLight"); w && !w->is_null()) {
    if (!w->is_object()) {
      r.fail(m->id + ": bad wanderingLight");
      return nullptr;
    }
    const bj::object& wo = w->as_object();
    WanderingLight wl;
    // Clamping comes before the cast, so a huge number cannot overflow the integer: 100 becomes
    // 64, -2 becomes 0 and 3.7 is cut to 3.
    wl.count = int64_t(std::clamp(r.number(wo, "count"), 0.0, 64.0));
    wl.argb = r.colour(wo, "argb");
    wl.radius = r.number(wo, "radius");
    wl.speed = r.number(wo, "speed");
    wl.noTrail = r.flag(wo, "noTrail");
    m->wanderingLight = wl;
  }
  m->tileGlows = r.glows(r.field(o, "tileGlows"));
  return m;
}

// One named glow area; none (the reader's error says why) for a bad one.
std::optional<GlowArea> readGlowArea(const bj::object& o, Reader& r) {
  GlowArea g;
  g.name = r.text(o, "name");
  // The cast cuts fractions toward zero, so -3.5 becomes -3.
  g.minX = int64_t(r.number(o, "minX"));
  g.minY = int64_t(r.number(o, "minY"));
  g.maxX = int64_t(r.number(o, "maxX"));
  g.maxY = int64_t(r.number(o, "maxY"));
  g.ambientArgb = r.colour(o, "ambientArgb");
  g.ambientStrength = r.number(o, "ambientStrength");
  g.glows = r.glows(r.field(o, "glows"));
  // Null leaves the terrain at none, and then hasAmbient() is false whatever colour and strength
  // were read.
  if (const bj::value* t = r.field(o, "terrain"); t && !t->is_null()) {
    if (!t->is_string() || t->as_string() != "mud") {
      r.fail(g.name + ": unknown terrain");
      return std::nullopt;
    }
    g.terrain = GlowArea::Terrain::mud;
  }
  return g;
}

}  // namespace

bool GlowArea::onTerrain(int64_t gid) const { return terrain == Terrain::mud && isMudTerrain(gid); }

// Reads in order of dependence: moods first, since biomes, dungeon classes and static floors name
// them, then glow areas, which static floors also name, and the decor glows last. The caller gets
// a complete set or null, with the reason in error when that is given.
std::shared_ptr<const BiomeLightMoods> BiomeLightMoods::parse(const std::string& text, std::string* error) {
  Reader r;
  auto set = std::make_shared<BiomeLightMoods>();
  bj::value doc;
  try {
    doc = bj::parse(text);
  } catch (const std::exception& e) {
    if (error) *error = std::string("not JSON: ") + e.what();
    return nullptr;
  }
  auto done = [&]() -> std::shared_ptr<const BiomeLightMoods> {
    if (r.error.empty()) return set;
    if (error) *error = r.error;
    return nullptr;
  };
  if (!doc.is_object()) return r.fail("not an object"), done();
  const bj::object& root = doc.as_object();
  const bj::value* moods = r.field(root, "moods");
  if (!moods || !moods->is_array()) return r.fail("\"moods\" is not a list"), done();
  for (const auto& mv : moods->as_array()) {
    if (!mv.is_object()) return r.fail("a mood is not an object"), done();
    const bj::object& o = mv.as_object();
    auto m = readMood(o, r);
    if (!m) return done();
    // The map is still empty here. Sharing the pointer lets each mood see the decor glows gathered
    // at the end, without a second pass over the moods.
    m->_decor = set->_decor;
    if (!r.error.empty()) return r.fail(""), done();
    if (!set->_moods.emplace(m->id, m).second) return r.fail("mood \"" + m->id + "\" twice"), done();
  }
  if (set->_moods.size() != kMoodCount)
    return r.fail(std::to_string(set->_moods.size()) + " moods, not " + std::to_string(kMoodCount)), done();
  // forFloor() asks for several of these by name, and byId() would answer a missing one with the
  // surface mood, so the gap would not show later.
  for (const char* fixed : {"surface", "cavern", "night_reign", "underwater", "rain", "snowstorm"})
    if (!set->_moods.count(fixed)) return r.fail(std::string("no \"") + fixed + "\" mood"), done();

  const bj::value* biomes = r.field(root, "biomes");
  if (!biomes || !biomes->is_array()) return r.fail("\"biomes\" is not a list"), done();
  for (const auto& b : biomes->as_array()) {
    if (!b.is_string() || !set->_moods.count(std::string(b.as_string()))) return r.fail("a biome names no mood"), done();
    set->_biomeOrder.emplace_back(b.as_string());
  }
  // The list length and the number of distinct names must both match, so a biome listed twice
  // fails even when the total is right.
  if (set->_biomeOrder.size() != kBiomeCount || std::set(set->_biomeOrder.begin(), set->_biomeOrder.end()).size() != kBiomeCount)
    return r.fail("the biome list is not " + std::to_string(kBiomeCount) + " distinct moods"), done();

  if (const bj::value* dc = r.field(root, "dungeonClasses"); dc && dc->is_object()) {
    for (const auto& kv : dc->as_object()) {
      if (!kv.value().is_string() || !set->_moods.count(std::string(kv.value().as_string())))
        return r.fail("a dungeon class names no mood"), done();
      set->_dungeonClasses[std::string(kv.key())] = std::string(kv.value().as_string());
    }
  } else {
    return r.fail("\"dungeonClasses\" is not an object"), done();
  }

  std::map<std::string, GlowArea> areas;
  const bj::value* av = r.field(root, "glowAreas");
  if (!av || !av->is_array()) return r.fail("\"glowAreas\" is not a list"), done();
  for (const auto& a : av->as_array()) {
    if (!a.is_object()) return r.fail("a glow area is not an object"), done();
    const bj::object& o = a.as_object();
    std::optional<GlowArea> g = readGlowArea(o, r);
    if (!g) return done();
    if (!r.error.empty()) return done();
    // When a name occurs twice, the later area replaces the earlier one.
    areas[g->name] = std::move(*g);
  }

  const bj::value* sv = r.field(root, "staticFloors");
  if (!sv || !sv->is_array()) return r.fail("\"staticFloors\" is not a list"), done();
  for (const auto& s : sv->as_array()) {
    if (!s.is_object()) return r.fail("a static floor entry is not an object"), done();
    const bj::object& o = s.as_object();
    const auto named = set->_moods.find(r.text(o, "mood"));
    if (named == set->_moods.end()) return r.fail("a static floor names no mood"), done();
    const MoodRef base = named->second;
    std::vector<GlowArea> floorAreas;
    if (auto it = o.find("areas"); it != o.end()) {
      if (!it->value().is_array()) return r.fail("static floor areas are not a list"), done();
      for (const auto& n : it->value().as_array()) {
        auto found = n.is_string() ? areas.find(std::string(n.as_string())) : areas.end();
        if (found == areas.end()) return r.fail("a static floor names no glow area"), done();
        floorAreas.push_back(found->second);
      }
    }
    // Optional: an absent key, or a value other than true, counts as not stripped. A stripped
    // entry ignores its areas below.
    const bool stripped = o.if_contains("stripped") && o.at("stripped").is_bool() && o.at("stripped").as_bool();
    const bj::value* floors = r.field(o, "floors");
    if (!floors || !floors->is_array()) return r.fail("static floors are not a list"), done();
    for (const auto& f : floors->as_array()) {
      if (!f.is_int64()) return r.fail("a static floor id is not an integer"), done();
      MoodRef mood = base;
      if (stripped) {
        // A copy per floor: its own (empty) glow lookup.
        mood = copyWith(base, [](BiomeLightMood& m) {
          // Only the mood's own glows and areas go. The copy still points to the decor map, so
          // glowLookup() finds the decor glows on such a floor.
          m.tileGlows.clear();
          m.glowAreas.clear();
          m._lookup.reset();
        });
      } else if (!floorAreas.empty()) {
        mood = withGlowAreas(base, floorAreas);
      }
      // A floor id listed more than once keeps its last mood.
      set->_byStaticFloor[f.as_int64()] = mood;
    }
  }

  // The decor glows: every biome mood's but Hallowmere's, then the extras.
  for (const std::string& id : set->_biomeOrder) {
    if (id == "hallowmere") continue;
    // On a shared gid the later biome in the list wins, and the extras below win over all of them.
    // The count is checked after merging, so it is a count of distinct gids.
    for (const auto& [gid, glow] : set->_moods[id]->tileGlows) (*set->_decor)[gid] = glow;
  }
  for (const auto& [gid, glow] : r.glows(r.field(root, "decorGlows"))) (*set->_decor)[gid] = glow;
  if (r.error.empty() && set->_decor->size() != kDecorGlowCount)
    r.fail(std::to_string(set->_decor->size()) + " decor glows, not " + std::to_string(kDecorGlowCount));
  return done();
}

// Builds the set once and returns the same one afterwards. Its biome list is empty, so
// BiomeGroundAmbient::ambientFor() gives null for any biome id and only the special tile sets keep
// a ground ambient.
std::shared_ptr<const BiomeLightMoods> BiomeLightMoods::fallback() {
  static const std::shared_ptr<const BiomeLightMoods> set = [] {
    auto s = std::make_shared<BiomeLightMoods>();
    auto m = std::make_shared<BiomeLightMood>();
    m->id = "surface";
    m->label = "Open sky";
    m->particle = MoodParticle::firefly;
    m->particleArgb = 0xFFB8D860;
    m->haloArgb = 0xFFFFD9A0;
    m->pulseArgb = 0xFF203050;
    m->sparkArgb = 0xFFFFB060;
    m->_decor = s->_decor;
    s->_moods[m->id] = m;
    s->_fallback = true;
    return s;
  }();
  return set;
}

namespace {
// The one slot that setShared() and shared() both use, created on first use. Emptying it makes the
// next shared() read the bundle again.
std::shared_ptr<const BiomeLightMoods>& sharedSlot() {
  static std::shared_ptr<const BiomeLightMoods> slot;
  return slot;
}
}  // namespace

void BiomeLightMoods::setShared(std::shared_ptr<const BiomeLightMoods> moods) { sharedSlot() = std::move(moods); }

std::shared_ptr<const BiomeLightMoods> BiomeLightMoods::shared(const std::function<void(const std::string&)>& log) {
  auto& slot = sharedSlot();
  if (slot) return slot;
  std::string error;
  try {
    auto& bundle = engine::AssetBundle::root();
    if (bundle.exists(kBundleKey)) slot = parse(bundle.readString(kBundleKey), &error);
    else error = "missing";
  } catch (const std::exception& e) {
    error = e.what();
  }
  // The fallback is stored in the slot like a good set, so a failed read is not repeated, the line
  // is logged once, and callers get a set rather than null.
  if (!slot) {
    slot = fallback();
    const std::string line = std::string("light moods: ") + kBundleKey + ": " + error + "; the fallback mood is used";
    if (log) log(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
  }
  return slot;
}

MoodRef BiomeLightMoods::byId(const std::string& id) const {
  auto it = _moods.find(id);
  if (it != _moods.end()) return it->second;
  // The fallback set (and any lookup of an unknown id) answers its surface.
  it = _moods.find("surface");
  // Null is possible only in a set without a surface mood; parse() refuses such a file and
  // fallback() adds that mood itself.
  return it != _moods.end() ? it->second : nullptr;
}

MoodRef BiomeLightMoods::forFloor(const MoodFloorQuery& q) const {
  if (_fallback) return byId("surface");
  if (q.nightReign) return byId("night_reign");
  if (q.underwater) return byId("underwater");
  // A class id that the table does not know is no answer: the search goes on to the biome, then
  // the static floor. The biome id is checked against the list for the same reason, as byId()
  // would turn an unknown one into surface.
  if (q.dungeonClassId)
    if (auto it = _dungeonClasses.find(*q.dungeonClassId); it != _dungeonClasses.end()) return byId(it->second);
  if (q.biomeId && std::find(_biomeOrder.begin(), _biomeOrder.end(), *q.biomeId) != _biomeOrder.end())
    return byId(*q.biomeId);
  if (auto it = _byStaticFloor.find(q.floorId); it != _byStaticFloor.end()) return it->second;
  return byId(q.underground ? "cavern" : "surface");
}

MoodRef BiomeLightMoods::withSoftLights(const MoodRef& mood) {
  // An already soft mood comes back as the same object, with its built lookup. Otherwise each call
  // makes a new object, and caches keyed by mood address, such as the one in
  // BiomeGroundAmbient::forArea(), treat it as a new mood.
  if (!mood || mood->soft) return mood;
  return copyWith(mood, [](BiomeLightMood& m) {
    m.soft = true;
    m._lookup.reset();
  });
}

MoodRef BiomeLightMoods::withGlowAreas(const MoodRef& mood, std::vector<GlowArea> areas) {
  if (!mood) return mood;
  return copyWith(mood, [&](BiomeLightMood& m) {
    // The new list replaces the mood's areas rather than adding to them. Without the reset below,
    // the copy would go on using a lookup built with the old areas.
    m.glowAreas = std::move(areas);
    m._lookup.reset();
  });
}

}  // namespace vorthune
