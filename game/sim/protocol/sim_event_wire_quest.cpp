// Wire form of the quest, story, NPC and reputation events and of the Zorer
// Iziru, arena and activity events.
#include "sim/protocol/sim_event_wire_detail.h"

#include <boost/json/value.hpp>

namespace vorthune {
// Lists event members for the generic codecs, adjusts single members through kWireRules and
// gathers the codecs in questEventCodecs. QuestRewardEvent needs more: the generic pass leaves its
// items alone, then its hook reads the lines and, when no usable one remains, rebuilds the event
// through QuestRewardEvent::make from a single item class. PvpWeeklyKills converts itself with
// toWire and fromWire, and input of the wrong shape becomes a default value there. The hook relies
// on the generic pass having filled the other reward members first.
BOOST_DESCRIBE_STRUCT(QuestAcceptedEvent, (), (actorId, questId, taskStartedAt))
BOOST_DESCRIBE_STRUCT(QuestProgressEvent, (), (actorId, questId, kills, count))
BOOST_DESCRIBE_STRUCT(QuestRewardEvent, (), (actorId, questId, gainedExperience, gainedGold, items))
BOOST_DESCRIBE_STRUCT(QuestTurnInRejectedEvent, (), (actorId, questId, reason))
BOOST_DESCRIBE_STRUCT(QuestCancelledEvent, (), (actorId, questId))
BOOST_DESCRIBE_STRUCT(QuestUnlockedEvent, (), (actorId, questId, title, message))
BOOST_DESCRIBE_STRUCT(ActivityUnlockedEvent, (), (actorId, activityId, message))
BOOST_DESCRIBE_STRUCT(QuestMasterUtilityEvent, (),
                      (actorId, npcId, kind, reason, pityMaterials, pityUnique, goldAfter, tier, itemClassId,
                       itemCount, loreIds, lines))
BOOST_DESCRIBE_STRUCT(StoryFlagsEvent, (), (actorId, flags, clearedFlags, message, loreId))
BOOST_DESCRIBE_STRUCT(NpcInteractAcceptedEvent, (),
                      (actorId, npcId, requestId, capability, arenaCooldownRemainingSeconds,
                       activityCooldownRemainingSeconds))
BOOST_DESCRIBE_STRUCT(NpcInteractRejectedEvent, (), (actorId, npcId, requestId, reason))
BOOST_DESCRIBE_STRUCT(NpcSnapshotEvent, (),
                      (npcId, floorId, tileX, tileY, spriteId, name, capability, fromTileX, fromTileY, moving, speed,
                       motionSequence, simulationTick))
BOOST_DESCRIBE_STRUCT(ReputationChangedEvent, (),
                      (actorId, reputation, lastPlayerAttackAt, lastPlayerKillAt, pvpWeeklyKills))

BOOST_DESCRIBE_STRUCT(NightReignResultEvent, (), (actorId, tierIndex, outcome, wavesCleared, bonusExperience))
BOOST_DESCRIBE_STRUCT(NightReignMarkersEvent, (), (tierIndex, floorId, tiles, bossTiles))
BOOST_DESCRIBE_STRUCT(NightReignWaveIncomingEvent, (), (actorId, tierIndex, wave, secondsUntil))
BOOST_DESCRIBE_STRUCT(NightReignRunEvent, (),
                      (actorId, tierIndex, wave, totalWaves, monstersLeft, secondsLeft, looting))
BOOST_DESCRIBE_STRUCT(NightReignEnlistmentEvent, (), (actorId, tierIndex, goldDelta, goldAfter, reason))
BOOST_DESCRIBE_STRUCT(NightReignStatusEvent, (), (phase, secondsUntilStart, enlistedPerTier))
BOOST_DESCRIBE_STRUCT(ArenaDefeatEvent, (), (actorId, botClassId, reason))
BOOST_DESCRIBE_STRUCT(ArenaVictoryEvent, (),
                      (actorId, botClassId, gainedExperience, goldGained, gemItemClassId, gemItemInstanceId))
BOOST_DESCRIBE_STRUCT(ArenaCooldownClearedEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(ZezavuActivityCooldownClearedEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(ArenaStartRejectedEvent, (), (actorId, reason, cooldownRemainingSeconds))
BOOST_DESCRIBE_STRUCT(ArenaTimerEvent, (), (actorId, remainingSeconds))
BOOST_DESCRIBE_STRUCT(ArenaMatchStartedEvent, (),
                      (actorId, botActorId, botClassId, floorId, playerTileX, playerTileY, durationSeconds))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// A run holds at most 250 monsters: a column and a row each.
inline constexpr int32_t kMarkerTilesMax = 500;
// Bounds enlistedPerTier below, which holds one number per tier. A fifth tier would need a larger
// value here.
inline constexpr int32_t kNightReignTiers = 4;

template <>
inline constexpr auto kWireRules<QuestAcceptedEvent> = std::array{
    FieldRule{.member = "taskStartedAt", .read = Read::timeUntrimmed},
};
// items is switched off in both directions because WireHooks<QuestRewardEvent> handles it together
// with the itemClassId key. Dropping one half of the rule would let the generic pass work on the
// same key as the hook. A reward of 0 gold has no gainedGold key.
template <>
inline constexpr auto kWireRules<QuestRewardEvent> = std::array{
    FieldRule{.member = "gainedGold", .write = Write::positive},
    FieldRule{.member = "items", .write = Write::never, .read = Read::skip},
};
// Texts and lists are left out when empty and the two item numbers when they are not above zero,
// so an event without an item carries neither itemClassId nor itemCount. Both lists share the same
// bound, applied to each separately.
template <>
inline constexpr auto kWireRules<QuestMasterUtilityEvent> = std::array{
    FieldRule{.member = "reason", .write = Write::nonEmpty},
    FieldRule{.member = "tier", .write = Write::nonEmpty},
    FieldRule{.member = "itemClassId", .write = Write::positive},
    FieldRule{.member = "itemCount", .write = Write::positive},
    FieldRule{.member = "loreIds", .write = Write::nonEmpty, .read = Read::anyTextList, .bound = kShortListMax},
    FieldRule{.member = "lines", .write = Write::nonEmpty, .read = Read::anyTextList, .bound = kShortListMax},
};
// clearedFlags is dropped when empty while flags has no such write rule, so an event that clears
// nothing still differs from one with an empty list of new flags.
template <>
inline constexpr auto kWireRules<StoryFlagsEvent> = std::array{
    FieldRule{.member = "flags", .read = Read::textList},
    FieldRule{.member = "clearedFlags", .write = Write::nonEmpty, .read = Read::textList},
    FieldRule{.member = "message", .write = Write::nonEmpty},
    FieldRule{.member = "loreId", .read = Read::nonEmptyText},
};
// A missing cooldown key stands for no remaining wait, since 0 is not written. An empty requestId
// is left out as well.
template <>
inline constexpr auto kWireRules<NpcInteractAcceptedEvent> = std::array{
    FieldRule{.member = "requestId", .write = Write::nonEmpty},
    FieldRule{.member = "arenaCooldownRemainingSeconds", .write = Write::positive},
    FieldRule{.member = "activityCooldownRemainingSeconds", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<NpcInteractRejectedEvent> = std::array{
    FieldRule{.member = "requestId", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<ReputationChangedEvent> = std::array{
    FieldRule{.member = "pvpWeeklyKills", .write = Write::nonEmpty},
};
// The bound counts single numbers, not tiles: 250 tiles at two numbers each fill a list of 500.
// tiles and bossTiles are bounded separately, not by their sum.
template <>
inline constexpr auto kWireRules<NightReignMarkersEvent> = std::array{
    FieldRule{.member = "tiles", .read = Read::lenientIntList, .bound = kMarkerTilesMax},
    FieldRule{.member = "bossTiles", .read = Read::lenientIntList, .bound = kMarkerTilesMax},
};
// A false looting is not sent, so the reader has to treat a missing key as false.
template <>
inline constexpr auto kWireRules<NightReignRunEvent> = std::array{
    FieldRule{.member = "looting", .write = Write::whenTrue},
};
template <>
inline constexpr auto kWireRules<NightReignEnlistmentEvent> = std::array{
    FieldRule{.member = "reason", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<NightReignStatusEvent> = std::array{
    FieldRule{.member = "enlistedPerTier", .read = Read::lenientIntList, .bound = kNightReignTiers},
};
template <>
inline constexpr auto kWireRules<ArenaStartRejectedEvent> = std::array{
    FieldRule{.member = "cooldownRemainingSeconds", .write = Write::positive},
};

// Lines with a class and a count below 1 are dropped; without lines the
// first line's item class stands in for them.
template <>
struct WireHooks<QuestRewardEvent> {
  // Runs after the generic pass, which has already set actorId, questId, gainedExperience and
  // gainedGold; the fallback below reuses them.
  static void afterRead(const object& o, QuestRewardEvent& e) {
    std::vector<ShopPurchaseLine> lines;
    // The lines go into a local vector first, so e.items is untouched until the filter has run.
    detail::readStrict(o.if_contains("items"), lines, "items", kShortListMax);
    // Both numbers must be at least 1. Of the lines (class 7, count 2), (class 0, count 3) and
    // (class 5, count 0) only the first stays.
    std::erase_if(lines, [](const ShopPurchaseLine& l) { return l.itemClassId < 1 || l.count < 1; });
    // One surviving line is enough to settle the items, and the itemClassId key is then not looked
    // at.
    if (!lines.empty()) {
      e.items = std::move(lines);
      return;
    }
    // Passing nullopt for the items makes the factory use itemClassId instead. Its text parameters
    // are taken by value, so they are copied before e is overwritten. The whole event is replaced,
    // so a member added later is reset here unless make carries it too.
    e = QuestRewardEvent::make(e.actorId, e.gainedExperience, e.gainedGold, std::nullopt, e.questId,
                               readOptionalInt(o.if_contains("itemClassId"), "itemClassId"));
  }
  // The items key is written even for an empty list, while itemClassId appears only above 0.
  // afterRead prefers the lines, so the class serves when they give nothing usable.
  static void afterWrite(const QuestRewardEvent& e, object& o) {
    if (e.itemClassId() > 0) o["itemClassId"] = e.itemClassId();
    o["items"] = detail::toValue(e.items);
  }
};
}  // namespace vorthune::codec

namespace vorthune {

// The parameters do not follow the member order: questId comes after the items. Experience and
// gold share a type, as do the two ids, so swapped arguments would still compile.
QuestRewardEvent QuestRewardEvent::make(std::string actorId, int64_t gainedExperience, int64_t gainedGold,
                                        std::optional<std::vector<ShopPurchaseLine>> items, std::string questId,
                                        std::optional<int64_t> itemClassId) {
  QuestRewardEvent e;
  e.actorId = std::move(actorId);
  e.questId = std::move(questId);
  e.gainedExperience = gainedExperience;
  e.gainedGold = gainedGold;
  // A given list wins even when it is empty: an empty list with item class 5 yields no lines.
  // Without a list, class 5 yields one line whose count is the default of ShopPurchaseLine, and a
  // class of 0 yields none.
  if (items) e.items = std::move(*items);
  else if (itemClassId && *itemClassId >= 1) e.items = {ShopPurchaseLine{.itemClassId = *itemClassId}};
  return e;
}

// Both keys are written in every case, also when week holds no value.
boost::json::value PvpWeeklyKills::toWire() const {
  return boost::json::object{{"week", week.value_or("")}, {"kills", kills}};
}

// Each return holds a value, so a caller does not get nullopt from here; bad input shows as a
// default PvpWeeklyKills.
std::optional<PvpWeeklyKills> PvpWeeklyKills::fromWire(const boost::json::value* v) {
  if (!v || !v->is_object()) return PvpWeeklyKills{};
  const boost::json::value* week = v->get_object().if_contains("week");
  const boost::json::value* kills = v->get_object().if_contains("kills");
  // The count means something only together with its week, so a fault in either key discards both.
  // The null tests come first because the type tests dereference the pointers.
  if (!week || !week->is_string() || week->get_string().empty() || !kills || !kills->is_number()) {
    return PvpWeeklyKills{};
  }
  // A negative count is raised to 0 while the week is kept: -3 becomes 0 and 5 stays 5.
  const int64_t n = codec::readIntOr(kills, 0);
  return PvpWeeklyKills{std::string(week->get_string()), n < 0 ? 0 : n};
}

}  // namespace vorthune

namespace vorthune::event_wire {

// Callers get a view of a static table, so they neither own nor free it. A new event needs its
// description above and an entry in this list.
std::span<const EventCodec> questEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<QuestAcceptedEvent, QuestProgressEvent, QuestRewardEvent, QuestTurnInRejectedEvent,
               QuestCancelledEvent, QuestUnlockedEvent, ActivityUnlockedEvent, QuestMasterUtilityEvent,
               StoryFlagsEvent, NpcInteractAcceptedEvent, NpcInteractRejectedEvent, NpcSnapshotEvent,
               ReputationChangedEvent, NightReignResultEvent, NightReignMarkersEvent, NightReignWaveIncomingEvent,
               NightReignRunEvent, NightReignEnlistmentEvent, NightReignStatusEvent, ArenaDefeatEvent,
               ArenaVictoryEvent, ArenaCooldownClearedEvent, ZezavuActivityCooldownClearedEvent,
               ArenaStartRejectedEvent, ArenaTimerEvent, ArenaMatchStartedEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
