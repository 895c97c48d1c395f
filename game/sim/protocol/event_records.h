#pragma once
// Records of neighbouring rule sets that events carry: a character's look and
// a monster's disposition.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

// A player's look: piece sets, optional 24-bit region colours, style numbers.
struct CharacterPieceAppearance {
  std::string bodyId = "warrior";
  std::string faceId = "warrior";
  std::string hairId = "warrior";
  std::optional<int64_t> hairColor;
  std::optional<int64_t> skinColor;
  std::optional<int64_t> decalColor;
  std::optional<int64_t> robeColor;
  std::optional<int64_t> eyeColor;
  std::optional<int64_t> shoeColor;
  int64_t hairStyle = 0;
  int64_t faceStyle = 0;
  bool operator==(const CharacterPieceAppearance&) const = default;

  boost::json::object toJson() const;
  // An empty map gives the default look; piece ids of another kind fail.
  static CharacterPieceAppearance fromJson(const boost::json::object& o);
  // A whole number 0..15, else 0.
  static int64_t resolveStyle(const boost::json::value* v);
  // The creature sprite of the look, 46 (the female body) or 45; only the body decides.
  int64_t spriteId() const;
  // This look's pieces with the other's six colours and both styles.
  CharacterPieceAppearance withLookOf(const CharacterPieceAppearance& other) const;
  // The event codec's view: a map is a look, anything else none.
  boost::json::value toWire() const;
  static std::optional<CharacterPieceAppearance> fromWire(const boost::json::value* v);
};

// Who owns a monster and whom one talks to through it.
struct MonsterDisposition {
  std::optional<std::string> ownerActorId;
  std::optional<std::string> summonId;
  std::optional<std::string> talkNpcId;
  bool operator==(const MonsterDisposition&) const = default;
  MonsterDisposition withTalkNpcId(std::string id) const {
    MonsterDisposition d = *this;
    d.talkNpcId = std::move(id);
    return d;
  }
};

}  // namespace vorthune
