/*
 * Shows the sign-in and log-out buttons, each only in the login state where it makes sense, and
 * runs the dialog behind signing in. A press marks the button busy, waits for the session's
 * future, then calls back into the view. Signing in first waits for the stored login to be
 * restored and opens the dialog only if the player is still signed out. Views can be gone by the
 * time a future completes, so a mounted flag taken beforehand is checked before any state or
 * context is touched.
 */
#include "components/ui/account_buttons.h"
#include "components/ui/game_ui_theme.h"

#include "audio/game_sfx.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

namespace vorthune {

using namespace engine::ui;

namespace {


V accountButton(const std::string& key, const std::string& icon, const std::string& label, bool busy,
                std::function<void()> onPressed) {
  ButtonOptions o;
  o.kind = ButtonKind::outlined;
  o.icon = icon;
  o.iconSize = 18;
  o.label = L10n::render(label);
  o.color = Color(kAccentGold);
  o.busy = busy;
  // While busy the button has no handler; signIn() and logout() test `busy` as well, which covers
  // a second press that arrives before the rebuild.
  o.onPressed = busy ? nullptr : GameSfx::withClick(std::move(onPressed));
  o.minHeight = 44;
  return keyed(key, button(o));
}

// Both buttons rebuild once the session's saved login has been restored.
template <class W>
class AccountButtonState : public ViewState<W> {
 public:
  bool busy = false;
  void initState() override {
    auto mounted = this->mountedFlag();
    auto ready = accountSession()->ready();
    // The callback holds its own copy of the flag and reads it before `this`, because the state
    // may have been destroyed while the login was loading.
    ready.onComplete([this, mounted] {
      if (*mounted) this->setState();
    });
  }
};

class SignInState : public AccountButtonState<AccountSignInButton> {
 public:
  V build(BuildContext&) override {
    if (accountSession()->signedIn()) return emptyBox();
    return accountButton("settings-sign-in", "log-in", "Sign In", busy, [this] { signIn(); });
  }
  void signIn() {
    if (busy) return;
    setState([&] { busy = true; });
    auto mounted = mountedFlag();
    auto f = ensureAccountSignedIn(context(), accountSession());
    // The future is captured too, since its result is read here. `busy` is cleared on every
    // outcome, so a closed dialog or an error leaves the button usable, and hasError() is tested
    // before get() so that a failure is not read as a value.
    f.onComplete([this, f, mounted] {
      if (!*mounted) return;
      setState([&] { busy = false; });
      if (!f.hasError() && f.get() && view().onSignedIn) view().onSignedIn();
    });
  }
};

class LogoutState : public AccountButtonState<AccountLogoutButton> {
 public:
  V build(BuildContext&) override {
    if (!accountSession()->signedIn()) return emptyBox();
    return accountButton("settings-account-log-out", "log-out", "Log Out", busy, [this] { logout(); });
  }
  void logout() {
    if (busy) return;
    setState([&] { busy = true; });
    auto mounted = mountedFlag();
    // The argument is `leaveGame`, which defaults to true in the account service session; here it
    // is turned off.
    auto f = accountSession()->logout(false);
    f.onComplete([this, mounted] {
      if (!*mounted) return;
      setState([&] { busy = false; });
      if (view().onLoggedOut) view().onLoggedOut();
    });
  }
};

}  // namespace

std::unique_ptr<ViewStateBase> AccountSignInButton::createState() const { return std::make_unique<SignInState>(); }
std::unique_ptr<ViewStateBase> AccountLogoutButton::createState() const { return std::make_unique<LogoutState>(); }

engine::Future<bool> ensureAccountSignedIn(BuildContext& context, std::shared_ptr<ShellAccountSession> session) {
  auto s = session ? session : accountSession();
  auto mounted = context.mountedFlag();
  BuildContext* ctx = &context;
  auto ready = s->ready();
  co_await ready;
  if (s->signedIn()) co_return true;
  // The context may have died during the wait above, so the flag is tested before `ctx` is used to
  // open the dialog.
  if (!*mounted) co_return false;
  auto dialog = openAccountSignIn(*ctx, session);
  bool closedTrue = co_await dialog;
  // A true result from the dialog is not enough by itself: the session must also report a login.
  co_return closedTrue && s->signedIn();
}

engine::Future<bool> openAccountSignIn(BuildContext& context, std::shared_ptr<ShellAccountSession> session) {
  ModalOptions o;
  o.barrierDismissible = false;
  // Taken from the caller's context and captured, so the builder does not have to find the
  // services from the dialog's own context.
  auto services = ShellServicesScope::of(context);
  std::function<V(BuildContext&)> build = [session, services](BuildContext& c) -> V {
        ButtonOptions close;
        close.kind = ButtonKind::icon;
        close.icon = "close";
        close.tooltip = L10n::render("Close");
        close.semanticLabel = L10n::render("Close");
        close.onPressed = GameSfx::withClick([&c] { popRoute(c, false); });
        V page = services->requirePages().multiplayerAuth(session, true);
        return sizedBox(620, 720, clipRRect(12, stack({positionedFill(page),
                                                       positioned(PositionedSpec{NAN, 8, 8, NAN, NAN, NAN},
                                                                  keyed("account-sign-in-close", button(close)))})));
  };
  auto closed = showDialogFor<bool>(context, build, o);
  // A dialog that closes without a value counts as not signed in, just like the close button's
  // false.
  auto r = co_await closed;
  co_return r.value_or(false);
}

}  // namespace vorthune
