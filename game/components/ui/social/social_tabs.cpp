#include "components/ui/social/social_tabs.h"

#include <algorithm>
#include <chrono>

#include "audio/game_sfx.h"
#include "components/ui/entry/world_entry_services.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/social/friend_social_service.h"
#include "core/ascii_text.h"
#include "l10n/l10n.h"
#include "net/account/account_session.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/social/guild_rules.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::TextStyle;

namespace {

constexpr Color kTabGold{0xFFD4A84B};
constexpr Color kTabText{0xFFEDE3D0};
constexpr Color kTabDim{0xFF9A8C78};
constexpr Color kTabError{0xFFE08A7A};
constexpr Color kTabOnline{0xFF7FD08A};

TextStyle socialTabStyle(double size, int weight = 500, Color c = kTabText) { return gameTextStyle(size, weight, c); }

V tabLine(const std::string& key, const std::string& text, Color color = kTabText, double size = 12, int weight = 500) {
  V t = gameUiText(text, false, socialTabStyle(size, weight, color));
  return key.empty() ? t : keyed(key, std::move(t));
}

V tabHeading(const std::string& text) { return gameUiText(text, true, socialTabStyle(14, 700, kTabGold)); }

V fixedWidth(double width, V child) {
  return constrainedBox(Constraints{width, width, 0, kInfinity}, std::move(child));
}

V tabColumn(std::vector<V> rows) {
  return column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

V tabButton(const std::string& key, const std::string& label, std::function<void()> action) {
  return keyed(key, filledButton(label, action ? GameSfx::withClick(std::move(action)) : nullptr));
}

std::string guildRoleLabel(GuildRole r) {
  switch (r) {
    case GuildRole::leader: return "Leader";
    case GuildRole::officer: return "Officer";
    case GuildRole::member: return "Member";
  }
  return "Member";
}

std::string guildTagLabel(const std::string& tag, const std::string& name) { return "[" + tag + "] " + name; }

std::string tabFilled(std::string text, const std::string& key, const std::string& value) {
  const std::string mark = "{" + key + "}";
  if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

}  // namespace

std::string_view socialTabName(SocialTab tab) {
  switch (tab) {
    case SocialTab::friends: return "friends";
    case SocialTab::guild: return "guild";
    case SocialTab::leaderboard: return "leaderboard";
  }
  return "friends";
}

std::string socialSubtitle(SocialTab tab, bool online, bool touch) {
  switch (tab) {
    case SocialTab::friends: return online ? "Friends - MMO" : touch ? "Friends - Co-op" : "Friends - Co-op - O";
    case SocialTab::guild: return online ? "Guild - MMO" : "Guild";
    case SocialTab::leaderboard: return online ? "Leaderboard - MMO" : "Leaderboard";
  }
  return {};
}

// ---------------------------------------------------------------- friends

std::vector<FriendRowModel> friendRows(const std::vector<FriendEntry>& list, const SocialSnapshot& social) {
  std::vector<FriendRowModel> rows;
  rows.reserve(list.size());
  for (const FriendEntry& e : list)
    rows.push_back({e.id, e.displayName, e.friendCode.empty() ? "Added from current session" : e.friendCode,
                    social.isOnline(e.id)});
  return rows;
}

V friendsSection() {
  FriendSocialService& service = friendSocialService();
  // One for the process: the builder keeps listening to the same object.
  static MergedListenable sources(std::vector<Listenable*>{&service, &service.repository()});
  return listenableBuilder(&sources, [&service](BuildContext&) -> V {
    FriendsRepository& repo = service.repository();
    repo.ensureLoaded();
    std::vector<V> rows;
    rows.push_back(tabHeading(L10n::render("Friends") + " (" + std::to_string(repo.friends().size()) + ")"));
    rows.push_back(sizedBox(0, 6));
    const std::vector<FriendRowModel> friends = friendRows(repo.friends(), service.social);
    if (friends.empty()) rows.push_back(tabLine("friends-empty", L10n::render("No friends yet.\nShare your code and add theirs."), kTabDim));
    for (const FriendRowModel& f : friends) {
      const SocialFriend asFriend = [&] {
        for (const FriendEntry& e : repo.friends())
          if (e.id == f.id) return SocialFriend{e.id, e.displayName, e.friendCode, e.addedAtMs, e.source};
        return SocialFriend{};
      }();
      rows.push_back(keyed("friend-" + f.id,
                           row({expanded(tabColumn({tabLine("", f.name, f.online ? kTabOnline : kTabText, 13, 700),
                                                  tabLine("", L10n::render(f.detail), kTabDim, 11)})),
                                tabButton("friend-remove-" + f.id, L10n::render("Remove"),
                                       [&service, asFriend] { (void)service.removeFriend(asFriend); })},
                               {MainAxisAlignment::start, CrossAxisAlignment::center})));
      rows.push_back(sizedBox(0, 4));
    }
    std::vector<FriendRequest> pending;
    for (const FriendRequest& r : service.social.incoming)
      if (r.status == FriendRequestStatus::pending) pending.push_back(r);
    if (!pending.empty() || !service.relayRequests.empty()) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(tabHeading("Friend requests"));
    }
    for (const FriendRequest& r : pending) {
      rows.push_back(row({expanded(tabLine("", r.fromDisplayName + L10n::render(" wants to be friends"))),
                          tabButton("friend-decline-" + r.id, L10n::render("Decline"),
                                 [&service, r] { (void)service.declineRequest(r); }),
                          sizedBox(6, 0),
                          tabButton("friend-accept-" + r.id, L10n::render("Accept"),
                                 [&service, r] { (void)service.acceptRequest(r); })},
                         {MainAxisAlignment::start, CrossAxisAlignment::center}));
    }
    for (const RelayFriendRequest& r : service.relayRequests) {
      rows.push_back(row({expanded(tabLine("", r.fromName + L10n::render(" wants to be friends (relay)"))),
                          tabButton("relay-decline-" + r.requestId, L10n::render("Decline"),
                                 [&service, r] { (void)service.declineRelay(r); }),
                          sizedBox(6, 0),
                          tabButton("relay-accept-" + r.requestId, L10n::render("Accept"),
                                 [&service, r] { (void)service.acceptRelay(r); })},
                         {MainAxisAlignment::start, CrossAxisAlignment::center}));
    }
    if (service.message) rows.push_back(tabLine("friends-error", *service.message, kTabError));
    else if (service.notice) rows.push_back(tabLine("friends-notice", *service.notice, kTabGold));
    return keyed("social-friends", tabColumn(std::move(rows)));
  });
}

// ---------------------------------------------------------------- guild

GuildPageModel guildPageModel(const GuildState& g, bool available) {
  GuildPageModel m;
  m.available = available && !g.onlineOnly;
  if (!m.available || !g.guild) return m;
  const GuildView& guild = *g.guild;
  m.hasGuild = true;
  m.title = guildTagLabel(guild.tag, guild.name);
  m.memberCount = std::to_string(guild.members.size()) + " / " + std::to_string(guild.memberSlots) + " members";
  // A player missing from the roster counts as a plain member.
  const GuildRole mine = g.myRole().value_or(GuildRole::member);
  m.canInvite = GuildRules::canInvite(mine);
  m.canChangeTag = mine == GuildRole::leader;
  if (m.canInvite) {
    const std::optional<int64_t> cost = GuildRules::nextSlotCost(guild.memberSlots);
    m.slotButton = cost ? "Buy a member slot for " + formatExactCurrency(*cost) + " gold" : "Most member slots reached";
    m.slotButtonEnabled = cost.has_value();
  }
  m.showDisband = mine == GuildRole::leader;
  m.showLeave = mine != GuildRole::leader || guild.members.size() > 1;
  const GuildMemberView* me = g.me();
  int64_t online = 0;
  std::vector<const GuildMemberView*> order;
  for (const GuildMemberView& v : guild.members) {
    order.push_back(&v);
    online += v.online ? 1 : 0;
  }
  m.onlineLine = "Members: " + std::to_string(online) + " online";
  std::stable_sort(order.begin(), order.end(), [](const GuildMemberView* a, const GuildMemberView* b) {
    if (a->online != b->online) return a->online;
    if (a->role != b->role) return GuildRules::rank(a->role) > GuildRules::rank(b->role);
    return a->joinedAtMs < b->joinedAtMs;
  });
  for (const GuildMemberView* v : order) {
    GuildMemberRowModel r{v->characterId, v->name, guildRoleLabel(v->role), v->online, v == me};
    if (!r.mine) {
      const bool leader = mine == GuildRole::leader;
      r.canPromote = leader && v->role == GuildRole::member;
      r.canDemote = leader && v->role == GuildRole::officer;
      r.canMakeLeader = leader;
      r.canKick = GuildRules::canKick(mine, v->role);
    }
    m.members.push_back(std::move(r));
  }
  return m;
}

std::optional<std::string> guildFoundError(const std::string& name, const std::string& tag) {
  if (!GuildRules::canonicalName(name)) return GuildState::rejectMessage("invalid_name");
  if (!GuildRules::canonicalTag(tag)) return GuildState::rejectMessage("invalid_tag");
  return std::nullopt;
}

std::vector<std::string> guildChatLines(const std::deque<ChatMessage>& log) {
  constexpr size_t kShown = 30;
  std::vector<std::string> lines;
  for (const ChatMessage& m : log)
    if (m.channel == ChatChannelType::guild) lines.push_back(m.senderName + ": " + m.text);
  if (lines.size() > kShown) lines.erase(lines.begin(), lines.end() - kShown);
  return lines;
}

namespace {

class GuildTabView : public StatefulView {
 public:
  explicit GuildTabView(bool available) : available(available) {}
  bool available;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class GuildTabState : public ViewState<GuildTabView> {
 public:
  void initState() override {
    _listener = guildState().addListener([this] { setState(); });
    _chatListener = chatState().addListener([this] { setState(); });
    if (!view().available) return;
    guildState().requestState();
    guildState().requestIsle();
    guildState().requestList();
  }
  void dispose() override {
    guildState().removeListener(_listener);
    chatState().removeListener(_chatListener);
  }

  V build(BuildContext&) override {
    GuildState& g = guildState();
    const GuildPageModel m = guildPageModel(g, view().available);
    std::vector<V> rows;
    if (!m.available) {
      rows.push_back(tabLine("guild-online-only", L10n::render("Guilds are available on online worlds."), kTabText, 13));
      return tabColumn(std::move(rows));
    }
    if (g.pendingInvite) {
      const PendingGuildInvite& inv = *g.pendingInvite;
      rows.push_back(tabLine("", tabFilled(tabFilled(L10n::render("{name} invited you to the guild {guild}."), "name", inv.fromName),
                                     "guild", guildTagLabel(inv.guildTag, inv.guildName))));
      rows.push_back(row({tabButton("guild-decline-invite", L10n::render("Decline"), [] { guildState().respondInvite(false); }),
                          sizedBox(6, 0),
                          tabButton("guild-accept-invite", L10n::render("Accept"), [] { guildState().respondInvite(true); })}));
      rows.push_back(sizedBox(0, 10));
    }
    if (!m.hasGuild) {
      rows.push_back(tabHeading("Found a guild"));
      rows.push_back(tabLine("", tabFilled(tabFilled(L10n::render("Costs {gold} gold and comes with {slots} member slots, you included."),
                                            "gold", formatExactCurrency(GuildRules::kFoundingPrice)),
                                     "slots", std::to_string(GuildRules::kStartingSlots)),
                          kTabDim));
      TextFieldOptions name, tag;
      name.label = L10n::render("Guild name");
      name.maxLength = 20;
      tag.label = L10n::render("Tag (2 to 4 letters or digits)");
      tag.maxLength = 4;
      rows.push_back(keyed("guild-name-field", textField(&_name, name)));
      rows.push_back(keyed("guild-tag-field", textField(&_tag, tag)));
      if (_foundError) rows.push_back(tabLine("guild-found-error", *_foundError, kTabError));
      rows.push_back(tabButton("guild-found-button",
                            tabFilled(L10n::render("Found for {gold} gold"), "gold",
                                   formatExactCurrency(GuildRules::kFoundingPrice)),
                            [this] {
                              setState([&] { _foundError = guildFoundError(_name.text(), _tag.text()); });
                              if (_foundError) return;
                              guildState().found(*GuildRules::canonicalName(_name.text()),
                                                 *GuildRules::canonicalTag(_tag.text()));
                            }));
      return tabColumn(std::move(rows));
    }
    rows.push_back(tabLine("guild-title", m.title, kTabGold, 16, 700));
    rows.push_back(tabLine("", m.memberCount));
    rows.push_back(tabLine("", L10n::render("Type /g and a message to talk to your guild."), kTabDim, 11));
    if (m.slotButton)
      rows.push_back(tabButton("guild-buy-slot", L10n::render(*m.slotButton),
                            m.slotButtonEnabled ? std::function<void()>([] { guildState().buySlot(); }) : nullptr));
    if (m.canInvite) {
      TextFieldOptions o;
      o.label = L10n::render("Player name");
      rows.push_back(row({expanded(keyed("guild-invite-field", textField(&_invite, o))), sizedBox(6, 0),
                          tabButton("guild-invite", L10n::render("Invite"),
                                 [this] {
                                   guildState().inviteByName(_invite.text());
                                   _invite.clear();
                                 })},
                         {MainAxisAlignment::start, CrossAxisAlignment::end}));
    }
    rows.push_back(sizedBox(0, 8));
    rows.push_back(tabLine("guild-online-count", m.onlineLine, kTabGold, 13, 700));
    for (const GuildMemberRowModel& r : m.members) {
      std::vector<V> cells{expanded(tabLine("", (r.online ? "\u25CF " : "\u25CB ") + r.name, r.online ? kTabOnline : kTabDim)),
                           tabLine("", L10n::render(r.roleLabel), kTabDim, 11)};
      const std::string id = r.characterId;
      if (r.canPromote)
        cells.push_back(tabButton("guild-promote-" + id, L10n::render("Make officer"),
                               [id] { guildState().setRole(id, GuildRole::officer); }));
      if (r.canDemote)
        cells.push_back(tabButton("guild-demote-" + id, L10n::render("Make member"),
                               [id] { guildState().setRole(id, GuildRole::member); }));
      if (r.canMakeLeader)
        cells.push_back(tabButton("guild-leader-" + id, L10n::render("Make leader"), [id] { guildState().transferLeader(id); }));
      if (r.canKick)
        cells.push_back(tabButton("guild-kick-" + id, L10n::render("Remove from guild"), [id] { guildState().kick(id); }));
      rows.push_back(keyed("guild-member-" + id, row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center})));
    }
    rows.push_back(sizedBox(0, 8));
    rows.push_back(tabHeading("Guild chat"));
    const std::vector<std::string> chat = guildChatLines(chatState().messages());
    if (chat.empty()) rows.push_back(tabLine("guild-chat-empty", L10n::render("No guild messages yet."), kTabDim));
    for (const std::string& l : chat) rows.push_back(tabLine("guild-chat-line", l));
    TextFieldOptions message;
    message.label = L10n::render("Message your guild");
    message.maxLength = 255;
    rows.push_back(row({expanded(keyed("guild-chat-field", textField(&_chat, message))), sizedBox(6, 0),
                        tabButton("guild-chat-send", L10n::render("Send"),
                                  [this] {
                                    const std::string text(ascii_text::trimBlanks(_chat.text()));
                                    if (text.empty()) return;
                                    chatState().sendRaw("/g " + text);
                                    _chat.clear();
                                  })},
                       {MainAxisAlignment::start, CrossAxisAlignment::end}));
    rows.push_back(sizedBox(0, 8));
    std::vector<V> actions;
    if (m.showLeave) actions.push_back(tabButton("guild-leave", L10n::render("Leave guild"), [] { guildState().leave(); }));
    if (m.showDisband) {
      if (!actions.empty()) actions.push_back(sizedBox(6, 0));
      actions.push_back(tabButton("guild-disband",
                               L10n::render(_disbandArmed ? "Tap again to disband for good" : "Disband guild"), [this] {
                                 if (!_disbandArmed) return setState([&] { _disbandArmed = true; });
                                 setState([&] { _disbandArmed = false; });
                                 guildState().disband();
                               }));
    }
    rows.push_back(row(std::move(actions)));
    return tabColumn(std::move(rows));
  }

