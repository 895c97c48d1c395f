#pragma once
// Ships between the harbours of the seven lands: the harbour table, whether a
// voyage may sail and why not, and Hallowmere's harbour sanctuary.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sim/lands.h"

namespace vorthune {

struct ShipPort {
  const Land* land = nullptr;
  int64_t x = 0;
  int64_t y = 0;
  std::optional<std::string_view> storyFlag;
  bool guildIsle = false;
  const Land* homeLand = nullptr;  // the only land it can be reached from, besides its own

  int64_t floorId() const { return Lands::floorIdFor(*land); }
  bool knownBy(const std::function<bool(std::string_view flag)>& hasFlag) const;
};

enum class ShipDestinationStatus { available, here, notEnoughGold, unknown, guildIsleLocked };

struct ShipTravel {
  static constexpr int64_t kVoyageGold = 150;
  using FlagTest = std::function<bool(std::string_view flag)>;

  static const std::array<ShipPort, 7>& ports();
  static const ShipPort* portFor(std::string_view landId);
  // An absent traveller land counts as the mainland.
  static ShipDestinationStatus statusFor(const Land* travellerLand, int64_t gold, const FlagTest& hasFlag,
                                         bool mayVisitGuildIsle, const ShipPort& port);
  static std::optional<std::string> rejectionFor(const Land* travellerLand, int64_t gold, const FlagTest& hasFlag,
                                                 bool mayVisitGuildIsle, bool inCombat, const ShipPort& port);
  static std::string rejectMessage(std::string_view code);
  // The harbour's sanctuary lies on this floor only.
  static constexpr int64_t kHarbourSanctuaryFloorId = 400;
  static bool inHarbourSanctuary(int64_t floorId, int64_t x, int64_t y);
};

}  // namespace vorthune
