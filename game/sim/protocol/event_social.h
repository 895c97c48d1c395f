/*
 * Data-only records for social news: views that describe party members, guilds and the guild isle,
 * and event structs, some of which embed those views. Every event names its SimEventKind in its
 * base, so the type settles the kind and no field has to be set for it. The views compare field by
 * field, with lists compared in order. An optional marks a value that may be absent, which is not
 * the same as zero or an empty string.
 */
#pragma once
// Party, activity summon and guild events, and the chat, friend teleport,
// inspect and auto-hunt events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

// Equality covers the name as well as the id, so a changed name alone makes two member lists
// differ.
struct PartyMemberView {
  std::string actorId;
  std::string name;
  bool operator==(const PartyMemberView&) const = default;
};

// Equality takes in the changing fields too: the same member compares unequal once level or online
// differs. To find a member again, match on characterId rather than with ==.
struct GuildMemberView {
  std::string characterId;
  std::string accountId;
  std::string name;
  GuildRole role = GuildRole::member;
  int64_t joinedAtMs = 0;
  int64_t level = 0;
  bool online = false;
  bool operator==(const GuildMemberView&) const = default;
};
// Two views with the same people in another order are unequal, because members is compared in
// sequence. versionMs counts as well, so equal content under different versions also differs.
struct GuildView {
  std::string id;
  std::string name;
  std::string tag;
  // A default view has 2 slots while GuildSummary::memberSlots starts at 0, so set the field in
  // both when building them from one guild.
  int64_t memberSlots = 2;
  int64_t createdAtMs = 0;
  int64_t versionMs = 0;
  std::vector<GuildMemberView> members;
  bool operator==(const GuildView&) const = default;
};
// Here members is a number, not the list that GuildView holds under the same name, so the size of
// a summary does not grow with the guild's roster.
struct GuildSummary {
  std::string id;
  std::string name;
  std::string tag;
  int64_t members = 0;
  int64_t memberSlots = 0;
  int64_t online = 0;
  int64_t createdAtMs = 0;
  bool operator==(const GuildSummary&) const = default;
};
struct GuildIsleStanding {
  std::string guildId;
  std::string name;
  std::string tag;
  int64_t gold = 0;
  bool operator==(const GuildIsleStanding&) const = default;
};
// The holder is a standing of its own, not an index into standings. Changing an entry of the list
// leaves the holder's name, tag and gold as they were.
struct GuildIsleState {
  int64_t week = 0;
  int64_t weekEndsMs = 0;
  // Empty when there is no holder. Test it before reading holderUntilMs, which is a plain number
  // and cannot show absence by itself.
  std::optional<GuildIsleStanding> holder;
  int64_t holderUntilMs = 0;
  std::vector<GuildIsleStanding> standings;
  int64_t guildGold = 0;
  // Starts at 100000 rather than 0, so a state built without setting it still carries a lower
  // limit for bids.
  int64_t minBid = 100000;
  bool operator==(const GuildIsleState&) const = default;
};

