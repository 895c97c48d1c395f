#include "drivers/net_play_drive.h"

#include "client/world/game_steps.h"
#include "support/memory_sim_host_store.h"

namespace net_play_drive {

void say(const std::string& line) {
  std::cout << line << std::endl;
}

[[noreturn]] void fail(const std::string& text) {
  say("error " + text);
  std::exit(1);
}

std::string tileText(Vector2 p) {
  return std::to_string(int64_t(std::floor(p.x / 16))) + "," + std::to_string(int64_t(std::floor(p.y / 16)));
}

// A line of standard input when one is complete, without waiting.
std::optional<std::string> pollLine(std::string& buffer) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  while (::poll(&in, 1, 0) > 0 && (in.revents & (POLLIN | POLLHUP))) {
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, size_t(n));
  }
  const size_t nl = buffer.find('\n');
  if (nl == std::string::npos) return std::nullopt;
  std::string line = buffer.substr(0, nl);
  buffer.erase(0, nl + 1);
  return line;
}

// The keys the game holds down (the driver presses none through a window).
class GameHeldKeys final : public HeldKeys {
 public:
  explicit GameHeldKeys(std::weak_ptr<MyGame> game) : _game(std::move(game)) {}
  const engine::e2d::KeySet& held() const override {
    static const engine::e2d::KeySet none;
    auto g = _game.lock();
    return g ? g->keysPressed() : none;
  }

 private:
  std::weak_ptr<MyGame> _game;
};

// The world's lines on the driver's standard error, its intents unheard.
struct PrintedWorld final : SoloWorldWatch {
  void logLine(const std::string& line) override { std::cerr << "world: " << line << "\n"; }
  void intentTaken(const SimIntentPtr&) override {}
};

int Player::run() {
  auto root = map_scene::bundleRoot();
  if (!root) fail("no drawn bundle");
  map_scene::loadBundle(_ex, *root);
  CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
  DungeonFloors::reset();
  const fs::path home = std::getenv("HOME") ? fs::path(std::getenv("HOME")) : fs::temp_directory_path();
  fs::create_directories(home);
  _prefs = std::make_unique<engine::Preferences>(home / "net-play-prefs.json");
  auto* p = _prefs.get();
  _settings = std::make_unique<GameUiSettings>([p] { return engine::Future<engine::Preferences*>::value(p); });
  _ex.runUntilIdle();

  connect();
  SoloWorldOptions o;
  static PrintedWorld printed;
  o.watch = &printed;
  if (_sheet) {
    startSaveSession();
    o.saveSession = _saveSession.get();
  } else {
    serverPlaySession() = _characterId;
  }
  _session = std::make_unique<SoloGameSession>(*_settings, std::move(o), [] { return true; });
  _session->game->attach({1280, 720});
  waitFor([&] { return _session->solo->bootstrapped(); }, "the world never loaded");
  // The chat, party and HUD wiring the game screen mounts over its hero.
  _controls = std::make_unique<GameControlsMount>(*_session->solo, std::make_unique<GameHeldKeys>(_session->game));
  frames(2);
  _chatSeen = chatState().messages().size();
  for (const std::string& line : chatState().systemLines())
    if (line.rfind("Chat ready", 0) == 0) say("greeting " + line);
  say("welcome actor=" + simSession().actorId.value_or("") + " tile=" + tileText(hero().position) +
      " floor=" + std::to_string(_session->solo->floorId()));

  std::string input;
  while (!_done) {
    if (auto line = pollLine(input)) command(*line);
    frame();
    reportProxies();
    reportMonsters();
    reportVitals();
    reportConnection();
    reportSocial();
    reportSounds();
  }
  _hud.reset();
  _controls.reset();
  _session.reset();
  _ex.runUntilIdle();
  if (_saveSession) _saveSession->clear();
  setSimSession(nullptr);
  return 0;
}

// What the character list does once the world let the character in.
void Player::startSaveSession() {
  ServerCharacterSummary summary;
  summary.id = _characterId;
  try {
    summary.sheet = boost::json::parse(*_sheet).as_object();
  } catch (const std::exception& e) {
    fail(std::string("not a sheet: ") + e.what());
  }
  if (const auto* name = summary.sheet.if_contains("name"); name && name->is_string())
    summary.name = std::string(name->get_string());
  const codec::WireTime now{
      int64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count())};
  auto save = std::make_shared<CharacterSave>(characterSaveFromServer(summary, now));
  if (_land) applyStartingResidence(*save, *_land);
  _hotbars = std::make_unique<HotbarLocalStore>(*_prefs);
  _repository = std::make_unique<SaveRepository>(*_prefs, _keyring, *_hotbars);
  _marker = std::make_unique<ServerPlaySession>(serverPlaySession());
  _saveSession = std::make_unique<SaveSession>(*_repository, *_hotbars, *_marker);
  _marker->begin(_characterId);
  _saveSession->startRemote(save);
  auto hotbar = _saveSession->loadLocalHotbar();
  waitFor([&] { return hotbar.isReady(); }, "the hotbar never loaded");
}