 private:
  ListenerId _listener = 0, _chatListener = 0;
  TextEditingController _name, _tag, _invite, _chat;
  std::optional<std::string> _foundError;
  bool _disbandArmed = false;
};

std::unique_ptr<ViewStateBase> GuildTabView::createState() const { return std::make_unique<GuildTabState>(); }

}  // namespace

V guildTab(bool available) { return make<GuildTabView>(available); }

// ---------------------------------------------------------------- leaderboard

std::string leaderboardValueText(LeaderboardCategory category, int64_t value) {
  return category == LeaderboardCategory::wealth ? formatExactCurrency(value) : std::to_string(value);
}

std::string leaderboardEmptyText(const LeaderboardQuery& query) {
  switch (query.category) {
    case LeaderboardCategory::level: return "No characters to rank yet.";
    case LeaderboardCategory::proficiency: {
      std::string skill = query.skillOrSword();
      for (const auto& [name, s] : LeaderboardStats::rankedSkills())
        if (skill == name) skill = std::string(combat_skill::label(s));
      return "Nobody has trained " + skill + " yet.";
    }
    case LeaderboardCategory::pvpKillsWeek: return "No player kills this week yet.";
    case LeaderboardCategory::wealth: return "Nobody holds any gold yet.";
  }
  return {};
}