// The leader is given by id alone. The name can be had only from an entry of members with the same
// actorId, and the struct does not check that there is one.
struct PartyUpdatedEvent : SimEventOf<SimEventKind::partyUpdated> {
  std::string partyId;
  std::string leaderActorId;
  std::vector<PartyMemberView> members;
  std::string reason;
  VORTHUNE_EVENT_EQ(PartyUpdatedEvent);
};
struct PartyActionRejectedEvent : SimEventOf<SimEventKind::partyActionRejected> {
  std::string actorId;
  std::string reason;
  VORTHUNE_EVENT_EQ(PartyActionRejectedEvent);
};
struct PartyInviteReceivedEvent : SimEventOf<SimEventKind::partyInviteReceived> {
  std::string fromActorId;
  std::string fromName;
  std::string toActorId;
  std::string toName;
  VORTHUNE_EVENT_EQ(PartyInviteReceivedEvent);
};
// Unlike PartyInviteReceivedEvent this has no fromName; only the invited side is named.
struct PartyInviteDeclinedEvent : SimEventOf<SimEventKind::partyInviteDeclined> {
  std::string fromActorId;
  std::string toActorId;
  std::string toName;
  VORTHUNE_EVENT_EQ(PartyInviteDeclinedEvent);
};
struct ActivitySummonOfferedEvent : SimEventOf<SimEventKind::activitySummonOffered> {
  std::string fromActorId;
  std::string fromName;
  std::string toActorId;
  std::string classId;
  std::string activityTitle;
  std::string instanceId;
  // A length of time, not a moment: with 30 here, the receiver has to count 30 seconds from a
  // starting point of its own.
  int64_t expiresInSeconds = 0;
  VORTHUNE_EVENT_EQ(ActivitySummonOfferedEvent);
};
// Two positions travel here: cityFloorId with cityX and cityY, and floorId with toX and toY. All
// six are int64_t starting at 0, so mixing them up still compiles; set them by name.
struct ActivitySummonAcceptedEvent : SimEventOf<SimEventKind::activitySummonAccepted> {
  std::string actorId;
  std::string hostActorId;
  std::string instanceId;
  std::string classId;
  int64_t seed = 0;
  std::vector<int64_t> floorIds;
  int64_t cityFloorId = 0;
  int64_t cityX = 0;
  int64_t cityY = 0;
  // Starts at 1 while floorIds starts empty. Neither is derived from the other, so set both.
  int64_t levelCount = 1;
  int64_t maxCapacity = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(ActivitySummonAcceptedEvent);
};
struct ActivitySummonDeclinedEvent : SimEventOf<SimEventKind::activitySummonDeclined> {
  std::string hostActorId;
  std::string memberActorId;
  std::string memberName;
  VORTHUNE_EVENT_EQ(ActivitySummonDeclinedEvent);
};
struct ActivitySummonRejectedEvent : SimEventOf<SimEventKind::activitySummonRejected> {
  std::string actorId;
  std::string reason;
  VORTHUNE_EVENT_EQ(ActivitySummonRejectedEvent);
};
struct GuildTagsEvent : SimEventOf<SimEventKind::guildTags> {
  std::map<std::string, std::string> tags;  // actor id to tag; an empty tag removes it
  // Starts false, so an event built from a map alone is an update to known tags. That is the case
  // in which an empty tag is needed to take one away.
  bool replace = false;
  VORTHUNE_EVENT_EQ(GuildTagsEvent);
};
struct GuildRosterEvent : SimEventOf<SimEventKind::guildRoster> {
  std::string actorId;
  // Kept beside the optional guild so that the guild can still be identified when no view is
  // present.
  std::string guildId;
  std::optional<GuildView> guild;
  VORTHUNE_EVENT_EQ(GuildRosterEvent);
};
struct GuildListEvent : SimEventOf<SimEventKind::guildList> {
  std::string actorId;
  std::vector<GuildSummary> guilds;
  // GuildSummary has no holder flag; the holder's entry is found by comparing this id with
  // GuildSummary::id.
  std::optional<std::string> holderGuildId;
  VORTHUNE_EVENT_EQ(GuildListEvent);
};
struct GuildIsleStateEvent : SimEventOf<SimEventKind::guildIsleState> {
  std::string actorId;
  GuildIsleState isle;
  std::string reason;
  // Optional so that "no balance given" differs from a balance of 0. goldSpent makes no such
  // difference: 0 also stands for an unset field.
  std::optional<int64_t> goldAfter;
  int64_t goldSpent = 0;
  VORTHUNE_EVENT_EQ(GuildIsleStateEvent);
};
struct GuildInviteReceivedEvent : SimEventOf<SimEventKind::guildInviteReceived> {
  std::string toActorId;
  std::string fromName;
  std::string guildName;
  std::string guildTag;
  VORTHUNE_EVENT_EQ(GuildInviteReceivedEvent);
};
struct GuildRejectedEvent : SimEventOf<SimEventKind::guildRejected> {
  std::string actorId;
  std::string reason;
  VORTHUNE_EVENT_EQ(GuildRejectedEvent);
};
struct GuildStateEvent : SimEventOf<SimEventKind::guildState> {
  std::string actorId;
  std::optional<GuildView> guild;  // none: in no guild
  std::string reason;
  // Read this only when present. Taking an absent balance as 0 would show the player's gold as
  // gone after a guild change that reported no balance.
  std::optional<int64_t> goldAfter;
  int64_t goldSpent = 0;
  VORTHUNE_EVENT_EQ(GuildStateEvent);
};

