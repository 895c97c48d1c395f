// The social card's leaderboard and events pages.
#include "components/ui/social/social_tabs.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>

#include "audio/game_sfx.h"
#include "components/ui/account_buttons.h"
#include "components/ui/character_select/character_cards.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/global_events/global_event_mutes.h"
#include "components/ui/social/social_tab_parts.h"
#include "core/ascii_text.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "net/account/account_session.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/runtime/executor.h"
#include "platform/ui/painting.h"
#include "platform/ui/notifier.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/progression/combat_skills.h"
#include "sim/social/guild_rules.h"
#include "sim/social/leaderboard.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::TextStyle;
using namespace social_tab_parts;

// ---------------------------------------------------------------- leaderboard

std::string leaderboardValueText(LeaderboardCategory category, int64_t value) {
  // Wealth goes through the currency formatter. Levels, ratings and kills print as bare digits, so
  // 1234 kills reads "1234".
  return category == LeaderboardCategory::wealth ? formatExactCurrency(value) : std::to_string(value);
}

std::string leaderboardEmptyText(const LeaderboardQuery& query) {
  switch (query.category) {
    case LeaderboardCategory::level: return "No characters to rank yet.";
    case LeaderboardCategory::proficiency: {
      std::string skill = query.skillOrSword();
      // The query carries the skill's board name, while the sentence needs its display label, so
      // the name is looked up among the ranked skills. A name that isn't ranked goes into the
      // sentence as it stands.
      for (const auto& [name, s] : LeaderboardStats::rankedSkills())
        if (skill == name) skill = std::string(combat_skill::label(s));
      return "Nobody has trained " + skill + " yet.";
    }
    case LeaderboardCategory::pvpKillsWeek: return "No player kills this week yet.";
    case LeaderboardCategory::wealth: return "Nobody holds any gold yet.";
  }
  // Every listed category has returned by now; this only answers a value outside the four.
  return {};
}

std::string leaderboardClassName(const std::string& classId) {
  const auto cls = hunter_class::fromId(std::string_view(classId));
  // An id that doesn't parse and the explicit none class read the same. The empty optional has to
  // be tested first, as the second half dereferences it.
  if (!cls || *cls == HunterClass::none) return "Unclassified";
  return std::string(hunter_class::displayName(classId));
}

const std::vector<MenuItem>& leaderboardClassOptions() {
  // Built once: "All classes", the classes by label, then "Unclassified".
  static const std::vector<MenuItem> options = [] {
    // The label comes first in the pair so that the plain sort orders by label, with the id
    // settling equal labels.
    std::vector<std::pair<std::string, std::string>> classes;
    // Walks the enum by number, so it counts on the classes lying without gaps from fireMage to
    // vampire. A class declared outside that range would not be offered in the filter.
    for (int c = int(HunterClass::fireMage); c <= int(HunterClass::vampire); ++c) {
      const std::string id(hunter_class::id(HunterClass(c)));
      classes.emplace_back(std::string(hunter_class::displayName(id)), id);
    }
    // Sorts the display names before L10n renders them, so the order follows those names and not
    // their translations.
    std::sort(classes.begin(), classes.end());
    // The empty value is the one the tab's filter callback turns into "no filter", and "none"
    // below is a real filter value. The two must stay different.
    std::vector<MenuItem> out{{"", L10n::render("All classes"), "leaderboard-class-all"}};
    for (const auto& [label, id] : classes) out.push_back({id, L10n::render(label), "leaderboard-class-" + id});
    out.push_back({"none", L10n::render("Unclassified"), "leaderboard-class-none"});
    return out;
  }();
  return options;
}

namespace {

// Carries only the starting board. The state reads it once in initState, and after that the source
// tabs change the service and not this view.
class LeaderboardTabView : public StatefulView {
 public:
  explicit LeaderboardTabView(LeaderboardSource source) : source(source) {}
  LeaderboardSource source;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The boards over the shell's services: the account session's and the
// device's saves. Without them (a test host) nothing is ranked and the
// global board asks for a sign-in.
class ShellBoards final : public LeaderboardBoards {
 public:
  // Both pointers are borrowed from the shell's services and may stay null; the methods below
  // decide what null means for each board.
  SaveRepository* saves = nullptr;
  AccountSession* account = nullptr;

