/*
 * Draws the list page shared by the online selection steps, its cards and the frame around them,
 * and runs the cluster page on top of these. The cluster state asks the account session for the
 * clusters, sorts them, turns them into cards and hands these with its callbacks to the list page,
 * which keeps no state of its own. A tap selects the cluster on the session first and then opens
 * the worlds page. On the first load a list of at most one cluster skips this page and replaces it
 * with the worlds. Work that goes on after a wait checks the mounted flag before it uses the
 * state.
 */
#include "components/ui/character_select/selection_list.h"

#include <algorithm>
#include <cctype>

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/selection_rules.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/welcome_background.h"
#include "core/error_text.h"
#include "l10n/l10n.h"
#include "net/account/account_session.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "sim/world_rates.h"

namespace vorthune {

using namespace engine::ui;

// ---------------------------------------------------------------- frame

V onlineEntryFrame(BuildContext& c, std::vector<V> content, V topBar) {
  // The safe area insets shift the top bar only: with a top inset of 30 the bar starts at 42. The
  // background and the veil run to the screen edges.
  EdgeInsets insets = ScreenMetrics::of(c).padding;
  BoxDecoration veil;
  veil.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                   {Color(0xFF000000).withOpacity(0.55), Color(0xFF000000).withOpacity(0.82)}, {0, 1});
  // The larger top padding of 64 lets the column start below the bar, which floats over the scroll
  // view.
  V body = center(maxWidth(560, padding(EdgeInsets::only(24, 64, 24, 24),
                                        column(std::move(content), FlexOptions{MainAxisAlignment::start,
                                                                               CrossAxisAlignment::stretch,
                                                                               MainAxisSize::min, 0}))));
  // Later layers lie on top: the veil darkens the background but not the texts, and the bar comes
  // last so that it stays visible and can be tapped while the content scrolls under it.
  return stack({positionedFill(make<WelcomeScreenBackground>()), positionedFill(rasterBoundary(decoratedBox(veil))),
                positionedFill(scrollView(body)),
                positioned(PositionedSpec{12 + insets.left, 12 + insets.top, 12 + insets.right, NAN, NAN, NAN}, topBar)},
               StackOptions{Alignment::topLeft(), StackFit::expand});
}

V centredEntryText(std::string shown, TextStyle style) {
  TextOptions o;
  o.style = std::move(style);
  o.align = TextAlign::center;
  return text(std::move(shown), o);
}

TextStyle onlineEntryTitleStyle(BuildContext& c) {
  TextStyle title;
  title.fontSize = 30;
  title.fontWeight = 700;
  title.color = ThemeData::of(c).primary;
  return title;
}

namespace {

// Shared by the error and the empty case. The message is shown as given and must already be
// translated, while the button label is translated here. The key also names the parts:
// "selection-error" gives "selection-error-text" and "selection-error-button".
V selectionMessage(BuildContext& c, const std::string& key, const std::string& message, const std::string& button,
                   std::function<void()> action) {
  BoxDecoration box;
  box.color = ThemeData::of(c).surface.withOpacity(0.7);
  box.border = BorderSide{Color(kSelectionGold).withOpacity(0.45), 1};
  box.borderRadius = 12;
  ButtonOptions o;
  o.icon = "refresh";
  return keyed(key, decoratedBox(box, padding(EdgeInsets::all(20),
                                              column({keyed(key + "-text", centredEntryText(message, bodyTextStyle(c))),
                                                      sizedBox(NAN, 12),
                                                      keyed(key + "-button", outlinedButton(L10n::render(button),
                                                                                            GameSfx::withClick(action), o))},
                                                     FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                 MainAxisSize::min, 0}))));
}

}  // namespace

