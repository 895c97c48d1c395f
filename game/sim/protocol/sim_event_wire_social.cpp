// Wire form of the party, activity summon and guild events and of the chat,
// friend teleport, inspect and auto-hunt events.
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Lists the members of the party, guild, chat, friend teleport, inspect and auto-hunt events, and
// of the views nested in them, for the generic codecs. No type here has a hook, so its wire form
// follows from its member list and its kWireRules alone. The nested types get descriptions and
// rules just as the events do, but only events are entered in socialEventCodecs. GuildRole is
// described as an enum so that its values can be matched with their names.
BOOST_DESCRIBE_ENUM(GuildRole, leader, officer, member)
BOOST_DESCRIBE_STRUCT(PartyMemberView, (), (actorId, name))
BOOST_DESCRIBE_STRUCT(GuildMemberView, (), (characterId, accountId, name, role, joinedAtMs, level, online))
BOOST_DESCRIBE_STRUCT(GuildView, (), (id, name, tag, memberSlots, createdAtMs, versionMs, members))
BOOST_DESCRIBE_STRUCT(GuildSummary, (), (id, name, tag, members, memberSlots, online, createdAtMs))
BOOST_DESCRIBE_STRUCT(GuildIsleStanding, (), (guildId, name, tag, gold))
BOOST_DESCRIBE_STRUCT(GuildIsleState, (), (week, weekEndsMs, holder, holderUntilMs, standings, guildGold, minBid))

