/*
 * Draws the two pages that lead a player online, sign-in and the choice of a world, along with the
 * rules that compare, filter, sort and label worlds. A successful sign-in either returns to the
 * page that opened it or goes on to cluster selection, and a tapped world opens character
 * selection. An expired session met while listing worlds leads back to sign-in with a notice. Both
 * pages wait on the account session in coroutines, so they take the mounted flag before a wait and
 * test it before touching their state or context again.
 */
#include "components/ui/character_select/online_entry_pages.h"

#include <algorithm>
#include <iostream>

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/character_select/character_cards.h"
#include "components/ui/character_select/character_select_page.h"
#include "components/ui/character_select/selection_list.h"
#include "components/ui/character_select/selection_rules.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/welcome_background.h"
#include "core/codec/wire_text.h"
#include "core/ascii_text.h"
#include "core/error_text.h"
#include "l10n/l10n.h"
#include "legal/play_legal.h"
#include "net/account/account_errors.h"
#include "net/account/account_session.h"
#include "platform/ui/focus.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "web_update/update_check.h"

namespace vorthune {

using namespace engine::ui;

// The web origins keep the one selected cluster origin: the account requests
// and the game's links (wiki, privacy) follow the same choice.
void setSelectedClusterOrigin(std::optional<std::string> origin) {
  // A missing origin is passed on as nullopt, which leaves no cluster selected.
  WebOrigins::setSelectedClusterOrigin(origin ? WebAddress::origin(*origin) : std::nullopt);
}

// ---------------------------------------------------------------- world rules

namespace {

// Only these two parts are compared. A third part has to be well formed but its value is dropped.
struct OnlineReleaseNumbers {
  int64_t major = 0, minor = 0;
};

// "v" optional, digits, ".", digits, optionally "." and digits, optionally
// "+" or "-" and anything.
std::optional<OnlineReleaseNumbers> readOnlineRelease(std::string_view text) {
  std::string_view t = codec::trimWhiteSpace(text);
  if (!t.empty() && t.front() == 'v') t.remove_prefix(1);
  size_t i = 0;
  auto digits = [&](int64_t& out) {
    const size_t start = i;
    out = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      // Tested before the multiplication, so the value can reach at most 1000000009 and a long run
      // of digits cannot overflow.
      if (out > 100000000) return false;  // beyond any release number
      out = out * 10 + (t[i] - '0');
      ++i;
    }
    // At least one digit is required, which is what rejects "1." and ".4".
    return i > start;
  };
  OnlineReleaseNumbers n;
  if (!digits(n.major) || i >= t.size() || t[i] != '.') return std::nullopt;
  ++i;
  if (!digits(n.minor)) return std::nullopt;
  if (i < t.size() && t[i] == '.') {
    ++i;
    int64_t patch = 0;
    if (!digits(patch)) return std::nullopt;
  }
  // Whatever follows the numbers must start with "+" or "-", so "1.4beta" is not read as 1.4.
  if (i < t.size() && t[i] != '+' && t[i] != '-') return std::nullopt;
  return n;
}

// The client's side of the comparison when a version text cannot be read.
constexpr int64_t kOnlineClientBuild = 156;

}  // namespace

// Says how a world's release stands to this client's. The version texts decide when both can be
// read, and then the build number plays no part. Major goes before minor, and the third part is
// ignored: against a client at 1.4.0, a world at 1.4.9 is the same, 1.3.9 older and 2.0.0 newer.
WorldReleaseMatch worldReleaseMatchOf(int64_t appBuild, const std::string& appVersion) {
  const auto world = readOnlineRelease(appVersion);
  const auto mine = readOnlineRelease(clientRelease);
  if (!world || !mine) {
    // A build below 1 counts as not reported, so the answer is unknown rather than older, and
    // availableWorlds keeps such a world.
    if (appBuild < 1) return WorldReleaseMatch::unknown;
    if (appBuild == kOnlineClientBuild) return WorldReleaseMatch::same;
    return appBuild > kOnlineClientBuild ? WorldReleaseMatch::newer : WorldReleaseMatch::older;
  }
  if (world->major != mine->major) return world->major < mine->major ? WorldReleaseMatch::older : WorldReleaseMatch::newer;
  if (world->minor != mine->minor) return world->minor < mine->minor ? WorldReleaseMatch::older : WorldReleaseMatch::newer;
  return WorldReleaseMatch::same;
}

