#pragma once
// The second set of the game screen's layers in one place: the full-screen
// cards (death, celebrations, rewards, arena victory, connection lost), in
// their stacking order. The chips, countdowns and info popup are the HUD's
// (top_overlay), so an open panel covers them.
#include <cstdint>
#include <string>
#include <vector>

#include "components/ui/ingame/game_screen_layout.h"
#include "platform/ui/element.h"

namespace vorthune {

struct GameScreenOverlayLayers {
  // Over the HUD and its panels, under the banner: the death screen and the
  // cards.
  std::vector<engine::ui::V> belowBanner;
  // Over the boot screen: the connection-lost screen.
  std::vector<engine::ui::V> top;
};
GameScreenOverlayLayers gameScreenOverlayLayers(const GameScreenLayout& layout);

// Another player's menu while `playerActionMenuState` holds a target (the
// minimap's side column shows it under the map); nothing otherwise.
engine::ui::V playerActionMenu();

class FriendSocialService;
// The card's friend row for a player of that name: a friend (trimmed, any
// case) is removed, a pending outgoing request only shown, else added.
enum class PlayerCardFriendRow : uint8_t { remove, pending, add };
PlayerCardFriendRow playerCardFriendRow(const FriendSocialService& service, const std::string& name);
// "Invite to guild": online, the own role may invite and the target wears
// no guild tag.
bool playerCardOffersGuildInvite(const std::string& targetActorId);

// Every state these layers follow back to its start (a new game, a test).
void resetOverlayStates();

}  // namespace vorthune