// Callers hand in title, tooltips and the empty message as source texts, but the subtitle and the
// error ready for display, since those two are shown unchanged.
V SelectionListPage::build(BuildContext& c) const {
  std::vector<V> content{make<VorthuneTitle>(52, 10), sizedBox(NAN, 10),
                         keyed("selection-title", uiText(title, onlineEntryTitleStyle(c), TextAlign::center)),
                         sizedBox(NAN, 4), keyed("selection-subtitle", centredEntryText(subtitle, bodyTextStyle(c))),
                         sizedBox(NAN, 18)};
  // Shows one of four bodies, the first that applies: spinner, error, cards, empty message. Cards
  // passed in during a refresh or after a failure are therefore held back, so an outdated list
  // cannot be tapped.
  if (loading) {
    content.push_back(keyed("selection-loading", center(padding(EdgeInsets::all(24), spinner()))));
  } else if (error) {
    content.push_back(selectionMessage(c, "selection-error", *error, "Retry", onRefresh));
  } else if (!cards.empty()) {
    content.push_back(column(cards, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                MainAxisSize::min, 10}));
  } else {
    content.push_back(selectionMessage(c, "selection-empty", L10n::render(emptyMessage), "Refresh", onRefresh));
  }
  // The footer also stands under the empty message; just loading and an error hide it.
  if (footer && !loading && !error) {
    content.push_back(sizedBox(NAN, 10));
    content.push_back(footer);
  }

  std::vector<V> bar;
  // Without a back callback the button is left out, not disabled. The cluster page sets none.
  if (onBack) {
    ButtonOptions b;
    b.tooltip = L10n::render(backTooltip);
    b.semanticLabel = b.tooltip;
    bar.push_back(keyed("selection-back", tooltip(b.tooltip, iconButton("arrow-back", GameSfx::withClick(onBack), b))));
  }
  ButtonOptions out;
  out.tooltip = L10n::render("Log out");
  out.semanticLabel = out.tooltip;
  out.color = ThemeData::of(c).error;
  bar.push_back(keyed("selection-logout", tooltip(out.tooltip, iconButton("logout", GameSfx::withClick(onLogout), out))));
  bar.push_back(spacer());
  ButtonOptions refresh;
  refresh.tooltip = L10n::render(refreshTooltip);
  refresh.semanticLabel = refresh.tooltip;
  // Stays empty while loading, so the bar cannot start a second load beside the running one.
  std::function<void()> onRefreshTap;
  if (!loading) onRefreshTap = GameSfx::withClick(onRefresh);
  bar.push_back(keyed("selection-refresh", tooltip(refresh.tooltip, iconButton("refresh", onRefreshTap, refresh))));
  bar.push_back(make<SoundMuteButton>());
  return keyed("selection-list-page", onlineEntryFrame(c, std::move(content), row(bar)));
}

// Puts an optional icon box, the texts, the value with its caption and a chevron in one row. All
// keys start with cardKey, so it has to be unique on the page.
V SelectionCard::build(BuildContext& c) const {
  TextStyle titleStyle;
  titleStyle.fontSize = 18;
  titleStyle.fontWeight = 700;
  titleStyle.color = accent;
  TextStyle sub = bodyTextStyle(c);
  TextStyle detailStyle;
  detailStyle.fontSize = 12;
  detailStyle.color = accent.withOpacity(0.58);
  // The value has its own colour apart from the accent, so a player count can show how full a
  // cluster is while the card keeps its theme.
  TextStyle valueStyle;
  valueStyle.fontSize = 20;
  valueStyle.fontWeight = 700;
  valueStyle.color = valueColor;
  TextStyle captionStyle;
  captionStyle.fontSize = 11;
  captionStyle.color = valueColor.withOpacity(0.85);

  // Title, subtitle and detail are shown as given; of the card's texts only the value caption is
  // translated here.
  std::vector<V> left{keyed(cardKey + "-title", text(title, titleStyle))};
  if (titleLine) left.push_back(titleLine);
  left.push_back(keyed(cardKey + "-subtitle", text(subtitle, sub)));
  if (detail) left.push_back(keyed(cardKey + "-detail", text(*detail, detailStyle)));

  std::vector<V> cells;
  if (!icon.empty()) {
    BoxDecoration box;
    box.color = accent.withOpacity(0.12);
    box.border = BorderSide{accent.withOpacity(0.6), 1};
    box.borderRadius = 8;
    // The qualified name is needed: inside this class plain icon is the member string, which hides
    // the function.
    cells.push_back(decoratedBox(box, sizedBox(40, 40, center(engine::ui::icon(icon, 22, accent)))));
    cells.push_back(sizedBox(12, NAN));
  }
  // Takes the width the other cells leave, which pushes value and chevron to the right edge.
  cells.push_back(expanded(column(left, FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::start,
                                                    MainAxisSize::min, 2})));
  cells.push_back(column({keyed(cardKey + "-value", text(value, valueStyle)), text(L10n::render(valueCaption), captionStyle)},
                         FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::end, MainAxisSize::min, 0}));
  cells.push_back(sizedBox(8, NAN));
  cells.push_back(engine::ui::icon("chevron-right", 22, accent));

  BoxDecoration panel;
  panel.gradient = Gradient::linear(Alignment::topLeft(), Alignment::bottomRight(),
                                    {Color(0xFF2A2118).withOpacity(0.92), Color(0xFF15100C).withOpacity(0.92)}, {0, 1});
  panel.border = BorderSide{accent.withOpacity(0.7), 1};
  panel.borderRadius = 12;
  std::vector<V> layers{decoratedBox(panel, padding(EdgeInsets::symmetric(12, 14), row(cells)))};
  // The badge is a layer over the panel, 10 from the right and 4 from the bottom, so it takes no
  // room from the row.
  if (cornerBadge) {
    TextStyle badge;
    badge.fontSize = 10;
    badge.color = badgeColor.value_or(Color(kSelectionMutedParchment).withOpacity(0.6));
    layers.push_back(positioned(PositionedSpec{NAN, NAN, 10, 4, NAN, NAN}, keyed(cardKey + "-badge", text(*cornerBadge, badge))));
  }
  return keyed(cardKey, tapTarget(stack(layers), GameSfx::withClick(onTap), 12));
}

