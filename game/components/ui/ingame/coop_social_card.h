#pragma once
// The social card the O key opens: its tabs (friends, guild, leaderboard,
// events); on the friends tab the friends list, the party card (invite,
// members, kick, leave), in co-op mode the session card (the room's state,
// its world rates, host, join or leave) and the own code, and the add-friend
// form, whose friend the device's list keeps.
// Hosting or joining opens the room first and, once it is open, closes the
// solo game view with a `CoopLaunchRequest`; the character select page then
// starts the co-op world with the chosen character.
#include <functional>
#include <optional>
#include <string>

#include "components/ui/character_select/world_entry_net.h"
#include "net/client/presence_service.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"

namespace vorthune {

// What the card asks of the rest of the program; the defaults are the
// process-wide co-op session, presence, room session and friend requests.
struct CoopSocialPorts {
  std::function<engine::Future<std::string>()> ownFriendCode;
  // Opens the relay room; nothing on success, else the text to show.
  std::function<engine::Future<std::optional<std::string>>(CoopRole role, std::string room, std::string name)>
      openRoom;
  // Presence with the own code while the card is shown (its errors stay in
  // `presenceError`).
  std::function<engine::Future<void>(std::string ownCode, std::string name)> startPresence;
  std::function<std::optional<std::string>()> presenceError;
  // Tells the card that `presenceError` may have changed.
  engine::ui::Listenable* presenceChanges = nullptr;
  // The account's sign-in before a room opens (the sign-in dialog when
  // needed); true once signed in. Empty: no sign-in is asked.
  std::function<engine::Future<bool>(engine::ui::BuildContext& context)> ensureSignedIn;
  // Closes the game view with the request.
  std::function<void(engine::ui::BuildContext& context, CoopLaunchRequest request)> launch;
};
CoopSocialPorts& coopSocialPorts();

// The character the game screen shows; the screen puts it in scope above its
// game, and the card names the player with it.
struct CoopPlayerName {
  std::string value;
  bool operator==(const CoopPlayerName&) const = default;
};
// Back to the process-wide defaults (tests).
void resetCoopSocialPorts();

// The card, closed by `close`.
engine::ui::V coopSocialCard(std::function<void()> close);

}  // namespace vorthune
