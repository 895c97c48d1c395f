// The dispatch rows of parties, guilds, chat, friend teleports, inspection, activity summons and
// the bots.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

namespace {

// Cuts whitespace from both ends and keeps what lies between. For "  Ann " the first kept index is
// 2 and the last is 4, so substr(2, 3) gives "Ann". Text made up of whitespace alone returns early
// as an empty string, because npos is no valid start.
std::string socialTrimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

// A name of blanks counts as no name, so the sentences built from it do not begin with a gap. The
// result is the trimmed name, not the one that was passed in.
std::string socialNameOr(const std::string& name, const char* fallback) {
  const std::string t = socialTrimmed(name);
  return t.empty() ? fallback : t;
}

}  // namespace

// Serves both GuildIsleStateEvent and GuildStateEvent. The template argument names only the first,
// so the real kind has to be read before either cast.
template <>
void GameWorldSimBridge::applyRow<GuildIsleStateEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const bool isle = ev.kind() == GuildIsleStateEvent::kKind;
  // Both branches yield a string held by the event itself, so the reference stays valid while ev
  // does. Each field is reached through the cast that matches the kind.
  const std::string& actorId = isle ? static_cast<const GuildIsleStateEvent&>(ev).actorId
                                    : static_cast<const GuildStateEvent&>(ev).actorId;
  const std::optional<int64_t> goldAfter = isle ? static_cast<const GuildIsleStateEvent&>(ev).goldAfter
                                                : static_cast<const GuildStateEvent&>(ev).goldAfter;
  // Gold is a total and belongs to the local hero alone. The guild text below has no such test,
  // because news about another member can still matter to this player; uiState decides whether
  // there is any.
  if (isLocalActor(actorId) && goldAfter && c) {
    c->setGold(*goldAfter);
    notifyUI();
  }
  if (auto text = uiState(ev)) {
    chatLine(*text);
    banner(*text);
  }
}

// Also serves GuildRejectedEvent, which is why the event goes to uiState uncast. A returned text
// appears both in the chat and as a banner, and without one nothing is shown.
template <>
void GameWorldSimBridge::applyRow<GuildInviteReceivedEvent>(const SimEvent& ev) {
  if (auto text = uiState(ev)) {
    chatLine(*text);
    banner(*text);
  }
}

template <>
void GameWorldSimBridge::applyRow<PartyUpdatedEvent>(const SimEvent& ev) {
  if (auto text = uiState(ev)) {
    chatLine(*text);
    // Each text goes to the chat, but only one that starts with "You " also gets a banner. "You
    // left the party." would appear in both, "Ann left the party." in the chat alone. Rewording
    // the UI's texts can therefore change where they appear.
    if (text->rfind("You ", 0) == 0) banner(*text);
  }
}

// Compares with intentActorId rather than calling isLocalActor, as do the declined summon and two
// of the friend teleport rows. The two tests are separate calls and should not be swapped without
// checking both.
template <>
void GameWorldSimBridge::applyRow<ActivitySummonRejectedEvent>(const SimEvent& ev) {
  if (static_cast<const ActivitySummonRejectedEvent&>(ev).actorId == intentActorId()) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<ActivitySummonDeclinedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ActivitySummonDeclinedEvent&>(ev);
  if (e.hostActorId == intentActorId())
    banner(socialNameOr(e.memberName, "A party member") + " declined to join your activity.");
}

template <>
void GameWorldSimBridge::applyRow<ActivitySummonAcceptedEvent>(const SimEvent& ev) {
  applyActivitySummonAccepted(static_cast<const ActivitySummonAcceptedEvent&>(ev));
}

// Also serves FriendTeleportRequestedEvent, so nothing here may cast to the offered type. The
// offer's text goes to the chat only.
template <>
void GameWorldSimBridge::applyRow<ActivitySummonOfferedEvent>(const SimEvent& ev) {
  if (auto text = uiState(ev)) chatLine(*text);
}

// Only the player who sent the invite is told. The UI state is updated first and its returned text
// is dropped, as the banner is worded here. A blank name gives "A player declined your party
// invite."
template <>
void GameWorldSimBridge::applyRow<PartyInviteDeclinedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const PartyInviteDeclinedEvent&>(ev);
  if (!isLocalActor(e.fromActorId)) return;
  uiState(ev);
  banner(socialNameOr(e.toName, "A player") + " declined your party invite.");
}

template <>
void GameWorldSimBridge::applyRow<PartyInviteReceivedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const PartyInviteReceivedEvent&>(ev);
  if (!isLocalActor(e.toActorId)) return;
  uiState(ev);
  chatLine(e.fromName + " invited you to a party.");
}

template <>
void GameWorldSimBridge::applyRow<FriendTeleportRejectedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const FriendTeleportRejectedEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<FriendTeleportDeclinedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const FriendTeleportDeclinedEvent&>(ev);
  if (e.actorId == intentActorId()) banner(socialNameOr(e.friendName, "Your friend") + " declined your teleport.");
}

template <>
void GameWorldSimBridge::applyRow<FriendTeleportRequestSentEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const FriendTeleportRequestSentEvent&>(ev);
  if (e.actorId == intentActorId())
    banner("Asked " + socialNameOr(e.friendName, "Your friend") + " to accept your teleport.");
}

