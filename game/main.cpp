// The game library's entry point: the engine loads this library and calls
// `vorthune_game_entry`, which runs the game's `main`.
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "assets/bundle_asset_source.h"
#include "assets/game_fonts.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/entry/character_select_page.h"
#include "components/ui/entry/online_entry_pages.h"
#include "components/ui/entry/selection_list.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/language_button.h"
#include "components/ui/language_picker.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/welcome_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/my_app.h"
#include "components/ui/shell_services.h"
#include "components/ui/account_service_session.h"
#include "components/ui/entry/world_entry_services.h"
#include "net/account/account_http_transport.h"
#include "net/account/account_session.h"
#include "net/client/relay_client.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/store/preferences.h"
#include "save/save_session.h"
#include "components/game/spells/spells.h"
#include "audio/audio_boot.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "l10n/game_locale.h"
#include "platform/embed/app_root.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/day_night_cycle.h"
#include "sim/social/content_filter.h"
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

// The token once the session has loaded, or none when signed out.
engine::Future<std::optional<std::string>> relayAccountToken(std::shared_ptr<AccountServiceShellSession> session) {
  if (!session) co_return std::nullopt;
  co_await session->service().ready();
  co_return session->service().token;
}

// What the shell's pages reach in the rest of the game.
std::shared_ptr<ShellServices> makeShellServices() {
  auto services = std::make_shared<ShellServices>();
  WorldEntryServices* entry = deviceWorldEntryServices();
  services->worldEntry = entry;
  services->languageButton = [] { return engine::ui::make<LanguageButton>(); };
  services->languagePicker = [] { return engine::ui::make<LanguagePicker>(); };
  installGameScreenPorts(services->game);
  WorldEntryPages& pages = services->entryPages;
  pages.characterSelectSolo = [entry] {
    return engine::ui::V(engine::ui::make<CharacterSelectPage>(CharacterSelectMode::solo, entry));
  };
  pages.clusterSelection = [entry] { return engine::ui::V(engine::ui::make<ClusterSelectionPage>(entry)); };
  pages.multiplayerAuth = [entry](std::shared_ptr<ShellAccountSession>, bool popOnSuccess) {
    return engine::ui::V(engine::ui::make<MultiplayerAuthPage>(popOnSuccess, std::nullopt, entry));
  };
  return services;
}

}  // namespace

engine::Future<void> main() {
  // 1. The UI binding: the root that the engine view draws.
  // The root reports the view's focus as the app's lifecycle.
  uiRoot() = std::make_shared<LifecycleUiRoot>();
  // Under a test run's fixed frame step the hour of day follows the frames.
  if (engine::FramePacing::fixed()) DayNightCycle::setClock([] { return engine::FramePacing::epochMillis(); });
  GameFonts::registerBaseFamilies();
  // The shell's ports, handed to the app that owns them.
  auto services = makeShellServices();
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
  if (!CatalogAssets::installed())
    CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  CatalogBootstrap::setApplySpellBalance(&Spells::applyBalanceImports);
  // Creature looks are cut from the bundle's images as their rows load.
  if (!CreatureImport::imageLoader()) CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
  CatalogBootstrap::ensureLoaded().then([] {});
  // 6. Our audio: the shell's music boot runs it.
  GameAudio::install();
  GameMusic::boot();
  // 7. The account service client behind the shell's session: its login
  // lives only in the keyring, its requests go over HTTPS.
  {
    auto account = std::make_shared<AccountServiceShellSession>(
        engine::Preferences::instance(), engine::secureStorageBackend(), HttpsAccountTransport::makeClient());
    account->service().clearAccountBoundClientState = [entry = services->worldEntry]() -> engine::Future<void> {
      serverPlaySession().reset();
      if (SaveSession* saves = entry->saveSession) saves->clear();
      return engine::Future<void>::value();
    };
    // The selected cluster's origin is the public origin while it is chosen.
    account->service().publicOrigin = [] { return selectedClusterOrigin(); };
    account->service().onClusterSelected = [](std::optional<std::string> origin) {
      setSelectedClusterOrigin(std::move(origin));
    };
    account->service().onSignedOut = [] { setSelectedClusterOrigin(std::nullopt); };
    // The chat hides blocked players' lines and refuses whispers to them.
    account->service().onBlockedNamesChanged = [](const std::vector<std::string>& names) {
      chatSafety().replaceBlocked(names);
    };
    // Presence and co-op rooms reach the relay with this session's token; a
    // refusal as unauthorized is a revoked login.
    std::weak_ptr<AccountServiceShellSession> weak = account;
    RelayServices& relay = relayServices();
    relay.publicOrigin = [] { return selectedClusterOrigin(); };
    relay.accountToken = [weak]() -> engine::Future<std::optional<std::string>> {
      return relayAccountToken(weak.lock());
    };
    relay.revokeLogin = [weak] {
      if (auto session = weak.lock()) (void)session->service().handleAuthRevoked();
    };
    setAccountSession(account);
  }
  bindInGameAccountWalletToAuth(accountSession(), services);
  // 8. Touching it creates it and starts reading its host.
  wireSimSessionToClient(simSession(), *services->worldEntry);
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
