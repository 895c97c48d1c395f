/*
 * Builds the update and version dialogs, their texts and the buttons that open them. Each show
 * function copies its callbacks into a builder, opens a dialog and finishes when that dialog
 * closes. The dialog states start asynchronous work, then write the result through setState once
 * it arrives, after checking a shared mounted flag because the dialog may have closed meanwhile.
 * Store requests go through one helper, whose busy flag takes the handlers away from the buttons
 * of the dialog that asked.
 */
#include "components/ui/build_version_dialogs.h"
#include "components/ui/my_app_theme.h"

#include "audio/game_sfx.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"

namespace vorthune {

using namespace engine::ui;

// Nothing is fetched here: the manifest is asked for each time the returned function is called, so
// "Try again" makes a fresh request.
UpdateCheck defaultUpdateCheck() {
  return [] { return checkForClientUpdate(fetchLatestReleasedBuild, runningClientBuild); };
}

std::string updateStatusMessage(std::optional<UpdateCheckStatus> status) {
  if (!status) return "Checking for updates…";
  switch (*status) {
    case UpdateCheckStatus::upToDate: return "You have the latest version of Vorthune.";
    case UpdateCheckStatus::updateAvailable:
      return "A new version of Vorthune is available. Update opens " + productionGameOrigin().host + " to get it.";
    case UpdateCheckStatus::checkFailed: return "Could not check for updates. Check your connection and try again.";
    case UpdateCheckStatus::checksDisabled: return "Update checks are off in development builds.";
    case UpdateCheckStatus::storeManaged: return "Updates for this app come from its store.";
  }
  // Satisfies the compiler for a value outside the cases above, each of which returns.
  return "";
}

std::optional<std::string> storeUpdateMessage(StoreUpdateStatus status) {
  switch (status) {
    case StoreUpdateStatus::declined: return "The update was canceled. Tap Update to try again.";
    case StoreUpdateStatus::listingUnavailable: return "The App Store listing is not available yet.";
    case StoreUpdateStatus::couldNotOpen: return "Could not open the store. Try again.";
    // A status without a text here gives none, and the dialog then shows no line below its
    // content.
    default: return std::nullopt;
  }
}

// An empty release reads "another version". Only a newer world gets the advice to update; older,
// same and unknown share the other ending. For a newer world on 1.9.0 the text begins "This world
// runs version 1.9.0 and your app is version 1.8.18."
std::string releaseMismatchMessage(WorldReleaseMatch match, const std::string& worldRelease) {
  return "This world runs " + (worldRelease.empty() ? std::string("another version") : "version " + worldRelease) +
         " and your app is version " + clientRelease + ". The game might not work correctly. " +
         (match == WorldReleaseMatch::newer ? "Update the app or choose a different world."
                                            : "Choose a world on your version, or join anyway.");
}

namespace {

V primaryBusyButton(const std::string& label, bool busy, std::function<void()> onPressed, const std::string& key) {
  ButtonOptions o;
  o.kind = ButtonKind::filled;
  o.label = L10n::render(label);
  o.busy = busy;
  // While busy the button has no handler, so a second press cannot start the same work twice.
  o.onPressed = busy ? nullptr : GameSfx::withClick(std::move(onPressed));
  o.minHeight = 40;
  return keyed(key, button(o));
}

// An empty handler is passed on as nullptr instead of being wrapped with the click sound, which is
// how callers switch the button off. An empty key leaves the button unkeyed.
V plainButton(const std::string& label, std::function<void()> onPressed, const std::string& key = {}) {
  V b = textButton(L10n::render(label), onPressed ? GameSfx::withClick(std::move(onPressed)) : nullptr);
  return key.empty() ? b : keyed(key, b);
}

// The update request shared by the three dialogs that can ask for one.
class StoreRequestState {
 public:
  // Set from the moment a request starts until its future completes. The dialogs read it in build
  // to withhold their handlers.
  bool busy = false;
  std::optional<std::string> storeMessage;
  // Runs one request on behalf of the dialog state that owns this object. S is that state's type,
  // so the rebuild happens in the dialog that asked. The object must be a member of the state
  // passed in, because the single mounted flag guards the use of both after the wait.
  template <class S>
  void update(S& state, const UpdateRequest& request) {
    state.setState([&] {
      busy = true;
      // The message of the previous attempt goes away before the new request starts, so an old
      // failure is not shown beside a running one.
      storeMessage.reset();
    });
    auto mounted = state.mountedFlag();
    auto f = request(StoreUpdatePlatform::other);
    f.onComplete([&state, f, mounted, this] {
      // The flag is a shared copy and must be read first: once the dialog is unmounted, neither
      // state nor this may be touched.
      if (!*mounted) return;
      // A failed future is turned into a status, since its value cannot be read. The player then
      // sees "Could not open the store. Try again."
      StoreUpdateStatus status = f.hasError() ? StoreUpdateStatus::couldNotOpen : f.get();
      state.setState([&] {
        busy = false;
        storeMessage = storeUpdateMessage(status);
      });
    });
  }
};

// ---------------------------------------------------------------- check dialog

class UpdateCheckDialog : public StatefulView {
 public:
  UpdateCheckDialog(UpdateCheck c, UpdateRequest r) : check(std::move(c)), requestUpdate(std::move(r)) {}
  StoreUpdatePlatform platform = StoreUpdatePlatform::other;
  UpdateCheck check;
  UpdateRequest requestUpdate;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// An empty status means a check is running, which shows the spinner. The first check starts in
// initState, and "Try again" runs the same path.
class UpdateCheckDialogState : public ViewState<UpdateCheckDialog> {
 public:
  std::optional<UpdateCheckStatus> status;
  StoreRequestState store;
  void initState() override { runCheck(); }

