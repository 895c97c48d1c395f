/*
 * Reads a floor's zones document into a grid of small zone indexes plus its spawn nodes. Text is
 * parsed to JSON first, then both entry points share one reader, which throws when the root is not
 * an object. Numbers pass through one lenient conversion, so a bad field becomes 0 instead of
 * failing the load.
 */
#include "sim/monsters/spawn_zones.h"

#include <algorithm>
#include <boost/json.hpp>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace vorthune {

namespace {
// A number of the document as an integer: truncated, NaN as 0, held to a
// range no grid or index could exceed.
int64_t zoneInt(const boost::json::value* v) {
  if (!v) return 0;
  double d = 0;
  if (v->is_int64())
    d = double(v->as_int64());
  else if (v->is_uint64())
    d = double(v->as_uint64());
  else if (v->is_double())
    d = v->as_double();
  else
    return 0;
  if (!(d == d)) return 0;
  // The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined. 2.9 becomes 2 and 1e12 becomes 1000000000.
  return int64_t(std::clamp(std::trunc(d), -1e9, 1e9));
}
}  // namespace

int64_t SpawnZones::zoneAt(int64_t x, int64_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  const size_t i = size_t(x + y * width);
  // The list's length comes from the document and may fall short of width * height; tiles past its
  // end have no zone.
  return i < zones.size() ? zones[i] : -1;
}

SpawnZones::Zone SpawnZones::zoneOf(int64_t value) {
  return static_cast<Zone>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

SpawnZones parseSpawnZones(const boost::json::value& doc) {
  if (!doc.is_object()) throw std::runtime_error("zone file is not a JSON object");
  const auto& o = doc.as_object();
  SpawnZones z;
  z.width = std::max<int64_t>(0, zoneInt(o.if_contains("width")));
  z.height = std::max<int64_t>(0, zoneInt(o.if_contains("height")));
  if (const auto* zs = o.if_contains("zones"); zs && zs->is_array()) {
    z.zones.reserve(zs->as_array().size());
    // One entry is pushed for each element, even one that is not a number (it becomes 0), so later
    // entries keep their tile positions.
    for (const auto& v : zs->as_array()) z.zones.push_back(SpawnZones::zoneOf(zoneInt(&v)));
  }
  // Both sides are at most 1e9, so the product fits in 64 bits. Past the cap the list stays empty,
  // and zoneAt still answers -1 everywhere.
  if (z.zones.empty() && z.width >= 1 && z.height >= 1 && z.width * z.height <= 16'000'000)
    z.zones.assign(size_t(z.width * z.height), -1);
  z.spawnNodes = parseMapSpawnNodes(doc);
  return z;
}

SpawnZones parseSpawnZones(const std::string& text) {
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  if (ec) throw std::runtime_error("zone file is not a JSON object");
  return parseSpawnZones(doc);
}

}  // namespace vorthune
