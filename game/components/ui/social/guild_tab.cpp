/*
 * Draws the guild page of the social panel and sends its actions to the shared guild state. Free
 * functions turn guild state, chat log and typed text into plain values: `guildPageModel` decides
 * which buttons a role gets, and `guildBidPress` what a press on the gold button does.
 * `GuildTabState` rebuilds from these when the guild or chat state notifies it. Buttons send a
 * request and don't wait; what came of it shows with a later notification. Typed text, armed
 * presses and opened rosters live in the view's state, so they outlast a rebuild.
 */
#include "components/ui/social/social_tabs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <set>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/night_reign/night_reign_client.h"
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
#include "sim/social/guild_rules.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::TextStyle;
using namespace social_tab_parts;

// Works from its arguments alone and returns early in two steps: with guilds unavailable nothing
// is filled in, and without a guild only `available` is set. `build` reads `available` and
// `hasGuild` to choose between the notice, the founding form and the guild cards.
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
    // No cost means no further slot is on sale. The button then keeps its place with another label
    // and is marked disabled, whereas a member who may not invite gets no `slotButton` at all.
    const std::optional<int64_t> cost = GuildRules::nextSlotCost(guild.memberSlots);
    m.slotButton = cost ? "Buy a member slot for " + formatExactCurrency(*cost) + " gold" : "Most member slots reached";
    m.slotButtonEnabled = cost.has_value();
  }
  m.showDisband = mine == GuildRole::leader;
  // A leader who is the last member cannot leave, only disband. With two or more members the
  // leader sees both buttons.
  m.showLeave = mine != GuildRole::leader || guild.members.size() > 1;
  const GuildMemberView* me = g.me();
  int64_t online = 0;
  std::vector<const GuildMemberView*> order;
  for (const GuildMemberView& v : guild.members) {
    // Pointers into the guild's own roster: sorting them leaves `guild.members` in its order and
    // copies no member. They are used only within this call, while `g` stays unchanged.
    order.push_back(&v);
    online += v.online ? 1 : 0;
  }
  m.onlineLine = "Members: " + std::to_string(online) + " online";
  // Online members come first, then the higher rank, then the earlier joining time. A plain member
  // who is online therefore stands above a leader who is offline, and full ties keep the roster's
  // order.
  std::stable_sort(order.begin(), order.end(), [](const GuildMemberView* a, const GuildMemberView* b) {
    if (a->online != b->online) return a->online;
    if (a->role != b->role) return GuildRules::rank(a->role) > GuildRules::rank(b->role);
    return a->joinedAtMs < b->joinedAtMs;
  });
  for (const GuildMemberView* v : order) {
    // The own row is found by address, so `me()` has to point into this same roster. That row gets
    // no role or kick buttons; with `me` null no row counts as own.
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

// Checks the name before the tag, so when both are bad only the name's error shows. None means
// that both have a canonical form, which the founding button relies on.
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
  // Drops from the front, so the newest 30 guild lines remain, oldest first: of 34 lines the first
  // 4 go. The count is taken after filtering, so messages on other channels do not use up the
  // room.
  if (lines.size() > kShown) lines.erase(lines.begin(), lines.end() - kShown);
  return lines;
}

