/*
 * Builds the friends part of the social card, along with the names and subtitles of its tabs. Both
 * sections find their service through friendSources and return a builder that listens to the
 * service and its repository. An answer button starts a service call and leaves the wait to a
 * small coroutine, which passes the outcome to the panel's sink. Without a sink, the requests
 * section shows the service's own message or notice instead.
 */
#include "components/ui/social/social_tabs.h"
#include "components/ui/party/party_states.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/social/social_tab_parts.h"
#include "core/ascii_text.h"
#include "l10n/l10n.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/runtime/executor.h"
#include "platform/ui/painting.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::TextStyle;
using namespace social_tab_parts;

// A value outside the enum falls through the switch and is treated as the friends tab.
std::string_view socialTabName(SocialTab tab) {
  switch (tab) {
    case SocialTab::friends: return "friends";
    case SocialTab::guild: return "guild";
    case SocialTab::leaderboard: return "leaderboard";
    case SocialTab::events: return "events";
  }
  return "friends";
}

// Online wins over touch: touch changes nothing but the offline friends subtitle, and the events
// subtitle ignores both flags.
std::string socialSubtitle(SocialTab tab, bool online, bool touch) {
  switch (tab) {
    case SocialTab::friends: return online ? "Friends - MMO" : touch ? "Friends - Co-op" : "Friends - Co-op - O";
    case SocialTab::guild: return online ? "Guild - MMO" : "Guild";
    case SocialTab::leaderboard: return online ? "Leaderboard - MMO" : "Leaderboard";
    case SocialTab::events: return "Events";
  }
  return {};
}

// ---------------------------------------------------------------- friends

std::vector<FriendRowModel> friendRows(const std::vector<FriendEntry>& list, const SocialSnapshot& social) {
  // Rows keep the order of the list. A friend without a code gets a fixed sentence as detail,
  // which the section translates when it draws the row.
  std::vector<FriendRowModel> rows;
  rows.reserve(list.size());
  for (const FriendEntry& e : list)
    rows.push_back({e.id, e.displayName, e.friendCode.empty() ? "Added from current session" : e.friendCode,
                    social.isOnline(e.id)});
  return rows;
}

// The missing code is tested first, so its hint wins even while the player is in a room.
std::string friendJoinTooltip(bool hasCode, bool inRoom) {
  if (!hasCode) return "Friend code required to join";
  return inRoom ? "Leave current session to join" : "Join their hosted world";
}

std::string friendAvatarLetter(const std::string& name) {
  const std::string_view trimmed = ascii_text::trimBlanks(name);
  // An empty or all-blank name has no first letter, and front() below needs at least one
  // character.
  if (trimmed.empty()) return "?";
  // Read as unsigned, because bytes from 0x80 up can be negative as char, which would pass the
  // ASCII test and is not valid input for toupper.
  const auto lead = static_cast<unsigned char>(trimmed.front());
  if (lead < 0x80) return std::string(1, char(std::toupper(lead)));
  // A letter beyond ASCII keeps its whole sequence as it was.
  size_t n = 1;
  while (n < trimmed.size() && (static_cast<unsigned char>(trimmed[n]) & 0xC0) == 0x80) ++n;
  // For a name starting with the bytes C3 B6 6D, the loop takes B6 as a continuation byte and
  // stops at 6D, so n is 2 and the whole two-byte letter is returned.
  return std::string(trimmed.substr(0, n));
}

