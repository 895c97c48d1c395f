/*
 * Holds the table of ship ports and decides whether a traveller may sail to one of them. ports
 * supplies the rows, portFor finds one by land id, and statusFor grades a row against the
 * traveller's land, story flags, guild right and gold. rejectionFor builds on statusFor, adds the
 * combat and wrong-harbour refusals, and yields codes that rejectMessage turns into player text.
 * Nothing here takes the gold or moves the traveller.
 */
#include "sim/ship_travel.h"

namespace vorthune {

namespace {

const Land* land(std::string_view id) { return Lands::byId(id); }

// A port without a homeLand is open to travellers from anywhere. With one, as haunted_arena has
// hallowmere, a traveller from kemet is cut off, while one from hallowmere or already in
// haunted_arena is not.
bool unreachableFrom(const ShipPort& port, const Land& traveller) {
  return port.homeLand && !(traveller == *port.homeLand) && !(traveller == *port.land);
}

}  // namespace

bool ShipPort::knownBy(const std::function<bool(std::string_view)>& hasFlag) const {
  if (!storyFlag) return true;
  // An empty hasFlag counts as the flag not being set, so a flagged port then stays unknown.
  return hasFlag && hasFlag(*storyFlag);
}

const std::array<ShipPort, 7>& ShipTravel::ports() {
  // Built once on the first call, so pointers from portFor stay valid. The array size must match
  // the rows: a surplus element would have a null land, which portFor dereferences.
  static const std::array<ShipPort, 7> table{{
      {land("mainland"), 60, 112, std::nullopt, false, nullptr},
      {land("kemet"), 82, 93, std::nullopt, false, nullptr},
      {land("niflheim"), 93, 106, std::nullopt, false, nullptr},
      {land("hallowmere"), 182, 104, std::string_view("story.hallowmere_permit"), false, nullptr},
      {land("crown_isle"), 100, 192, std::nullopt, true, nullptr},
      {land("gauntlet_isle"), 100, 167, std::nullopt, false, nullptr},
      {land("haunted_arena"), 100, 175, std::nullopt, false, land("hallowmere")},
  }};
  return table;
}

const ShipPort* ShipTravel::portFor(std::string_view landId) {
  for (const auto& p : ports())
    if (p.land->id == landId) return &p;
  return nullptr;
}

ShipDestinationStatus ShipTravel::statusFor(const Land* travellerLand, int64_t gold, const FlagTest& hasFlag,
                                            bool mayVisitGuildIsle, const ShipPort& port) {
  const Land& t = travellerLand ? *travellerLand : Lands::mainland();
  // The order decides which status wins: standing in the port's land comes before a missing story
  // flag, and gold is looked at last. Exactly 150 gold is enough.
  if (t == *port.land) return ShipDestinationStatus::here;
  if (!port.knownBy(hasFlag)) return ShipDestinationStatus::unknown;
  if (unreachableFrom(port, t)) return ShipDestinationStatus::unknown;
  if (port.guildIsle && !mayVisitGuildIsle) return ShipDestinationStatus::guildIsleLocked;
  return gold >= kVoyageGold ? ShipDestinationStatus::available : ShipDestinationStatus::notEnoughGold;
}

std::optional<std::string> ShipTravel::rejectionFor(const Land* travellerLand, int64_t gold, const FlagTest& hasFlag,
                                                    bool mayVisitGuildIsle, bool inCombat, const ShipPort& port) {
  if (inCombat) return std::string("in_combat");
  const Land& t = travellerLand ? *travellerLand : Lands::mainland();
  // Tested ahead of statusFor, which folds this case into unknown; past this point unknown can
  // only mean a missing story flag.
  if (unreachableFrom(port, t)) return std::string("wrong_harbour");
  switch (statusFor(travellerLand, gold, hasFlag, mayVisitGuildIsle, port)) {
    case ShipDestinationStatus::available: return std::nullopt;
    case ShipDestinationStatus::here: return std::string("already_here");
    case ShipDestinationStatus::notEnoughGold: return std::string("not_enough_gold");
    case ShipDestinationStatus::unknown: return std::string("story_locked");
    case ShipDestinationStatus::guildIsleLocked: return std::string("guild_isle_locked");
  }
  return std::nullopt;
}

std::string ShipTravel::rejectMessage(std::string_view code) {
  if (code == "not_enough_gold") return "You need 150 gold to pay for the voyage.";
  if (code == "already_here") return "We are already moored in that land.";
  if (code == "in_combat") return "The ship will not sail while you are in combat.";
  if (code == "no_landing") return "The harbour is blocked. Try again soon.";
  if (code == "not_at_captain") return "Talk to the captain to set sail.";
  if (code == "story_locked") return "No captain sails into that fog without orders.";
  if (code == "wrong_harbour") return "Only the captains of Hallowmere know the way to that shore.";
  if (code == "guild_isle_locked") return "Only the guild that holds Crown Isle this week may sail there.";
  return "The ship cannot sail right now.";
}

bool ShipTravel::inHarbourSanctuary(int64_t floorId, int64_t x, int64_t y) {
  if (floorId != kHarbourSanctuaryFloorId) return false;
  // Two overlapping rectangles with inclusive edges. The second adds rows 101 and 107 for x 183 to
  // 188 only: (185, 101) is inside, (180, 101) is not.
  return (x >= 175 && x <= 188 && y >= 102 && y <= 106) || (x >= 183 && x <= 188 && y >= 101 && y <= 107);
}

}  // namespace vorthune
