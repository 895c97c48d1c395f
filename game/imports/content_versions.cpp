/*
 * Turns JSON numbers into version integers and keeps the versions of the loaded catalogues in
 * static storage. One strict parser does the checking; the version set and the catalogue reader
 * both go through it and turn its empty result into 0.
 */
#include "imports/content_versions.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

namespace vorthune {

std::optional<int64_t> ClientSimVersion::tryParse(const boost::json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_int64()) {
    const int64_t v = value->get_int64();
    return v >= 0 ? std::optional<int64_t>(v) : std::nullopt;
  }
  if (value->is_uint64()) {
    const uint64_t v = value->get_uint64();
    return v <= uint64_t(INT64_MAX) ? std::optional<int64_t>(int64_t(v)) : std::nullopt;
  }
  if (value->is_double()) {
    // The range tests come before the cast because casting NaN or an out-of-range double to
    // int64_t is undefined. 3.0 passes and gives 3; 3.5 differs from its rounded value 4 and gives
    // nothing.
    const double d = value->get_double();
    // 9.2e18 bounds the conversion; versions never come near it.
    if (!std::isfinite(d) || d < 0 || d != std::round(d) || d >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

boost::json::object ContentVersionSet::toJson() const {
  return {{"spells", spells}, {"items", items}, {"monsters", monsters}, {"maps", maps}};
}

ContentVersionSet ContentVersionSet::fromJson(const boost::json::value& value) {
  ContentVersionSet s;
  const auto* o = value.if_object();
  if (!o) return s;
  // An absent key reaches tryParse as a null pointer, so it ends as 0 just like a malformed value.
  auto at = [&](const char* key) { return ClientSimVersion::tryParse(o->if_contains(key)).value_or(0); };
  s.spells = at("spells");
  s.items = at("items");
  s.monsters = at("monsters");
  s.maps = at("maps");
  return s;
}

ContentVersionSet LoadedContentVersions::snapshot() {
  return {.spells = _spells, .items = std::max(_items, _armorItems), .monsters = _monsters, .maps = _maps};
}

int64_t LoadedContentVersions::read(const boost::json::value& doc) {
  const auto* o = doc.if_object();
  if (!o) return 0;
  return ClientSimVersion::tryParse(o->if_contains("configVersion")).value_or(0);
}

}  // namespace vorthune
