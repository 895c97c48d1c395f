#include "components/ui/game_composition.h"

#include <iostream>

#include "assets/bundle_asset_source.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/catalog_future.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/spells/spells.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/account_service_session.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/character_select/character_select_page.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/selection_list.h"
#include "components/ui/character_select/world_entry_net.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/player/character_save_port.h"
#include "components/game/weather_view.h"
#include "components/ui/ingame/world_game_view.h"
#include "components/ui/language_button.h"
#include "components/ui/language_picker.h"
#include "components/ui/my_app.h"
#include "components/ui/shell_services.h"
#include "net/account/account_http_transport.h"
#include "net/account/account_session.h"
#include "net/client/coop_session.h"
#include "net/client/net_session.h"
#include "net/client/relay_client.h"
#include "net/public_origin.h"
#include "platform/embed/app_root.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "platform/ui/ui_root.h"
#include "imports/asset_source.h"
#include "save/character_save.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "sim/day_night_cycle.h"
#include "sim/social/content_filter.h"

namespace vorthune {

engine::Future<void> EntryWorldGame::ensureCatalogs() { return catalogLoaded(CatalogBootstrap::ensureLoaded()); }

engine::Future<std::any> EntryWorldGame::openGameView(engine::ui::BuildContext& context,
                                                      std::shared_ptr<CharacterSave> save) {
  return openWorldGameView(context, std::move(save), _entry.saveSession, this);
}

AccountSession* EntryWorldGame::accountClient() { return _entry.accountClient(); }

namespace {

// One step of the sign-out's clean-up: a link that is already gone, or
// that fails to close, never keeps the rest from running.
engine::Future<void> signOutStep(std::function<engine::Future<void>()> step) {
  if (!step) co_return;
  try {
    auto done = step();
    co_await done;
  } catch (...) {
  }
}

std::optional<std::string> originText(const std::optional<WebAddress>& origin) {
  return origin ? std::optional<std::string>(origin->toString()) : std::nullopt;
}

// Which account service the run signs in to, said on standard error at the
// start (the terminal of `make run`) and again when it changes.
void chooseAccountService(AccountSession& service) {
  if (auto named = accountServiceArgument(engine::entrypointArguments())) {
    // Named for the run: no built-in origin, for the sign-in nor the worlds.
    WebOrigins::setDefaultClusterOriginSetting("");
    service.runApiHost = *named;
    std::cerr << "Account service: " << accountApiBase(*named, std::nullopt).toString() << " (--account-service)\n";
  } else if (auto builtIn = defaultClusterPublicOrigin()) {
    std::cerr << "Account service: " << builtIn->toString() << " (built in), or this machine's at "
              << accountApiBase(kDefaultAccountApiHost, std::nullopt).toString() << " when it does not answer\n";
  } else {
    std::cerr << "Account service: the account host setting ("
              << accountApiBase(kDefaultAccountApiHost, std::nullopt).toString() << " by default"
              << ")\n";
  }
}

}  // namespace

engine::Future<void> clearAccountBoundClientState(WorldEntryServices& entry) {
  // No server character counts as in play once the account is gone.
  serverPlaySession().reset();
  WorldEntryNet* net = entry.net;
  co_await signOutStep([net] { return net->disconnect(); });
  co_await signOutStep([net] { return net->leaveCoop(); });
  co_await signOutStep([] { return netSession().leave(); });
  if (SaveSession* saves = entry.saveSession) saves->clear();
}

void composeCatalogues() {
  if (!CatalogAssets::installed())
    CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  CatalogBootstrap::setApplySpellBalance(&Spells::applyBalanceImports);
  CreatureSheetLoader::installIfNone();
  CatalogBootstrap::ensureLoaded().then([] {});
}

namespace {

// The process's bar as the save session reads, clears and restores it:
// every capture and persist takes its slots and potion bindings.
class ActionBarSaves final : public SaveActionBarPort {
 public:
  HotbarLocalSnapshot currentSlots() const override {
    const ActionBarState& bar = actionBarState();
    HotbarLocalSnapshot s;
    s.slots.assign(bar.slots.begin(), bar.slots.end());
    s.healthPotionItemId = bar.healthPotionItemId;
    s.manaPotionItemId = bar.manaPotionItemId;
    s.hasPotionBinds = true;
    return s;
  }
  // The next character starts at the day's first hour under a dry sky, not
  // in the last one's.
  void clearForCharacterSession() override {
    actionBarState().clearForCharacterSession();
    DayNightCycle::setOriginMs(0);
    WeatherView::instance().clear();
  }
  // Written as the simulation's copy is: cleaned, notified, never synced back.
  void applySaved(const std::array<std::optional<int64_t>, 10>& slots, std::optional<int64_t> health,
                  std::optional<int64_t> mana) override {
    actionBarState().applyAuthoritativeHotbar(health, mana,
                                              std::vector<std::optional<int64_t>>(slots.begin(), slots.end()));
  }
  // A bar still in one of the old default layouts takes today's default.
  bool isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>& slots) const override {
    return ActionBarState::isLegacyDefaultHotbar(slots);
  }
  // Slots of a save written before the equipment slots were renumbered.
  std::optional<int64_t> resolveSavedSlot(const std::string& key, int64_t schema) const override {
    return Equipment::resolveSavedSlot(key, schema);
  }
  // A saved hero's card is drawn in what the restore leaves on it.
  std::vector<PlannedEquip> wornOnRestore(const std::vector<PlannedEquip>& planned,
                                          const std::optional<std::string>& hunterClassId) const override {
    return CharacterSavePort::wornOnRestore(planned, EquipWearer{hunterClassId});
  }
};

}  // namespace