// Hides only worlds known to be older; newer and unknown ones stay.
std::vector<WorldSummary> availableWorlds(const std::vector<WorldSummary>& worlds, bool showOtherVersions) {
  if (showOtherVersions) return worlds;
  std::vector<WorldSummary> kept;
  for (const auto& w : worlds)
    if (worldReleaseMatchOf(w.appBuild, w.appVersion) != WorldReleaseMatch::older) kept.push_back(w);
  // When every world is older the whole list is returned, so the filter never turns a filled list
  // into an empty page.
  return kept.empty() ? worlds : kept;
}

// Puts measured worlds first, fastest on top, and the unmeasured ones after them. With A
// unmeasured, B at 80 and C at 30 the order is C, B, A.
std::vector<WorldSummary> sortWorldsByPing(const std::vector<WorldSummary>& worlds,
                                           const std::map<std::string, int64_t>& pings) {
  std::vector<WorldSummary> out = worlds;
  auto pingOf = [&](const WorldSummary& w) -> std::optional<int64_t> {
    auto it = pings.find(w.id);
    if (it == pings.end()) return std::nullopt;
    return it->second;
  };
  // The stable sort keeps worlds with equal pings, or with none, in the order the service listed
  // them, so cards do not swap places between rebuilds.
  std::stable_sort(out.begin(), out.end(), [&](const WorldSummary& a, const WorldSummary& b) {
    const auto pa = pingOf(a), pb = pingOf(b);
    if (pa && pb) return *pa < *pb;
    // With at most one ping known, the measured world comes first. Two unmeasured worlds compare
    // as equal, which the sort needs for a consistent order.
    return pa.has_value() && !pb.has_value();
  });
  return out;
}

std::optional<std::string> worldReleaseLabel(const WorldSummary& world) {
  if (world.appVersion.empty()) return std::nullopt;
  return "v" + world.appVersion;
}

std::string worldCardTitle(const WorldSummary& world) {
  const int64_t n = world.index();
  // An index below 1 means there is no usable number, so the id serves as the title.
  return n >= 1 ? L10n::render("World ") + std::to_string(n) : world.id;
}

// Returns null when there is neither a region nor a ping, so the caller gets no line at all
// instead of an empty row.
V worldLocationLine(const WorldSummary& world, std::optional<int64_t> ping) {
  if (world.region.empty() && !ping) return nullptr;
  std::vector<V> parts;
  if (!world.region.empty()) {
    TextStyle region;
    region.fontSize = 12;
    region.color = Color(kSelectionMutedParchment);
    parts.push_back(text("[" + L10n::render(world.region) + "]", region));
  }
  if (ping) {
    if (!parts.empty()) parts.push_back(sizedBox(8, NAN));
    TextStyle p;
    p.fontSize = 12;
    p.fontWeight = 700;
    p.color = worldPingColor(*ping);
    parts.push_back(keyed("world-ping-" + world.id, text(std::to_string(*ping) + " ms", p)));
  }
  return keyed("world-location-" + world.id, row(parts));
}

// Leaves the page only after the logout has finished. If the logout throws, the page stays and the
// error goes to the caller's future.
engine::Future<void> logOutAndLeave(BuildContext& context, AccountSession& account) {
  // Taken before the wait, because the context may be gone once the logout answers; the flag can
  // still be read then.
  auto mounted = context.mountedFlag();
  BuildContext* ctx = &context;
  auto out = account.logout();
  co_await out;
  if (*mounted) popRoute(*ctx);
}

// ---------------------------------------------------------------- world page

namespace {

// Holds the listed worlds and their pings. _load fetches the list and then starts _probePings;
// build filters and sorts what has arrived so far.
class WorldSelectionPageState : public ViewState<WorldSelectionPage> {
 public:
  void initState() override { _load(); }

  WorldEntryServices& services() const { return worldEntryServicesFor(context(), view().services); }