// ---- chat, friend teleport, inspect, auto-hunt -------------------------------

struct ChatEvent : SimEventOf<SimEventKind::chat> {
  std::string actorId;
  std::string channel = "say";
  std::string text;
  std::string fromName = "Adventurer";
  int64_t floorId = 0;
  // Doubles, unlike the whole-number toX and toY of FriendTeleportEvent, so a position between two
  // tiles keeps its fraction.
  double x = 0;
  double y = 0;
  // toActorId and toName are separate optionals, so one being set does not prove that the other
  // is.
  std::optional<std::string> toActorId;
  std::optional<std::string> toName;
  std::optional<std::string> entityBubbleKey;
  VORTHUNE_EVENT_EQ(ChatEvent);
};
struct ChatRejectedEvent : SimEventOf<SimEventKind::chatRejected> {
  std::string actorId;
  std::string reason = "invalid";
  VORTHUNE_EVENT_EQ(ChatRejectedEvent);
};
struct FriendTeleportRequestedEvent : SimEventOf<SimEventKind::friendTeleportRequested> {
  std::string fromActorId;
  std::string fromName;
  std::string toActorId;
  int64_t expiresInSeconds = 0;
  VORTHUNE_EVENT_EQ(FriendTeleportRequestedEvent);
};
struct FriendTeleportRequestSentEvent : SimEventOf<SimEventKind::friendTeleportRequestSent> {
  std::string actorId;
  std::string friendName;
  // A price with no balance beside it; goldSpent and goldAfter appear in FriendTeleportEvent.
  int64_t fare = 0;
  VORTHUNE_EVENT_EQ(FriendTeleportRequestSentEvent);
};
struct FriendTeleportEvent : SimEventOf<SimEventKind::friendTeleport> {
  std::string actorId;
  std::string friendActorId;
  std::string friendName;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EVENT_EQ(FriendTeleportEvent);
};
struct FriendTeleportDeclinedEvent : SimEventOf<SimEventKind::friendTeleportDeclined> {
  std::string actorId;
  std::string friendName;
  VORTHUNE_EVENT_EQ(FriendTeleportDeclinedEvent);
};
struct FriendTeleportRejectedEvent : SimEventOf<SimEventKind::friendTeleportRejected> {
  std::string actorId;
  std::string friendId;
  std::string friendName;
  std::string reason;
  VORTHUNE_EVENT_EQ(FriendTeleportRejectedEvent);
};
struct PlayerInspectedEvent : SimEventOf<SimEventKind::playerInspected> {
  std::string actorId;
  std::string targetActorId;
  std::string targetName;
  // Starts as unknownTarget, so an event whose result was never set does not pass for a successful
  // inspection.
  PlayerInspectResult result = PlayerInspectResult::unknownTarget;
  EquipmentSnapshots equipment;
  int64_t rebirths = 0;
  std::optional<std::string> sex;
  VORTHUNE_EVENT_EQ(PlayerInspectedEvent);
};
struct AutoHuntOfflineStartedEvent : SimEventOf<SimEventKind::autoHuntOfflineStarted> {
  std::string actorId;
  int64_t seconds = 0;
  VORTHUNE_EVENT_EQ(AutoHuntOfflineStartedEvent);
};
struct AutoHuntOfflineRejectedEvent : SimEventOf<SimEventKind::autoHuntOfflineRejected> {
  std::string actorId;
  std::string reason = "unavailable";
  VORTHUNE_EVENT_EQ(AutoHuntOfflineRejectedEvent);
};
// One event kind serves both states, told apart by the flag alone, so its arrival does not by
// itself mean asleep.
struct AutoHuntAsleepEvent : SimEventOf<SimEventKind::autoHuntAsleep> {
  std::string actorId;
  bool asleep = false;
  VORTHUNE_EVENT_EQ(AutoHuntAsleepEvent);
};

}  // namespace vorthune
