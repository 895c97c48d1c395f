#pragma once
// Offer altars: map tiles at which a player next to the altar hands over a
// fixed set of items, shows key items it keeps, and is carried to a fixed
// destination. The rules work on copies and return the bag after the offering.
#include <boost/json/object.hpp>
#include <cstdint>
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