  // Fetches the list at the start and on each refresh. The outcome is gathered in locals first and
  // applied only once the page is known to be still there.
  engine::Future<void> _load() {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    // On the first call loading is already true and there is no error, so setState is not called
    // from within initState.
    if (!loading || error)
      setState([&] {
        loading = true;
        error.reset();
      });
    std::optional<std::string> failure, expired;
    std::vector<WorldSummary> listed;
    try {
      auto asked = services().accountSession().listWorlds();
      listed = co_await asked;
    } catch (const AccountSessionExpiredException& e) {
      // An expired session is kept apart from other failures: it sends the player to sign-in,
      // while the rest show as an error on this page.
      expired = e.what();
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    if (!*mounted) co_return;
    if (expired) {
      returnToLoginAfterSessionExpired(*ctx, *expired, view().services);
      co_return;
    }
    // After a failure the worlds from the last good answer are kept; only the error is set.
    setState([&] {
      if (failure) error = failure;
      else worlds = listed;
      loading = false;
    });
    if (!failure) _probePings(listed);
  }

  // Measures the worlds side by side. Each answer shows on its card at once, but the order changes
  // only when the whole round is in, so cards do not move under the player's finger.
  void _probePings(const std::vector<WorldSummary>& list) {
    // Each round takes a new number. Answers from an earlier round no longer match it and are
    // dropped, so a refresh is not overwritten by late results.
    const int64_t g = ++probeGeneration;
    auto mounted = mountedFlag();
    WorldEntryNet& net = *services().net;
    std::vector<engine::Future<void>> round;
    for (const auto& w : list) {
      // A world without a direct address cannot be probed; it shows no ping and sorts after the
      // measured ones.
      if (!w.direct) continue;
      const std::string id = w.id;
      engine::Completer<void> done;
      auto answer = net.probeWorldPing(*w.direct, engine::milliseconds(2000));
      // The done future completes whether the probe gave a ping, gave nothing or failed, so a
      // single dead world cannot fail the round or hold back the sorting.
      answer.onComplete([this, mounted, g, id, answer, done] {
        if (*mounted && g == probeGeneration && !answer.hasError() && answer.get())
          setState([&] { shownPings[id] = *answer.get(); });
        done.complete();
      });
      round.push_back(done.future());
    }
    auto all = engine::waitAll(std::move(round));
    all.onComplete([this, mounted, g] {
      if (*mounted && g == probeGeneration) setState([&] { sortingPings = shownPings; });
    });
  }

  // Takes the world by value: the coroutine outlives the tap that started it, and a refresh may
  // replace the list meanwhile. A required update ends the attempt here, while a differing release
  // only asks whether to join.
  engine::Future<void> _select(WorldSummary world) {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    if (world.requiresClientUpdate()) {
      auto shown = showClientUpdateRequiredDialog(*ctx);
      co_await shown;
      co_return;
    }
    const WorldReleaseMatch match = worldReleaseMatchOf(world.appBuild, world.appVersion);
    // An unknown match passes without a question, since there is nothing definite to warn about.
    if (match == WorldReleaseMatch::older || match == WorldReleaseMatch::newer) {
      auto asked = showReleaseMismatchDialog(*ctx, match, world.appVersion);
      const bool join = co_await asked;
      // The page may have closed while the question was open, and its context is needed for the
      // push below.
      if (!join || !*mounted) co_return;
    }
    WorldEntryServices* s = view().services;
    // The page builder can run more than once and after this state has changed, so it holds its
    // own copy of the world and of the services pointer.
    auto chosen = std::make_shared<WorldSummary>(world);
    std::function<V(BuildContext&)> build = [s, chosen](BuildContext&) -> V {
      return make<CharacterSelectPage>(CharacterSelectMode::multiplayer, s, chosen);
    };
    auto closed = pushPage(*ctx, build, "character-select");
    co_await closed;
  }

  engine::Future<void> _logout() { return logOutAndLeave(context(), services().accountSession()); }

  V _worldCard(const WorldSummary& w) {
    auto card = make<SelectionCard>();
    card->cardKey = "world-card-" + w.id;
    card->icon = "globe";
    card->title = worldCardTitle(w);
    std::optional<int64_t> ping;
    // Reads shownPings, not sortingPings, so a number can appear before the card moves to its
    // sorted place.
    if (auto it = shownPings.find(w.id); it != shownPings.end()) ping = it->second;
    card->titleLine = worldLocationLine(w, ping);
    card->subtitle = L10n::render("Available for adventure");
    card->value = std::to_string(w.playerCount) + "/" + std::to_string(w.maxPlayers);
    card->valueCaption = "capacity";
    card->valueColor = capacityColor(w.playerCount, w.maxPlayers);
    card->accent = Color(kSelectionGold);
    card->cornerBadge = worldReleaseLabel(w);
    const auto match = worldReleaseMatchOf(w.appBuild, w.appVersion);
    // The red badge marks the same worlds for which _select asks before joining.
    if (match == WorldReleaseMatch::older || match == WorldReleaseMatch::newer)
      card->badgeColor = Color(kSelectionRed).withOpacity(0.85);
    card->onTap = [this, w] { _select(w); };
    return card;
  }

  V _otherReleasesToggle(BuildContext& c) {
    BoxDecoration box;
    box.border = BorderSide{Color(kSelectionMutedParchment), 1.5};
    box.borderRadius = 3;
    V tick = decoratedBox(box, sizedBox(16, 16, showOtherVersions ? center(icon("check", 14, Color(kSelectionGold)))
                                                                  : emptyBox()));
    TextStyle t = bodyTextStyle(c);
    t.fontSize = 13;
    V label = row({tick, sizedBox(8, NAN), uiText("Show other versions", t)},
                  FlexOptions{MainAxisAlignment::end, CrossAxisAlignment::center, MainAxisSize::min, 0});
    return align(Alignment::centerRight(),
                 keyed("show-other-releases",
                       tapTarget(padding(EdgeInsets::symmetric(6, 8), label),
                                 GameSfx::withClick([this] { setState([&] { showOtherVersions = !showOtherVersions; }); }),
                                 6)));
  }

  V build(BuildContext& c) override {
    auto page = make<SelectionListPage>();
    page->title = "Choose a world";
    page->subtitle = L10n::render("Choose a world, then select your character.");
    page->refreshTooltip = "Refresh worlds";
    page->emptyMessage = "No worlds are currently online.";
    page->loading = loading;
    page->error = error;
    // Filtering comes before sorting, so the fallback to the full list is also put in ping order.
    for (const auto& w : sortWorldsByPing(availableWorlds(worlds, showOtherVersions), sortingPings))
      page->cards.push_back(_worldCard(w));
    page->onRefresh = [this] { _load(); };
    page->onLogout = [this] { _logout(); };
    if (view().backAllowed) {
      BuildContext* ctx = &c;
      page->onBack = [ctx] { popRoute(*ctx); };
      page->backTooltip = "Back to clusters";
    }
    page->footer = _otherReleasesToggle(c);
    return keyed("world-selection-page", V(page));
  }

  std::vector<WorldSummary> worlds;
  // The first map feeds the numbers on the cards, the second the order. The second is replaced as
  // a whole at the end of a round.
  std::map<std::string, int64_t> shownPings, sortingPings;
  int64_t probeGeneration = 0;
  bool showOtherVersions = false;
  // True from the start, so the first build shows the page as loading rather than as empty.
  bool loading = true;
  std::optional<std::string> error;
};

}  // namespace

std::unique_ptr<ViewStateBase> WorldSelectionPage::createState() const {
  return std::make_unique<WorldSelectionPageState>();
}

// ---------------------------------------------------------------- sign-in page

namespace {

// The three forms the sign-in page can show. "reg" is short because "register" is a reserved word
// in C++.
enum class AuthFormMode { login, reg, reset };

// Used for the log line in _submit, which passes only reg or login.
const char* authModeName(AuthFormMode m) { return m == AuthFormMode::reg ? "register" : "login"; }

// The line that says which account service the sign-in goes to.
std::string accountServiceLine(const AccountServiceInUse& in) {
  using Source = AccountServiceInUse::Source;
  const L10nValues origin{{"origin", in.origin}};
  switch (in.source) {
    case Source::publicOrigin: return L10n::trf("Account service: {origin}", origin);
    case Source::namedForRun: return L10n::trf("Account service: {origin} (named for this run)", origin);
    case Source::thisMachine:
      return L10n::trf("Account service: {origin} (this machine's; the public one did not answer)", origin);
    // Leaves the switch for the return below it, so every path yields a text.
    case Source::hostSetting: break;
  }
  return L10n::trf("Account service: {origin} (the account host setting)", origin);
}

// One state serves all three forms, and its mode decides which fields and buttons are drawn. While
// busy is set the fields are disabled and the actions are null, so one request runs at a time.
class MultiplayerAuthPageState : public ViewState<MultiplayerAuthPage> {
 public:
  void initState() override {
    // Copied from the view so that it can be cleared once the player acts.
    _notice = view().message;
    _pageFocus.debugLabel = "sign-in page";
    _loadRememberedLogin();
  }

