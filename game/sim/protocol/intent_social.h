/*
 * Data records for parties, chat, friends and guilds. Party, chat and friend records declare their
 * own actorId, while guild records take actorId and requestId from GuildIntentOf and add only what
 * is particular to them. Because of that shared base, a guild record may have no fields of its own
 * and be told apart by its kind alone. Yes-or-no answers start as false, so an unfilled answer
 * refuses.
 */
#pragma once
// Party, guild, chat and friend intents.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

// The target may be given by id or by name. The struct allows both or neither, so the handler
// needs a rule for each of the four combinations.
struct InvitePartyIntent : SimIntentOf<SimIntentKind::inviteParty> {
  std::string actorId;
  std::optional<std::string> targetActorId;
  std::optional<std::string> targetName;
  VORTHUNE_EQ(InvitePartyIntent);
};
struct AcceptPartyInviteIntent : SimIntentOf<SimIntentKind::acceptPartyInvite> {
  std::string actorId;
  VORTHUNE_EQ(AcceptPartyInviteIntent);
};
struct DeclinePartyInviteIntent : SimIntentOf<SimIntentKind::declinePartyInvite> {
  std::string actorId;
  VORTHUNE_EQ(DeclinePartyInviteIntent);
};
struct LeavePartyIntent : SimIntentOf<SimIntentKind::leaveParty> {
  std::string actorId;
  VORTHUNE_EQ(LeavePartyIntent);
};
// Names its target the same two ways as the invitation, with the same four combinations to handle.
struct KickPartyMemberIntent : SimIntentOf<SimIntentKind::kickPartyMember> {
  std::string actorId;
  std::optional<std::string> targetActorId;
  std::optional<std::string> targetName;
  VORTHUNE_EQ(KickPartyMemberIntent);
};
struct RequestPartyStateIntent : SimIntentOf<SimIntentKind::requestPartyState> {
  std::string actorId;
  VORTHUNE_EQ(RequestPartyStateIntent);
};
// Carries the wanted state and not a toggle, so sending it twice leaves the same setting.
struct SetAutoAcceptPartyInvitesIntent : SimIntentOf<SimIntentKind::setAutoAcceptPartyInvites> {
  std::string actorId;
  bool enabled = false;
  VORTHUNE_EQ(SetAutoAcceptPartyInvitesIntent);
};
struct RespondActivitySummonIntent : SimIntentOf<SimIntentKind::respondActivitySummon> {
  std::string actorId;
  bool accept = false;
  VORTHUNE_EQ(RespondActivitySummonIntent);
};
struct TeleportToPartyMemberIntent : SimIntentOf<SimIntentKind::teleportToPartyMember> {
  std::string actorId;
  std::string memberActorId;
  VORTHUNE_EQ(TeleportToPartyMemberIntent);
};
struct ChatIntent : SimIntentOf<SimIntentKind::chat> {
  std::string actorId;
  // A message sent without a channel counts as "say". The channel is free text here, so an unknown
  // name also reaches the handler.
  std::string channel = "say";
  std::string text;
  // Separate from the channel, so nothing in the record stops a whisper without a target or a
  // target on another channel.
  std::optional<std::string> whisperTarget;
  VORTHUNE_EQ(ChatIntent);
};
struct InspectPlayerIntent : SimIntentOf<SimIntentKind::inspectPlayer> {
  std::string actorId;
  std::string targetActorId;
  VORTHUNE_EQ(InspectPlayerIntent);
};
struct TeleportToFriendIntent : SimIntentOf<SimIntentKind::teleportToFriend> {
  std::string actorId;
  // Unlike the party targets, id and name are plain strings, so one that was not given shows up as
  // empty.
  std::string friendId;
  std::string friendName;
  VORTHUNE_EQ(TeleportToFriendIntent);
};
// Here actorId is the one who answers and requesterActorId the one who asked; swapping them would
// reverse the roles.
struct RespondFriendTeleportIntent : SimIntentOf<SimIntentKind::respondFriendTeleport> {
  std::string actorId;
  std::string requesterActorId;
  bool accept = false;
  VORTHUNE_EQ(RespondFriendTeleportIntent);
};

