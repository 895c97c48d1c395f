/*
 * Turns a character's look into JSON and back. Strict reading is done by fromJson, which can
 * throw; fromJsonOrDefault wraps it for outside data and falls back to the default look, and
 * fromWire adds a kind check for the event codec. Colours pass through one helper that reads them
 * either as RGB or as legacy palette indices.
 */
#include "sim/protocol/event_records.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>

#include "core/codec/wire_error.h"
#include "core/world_sim_log.h"
#include "core/codec/wire_values.h"
#include "sim/protocol/character_piece_catalog.h"

namespace vorthune {

boost::json::object CharacterPieceAppearance::toJson() const {
  boost::json::object o;
  o["bodyId"] = bodyId;
  o["faceId"] = faceId;
  o["hairId"] = hairId;
  // Written every time, because without this tag fromJson takes the first four colours for palette
  // indices. A hair colour of 300 would then be out of range and come back unset.
  o["colorFormat"] = "rgb24";
  // An unset colour leaves its key out, and the reader turns a missing key back into unset.
  auto colour = [&](const char* key, const std::optional<int64_t>& c) {
    if (c) o[key] = *c;
  };
  colour("hairColor", hairColor);
  colour("skinColor", skinColor);
  colour("decalColor", decalColor);
  colour("robeColor", robeColor);
  colour("eyeColor", eyeColor);
  colour("shoeColor", shoeColor);
  if (hairStyle != 0) o["hairStyle"] = hairStyle;
  if (faceStyle != 0) o["faceStyle"] = faceStyle;
  return o;
}

CharacterPieceAppearance CharacterPieceAppearance::fromJson(const boost::json::object& o) {
  CharacterPieceAppearance a;
  if (o.empty()) return a;
  auto id = [&](const char* key) {
    const boost::json::value* v = o.if_contains(key);
    // A missing or null id goes on to the catalogue as "no id"; a number, list or map stops the
    // whole read.
    if (v && !v->is_null() && !v->is_string()) throw codec::WireError(key, "a string");
    return CharacterPieceCatalog::resolveId(v && v->is_string() ? std::optional<std::string_view>(v->get_string())
                                                                : std::nullopt);
  };
  a.bodyId = id("bodyId");
  a.faceId = id("faceId");
  a.hairId = id("hairId");
  const boost::json::value* format = o.if_contains("colorFormat");
  const bool rgb = format && format->is_string() && format->get_string() == "rgb24";
  a.hairColor = _colorFromJson(o.if_contains("hairColor"), rgb);
  a.skinColor = _colorFromJson(o.if_contains("skinColor"), rgb);
  a.decalColor = _colorFromJson(o.if_contains("decalColor"), rgb);
  a.robeColor = _colorFromJson(o.if_contains("robeColor"), rgb);
  // Eyes and shoes came after the palette: always RGB.
  a.eyeColor = _colorFromJson(o.if_contains("eyeColor"), true);
  a.shoeColor = _colorFromJson(o.if_contains("shoeColor"), true);
  a.hairStyle = resolveStyle(o.if_contains("hairStyle"));
  a.faceStyle = resolveStyle(o.if_contains("faceStyle"));
  return a;
}

CharacterPieceAppearance CharacterPieceAppearance::fromJsonOrDefault(const boost::json::value* v,
                                                                     std::string_view where) {
  if (!v || v->is_null()) return {};
  // Through the decision log, one line, so a host's sink and the tests see it.
  if (!v->is_object()) {
    WorldSimLog::warn("appearance: " + std::string(where) + " holds no look object; the default look is used");
    return {};
  }
  // One bad field discards the whole look, so the caller never gets a half-read one.
  try {
    return fromJson(v->get_object());
  } catch (const std::exception& e) {
    WorldSimLog::warn("appearance: unreadable look in " + std::string(where) + " (" + e.what() +
                      "); the default look is used");
    return {};
  }
}

std::optional<int64_t> CharacterPieceAppearance::_colorFromJson(const boost::json::value* v, bool rgb) {
  if (!v || !v->is_number()) return std::nullopt;
  if (!rgb) {
    const auto idx = codec::readColour(v);  // whole numbers only
    if (!idx) return std::nullopt;
    return _legacyPaletteRgb(*idx);
  }
  return codec::readColour(v);
}

std::optional<int64_t> CharacterPieceAppearance::_legacyPaletteRgb(int64_t index) {
  // Bounds the index before the palette lookup: 0 and 255 pass, while -1 and 256 give no colour.
  if (index < 0 || index > 255) return std::nullopt;
  return OutfitColorPalette::rgbAt(index);
}

boost::json::value CharacterPieceAppearance::toWire() const { return toJson(); }

std::optional<CharacterPieceAppearance> CharacterPieceAppearance::fromWire(const boost::json::value* v) {
  // Missing or non-object input gives none here, before the fallback can apply. A map that fails
  // to read still gives the default look, not none.
  if (!v || !v->is_object()) return std::nullopt;
  return fromJsonOrDefault(v, "an event");
}

int64_t CharacterPieceAppearance::resolveStyle(const boost::json::value* v) { return codec::readLookStyle(v); }

}  // namespace vorthune