  bool signedIn() const override { return account && account->isSignedIn(); }
  engine::Future<std::vector<LeaderboardEntry>> fetchGlobal(LeaderboardQuery query) override {
    // Precondition: account is set, which a true signedIn() implies.
    return account->fetchLeaderboard(std::move(query));
  }
  engine::Future<std::vector<LeaderboardCandidate>> loadDeviceCandidates() override {
    // Without saves the future is already complete with an empty list, so the device board gets no
    // candidates instead of an error.
    if (!saves) return engine::Future<std::vector<LeaderboardCandidate>>::value({});
    return loadDeviceLeaderboardCandidates(*saves);
  }
  int64_t nowUtcMicros() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// Owns the ports and the service for as long as the tab is mounted. The controls only call the
// service; its notification calls setState, and build then reads everything back from the service,
// so no copy of the filters or entries is kept here.
class LeaderboardTabState : public ViewState<LeaderboardTabView> {
 public:
  void initState() override {
    // Stays null when the lookup below throws, as it may on a host without the shell's services;
    // both ports are then left null.
    WorldEntryServices* entry = nullptr;
    try {
      entry = &worldEntryServicesFor(context(), nullptr);
    } catch (const std::exception&) {
    }
    _boards.saves = entry ? entry->saves : nullptr;
    // Caught apart from the lookup above, so a throw here loses only the account: saves is already
    // set and the device board still has its candidates.
    try {
      if (entry) _boards.account = &entry->accountSession();
    } catch (const std::exception&) {  // this build has no account client
    }
    // Made only once both ports are filled in, because the refresh that follows may ask them at
    // once.
    _service = std::make_unique<LeaderboardService>(view().source, _boards);
    // The first load starts before the view listens: no rebuild while mounting.
    _service->refresh();
    _listener = _service->addListener([this] { setState(); });
  }
  void dispose() override {
    // The listener goes first, so nothing the service does while being disposed can call setState
    // on a state that is going away.
    _service->removeListener(_listener);
    _service->dispose();
  }

  // The account's sign-in, then the board again while the view is shown.
  engine::Future<void> _signIn() {
    // Taken before the wait because the tab may be closed while the player signs in. After
    // resuming, the flag is tested before any member is touched, since this state may no longer
    // exist.
    auto mounted = mountedFlag();
    auto asked = ensureAccountSignedIn(context());
    const bool signedIn = co_await asked;
    if (signedIn && *mounted) _service->refresh();
  }

