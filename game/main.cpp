// The game library's entry point: the engine loads this library and calls
// `vorthune_game_entry`, which runs the game's `main`.
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "assets/game_fonts.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_composition.h"
#include "components/ui/my_app.h"
#include "audio/audio_boot.h"
#include "l10n/game_locale.h"
#include "platform/embed/app_root.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/day_night_cycle.h"
#include "components/ui/social/friend_social_service.h"
#include "platform/runtime/future.h"
#include "platform/ui/ui_root.h"
#include "utils/app_visibility.h"
#include "core/error_text.h"

namespace vorthune {
namespace {

enum class Orientation { portraitUp, landscapeLeft, portraitDown, landscapeRight };

// The desktop window has no orientation to allow.
engine::Future<void> setPreferredOrientations(const std::vector<Orientation>&) {
  return engine::Future<void>::value();
}

// System bars exist only on phones; the desktop does nothing with these.
void applySystemBars(std::function<bool()> /*hideStatusBar*/, std::function<bool()> /*hideNavigationBar*/,
                     engine::Future<void> /*settingsReady*/) {}

// Never destroyed: at exit the tree would unsubscribe from process-wide
// notifiers (the locale, the settings) that may already be gone.
std::shared_ptr<engine::ui::UiRoot>& uiRoot() {
  static auto* root = new std::shared_ptr<engine::ui::UiRoot>();
  return *root;
}

}  // namespace

engine::Future<void> main() {
  // 1. The UI binding: the root that the engine view draws.
  // The root reports the window going off and on screen as the app's lifecycle.
  uiRoot() = std::make_shared<LifecycleUiRoot>();
  // Under a test run's fixed frame step the hour of day follows the frames.
  if (engine::FramePacing::fixed()) DayNightCycle::setClock([] { return engine::FramePacing::epochMillis(); });
  GameFonts::registerBaseFamilies();
  // The shell's ports, handed to the app that owns them.
  auto services = composeShellServices();
  // 2.
  static const std::vector<Orientation> all{Orientation::portraitUp, Orientation::landscapeLeft,
                                            Orientation::portraitDown, Orientation::landscapeRight};
  auto orientations = setPreferredOrientations(all);
  co_await orientations;
  // 3. Creating the store starts reading the stored settings.
  auto& settings = gameUiSettings();
  applySystemBars([&settings] { return settings.hideStatusBar; }, [&settings] { return settings.hideNavigationBar; },
                  settings.settingsReady());
  // 4. Every text from here on is in the chosen language.
  auto locale = GameLocale::instance().boot();
  co_await locale;
  // 5. Started, not awaited: the screens that need the catalogues wait for this same load.
  composeCatalogues();
  // 6. Our audio: the shell's music boot runs it.
  GameAudio::install();
  GameMusic::boot();
  // 7. The account service client behind the shell's session, and the
  // simulation session's client hooks (touching it creates it).
  composeAccountSession(services);
  // The friends service takes the session's social answers from the start.
  (void)friendSocialService();
  // 9.
  appVisibility().attach();
  // 10.
  uiRoot()->setView(engine::ui::make<MyApp>(services));
  engine::runApp(uiRoot());
}

}  // namespace vorthune

extern "C" __attribute__((visibility("default"))) void vorthune_game_entry() {
  // The future outlives this call; failures are reported here.
  static engine::Future<void> running;
  running = vorthune::main();
  running.onComplete([] {
    if (!running.hasError()) return;
    std::cerr << "Start-up failed: " << vorthune::errorText(running.exception()) << "\n";
  });
}