void composeSaveSession(SaveSession& session) {
  static ActionBarSaves bar;
  session.setActionBar(&bar);
}

WorldEntryServices* deviceWorldEntryServices() {
  auto& prefs = engine::Preferences::instance();
  auto* hotbars = new HotbarLocalStore(prefs);
  auto* repository = new SaveRepository(prefs, engine::secureStorageBackend(), *hotbars);
  // Entering a world marks world play where the game screen reads it.
  auto* marker = new ServerPlaySession(serverPlaySession());
  auto* session = new SaveSession(*repository, *hotbars, *marker);
  session->setAutoHunts(new AutoHuntLocalStore(prefs));
  composeSaveSession(*session);
  // A hosted co-op world starts from the bundle and saves into this repository.
  coopSession().useClient(*new RepositoryCoopClient(*repository));
  auto* s = new WorldEntryServices();
  s->saves = repository;
  s->hotbars = hotbars;
  s->saveSession = session;
  s->serverPlay = marker;
  s->boot = new WorldEntryBoot();
  s->game = new EntryWorldGame(*s);
  if (auto places = fakeWorldQueueFromEnvironment()) s->net = new QueueingWorldEntryNet(*s->net, *places);
  return s;
}

namespace {

// The entry pages of this device's worlds and the language controls.
class DeviceShellPages : public ShellPages {
 public:
  explicit DeviceShellPages(WorldEntryServices* entry) : _entry(entry) {}
  engine::ui::V characterSelectSolo() override {
    return engine::ui::make<CharacterSelectPage>(CharacterSelectMode::solo, _entry);
  }
  engine::ui::V clusterSelection() override { return engine::ui::make<ClusterSelectionPage>(_entry); }
  engine::ui::V multiplayerAuth(std::shared_ptr<ShellAccountSession>, bool popOnSuccess) override {
    return engine::ui::make<MultiplayerAuthPage>(popOnSuccess, std::nullopt, _entry);
  }
  engine::ui::V languageButton() override { return engine::ui::make<LanguageButton>(); }
  engine::ui::V languagePicker() override { return engine::ui::make<LanguagePicker>(); }

 private:
  WorldEntryServices* _entry;
};

}  // namespace

std::shared_ptr<ShellServices> composeShellServices() {
  auto services = std::make_shared<ShellServices>();
  WorldEntryServices* entry = deviceWorldEntryServices();
  services->worldEntry = entry;
  services->game = std::make_shared<GameScreenShell>();
  services->pages = std::make_shared<DeviceShellPages>(entry);
  return services;
}