  V build(BuildContext&) override {
    LeaderboardService& s = *_service;
    std::vector<V> rows;
    // The ids are what the callback below compares: "global" picks the global board and the only
    // other id, "device", the saves on this device.
    std::vector<TabItem> sources{{"global", L10n::render("Global"), ""}, {"device", L10n::render("This device"), ""}};
    ButtonOptions refresh;
    refresh.tooltip = L10n::render("Refresh");
    refresh.semanticLabel = refresh.tooltip;
    // The refresh button gets no handler while a load is running, so pressing it again can't start
    // a second load.
    rows.push_back(row({expanded(tabs(sources, s.source() == LeaderboardSource::global ? "global" : "device",
                                      [this](const std::string& id) {
                                        _service->setSource(id == "global" ? LeaderboardSource::global
                                                                           : LeaderboardSource::device);
                                      },
                                      "leaderboard-source-")),
                        keyed("leaderboard-refresh",
                              iconButton("refresh", s.loading() ? nullptr : GameSfx::withClick([this] { _service->refresh(); }),
                                         refresh))},
                       {MainAxisAlignment::start, CrossAxisAlignment::center}));
    rows.push_back(sizedBox(0, 6));
    // These ids must match the names leaderboardCategoryName gives and leaderboardCategoryFromName
    // reads back: the first marks the selected tab, the second turns a press into a category.
    std::vector<TabItem> categories{{"level", L10n::render("Level"), ""},
                                    {"proficiency", L10n::render("Proficiencies"), ""},
                                    {"pvpKillsWeek", L10n::render("PvP kills this week"), ""},
                                    {"wealth", L10n::render("Wealth"), ""}};
    rows.push_back(tabs(categories, std::string(leaderboardCategoryName(s.query().category)),
                        [this](const std::string& id) {
                          // An id that names no category is ignored and the board stays as it was.
                          if (auto c = leaderboardCategoryFromName(id)) _service->setCategory(*c);
                        },
                        "leaderboard-category-"));
    rows.push_back(sizedBox(0, 6));
    const LeaderboardCategory cat = s.query().category;
    // No class filter shows as the empty value, which is the "All classes" item.
    std::vector<V> filters{keyed("leaderboard-class-filter",
                                 make<DropdownButton>(leaderboardClassOptions(), s.query().classId.value_or(""),
                                                      [this](const std::string& v) {
                                                        // The reverse mapping: "" clears the filter, while
                                                        // "none" is passed on as a class id and so asks for
                                                        // the unclassified characters.
                                                        _service->setClassFilter(v.empty() ? std::nullopt
                                                                                           : std::optional<std::string>(v));
                                                      }))};
    // Only the proficiency board is ranked by a skill, so only it shows the second dropdown. An
    // item's value is the skill's board name, which setSkill receives; the label is just for show.
    if (cat == LeaderboardCategory::proficiency) {
      std::vector<MenuItem> skills;
      for (const auto& [name, skill] : LeaderboardStats::rankedSkills())
        skills.push_back({name, L10n::render(combat_skill::label(skill)), std::string("leaderboard-skill-") + name});
      filters.push_back(sizedBox(8, 0));
      filters.push_back(keyed("leaderboard-skill-filter",
                              make<DropdownButton>(std::move(skills), s.query().skillOrSword(),
                                                   [this](const std::string& v) { _service->setSkill(v); })));
    }
    rows.push_back(row(std::move(filters), {MainAxisAlignment::start, CrossAxisAlignment::center}));
    rows.push_back(sizedBox(0, 8));
    const bool level = cat == LeaderboardCategory::level;
    const char* valueHeader = level ? "Level"
                              : cat == LeaderboardCategory::proficiency ? "Rating"
                              : cat == LeaderboardCategory::pvpKillsWeek ? "Kills"
                                                                          : "Gold";
    // Lays out the header and the rows alike, so their columns line up. The name takes what the
    // fixed cells leave: they use 36 + 40 + 64 + 90 = 230 on the level board and 36 + 90 = 126 on
    // the others, where the grand and rebirths views passed in are simply dropped.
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
    // The order of these branches matters. The spinner shows only while there is nothing to list,
    // so a refresh keeps the old rows on screen until it ends; a message comes before the entries
    // and replaces them.
    if (s.loading() && s.entries().empty()) {
      rows.push_back(center(spinner()));
    } else if (s.message()) {
      rows.push_back(tabLine("leaderboard-error", L10n::render(*s.message()), kTabText, 13));
      // The button is offered only when signing in would help; other messages stand alone.
      if (s.needsSignIn())
        rows.push_back(keyed("leaderboard-sign-in",
                             filledButton(L10n::render("Sign in"), GameSfx::withClick([this] { (void)_signIn(); }))));
    } else if (s.entries().empty()) {
      rows.push_back(tabLine("leaderboard-empty", L10n::render(leaderboardEmptyText(s.query())), kTabDim, 13));
    } else {
      for (const LeaderboardEntry& e : s.entries()) {
        // The first three ranks get their own colours and the rest are dim: rank 2 takes the pale
        // grey, rank 4 the dim text colour.
        const Color rankColor = e.rank == 1 ? kTabGold : e.rank == 2 ? Color(0xFFC8C8D0) : e.rank == 3 ? Color(0xFFCD7F32) : kTabDim;
        const std::string r = std::to_string(e.rank);
        BoxDecoration frame;
        // The player's own row has a see-through gold fill (alpha 0x33 of 0xFF, a fifth) and a
        // thicker gold border, so it stands out at any rank.
        frame.color = e.mine ? Color(0x33D4A84B) : Color(0xFF1E1813);
        frame.border = e.mine ? BorderSide{kTabGold, 1.5} : BorderSide{Color(0xFF4A3A2C), 1};
        frame.borderRadius = 4;
        // Keyed by rank and not by character: whoever is second sits in "leaderboard-row-2".
        rows.push_back(keyed("leaderboard-row-" + r, decoratedBox(frame, padding(EdgeInsets::symmetric(6, 3),
                             cellsOf(tabLine("", r, rankColor, 13, 700),
                                     tabColumn({tabLine("", e.name, e.mine ? kTabGold : kTabText, 13, 700),
                                              tabLine("", L10n::trf("Lv {level} - {className}",
                                                                    {{"level", std::to_string(e.level)},
                                                                     {"className", L10n::render(leaderboardClassName(e.classId))}}),
                                                      kTabDim, 11)}),
                                     tabLine("leaderboard-grand-rebirths-" + r, std::to_string(e.grandRebirths()),
                                          e.grandRebirths() >= 1 ? Color(0xFFE8923A) : kTabDim),
                                     tabLine("leaderboard-rebirths-" + r, std::to_string(e.rebirthsSinceGrand()),
                                          e.rebirthsSinceGrand() >= 1 ? kTabText : kTabDim),
                                     tabLine("", leaderboardValueText(cat, e.value)))))));
        rows.push_back(sizedBox(0, 3));
      }
    }
    return tabColumn(std::move(rows));
  }

