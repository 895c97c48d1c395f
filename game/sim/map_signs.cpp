/*
 * Turns the signs of a zone document into MapSign values and decides when a player reads one, by a
 * tap or by walking up to it. The walking path keeps a single key per caller, the last sign read:
 * lastSignKeyAfterStep first drops the key if the player has left that sign, then looks for
 * another sign beside the player, emits the notice and returns the key to store. The functions
 * hold no state of their own, so the caller must pass each returned key back on the next step, or
 * the same sign is read again.
 */
#include "sim/map_signs.h"

#include "sim/items/offer_altars.h"

#include <boost/json/value.hpp>
#include <charconv>

#include "core/json.h"
#include "imports/catalog_json.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

// The whole text must be one number: "12a", an empty part or an int64 overflow gives none, so a
// damaged key is not read as some other tile.
std::optional<int64_t> strictInt(std::string_view s) {
  int64_t v = 0;
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

SignReadNotice noticeFor(const std::string& actorId, const MapSign& s, std::string text) {
  return SignReadNotice{actorId, std::move(text), s.x, s.y, s.lore};
}

}  // namespace

std::optional<SignFacing> SignFacings::parse(std::string_view json) {
  if (json == "north") return SignFacing::north;
  if (json == "south") return SignFacing::south;
  if (json == "east") return SignFacing::east;
  if (json == "west") return SignFacing::west;
  return std::nullopt;
}

std::string MapSign::text() const {
  // Trimming serves only the blank test here; the message goes out with its spaces, and the
  // readers trim it themselves.
  if (!codec::trimWhiteSpace(message).empty()) return message;
  if (altarText) return *altarText;
  return {};
}