namespace {

// Stateful because the scroll controller has to survive rebuilds; this view carries just the
// settings, which may differ each time.
class CappedScrollListView : public StatefulView {
 public:
  CappedScrollListView(double maxHeight, std::vector<V> children, double gap, bool touch)
      : maxHeight(maxHeight), children(std::move(children)), gap(gap), touch(touch) {}
  double maxHeight;
  std::vector<V> children;
  double gap;
  bool touch;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class CappedScrollListState : public ViewState<CappedScrollListView> {
 public:
  V build(BuildContext&) override {
    const CappedScrollListView& v = view();
    const double thickness = v.touch ? 10 : 6;
    std::vector<V> rows;
    // Room for the children and the gaps between them: n children need at most 2n - 1 rows.
    rows.reserve(v.children.size() * 2);
    for (size_t i = 0; i < v.children.size(); ++i) {
      if (i > 0) rows.push_back(sizedBox(0, v.gap));
      // Copied rather than moved, since the view is const here and build may run again on the same
      // children.
      rows.push_back(v.children[i]);
    }
    ScrollOptions o;
    o.shrinkWrap = true;
    auto bar = make<Scrollbar>(&_scroll, scrollView(column(std::move(rows), {MainAxisAlignment::start,
                                                                           CrossAxisAlignment::stretch,
                                                                           MainAxisSize::min}),
                                                     &_scroll, o));
    bar->thickness = thickness;
    // The thumb never covers a row.
    bar->gutter = thickness + 6;
    bar->thumbColor = kTabGold;
    bar->trackColor = Color(0x00000000);
    bar->sizedByChild = true;
    // Caps the height without forcing it. A negative maxHeight, as from a panel with too little
    // room left, becomes 0 so that the maximum never falls below the minimum.
    return constrainedBox(Constraints{0, kInfinity, 0, std::max(0.0, v.maxHeight)}, bar);
  }

 private:
  // The scrollbar and the scroll view both point at this one controller, which keeps them in step.
  ScrollController _scroll;
};

std::unique_ptr<ViewStateBase> CappedScrollListView::createState() const {
  return std::make_unique<CappedScrollListState>();
}

// The circle with the first letter of the friend's name.
V friendAvatar(const std::string& name, bool online) {
  BoxDecoration d;
  d.color = online ? Color(0xFF2F5A37) : Color(0xFF3A3128);
  d.border = BorderSide{online ? kTabOnline : kTabDim, 1};
  // Half of the 28 side, which rounds the square into a circle.
  d.borderRadius = 14;
  return sizedBox(28, 28, decoratedBox(d, center(text(friendAvatarLetter(name),
                                                      socialTabStyle(13, 800, online ? kTabOnline : kTabText)))));
}

// The process-wide service and its list, or the given service (benchmarks)
// with the sources a builder over it listens to.
struct FriendSources {
  // service and sources are borrowed pointers. own holds the merged listenable for a given service
  // and is null for the process-wide one, whose listenable is static.
  FriendSocialService* service;
  Listenable* sources;
  std::shared_ptr<MergedListenable> own;
};
FriendSources friendSources(FriendSocialService* given) {
  if (given) {
    // Built anew on each call, so whoever uses the raw sources pointer must also hold own.
    auto own = std::make_shared<MergedListenable>(std::vector<Listenable*>{given, &given->repository()});
    return {given, own.get(), own};
  }
  FriendSocialService& service = friendSocialService();
  // One for the process-wide service: the builder keeps listening to the same object.
  static MergedListenable processSources(std::vector<Listenable*>{&service, &service.repository()});
  return {&service, &processSources, nullptr};
}

}  // namespace

V cappedScrollList(double maxHeight, std::vector<V> children, double gap, bool touch) {
  return make<CappedScrollListView>(maxHeight, std::move(children), gap, touch);
}

namespace {

// Each answer tells the panel once it is known; the panel keeps it only
// while it is open (its sink says so).
engine::Future<void> removeAndTell(FriendSocialService& service, SocialFriend f, FriendStatusSink told) {
  // The friend and the sink were taken by value and live in the coroutine across the wait. The
  // service is a reference and must outlive it.
  auto removing = service.removeFriend(f);
  const std::optional<std::string> error = co_await removing;
  if (!told) co_return;
  told([&](std::optional<std::string>& notice, std::optional<std::string>& shownError) {
    if (error) shownError = error;
    else notice = L10n::render("Removed ") + f.displayName;
  });
}

engine::Future<void> acceptAndTell(FriendSocialService& service, engine::Future<std::optional<std::string>> accepting,
                                   FriendStatusSink told) {
  const std::optional<std::string> error = co_await accepting;
  if (!told) co_return;
  told([&](std::optional<std::string>& notice, std::optional<std::string>& shownError) {
    // Written even when there is no error, so a success clears an earlier error, just as a failure
    // clears an earlier notice below.
    shownError = error;
    if (error) notice.reset();
    else notice = service.notice.value_or(L10n::render("Friend added"));
  });
}

engine::Future<void> declineAndTell(engine::Future<std::optional<std::string>> declining, FriendStatusSink told) {
  (void)co_await declining;
  if (!told) co_return;
  told([](std::optional<std::string>& notice, std::optional<std::string>&) {
    notice = L10n::render("Declined request");
  });
}

}  // namespace

// Heading with the friend count, then one row per friend with avatar, name, detail and buttons. An
// empty join leaves out the join buttons, while canJoin false keeps them but disables them.
V friendsSection(std::function<void(std::string code)> join, bool canJoin, bool inRoom, double listHeight,
                 FriendSocialService* given, FriendStatusSink told) {
  FriendSources src = friendSources(given);
  FriendSocialService& service = *src.service;
  // Capturing own keeps the merged listenable alive as long as the builder function that depends
  // on it.
  return listenableBuilder(src.sources, [&service, join, canJoin, inRoom, listHeight, told,
                                         own = src.own](BuildContext&) -> V {
    FriendsRepository& repo = service.repository();
    // Comes before the first read of friends(). It runs on each rebuild, so it has to stay cheap
    // and harmless when repeated.
    repo.ensureLoaded();
    std::vector<V> rows;
    rows.push_back(tabHeading(L10n::render("Friends") + " (" + std::to_string(repo.friends().size()) + ")"));
    rows.push_back(sizedBox(0, 6));
    const std::vector<FriendRowModel> friends = friendRows(repo.friends(), service.social);
    if (friends.empty()) {
      rows.push_back(center(tabLine("friends-empty", L10n::render("No friends yet.\nShare your code and add theirs."), kTabDim)));
      // The empty case ends here, without a scroll list; the hint takes its place under the
      // heading.
      return keyed("social-friends", tabColumn(std::move(rows)));
    }
    std::vector<V> list;
    list.reserve(friends.size());
    for (const FriendRowModel& f : friends) {
      // The row model lacks the time added and the source, so the full entry is looked up by id.
      // The rows were made from this same list in this build, so a match is expected and the blank
      // friend is a fallback.
      const SocialFriend asFriend = [&] {
        for (const FriendEntry& e : repo.friends())
          if (e.id == f.id) return SocialFriend{e.id, e.displayName, e.friendCode, e.addedAtMs, e.source};
        return SocialFriend{};
      }();
      std::vector<V> cells{keyed("friend-avatar-" + f.id, friendAvatar(f.name, f.online)), sizedBox(8, 0),
                           expanded(tabColumn({tabLine("", f.name, f.online ? kTabOnline : kTabText, 13, 700),
                                               tabLine("", L10n::render(f.detail), kTabDim, 11)}))};
      if (f.online) {
        ButtonOptions o;
        o.tooltip = L10n::render("Teleport to ") + f.name;
        o.semanticLabel = o.tooltip;
        cells.push_back(keyed("friend-teleport-" + f.id,
                              iconButton("teleport", GameSfx::withClick([id = f.id, name = f.name] {
                                FriendTeleportState::requestTeleportTo(id, name);
                              }),
                                         o)));
      }
      if (join) {
        const std::string code = asFriend.friendCode;
        ButtonOptions o;
        o.tooltip = L10n::render(friendJoinTooltip(!code.empty(), inRoom));
        o.semanticLabel = o.tooltip;
        // The click depends on these two conditions alone. inRoom just dims the icon and picks the
        // tooltip.
        const bool enabled = canJoin && !code.empty();
        cells.push_back(keyed("friend-join-" + f.id,
                              opacity(inRoom ? 0.45 : 1,
                                      iconButton("login", enabled ? GameSfx::withClick([join, code] { join(code); }) : nullptr,
                                                 o))));
      }
      // The returned future is dropped on purpose: the result reaches the panel through told, and
      // an empty told is tolerated.
      cells.push_back(tabButton("friend-remove-" + f.id, L10n::render("Remove"),
                                [&service, asFriend, told] { (void)removeAndTell(service, asFriend, told); }));
      list.push_back(keyed("friend-" + f.id, row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center})));
    }
    // The mobile scheme gets the thicker scrollbar.
    const bool touch = gameUiSettings().scheme == ControlScheme::mobile;
    rows.push_back(keyed("friends-list", cappedScrollList(listHeight, std::move(list), 8, touch)));
    return keyed("social-friends", tabColumn(std::move(rows)));
  });
}

