/*
 * Builds the root of the view tree and ties the wallet refresh to sign-in changes. A build runs
 * through a locale listener into app, which sets the default text locale first and then nests
 * services, theme, pointer listener and navigator from the outside in. The set of bound notifiers
 * outlives the single views, so binding is independent of rebuilds.
 */
#include "components/ui/my_app.h"

#include <set>

#include "components/ui/my_app_theme.h"
#include "components/ui/notifier_builder.h"
#include "components/ui/welcome_page.h"
#include "l10n/game_locale.h"
#include "platform/gfx/text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"
#include "web_update/external_url.h"
#include "web_update/update_check.h"

namespace vorthune {

using namespace engine::ui;

namespace {
// Notifiers already bound; never emptied, so a session is bound once per run.
std::set<const ChangeNotifier*>& boundAuthSources() {
  static std::set<const ChangeNotifier*> s;
  return s;
}
}  // namespace

void bindInGameAccountWalletToAuth(const std::shared_ptr<ShellAccountSession>& session,
                                   std::weak_ptr<const ShellServices> services) {
  if (!session) return;
  ChangeNotifier& n = session->signInChanges();
  // The set keeps bare addresses and owns nothing. Insert reports false for an address it already
  // holds, so a second call with the same session adds no listener, even if it brings other
  // services.
  if (!boundAuthSources().insert(&n).second) return;
  n.addListener([services] {
    if (auto s = services.lock()) refreshInGameAccountWallet(s->game.get());
  });
}

size_t boundAuthSourceCount() { return boundAuthSources().size(); }

void refreshInGameAccountWallet(ShellGame* game) {
  try {
    // No game and an empty refresher end alike: nothing is called.
    auto refresh = game ? game->walletRefresher() : nullptr;
    if (!refresh) return;
    refresh();  // not awaited; its failures stay its own
  } catch (...) {
  }
}

V webUpdateBanner(V child) { return child; }

V MyApp::app(const std::shared_ptr<ShellServices>& services) {
  auto& locale = GameLocale::instance();
  engine::gfx::FontRegistry::setDefaultLocale(locale.uiLocale());
  auto nav = make<Navigator>([](BuildContext&) -> V {
    return make<WelcomePage>(launchExternalUrl, loadBuildVersion);
  });
  nav->observers.push_back(&sfxRouteObserver());
  PointerCallbacks music;
  music.onDown = [](const engine::PointerEvent& e, Offset) { GameMusic::onPointerDown(e); };
  return make<ShellServicesScope>(
      services, theme(MyAppTheme::data(), make<PointerListener>(webUpdateBanner(nav), music, HitBehavior::translucent)));
}

V MyApp::build(BuildContext&) const {
  auto s = services;
  // The closure holds its own shared pointer instead of this view, so a later language change can
  // rebuild without it.
  return notifierBuilder(GameLocale::instance(), [s](BuildContext&) { return MyApp::app(s); });
}

}  // namespace vorthune
