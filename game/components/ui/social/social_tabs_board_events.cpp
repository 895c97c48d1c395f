// The social card's leaderboard and events pages.
#include "components/ui/social/social_tabs.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>

#include "audio/game_sfx.h"
#include "components/ui/entry/world_entry_services.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/night_reign_client.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/social/global_event_mutes.h"
#include "components/ui/social/social_tab_parts.h"
#include "core/ascii_text.h"
#include "l10n/l10n.h"
#include "net/account/account_session.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/runtime/executor.h"
#include "platform/ui/painting.h"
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

// ---------------------------------------------------------------- events

NightReignEventsRowModel nightReignEventsRow(const NightReignState& s, const GlobalEventMutes& mutes) {
  NightReignEventsRowModel m;
  m.status = nightReignEventsStatus(s, mutes.nowMs());
  m.hidden = nightReignHiddenOnHud(s, mutes);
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

class GlobalEventsTabState : public ViewState<GlobalEventsTabView> {
 public:
  void initState() override {
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{&nightReignState(), &globalEventMutes()});
    _sub = Subscription(_sources.get(), [this] { redraw(); });
    // The countdown moves on each second while the tab is shown.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { redraw(); });
  }
  void dispose() override {
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext&) override {
    GlobalEventMutes& mutes = globalEventMutes();
    const NightReignEventsRowModel m = nightReignEventsRow(nightReignState(), mutes);
    const double side = view().touch ? 10 : 14;
    std::vector<V> rows;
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
    if (m.hidden) text.push_back(tabLine("global-events-night-reign-muted", L10n::render("Muted - hidden from your screen"), kTabDim, 11));
    std::vector<V> line{icon("moon", 20, accent), sizedBox(10, 0), expanded(tabColumn(std::move(text)))};
    if (m.muteButton) {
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
  void redraw() {
    if (mounted()) setState();
  }
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> GlobalEventsTabView::createState() const {
  return std::make_unique<GlobalEventsTabState>();
}

}  // namespace

V globalEventsView(std::function<void()> open, bool touch) { return make<GlobalEventsTabView>(std::move(open), touch); }

}  // namespace vorthune
