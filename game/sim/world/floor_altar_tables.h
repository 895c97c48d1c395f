#pragma once
// A floor's offer and summon altars, read from its map document when a world
// is made from map files.
#include <boost/json/fwd.hpp>
#include <cstdint>

namespace vorthune {

class HeadlessDungeonState;

// Replaces the floor's altars with those of the document. Both lists are
// read before either is stored, so a document that fails
// (items::OfferAltarParseError, its message naming the floor) leaves the
// floor's altars as they were.
void loadFloorAltars(HeadlessDungeonState& world, int64_t floorId, const boost::json::object& mapDocument);

}  // namespace vorthune
