/*
 * Builds the menu for another player and stacks the full-screen cards of the game screen. The menu
 * is a function of the current target and the social states: any change rebuilds its rows, and a
 * row that acts closes the menu before handing its work on. Celebration cards are chained through
 * a list of turns, so one whose state is already open stays hidden until those ahead of it have
 * closed. Turn order and stacking order are separate: the first decides who waits, the second who
 * covers whom. A reset puts the states behind these layers back, one after the other.
 */
#include "components/ui/ingame/ingame_overlays.h"

#include <algorithm>

#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/arena/arena_panel.h"
#include "core/ascii_text.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/game_text_style.h"
#include "components/ui/hud_widgets.h"
#include "audio/game_sfx.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/shell_services.h"
#include "components/ui/spellbook/spell_unlock_state.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/trade/player_trade.h"
#include "components/ui/trade/player_trade_panel.h"
#include "components/game/items/equipment_state_manager.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "platform/ui/layout.h"
#include "sim/social/guild_rules.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Both sides of a name comparison must go through this key, so that " Ash " and "ash" meet as
// "ash". The lambda takes unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 can be as plain char.
std::string playerCardNameKey(std::string_view name) {
  std::string k(ascii_text::trimBlanks(name));
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return k;
}

// Adds or removes the friend; the banner tells how it went. The card is
// closed before, so nothing here reaches back into it.
engine::Future<void> playerCardToggleFriend(std::string actorId, std::string name, std::optional<SocialFriend> mate) {
  // The parameters are taken by value: the coroutine can resume after the menu row that started it
  // is gone, and references would dangle by then.
  FriendSocialService& service = friendSocialService();
  std::optional<std::string> error;
  try {
    // One await a statement: GCC 12 mis-builds co_await inside ?:.
    if (mate)
      error = co_await service.removeFriend(*mate);
    else
      error = co_await service.sendToActorId(actorId, name);
  } catch (const std::exception& e) {
    // The menu rows discard the future, so an exception's text is turned into an ordinary error
    // here and reaches the player through the same banner.
    error = e.what();
  }
  if (error)
    gameBannerState().show(*error);
  else
    gameBannerState().show(mate ? "Removed " + name + " from Friends" : "Friend request sent to " + name);
}

}  // namespace

// An existing friend wins over a pending request. A name that is blank after trimming gives an
// empty key, which matches no request and so falls through to add.
PlayerCardFriendRow playerCardFriendRow(const FriendSocialService& service, const std::string& name) {
  if (service.friendMatchingName(name)) return PlayerCardFriendRow::remove;
  const std::string key = playerCardNameKey(name);
  for (const FriendRequest& r : service.social.outgoing)
    if (r.status == FriendRequestStatus::pending && !key.empty() && playerCardNameKey(r.toDisplayName) == key)
      return PlayerCardFriendRow::pending;
  return PlayerCardFriendRow::add;
}

// The checks run from cheap to specific, and the role is tested before it is dereferenced: a
// player without a guild role gets false without canInvite being asked.
bool playerCardOffersGuildInvite(const std::string& targetActorId) {
  const SocialIntentPorts& ports = socialIntentPorts();
  if (!ports.connected()) return false;
  const GuildState& g = guildState();
  const std::optional<GuildRole> role = g.myRole();
  return role && GuildRules::canInvite(*role) && !g.tagFor(targetActorId);
}

namespace {

constexpr Color kMenuDark{0xF2161210};
constexpr Color kMenuBrown{0xFF8A6A3A};
constexpr Color kMenuRowFill{0xFF332820};
constexpr Color kMenuText{0xFFEDE3D0};

// One row of the player menu: its icon, its label, the tap.
V playerMenuRow(const std::string& iconName, const std::string& label, std::function<void()> action,
                const std::string& key) {
  V look = hudFramedBox(
      kMenuRowFill, Color(0xFF3A2E24), 6, EdgeInsets::symmetric(8, 5),
      row({icon(iconName, 14, kOverlayGold), sizedBox(8, 0), expanded(gameUiLine(label, 12, kMenuText, 600))},
          {MainAxisAlignment::start, CrossAxisAlignment::center}));
  // The click sound is wrapped around the action here, so callers pass the bare action and must
  // not add the sound themselves.
  return keyed(key, onTap(look, GameSfx::withClick(std::move(action))));
}

}  // namespace