  void runCheck() {
    // Clearing the status brings the spinner back and removes the retry button, so a retry looks
    // like the first check.
    setState([&] {
      status.reset();
      store.storeMessage.reset();
    });
    auto mounted = mountedFlag();
    engine::Future<UpdateCheckResult> f;
    try {
      // The check may throw before it returns a future. The exception is wrapped in a failed
      // future, so both kinds of failure end as checkFailed below.
      f = view().check();
    } catch (...) {
      f = engine::Future<UpdateCheckResult>::error(std::current_exception());
    }
    // Each run takes the next number and its callback remembers it. If run 1 is still open when
    // run 2 starts, _run is 2 and the late answer of run 1 is dropped.
    uint64_t run = ++_run;
    f.onComplete([this, f, mounted, run] {
      // The mounted flag comes first because _run is a member and must not be read after the
      // dialog has gone.
      if (!*mounted || run != _run) return;
      UpdateCheckStatus s = f.hasError() ? UpdateCheckStatus::checkFailed : f.get().status;
      setState([&] { status = s; });
    });
  }

  V build(BuildContext& c) override {
    std::vector<V> statusRow;
    if (!status) statusRow.push_back(spinner(18));
    if (!status) statusRow.push_back(sizedBox(10, NAN));
    statusRow.push_back(flexible(keyed("welcome-check-updates-status", uiText(updateStatusMessage(status), bodyTextStyle(c)))));
    std::vector<V> content{row(std::move(statusRow))};
    if (store.storeMessage) content.push_back(keyed("welcome-check-updates-store-message", uiText(*store.storeMessage, mutedTextStyle(c))));
    // Close has no handler during a store request, so the dialog stays to show the outcome; a
    // running check does not hold it.
    std::vector<V> actions{plainButton("Close", store.busy ? nullptr : std::function<void()>([&c] { popRoute(c); }),
                                       "welcome-check-updates-close")};
    // An empty status equals neither value, so there is no primary button while checking. The two
    // branches exclude each other and can therefore share one key.
    if (status == UpdateCheckStatus::updateAvailable)
      actions.push_back(primaryBusyButton("Update", store.busy, [this] { store.update(*this, view().requestUpdate); },
                                          "welcome-check-updates-primary"));
    else if (status == UpdateCheckStatus::checkFailed)
      actions.push_back(primaryBusyButton("Try again", store.busy, [this] { runCheck(); }, "welcome-check-updates-primary"));
    return dialogFrame(c, DialogFrame{"Check for updates", std::move(content), std::move(actions)});
  }