// The new gold total is set and announced before the warp, so the price is already shown when the
// floor changes. Only the local hero is moved by this row.
template <>
void GameWorldSimBridge::applyRow<FriendTeleportEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const FriendTeleportEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  setLocalGold(e.goldAfter);
  notifyUI();
  warp(e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<AutoHuntOfflineRejectedEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const AutoHuntOfflineRejectedEvent&>(ev);
  // The hand-over is completed with a message when it fails and with nullopt when it succeeds, as
  // the next row does. Any reason other than "not_server_play" gets the general sentence.
  if (isLocalActor(e.actorId) && ui)
    ui->completeAutoHuntHandOver(e.reason == "not_server_play" ? "The bot can only stay online on a server world."
                                                               : "The bot cannot take over right now.");
}

template <>
void GameWorldSimBridge::applyRow<AutoHuntOfflineStartedEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  if (isLocalActor(static_cast<const AutoHuntOfflineStartedEvent&>(ev).actorId) && ui)
    ui->completeAutoHuntHandOver(std::nullopt);
}

// Unlike the two hand-over rows, this one is not limited to the local hero: it records the sleep
// state of whichever actor is named. An empty id is dropped because there is nobody to mark.
template <>
void GameWorldSimBridge::applyRow<AutoHuntAsleepEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const AutoHuntAsleepEvent&>(ev);
  if (!e.actorId.empty() && ui) ui->setRemoteAsleep(e.actorId, e.asleep);
}

template <>
void GameWorldSimBridge::applyRow<ChatRejectedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const ChatRejectedEvent&>(ev).actorId)) uiState(ev);
}

// Splits by speaker. A line from somebody else goes to uiState. One from the local hero is only
// checked for a command the server did not know, and showing it again would put it in the log
// twice.
template <>
void GameWorldSimBridge::applyRow<ChatEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ChatEvent&>(ev);
  if (isLocalActor(e.actorId)) {
    // The player's own line is already in the log; only the notice is new.
    if (auto notice = AdminCommandAuthority::unknownToServerNotice(e.text)) chatLine(*notice);
  } else {
    uiState(ev);
  }
}

// Some kinds need no row of their own: four go straight to applyUiState and the party refusal to
// bannerUiState. Three pairs share a function: the guild states, the guild invite with the guild
// refusal, and the summon offer with the teleport request. The array is static, so the span
// remains valid for the caller.
std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::socialRows() {
  static constexpr Row rows[] = {
      {GuildTagsEvent::kKind, &GameWorldSimBridge::applyUiState},
      {GuildRosterEvent::kKind, &GameWorldSimBridge::applyUiState},
      {GuildListEvent::kKind, &GameWorldSimBridge::applyUiState},
      {PlayerInspectedEvent::kKind, &GameWorldSimBridge::applyUiState},
      {GuildIsleStateEvent::kKind, &GameWorldSimBridge::applyRow<GuildIsleStateEvent>},
      {GuildStateEvent::kKind, &GameWorldSimBridge::applyRow<GuildIsleStateEvent>},
      {GuildInviteReceivedEvent::kKind, &GameWorldSimBridge::applyRow<GuildInviteReceivedEvent>},
      {GuildRejectedEvent::kKind, &GameWorldSimBridge::applyRow<GuildInviteReceivedEvent>},
      {PartyActionRejectedEvent::kKind, &GameWorldSimBridge::bannerUiState},
      {PartyUpdatedEvent::kKind, &GameWorldSimBridge::applyRow<PartyUpdatedEvent>},
      {ActivitySummonRejectedEvent::kKind, &GameWorldSimBridge::applyRow<ActivitySummonRejectedEvent>},
      {ActivitySummonDeclinedEvent::kKind, &GameWorldSimBridge::applyRow<ActivitySummonDeclinedEvent>},
      {ActivitySummonAcceptedEvent::kKind, &GameWorldSimBridge::applyRow<ActivitySummonAcceptedEvent>},
      {ActivitySummonOfferedEvent::kKind, &GameWorldSimBridge::applyRow<ActivitySummonOfferedEvent>},
      {FriendTeleportRequestedEvent::kKind, &GameWorldSimBridge::applyRow<ActivitySummonOfferedEvent>},
      {PartyInviteDeclinedEvent::kKind, &GameWorldSimBridge::applyRow<PartyInviteDeclinedEvent>},
      {PartyInviteReceivedEvent::kKind, &GameWorldSimBridge::applyRow<PartyInviteReceivedEvent>},
      {FriendTeleportRejectedEvent::kKind, &GameWorldSimBridge::applyRow<FriendTeleportRejectedEvent>},
      {FriendTeleportDeclinedEvent::kKind, &GameWorldSimBridge::applyRow<FriendTeleportDeclinedEvent>},
      {FriendTeleportRequestSentEvent::kKind, &GameWorldSimBridge::applyRow<FriendTeleportRequestSentEvent>},
      {FriendTeleportEvent::kKind, &GameWorldSimBridge::applyRow<FriendTeleportEvent>},
      {AutoHuntOfflineRejectedEvent::kKind, &GameWorldSimBridge::applyRow<AutoHuntOfflineRejectedEvent>},
      {AutoHuntOfflineStartedEvent::kKind, &GameWorldSimBridge::applyRow<AutoHuntOfflineStartedEvent>},
      {AutoHuntAsleepEvent::kKind, &GameWorldSimBridge::applyRow<AutoHuntAsleepEvent>},
      {ChatRejectedEvent::kKind, &GameWorldSimBridge::applyRow<ChatRejectedEvent>},
      {ChatEvent::kKind, &GameWorldSimBridge::applyRow<ChatEvent>},
  };
  return rows;
}

}  // namespace vorthune
