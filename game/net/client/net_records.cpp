/*
 * Turns player poses into JSON and back, reads room members, and picks the name to keep for a
 * remote player. Reading a pose puts defaults in for missing keys and sets Omitted flags for some
 * of them, so that a receiver can tell a part not sent from a default value. The full pose is
 * built from the movement form, so both share one set of keys.
 */
#include "net/client/net_records.h"

#include <boost/json.hpp>

#include "sim/protocol/character_piece_catalog.h"
#include "core/codec/wire_error.h"
#include "core/codec/wire_text.h"
#include "core/codec/wire_values.h"

namespace vorthune {
namespace {

using codec::readInt;
using codec::readOptionalInt;
using codec::readOptionalString;
using codec::readReal;
using codec::readString;
using codec::readTrueFlag;

const boost::json::value* at(const boost::json::object& o, const char* key) { return o.if_contains(key); }
// A key holding null is present here, unlike in isNullOrAbsent; what an Omitted flag means depends
// on which of the two is asked.
bool absent(const boost::json::object& o, const char* key) { return !o.contains(key); }
bool isNullOrAbsent(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  return !v || v->is_null();
}

// A required key: absence is an error like a wrong kind.
const boost::json::value* required(const boost::json::object& o, const char* key) {
  // Null is refused as well, since the readers would turn it into their default without an error.
  if (isNullOrAbsent(o, key)) throw codec::WireError(key, "a value (required)");
  return at(o, key);
}

void putIf(boost::json::object& o, const char* key, const std::optional<std::string>& v) {
  if (v) o[key] = *v;
}
void putIf(boost::json::object& o, const char* key, const std::optional<int64_t>& v) {
  if (v) o[key] = *v;
}
// Zero and negative values are left out; the pose reader's default of 0 restores a zero, so an
// enhance level of 0 costs no key.
void putPositive(boost::json::object& o, const char* key, int64_t v) {
  if (v > 0) o[key] = v;
}
boost::json::value orNull(const std::optional<int64_t>& v) { return v ? boost::json::value(*v) : boost::json::value(nullptr); }

CharacterPieceAppearance defaultLookFor(int64_t spriteId) {
  return spriteId == 46 ? CharacterPieceCatalog::appearanceFor("lady") : CharacterPieceAppearance{};
}

}  // namespace

// ---- NetPose

boost::json::object NetPose::toJson() const {
  boost::json::object o = toMovementJson();
  boost::json::object full;
  // The full form's order: the movement keys with "name" second and
  // "appearance" after "spriteId", then "reputation" last.
  for (auto& [k, v] : o) {
    // The object keeps insertion order, so each extra key lands right behind the one just copied:
    // peerId, name, floorId and so on.
    full[k] = v;
    if (k == "peerId") full["name"] = name;
    if (k == "spriteId") full["appearance"] = appearance.toJson();
  }
  if (!reputationOmitted && reputation) full["reputation"] = std::string(playerReputationWire(*reputation));
  return full;
}

boost::json::object NetPose::toMovementJson() const {
  boost::json::object o;
  o["peerId"] = peerId;
  o["floorId"] = floorId;
  o["x"] = x;
  o["y"] = y;
  o["hp"] = hp;
  o["maxHp"] = maxHp;
  o["facingX"] = facingX;
  o["facingY"] = facingY;
  o["vx"] = vx;
  o["vy"] = vy;
  o["moving"] = moving;
  o["spriteId"] = spriteId;
  // Both ids are written even as null, so netPoseJsonIncludesWeaponLoadout holds for each pose
  // written here, and null says the hand is empty rather than unknown.
  o["weaponItemId"] = orNull(weaponItemId);
  o["secondaryWeaponItemId"] = orNull(secondaryWeaponItemId);
  putIf(o, "weaponAttackElement", weaponAttackElement);
  putIf(o, "secondaryWeaponAttackElement", secondaryWeaponAttackElement);
  putPositive(o, "weaponEnhanceLevel", weaponEnhanceLevel);
  putPositive(o, "secondaryWeaponEnhanceLevel", secondaryWeaponEnhanceLevel);
  putPositive(o, "weaponMaterialTier", weaponMaterialTier);
  putPositive(o, "secondaryWeaponMaterialTier", secondaryWeaponMaterialTier);
  putPositive(o, "headEnhanceLevel", headEnhanceLevel);
  putPositive(o, "bodyEnhanceLevel", bodyEnhanceLevel);
  putIf(o, "chestLayer", chestLayer);
  putIf(o, "armorLayers", armorLayers);
  putIf(o, "petItemId", petItemId);
  putIf(o, "wingsItemId", wingsItemId);
  o["uniqueArmorCarried"] = uniqueArmorCarried;
  putPositive(o, "uniqueEquippedCount", uniqueEquippedCount);
  o["lightRadius"] = lightRadius;
  o["greatLight"] = greatLight;
  o["nightDash"] = nightDash;
  o["stalk"] = stalk;
  // Left out when the level was never told: if written, the default of 1 would read back as a real
  // level.
  if (!levelOmitted) o["level"] = level;
  return o;
}

NetPose NetPose::fromJson(const boost::json::object& o) {
  NetPose p;
  p.peerId = readString(at(o, "peerId"), "", "peerId");
  p.nameOmitted = absent(o, "name");
  // A name of the wrong kind is passed over instead of failing the pose. It stays empty with
  // `nameOmitted` false, and retainRemotePlayerName treats that like no name sent.
  if (const boost::json::value* n = at(o, "name"); n && n->is_string())
    p.name = std::string(codec::trimWhiteSpace(std::string_view(n->as_string())));
  p.floorId = readInt(at(o, "floorId"), 0, "floorId");
  p.x = readReal(at(o, "x"), 0, "x");
  p.y = readReal(at(o, "y"), 0, "y");
  p.hp = readInt(at(o, "hp"), 0, "hp");
  p.maxHp = readInt(at(o, "maxHp"), 1, "maxHp");
  p.facingX = readInt(at(o, "facingX"), 0, "facingX");
  p.facingY = readInt(at(o, "facingY"), 0, "facingY");
  p.vx = readReal(at(o, "vx"), 0, "vx");
  p.vy = readReal(at(o, "vy"), 0, "vy");
  p.moving = readTrueFlag(at(o, "moving"));
  // Only 45 and 46 can come out: a sent 47 becomes 45. The fallback look below depends on this, so
  // the sprite has to be read before the appearance.
  p.spriteId = readInt(at(o, "spriteId"), 45, "spriteId") == 46 ? 46 : 45;
  // Null counts as omitted here, unlike for the name. The look filled in is then just the sprite's
  // default, not something the sender said.
  p.appearanceOmitted = isNullOrAbsent(o, "appearance");
  if (const boost::json::value* a = at(o, "appearance"); a && a->is_object())
    p.appearance = CharacterPieceAppearance::fromJson(a->as_object());
  else
    p.appearance = defaultLookFor(p.spriteId);
  // One weapon key is enough to count as a loadout. With only weaponItemId 7 sent, the secondary
  // id reads as none, which means an empty hand and not an unknown one.
  p.weaponLoadoutOmitted = !netPoseJsonIncludesWeaponLoadout(o);
  p.weaponItemId = readOptionalInt(at(o, "weaponItemId"), "weaponItemId");
  p.secondaryWeaponItemId = readOptionalInt(at(o, "secondaryWeaponItemId"), "secondaryWeaponItemId");
  p.weaponAttackElement = readOptionalString(at(o, "weaponAttackElement"), "weaponAttackElement");
  p.secondaryWeaponAttackElement = readOptionalString(at(o, "secondaryWeaponAttackElement"), "secondaryWeaponAttackElement");
  p.weaponEnhanceLevel = readInt(at(o, "weaponEnhanceLevel"), 0, "weaponEnhanceLevel");
  p.secondaryWeaponEnhanceLevel = readInt(at(o, "secondaryWeaponEnhanceLevel"), 0, "secondaryWeaponEnhanceLevel");
  p.weaponMaterialTier = readInt(at(o, "weaponMaterialTier"), 0, "weaponMaterialTier");
  p.secondaryWeaponMaterialTier = readInt(at(o, "secondaryWeaponMaterialTier"), 0, "secondaryWeaponMaterialTier");
  p.headEnhanceLevel = readInt(at(o, "headEnhanceLevel"), 0, "headEnhanceLevel");
  p.bodyEnhanceLevel = readInt(at(o, "bodyEnhanceLevel"), 0, "bodyEnhanceLevel");
  p.chestLayer = readOptionalString(at(o, "chestLayer"), "chestLayer");
  p.armorLayers = readOptionalString(at(o, "armorLayers"), "armorLayers");
  p.petItemId = readOptionalInt(at(o, "petItemId"), "petItemId");
  p.wingsItemId = readOptionalInt(at(o, "wingsItemId"), "wingsItemId");
  p.uniqueArmorCarriedOmitted = absent(o, "uniqueArmorCarried");
  p.uniqueArmorCarried = readTrueFlag(at(o, "uniqueArmorCarried"));
  p.uniqueEquippedCount = readInt(at(o, "uniqueEquippedCount"), 0, "uniqueEquippedCount");
  p.lightRadius = readReal(at(o, "lightRadius"), 4, "lightRadius");
  p.greatLight = readTrueFlag(at(o, "greatLight"));
  p.nightDashOmitted = absent(o, "nightDash");
  p.stalkOmitted = absent(o, "stalk");
  p.nightDash = readTrueFlag(at(o, "nightDash"));
  p.stalk = readTrueFlag(at(o, "stalk"));
  p.levelOmitted = absent(o, "level");
  p.level = readInt(at(o, "level"), 1, "level");
  p.reputationOmitted = absent(o, "reputation");
  if (!p.reputationOmitted) {
    const boost::json::value* r = at(o, "reputation");
    // `r` cannot be a null pointer, as the key was just found. A value that is not text goes on as
    // an empty string, so the outcome is left to playerReputationFromWire.
    p.reputation = playerReputationFromWire(r->is_string() ? std::string_view(r->as_string()) : std::string_view());
  }
  return p;
}

bool netPoseJsonIncludesWeaponLoadout(const boost::json::object& o) {
  return o.contains("weaponItemId") || o.contains("secondaryWeaponItemId");
}

// Both names are trimmed before they are compared, so one made of blanks counts as none. Sent
// Adventurer over a known Kestrel keeps Kestrel; sent Rook gives Rook; omitted with nothing known
// gives Adventurer.
std::string retainRemotePlayerName(const std::string& newName, bool nameOmitted, const std::optional<std::string>& current) {
  const std::string known = current ? std::string(codec::trimWhiteSpace(*current)) : "";
  const std::string sent(codec::trimWhiteSpace(newName));
  if (!nameOmitted && !sent.empty()) {
    if (sent == "Adventurer" && !known.empty() && known != "Adventurer") return known;
    return sent;
  }
  return known.empty() ? "Adventurer" : known;
}

// ---- NetPeerInfo

NetPeerInfo NetPeerInfo::fromJson(const boost::json::object& o) {
  NetPeerInfo p;
  // The id alone has no usable default; a missing name or role falls back to Adventurer or guest.
  p.peerId = readString(required(o, "peerId"), "", "peerId");
  p.name = readString(at(o, "name"), "Adventurer", "name");
  p.role = readString(at(o, "role"), "guest", "role");
  return p;
}

}  // namespace vorthune