void Player::connect() {
  auto session = std::make_shared<SimSession>(SimSessionPorts{
      .openRoute =
          [](const SimRouteRequest& r) {
            return connectSimTransport(r.host, r.direct, r.worldId, r.tcpPort, r.wsPort);
          },
      .hostStore = std::make_shared<testsupport::MemorySimHostStore>(),
      .log = [](const std::string& line) { std::cerr << line; },
  });
  setSimSession(session);
  // The friend service takes the snapshots of the session it meets first.
  (void)friendSocialService();
  auto origin = parsePublicGameOrigin(_origin);
  if (!origin) fail("not an origin: " + _origin);
  WebOrigins::setSelectedClusterOrigin(origin);
  SimLogin login;
  login.characterId = _characterId;
  login.shardId = "world-1";
  login.token = _token;
  if (_sheet) login.startingLandId = _land;
  auto connected = session->connect(login);
  waitFor([&] { return connected.isReady(); }, "the connect never ended");
  if (connected.hasError()) {
    try {
      std::rethrow_exception(connected.exception());
    } catch (const std::exception& e) {
      fail(std::string("connect failed: ") + e.what());
    }
  }
}

// The HUD the game screen stacks over the world, in a UI of its own,
// mounted for a picture: its state (chat, party, prompts) lives outside it.
void Player::mountHud() {
  GameFonts::registerBaseFamilies();
  _hud = std::make_shared<engine::ui::UiRoot>();
  _hud->scheduler().onFrameRequested = nullptr;
  _hud->resize(1280, 720, 1.0);
  // The layers the game screen stacks: the HUD, then its prompts and cards.
  GameScreenSettings settings;
  settings.online = true;
  const GameScreenLayout layout = resolveGameScreenLayout({1280, 720}, 0, settings);
  std::vector<engine::ui::V> layers{engine::ui::positionedFill(engine::ui::make<TopOverlay>(&_gameFocus))};
  auto more = gameScreenOverlayLayers(layout);
  layers.insert(layers.end(), more.belowBanner.begin(), more.belowBanner.end());
  layers.insert(layers.end(), more.top.begin(), more.top.end());
  _hud->setView(engine::ui::make<engine::ui::ValueScope<GameScreenLayout>>(
      layout, engine::ui::stack(layers, {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand})));
}

// One frame of as much time as really passed (the world server runs on
// the real clock, and so do the session's heartbeat and the pose rate).
void Player::frame() {
  const auto now = Clock::now();
  double dt = std::chrono::duration<double>(now - _lastFrame).count();
  _lastFrame = now;
  dt = std::clamp(dt, 0.001, 0.05);
  _gameSeconds += dt;
  if (_session) _session->game->tick(dt);
  _ex.advance(engine::Duration(int64_t(dt * 1e6)));
  // The HUD is mounted only while a picture is taken (its layers would
  // otherwise take part in the fight and slow the player's own clock, on
  // which it fights, on a busy machine), then framed ten times a second.
  _hudDt += dt;
  if (_hud && _hudDt >= 0.1) frameHud();
  _ex.runPostFrameCallbacks(_ex.now());
  _ex.runUntilIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(8));
}

void Player::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

// `seconds` of the game's own clock, not the wall's: a frame advances it
// by at most a twentieth of a second, so on a loaded machine the wait
// grows with the frames the game is given instead of running out first.
void Player::waitFor(const std::function<bool()>& done, const std::string& otherwise, int seconds) {
  const double until = _gameSeconds + seconds;
  while (!done()) {
    if (_gameSeconds > until) fail(otherwise);
    frame();
  }
}

void Player::tapWorld(Vector2 world) { solo_game_steps::tapWorld(*_session->game, world); }

void Player::leave() {
  auto done = simSession().disconnect();
  waitFor([&] { return done.isReady(); }, "the logout never ended", 30);
  say("left");
  _done = true;
}

}  // namespace net_play_drive

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: net_play_drive <origin> <character id> <token> [<sheet JSON> [<land id>]]\n";
    return 2;
  }
  std::optional<std::string> sheet, land;
  if (argc > 4) sheet = argv[4];
  if (argc > 5) land = argv[5];
  net_play_drive::Player player(argv[1], argv[2], argv[3], sheet, land);
  return player.run();
}