BOOST_DESCRIBE_STRUCT(PartyUpdatedEvent, (), (partyId, leaderActorId, members, reason))
BOOST_DESCRIBE_STRUCT(PartyActionRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(PartyInviteReceivedEvent, (), (fromActorId, fromName, toActorId, toName))
BOOST_DESCRIBE_STRUCT(PartyInviteDeclinedEvent, (), (fromActorId, toActorId, toName))
BOOST_DESCRIBE_STRUCT(ActivitySummonOfferedEvent, (),
                      (fromActorId, fromName, toActorId, classId, activityTitle, instanceId, expiresInSeconds))
BOOST_DESCRIBE_STRUCT(ActivitySummonAcceptedEvent, (),
                      (actorId, hostActorId, instanceId, classId, seed, floorIds, cityFloorId, cityX, cityY,
                       levelCount, maxCapacity, floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(ActivitySummonDeclinedEvent, (), (hostActorId, memberActorId, memberName))
BOOST_DESCRIBE_STRUCT(ActivitySummonRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(GuildTagsEvent, (), (tags, replace))
BOOST_DESCRIBE_STRUCT(GuildRosterEvent, (), (actorId, guildId, guild))
BOOST_DESCRIBE_STRUCT(GuildListEvent, (), (actorId, guilds, holderGuildId))
BOOST_DESCRIBE_STRUCT(GuildIsleStateEvent, (), (actorId, isle, reason, goldAfter, goldSpent))
BOOST_DESCRIBE_STRUCT(GuildInviteReceivedEvent, (), (toActorId, fromName, guildName, guildTag))
BOOST_DESCRIBE_STRUCT(GuildRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(GuildStateEvent, (), (actorId, guild, reason, goldAfter, goldSpent))

BOOST_DESCRIBE_STRUCT(ChatEvent, (),
                      (actorId, channel, text, fromName, floorId, x, y, toActorId, toName, entityBubbleKey))
BOOST_DESCRIBE_STRUCT(ChatRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(FriendTeleportRequestedEvent, (), (fromActorId, fromName, toActorId, expiresInSeconds))
BOOST_DESCRIBE_STRUCT(FriendTeleportRequestSentEvent, (), (actorId, friendName, fare))
BOOST_DESCRIBE_STRUCT(FriendTeleportEvent, (),
                      (actorId, friendActorId, friendName, goldSpent, goldAfter, floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(FriendTeleportDeclinedEvent, (), (actorId, friendName))
BOOST_DESCRIBE_STRUCT(FriendTeleportRejectedEvent, (), (actorId, friendId, friendName, reason))
BOOST_DESCRIBE_STRUCT(PlayerInspectedEvent, (),
                      (actorId, targetActorId, targetName, result, equipment, rebirths, sex))
BOOST_DESCRIBE_STRUCT(AutoHuntOfflineStartedEvent, (), (actorId, seconds))
BOOST_DESCRIBE_STRUCT(AutoHuntOfflineRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(AutoHuntAsleepEvent, (), (actorId, asleep))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// The level count of an instance and its floor ids.
inline constexpr int32_t kInstanceFloorsMax = 16;

// These rules belong to the type, so they apply wherever a GuildMemberView is coded, not to one
// event. An offline member with level 0 and an empty accountId adds none of those three keys, and
// a reader has to supply the defaults.
template <>
inline constexpr auto kWireRules<GuildMemberView> = std::array{
    FieldRule{.member = "accountId", .write = Write::nonEmpty},
    FieldRule{.member = "role", .read = Read::lenientEnum},
    FieldRule{.member = "level", .write = Write::positive},
    FieldRule{.member = "online", .write = Write::whenTrue},
};
// Bounds the member list inside the guild itself, so the events that carry a guild need no rule of
// their own for it.
template <>
inline constexpr auto kWireRules<GuildView> = std::array{
    FieldRule{.member = "members", .read = Read::listOrEmpty, .bound = kShortListMax},
};
// online is a number here and is left out at 0, whereas in GuildMemberView the same key is a flag.
// The two rules are not interchangeable.
template <>
inline constexpr auto kWireRules<GuildSummary> = std::array{
    FieldRule{.member = "online", .write = Write::positive},
};
// The standings take the same read mode and bound as the members of a GuildView.
template <>
inline constexpr auto kWireRules<GuildIsleState> = std::array{
    FieldRule{.member = "standings", .read = Read::listOrEmpty, .bound = kShortListMax},
};
// Only the bound is set, so reading keeps the default mode, unlike the guild lists with
// Read::listOrEmpty.
template <>
inline constexpr auto kWireRules<PartyUpdatedEvent> = std::array{
    FieldRule{.member = "members", .bound = kPartyMembersMax},
};
// The bound applies to the number of ids in the list; levelCount travels beside it as a member of
// its own. An instance with more than 16 floors needs a larger kInstanceFloorsMax.
template <>
inline constexpr auto kWireRules<ActivitySummonAcceptedEvent> = std::array{
    FieldRule{.member = "floorIds", .bound = kInstanceFloorsMax},
};
// replace is sent only when true, so a message without the key has to be read as false. The tags
// are bounded by kMapEntriesMax rather than by the short list limit used for the guild lists.
template <>
inline constexpr auto kWireRules<GuildTagsEvent> = std::array{
    FieldRule{.member = "tags", .bound = kMapEntriesMax},
    FieldRule{.member = "replace", .write = Write::whenTrue},
};
// Limits how many guilds are taken; the members of each entry follow the rules of their own type.
template <>
inline constexpr auto kWireRules<GuildListEvent> = std::array{
    FieldRule{.member = "guilds", .read = Read::listOrEmpty, .bound = kShortListMax},
};
// The test is for nonzero, not for positive, so an amount of -50 would still be written and only 0
// is left out.
template <>
inline constexpr auto kWireRules<GuildIsleStateEvent> = std::array{
    FieldRule{.member = "goldSpent", .write = Write::nonZero},
};
// Rules are looked up by event type and are not shared, so the goldSpent rule has to be repeated
// here. A change to one of the two guild events does not reach the other.
template <>
inline constexpr auto kWireRules<GuildStateEvent> = std::array{
    FieldRule{.member = "goldSpent", .write = Write::nonZero},
};
// A target without equipment gives no equipment key, and 0 rebirths give no rebirths key. The
// bound limits the equipment list.
template <>
inline constexpr auto kWireRules<PlayerInspectedEvent> = std::array{
    FieldRule{.member = "result", .read = Read::lenientEnum},
    FieldRule{.member = "equipment", .write = Write::nonEmpty, .bound = kShortListMax},
    FieldRule{.member = "rebirths", .write = Write::positive},
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

// This list decides which events are offered to the caller. The nested views are left out because
// they are coded as part of an event, not as messages of their own.
std::span<const EventCodec> socialEventCodecs() {
  // Must stay static: the returned span only points at the table, and an ordinary local array
  // would be gone once the function returns.
  static constexpr auto kCodecs =
      codecsOf<PartyUpdatedEvent, PartyActionRejectedEvent, PartyInviteReceivedEvent, PartyInviteDeclinedEvent,
               ActivitySummonOfferedEvent, ActivitySummonAcceptedEvent, ActivitySummonDeclinedEvent,
               ActivitySummonRejectedEvent, GuildTagsEvent, GuildRosterEvent, GuildListEvent, GuildIsleStateEvent,
               GuildInviteReceivedEvent, GuildRejectedEvent, GuildStateEvent, ChatEvent, ChatRejectedEvent,
               FriendTeleportRequestedEvent, FriendTeleportRequestSentEvent, FriendTeleportEvent,
               FriendTeleportDeclinedEvent, FriendTeleportRejectedEvent, PlayerInspectedEvent,
               AutoHuntOfflineStartedEvent, AutoHuntOfflineRejectedEvent, AutoHuntAsleepEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