  WorldEntryServices& services() const { return worldEntryServicesFor(context(), view().services); }

  // Fills in the remembered choice and username once the session is ready.
  engine::Future<void> _loadRememberedLogin() {
    auto mounted = mountedFlag();
    AccountSession* session = nullptr;
    try {
      session = &services().accountSession();
      auto ready = session->ready();
      co_await ready;
    } catch (...) {
      co_return;  // the first request says why
    }
    if (!*mounted) co_return;
    setState([&] { rememberLogin = session->rememberLogin; });
    // Only an empty field is filled, so a name typed during the wait is kept. With the name in
    // place, the focus moves on to the password.
    if (session->rememberedUsername && username.text().empty()) {
      username.setText(*session->rememberedUsername);
      passwordFocus.requestFocus();
    }
  }

  // The typed texts are not cleared, so a username entered at login is still there in the other
  // forms.
  void _setMode(AuthFormMode m) {
    if (busy) return;
    setState([&] {
      mode = m;
      error.reset();
      _notice.reset();
    });
  }

  // The box changes at once, whatever becomes of saving it. A failure is passed over here because
  // _submit sets the choice again and waits for it.
  void _setRememberLogin(bool value) {
    setState([&] { rememberLogin = value; });
    try {
      services().accountSession().setRememberLogin(value);
    } catch (...) {
    }
  }

