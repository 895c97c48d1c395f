#include "sim/protocol/event_records.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/codec/wire_values.h"

namespace vorthune {

boost::json::object CharacterPieceAppearance::toJson() const {
  boost::json::object o;
  o["bodyId"] = bodyId;
  o["faceId"] = faceId;
  o["hairId"] = hairId;
  o["colorFormat"] = "rgb24";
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
  a.bodyId = codec::readString(o.if_contains("bodyId"), a.bodyId, "bodyId");
  a.faceId = codec::readString(o.if_contains("faceId"), a.faceId, "faceId");
  a.hairId = codec::readString(o.if_contains("hairId"), a.hairId, "hairId");
  a.hairColor = codec::readColour(o.if_contains("hairColor"));
  a.skinColor = codec::readColour(o.if_contains("skinColor"));
  a.decalColor = codec::readColour(o.if_contains("decalColor"));
  a.robeColor = codec::readColour(o.if_contains("robeColor"));
  a.eyeColor = codec::readColour(o.if_contains("eyeColor"));
  a.shoeColor = codec::readColour(o.if_contains("shoeColor"));
  a.hairStyle = resolveStyle(o.if_contains("hairStyle"));
  a.faceStyle = resolveStyle(o.if_contains("faceStyle"));
  return a;
}

boost::json::value CharacterPieceAppearance::toWire() const { return toJson(); }

std::optional<CharacterPieceAppearance> CharacterPieceAppearance::fromWire(const boost::json::value* v) {
  if (!v || !v->is_object()) return std::nullopt;
  return fromJson(v->get_object());
}

int64_t CharacterPieceAppearance::resolveStyle(const boost::json::value* v) { return codec::readLookStyle(v); }

int64_t CharacterPieceAppearance::spriteId() const {
  static constexpr std::string_view kFemaleBodies[] = {
      "lady",          "female_vampire",         "female_warrior",            "elf_outfit",
      "red_mage_outfit", "female_vampire_outfit", "female_lamplit_outfit",     "female_dragonsworn_outfit",
      "female_archmage_outfit", "female_hollow_grin_outfit", "fairy", "hallow_ysolde", "hallow_ysolde_hollow"};
  for (std::string_view id : kFemaleBodies)
    if (bodyId == id) return 46;
  return 45;
}

CharacterPieceAppearance CharacterPieceAppearance::withLookOf(const CharacterPieceAppearance& other) const {
  CharacterPieceAppearance look = other;
  look.bodyId = bodyId;
  look.faceId = faceId;
  look.hairId = hairId;
  return look;
}

}  // namespace vorthune