namespace {

class LeaderboardTabView : public StatefulView {
 public:
  explicit LeaderboardTabView(LeaderboardSource source) : source(source) {}
  LeaderboardSource source;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class LeaderboardTabState : public ViewState<LeaderboardTabView> {
 public:
  void initState() override {
    LeaderboardService::Deps deps;
    // A game screen without the shell's services (a test host) ranks nothing.
    WorldEntryServices* entry = nullptr;
    try {
      entry = &worldEntryServicesFor(context(), nullptr);
    } catch (const std::exception&) {
    }
    SaveRepository* saves = entry ? entry->saves : nullptr;
    if (saves) deps.loadDeviceCandidates = [saves] { return loadDeviceLeaderboardCandidates(*saves); };
    AccountSession* account = nullptr;
    try {
      if (entry) account = &entry->accountSession();
    } catch (const std::exception&) {  // this build has no account client
    }
    deps.signedIn = [account] { return account && account->isSignedIn(); };
    if (account) deps.fetchGlobal = [account](LeaderboardQuery q) { return account->fetchLeaderboard(std::move(q)); };
    deps.nowUtcMicros = [] {
      return std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    _service = std::make_unique<LeaderboardService>(view().source, std::move(deps));
    // The first load starts before the view listens: no rebuild while mounting.
    _service->refresh();
    _listener = _service->addListener([this] { setState(); });
  }
  void dispose() override {
    _service->removeListener(_listener);
    _service->dispose();
  }

  V build(BuildContext&) override {
    LeaderboardService& s = *_service;
    std::vector<V> rows;
    std::vector<TabItem> sources{{"global", L10n::render("Global"), ""}, {"device", L10n::render("This device"), ""}};
    rows.push_back(tabs(sources, s.source() == LeaderboardSource::global ? "global" : "device",
                        [this](const std::string& id) {
                          _service->setSource(id == "global" ? LeaderboardSource::global : LeaderboardSource::device);
                        },
                        "leaderboard-source-"));
    rows.push_back(sizedBox(0, 6));
    std::vector<TabItem> categories{{"level", L10n::render("Level"), ""},
                                    {"proficiency", L10n::render("Proficiencies"), ""},
                                    {"pvpKillsWeek", L10n::render("PvP kills this week"), ""},
                                    {"wealth", L10n::render("Wealth"), ""}};
    rows.push_back(tabs(categories, std::string(leaderboardCategoryName(s.query().category)),
                        [this](const std::string& id) {
                          if (auto c = leaderboardCategoryFromName(id)) _service->setCategory(*c);
                        },
                        "leaderboard-category-"));
    rows.push_back(sizedBox(0, 8));
    const LeaderboardCategory cat = s.query().category;
    const bool level = cat == LeaderboardCategory::level;
    const char* valueHeader = level ? "Level"
                              : cat == LeaderboardCategory::proficiency ? "Rating"
                              : cat == LeaderboardCategory::pvpKillsWeek ? "Kills"
                                                                          : "Gold";
    auto cellsOf = [level](V rank, V name, V grand, V rebirths, V value) {
      std::vector<V> cells{fixedWidth(36, std::move(rank)), expanded(std::move(name))};
      if (level) {
        cells.push_back(fixedWidth(40, std::move(grand)));
        cells.push_back(fixedWidth(64, std::move(rebirths)));
      }
      cells.push_back(fixedWidth(90, std::move(value)));
      return row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center});
    };
    rows.push_back(cellsOf(tabLine("", "#", kTabDim), tabLine("", L10n::render("Character"), kTabDim),
                           tabLine("leaderboard-grand-rebirths-header", L10n::render("GR"), kTabDim),
                           tabLine("", L10n::render("Rebirths"), kTabDim), tabLine("", L10n::render(valueHeader), kTabDim)));
    if (s.loading() && s.entries().empty()) {
      rows.push_back(center(spinner()));
    } else if (s.message()) {
      rows.push_back(tabLine("leaderboard-error", L10n::render(*s.message()), kTabText, 13));
    } else if (s.entries().empty()) {
      rows.push_back(tabLine("leaderboard-empty", L10n::render(leaderboardEmptyText(s.query())), kTabDim, 13));
    } else {
      for (const LeaderboardEntry& e : s.entries()) {
        const Color rankColor = e.rank == 1 ? kTabGold : e.rank == 2 ? Color(0xFFC8C8D0) : e.rank == 3 ? Color(0xFFCD7F32) : kTabDim;
        const std::string r = std::to_string(e.rank);
        rows.push_back(keyed("leaderboard-row-" + r,
                             cellsOf(tabLine("", r, rankColor, 13, 700),
                                     tabColumn({tabLine("", e.name, e.mine ? kTabGold : kTabText, 13, 700),
                                              tabLine("", "Lv " + std::to_string(e.level) + " - " + e.classId, kTabDim, 11)}),
                                     tabLine("leaderboard-grand-rebirths-" + r, std::to_string(e.grandRebirths()),
                                          e.grandRebirths() >= 1 ? Color(0xFFE8923A) : kTabDim),
                                     tabLine("leaderboard-rebirths-" + r, std::to_string(e.rebirthsSinceGrand()),
                                          e.rebirthsSinceGrand() >= 1 ? kTabText : kTabDim),
                                     tabLine("", leaderboardValueText(cat, e.value)))));
      }
    }
    return tabColumn(std::move(rows));
  }

 private:
  std::unique_ptr<LeaderboardService> _service;
  ListenerId _listener = 0;
};

std::unique_ptr<ViewStateBase> LeaderboardTabView::createState() const {
  return std::make_unique<LeaderboardTabState>();
}

}  // namespace

V leaderboardTab(LeaderboardSource initial) { return make<LeaderboardTabView>(initial); }

}  // namespace vorthune
