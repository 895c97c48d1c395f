/*
 * Keeps the touch controls' offsets as a value that is read from JSON, edited by copy and written
 * back. The stored map holds only known keys with finite, non-zero offsets: the constructor
 * filters whatever fromJson collects, and withOffset applies the same limits to an edit.
 */
#include "components/ui/settings/hud_layout_offsets.h"

#include <boost/json.hpp>
#include <cmath>

namespace vorthune {

HudLayoutOffsets::HudLayoutOffsets(std::map<std::string, HudOffset> offsets) {
  for (auto& [key, offset] : offsets) {
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    // One zero axis is fine: {0, 12} is kept. {0, 0} is dropped because of() answers zero for a
    // missing key anyway.
    if (known && std::isfinite(offset.dx) && std::isfinite(offset.dy) && !(offset.dx == 0 && offset.dy == 0)) {
      _offsets.emplace(key, offset);
    }
  }
}

HudLayoutOffsets HudLayoutOffsets::fromJson(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  boost::system::error_code ec;
  // With an error code, malformed text is reported in ec instead of being thrown.
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return {};
  std::map<std::string, HudOffset> out;
  for (const char* key : kKeys) {
    const boost::json::value* v = doc.get_object().if_contains(key);
    // A bad entry is skipped alone, so the other controls keep their offsets.
    if (!v || !v->is_array() || v->get_array().size() != 2) continue;
    const auto& a = v->get_array();
    if (!a[0].is_number() || !a[1].is_number()) continue;
    out[key] = HudOffset{a[0].to_number<double>(), a[1].to_number<double>()};
  }
  return HudLayoutOffsets(std::move(out));
}

HudOffset HudLayoutOffsets::of(HudControl control, bool portrait) const {
  auto it = _offsets.find(keyFor(control, portrait));
  return it == _offsets.end() ? HudOffset{} : it->second;
}

HudLayoutOffsets HudLayoutOffsets::withOffset(HudControl control, HudOffset offset, bool portrait) const {
  HudLayoutOffsets out = *this;
  const std::string key = keyFor(control, portrait);
  // Zero erases the entry; a NaN or infinite offset matches neither branch and leaves the old one
  // in place.
  if (offset.dx == 0 && offset.dy == 0)
    out._offsets.erase(key);
  else if (std::isfinite(offset.dx) && std::isfinite(offset.dy))
    out._offsets[key] = offset;
  return out;
}

HudLayoutOffsets HudLayoutOffsets::resetOrientation(bool portrait) const {
  return withOffset(HudControl::walk, {}, portrait).withOffset(HudControl::actions, {}, portrait);
}

std::string HudLayoutOffsets::toJson() const {
  boost::json::object o;
  for (const auto& [key, offset] : _offsets) o[key] = boost::json::array{offset.dx, offset.dy};
  return boost::json::serialize(o);
}

}  // namespace vorthune