namespace {

// The program around the account session. Account requests go to the
// selected cluster's origin, else to the built-in default one; only a build
// without a default falls back to the host setting. The cluster list always
// comes from the built-in default.
class ClientAccountHost final : public AccountSessionHost {
 public:
  explicit ClientAccountHost(WorldEntryServices& entry) : _entry(entry) {}
  std::optional<std::string> publicOrigin() override { return originText(configuredPublicGameOrigin()); }
  std::optional<std::string> defaultClusterOrigin() override { return originText(defaultClusterPublicOrigin()); }
  engine::Future<void> clearAccountBoundClientState() override {
    return vorthune::clearAccountBoundClientState(_entry);
  }
  void signedOut() override { setSelectedClusterOrigin(std::nullopt); }
  void clusterSelected(std::optional<std::string> origin) override { setSelectedClusterOrigin(std::move(origin)); }
  // The chat hides blocked players' lines and refuses whispers to them.
  void blockedNamesChanged(const std::vector<std::string>& names) override { chatSafety().replaceBlocked(names); }
  void localServiceChosen(const AccountBase& local) override {
    const std::string builtIn = WebOrigins::defaultClusterOriginSetting();
    WebOrigins::setDefaultClusterOriginSetting("");
    std::cerr << "Account service: " << local.toString() << " (this machine's; " << builtIn << " did not answer)\n";
  }

 private:
  WorldEntryServices& _entry;
};

}  // namespace

void composeAccountSession(const std::shared_ptr<ShellServices>& services) {
  auto account = std::make_shared<AccountServiceShellSession>(
      engine::Preferences::instance(), engine::secureStorageBackend(), HttpsAccountTransport::makeClient(),
      std::make_unique<ClientAccountHost>(*services->worldEntry));
  chooseAccountService(account->service());
  // Presence and co-op rooms reach the relay with this session's token; a
  // refusal as unauthorized is a revoked login. The relay holds the
  // session weakly, through the shell session's ownership.
  relayServices().useAccount(std::shared_ptr<AccountSession>(account, &account->service()));
  setAccountSession(account);
  bindInGameAccountWalletToAuth(accountSession(), services);
  // Touching it creates it and starts reading its host.
  wireSimSessionToClient(simSession(), *services->worldEntry);
}

GameScreenOptions composeWorldScreen(std::shared_ptr<CharacterSave> save, SaveSession* saveSession,
                                     AccountInUse* account) {
  GameScreenOptions options;
  std::optional<CharacterPieceAppearance> look;
  if (save) {
    options.characterName = save->name;
    look = save->appearance;
  }
  // The hero is drawn in the chosen character's look.
  options.makeSession = [saveSession, look, account] {
    SoloWorldOptions world;
    world.saveSession = saveSession;
    world.look = look;
    world.account = account;
    return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(world));
  };
  // The guarded leave awaits this save; a failed one keeps the game open.
  if (saveSession) options.persist = [saveSession] { return saveSession->persist(); };
  return options;
}

namespace {
// The keys the window reports held, whoever took their events: a release
// that a card or panel swallowed never reaches the game's own set, and the
// walk it began must still end.
class WindowHeldKeys final : public HeldKeys {
 public:
  explicit WindowHeldKeys(std::weak_ptr<MyGame> game) : _game(std::move(game)) {}
  const engine::e2d::KeySet& held() const override {
    if (auto* root = engine::ui::UiRoot::current()) {
      _held.clear();
      for (uint32_t k : root->focus().heldKeys()) _held.insert(engine::e2d::LogicalKey::of(k));
      return _held;
    }
    static const engine::e2d::KeySet none;
    // The game outlives the frame that reads its set.
    auto g = _game.lock();
    return g ? g->keysPressed() : none;
  }

 private:
  std::weak_ptr<MyGame> _game;
  mutable engine::e2d::KeySet _held;
};
}  // namespace

std::unique_ptr<GameControlsMount> composeWorldControls(SoloGameSession& session) {
  auto controls = std::make_unique<GameControlsMount>(*session.solo, std::make_unique<WindowHeldKeys>(session.game));
  equipmentStateManager().setHudCharacter(liveHudCharacter(*session.solo->hero()));
  return controls;
}

}  // namespace vorthune