  // The way in for the Enter key, from a field or from the page itself. Unlike the buttons it is
  // not disabled while busy, so it tests that first.
  void _attemptSubmit() {
    if (busy) return;
    if (mode == AuthFormMode::reset) _resetPassword();
    else _submit(mode == AuthFormMode::reg);
  }

  // The page's own refusal: nothing is sent.
  void _refuse(const char* english) {
    setState([&] {
      error = L10n::render(english);
      _notice.reset();
    });
  }

  // Whoever calls this must clear busy again on each path that stays on the page, or the form
  // remains locked.
  void _beginRequest() {
    setState([&] {
      busy = true;
      error.reset();
      _notice.reset();
    });
  }

  // Checks the form, then sets the host and the remember choice, then sends the request. Each step
  // is awaited because the next one builds on it.
  engine::Future<void> _submit(bool reg) {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    if (reg && !registrationEmailsMatch(email.text(), retypedEmail.text())) {
      _refuse("Email addresses do not match.");
      co_return;
    }
    // An empty field asks for itself before any request: the server's
    // "incorrect" reads as a wrong password the player never typed.
    if (ascii_text::trimBlanks(username.text()).empty()) {
      _refuse("Enter your username.");
      co_return;
    }
    if (password.text().empty()) {
      _refuse("Enter your password.");
      co_return;
    }
    _beginRequest();
    std::optional<std::string> failure;
    try {
      AccountSession& session = services().accountSession();
      auto host = session.setApiHost();
      co_await host;
      auto remember = session.setRememberLogin(rememberLogin);
      co_await remember;
      // The texts go as typed; the password is never kept past this call.
      if (reg) {
        auto made = session.registerAccount(username.text(), password.text(), email.text());
        co_await made;
      } else {
        auto in = session.login(username.text(), password.text());
        co_await in;
      }
      // Signed in all the same; the next start asks for the login again,
      // which the player is told with the way to mend it.
      if (session.rememberProblem) std::cerr << "MultiplayerAuthPage: " << *session.rememberProblem << "\n";
      // The log line above is written even if the page has gone; everything below needs its
      // context.
      if (!*mounted) co_return;
      if (session.rememberProblem) showSnackBar(*ctx, L10n::render(*session.rememberProblem), engine::milliseconds(10000));
      // An opener that waits for a result gets true. Otherwise this page is replaced, so going
      // back from the clusters does not land on the sign-in form.
      if (view().popOnSuccess) {
        popRoute(*ctx, true);
      } else {
        WorldEntryServices* s = view().services;
        Navigator::of(*ctx).pushReplacement(std::make_shared<PageRoute>(
            [s](BuildContext&) -> V { return make<ClusterSelectionPage>(s); }, "cluster-selection"));
      }
      // Success leaves here with busy still set, since the page is on its way out. Only the catch
      // reaches the code below, so failure always holds a text there.
      co_return;
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    // Only the error's text: never the fields, never the password.
    std::cerr << "MultiplayerAuthPage " << authModeName(reg ? AuthFormMode::reg : AuthFormMode::login)
              << " failed: " << *failure << "\n";
    if (!*mounted) co_return;
    setState([&] {
      error = failure;
      busy = false;
    });
  }

  // Asks the service to mail a reset link. The two passwords are compared here, before anything is
  // sent.
  engine::Future<void> _resetPassword() {
    auto mounted = mountedFlag();
    if (newPassword.text() != confirmedPassword.text()) {
      _refuse("New passwords do not match.");
      co_return;
    }
    _beginRequest();
    std::optional<std::string> failure;
    try {
      AccountSession& session = services().accountSession();
      auto host = session.setApiHost();
      co_await host;
      auto reset = session.resetPassword(email.text(), newPassword.text(), username.text());
      co_await reset;
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    if (!*mounted) co_return;
    setState([&] {
      busy = false;
      if (failure) {
        error = failure;
        // Leaves only the setState callback. The reset form stays with its texts, ready for
        // another try.
        return;
      }
      mode = AuthFormMode::login;
      // Nothing is changed until the mailed link is opened; the service
      // answers the same whether the address matched or not.
      _notice = L10n::render("If the account matches, a link to set the password was e-mailed. Open it, then log in.");
      // Both passwords are dropped once the request has been accepted; username and email stay for
      // the login that follows.
      newPassword.clear();
      confirmedPassword.clear();
    });
  }

  // Builds one text field. The label is passed in English and translated here. The flag last picks
  // the keyboard's action key: go on the final field, next on the others.
  V _field(const std::string& key, const std::string& label, TextEditingController& controller, FocusNode& focus,
           bool obscure, bool last, std::function<void()> onSubmit, bool refusePaste = false, bool autofocus = false) {
    TextFieldOptions o;
    o.label = L10n::render(label);
    o.obscure = obscure;
    o.enabled = !busy;
    o.autofocus = autofocus;
    o.action = last ? TextInputAction::go : TextInputAction::next;
    o.onSubmitted = [onSubmit](const std::string&) { onSubmit(); };
    o.refusePaste = refusePaste;
    return keyed(key, textField(&controller, o, &focus));
  }

  std::vector<V> _formFields() {
    auto submit = [this] { _attemptSubmit(); };
    // Captures the node by reference, which holds because the nodes are members of this state and
    // not locals of the call.
    auto focusOn = [](FocusNode& n) { return [&n] { n.requestFocus(); }; };
    std::vector<V> f;
    switch (mode) {
      case AuthFormMode::login:
        f.push_back(_field("auth-username", "Username", username, usernameFocus, false, false, submit, false, true));
        f.push_back(_field("auth-password", "Password", password, passwordFocus, true, true, submit));
        break;
      case AuthFormMode::reg:
        f.push_back(_field("auth-username", "Username", username, usernameFocus, false, false, submit));
        f.push_back(_field("auth-password", "Password", password, passwordFocus, true, false, focusOn(emailFocus)));
        f.push_back(_field("auth-email", "Email", email, emailFocus, false, false, focusOn(retypeFocus)));
        // Pasting is refused here, so a mistyped address cannot simply be copied into the second
        // field and pass the match.
        f.push_back(_field("auth-email-retype", "Retype email", retypedEmail, retypeFocus, false, true, submit, true));
        break;
      case AuthFormMode::reset:
        f.push_back(_field("auth-username", "Username", username, usernameFocus, false, false, focusOn(emailFocus)));
        f.push_back(_field("auth-email", "Email", email, emailFocus, false, false, focusOn(newPasswordFocus)));
        f.push_back(_field("auth-new-password", "New password", newPassword, newPasswordFocus, true, false,
                           focusOn(confirmFocus)));
        f.push_back(_field("auth-confirm-password", "Confirm new password", confirmedPassword, confirmFocus, true, true,
                           submit));
        break;
    }
    std::vector<V> out;
    // Puts a gap between fields but none before the first: the four register fields become seven
    // entries.
    for (auto& v : f) {
      if (!out.empty()) out.push_back(sizedBox(NAN, 10));
      out.push_back(v);
    }
    return out;
  }

  // A link without an action is drawn grey and gets no tap target. The key is the same either way,
  // so it remains the same element when busy changes.
  V _quietTextLink(BuildContext& c, const std::string& key, const std::string& label, std::function<void()> action) {
    TextStyle t = bodyTextStyle(c);
    t.color = action ? Color(kSelectionGold) : Color(0xFF8A8A8A);
    t.fontSize = 13;
    V shown = padding(EdgeInsets::symmetric(6, 4), uiText(label, t));
    if (!action) return keyed(key, shown);
    return keyed(key, tapTarget(shown, GameSfx::withClick(action), 4));
  }

  V _rememberLoginCheckbox(BuildContext& c) {
    BoxDecoration box;
    box.border = BorderSide{Color(kSelectionMutedParchment), 1.5};
    box.borderRadius = 3;
    V tick = decoratedBox(box, sizedBox(18, 18, rememberLogin ? center(icon("check", 16, Color(kSelectionGold))) : emptyBox()));
    TextStyle t = bodyTextStyle(c);
    if (busy) t.color = Color(0xFF8A8A8A);
    V content = row({tick, sizedBox(8, NAN), uiText("Remember login", t)},
                    FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 0});
    // While a request runs the row is shown without a tap target, so the choice cannot change
    // under the login being sent.
    if (busy) return keyed("remember-login", content);
    return keyed("remember-login", tapTarget(content, [this] { _setRememberLogin(!rememberLogin); }, 4));
  }

  std::vector<V> _formActions(BuildContext& c) {
    // Turns an action into null while busy. The buttons below test for that null before adding the
    // click sound, so a disabled button gets no callback at all.
    auto guard = [this](std::function<void()> f) -> std::function<void()> {
      if (busy) return nullptr;
      return f;
    };
    ButtonOptions wide;
    wide.expand = true;
    wide.minHeight = 44;
    std::vector<V> a;
    switch (mode) {
      case AuthFormMode::login: {
        a.push_back(_rememberLoginCheckbox(c));
        a.push_back(sizedBox(NAN, 10));
        std::function<void()> login = guard([this] { _submit(false); });
        std::function<void()> reg = guard([this] { _setMode(AuthFormMode::reg); });
        a.push_back(row({expanded(keyed("auth-login", filledButton(L10n::render("Login"),
                                                                  login ? GameSfx::withClick(login) : nullptr, wide))),
                         sizedBox(10, NAN),
                         expanded(keyed("auth-register-mode", outlinedButton(L10n::render("Register"),
                                                                             reg ? GameSfx::withClick(reg) : nullptr, wide)))}));
        a.push_back(align(Alignment::centerRight(), _quietTextLink(c, "auth-forgot", "Forgot password?",
                                                                    guard([this] { _setMode(AuthFormMode::reset); }))));
        break;
      }
      case AuthFormMode::reg: {
        a.push_back(_rememberLoginCheckbox(c));
        a.push_back(sizedBox(NAN, 10));
        std::function<void()> reg = guard([this] { _submit(true); });
        a.push_back(row({expanded(keyed("auth-register", filledButton(L10n::render("Register"),
                                                                     reg ? GameSfx::withClick(reg) : nullptr, wide))),
                         sizedBox(10, NAN),
                         _quietTextLink(c, "auth-back-to-login", "Back to login",
                                        guard([this] { _setMode(AuthFormMode::login); }))}));
        break;
      }
      case AuthFormMode::reset: {
        // The reset form has no remember box, because it does not sign the player in.
        std::function<void()> reset = guard([this] { _resetPassword(); });
        a.push_back(keyed("auth-reset", filledButton(L10n::render("Set new password"),
                                                     reset ? GameSfx::withClick(reset) : nullptr, wide)));
        a.push_back(center(_quietTextLink(c, "auth-back-to-login", "Back to login",
                                          guard([this] { _setMode(AuthFormMode::login); }))));
        break;
      }
    }
    return a;
  }

  V build(BuildContext& c) override {
    auto& theme = ThemeData::of(c);
    const bool reset = mode == AuthFormMode::reset;
    std::vector<V> panel;
    if (reset) {
      TextStyle caption;
      caption.fontSize = 12;
      caption.fontWeight = 700;
      caption.letterSpacing = 1.5;
      caption.color = Color(kSelectionGold);
      panel.push_back(uiText("ACCOUNT RECOVERY", caption));
      panel.push_back(sizedBox(NAN, 4));
      panel.push_back(uiText("Use the username and email on the account to choose a new password.", bodyTextStyle(c)));
      panel.push_back(sizedBox(NAN, 12));
    }
    for (auto& f : _formFields()) panel.push_back(f);
    panel.push_back(sizedBox(NAN, 14));
    for (auto& a : _formActions(c)) panel.push_back(a);
    if (busy) panel.push_back(padding(EdgeInsets::all(10), center(spinner())));
    // Error and notice do not show together: setting an error clears the notice, and each request
    // clears both before it starts.
    if (error) {
      TextStyle red = bodyTextStyle(c);
      red.color = theme.error;
      panel.push_back(sizedBox(NAN, 10));
      panel.push_back(keyed("auth-error", centredEntryText(*error, red)));
    }
    if (_notice) {
      TextStyle note = bodyTextStyle(c);
      note.color = Color(kSelectionParchment);
      panel.push_back(sizedBox(NAN, 10));
      panel.push_back(keyed("auth-notice", centredEntryText(*_notice, note)));
    }
    BoxDecoration frame;
    frame.color = theme.surface.withOpacity(0.88);
    frame.border = BorderSide{Color(kSelectionGold).withOpacity(0.55), 1};
    frame.borderRadius = 14;

    // Where the sign-in goes: small, under the page's subtitle.
    TextStyle quiet = bodyTextStyle(c);
    quiet.fontSize = 12;
    quiet.color = Color(kSelectionParchment).withOpacity(0.7);
    std::vector<V> content{
        make<VorthuneTitle>(52, 10),
        sizedBox(NAN, 10),
        keyed("auth-heading",
              uiText(reset ? "Reset password" : "Multiplayer", onlineEntryTitleStyle(c), TextAlign::center)),
        sizedBox(NAN, 4),
        uiText(reset ? "Recover access to a server-bound account." : "Sign in to manage server-bound characters.",
               bodyTextStyle(c), TextAlign::center),
        sizedBox(NAN, 4),
        keyed("auth-service", centredEntryText(accountServiceLine(services().accountSession().serviceInUse()), quiet)),
        sizedBox(NAN, 14),
        decoratedBox(frame, padding(EdgeInsets::all(18),
                                    column(panel, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                              MainAxisSize::min, 0}))),
        sizedBox(NAN, 10),
        center(_quietTextLink(c, "auth-privacy", "Privacy policy", [ctx = &c] { showPlayPrivacyPolicy(*ctx); }))};

    BuildContext* ctx = &c;
    ButtonOptions back;
    back.tooltip = L10n::render("Back");
    back.semanticLabel = back.tooltip;
    std::vector<V> bar;
    // Without a page beneath this one there is nothing to go back to, so the button is left out.
    if (Navigator::of(c).canPop())
      bar.push_back(keyed("auth-back", tooltip(back.tooltip, iconButton("arrow-back", GameSfx::withClick([ctx] {
                                                                          Navigator::of(*ctx).maybePop();
                                                                        }),
                                                                        back))));
    bar.push_back(spacer());
    bar.push_back(make<SoundMuteButton>());

    // The page takes the focus itself, so Enter submits even when no text field has been chosen.
    auto focus = make<Focus>(onlineEntryFrame(c, std::move(content), row(bar)), &_pageFocus);
    focus->autofocus = true;
    focus->onKeyEvent = [this](FocusNode&, const engine::KeyEvent& e) {
      // A key press arrives as down and up; ignoring the up keeps one press from submitting twice.
      if (e.phase == engine::KeyPhase::Up) return KeyEventResult::ignored;
      const LogicalKey k = LogicalKey::of(e.keyval);
      if (k == keys::enter || k == keys::numpadEnter) {
        _attemptSubmit();
        return KeyEventResult::handled;
      }
      // Other keys are passed on, so typing and moving between fields still work.
      return KeyEventResult::ignored;
    };
    return keyed("multiplayer-auth-page", V(focus));
  }