namespace {

// Tags are capitals: letters show so as they are typed.
TextEditingValue capitalsTyped(const TextEditingValue&, const TextEditingValue& typed) {
  // Copies the whole value and swaps only ASCII letters one for one. The text keeps its length, so
  // the caret and selection copied with it still point to the same places.
  TextEditingValue out = typed;
  for (char& c : out.text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

class GuildTabView : public StatefulView {
 public:
  explicit GuildTabView(bool available) : available(available) {}
  bool available;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The guild page's lists are built only where they show, so each row's
// height is known before it is built (a test checks the rows fit).
constexpr double kGuildMemberRowExtent = 36;
constexpr size_t kGuildMembersInView = 8;
// The most height the list of guilds takes; a shorter list gets a box of its own total height.
constexpr double kGuildListRoom = 360;
constexpr double kGuildGap = 6;
constexpr double kGuildCardBase = 32;      // padding, a thin border and the name row
constexpr double kGuildSmallLine = 13;     // a line of 11 px text
constexpr double kGuildOnlineGrowth = 10;  // the name row with its "online" line under the members
constexpr double kGuildRosterPadding = 4;

// Has to agree with what `guildCard` draws, since the list places rows by this figure and not by
// measuring them. A plain card with nobody online is 32 high, and a holder's card with members
// online 32 + 10 + 13 = 55. A line added to the card needs its height added here.
double guildCardExtent(bool holder, bool own, bool online) {
  // The holder's card: its "Leading guild" line and a thicker border, which
  // its name row, no taller, leaves room for (measured: 13 in all).
  return kGuildCardBase + (online ? kGuildOnlineGrowth : 0) + (holder ? kGuildSmallLine : 0) +
         (own ? kGuildSmallLine : 0);
}

// The counterpart of `rosterLines`: an unknown or still loading roster shows one line of text, a
// loaded one a line per member. Five members give 4 + 5 * 13 = 69.
double guildRosterExtent(const GuildState& g, const std::string& id) {
  const auto it = g.rosters.find(id);
  const size_t lines = it == g.rosters.end() || !it->second ? 1 : it->second->members.size();
  return kGuildRosterPadding + double(lines) * kGuildSmallLine;
}

class GuildTabState : public ViewState<GuildTabView> {
 public:
  void initState() override {
    // Both listeners are added before the check for availability, so `dispose` can remove them in
    // either case. The chat log is listened to because the page shows the guild's lines from it.
    _listener = guildState().addListener([this] { setState(); });
    _chatListener = chatState().addListener([this] { setState(); });
    // Without guilds nothing is asked of the server and no timer starts.
    if (!view().available) return;
    guildState().requestState();
    guildState().requestIsle();
    guildState().requestList();
    // The page keeps itself fresh while it is open; the isle only on opening.
    _refresh = engine::Executor::current().addPeriodicTimer(engine::milliseconds(20000), [this] {
      GuildState& g = guildState();
      // A player without a guild has no own state to refresh, but the list of guilds is still
      // asked for every 20 seconds. Rosters are refreshed only for the guilds opened in the list.
      if (g.guild) g.requestState();
      g.requestList();
      for (const std::string& id : _openRosters) g.requestRoster(id);
    });
  }
  void dispose() override {
    // The timer and both listeners hold `this`, so they have to end before the state goes away.
    _refresh.cancel();
    guildState().removeListener(_listener);
    chatState().removeListener(_chatListener);
  }

  V build(BuildContext&) override {
    GuildState& g = guildState();
    const GuildPageModel m = guildPageModel(g, view().available);
    std::vector<V> rows;
    if (!m.available) {
      rows.push_back(
          tabLine("guild-online-only", L10n::render("Guilds are available on online worlds."), kTabText, 13));
      return tabColumn(std::move(rows));
    }
    // Stands outside the choice between founding form and guild cards, so a waiting invite shows
    // above either.
    if (g.pendingInvite) {
      const PendingGuildInvite& inv = *g.pendingInvite;
      rows.push_back(tabLine(
          "", tabFilled(tabFilled(L10n::render("{name} invited you to the guild {guild}."), "name", inv.fromName),
                        "guild", guildTagLabel(inv.guildTag, inv.guildName))));
      rows.push_back(
          row({tabButton("guild-decline-invite", L10n::render("Decline"), [] { guildState().respondInvite(false); }),
               sizedBox(6, 0),
               tabButton("guild-accept-invite", L10n::render("Accept"), [] { guildState().respondInvite(true); })}));
      rows.push_back(sizedBox(0, 10));
    }
    if (!m.hasGuild) {
      rows.push_back(tabHeading("Found a guild"));
      rows.push_back(tabLine(
          "",
          tabFilled(tabFilled(L10n::render("Costs {gold} gold and comes with {slots} member slots, you included."),
                              "gold", formatExactCurrency(GuildRules::kFoundingPrice)),
                    "slots", std::to_string(GuildRules::kStartingSlots)),
          kTabDim));
      TextFieldOptions name, tag;
      name.label = L10n::render("Guild name");
      name.maxLength = 20;
      tag.label = L10n::render("Tag (2 to 4 letters or digits)");
      tag.maxLength = 4;
      tag.formatters = {&capitalsTyped};
      // The fields take pointers to controllers owned by the state, which is why half-typed text
      // survives the rebuilds that the timer's answers cause.
      rows.push_back(keyed("guild-name-field", textField(&_name, name)));
      rows.push_back(keyed("guild-tag-field", textField(&_tag, tag)));
      if (_foundError) rows.push_back(tabLine("guild-found-error", *_foundError, kTabError));
      rows.push_back(tabButton(
          "guild-found-button",
          tabFilled(L10n::render("Found for {gold} gold"), "gold", formatExactCurrency(GuildRules::kFoundingPrice)),
          [this] {
            // Stores the result even when it is none, which removes the error of an earlier press.
            setState([&] { _foundError = guildFoundError(_name.text(), _tag.text()); });
            if (_foundError) return;
            // Both optionals are read without a check here because `guildFoundError` has just
            // found a canonical form for the same two texts. Changing one test without the other
            // would break that.
            guildState().found(*GuildRules::canonicalName(_name.text()), *GuildRules::canonicalTag(_tag.text()));
          }));
    } else {
      guildCards(rows, m);
    }
    rows.push_back(sizedBox(0, 12));
    isleCard(rows, g);
    rows.push_back(sizedBox(0, 12));
    listCard(rows, g);
    return tabColumn(std::move(rows));
  }

 private:
  void guildCards(std::vector<V>& rows, const GuildPageModel& m) {
    rows.push_back(tabLine("guild-title", m.title, kTabGold, 16, 700));
    rows.push_back(tabLine("", m.memberCount));
    rows.push_back(tabLine("", L10n::render("Type /g and a message to talk to your guild."), kTabDim, 11));
    if (m.slotButton)
      rows.push_back(tabButton("guild-buy-slot", L10n::render(*m.slotButton),
                               m.slotButtonEnabled ? std::function<void()>([] { guildState().buySlot(); }) : nullptr));
    if (m.canChangeTag) tagRow(rows);
    if (m.canInvite) {
      TextFieldOptions o;
      o.label = L10n::render("Player name");
      rows.push_back(row({expanded(keyed("guild-invite-field", textField(&_invite, o))), sizedBox(6, 0),
                          tabButton("guild-invite", L10n::render("Invite"),
                                    [this] {
                                      // The name is sent as typed and the field emptied at once,
                                      // without waiting to learn whether such a player exists.
                                      guildState().inviteByName(_invite.text());
                                      _invite.clear();
                                    })},
                         {MainAxisAlignment::start, CrossAxisAlignment::end}));
    }
    rows.push_back(sizedBox(0, 8));
    rows.push_back(tabLine("guild-online-count", m.onlineLine, kTabGold, 13, 700));
    // Rows of one height, built only while in view of their own box.
    auto members = std::make_shared<const std::vector<GuildMemberRowModel>>(m.members);
    // The box shrinks for a small guild and scrolls for a large one: 3 members take 3 * 36 = 108,
    // while 8 or more take 288.
    const size_t shown = std::min<size_t>(members->size(), kGuildMembersInView);
    // The list builds its rows after this method has returned, when the page model is gone. The
    // builder therefore holds a shared copy of the rows and not a reference to `m`.
    rows.push_back(keyed(
        "guild-members",
        sizedBox(NAN, double(shown) * kGuildMemberRowExtent,
                 make<LazyList>(
                     int(members->size()), kGuildMemberRowExtent,
                     [members](BuildContext&, int i) { return memberRow((*members)[size_t(i)]); }, &_membersScroll))));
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
                                    // Blank text sends nothing and leaves the field alone. Other
                                    // text goes through the ordinary chat command, so "hello" is
                                    // sent as "/g hello", and it appears above once the chat log
                                    // holds it as a guild message.
                                    const std::string text(ascii_text::trimBlanks(_chat.text()));
                                    if (text.empty()) return;
                                    chatState().sendRaw("/g " + text);
                                    _chat.clear();
                                  })},
                       {MainAxisAlignment::start, CrossAxisAlignment::end}));
    rows.push_back(sizedBox(0, 8));
    std::vector<V> actions;
    if (m.showLeave) {
      // The leader's leave is the server's to refuse or hand over; anyone
      // else is asked first, since only a new invite brings them back.
      const bool leader = guildState().myRole() == GuildRole::leader;
      // Name and role are copied into the button's action, so the question names the guild as it
      // was when the page was built.
      const std::string name = guildState().guild ? guildState().guild->name : std::string();
      actions.push_back(tabButton("guild-leave", L10n::render("Leave guild"), [this, leader, name] {
        if (leader) return guildState().leave();
        askToLeave(name);
      }));
    }
    if (m.showDisband) {
      if (!actions.empty()) actions.push_back(sizedBox(6, 0));
      actions.push_back(tabButton(
          "guild-disband", L10n::render(_disbandArmed ? "Tap again to disband for good" : "Disband guild"), [this] {
            // The first press only arms the button and changes its label; the second disarms it
            // and sends. The flag is part of the state, so a refresh between the two presses does
            // not undo the first.
            if (!_disbandArmed) return setState([&] { _disbandArmed = true; });
            setState([&] { _disbandArmed = false; });
            guildState().disband();
          }));
    }
    rows.push_back(row(std::move(actions)));
  }

  // The leader's new tag: sent in its canonical form, or refused here.
  void tagRow(std::vector<V>& rows) {
    TextFieldOptions o;
    o.label = L10n::render("New tag");
    o.maxLength = 4;
    o.formatters = {&capitalsTyped};
    // The enter key and the button both lead to `changeTag`, so they share its check.
    o.onSubmitted = [this](const std::string&) { changeTag(); };
    rows.push_back(row({expanded(keyed("guild-new-tag-field", textField(&_newTag, o))), sizedBox(6, 0),
                        tabButton("guild-change-tag", L10n::render("Change tag"), [this] { changeTag(); })},
                       {MainAxisAlignment::start, CrossAxisAlignment::end}));
    if (_tagError) rows.push_back(tabLine("guild-tag-error", *_tagError, kTabError));
  }
  void changeTag() {
    // A tag without a canonical form sets the error and stays in the field to be corrected. A good
    // one clears the error, is sent in canonical form and empties the field.
    const std::optional<std::string> tag = GuildRules::canonicalTag(_newTag.text());
    setState([&] { _tagError = tag ? std::nullopt : std::optional(GuildState::rejectMessage("invalid_tag")); });
    if (!tag) return;
    guildState().setTag(*tag);
    _newTag.clear();
  }

  void askToLeave(const std::string& guildName) {
    // Takes the name by value because the dialog is built after this call has returned.
    std::function<V(BuildContext&)> build = [guildName](BuildContext& c) -> V {
      auto answer = [&c](bool leave) { return GameSfx::withClick([&c, leave] { popRoute(c, leave); }); };
      BoxDecoration d;
      d.color = Color(0xF2161210);
      d.border = BorderSide{kTabGold, 1};
      d.borderRadius = 10;
      ContainerOptions box;
      box.padding = EdgeInsets::all(20);
      box.decoration = d;
      return keyed(
          "guild-leave-dialog",
          maxWidth(
              420,
              container(
                  box,
                  tabColumn({
                      tabLine("guild-leave-title", tabFilled(L10n::render("Leave {guild}?"), "guild", guildName),
                              kTabGold, 18, 700),
                      sizedBox(0, 10),
                      tabLine("",
                              L10n::render("You lose your guild tag and guild chat. Rejoining needs a new invite.")),
                      sizedBox(0, 16),
                      row({keyed("guild-leave-stay", textButton(L10n::render("Stay"), answer(false))), sizedBox(8, 0),
                           keyed("guild-leave-confirm", filledButton(L10n::render("Leave"), answer(true)))},
                          {MainAxisAlignment::end, CrossAxisAlignment::center}),
                  }))));
    };
    // The answer reaches the server only while the tab is still open.
    showDialogFor<bool>(context(), std::move(build)).then([alive = mountedFlag()](const std::optional<bool>& leave) {
      // A dialog that ends without an answer gives none, which counts as staying.
      if (leave.value_or(false) && *alive) guildState().leave();
    });
  }

  static V memberRow(const GuildMemberRowModel& r) {
    std::vector<V> cells{
        expanded(tabLine("", (r.online ? "\u25CF " : "\u25CB ") + r.name, r.online ? kTabOnline : kTabDim)),
        tabLine("", L10n::render(r.roleLabel), kTabDim, 11)};
    // The actions keep their own copy of the id, since they run long after `r` may be gone. Which
    // buttons exist was settled in `guildPageModel`; this method does not look at roles again.
    const std::string id = r.characterId;
    if (r.canPromote)
      cells.push_back(tabButton("guild-promote-" + id, L10n::render("Make officer"),
                                [id] { guildState().setRole(id, GuildRole::officer); }));
    if (r.canDemote)
      cells.push_back(tabButton("guild-demote-" + id, L10n::render("Make member"),
                                [id] { guildState().setRole(id, GuildRole::member); }));
    if (r.canMakeLeader)
      cells.push_back(
          tabButton("guild-leader-" + id, L10n::render("Make leader"), [id] { guildState().transferLeader(id); }));
    if (r.canKick)
      cells.push_back(
          tabButton("guild-kick-" + id, L10n::render("Remove from guild"), [id] { guildState().kick(id); }));
    return keyed("guild-member-" + id, row(std::move(cells), {MainAxisAlignment::start, CrossAxisAlignment::center}));
  }

  // Shows more the more is known: the rules and the holder's line at all times, the closing time
  // and standings once the isle's state is there, and the field for giving gold only to a player
  // in a guild.
  void isleCard(std::vector<V>& rows, const GuildState& g) {
    rows.push_back(tabHeading(L10n::render("Crown Isle")));
    rows.push_back(
        tabLine("",
                L10n::render("Each week the guilds give gold for Crown Isle. The guild that gives the most holds the "
                             "isle and its castle for the next 7 days. All gold given is gone, win or lose."),
                kTabDim, 11));
    const std::optional<GuildIsleState>& isle = g.isle;
    rows.push_back(tabLine("guild-isle-holder", isle && isle->holder
                                                    ? tabFilled(L10n::render("Held this week by {guild}."), "guild",
                                                                guildTagLabel(isle->holder->tag, isle->holder->name))
                                                    : L10n::render("Nobody holds Crown Isle this week.")));
    if (g.holdsIsle())
      rows.push_back(
          tabLine("", L10n::render("Captain Brann on the Vyre Watch pier sails your guild there."), kTabGold));
    // Everything below reads through `isle`, so this return has to stay ahead of it.
    if (!isle) return;
    // The state's clock counts microseconds and the week's end is in milliseconds, hence the
    // division by 1000.
    rows.push_back(
        tabLine("guild-isle-closes", guildIsleClosesText(isle->weekEndsMs, g.nowMicros() / 1000), kTabDim, 11));
    // None for a player without a guild, so no standing is then marked as own.
    const std::optional<std::string> mine = g.guild ? std::optional<std::string>(g.guild->id) : std::nullopt;
    // The place is the position in the list plus one; the standings are shown in the order they
    // came and are not sorted here.
    for (size_t i = 0; i < isle->standings.size(); ++i) {
      const GuildIsleStanding& s = isle->standings[i];
      const bool own = mine && *mine == s.guildId;
      const Color ink = own ? kTabGold : kTabText;
      rows.push_back(keyed("guild-isle-standing-" + s.guildId,
                           row({expanded(tabLine("", std::to_string(i + 1) + ". " + guildTagLabel(s.tag, s.name), ink,
                                                 12, own ? 700 : 500)),
                                tabLine("", formatExactCurrency(s.gold), ink, 12, own ? 700 : 500)})));
    }
    if (!g.guild) return;
    rows.push_back(tabLine("guild-isle-own", tabFilled(L10n::render("Your guild gave {gold} gold this week."), "gold",
                                                       formatExactCurrency(isle->guildGold))));
    TextFieldOptions gold;
    gold.label = L10n::render("Gold to give");
    gold.onChanged = [this](const std::string&) {
      // Any edit disarms, so a changed figure never goes out on one press.
      if (_armedBid || _bidError)
        setState([&] {
          _armedBid.reset();
          _bidError.reset();
        });
    };
    rows.push_back(keyed("guild-isle-bid-field", textField(&_bid, gold)));
    rows.push_back(tabButton(
        "guild-isle-bid",
        _armedBid ? tabFilled(L10n::render("Tap again to give {gold}"), "gold", formatExactCurrency(*_armedBid))
                  : L10n::render("Give gold"),
        [this] {
          const GuildBidPress p = guildBidPress(_bid.text(), _armedBid);
          // Takes over both results, so one press leaves an armed amount, an error or neither.
          // After a press that sends, both are empty and the label returns to "Give gold".
          setState([&] {
            _armedBid = p.armed;
            _bidError = p.error;
          });
          if (p.send) {
            _bid.clear();
            guildState().bidIsle(*p.send);
          }
        }));
    if (_bidError) rows.push_back(tabLine("guild-isle-bid-error", *_bidError, kTabError));
  }

  void listCard(std::vector<V>& rows, const GuildState& g) {
    rows.push_back(tabLine(
        "guild-list-title",
        g.guildList ? tabFilled(L10n::render("All guilds ({count})"), "count", std::to_string(g.guildList->size()))
                    : L10n::render("All guilds"),
        kTabGold, 14, 700));
    rows.push_back(tabLine("", L10n::render("Tap a guild to see who is in it."), kTabDim, 11));
    if (!g.guildList) {
      rows.push_back(tabLine("", L10n::render("Loading guilds..."), kTabDim));
      return;
    }
    if (g.guildList->empty()) {
      rows.push_back(tabLine("guild-list-empty", L10n::render("No guilds on this server yet."), kTabDim));
      return;
    }
    // Each card, and each open roster under it, is a row whose height is
    // known from what it shows; only the rows in view of the box are built.
    struct Entry {
      // A copy, since the rows are built on demand after the ranked list made in this call is
      // gone.
      GuildSummary summary;
      // `roster` tells the two rows of an open guild apart: the card has it false, the row of
      // members below it true.
      bool holder = false, own = false, open = false, roster = false;
    };
    auto entries = std::make_shared<std::vector<Entry>>();
    std::vector<double> extents;
    const std::optional<std::string> mine = g.guild ? std::optional<std::string>(g.guild->id) : std::nullopt;
    for (GuildSummary& s : g.rankedGuildList()) {
      Entry e;
      e.holder = g.listHolderId && *g.listHolderId == s.id;
      // The holder's mark wins: a player whose guild holds the isle sees the holder's card without
      // the "Your guild" line. A card thus never has both extra lines, and its height counts only
      // one of them.
      e.own = !e.holder && mine && *mine == s.id;
      e.open = _openRosters.count(s.id) != 0;
      // The gap under a guild follows its roster when that is open.
      extents.push_back(guildCardExtent(e.holder, e.own, s.online > 0) + (e.open ? 0 : kGuildGap));
      // Heights and entries have to match index by index, so an open guild adds two of each. With
      // 5 loaded members, holding the isle and someone online, it adds 55 for the card and 4 + 65
      // + 6 = 75 for the roster.
      if (e.open) extents.push_back(guildRosterExtent(g, s.id) + kGuildGap);
      // Moved only now, after the heights and marks above have read `s`.
      e.summary = std::move(s);
      entries->push_back(e);
      if (e.open) {
        e.roster = true;
        entries->push_back(std::move(e));
      }
    }
    // Three closed guilds of 42 + 6 each need 144 and get just that; ten need 480, so the box
    // stops at 360 and scrolls.
    double total = 0;
    for (double x : extents) total += x;
    rows.push_back(
        keyed("guild-list-rows", sizedBox(NAN, std::min(total, kGuildListRoom),
                                          make<LazyList>(
                                              std::move(extents),
                                              [this, entries](BuildContext&, int i) -> V {
                                                const Entry& e = (*entries)[size_t(i)];
                                                // The members are read from the guild state when the
                                                // row is built, while its height was reckoned
                                                // earlier. A roster that arrives in between notifies
                                                // the listener, and the rebuild reckons the height
                                                // anew.
                                                if (e.roster)
                                                  return tabColumn({rosterLines(guildState(), e.summary.id)});
                                                return tabColumn({guildCard(e.summary, e.holder, e.own, e.open)});
                                              },
                                              &_listScroll))));
  }

  V guildCard(const GuildSummary& s, bool holder, bool own, bool open) {
    std::vector<V> name;
    if (holder) {
      name.push_back(keyed("guild-list-crown", tooltip(L10n::render("Holds Crown Isle"), icon("crown", 14, kTabGold))));
      name.push_back(sizedBox(4, 0));
    }
    name.push_back(expanded(tabLine("", guildTagLabel(s.tag, s.name), holder ? kTabGold : kTabText, 13, 700)));
    std::vector<V> right{
        tabLine("guild-list-members-" + s.id,
                tabFilled(tabFilled(L10n::render("{members}/{slots} members"), "members", std::to_string(s.members)),
                          "slots", std::to_string(s.memberSlots)),
                kTabDim, 11)};
    if (s.online > 0)
      right.push_back(
          tabLine("", tabFilled(L10n::render("{online} online"), "online", std::to_string(s.online)), kTabOnline, 11));
    name.push_back(tabColumn(std::move(right)));
    name.push_back(sizedBox(4, 0));
    name.push_back(icon(open ? "arrow-up" : "arrow-down", 16, kTabDim));
    std::vector<V> body{row(std::move(name), {MainAxisAlignment::start, CrossAxisAlignment::center})};
    if (holder)
      body.push_back(tabLine("guild-list-leading", L10n::render("Leading guild: holds Crown Isle"), kTabGold, 11));
    if (own) body.push_back(tabLine("", L10n::render("Your guild"), kTabText, 11));
    BoxDecoration d;
    d.color = holder ? Color(0x1AD4A84B) : Color(0x00000000);
    // Gold and 2 thick for the holder, otherwise 1 thick, with a lighter colour for the player's
    // own guild. The thickness counts towards the card's height, so `guildCardExtent` depends on
    // it.
    d.border = {holder ? kTabGold : own ? Color(0xFFBFAF94) : Color(0xFF4A3A2C), holder ? 2.0 : 1.0};
    d.borderRadius = 6;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::all(8);
    const std::string id = s.id;
    return keyed("guild-list-" + id,
                 keyed("guild-list-tap-" + id, tapTarget(container(o, tabColumn(std::move(body))), [this, id] {
                         // Read before the set changes, because the same answer decides below
                         // whether to ask for the roster. Closing a guild asks for nothing, and
                         // the timer then leaves its roster out.
                         const bool opening = !_openRosters.count(id);
                         setState([&] {
                           if (opening) _openRosters.insert(id);
                           else _openRosters.erase(id);
                         });
                         if (opening) guildState().requestRoster(id);
                       })));
  }

  // Tells three cases apart: no entry for the id reads as a guild that is gone, an entry without a
  // roster as still loading, and the rest lists the members. The first two give a single line, as
  // `guildRosterExtent` assumes.
  static V rosterLines(const GuildState& g, const std::string& id) {
    std::vector<V> lines;
    const auto it = g.rosters.find(id);
    if (it == g.rosters.end()) {
      lines.push_back(tabLine("", L10n::render("That guild no longer exists."), kTabDim, 11));
    } else if (!it->second) {
      lines.push_back(tabLine("", L10n::render("Loading members..."), kTabDim, 11));
    } else {
      for (const GuildMemberView& m : it->second->members) {
        std::string line = (m.online ? "\u25CF " : "\u25CB ") + m.name;
        // A level of 0 or less is left out of the line.
        if (m.level > 0) line += "  " + L10n::trf("Lv {level}", {{"level", std::to_string(m.level)}});
        line += "  " + L10n::render(guildRoleLabel(m.role));
        lines.push_back(tabLine("guild-list-member-" + m.characterId, line, m.online ? kTabText : kTabDim, 11));
      }
    }
    // The 2 above and 2 below make up the 4 of `kGuildRosterPadding`; change them together.
    return keyed("guild-list-roster-" + id, padding(EdgeInsets::only(16, 2, 0, 2), tabColumn(std::move(lines))));
  }

  ListenerId _listener = 0, _chatListener = 0;
  TextEditingController _name, _tag, _newTag, _invite, _chat, _bid;
  std::optional<std::string> _foundError, _tagError, _bidError;
  // The amount the first press on the gold button named; none while nothing waits for a second
  // press.
  std::optional<int64_t> _armedBid;
  // Guild ids and not list positions, so a guild stays open when a refresh changes the ranking.
  std::set<std::string> _openRosters;
  ScrollController _membersScroll, _listScroll;
  bool _disbandArmed = false;
  engine::Timer _refresh;
};

