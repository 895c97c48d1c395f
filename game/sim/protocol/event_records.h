#pragma once
// Records of neighbouring rule sets that events carry: a character's look and
// a monster's disposition.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

struct CharacterPieceSet;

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
  // An empty map gives the default look; ids resolve through the piece
  // catalogue; a look without "colorFormat": "rgb24" is a legacy look whose
  // first four colours are palette indices. A piece id of another kind than
  // text throws WireError.
  static CharacterPieceAppearance fromJson(const boost::json::object& o);
  // The reader for outside data (wire, saves, sheets): null, a non-object or
  // a look that fails to read gives the default look and one stderr line
  // naming `where`.
  static CharacterPieceAppearance fromJsonOrDefault(const boost::json::value* v, std::string_view where);
  // A whole number 0..15, else 0.
  static int64_t resolveStyle(const boost::json::value* v);
  // One colour: RGB when `rgb`, else a legacy palette index; unset otherwise.
  static std::optional<int64_t> _colorFromJson(const boost::json::value* v, bool rgb);
  static std::optional<int64_t> _legacyPaletteRgb(int64_t index);
  // The event codec's view: a map is a look, anything else none.
  boost::json::value toWire() const;
  static std::optional<CharacterPieceAppearance> fromWire(const boost::json::value* v);

  struct Changes {
    std::optional<std::string> bodyId, faceId, hairId;
    std::optional<int64_t> hairStyle, faceStyle;
  };
  // Ids and styles replaced where given; colours always kept.
  CharacterPieceAppearance copyWith(const Changes& c) const;
  // Own ids and styles, the other look's six colours (unset ones too).
  CharacterPieceAppearance withColorsOf(const CharacterPieceAppearance& other) const;
  // Own ids, the other look's colours and both styles.
  CharacterPieceAppearance withLookOf(const CharacterPieceAppearance& other) const;
  // 46 for the female bodies, else 45.
  int64_t spriteId() const;

  const CharacterPieceSet& body() const;
  const CharacterPieceSet& face() const;
  const CharacterPieceSet& hair() const;
  // The first regular set of body, face and hair; none when all three stack.
  const CharacterPieceSet* fixedOutfit() const;
  // The sheet that draws the look as one outfit (a ragdoll style variant
  // when the fixed outfit is a ragdoll), or none.
  std::optional<std::string> fullOutfitAsset() const;
  // The ragdoll that stands for this body; none for the Hallowmere NPCs.
  const CharacterPieceSet* ragdoll() const;
  std::optional<CharacterPieceAppearance> ragdollAppearance() const;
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
