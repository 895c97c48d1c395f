#pragma once
// Offer altars: map tiles at which a player next to the altar hands over a
// fixed set of items, shows key items it keeps, and is carried to a fixed
// destination. The rules work on copies and return the bag after the offering.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/items/bag_rules.h"

namespace vorthune::items {

struct OfferAltarParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OfferAltair {
  int64_t x = 0, y = 0;
  std::vector<int64_t> itemIds;
  std::vector<int64_t> keyItemIds;
  int64_t toX = 0, toY = 0, toFloor = 0;
  std::optional<std::string> pocketId;
  bool isKeyOnly() const { return itemIds.empty() && !keyItemIds.empty(); }
  bool operator==(const OfferAltair&) const = default;
};

// A summon altar of a map document: one to three items called in for a
// creature (the summoning rules read the rest).
struct SummonAltair {
  int64_t x = 0, y = 0;
  std::vector<int64_t> itemIds;
  int64_t creatureId = 0;
  std::optional<std::string> summonPlace;
  bool announceToLand = false;
  bool operator==(const SummonAltair&) const = default;
};

enum class OfferAltairCode {
  ok, wrongActor, dead, notAltarTile, notAdjacent, inCombat, wrongItem, missingKey, badIndex, noAltar,
  destinationClosed, pocketFull, destinationBlocked
};
std::string_view offerAltairCodeName(OfferAltairCode c);

struct OfferAltairDecision {
  OfferAltairCode code = OfferAltairCode::ok;
  Bag bag;
  int64_t floorId = 0, toX = 0, toY = 0;
};

// Throws OfferAltarParseError for a non-list "offerAltairs" or a mistyped place key.
std::vector<OfferAltair> parseOfferAltairs(const boost::json::object& document);
// The valid "summonAltairs" entries in document order; throws
// OfferAltarParseError for a non-list, a non-number "x", "y" or
// "creatureId", or a non-text "summonPlace".
std::vector<SummonAltair> parseSummonAltairs(const boost::json::object& document);

// Who called a monster at a summon altar, with what; the boss chest reads it.
struct BossSummonRecord {
  std::string summonerActorId;
  std::vector<int64_t> itemIds;
  bool operator==(const BossSummonRecord&) const = default;
};

struct SummonAltairAuthority {
  using MayStep = std::function<bool(int64_t x, int64_t y)>;
  // The first steppable neighbour of the altar, clockwise from north; never
  // the altar tile itself.
  static std::optional<std::pair<int64_t, int64_t>> spawnTile(const MayStep& mayStep, int64_t x, int64_t y);
  // The words after " stirs ": the altar's own place, else "in " and the
  // land label, else "in the deep".
  static std::string placeOf(const SummonAltair& altar, const std::optional<std::string>& landLabel);
  static std::string landNoticeText(const std::string& monsterName) { return monsterName + " has been summoned"; }
};

// The recipe a blank map sign shows for the altar it names.
struct AltarSignRecipe {
  std::vector<int64_t> itemIds;
  std::vector<int64_t> keyItemIds;
  std::optional<int64_t> creatureId;

  static AltarSignRecipe offer(const OfferAltair& a) { return {a.itemIds, a.keyItemIds, std::nullopt}; }
  static AltarSignRecipe summon(const SummonAltair& a) { return {a.itemIds, {}, a.creatureId}; }
  // English lines joined with "\n"; empty without items and keys.
  std::string text() const;
  // The catalogue name (an empty name counts), else "item <id>".
  static std::string itemName(int64_t classId);
};

// The offer altar at the tile first, else the summon altar; none without
// either. A malformed altar list reads as no altar.
std::optional<AltarSignRecipe> altarSignRecipeAt(const boost::json::value& document, int64_t x, int64_t y);
// The recipe text, in the form map sign parsing asks for.
std::optional<std::string> altarSignTextAt(const boost::json::value& document, int64_t x, int64_t y);

struct OfferAltarInput {
  int64_t hp = 0;
  std::string actorId;
  int64_t actorTileX = 0, actorTileY = 0;
  bool inCombat = false;
  std::string intentActorId;
  const Bag* bag = nullptr;
  std::vector<int64_t> inventoryIndices;
  bool isAltarTile = false;
};

struct OfferAltairAuthority {
  static OfferAltairDecision consumeConfiguredItem(const OfferAltarInput& in, int64_t altarX, int64_t altarY,
                                                   const std::vector<int64_t>& itemIds,
                                                   const std::vector<int64_t>& keyItemIds = {});
  static OfferAltairDecision evaluate(const OfferAltarInput& in, const OfferAltair* altar, bool destinationOpen,
                                      bool destinationWalkable, bool pocketHasRoom);
};

}  // namespace vorthune::items