std::vector<MapSign> parseMapSigns(const bj::value& zone, const AltarSignLookup& altarAt) {
  std::vector<MapSign> out;
  const bj::array* list = json::getArray(zone, "signs");
  if (!list) return out;
  for (const auto& e : *list) {
    if (!e.is_object()) continue;
    const bj::value* xv = json::field(e, "x");
    const bj::value* yv = json::field(e, "y");
    if (!xv || !xv->is_number() || !yv || !yv->is_number()) continue;
    auto facingText = json::asString(json::field(e, "facing"));
    auto facing = facingText ? SignFacings::parse(*facingText) : std::nullopt;
    // A sign without a known facing is dropped whole, like one without numeric coordinates; the
    // words are matched in lower case only.
    if (!facing) continue;
    MapSign s;
    s.x = json::asInt(xv).value_or(0);
    s.y = json::asInt(yv).value_or(0);
    s.message = json::getString(e, "message");
    s.facing = *facing;
    if (auto lore = json::asString(json::field(e, "lore")); lore && !lore->empty()) s.lore = *lore;
    if (const bj::array* altar = json::getArray(e, "altar");
        altar && altar->size() == 2 && (*altar)[0].is_number() && (*altar)[1].is_number()) {
      const int64_t ax = json::asInt(&(*altar)[0]).value_or(0), ay = json::asInt(&(*altar)[1]).value_or(0);
      // A given lookup replaces the document's own altar recipes entirely: when it answers none,
      // there is no second try.
      s.altarText = altarAt ? altarAt(zone, ax, ay) : items::altarSignTextAt(zone, ax, ay);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// True only for the four tiles that share an edge with the sign. For a sign at (5,5), a player at
// (5,6) is beside it, while (6,6) and (5,5) itself are not. The sign's facing plays no part.
bool SignFacingRules::isPlayerAdjacent(int64_t signX, int64_t signY, int64_t playerX, int64_t playerY) {
  // Unsigned differences: signs far off in a hostile document cannot overflow.
  auto apart = [](int64_t a, int64_t b) {
    return a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                 : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
  };
  return (signX == playerX && apart(signY, playerY) == 1) || (signY == playerY && apart(signX, playerX) == 1);
}

std::string SignAuthority::signKey(int64_t floorId, int64_t x, int64_t y) {
  return std::to_string(floorId) + ":" + std::to_string(x) + ":" + std::to_string(y);
}

std::optional<SignReadNotice> SignAuthority::readOnTap(const std::string& actorId, int64_t tappedX, int64_t tappedY,
                                                       const std::vector<MapSign>& signs, int64_t actorX,
                                                       int64_t actorY) {
  // The first sign on the tapped tile decides: if it is blank or out of reach, a second sign on
  // the same tile is not tried.
  for (const auto& s : signs) {
    if (s.x != tappedX || s.y != tappedY) continue;
    std::string text = std::string(codec::trimWhiteSpace(s.text()));
    if (text.empty() || !SignFacingRules::isPlayerAdjacent(s.x, s.y, actorX, actorY)) return std::nullopt;
    return noticeFor(actorId, s, std::move(text));
  }
  return std::nullopt;
}

// Keeps the key while the player still stands beside the sign it names and clears it otherwise,
// which is what lets the sign be read again on return. A key that does not parse, or whose sign is
// gone from the list, is cleared too.
std::optional<std::string> SignAuthority::refreshLastSignKey(int64_t floorId, const std::optional<std::string>& lastKey,
                                                             const std::vector<MapSign>& signs, int64_t actorX,
                                                             int64_t actorY) {
  if (!lastKey) return std::nullopt;
  std::string_view k = *lastKey;
  const auto a = k.find(':');
  const auto b = a == std::string_view::npos ? a : k.find(':', a + 1);
  // Exactly two colons are required: "3:10:4" splits into floor 3, x 10 and y 4, while "3:10" and
  // "3:10:4:1" are refused.
  if (b == std::string_view::npos || k.find(':', b + 1) != std::string_view::npos) return std::nullopt;
  auto f = strictInt(k.substr(0, a));
  auto x = strictInt(k.substr(a + 1, b - a - 1));
  auto y = strictInt(k.substr(b + 1));
  if (!f || !x || !y) return std::nullopt;
  // A key of another floor is kept as it is; it cannot equal a key of this floor, so it holds back
  // no sign here.
  if (*f != floorId) return lastKey;
  for (const auto& s : signs) {
    if (s.x != *x || s.y != *y) continue;
    if (SignFacingRules::isPlayerAdjacent(s.x, s.y, actorX, actorY)) return lastKey;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<SignReadNotice> SignAuthority::readIfApproaching(const std::string& actorId, int64_t floorId,
                                                               const std::optional<std::string>& lastKey,
                                                               const std::vector<MapSign>& signs, int64_t actorX,
                                                               int64_t actorY) {
  for (const auto& s : signs) {
    std::string text = std::string(codec::trimWhiteSpace(s.text()));
    if (text.empty() || !SignFacingRules::isPlayerAdjacent(s.x, s.y, actorX, actorY)) continue;
    // Skipping instead of returning lets a second sign beside the player be read while the first
    // one is still remembered.
    if (lastKey && *lastKey == signKey(floorId, s.x, s.y)) continue;
    return noticeFor(actorId, s, std::move(text));
  }
  return std::nullopt;
}

std::optional<std::string> SignAuthority::lastSignKeyAfterStep(const std::string& actorId, int64_t floorId,
                                                               const std::optional<std::string>& lastKey,
                                                               WorldOutcomes& events, const std::vector<MapSign>& signs,
                                                               int64_t actorX, int64_t actorY) {
  // The refresh must come before the read: with the stale key, a sign just returned to would still
  // count as read.
  auto key = refreshLastSignKey(floorId, lastKey, signs, actorX, actorY);
  auto read = readIfApproaching(actorId, floorId, key, signs, actorX, actorY);
  if (!read) return key;
  std::string next = signKey(floorId, read->signX, read->signY);
  events.emplace_back(std::move(*read));
  return next;
}

}  // namespace vorthune
