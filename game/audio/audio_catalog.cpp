/*
 * Turns the catalogue's JSON text into process-wide tables and answers which tracks, beds and
 * places fit the player's situation. A load empties the tables, then reads the places and the
 * category lists. The pool and ambience questions build a list of wanted contexts in order of
 * preference and stop at the first one that some entry carries. Entries are immutable and shared,
 * so one that is still playing outlives a reload, whereas a pointer to a place does not. The
 * hunting-ground locator is apart from the tables and keeps only its current ground.
 */
#include "audio/audio_catalog.h"

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "audio/audio_log.h"

namespace vorthune {
namespace bj = boost::json;

namespace {

struct Tables {
  // Indexed by the numeric value of AudioCategory, so a new category needs a larger array, a name
  // in categoryName and a place in the load's list.
  std::array<std::vector<AudioEntryPtr>, 4> entries;
  std::vector<MusicPlace> places;
};
Tables& tables() {
  static Tables t;
  return t;
}

// These words must match the ones MusicContext::parse accepts, so that text() can be read back.
// They also form the keys of ambience zones.
const char* kindWord(MusicContext::Kind k) {
  switch (k) {
    case MusicContext::Kind::screen: return "screen";
    case MusicContext::Kind::floor: return "floor";
    case MusicContext::Kind::ground: return "ground";
    case MusicContext::Kind::place: return "place";
    case MusicContext::Kind::instance: return "instance";
    case MusicContext::Kind::boss: return "boss";
  }
  return "";
}

// The names double as the keys of the lists in the JSON root.
const char* categoryName(AudioCategory c) {
  switch (c) {
    case AudioCategory::music: return "music";
    case AudioCategory::sfx: return "sfx";
    case AudioCategory::voice: return "voice";
    case AudioCategory::ambience: return "ambience";
  }
  return "";
}

// Accepts an optional sign and decimal digits only: "+12" gives 12, while "", "-", "1.5" and a
// number beyond 64 bits give none.
std::optional<int64_t> parseInteger(std::string_view v) {
  size_t i = 0;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) i = 1;
  if (i == v.size()) return std::nullopt;
  for (size_t k = i; k < v.size(); ++k)
    if (v[k] < '0' || v[k] > '9') return std::nullopt;
  int64_t out = 0;
  // from_chars reads a minus but rejects a plus, so the plus is cut off first.
  std::string_view digits = v.substr(v[0] == '+' ? 1 : 0);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return out;
}

std::optional<int64_t> wholeNumber(const bj::value* v) {
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  // The parser gives an unsigned value for integers above the signed range; those are refused here
  // instead of wrapping to a negative number.
  if (v->is_uint64() && v->as_uint64() <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(v->as_uint64());
  return std::nullopt;  // a fraction, a string or anything else
}

[[noreturn]] void wrongType(const char* key, const char* want) {
  throw std::invalid_argument(std::string("audio entry \"") + key + "\" must be " + want);
}

// A catalogue file is a bundle key: nothing absolute and no step up.
bool insideBundle(std::string_view file) {
  // An entry without a file passes, so a missing "file" does not drop it.
  if (file.empty()) return true;
  if (file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':')) return false;
  size_t start = 0;
  // Compares whole path segments, split at either slash: "a/../b" is refused and "a..b" is
  // accepted. The bound includes size() so that an empty segment after a trailing slash is still a
  // valid substr.
  while (start <= file.size()) {
    size_t end = file.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = file.size();
    if (file.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Keeps the catalogue's order, which makes the first match meaningful to musicFor.
std::vector<AudioEntryPtr> withContext(AudioCategory c, const MusicContext& ctx) {
  std::vector<AudioEntryPtr> out;
  for (const auto& e : tables().entries[static_cast<size_t>(c)])
    if (e->hasContext(ctx)) out.push_back(e);
  return out;
}

}  // namespace

std::optional<MusicContext> MusicContext::parse(std::string_view text) {
  // Splits at the first colon only, so "place:a:b" is the place "a:b". An empty word or an empty
  // value is no context.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  std::string_view word = text.substr(0, colon);
  std::string value(text.substr(colon + 1));
  if (word == "screen") return screen(value);
  if (word == "ground") return ground(value);
  if (word == "place") return place(value);
  if (word == "instance") return instance(value);
  if (word == "boss") return boss(value);
  if (word == "floor") {
    // Goes through a number so that "floor:012" and "floor:+12" both become "12", the form that
    // MusicContext::floor builds. Kept as text they would never compare equal to the player's
    // floor.
    auto n = parseInteger(value);
    if (!n) return std::nullopt;
    return floor(*n);
  }
  return std::nullopt;
}

std::string MusicContext::text() const { return std::string(kindWord(kind)) + ":" + value; }

bool AudioEntry::hasContext(const MusicContext& c) const {
  return std::find(contexts.begin(), contexts.end(), c) != contexts.end();
}

AudioEntry AudioEntry::fromJson(AudioCategory category, const bj::object& o) {
  AudioEntry e;
  e.category = category;
  // An absent key leaves the default in place; a present one of another type throws.
  auto str = [&](const char* key, std::string& out) {
    const bj::value* v = o.if_contains(key);
    if (!v) return;
    if (!v->is_string()) wrongType(key, "a string");
    out = std::string(v->as_string());
  };
  str("id", e.id);
  str("file", e.file);
  if (const bj::value* v = o.if_contains("volume")) {
    if (!v->is_number()) wrongType("volume", "a number");
    e.volume = v->to_number<double>();
  }
  // The two flags are lenient where the other fields throw: a value that is not a bool reads as
  // false.
  if (const bj::value* v = o.if_contains("loop")) e.loop = v->is_bool() && v->as_bool();
  if (const bj::value* v = o.if_contains("preload")) e.preload = v->is_bool() && v->as_bool();
  if (const bj::value* v = o.if_contains("contexts")) {
    if (!v->is_array()) wrongType("contexts", "an array of strings");
    for (const bj::value& c : v->as_array()) {
      if (!c.is_string()) continue;
      // The raw text is kept even when it does not parse, so contextTexts can be longer than
      // contexts and the two must not be matched by index.
      e.contextTexts.emplace_back(c.as_string());
      if (auto parsed = MusicContext::parse(c.as_string())) e.contexts.push_back(std::move(*parsed));
    }
  }
  if (const bj::value* v = o.if_contains("npcId")) {
    if (!v->is_string()) wrongType("npcId", "a string");
    e.npcId = std::string(v->as_string());
  }
  if (const bj::value* v = o.if_contains("durationMs")) {
    if (!v->is_number()) wrongType("durationMs", "a number");
    double d = v->to_number<double>();
    // The bound keeps the cast below within the range of int64_t, where a larger double would be
    // undefined behaviour. A fraction is cut, so 1499.9 becomes 1499.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15) wrongType("durationMs", "a finite number");
    e.durationMs = static_cast<int64_t>(std::trunc(d));
  }
  return e;
}

// Entries are shared as const, so another loop setting needs a copy; the catalogue's own entry
// stays as it was.
std::shared_ptr<const AudioEntry> AudioEntry::withLoop(bool l) const {
  auto copy = std::make_shared<AudioEntry>(*this);
  copy->loop = l;
  return copy;
}

// All or nothing: without a non-empty name and five whole numbers the place is dropped without an
// error. A coordinate written as 12.0 is a fraction to the parser and drops it too.
std::optional<MusicPlace> MusicPlace::fromJson(const bj::object& o) {
  const bj::value* name = o.if_contains("name");
  if (!name || !name->is_string() || name->as_string().empty()) return std::nullopt;
  auto f = wholeNumber(o.if_contains("floor"));
  auto x0 = wholeNumber(o.if_contains("x0"));
  auto y0 = wholeNumber(o.if_contains("y0"));
  auto x1 = wholeNumber(o.if_contains("x1"));
  auto y1 = wholeNumber(o.if_contains("y1"));
  if (!f || !x0 || !y0 || !x1 || !y1) return std::nullopt;
  return MusicPlace{std::string(name->as_string()), *f, *x0, *y0, *x1, *y1};
}

void AudioCatalog::clear() { tables() = Tables{}; }

void AudioCatalog::loadFromJsonString(std::string_view text) {
  // The old tables go before the parse, so text that is not JSON throws with the catalogue already
  // empty, and a root that is not an object leaves it empty without an error.
  clear();
  bj::value doc = bj::parse(text);
  if (!doc.is_object()) return;
  const bj::object& root = doc.as_object();
  Tables& t = tables();
  if (const bj::value* places = root.if_contains("places"); places && !places->is_null()) {
    if (!places->is_array()) throw std::invalid_argument("audio \"places\" must be an array");
    for (const bj::value& p : places->as_array()) {
      if (!p.is_object()) continue;
      if (auto place = MusicPlace::fromJson(p.as_object())) t.places.push_back(std::move(*place));
    }
  }
  for (AudioCategory c : {AudioCategory::music, AudioCategory::sfx, AudioCategory::voice, AudioCategory::ambience}) {
    const bj::value* list = root.if_contains(categoryName(c));
    // A category that is missing or not an array is skipped quietly, unlike "places" above.
    if (!list || !list->is_array()) continue;
    auto& out = t.entries[static_cast<size_t>(c)];
    for (const bj::value& v : list->as_array()) {
      if (!v.is_object()) continue;
      // A field of the wrong type throws out of the whole load. If an effect has a bad volume, the
      // music and the earlier effects stay, while voices and ambience remain empty.
      AudioEntry e = AudioEntry::fromJson(c, v.as_object());
      if (e.id.empty()) continue;
      if (!insideBundle(e.file)) {
        AudioLog::line("Audio: dropped " + std::string(categoryName(c)) + " \"" + e.id + "\": its file \"" + e.file +
                       "\" lies outside the bundle");
        continue;
      }
      auto ptr = std::make_shared<const AudioEntry>(std::move(e));
      // The last entry with an id wins but takes over the earlier one's position, so an override
      // does not change which track comes first in a pool.
      auto same = std::find_if(out.begin(), out.end(), [&](const AudioEntryPtr& x) { return x->id == ptr->id; });
      if (same != out.end()) *same = std::move(ptr);
      else out.push_back(std::move(ptr));
    }
  }
}

const std::vector<AudioEntryPtr>& AudioCatalog::entries(AudioCategory c) { return tables().entries[static_cast<size_t>(c)]; }

AudioEntryPtr AudioCatalog::music(std::string_view id) {
  for (const auto& e : entries(AudioCategory::music))
    if (e->id == id) return e;
  return nullptr;
}

AudioEntryPtr AudioCatalog::musicFor() {
  // A given screen overrides all the other arguments, so the floor 0 here is never looked up.
  auto pool = musicPoolFor(std::nullopt, std::nullopt, 0, std::nullopt, false, std::nullopt, "welcome");
  return pool.empty() ? nullptr : pool.front();
}

// Returns all tracks of the first context that has any, never a mix of two contexts. For boss 7
// with land "north" on floor 12 it tries boss:7, boss:north, boss:any, then the place and ground
// if given, and floor:12. An empty result means that nothing matched.
std::vector<AudioEntryPtr> AudioCatalog::musicPoolFor(std::optional<int64_t> bossId, std::optional<std::string> bossLand,
                                                      int64_t floorId, std::optional<std::string> ground,
                                                      bool isInstance, std::optional<std::string> place,
                                                      std::optional<std::string> screen) {
  std::vector<MusicContext> wanted;
  if (screen) {
    wanted.push_back(MusicContext::screen(*screen));
  } else {
    if (bossId) {
      wanted.push_back(MusicContext::boss(std::to_string(*bossId)));
      if (bossLand) wanted.push_back(MusicContext::boss(*bossLand));
      wanted.push_back(MusicContext::boss("any"));
    }
    if (place) wanted.push_back(MusicContext::place(*place));
    if (ground) wanted.push_back(MusicContext::ground(*ground));
    wanted.push_back(MusicContext::floor(floorId));
    // Comes after the floor, so an instance whose floor has its own tracks uses those.
    if (isInstance) wanted.push_back(MusicContext::instance("any"));
  }
  for (const auto& ctx : wanted) {
    auto pool = withContext(AudioCategory::music, ctx);
    if (!pool.empty()) return pool;
  }
  return {};
}

std::optional<AmbienceZone> AudioCatalog::ambienceFor(int64_t floorId, std::optional<std::string> ground,
                                                      bool isInstance, std::optional<std::string> place) {
  std::vector<MusicContext> wanted;
  if (place) wanted.push_back(MusicContext::place(*place));
  if (ground) wanted.push_back(MusicContext::ground(*ground));
  wanted.push_back(MusicContext::floor(floorId));
  if (isInstance) wanted.push_back(MusicContext::instance("any"));
  for (const auto& ctx : wanted) {
    auto beds = withContext(AudioCategory::ambience, ctx);
    if (beds.empty()) continue;
    // Sorts the local copy by id, so a zone lists its beds in the same order wherever they stand
    // in the file.
    std::sort(beds.begin(), beds.end(), [](const AudioEntryPtr& a, const AudioEntryPtr& b) { return a->id < b->id; });
    // The key names the context that matched, not the position: two floors that both fall back to
    // instance:any share one key.
    return AmbienceZone{ctx.text(), std::move(beds)};
  }
  return std::nullopt;
}

// Where places overlap, the first in the file wins. The pointer leads into the tables and is
// invalid after the next load or clear.
const MusicPlace* AudioCatalog::placeAt(int64_t floorId, int64_t x, int64_t y) {
  for (const auto& p : tables().places)
    if (p.contains(floorId, x, y)) return &p;
  return nullptr;
}

bool AudioCatalog::isBossTrack(const AudioEntry& e) {
  return std::any_of(e.contexts.begin(), e.contexts.end(),
                     [](const MusicContext& c) { return c.kind == MusicContext::Kind::boss; });
}

// Two radii keep the answer from flickering at a border: a ground is entered within 22 and held up
// to 30. At distance 25 a player who was inside stays inside, and one who was not stays out. The
// result points to the locator's own copy, so it does not depend on the caller's vector, but the
// next update or reset can change it.
const HuntingGround* HuntingGroundLocator::update(int64_t floorId, const std::vector<HuntingGround>& grounds, int64_t x,
                                                  int64_t y) {
  auto dist = [&](const HuntingGround& g) { return std::hypot(double(g.x - x), double(g.y - y)); };
  const HuntingGround* nearest = nullptr;
  double nearestD = 0;
  for (const auto& g : grounds) {
    if (g.floor != floorId) continue;
    double d = dist(g);
    // The strict comparison gives a tie to the ground listed first.
    if (!nearest || d < nearestD) {
      nearest = &g;
      nearestD = d;
    }
  }
  if (_current && _current->floor == floorId && dist(*_current) <= keepRadius) {
    // A held ground yields only to a different one that is both within the enter radius and
    // strictly nearer. With the current ground at 25, another at 20 takes over, while one at 24
    // does not, being outside 22.
    bool keep = !nearest || nearest->name == _current->name || nearestD > enterRadius;
    if (!keep && nearestD < dist(*_current)) _current = *nearest;
    return &*_current;
  }
  // Reached with no ground, on another floor or beyond the keep radius, so only the enter radius
  // counts here.
  if (nearest && nearestD <= enterRadius) _current = *nearest;
  else _current.reset();
  return _current ? &*_current : nullptr;
}

}  // namespace vorthune