// Merges two kinds of request in one list: incoming ones from the service's social snapshot, then
// relay ones if the caller asks for them.
V friendRequestsSection(bool relay, FriendSocialService* given, FriendStatusSink told) {
  FriendSources src = friendSources(given);
  FriendSocialService& service = *src.service;
  return listenableBuilder(src.sources, [&service, relay, told, own = src.own](BuildContext&) -> V {
    std::vector<V> rows;
    std::vector<FriendRequest> pending;
    // Requests that already have an answer may still be in the snapshot, so they are filtered out
    // before the heading is decided.
    for (const FriendRequest& r : service.social.incoming)
      if (r.status == FriendRequestStatus::pending) pending.push_back(r);
    const bool relayShown = relay && !service.relayRequests.empty();
    // One heading covers both kinds and disappears when neither has a row to show.
    if (!pending.empty() || relayShown) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(tabHeading("Friend requests"));
    }
    // One request: who asks, then its two answers.
    auto request = [](const std::string& asks, const std::string& kind, const std::string& id,
                      std::function<void()> decline, std::function<void()> accept) {
      // The kind is part of each key, so a friend request and a relay request that share an id
      // stay apart: "friend-accept-7" and "relay-accept-7".
      return row({expanded(tabLine("", asks)),
                  tabButton(kind + "-decline-" + id, L10n::render("Decline"), std::move(decline)), sizedBox(6, 0),
                  tabButton(kind + "-accept-" + id, L10n::render("Accept"), std::move(accept))},
                 {MainAxisAlignment::start, CrossAxisAlignment::center});
    };
    // Each answer captures its request by value, since pending ends with this build. The service
    // call starts on the click, and the coroutine receives its future.
    for (const FriendRequest& r : pending)
      rows.push_back(request(r.fromDisplayName + L10n::render(" wants to be friends"), "friend", r.id,
                             [&service, r, told] { (void)declineAndTell(service.declineRequest(r), told); },
                             [&service, r, told] { (void)acceptAndTell(service, service.acceptRequest(r), told); }));
    if (relayShown) {
      for (const RelayFriendRequest& r : service.relayRequests)
        rows.push_back(request(r.fromName + L10n::render(" wants to be friends (relay)"), "relay", r.requestId,
                               [&service, r, told] { (void)declineAndTell(service.declineRelay(r), told); },
                               [&service, r, told] { (void)acceptAndTell(service, service.acceptRelay(r), told); }));
    }
    // With a panel to tell, its status line says it.
    if (!told && service.message) rows.push_back(tabLine("friends-error", *service.message, kTabError));
    else if (!told && service.notice) rows.push_back(tabLine("friends-notice", *service.notice, kTabGold));
    // With no requests and no status line this is an empty column, but it keeps its key.
    return keyed("social-friend-requests", tabColumn(std::move(rows)));
  });
}

}  // namespace vorthune