  // Shared by all three forms, which is why texts survive a change of mode.
  TextEditingController username, password, email, retypedEmail, newPassword, confirmedPassword;
  FocusNode usernameFocus{"username"}, passwordFocus{"password"}, emailFocus{"email"}, retypeFocus{"retype email"},
      newPasswordFocus{"new password"}, confirmFocus{"confirm new password"};
  AuthFormMode mode = AuthFormMode::login;
  bool busy = false;
  std::optional<std::string> error;
  // Stands until the session is ready and _loadRememberedLogin puts in the stored choice.
  bool rememberLogin = true;

 private:
  std::optional<std::string> _notice;
  FocusNode _pageFocus{"sign-in page"};
};

}  // namespace

std::unique_ptr<ViewStateBase> MultiplayerAuthPage::createState() const {
  return std::make_unique<MultiplayerAuthPageState>();
}

// Closes all pages down to the first and opens sign-in on top of it, with the message as its
// notice. The returned future completes when that sign-in page closes. The message is taken by
// value because the page that held it may be gone by then.
engine::Future<void> returnToLoginAfterSessionExpired(BuildContext& context, std::string message,
                                                      WorldEntryServices* services) {
  // Fetched before popping: the context may belong to one of the pages that popToFirst closes,
  // while the navigator stays.
  NavigatorState& nav = Navigator::of(context);
  nav.popToFirst();
  std::optional<std::string> notice = message;
  auto closed = nav.push(std::make_shared<PageRoute>(
      [notice, services](BuildContext&) -> V { return make<MultiplayerAuthPage>(false, notice, services); },
      "multiplayer-auth"));
  co_await closed;
}

}  // namespace vorthune