 private:
  // Declared before the service so that it is destroyed after it, as the service works over these
  // ports.
  ShellBoards _boards;
  std::unique_ptr<LeaderboardService> _service;
  ListenerId _listener = 0;
};

std::unique_ptr<ViewStateBase> LeaderboardTabView::createState() const {
  return std::make_unique<LeaderboardTabState>();
}

}  // namespace

V leaderboardTab(LeaderboardSource initial) { return make<LeaderboardTabView>(initial); }

// ---------------------------------------------------------------- events

NightReignEventsRowModel nightReignEventsRow(const NightReignState& s, const GlobalEventMutes& mutes,
                                             int64_t rebirths) {
  // Pure apart from its arguments, so the row can be checked without mounting the tab.
  NightReignEventsRowModel m;
  // Timed by the mutes' own clock, so the status and the mute state are judged by the same time
  // source.
  m.status = nightReignEventsStatus(s, mutes.nowMs());
  // A run already on has nothing left to enlist for.
  if (!s.run()) m.needs = nightReignEnlistNeeds(rebirths);
  m.hidden = nightReignHiddenOnHud(s, mutes);
  // The label names what a press will do, not the present state: a hidden event offers "Show", a
  // visible one "Mute". During a run it stays empty and the tab draws no button.
  if (!s.run()) m.muteButton = m.hidden ? "Show" : "Mute";
  return m;
}

namespace {

constexpr Color kEventsViolet{0xFFB48CFF};
constexpr Color kEventsGrey{0xFF7A7068};

class GlobalEventsTabView : public StatefulView {
 public:
  GlobalEventsTabView(std::function<void()> open, bool touch) : open(std::move(open)), touch(touch) {}
  std::function<void()> open;
  bool touch;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds no event data of its own. Each redraw asks the shared night reign state and the mutes
// again, whether a change or the timer caused it.
class GlobalEventsTabState : public ViewState<GlobalEventsTabView> {
 public:
  void initState() override {
    // Merges both sources so that one subscription covers a change in either. It must exist before
    // the subscription that points at it.
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{&nightReignState(), &globalEventMutes()});
    _sub = Subscription(_sources.get(), [this] { redraw(); });
    // The countdown moves on each second while the tab is shown.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { redraw(); });
  }
  void dispose() override {
    // The timer and the subscription both capture this state, so both are stopped before it goes.
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext&) override {
    GlobalEventMutes& mutes = globalEventMutes();
    const NightReignPanelWorld* world = nightReignPanelPorts().world;
    // Before a world is loaded the needs are worked out for a hero with 0 rebirths.
    const NightReignEventsRowModel m = nightReignEventsRow(nightReignState(), mutes, world ? world->rebirths() : 0);
    const double side = view().touch ? 10 : 14;
    std::vector<V> rows;
    // The handler captures nothing and looks the mutes up again when pressed, so it doesn't depend
    // on this build's locals.
    V toggleBox = keyed("global-events-mute-future-switch", toggle(mutes.muteFutureEvents(), GameSfx::withClickOn<bool>([](bool on) {
      globalEventMutes().setMuteFutureEvents(on);
    })));
    rows.push_back(keyed("global-events-mute-future",
                         row({toggleBox, sizedBox(10, 0),
                              expanded(tabColumn({tabLine("", L10n::render("Mute future events"), kTabText, 13, 700),
                                                  tabLine("", L10n::render("Events stay off your screen. Find them here."),
                                                          kTabDim, 11)}))},
                             {MainAxisAlignment::start, CrossAxisAlignment::center})));
    rows.push_back(sizedBox(0, 12));
    const Color accent = m.hidden ? kEventsGrey : kEventsViolet;
    std::vector<V> text{tabLine("", L10n::render("Zorer Iziru"), kTabText, 13, 700),
                        tabLine("global-events-night-reign-status", m.status, kTabText, 12)};
    if (!m.needs.empty()) text.push_back(tabLine("global-events-night-reign-needs", m.needs, kTabDim, 11));
    if (m.hidden) text.push_back(tabLine("global-events-night-reign-muted", L10n::render("Muted - hidden from your screen"), kTabDim, 11));
    std::vector<V> line{icon("moon", 20, accent), sizedBox(10, 0), expanded(tabColumn(std::move(text)))};
    if (m.muteButton) {
      // Copied because the row model is a local that is gone by the time of the press. The press
      // flips the state that was drawn: with hidden true it calls setNightReignMuted(false, ...),
      // which is what the "Show" label promised.
      const bool hidden = m.hidden;
      line.push_back(sizedBox(8, 0));
      line.push_back(tabButton("global-events-night-reign-mute", L10n::render(*m.muteButton), [hidden] {
        setNightReignMuted(!hidden, globalEventMutes(), nightReignState());
      }));
    }
    line.push_back(sizedBox(8, 0));
    line.push_back(tabButton("global-events-night-reign-open", L10n::render("Open"), view().open));
    BoxDecoration d;
    d.color = Color(0xFF1B1520);
    d.border = {accent, 1};
    d.borderRadius = 8;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::all(10);
    rows.push_back(keyed("global-events-night-reign",
                         container(o, row(std::move(line), {MainAxisAlignment::start, CrossAxisAlignment::center}))));
    return padding(EdgeInsets::symmetric(side, 0), tabColumn(std::move(rows)));
  }

 private:
  // Both the timer and the sources come through here, and the mounted check keeps a late call from
  // rebuilding a view that has left the tree.
  void redraw() {
    if (mounted()) setState();
  }
  std::unique_ptr<MergedListenable> _sources;
  // Declared after the sources so that it is destroyed before the object it listens to.
  Subscription _sub;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> GlobalEventsTabView::createState() const {
  return std::make_unique<GlobalEventsTabState>();
}

}  // namespace

V globalEventsView(std::function<void()> open, bool touch) { return make<GlobalEventsTabView>(std::move(open), touch); }

}  // namespace vorthune
