#pragma once
// The social panel's tabs beside the co-op card: the friends list with its
// requests, the guild page and the leaderboard. Each draws its client state
// and redraws when it notifies; the view models are pure so tests read them.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/chat/chat_state.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/social/leaderboard_service.h"
#include "platform/ui/navigator.h"
#include "platform/ui/element.h"
#include "save/social_snapshot.h"
#include "components/ui/night_reign/night_reign_client.h"

namespace vorthune {

class FriendSocialService;

enum class SocialTab : uint8_t { friends, guild, leaderboard, events };
std::string_view socialTabName(SocialTab tab);
// The line under the panel's title.
std::string socialSubtitle(SocialTab tab, bool online, bool touch);

// ---- friends
struct FriendRowModel {
  std::string id, name, detail;  // detail: the code, or "Added from current session"
  bool online = false;
};
std::vector<FriendRowModel> friendRows(const std::vector<FriendEntry>& list, const SocialSnapshot& social);
// A friend action's outcome as the social panel's status line takes it: the
// edit given changes its notice and its error.
using FriendStatusEdit = std::function<void(std::optional<std::string>& notice, std::optional<std::string>& error)>;
using FriendStatusSink = std::function<void(const FriendStatusEdit& edit)>;
// The heading "Friends (n)" and the list of the device's friends, each with
// its avatar, teleport (online friends), join (co-op mode) and remove; the
// list is as tall as its rows up to `listHeight`, and scrolls beyond it.
// `join` (co-op mode only; none online) joins a friend's hosted world by its
// code; `canJoin` is false while busy or in a room, `inRoom` while in one.
// `service`: the process-wide one when none (benchmarks give their own).
// A removal's outcome goes to `told`: "Removed <name>", or the error.
engine::ui::V friendsSection(std::function<void(std::string code)> join = nullptr, bool canJoin = false,
                             bool inRoom = false, double listHeight = 160, FriendSocialService* service = nullptr,
                             FriendStatusSink told = nullptr);
// The friend requests waiting for an answer (the relay's too when `relay`,
// co-op mode). An answer's outcome goes to `told` (an accept's notice or
// error, "Declined request"); without one the service's last error or
// notice shows under the requests.
engine::ui::V friendRequestsSection(bool relay, FriendSocialService* service = nullptr,
                                    FriendStatusSink told = nullptr);
// The avatar's letter: the name's first character, capitalised; "?" for none.
std::string friendAvatarLetter(const std::string& name);
// A column of `children`, `gap` apart, as tall as they are up to
// `maxHeight`, beyond which it scrolls with its scrollbar always shown.
engine::ui::V cappedScrollList(double maxHeight, std::vector<engine::ui::V> children, double gap, bool touch);
// The join icon's tooltip for an entry.
std::string friendJoinTooltip(bool hasCode, bool inRoom);

// ---- guild
struct GuildMemberRowModel {
  std::string characterId, name, roleLabel;
  bool online = false, mine = false;
  bool canPromote = false, canDemote = false, canMakeLeader = false, canKick = false;
};
struct GuildPageModel {
  bool available = false;        // false: only "Guilds are available on online worlds."
  bool hasGuild = false;
  std::string title;             // "[TAG] Name"
  std::string memberCount;       // "3 / 10 members"
  std::optional<std::string> slotButton;  // none: not the role's to buy
  bool slotButtonEnabled = false;
  bool canInvite = false, canChangeTag = false;
  bool showLeave = false, showDisband = false;
  std::string onlineLine;        // "Members: 2 online"
  std::vector<GuildMemberRowModel> members;  // online first, then rank, then join time
};
GuildPageModel guildPageModel(const GuildState& g, bool available);
// The found card's check: the error to show, else none and the canonical forms.
std::optional<std::string> guildFoundError(const std::string& name, const std::string& tag);
// The guild chat card's lines: "Name: text" of the newest 30 guild lines.
std::vector<std::string> guildChatLines(const std::deque<ChatMessage>& log);
engine::ui::V guildTab(bool available);
// The Crown Isle card's "Give gold": the amount now armed, the amount to
// send, and the error to show. Only the digits of the field count.
struct GuildBidPress {
  std::optional<int64_t> armed, send;
  std::optional<std::string> error;
  bool operator==(const GuildBidPress&) const = default;
};
GuildBidPress guildBidPress(const std::string& field, std::optional<int64_t> armed);
// "This week's auction closes in 2 d 5 h." from the week's end and now.
std::string guildIsleClosesText(int64_t weekEndsMs, int64_t nowMs);

// ---- leaderboard
std::string leaderboardValueText(LeaderboardCategory category, int64_t value);
std::string leaderboardEmptyText(const LeaderboardQuery& query);
// A row's class as the board names it ("Fire Mage"; "Unclassified" for none).
std::string leaderboardClassName(const std::string& classId);
// The class filter's items: "All classes" (value ""), the classes by label,
// then "Unclassified" ("none").
const std::vector<engine::ui::MenuItem>& leaderboardClassOptions();
engine::ui::V leaderboardTab(LeaderboardSource initial);

// ---- events
class GlobalEventMutes;
class NightReignState;
struct NightReignEventsRowModel {
  std::string status;
  std::string needs;                      // what enlisting takes, told before the panel refuses
  bool hidden = false;                    // "Muted - hidden from your screen"
  std::optional<std::string> muteButton;  // "Mute" or "Show"; none while a run is on
};
NightReignEventsRowModel nightReignEventsRow(const NightReignState& s, const GlobalEventMutes& mutes, int64_t rebirths);
// The mute switch and the Zorer Iziru row; `open` shows the event's panel.
engine::ui::V globalEventsView(std::function<void()> open, bool touch);

}  // namespace vorthune