// ---------------------------------------------------------------- cluster rules

ClusterDifficulty clusterDifficulty(const ClusterSummary& cluster) {
  // Name and id are searched together, so either can carry the word; the space keeps a match from
  // forming across the join. Parts of words count too: "Hardcore" is hard. Easy is tested first
  // and wins when both words occur, and a cluster with neither is normal.
  std::string words = cluster.name + " " + cluster.id;
  // The unsigned char matters: names may hold bytes above 127, and std::tolower is undefined for
  // negative values other than EOF.
  std::transform(words.begin(), words.end(), words.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  if (words.find("easy") != std::string::npos) return ClusterDifficulty::easy;
  if (words.find("hard") != std::string::npos) return ClusterDifficulty::hard;
  return ClusterDifficulty::normal;
}

Color clusterAccent(const ClusterSummary& cluster) {
  // Tested before the difficulty, so an offline cluster is muted whatever its name says.
  if (!cluster.isOnline) return Color(kSelectionMutedParchment);
  switch (clusterDifficulty(cluster)) {
    case ClusterDifficulty::easy: return Color(0xFF7FCB8A);
    case ClusterDifficulty::normal: return Color(kSelectionGold);
    case ClusterDifficulty::hard: return Color(kSelectionRed);
  }
  return Color(kSelectionGold);
}

std::vector<ClusterSummary> orderClusters(const std::vector<ClusterSummary>& clusters) {
  // Difficulty decides first and the default flag only within one difficulty. A difficulty of
  // value 1 ranks 2 for the default cluster and 3 for others, so both come before value 2 with 4
  // and 5. The order thus follows the numeric values of the enum.
  auto rank = [](const ClusterSummary& c) { return 2 * int(clusterDifficulty(c)) + (c.isDefault ? 0 : 1); };
  std::vector<ClusterSummary> out = clusters;
  // A stable sort, so clusters of equal rank keep the order in which they were listed.
  std::stable_sort(out.begin(), out.end(), [&](const ClusterSummary& a, const ClusterSummary& b) {
    return rank(a) < rank(b);
  });
  return out;
}

// Stands in when the session lists no cluster, so that the worlds page still has a selected one.
// The counts are zero because nothing has reported any.
ClusterSummary builtInDefaultCluster() {
  ClusterSummary c;
  c.id = "default";
  c.name = "Classic";
  c.publicUrl = "";
  c.isDefault = true;
  c.isOnline = true;
  c.worlds = c.players = c.maxPlayers = 0;
  return c;
}

// ---------------------------------------------------------------- cluster page

namespace {

class ClusterSelectionPageState : public ViewState<ClusterSelectionPage> {
 public:
  // Only this first load may skip the page. A later refresh shows even a single cluster as a card.
  void initState() override { _load(true); }

  void dispose() override {
    // Leaving the clusters (back or log-out) returns to the built-in origin;
    // a page replaced by the worlds of a lone cluster keeps its choice.
    if (!_skipped) setSelectedClusterOrigin(std::nullopt);
  }

  WorldEntryServices& services() const { return worldEntryServicesFor(context(), view().services); }

  // Fetches the list and ends in one of three ways: the page is replaced by the worlds, the sorted
  // clusters are shown, or the error text is. A page closed during the wait ends it without any
  // change.
  engine::Future<void> _load(bool skipSingle) {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    // On the first call loading is already true and there is no error, so no setState() happens
    // inside initState(). A refresh or retry does need it to bring back the spinner.
    if (!loading || error)
      setState([&] {
        loading = true;
        error.reset();
      });
    std::optional<std::string> failure;
    std::vector<ClusterSummary> listed;
    try {
      AccountSession& account = services().accountSession();
      auto asked = account.listClusters();
      listed = co_await asked;
      if (!*mounted) co_return;
      // An empty list leads to the built-in cluster, a list of one to that cluster; from two on
      // the player has to choose.
      if (skipSingle && listed.size() <= 1) {
        const ClusterSummary only = listed.empty() ? builtInDefaultCluster() : listed.front();
        account.selectCluster(only);
        // Set before the replacement, since that removes this page and dispose() would otherwise
        // reset the origin selected just above.
        _skipped = true;
        // Copied out because the route builder may run when this view no longer exists. The worlds
        // page is told that there is no way back, as no cluster page lies beneath it.
        WorldEntryServices* s = view().services;
        Navigator::of(*ctx).pushReplacement(std::make_shared<PageRoute>(
            [s](BuildContext&) -> V { return make<WorldSelectionPage>(false, s); }, "world-selection"));
        co_return;
      }
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    // Needed here as well as after the wait: a failed request lands here through the handler, and
    // the page may have closed by then.
    if (!*mounted) co_return;
    setState([&] {
      // A failure leaves the former clusters in place, but the list page hides them behind the
      // error until a load succeeds.
      if (failure) error = failure;
      else clusters = orderClusters(listed);
      loading = false;
    });
  }

  // The cluster comes by value: the coroutine waits for the worlds page, and the list it was taken
  // from can be replaced by a refresh.
  engine::Future<void> _select(ClusterSummary cluster) {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    if (!cluster.isOnline) {
      _showOffline(cluster);
      co_return;
    }
    AccountSession& account = services().accountSession();
    // Selected before the push, so the worlds page starts with this cluster on the session.
    account.selectCluster(cluster);
    WorldEntryServices* s = view().services;
    std::function<V(BuildContext&)> build = [s](BuildContext&) -> V { return make<WorldSelectionPage>(true, s); };
    auto closed = pushPage(*ctx, build, "world-selection");
    co_await closed;
    if (!*mounted) co_return;
    // Runs after the worlds page has closed. If the token or the account id is gone by then, the
    // player is signed out and this page closes too; after a plain return it stays open.
    if (!account.token || !account.accountId) popRoute(*ctx);
  }

  void _showOffline(const ClusterSummary& cluster) {
    // The dialog builder can run after this call has returned, so it gets a copy of the name and
    // not the reference.
    const std::string name = cluster.name;
    showDialog(context(), [name](BuildContext& c) -> V {
      DialogFrame f;
      f.title = name + L10n::render(" is offline");
      f.content = {uiText("This cluster is not answering right now. Try again in a moment.", bodyTextStyle(c))};
      // The dialog's own context, so Close pops from within the dialog.
      BuildContext* ctx = &c;
      f.actions = {keyed("cluster-offline-close",
                         textButton(L10n::render("Close"), GameSfx::withClick([ctx] { popRoute(*ctx); })))};
      return keyed("cluster-offline-dialog", dialogFrame(c, std::move(f)));
    });
  }

  engine::Future<void> _logout() { return logOutAndLeave(context(), services().accountSession()); }

  V _clusterCard(const ClusterSummary& cluster) {
    auto card = make<SelectionCard>();
    card->cardKey = "cluster-card-" + cluster.id;
    card->title = cluster.name;
    if (cluster.isOnline) {
      // Exactly 1 takes the singular: "1 world", but "0 worlds" and "2 worlds".
      card->subtitle = std::to_string(cluster.worlds) + " " + L10n::render(cluster.worlds == 1 ? "world" : "worlds");
      card->accent = clusterAccent(cluster);
    } else {
      card->icon = "cloud";
      card->subtitle = L10n::render("Offline");
      card->accent = Color(kSelectionMutedParchment);
    }
    card->detail = cluster.rates.label();
    card->value = std::to_string(cluster.players);
    card->valueCaption = "online";
    card->valueColor = capacityColor(cluster.players, cluster.maxPlayers);
    // Captures a copy, because clusters is assigned anew on a refresh and a reference into it
    // would dangle.
    card->onTap = [this, cluster] { _select(cluster); };
    return card;
  }

  V build(BuildContext&) override {
    auto page = make<SelectionListPage>();
    page->title = "Choose a cluster";
    // Translated here, since the list page shows a subtitle unchanged.
    page->subtitle = L10n::render("Each cluster has its own worlds, characters and rates.") + "\n" +
                     L10n::render("Your account and Vyre Coins work on every cluster.");
    page->refreshTooltip = "Refresh clusters";
    page->emptyMessage = "No clusters are currently online.";
    page->loading = loading;
    page->error = error;
    for (const auto& cl : clusters) page->cards.push_back(_clusterCard(cl));
    page->onRefresh = [this] { _load(false); };
    page->onLogout = [this] { _logout(); };
    return keyed("cluster-selection-page", V(page));
  }

  // The last list loaded with success, already in display order.
  std::vector<ClusterSummary> clusters;
  // Starts true so that the first build shows the spinner and not the empty message.
  bool loading = true;
  std::optional<std::string> error;
  // True once this page has given way to the worlds of a lone cluster; dispose() then leaves the
  // selected origin alone.
  bool _skipped = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> ClusterSelectionPage::createState() const {
  return std::make_unique<ClusterSelectionPageState>();
}

}  // namespace vorthune