std::unique_ptr<ViewStateBase> GuildTabView::createState() const { return std::make_unique<GuildTabState>(); }

}  // namespace

V guildTab(bool available) { return make<GuildTabView>(available); }

// Decides a press without sending anything itself: the result holds an error, an amount to arm or
// an amount to send. With 5000 allowed, "5,000" first arms 5000, and a second press on the same
// figure sends it.
GuildBidPress guildBidPress(const std::string& field, std::optional<int64_t> armed) {
  std::string digits;
  for (char ch : field)
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  while (digits.size() > 1 && digits.front() == '0') digits.erase(digits.begin());
  GuildBidPress out;
  if (digits.empty()) {
    out.error = GuildState::rejectMessage("isle_bid_too_small");
    return out;
  }
  // Past int64 no guild can pay it: refused as a lack of gold, never wrapped.
  int64_t amount = 0;
  for (char ch : digits) {
    const int64_t d = ch - '0';
    // Tests before multiplying, as signed overflow is undefined. With 922337203685477580 read so
    // far, a 7 still fits and gives exactly INT64_MAX, while an 8 lowers the bound to
    // 922337203685477579 and is refused.
    if (amount > (INT64_MAX - d) / 10) {
      out.error = GuildState::rejectMessage("insufficient_gold");
      return out;
    }
    amount = amount * 10 + d;
  }
  if (amount < GuildIsleRules::kMinBid) {
    out.error = GuildState::rejectMessage("isle_bid_too_small");
    return out;
  }
  // Sends only if the amount equals the one shown on the armed button, and leaves `armed` empty so
  // that the next gift needs two presses again. Any other amount arms itself anew.
  if (armed && *armed == amount) {
    out.send = amount;
    return out;
  }
  out.armed = amount;
  return out;
}

std::string guildIsleClosesText(int64_t weekEndsMs, int64_t nowMs) {
  // Once the week's end has passed the difference is held at 0, so the text never shows negative
  // time.
  const int64_t left = std::max<int64_t>(0, weekEndsMs - nowMs);
  // Started hours are dropped. With 200,000,000 ms left this gives 55 hours, shown as 2 d 7 h; the
  // last hour reads 0 d 0 h.
  const int64_t hours = left / 3600000;
  return tabFilled(
      tabFilled(L10n::render("This week's auction closes in {days} d {hours} h."), "days", std::to_string(hours / 24)),
      "hours", std::to_string(hours % 24));
}

}  // namespace vorthune