// Guild intents: `{{actorId, requestId}, own fields...}`.
struct FoundGuildIntent : GuildIntentOf<SimIntentKind::foundGuild> {
  std::string name;
  std::string tag;
  VORTHUNE_EQ(FoundGuildIntent);
};
struct InviteGuildIntent : GuildIntentOf<SimIntentKind::inviteGuild> {
  std::optional<std::string> targetActorId;
  std::optional<std::string> targetName;
  VORTHUNE_EQ(InviteGuildIntent);
};
// Carries neither a guild nor an inviter, so the invitation being answered has to be found from
// the actor.
struct RespondGuildInviteIntent : GuildIntentOf<SimIntentKind::respondGuildInvite> {
  bool accept = false;
  VORTHUNE_EQ(RespondGuildInviteIntent);
};
struct KickGuildMemberIntent : GuildIntentOf<SimIntentKind::kickGuildMember> {
  // A character id, whereas the guild invitation names its target by actor id or name; the two
  // fields are not interchangeable.
  std::string targetCharacterId;
  VORTHUNE_EQ(KickGuildMemberIntent);
};
struct LeaveGuildIntent : GuildIntentOf<SimIntentKind::leaveGuild> {
  VORTHUNE_EQ(LeaveGuildIntent);
};
struct DisbandGuildIntent : GuildIntentOf<SimIntentKind::disbandGuild> {
  VORTHUNE_EQ(DisbandGuildIntent);
};
struct TransferGuildLeaderIntent : GuildIntentOf<SimIntentKind::transferGuildLeader> {
  std::string targetCharacterId;
  VORTHUNE_EQ(TransferGuildLeaderIntent);
};
struct SetGuildRoleIntent : GuildIntentOf<SimIntentKind::setGuildRole> {
  std::string targetCharacterId;
  // Text and not the enum, so any string fits. The names given by guildRoleName are "leader",
  // "officer" and "member".
  std::string role;  // a GuildRole name
  VORTHUNE_EQ(SetGuildRoleIntent);
};
struct SetGuildTagIntent : GuildIntentOf<SimIntentKind::setGuildTag> {
  std::string tag;
  VORTHUNE_EQ(SetGuildTagIntent);
};
struct BuyGuildSlotIntent : GuildIntentOf<SimIntentKind::buyGuildSlot> {
  // Starts at -1 because 0 could be read as an expected price of nothing.
  int64_t expectedCost = -1;
  VORTHUNE_EQ(BuyGuildSlotIntent);
};
struct BidGuildIsleIntent : GuildIntentOf<SimIntentKind::bidGuildIsle> {
  int64_t amount = 0;
  // Starts at -1 so that an unfilled week differs from week 0, while the amount starts at 0.
  int64_t week = -1;
  VORTHUNE_EQ(BidGuildIsleIntent);
};
struct RequestGuildListIntent : GuildIntentOf<SimIntentKind::requestGuildList> {
  VORTHUNE_EQ(RequestGuildListIntent);
};
// Names a guild, so it can ask about one other than the actor's own; the guild state request has
// no such field.
struct RequestGuildRosterIntent : GuildIntentOf<SimIntentKind::requestGuildRoster> {
  std::string guildId;
  VORTHUNE_EQ(RequestGuildRosterIntent);
};
struct RequestGuildStateIntent : GuildIntentOf<SimIntentKind::requestGuildState> {
  VORTHUNE_EQ(RequestGuildStateIntent);
};
struct RequestGuildIsleIntent : GuildIntentOf<SimIntentKind::requestGuildIsle> {
  VORTHUNE_EQ(RequestGuildIsleIntent);
};

}  // namespace vorthune
