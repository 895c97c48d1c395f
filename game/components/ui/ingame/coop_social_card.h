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

// What the card asks of the rest of the program.
class CoopSocialWorld {
 public:
  virtual ~CoopSocialWorld() = default;
  // This device's friend code; empty when none can be had.
  virtual engine::Future<std::string> ownFriendCode() = 0;
  // Opens the relay room; nothing on success, else the text to show.
  virtual engine::Future<std::optional<std::string>> openRoom(CoopRole role, std::string room, std::string name) = 0;
  // Presence with the own code while the card is shown (its errors stay in
  // `presenceError`).
  virtual engine::Future<void> startPresence(std::string ownCode, std::string name) = 0;
  virtual std::optional<std::string> presenceError() const = 0;
  // Tells the card that `presenceError` may have changed.
  virtual engine::ui::Listenable& presenceChanges() = 0;
  // The account's sign-in before a room opens (the sign-in dialog when
  // needed); true once signed in.
  virtual engine::Future<bool> ensureSignedIn(engine::ui::BuildContext& context) = 0;
};

// The card's world: the process's own (the device's code, the process-wide
// co-op session and presence, the account's sign-in) unless a test set one.
struct CoopSocialPorts {
  CoopSocialWorld* world = nullptr;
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