// Another player's menu, opened by a long press on its figure: a card 210 px
// wide under the minimap. Each row closes the menu and hands its work to the
// state that owns it; Inspect is dimmed while the local player may not
// inspect, yet still runs (its refusal says why).
V playerActionMenu() {
  auto& menu = playerActionMenuState();
  // A notification from any of these rebuilds the open menu, so rows such as the guild invite or
  // the teleport can appear or go while the player is looking at it.
  auto sources = std::make_shared<MergedListenable>(
      std::vector<Listenable*>{&menu, &partyState(), &equipmentStateManager().statusNotifier, &guildState(),
                               &friendsRepository(), &friendSocialService()});
  // The builder is given a raw pointer to the merged listenable. The copy of the shared pointer
  // captured by the lambda is what keeps it alive as long as the builder.
  return listenableBuilder(sources.get(), [&menu, sources](BuildContext&) -> V {
    const auto& t = menu.target();
    if (!t) return emptyBox();
    // Closing comes first, so the target may no longer exist when f runs. That is why the rows
    // capture copies of the id and name and never t itself. An empty f is allowed: the row then
    // just closes the menu.
    auto act = [&menu](std::function<void()> f) {
      return [&menu, f] {
        menu.close();
        if (f) f();
      };
    };
    ButtonOptions x;
    x.semanticLabel = L10n::render("Close");
    std::vector<V> rows{
        row({icon("person", 16, kOverlayGold), sizedBox(6, 0),
             expanded(gameUiLine(t->name, 13, kOverlayGold, 700, false)),
             keyed("player-card-close", iconButton("close", GameSfx::withClick([&menu] { menu.close(); }), x))},
            {MainAxisAlignment::start, CrossAxisAlignment::center}),
        sizedBox(0, 4)};
    // Puts a gap of 4 under each row. Inspect, the last row, is pushed directly so that no gap
    // trails at the bottom of the card.
    auto add = [&rows](V v) {
      rows.push_back(std::move(v));
      rows.push_back(sizedBox(0, 4));
    };
    add(playerMenuRow("gavel", "Attack", act(t->attack), "player-card-attack"));
    add(playerMenuRow("directions-walk", "Follow", act(t->follow), "player-card-follow"));
    add(playerMenuRow("group-add", "Invite to party",
                      act([id = t->actorId, name = t->name] { partyState().invite(name, id); }), "player-card-invite"));
    if (playerCardOffersGuildInvite(t->actorId))
      add(playerMenuRow("shield", "Invite to guild", act([id = t->actorId] { guildState().invitePlayer(id); }),
                        "player-card-guild-invite"));
    if (partyState().contains(t->actorId))
      add(playerMenuRow("navigation", "Teleport to party member",
                        act([id = t->actorId] { partyState().teleportTo(id); }), "player-card-teleport"));
    FriendSocialService& friends = friendSocialService();
    // The three cases share one key, so the friend row keeps its identity when a rebuild moves it
    // from one case to another.
    switch (playerCardFriendRow(friends, t->name)) {
      case PlayerCardFriendRow::remove:
        // The friend entry is looked up while the row is built, not at the tap, so the removal
        // acts on the entry that made this row appear.
        add(playerMenuRow("person-remove", "Remove from Friends",
                          act([id = t->actorId, name = t->name, mate = friends.friendMatchingName(t->name)] {
                            (void)playerCardToggleFriend(id, name, mate);
                          }),
                          "player-card-friend"));
        break;
      case PlayerCardFriendRow::pending:
        // Only the click: the request is out and the menu stays.
        add(playerMenuRow(
            "person-add", "Request pending", [] {}, "player-card-friend"));
        break;
      case PlayerCardFriendRow::add:
        // Passing no friend entry is what selects the request path in playerCardToggleFriend.
        add(playerMenuRow("person-add", "Add to Friends", act([id = t->actorId, name = t->name] {
                            (void)playerCardToggleFriend(id, name, std::nullopt);
                          }),
                          "player-card-friend"));
        break;
    }
    add(playerMenuRow("mail", "Message", act([name = t->name] { chatState().beginPrivateMessage(name); }),
                      "player-card-message"));
    // Offline the trade state itself says that trading needs a connection.
    add(playerMenuRow("swap-horiz", "Trade", act([id = t->actorId] { playerTradeState().requestTrade(id); }),
                      "player-card-trade"));
    const bool canInspect = playerInspectState().localCheck() == PlayerInspectResult::ok;
    // The whole target is copied because figureMoving is asked at the moment of the tap, after the
    // menu has closed, rather than when the row was built.
    rows.push_back(opacity(canInspect ? 1 : 0.45, playerMenuRow("person-search", "Inspect", act([target = *t] {
                                                                  playerInspectState().request(target.actorId,
                                                                                               target.figureMoving(),
                                                                                               target.name);
                                                                }),
                                                                "player-card-inspect")));
    V card = hudFramedBox(kMenuDark, kMenuBrown, 8, EdgeInsets::all(8),
                          column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
    // The width is fixed while NAN leaves the height open, so the card grows and shrinks with the
    // optional rows of its column.
    return keyed("player-card", sizedBox(210, NAN, absorbPointer(card, false)));
  });
}

namespace {

// A card that waits its turn: what it listens to and whether it is open.
struct CelebrationCardTurn {
  // Not owned. It has to notify whenever the answer of open changes, or the cards waiting behind
  // this one would not be rebuilt and would stay hidden.
  Listenable* changes;
  std::function<bool()> open;
};

// In the order they take turns.
std::vector<CelebrationCardTurn> celebrationCardTurns() {
  // The position in this list is the turn number that gameScreenOverlayLayers passes as a literal,
  // from 0 for the quest reward to 6 for the teleport stone. Inserting or moving an entry means
  // renumbering those calls.
  return {
      {&questCompleteState(), [] { return questCompleteState().reward().has_value(); }},
      {&arenaVictoryState(), [] { return arenaVictoryState().reward.has_value(); }},
      {&dungeonCompletionDialogs(), [] { return !dungeonCompletionDialogs().open.empty(); }},
      {&spellUnlockState(), [] { return !spellUnlockState().pending.empty(); }},
      {&upgradeSuccessState(), [] { return upgradeSuccessState().pending() != nullptr; }},
      {&rebirthRewardState(), [] { return rebirthRewardState().pending().has_value(); }},
      {&teleportStoneUnlockState(), [] { return teleportStoneUnlockState().stoneName().has_value(); }},
  };
}

// Wraps a card so that it shows once every entry before its turn is closed. Turn 3, the spell
// unlock, waits for the quest, arena and dungeon entries at 0, 1 and 2. Waiting only hides the
// card: its own state is not touched, so it appears when its turn comes.
V celebrationCardInTurn(const std::vector<CelebrationCardTurn>& turns, size_t turn, V card) {
  std::vector<Listenable*> sources;
  std::vector<std::function<bool()>> earlier;
  // The second bound keeps a turn past the end of the list from reading outside it; such a card
  // would wait for all the entries.
  for (size_t i = 0; i < turn && i < turns.size(); ++i) {
    sources.push_back(turns[i].changes);
    earlier.push_back(turns[i].open);
  }
  // The card with turn 0 waits for nobody and needs no builder around it.
  if (earlier.empty()) return card;
  auto merged = std::make_shared<MergedListenable>(std::move(sources));
  // The lambda owns the merged listenable, which the builder holds as a raw pointer, and its own
  // list of checks, so nothing here depends on the caller's turns afterwards.
  return listenableBuilder(merged.get(), [merged, earlier = std::move(earlier), card](BuildContext&) -> V {
    for (const auto& open : earlier)
      if (open()) return emptyBox();
    return card;
  });
}

}  // namespace

GameScreenOverlayLayers gameScreenOverlayLayers(const GameScreenLayout&) {
  GameScreenOverlayLayers out;
  // Cards that open together (a reward, the spell it unlocked) take turns
  // rather than opening one over the other: each waits for those before it.
  const std::vector<CelebrationCardTurn> turns = celebrationCardTurns();
  // Capturing turns by reference is fine because the lambda does not leave this function and the
  // wrapper copies the entries it needs.
  auto inTurn = [&turns](size_t turn, V card) { return celebrationCardInTurn(turns, turn, std::move(card)); };
  // Bottom to top, as the game screen stacks them: a quest's reward covers
  // the party, trade and inspect layers, the celebrations cover the reward.
  for (V v :
       {worldMapOverlay(), deathOverlay(), classUnlockOverlay(), inTurn(6, teleportStoneUnlockOverlay()),
        offerAltairOverlay(), summonAltairOverlay(), partyInviteOverlay(), activitySummonOverlay(),
        friendTeleportOverlay(), playerTradeInviteOverlay(), playerInspectPanel(), inTurn(0, questCompleteOverlay()),
        inTurn(1, arenaVictoryOverlay()), inTurn(3, spellUnlockOverlay()), inTurn(4, upgradeSuccessOverlay()),
        inTurn(5, rebirthRewardOverlay()), inTurn(2, dungeonCompletionOverlay()), npcServiceCardOverlay()})
    out.belowBanner.push_back(positionedFill(v));
  // This goes in a separate list because the game view appends it after the boot overlay, while
  // the other cards are inserted below the travel, countdown, banner and boot layers.
  out.top.push_back(positionedFill(connectionLostOverlay()));
  return out;
}

// The dungeon dialogs are claimed one at a time until none is open, so the loop relies on claimTop
// taking an entry off the list.
void resetOverlayStates() {
  playerDeath().clear();
  upgradeSuccessState().reset();
  classUnlockState().dismiss();
  rebirthRewardState().reset();
  while (!dungeonCompletionDialogs().open.empty()) dungeonCompletionDialogs().claimTop();
  arenaTimerState().clear();
  dungeonTimerState().show(0);
  arenaVictoryState().dismiss();
  // These two fields are written directly, without a notification from this function.
  auto& arena = arenaOverlayStateManager();
  arena.rejectReason.reset();
  arena.cooldownRemainingSeconds = 0;
  hudInfoPopupState().reset();
  npcServiceCardState().close();
  questCompleteState().dismiss();
  spellUnlockState().clear();
  teleportStoneUnlockState().dismiss();
  playerActionMenuState().close();
}

}  // namespace vorthune
