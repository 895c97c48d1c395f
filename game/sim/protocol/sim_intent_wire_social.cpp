// Wire form of the party, guild, chat and friend intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// The empty second list says that a struct names no base here, and the third gives the members
// visible to reflection. A member left out of the third list compiles without complaint but stays
// unknown to code that walks the description. Boost.Describe needs each of these lines in the
// namespace of the type it describes, hence the separate block ahead of the codec rules.
BOOST_DESCRIBE_STRUCT(InvitePartyIntent, (), (targetActorId, targetName))
BOOST_DESCRIBE_STRUCT(AcceptPartyInviteIntent, (), ())
BOOST_DESCRIBE_STRUCT(DeclinePartyInviteIntent, (), ())
BOOST_DESCRIBE_STRUCT(LeavePartyIntent, (), ())
BOOST_DESCRIBE_STRUCT(KickPartyMemberIntent, (), (targetActorId, targetName))
BOOST_DESCRIBE_STRUCT(RequestPartyStateIntent, (), ())
BOOST_DESCRIBE_STRUCT(SetAutoAcceptPartyInvitesIntent, (), (enabled))
BOOST_DESCRIBE_STRUCT(RespondActivitySummonIntent, (), (accept))
BOOST_DESCRIBE_STRUCT(TeleportToPartyMemberIntent, (), (memberActorId))
BOOST_DESCRIBE_STRUCT(ChatIntent, (), (channel, text, whisperTarget))
BOOST_DESCRIBE_STRUCT(InspectPlayerIntent, (), (targetActorId))
BOOST_DESCRIBE_STRUCT(TeleportToFriendIntent, (), (friendId, friendName))
BOOST_DESCRIBE_STRUCT(RespondFriendTeleportIntent, (), (requesterActorId, accept))

BOOST_DESCRIBE_STRUCT(FoundGuildIntent, (), (name, tag))
BOOST_DESCRIBE_STRUCT(InviteGuildIntent, (), (targetActorId, targetName))
BOOST_DESCRIBE_STRUCT(RespondGuildInviteIntent, (), (accept))
BOOST_DESCRIBE_STRUCT(KickGuildMemberIntent, (), (targetCharacterId))
BOOST_DESCRIBE_STRUCT(LeaveGuildIntent, (), ())
BOOST_DESCRIBE_STRUCT(DisbandGuildIntent, (), ())
BOOST_DESCRIBE_STRUCT(TransferGuildLeaderIntent, (), (targetCharacterId))
BOOST_DESCRIBE_STRUCT(SetGuildRoleIntent, (), (targetCharacterId, role))
BOOST_DESCRIBE_STRUCT(SetGuildTagIntent, (), (tag))
BOOST_DESCRIBE_STRUCT(BuyGuildSlotIntent, (), (expectedCost))
BOOST_DESCRIBE_STRUCT(BidGuildIsleIntent, (), (amount, week))
BOOST_DESCRIBE_STRUCT(RequestGuildListIntent, (), ())
BOOST_DESCRIBE_STRUCT(RequestGuildRosterIntent, (), (guildId))
BOOST_DESCRIBE_STRUCT(RequestGuildStateIntent, (), ())
BOOST_DESCRIBE_STRUCT(RequestGuildIsleIntent, (), ())
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// None of the guild member lists above names requestId, so its special reader is stated once, on
// GuildIntent, and not intent by intent.
template <>
inline constexpr auto kWireRules<GuildIntent> = std::array{
    FieldRule{.member = "requestId", .read = Read::guildRequestId},
};
// Each rule finds its field by the text in .member, so renaming a member means changing the string
// here as well as the describe line. Both ways of pointing at the target get the same write rule.
template <>
inline constexpr auto kWireRules<InvitePartyIntent> = std::array{
    FieldRule{.member = "targetActorId", .write = Write::nonEmpty},
    FieldRule{.member = "targetName", .write = Write::nonEmpty},
};
// Same pair of rules as for an invitation, since a kick names its target through the same two
// fields.
template <>
inline constexpr auto kWireRules<KickPartyMemberIntent> = std::array{
    FieldRule{.member = "targetActorId", .write = Write::nonEmpty},
    FieldRule{.member = "targetName", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<InviteGuildIntent> = std::array{
    FieldRule{.member = "targetActorId", .write = Write::nonEmpty},
    FieldRule{.member = "targetName", .write = Write::nonEmpty},
};
// Only the name has a rule of its own; friendId is described above but has no entry here.
template <>
inline constexpr auto kWireRules<TeleportToFriendIntent> = std::array{
    FieldRule{.member = "friendName", .write = Write::nonEmpty},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

// These specialisations must stand before socialIntentCodecs, whose codec list may instantiate the
// general template. C++ does not allow a specialisation to follow the first use that would
// instantiate it.
template <>
inline constexpr bool kKeepsActingActor<TeleportToPartyMemberIntent> = true;
template <>
inline constexpr bool kKeepsActingActor<TeleportToFriendIntent> = true;
template <>
inline constexpr bool kKeepsActingActor<RespondFriendTeleportIntent> = true;

// The span borrows the static table below, so it stays valid for the life of the program and
// callers own nothing.
std::span<const IntentCodec> socialIntentCodecs() {
  // A new intent needs an entry here as well as its describe line, because the description alone
  // does not put it in this table. The order follows the describe block, which makes a gap easy to
  // spot.
  static constexpr auto kCodecs =
      codecsOf<InvitePartyIntent, AcceptPartyInviteIntent, DeclinePartyInviteIntent, LeavePartyIntent,
               KickPartyMemberIntent, RequestPartyStateIntent, SetAutoAcceptPartyInvitesIntent,
               RespondActivitySummonIntent, TeleportToPartyMemberIntent, ChatIntent, InspectPlayerIntent,
               TeleportToFriendIntent, RespondFriendTeleportIntent, FoundGuildIntent, InviteGuildIntent,
               RespondGuildInviteIntent, KickGuildMemberIntent, LeaveGuildIntent, DisbandGuildIntent,
               TransferGuildLeaderIntent, SetGuildRoleIntent, SetGuildTagIntent, BuyGuildSlotIntent,
               BidGuildIsleIntent, RequestGuildListIntent, RequestGuildRosterIntent, RequestGuildStateIntent,
               RequestGuildIsleIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
