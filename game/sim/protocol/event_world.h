/*
 * Data records for what became of a journey, a teleport stone or a world feature. Paid trips share
 * one shape: goldSpent and goldAfter beside a destination of floorId, toX and toY. Waygate and
 * ship refusals are types of their own with a reason, while chart reading and the two Altair
 * results hold success and failure in one type, so their flag has to be tested first.
 */
#pragma once
// Travel, teleport-stone and world-feature events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

struct WaygateTravelEvent : SimEventOf<SimEventKind::waygateTravel> {
  std::string actorId;
  std::string npcId;
  std::string leg;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  std::optional<codec::WireTime> usedAt;
  // A plain string beside an optional expiry: a missing mark can show here only as an empty id,
  // while markExpiresAt can be truly absent.
  std::string markNpcId;
  std::optional<codec::WireTime> markExpiresAt;
  VORTHUNE_EVENT_EQ(WaygateTravelEvent);
};
struct WaygateRejectedEvent : SimEventOf<SimEventKind::waygateRejected> {
  std::string actorId;
  std::string npcId;
  std::string leg;
  std::string reason;
  // Zero is also what an unset remainingSeconds or requiredLevel holds, so let reason decide
  // whether either number applies.
  int64_t remainingSeconds = 0;
  int64_t requiredLevel = 0;
  VORTHUNE_EVENT_EQ(WaygateRejectedEvent);
};
struct ShipVoyageEvent : SimEventOf<SimEventKind::shipVoyage> {
  std::string actorId;
  std::string landId;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(ShipVoyageEvent);
};
struct ShipVoyageRejectedEvent : SimEventOf<SimEventKind::shipVoyageRejected> {
  std::string actorId;
  std::string landId;
  std::string reason;
  VORTHUNE_EVENT_EQ(ShipVoyageRejectedEvent);
};
struct ChartReadEvent : SimEventOf<SimEventKind::chartRead> {
  std::string actorId;
  int64_t itemClassId = 0;
  bool ok = false;
  std::string reason;
  VORTHUNE_EVENT_EQ(ChartReadEvent);
};
struct TeleportStoneWarpEvent : SimEventOf<SimEventKind::teleportStoneWarp> {
  std::string actorId;
  std::string stoneId;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(TeleportStoneWarpEvent);
};
struct TeleportStoneDiscoveredEvent : SimEventOf<SimEventKind::teleportStoneDiscovered> {
  std::string actorId;
  std::string stoneId;
  // Sorting gives one set of stones a single form, so two such lists can be compared directly.
  std::vector<std::string> discoveredStoneIds;  // sorted
  VORTHUNE_EVENT_EQ(TeleportStoneDiscoveredEvent);
};
struct TeleportStoneStateEvent : SimEventOf<SimEventKind::teleportStoneState> {
  std::string actorId;
  std::vector<std::string> discoveredStoneIds;
  VORTHUNE_EVENT_EQ(TeleportStoneStateEvent);
};
struct HiddenPocketEvent : SimEventOf<SimEventKind::hiddenPocket> {
  std::string actorId;
  std::string pocketId;
  std::string pocketName;
  // Check the phase before using the destination: on "entered" the zeros in floorId, toX and toY
  // are unset fields, not a place to go.
  HiddenPocketPhase phase = HiddenPocketPhase::entered;
  int64_t remainingSeconds = 0;
  int64_t xpBonusPct = 0;
  int64_t floorId = 0;  // the way back, sent only on "expired" and "left"
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(HiddenPocketEvent);
};
struct SignReadEvent : SimEventOf<SimEventKind::signRead> {
  std::string actorId;
  std::string message;
  int64_t signX = 0;
  int64_t signY = 0;
  std::optional<std::string> loreId;
  VORTHUNE_EVENT_EQ(SignReadEvent);
};
struct LandSummonNoticeEvent : SimEventOf<SimEventKind::landSummonNotice> {
  std::string actorId;
  int64_t creatureId = 0;
  std::string text;
  VORTHUNE_EVENT_EQ(LandSummonNoticeEvent);
};
// Names a creature and a floor but no actor, unlike LandSummonNoticeEvent.
struct BossSummonedEvent : SimEventOf<SimEventKind::bossSummoned> {
  int64_t creatureId = 0;
  int64_t floorId = 0;
  std::string text;
  VORTHUNE_EVENT_EQ(BossSummonedEvent);
};
struct SummonAltairResultEvent : SimEventOf<SimEventKind::summonAltairResult> {
  std::string actorId;
  bool success = false;
  std::optional<std::string> reason;
  // Optional so that a failed summon need not pass off 0 as an entity or creature id.
  std::optional<int64_t> entityId;
  std::optional<int64_t> creatureId;
  VORTHUNE_EVENT_EQ(SummonAltairResultEvent);
};
struct OfferAltairResultEvent : SimEventOf<SimEventKind::offerAltairResult> {
  std::string actorId;
  bool success = false;
  std::optional<std::string> reason;
  // Plain numbers, so a failure can leave floor 0 and tile 0, 0, which look like a place. Test
  // success before moving anyone.
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(OfferAltairResultEvent);
};

}  // namespace vorthune
