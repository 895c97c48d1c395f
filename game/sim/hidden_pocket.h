#pragma once
// Hidden pockets: small secret areas a player may stay in for a limited time,
// with a warning a minute before the end and a send-back on expiry, on the
// exit tile, or when found inside without a visit.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/travel_actor.h"
#include "sim/protocol/world_outcomes.h"

namespace vorthune {

struct HiddenPocket {
  std::string id;
  std::string name;
  int64_t floorId = 0;
  int64_t rectX = 0, rectY = 0, rectW = 1, rectH = 1;
  int64_t exitX = 0, exitY = 0;
  int64_t returnFloorId = 0, returnX = 0, returnY = 0;
  int64_t xpBonusPct = 0;
  int64_t durationSeconds = 1800;
  int64_t maxOccupants = 8;

  // Unsigned spans: a far-off rectangle from a hostile document cannot overflow.
  bool contains(int64_t x, int64_t y) const {
    auto within = [](int64_t v, int64_t lo, int64_t span) {
      return v >= lo && span > 0 && static_cast<uint64_t>(v) - static_cast<uint64_t>(lo) < static_cast<uint64_t>(span);
    };
    return within(x, rectX, rectW) && within(y, rectY, rectH);
  }
};

// A pocket entry with a present field of the wrong kind.
class HiddenPocketFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace hidden_pocket {
// The "hiddenPockets" array of a floor's data, in array order. Malformed
// entries are skipped; a mistyped optional field throws HiddenPocketFormatError.
std::vector<HiddenPocket> parseHiddenPockets(const boost::json::value& floorData, int64_t floorId);
}  // namespace hidden_pocket

struct HiddenPocketVisit {
  std::string pocketId;
  int64_t floorId = 0;
  double expiresAt = 0;  // simulation clock, seconds
  bool warned = false;
};

// What the pocket rules need of the world model.
class HiddenPocketWorld {
 public:
  virtual ~HiddenPocketWorld() = default;
  virtual InsertionOrderedMap<std::string, HiddenPocketVisit>& visits() = 0;
  virtual double now() const = 0;
  virtual const TravelActor* actor(const std::string& actorId) const = 0;
  virtual std::vector<const TravelActor*> actors() const = 0;
  virtual const HiddenPocket* pocketById(int64_t floorId, const std::string& pocketId) const = 0;
  virtual const HiddenPocket* pocketAt(int64_t floorId, int64_t x, int64_t y) const = 0;
  virtual std::vector<SimEventPtr> relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x,
                                                   int64_t y) = 0;
};

struct HiddenPocketAuthority {
  static constexpr double kWarnSeconds = 60;

  static WorldOutcomes startVisit(HiddenPocketWorld& world, const std::string& actorId, const HiddenPocket& pocket);
  static int64_t occupants(const HiddenPocketWorld& world, const HiddenPocket& pocket,
                           const std::string& exceptActorId);
  static bool hasRoomFor(const HiddenPocketWorld& world, const HiddenPocket& pocket, const std::string& actorId);
  static WorldOutcomes tick(HiddenPocketWorld& world, bool sweepStrays);
};

}  // namespace vorthune