 private:
  // Number of the latest check started; answers carrying a lower number are stale.
  uint64_t _run = 0;
};

std::unique_ptr<ViewStateBase> UpdateCheckDialog::createState() const { return std::make_unique<UpdateCheckDialogState>(); }

// ---------------------------------------------------------------- build version dialog

class BuildVersionDialog : public StatefulView {
 public:
  BuildVersionDialog(VersionLoader l, UpdateCheck c, UpdateRequest r)
      : loadVersion(std::move(l)), check(std::move(c)), requestUpdate(std::move(r)) {}
  VersionLoader loadVersion;
  UpdateCheck check;
  UpdateRequest requestUpdate;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class BuildVersionDialogState : public ViewState<BuildVersionDialog> {
 public:
  void initState() override {
    auto mounted = mountedFlag();
    engine::Future<std::string> f;
    try {
      // Loaded once per dialog. As with the update check, a loader that throws at once is handled
      // like one whose future fails.
      f = view().loadVersion();
    } catch (...) {
      f = engine::Future<std::string>::error(std::current_exception());
    }
    f.onComplete([this, f, mounted] {
      if (!*mounted) return;
      // A failed load still ends the waiting: the line changes from "…" to "Unknown".
      std::string v = f.hasError() ? std::string("Unknown") : f.get();
      setState([&] { _version = v; });
    });
  }
  V build(BuildContext& c) override {
    std::string line = L10n::render("Version") + " " + (_version ? *_version : std::string("…"));
    TextOptions o;
    o.style = bodyTextStyle(c);
    // The check button receives this dialog's own callbacks, so a check started from here uses the
    // same sources as the caller chose.
    std::vector<V> actions{make<CheckForUpdatesButton>(view().loadVersion, view().requestUpdate, view().check),
                           plainButton("Close", [&c] { popRoute(c); }, "welcome-build-version-close")};
    return dialogFrame(c, DialogFrame{"Vorthune", {keyed("welcome-build-version-text", text(line, o))}, std::move(actions)});
  }

 private:
  // Empty until the loader answers, which build shows as "…".
  std::optional<std::string> _version;
};

std::unique_ptr<ViewStateBase> BuildVersionDialog::createState() const { return std::make_unique<BuildVersionDialogState>(); }

// ---------------------------------------------------------------- update required

class ClientUpdateDialog : public StatefulView {
 public:
  explicit ClientUpdateDialog(UpdateRequest r) : requestUpdate(std::move(r)) {}
  UpdateRequest requestUpdate;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The dialog stays open after an update request, whatever its result, and shows the message if
// there is one. Close and Update both lose their handlers while the request runs.
class ClientUpdateDialogState : public ViewState<ClientUpdateDialog> {
 public:
  StoreRequestState store;
  V build(BuildContext& c) override {
    std::vector<V> content{uiText("Update the app to join this world.", bodyTextStyle(c))};
    if (store.storeMessage) content.push_back(uiText(*store.storeMessage, mutedTextStyle(c)));
    std::vector<V> actions{
        plainButton("Close", store.busy ? nullptr : std::function<void()>([&c] { popRoute(c); }), "update-required-close"),
        primaryBusyButton("Update", store.busy, [this] { store.update(*this, view().requestUpdate); },
                          "update-required-update")};
    return dialogFrame(c, DialogFrame{"Update required", std::move(content), std::move(actions)});
  }
};

std::unique_ptr<ViewStateBase> ClientUpdateDialog::createState() const { return std::make_unique<ClientUpdateDialogState>(); }

// ---------------------------------------------------------------- release mismatch

class ReleaseMismatchDialog : public StatefulView {
 public:
  ReleaseMismatchDialog(WorldReleaseMatch m, std::string w, UpdateRequest r)
      : match(m), worldRelease(std::move(w)), requestUpdate(std::move(r)) {}
  WorldReleaseMatch match;
  std::string worldRelease;
  UpdateRequest requestUpdate;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The route's result is the player's decision: false to choose another world, true to join. An
// update request does not pop the route, so the player still has to decide afterwards.
class ReleaseMismatchDialogState : public ViewState<ReleaseMismatchDialog> {
 public:
  StoreRequestState store;
  V build(BuildContext& c) override {
    const bool busy = store.busy;
    std::vector<V> content{uiText(releaseMismatchMessage(view().match, view().worldRelease), bodyTextStyle(c))};
    if (store.storeMessage) content.push_back(uiText(*store.storeMessage, mutedTextStyle(c)));
    std::vector<V> actions{plainButton("Choose another world",
                                       busy ? nullptr : std::function<void()>([&c] { popRoute(c, false); }),
                                       "release-mismatch-choose-another")};
    // Updating the app helps only when the world is ahead, so the button is left out for older,
    // same and unknown.
    if (view().match == WorldReleaseMatch::newer)
      actions.push_back(plainButton("Update",
                                    busy ? nullptr : std::function<void()>([this] { store.update(*this, view().requestUpdate); }),
                                    "release-mismatch-update"));
    // This button takes the busy flag of the store request, so joining is not possible until that
    // request has finished.
    actions.push_back(primaryBusyButton("Join anyway", busy, [&c] { popRoute(c, true); }, "release-mismatch-join"));
    DialogFrame f{"Different game version", std::move(content), std::move(actions)};
    f.titleColor = Color(0xFFE57373);
    f.background = Color(0xFF2A1212);
    f.border = Color(0xFFC45C5C);
    return dialogFrame(c, std::move(f));
  }
};

std::unique_ptr<ViewStateBase> ReleaseMismatchDialog::createState() const {
  return std::make_unique<ReleaseMismatchDialogState>();
}

}  // namespace

engine::Future<void> showUpdateCheckDialog(BuildContext& context, UpdateCheck check, UpdateRequest request) {
  // The builder owns copies of both callbacks, so it does not depend on this function's parameters
  // when the dialog builds.
  std::function<V(BuildContext&)> build = [check, request](BuildContext&) -> V { return make<UpdateCheckDialog>(check, request); };
  auto closed = showDialog(context, build);
  co_await closed;
}

engine::Future<void> showBuildVersionDialog(BuildContext& context, VersionLoader loader, UpdateCheck check,
                                            UpdateRequest request) {
  std::function<V(BuildContext&)> build = [loader, check, request](BuildContext&) -> V {
    return make<BuildVersionDialog>(loader, check, request);
  };
  auto closed = showDialog(context, build);
  co_await closed;
}

engine::Future<void> showClientUpdateRequiredDialog(BuildContext& context, UpdateRequest request) {
  ModalOptions o;
  // A tap outside the card does not close this dialog, unlike the ones opened with default options
  // here.
  o.barrierDismissible = false;
  std::function<V(BuildContext&)> build = [request](BuildContext&) -> V { return make<ClientUpdateDialog>(request); };
  auto closed = showDialog(context, build, o);
  co_await closed;
}

engine::Future<bool> showReleaseMismatchDialog(BuildContext& context, WorldReleaseMatch match, std::string worldRelease,
                                               UpdateRequest request) {
  std::function<V(BuildContext&)> build = [match, worldRelease, request](BuildContext&) -> V {
    return make<ReleaseMismatchDialog>(match, worldRelease, request);
  };
  auto closed = showDialogFor<bool>(context, build);
  auto r = co_await closed;
  // A dialog closed without a result counts as false, so joining needs an explicit press.
  co_return r.value_or(false);
}

V CheckForUpdatesButton::build(BuildContext& c) const {
  auto check = this->check;
  auto request = requestUpdate;
  // The handler runs long after this build, so it takes copies of the callbacks and a pointer to
  // the context rather than a pointer to this view. The context must still be alive at the press.
  BuildContext* ctx = &c;
  return keyed("welcome-check-updates-button",
               textButton(L10n::render("Check for updates"), GameSfx::withClick([ctx, check, request] {
                            // From the build-version dialog the check takes its place, so that
                            // closing the result closes both.
                            auto* nav = Navigator::maybeOf(*ctx);
                            // Replacing is right only when the topmost route is itself a modal and
                            // something lies below it. On an ordinary page the cast gives null,
                            // and the check opens on top instead of replacing the page.
                            if (nav && nav->canPop() && dynamic_cast<ModalRoute*>(nav->routes().back().get())) {
                              nav->pushReplacement(std::make_shared<ModalRoute>(
                                  [check, request](BuildContext&) -> V { return make<UpdateCheckDialog>(check, request); },
                                  ModalOptions{}, ModalRoute::Placement::center));
                            } else {
                              // The returned future is dropped, since nothing here waits for the
                              // dialog to close.
                              showUpdateCheckDialog(*ctx, check, request);
                            }
                          })));
}

V BuildVersionButton::build(BuildContext& c) const {
  ButtonOptions o;
  o.kind = ButtonKind::icon;
  o.icon = "rounded-question-mark";
  o.iconSize = 22;
  o.tooltip = L10n::render("About this build");
  o.semanticLabel = L10n::render("About this build");
  o.color = Color(0xFFD4A84B);
  BuildContext* ctx = &c;
  auto loader = loadVersion;
  auto check = this->check;
  auto request = requestUpdate;
  o.onPressed = GameSfx::withClick([ctx, loader, check, request] { showBuildVersionDialog(*ctx, loader, check, request); });
  return keyed("welcome-build-version-button", MyAppTheme::cornerIconButton(o));
}

}  // namespace vorthune
