// One player of an online world, headless: the game's own world, game
// screen, session and replication over the bundle, signed in with a token
// to a world server on loopback, reached as the game reaches a cluster's
// worlds: WebSocket "/sim?world=" on the selected cluster's origin. It reads commands from standard input and
// says what it sees on standard output, one line each, so that a test can
// run two of them (each its own process, home and settings) side by side.
//
//   net_play_drive <origin> <character id> <token> [<sheet JSON> [<land id>]]
//
// With a sheet the player enters as the program does from the character
// list: the account service's character (that sheet) becomes the save the
// world starts from, a new character's chosen land settles the save and goes
// with the hello, and the world plays through a save session.
//
// Commands:
//   walk <dx> <dy> <tiles>  tap the tile that many tiles away in that
//                           direction and wait until the hero stands there
//   goto <x> <y>            the same, to that tile of the floor, in legs a
//                           screen apart
//   hunt [<png> [<id>]]     target the nearest weak living monster proxy (or the
//                           one of that id) and fight it until its proxy
//                           dies; with a path, the screen is written there at
//                           the first hit on it
//   follow <actor id>       keep within three tiles of that player's figure,
//                           attacking nothing, until a monster proxy dies
//                           on this screen (the one who stands by a kill)
//   shot <png>              write what the screen shows now: the world and
//                           the HUD over it (chat, party, prompts)
//   ghosts                  count what the holes on view show of the floor
//                           below
//   open chat [<name>]      open the chat panel, on that player's private
//                           tab when named
//   pvp                     switch player-versus-player on
//   offense                 show the HUD, whose right pane asks the server
//                           for the combat sheet; once it is in, read the
//                           offense card of the pane: "sheet
//                           physical=<n>", then one "offense <row key>
//                           <text>|<text>..." per row the card shows
//   toggle pvp              press the top bar's PvP switch, as the player
//                           does: "pvp asked on=<0|1> banner=<text>" says
//                           the banner shown at the press; the world's
//                           answer brings "banner You enabled PVP mode";
//                           then "targeting ..." (below), before any frame
//   cast <actor id>         relay a rock throw at that player, as a cast
//                           relays its visual to the others
//   strike <actor id> [<s>|kill]
//                           tap that player's figure, as a player picks a
//                           foe, and fight it until the server has taken
//                           hit points from it (a hunter: with its own
//                           arrow); with seconds, fight that long whatever
//                           comes of it; with "kill", until it falls; then
//                           let go
//   sound                   start the game's sound as a first click does,
//                           effects up, music and the world's beds silent
//   loot                    walk to the nearest pile and pick it up as Q
//                           does, until the bag or the purse changes
//                           ("looted none" when no pile lies there)
//   aim [<id>]              walk two to four tiles from the nearest weak
//                           living monster proxy (or that one) and make it
//                           the hero's target, as a tap on it does
//   target <actor id>       tap that player's figure where the hero stands,
//                           as a player picks a foe (PvP on), until its
//                           counterpart is the hero's target
//   chat <line>             type the line into the chat and send it, as
//                           the chat's input does ("/w Name hi", "/p invite
//                           Name", "/p accept")
//   trade request <actor id>  ask that player to trade, as the player card's
//                           "Trade" does
//   trade accept|decline|confirm|cancel
//                           answer the trade prompt, or the trade window's
//                           confirm button and close icon
//   trade gold <n>          offer that much gold, as the gold dialog's "Offer"
//   trade offer <item instance id>
//                           tap that bag slot of the trade window
//   trade forge <item instance id>
//                           send an offer of one of that item whatever the
//                           bag holds, as a hostile client could
//   friend add <actor id> <name>
//                           ask that player to be friends, as the player
//                           card's "Add to Friends" does
//   friend accept           accept the first friend request waiting, as the
//                           social card's "Accept" does
//   teleport friend <name>  the social card's teleport icon of that online
//                           friend (nothing when the card shows none)
//   teleport forge <account id> <name>
//                           ask to teleport to that account whatever the
//                           friends list says, as a hostile client could
//   teleport accept|decline answer the friend teleport prompt
//   press <key>             press and let go of that key over the game (one
//                           letter: "f" follows the nearest other player);
//                           "space" targets the nearest foe, then says
//                           "targeting ..." as below
//   targeting               say what the hero targets now
//   occupied <x> <y> <0|1>  wait until the hero's route planner holds that
//                           tile of its floor taken by another figure (1)
//                           or free (0)
//   spell <id>              cast that spell of the hero's as the action bar
//                           does (the answer comes back as the lines below)
//   handover                hand the hero's hunt to the world, as the settings
//                           sheet's "Exit and leave the bot hunting" asks
//   arena [start]           with "start", ask for a match as the Arena
//                           Master's "Enter the Arena" does; then wait on
//                           the arena floor for a mirror bot's figure
//   talk <npc id>           tap that NPC's figure, as a player does beside
//                           it, and wait for its dialogue
//   answer <answer id>      give that answer of the dialogue shown
//   infuse <rite id>        in the occultist's open panel, bind that rite
//                           into the first crafted piece of the bag that
//                           lacks it (its first unique look), as the infuse
//                           view's button does
//   burn <rite id>          in the occultist's open unbind view, burn that
//                           rite out of the first bag piece carrying it, as
//                           its "Burn out" button does
//   start-over              press the death screen's "Start over"
//   dungeon <class id>      open a dungeon of that class and step in, as a
//                           dungeon's entrance does
//   board <class id>        open the quest board of that activity's giver and
//                           press its activity card, as the card's button
//                           does; waits until the hero stands inside
//   summon accept|decline   answer the activity summon prompt, as its
//                           buttons do; an accepted one waits for the floor
//                           change into the activity
//   leave                   log out through the session and end
// Lines written:
//   welcome actor=<id> tile=<x>,<y> floor=<n>
//   arrived tile=<x>,<y>
//   proxy actor=<id> name=<name> level=<n> sprite=<n> hair=<rgb|none> floor=<n> tile=<x>,<y>
//                           (each time what is shown of another player changes)
//   gone actor=<id>
//   below actor=<id> floor=<n> tile=<x>,<y>
//                           (each time another player on a floor seen
//                           through this one's holes moves)
//   ghosts drawn=<n>        what the holes on view showed of the floor
//                           below in a frame (its monsters, players and
//                           fields), after "ghosts"
//   monster id=<n> sprite=<n> hp=<hp>/<max> floor=<n> tile=<x>,<y>
//                           (each time a monster proxy of the floor changes)
//   number id=<n> amount=<n> (each damage number a monster proxy shows)
//   killed id=<n> stains=<n> bursts=<n>
//                           (a monster proxy died; the marks on the floor now)
//   overlay <line>|<line>...  the reconnect overlay came up, with its lines
//   overlay hidden            it went again
//   rejoined welcome=<n>      the session is back after a recovery (the
//                             proxy lines that follow say who stands now)
//   following actor=<id>      the hero keeps beside that player from now on
//   hp=<hp>/<max>             the hero's hit points changed
//   mana=<mana>/<max>         the hero's mana changed
//   potion cooldown=<seconds> the potion cooldown started (tenths)
//   banner text=<text>        a banner came up over the world
//   spell id=<n> sent=<0|1>   the cast went to the world (or was refused here)
//   occupied tile=<x>,<y> blocked=<0|1>
//                             after "occupied": the route planner holds it so
//   counterpart actor=<id> hp=<hp>/<max> dead=<0|1>
//                             another player's combat counterpart changed
//   bar actor=<id> hp=<hp>/<max>
//                             the hit points another player's figure shows changed
//   stride actor=<id> speed=<px/s>
//                             the pace another player's walking figure takes changed
//   struck actor=<id> hp=<hp>/<max>
//                             the server took that player's hit points down
//   relayed actor=<id> effects=<n>
//                             that player's own visuals arrived; the
//                             effects this screen has placed so far
//   chat channel=<say|yell|whisper|guild|system> line=<the line as shown>
//                           (each line the chat's log gains)
//   tab name=<name> unread=<0|1>
//                           (each time a private chat's tab comes or changes)
//   invite from=<name>      a party invitation waits for an answer
//   summon from=<name> activity=<title>
//                           a party member's activity summon waits for an answer
//   boarded activity=<class id> floor=<n>
//                           after "board": the instance floor the hero is on
//   summoned floor=<n>      after "summon": where the answer left the hero
//   party members=<name>,<name>...
//                           (each time the party's members change; none: no party)
//   peer=<actor id|none> tile=<x>,<y>
//                           (each time the followed player or, while one is
//                           followed, the hero's tile changes)
//   friends <name>:<0|1>,...  (each time the social card's friends or who
//                           of them is online change; 1: online)
//   friend request from=<name>  a friend request waits for an answer
//   teleport asked from=<name>  a friend's teleport request waits for an answer
//   teleport icon=none name=<name>  no online friend of that name to teleport to
//   greeting <line>         the chat's first line of the world
//   banner <text>           (each banner the game shows)
//   trade open=<0|1> partner=<name> own=<gold>:<lines> theirs=<gold>:<lines> confirmed=<0|1> partnerConfirmed=<0|1>
//                           (each time the trade window's state changes)
//   traded invite=<name>    a trade request waits for an answer
//   bag gold=<n> items=<id>x<count>,...
//                           (each time the hero's gold or bag changes)
//   handover answer=<none|the refusal>
//   xp=<n>                  the hero's experience changed
//   arena bot=<actor id>    the match runs: a mirror bot's figure stands here
//   arena bots=<actor id>,...  every mirror bot's figure of the match
//   arrows=<n>              the arrows in the hero's quiver changed
//   hands left=<class|none> right=<class|none>
//                           the weapons in the hero's hands changed
//   skills class=<id|none> rebirths=<n> points=<node>:<n>,...|none free=<n>
//                           the hero's class, rebirths or skill points changed
//   arena card shown        the match's result card came up
//   dialogue npc=<id> node=<id> answers=<id>,...
//                           (each time the dialogue shown changes)
//   occultist open=<0|1> unbind=<0|1> title=<title>
//                           (each time the occultist's panel opens or shuts)
//   stash open=<0|1> tile=<x>,<y> shown=<0|1> error=<text|none>
//                           (each time the stash view opens, shuts, shows
//                           the world's stash or its refusal)
//   death shown=<0|1>        the death screen came up (1) or went (0)
//   at floor=<n> tile=<x>,<y>  where the hero stands still, each time it changes
//   aimed id=<n> tile=<x>,<y> from=<x>,<y>  the monster aimed at, and where the hero stands
//   aimed actor=<id> tile=<x>,<y> from=<x>,<y>  the same for another player
//   targeting <actor=<id>|id=<n>|other|none> drain=<0|1>
//                           the hero's target, and whether a life drain runs
//   leapt tile=<x>,<y>      the hero's leap came down there
//   sound on                the game's sound started
//   sound key=<key>         a hit's, a pickup's or a door's sound started
//   looted tile=<x>,<y>|none  a pile there went into the bag (or none lay there)
//   entered dungeon=<class id> ok=<0|1> floor=<n>  the entry ended, on that floor
//   dungeon timer=<whole seconds>|none  the HUD's dungeon countdown changed
//   tasks started=<time>,...|none  the hero's story-task start times changed
//   flag set=<story flag>   a story flag of the hero turned true (each once)
//   shot path=<png>
//   left
//   error <text>            (and the program ends with 1)
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <boost/json/parse.hpp>

#include "assets/bundle_asset_source.h"
#include "audio/ambience_director.h"
#include "audio/audio_boot.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "components/game/items/item.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/items/weapon.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/game_map.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/world_manager.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/world/solo_world.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/arena/arena_panel.h"
#include "core/codec/wire_time.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/ingame/top_overlay.h"
#include "assets/game_fonts.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/party/party_states.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/social/social_tabs.h"
#include "components/ui/trade/player_trade.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/shell_services.h"
#include "imports/asset_source.h"
#include "net/client/sim_routes.h"
#include "net/client/sim_session.h"
#include "net/public_origin.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/codec.h"
#include "platform/gfx/image.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"
#include "platform/embed/app_root.h"
#include "platform/embed/plugins/secure_storage.h"
#include "save/local_stores.h"
#include "sim/forge/forge_crafting.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/intent_shop.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "save/server_character_mapper.h"
#include "save/server_character_summary.h"

namespace fs = std::filesystem;
using namespace vorthune;
using Clock = std::chrono::steady_clock;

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

class Player {
 public:
  Player(std::string origin, std::string characterId, std::string token, std::optional<std::string> sheet,
         std::optional<std::string> land)
      : _origin(std::move(origin)),
        _characterId(std::move(characterId)),
        _token(std::move(token)),
        _sheet(std::move(sheet)),
        _land(std::move(land)) {}

  int run() {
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
    o.logLine = [](const std::string& line) { std::cerr << "world: " << line << "\n"; };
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
    std::weak_ptr<MyGame> game = _session->game;
    _controls = std::make_unique<GameControlsMount>(*_session->solo, [game]() -> const engine::e2d::KeySet& {
      static const engine::e2d::KeySet none;
      auto g = game.lock();
      return g ? g->keysPressed() : none;
    });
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

 private:
  Character& hero() { return *_session->solo->hero(); }

  // What the character list does once the world let the character in.
  void startSaveSession() {
    ServerCharacterSummary summary;
    summary.id = _characterId;
    try {
      summary.sheet = boost::json::parse(*_sheet).as_object();
    } catch (const std::exception& e) {
      fail(std::string("not a sheet: ") + e.what());
    }
    if (const auto* name = summary.sheet.if_contains("name"); name && name->is_string())
      summary.name = std::string(name->get_string());
    const codec::WireTime now{int64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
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

  void connect() {
    auto session = std::make_shared<SimSession>(SimSessionPorts{
        .openRoute =
            [](const SimRouteRequest& r) {
              return connectSimTransport(r.host, r.direct, r.worldId, r.tcpPort, r.wsPort);
            },
        .loadHost = [] { return engine::Future<std::optional<std::string>>::value(std::nullopt); },
        .storeHost = [](const std::string&) {},
        .log = [](const std::string& line) { std::cerr << line; },
        .clock = {},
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
  void mountHud() {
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
  void frame() {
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
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // `seconds` of the game's own clock, not the wall's: a frame advances it
  // by at most a twentieth of a second, so on a loaded machine the wait
  // grows with the frames the game is given instead of running out first.
  void waitFor(const std::function<bool()>& done, const std::string& otherwise, int seconds = 120) {
    const double until = _gameSeconds + seconds;
    while (!done()) {
      if (_gameSeconds > until) fail(otherwise);
      frame();
    }
  }

  void tapWorld(Vector2 world) {
    const Vector2 s = _session->game->camera().worldToScreen(world);
    engine::PointerEvent e;
    e.phase = engine::PointerPhase::Down;
    e.x = s.x;
    e.y = s.y;
    e.buttons = 1;
    _session->game->handlePointer(e);
    e.phase = engine::PointerPhase::Up;
    e.buttons = 0;
    _session->game->handlePointer(e);
  }

  void command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "walk") {
      int64_t dx = 0, dy = 0, tiles = 0;
      in >> dx >> dy >> tiles;
      walk(dx, dy, tiles);
    } else if (verb == "goto") {
      int64_t x = 0, y = 0;
      in >> x >> y;
      // In legs of at most five tiles, as a player taps ahead: a tap off
      // the screen walks nowhere.
      for (;;) {
        const GridPosition at = hero().gridPosition;
        const int64_t legX = std::clamp<int64_t>(x - at.x(), -5, 5), legY = std::clamp<int64_t>(y - at.y(), -5, 5);
        if (at.x() + legX == x && at.y() + legY == y) break;
        walkTo(at.x() + legX, at.y() + legY, false);
      }
      walkTo(x, y);
    } else if (verb == "hunt") {
      std::string png;
      int64_t id = 0;
      in >> png >> id;
      hunt(png, id);
    } else if (verb == "follow") {
      std::string actor;
      in >> actor;
      follow(actor);
    } else if (verb == "shot") {
      std::string png;
      in >> png;
      shot(png, true);
    } else if (verb == "ghosts") {
      reportGhosts();
    } else if (verb == "open") {
      std::string what, name;
      in >> what;
      std::getline(in, name);
      if (!name.empty() && name.front() == ' ') name.erase(0, 1);
      if (what != "chat") fail("nothing to open: " + line);
      chatState().focusInput();
      if (!name.empty()) chatState().selectPrivateChat(name);
      frames(40);  // the panel opens fully
      say("opened chat");
    } else if (verb == "pvp") {
      _settings->setPvpEnabled(true);
      gameUiSettings().pvpEnabled = true;  // what the targeting rules read
      simSession().setPvpEnabled(true);
      frames(10);
      say("pvp on");
    } else if (verb == "offense") {
      reportOffense();
    } else if (verb == "toggle") {
      std::string what;
      in >> what;
      if (what != "pvp") fail("nothing to toggle: " + line);
      playerTogglePvpEnabled(*_settings);
      gameUiSettings().pvpEnabled = _settings->pvpEnabled;  // what the targeting rules read
      say(std::string("pvp asked on=") + (_settings->pvpEnabled ? "1" : "0") +
          " banner=" + gameBannerState().message().value_or(""));
      reportTargeting();  // before any frame: what the press itself let go of
    } else if (verb == "cast") {
      std::string actor;
      in >> actor;
      cast(actor);
    } else if (verb == "strike") {
      std::string actor, how;
      in >> actor >> how;
      if (how == "kill") strike(actor, 0, true);
      else strike(actor, how.empty() ? 0 : std::stod(how));
    } else if (verb == "sound") {
      soundOn();
    } else if (verb == "loot") {
      loot();
    } else if (verb == "aim") {
      int64_t id = 0;
      in >> id;
      aim(id);
    } else if (verb == "target") {
      std::string actor;
      in >> actor;
      targetPlayer(actor);
    } else if (verb == "chat") {
      std::string rest;
      std::getline(in, rest);
      if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      chatState().input.setText(rest);
      chatState().submitInput();
      frames(2);
    } else if (verb == "trade") {
      std::string what, arg;
      in >> what >> arg;
      PlayerTradeState& t = playerTradeState();
      if (what == "request") t.requestTrade(arg);
      else if (what == "accept") t.acceptInvite();
      else if (what == "decline") t.declineInvite();
      else if (what == "confirm") t.confirmTrade();
      else if (what == "cancel") t.cancelTrade();
      else if (what == "gold") t.submitGoldOffer(std::stoll(arg));
      else if (what == "offer") t.toggleBagOffer(arg);
      else if (what == "forge") t.updateOffer(t.ownGold, {TradeOfferLine{.itemInstanceId = arg, .quantity = 1}});
      else fail("no such trade step: " + line);
      frames(2);
    } else if (verb == "friend") {
      std::string what, arg;
      in >> what >> arg;
      FriendSocialService& service = friendSocialService();
      if (what == "add") {
        std::string name;
        in >> name;
        (void)service.sendToActorId(arg, name);
      } else if (what == "accept") {
        for (const FriendRequest& r : service.social.incoming)
          if (r.status == FriendRequestStatus::pending) {
            (void)service.acceptRequest(r);
            break;
          }
      } else {
        fail("no such friend step: " + line);
      }
      frames(2);
    } else if (verb == "teleport") {
      std::string what, arg, name;
      in >> what >> arg;
      if (what == "friend") {
        // The icon stands on the card's row of a friend the server says is online.
        bool asked = false;
        for (const FriendRowModel& f : friendRows(friendsRepository().friends(), friendSocialService().social))
          if (f.online && f.name == arg) {
            FriendTeleportState::requestTeleportTo(f.id, f.name);
            asked = true;
          }
        if (!asked) say("teleport icon=none name=" + arg);
      } else if (what == "forge") {
        in >> name;
        FriendTeleportState::requestTeleportTo(arg, name);
      } else if (what == "accept") {
        friendTeleportState().accept();
      } else if (what == "decline") {
        friendTeleportState().decline();
      } else {
        fail("no such teleport step: " + line);
      }
      // The answered prompt is told gone now: on a slow machine the next
      // request may already be in before the main loop reports again.
      reportSocial();
      frames(2);
    } else if (verb == "press") {
      std::string key;
      in >> key;
      if (key == "space") {
        // What the in-game keys run for Space: the nearest foe becomes the target.
        auto& space = hudControlPorts().handleSpaceAction;
        if (!space) fail("the Space key does nothing here");
        space();
        frames(5);
        reportTargeting();
        return;
      }
      if (key.size() != 1) fail("not one key: " + line);
      engine::e2d::KeyboardEvent e;
      e.key = engine::e2d::LogicalKey::character(key[0]);
      e.character = key;
      e.type = engine::e2d::KeyEventType::down;
      _session->game->handleKey(e);
      e.type = engine::e2d::KeyEventType::up;
      _session->game->handleKey(e);
      frames(2);
    } else if (verb == "targeting") {
      reportTargeting();
    } else if (verb == "occupied") {
      int64_t x = 0, y = 0, want = 1;
      in >> x >> y >> want;
      CreatureManager& creatures = *_session->solo->creatureManager();
      const std::string tile = std::to_string(x) + "," + std::to_string(y);
      waitFor([&] { return creatures._isDynamicallyOccupied(x, y) == (want != 0); },
              "tile " + tile + " never became " + (want ? "taken" : "free"), 60);
      say("occupied tile=" + tile + " blocked=" + std::to_string(want != 0));
    } else if (verb == "spell") {
      int64_t id = 0;
      in >> id;
      // From the action bar's first slot, as a player presses it.
      actionBarState().slots[0] = id;
      const bool sent = actionBarState().activateSlot(0);
      say("spell id=" + std::to_string(id) + " sent=" + (sent ? "1" : "0"));
    } else if (verb == "handover") {
      auto answer = _controls->handOverToWorld();
      waitFor([&] { return answer.isReady(); }, "the hand-over never ended", 20);
      say("handover answer=" + answer.get().value_or("none"));
    } else if (verb == "arena") {
      std::string what;
      in >> what;
      arena(what == "start");
    } else if (verb == "talk") {
      std::string npcId;
      in >> npcId;
      NpcPresentationProxy* proxy = _session->solo->cityNpcProxy(npcId);
      if (!proxy) fail("no figure of " + npcId + " here");
      proxy->onTapDown();
      waitFor([&] { return dialogueOverlayStateManager().npcId() == std::optional<std::string>(npcId); },
              "no dialogue of " + npcId + " opened", 30);
      reportDialogue();
    } else if (verb == "answer") {
      std::string id;
      in >> id;
      const std::vector<DialogueChoice> answers = dialogueOverlayStateManager().choices();
      const auto it = std::find_if(answers.begin(), answers.end(), [&](const DialogueChoice& a) { return a.id == id; });
      if (it == answers.end()) fail("no answer " + id + " in the dialogue shown");
      dialogueOverlayStateManager().choose(*it);
      frames(2);
    } else if (verb == "infuse" || verb == "burn") {
      int64_t rite = 0;
      in >> rite;
      occultistAct(verb == "burn", rite);
    } else if (verb == "dungeon") {
      std::string classId;
      in >> classId;
      auto entered = _session->solo->enterDungeonInstance(classId, true, false);
      waitFor([&] { return entered.isReady(); }, "the dungeon's entry never ended", 60);
      say("entered dungeon=" + classId + " ok=" + (entered.get() ? "1" : "0") +
          " floor=" + std::to_string(_session->solo->floorId()));
    } else if (verb == "start-over") {
      if (!playerDeath().dead()) fail("no death screen to start over from");
      // What the screen's button calls.
      if (!deathOverlayRespawn()) fail("the death screen's Start over does nothing");
      deathOverlayRespawn()();
      frames(2);
      say("started over");
    } else if (verb == "board") {
      std::string classId;
      in >> classId;
      const ZezavuStoryActivity* activity = ZezavuStoryActivities::byDungeonClassId(classId);
      if (!activity) fail("no activity of " + classId + " on any board");
      // The board its giver opened in talk ("talk" and "answer" first), as
      // a player reads it beside the giver.
      QuestOverlayStateManager& board = questOverlayStateManager();
      if (!board.isOpen() || board.giverId() != activity->giverNpcId)
        fail("no board of " + activity->giverNpcId + " open to start " + classId + " from");
      frames(2);
      // What the activity card's button calls.
      QuestBoardSession(board, [&board] { board.closeBoard(); }).openActivity(*activity);
      const double until = _gameSeconds + 90;
      while (!DungeonInstanceService::ownsFloor(_session->solo->floorId())) {
        if (_gameSeconds > until)
          fail("the board's activity never took the hero in (banner: " + gameBannerState().message().value_or("") +
               ")");
        frame();
      }
      say("boarded activity=" + classId + " floor=" + std::to_string(_session->solo->floorId()));
      // How the world showed it: its banner, and whether a portal stands in
      // the city square.
      frames(2);
      bool cityPortal = false;
      if (const DungeonFloor* city = DungeonFloors::byId(DungeonFloors::cityFloorId()))
        for (const DungeonStair& s : city->stairs) cityPortal = cityPortal || (s.isTeleport() && s.toFloor < -999);
      say("boarded banner=" + gameBannerState().message().value_or("") + " city_portal=" + (cityPortal ? "1" : "0"));
    } else if (verb == "summon") {
      std::string what;
      in >> what;
      if (!activitySummonState().pending()) fail("no activity summon to answer");
      const int64_t from = _session->solo->floorId();
      if (what == "accept") {
        activitySummonState().accept();
        waitFor([&] { return _session->solo->floorId() != from; }, "the summon never took the hero in", 60);
      } else if (what == "decline") {
        activitySummonState().decline();
        frames(2);
      } else {
        fail("no such answer: " + line);
      }
      // Where the world opened it: its exit leads back there.
      std::string origin = "none";
      if (auto inst = DungeonInstanceService::current())
        origin =
            std::to_string(inst->cityFloorId) + ":" + std::to_string(inst->cityX) + "," + std::to_string(inst->cityY);
      say("summoned floor=" + std::to_string(_session->solo->floorId()) + " origin=" + origin);
    } else if (verb == "leave") {
      leave();
    } else if (!verb.empty()) {
      fail("unknown command: " + line);
    }
  }

  void walk(int64_t dx, int64_t dy, int64_t tiles) {
    const GridPosition from = hero().gridPosition;
    walkTo(from.x() + dx * tiles, from.y() + dy * tiles);
  }
  void walkTo(int64_t toX, int64_t toY, bool tell = true) {
    const Vector2 target{(double(toX) + 0.5) * 16, (double(toY) + 0.5) * 16};
    tapWorld(target);
    // A tap the world was not ready for (its floor still coming in on a
    // slow machine) leaves the hero standing: a player taps again.
    double retapAt = _gameSeconds + 3;
    waitFor([&] {
              const bool there = hero().gridPosition.x() == toX && hero().gridPosition.y() == toY;
              if (!there && _gameSeconds > retapAt && !hero().moving() && hero().moveQueue.isEmpty()) {
                tapWorld(target);
                retapAt = _gameSeconds + 3;
              }
              return there;
            },
            "the hero never reached " + std::to_string(toX) + "," + std::to_string(toY) + " (at " +
                tileText(hero().position) + ")",
            60);
    waitFor([&] { return !hero().moving() && hero().moveQueue.isEmpty(); }, "the hero never stopped", 30);
    frames(10);
    if (tell) say("arrived tile=" + tileText(hero().position));
  }

  // The hero fights as a player makes it: it walks up to the nearest
  // monster proxy, which becomes its target, and attacks by itself.
  // The frame as the window would show it, as a PNG.
  // `settle`: a few HUD frames first, so what just came up (a prompt) has
  // finished coming in; a hit's picture is taken at once.
  // One HUD frame over the time since its last, at most a tenth of a
  // second: its timers run on the executor, the frame catches its tickers
  // and rebuilds up.
  void frameHud() {
    if (!_hud) return;
    _hud->frame(std::min(_hudDt, 0.1), _ex.now());
    _hudDt = 0;
  }

  void shot(const std::string& png, bool settle = false) {
    mountHud();
    frameHud();
    if (settle) frames(30);
    engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
    {
      engine::gfx::Canvas canvas(image);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      _session->game->renderTree(canvas);
      if (_hud) {
        frameHud();
        _hud->layout();
        engine::ui::PaintContext ctx{canvas};
        if (auto* r = _hud->renderRoot()) r->paint(ctx, {0, 0});
      }
    }
    const std::vector<uint8_t> bytes = engine::gfx::encodePng(image);
    fs::create_directories(fs::path(png).parent_path());
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    _hud.reset();
    say("shot path=" + png);
  }

  // The offense card as the HUD's right pane draws it, after the server's
  // sheet: its rows' texts, by row key.
  void reportOffense() {
    // The right pane asks the server for the sheet when it is first shown.
    mountHud();
    frameHud();
    waitFor([] { return authoritativeCombatDisplay().sheet.has_value(); }, "the server's combat sheet");
    say("sheet physical=" + std::to_string(authoritativeCombatDisplay().sheet->physicalDamageRating));
    for (int i = 0; i < 5; ++i) {
      frames(3);
      _hudDt = 0.1;
      frameHud();
    }
    std::vector<std::string> lines;
    _hud->visitElements([&](engine::ui::Element& e) {
      const auto& k = e.view().key;
      if (!k.isSet() || k.isGlobal()) return;
      const std::string key = k.value();
      if (key.rfind("offense-weapon-", 0) != 0 && key.rfind("offense-element-", 0) != 0) return;
      std::string texts;
      std::function<void(engine::ui::Element&)> visit = [&](engine::ui::Element& c) {
        if (const std::string* t = c.view().findableText()) texts += (texts.empty() ? "" : "|") + *t;
        c.visitChildren(visit);
      };
      e.visitChildren(visit);
      lines.push_back("offense " + key + " " + texts);
    });
    _hud.reset();
    for (const std::string& l : lines) say(l);
    say("offense read");
  }

  // The monster a player would pick: near and weak, living, on this floor
  // (or the one of that id), once the floor's monsters have all come in.
  std::shared_ptr<NetMonsterProxy> choosePrey(int64_t only, const std::string& otherwise) {
    NetWorldSync* sync = _session->solo->netWorldSync();
    if (!sync) fail("no replication");
    frames(60);  // every monster of the floor reported
    std::shared_ptr<NetMonsterProxy> prey;
    size_t seen = 0;
    int steady = 0;
    waitFor(
        [&] {
          double best = 1e18;
          size_t candidates = 0;
          prey.reset();
          for (const auto& [id, proxy] : sync->monsterProxies()) {
            if (proxy->dead() || !proxy->showOnThisFloor() || proxy->isUntargetable() || proxy->isFriendly()) continue;
            if (only && id != only) continue;
            ++candidates;
            // Near and weak first: a level-1 hunter's few points a hit take
            // a strong monster minutes of wall time on a loaded machine.
            const double d = (proxy->position - hero().position).length() / 16 + double(proxy->maxHitPoints);
            if (d < best) best = d, prey = proxy;
          }
          // On a loaded machine the floor's monsters arrive over several
          // updates: choose once their number has held for 60 frames.
          if (candidates != seen) seen = candidates, steady = 0;
          return prey != nullptr && ++steady >= 60;
        },
        otherwise, 60);
    return prey;
  }

  // Two to four tiles from the chosen monster, standing, with it as the
  // hero's target: what a spell aimed at it needs (a leap from beside it
  // would land where the hero stands).
  void aim(int64_t only) {
    std::shared_ptr<NetMonsterProxy> prey = choosePrey(only, "no monster to aim at");
    CreatureManager& creatures = *_session->solo->creatureManager();
    auto apart = [&] {
      const int64_t dx = hero().gridPosition.x() - prey->gridPosition.x(), dy = hero().gridPosition.y() - prey->gridPosition.y();
      return std::max(std::abs(dx), std::abs(dy));
    };
    int64_t frame = 0;
    waitFor(
        [&] {
          if (prey->dead()) fail("the aimed monster died");
          const bool standing = !hero().moving() && hero().moveQueue.isEmpty();
          const int64_t d = apart();
          if (d >= 2 && d <= 4 && standing) return true;
          if (frame++ % 30 != 0 || !standing) return false;
          if (d > 4) {
            creatures.findPathAndMoveNearby(prey->gridPosition, hero(), nullptr, 1, 1, 4);
          } else {  // beside it: three tiles back the way the hero came
            auto away = [](int64_t from, int64_t to) { return from == to ? 0 : from > to ? 3 : -3; };
            creatures.findPathAndMoveNearby(
                GridPosition::fromXY(hero().gridPosition.x() + away(hero().gridPosition.x(), prey->gridPosition.x()),
                                     hero().gridPosition.y() + away(hero().gridPosition.y(), prey->gridPosition.y())),
                hero(), nullptr, 1, 1, 1);
          }
          return false;
        },
        "never stood two to four tiles from the monster", 60);
    creatures.setCharactersTarget(*prey);
    frames(5);
    say("aimed id=" + std::to_string(prey->netEntityId.value_or(0)) + " tile=" + tileText(prey->position) +
        " from=" + tileText(hero().position));
  }

  // A tap on the other player's figure, as a player picks a foe (PvP on),
  // from where the hero stands: the hero's target is its counterpart.
  // The hero's target and its life drain, as the game holds them now.
  void reportTargeting() {
    const Creature* t = hero().target();
    std::string who = "none";
    if (t && t->remoteActorId()) who = "actor=" + *t->remoteActorId();
    else if (const auto* m = dynamic_cast<const NetMonsterProxy*>(t))
      who = "id=" + std::to_string(m->netEntityId.value_or(0));
    else if (t) who = "other";
    say("targeting " + who + " drain=" + (hero().lifeDrainTarget() ? "1" : "0"));
  }

  void targetPlayer(const std::string& actor) {
    NetPlayerProxy& foe = proxyOf(actor);
    NetWorldSync& sync = *_session->solo->netWorldSync();
    int64_t frame = 0;
    waitFor(
        [&] {
          RemotePlayerSim* sim = sync.remoteSim(actor);
          if (sim && hero().target() == static_cast<Creature*>(sim)) return true;
          if (frame++ % 30 == 0) {
            foe.onTapDown();
            foe.onTapUp();
          }
          return false;
        },
        "the hero never took " + actor + " as its target", 30);
    frames(5);
    say("aimed actor=" + actor + " tile=" + tileText(foe.position) + " from=" + tileText(hero().position));
  }

  void hunt(const std::string& png = {}, int64_t only = 0) {
    std::shared_ptr<NetMonsterProxy> prey = choosePrey(only, "no monster to hunt");
    say("hunting id=" + std::to_string(prey->netEntityId.value_or(0)));
    CreatureManager& creatures = *_session->solo->creatureManager();
    int64_t frame = 0;
    bool shotTaken = false;
    waitFor(
        [&] {
          reportMonsters();
          if (prey->dead()) return _monsters[prey->netEntityId.value_or(0)].killed;
          if (!png.empty() && !shotTaken && !prey->damageNumbers.empty()) {
            shotTaken = true;
            shot(png);
          }
          // Twice a second: close in while out of reach, and aim again.
          if (frame++ % 30 == 0) {
            if (hero().target() != prey.get()) creatures.setCharactersTarget(*prey);
            if (!hero().targetInRange() && !hero().moving() && hero().moveQueue.isEmpty())
              creatures.findPathAndMoveNearby(prey->gridPosition, hero(), nullptr, 2, 3, 1);
          }
          return false;
        },
        "the monster never died", 150);
  }

  // Stand by another player's fight: twice a second, when more than three
  // tiles from its figure, walk back to two tiles short of it on this
  // side. Never beside it: a follower at its heels takes the tiles it needs
  // to reach its foe.
  void follow(const std::string& actor) {
    NetPlayerProxy& leader = proxyOf(actor);
    CreatureManager& creatures = *_session->solo->creatureManager();
    auto killedNow = [&] {
      size_t killed = 0;
      for (const auto& [id, w] : _monsters) killed += w.killed ? 1 : 0;
      return killed;
    };
    reportMonsters();
    const size_t killedBefore = killedNow();
    say("following actor=" + actor);
    int64_t frame = 0;
    waitFor(
        [&] {
          reportMonsters();
          if (killedNow() > killedBefore) return true;
          if (frame++ % 30 == 0) {
            hero().setTarget(nullptr);
            const GridPosition at = GridPosition::fromAbs(leader.position.x + 8, leader.position.y + 8);
            const int64_t dx = hero().gridPosition.x() - at.x(), dy = hero().gridPosition.y() - at.y();
            if (std::max(std::abs(dx), std::abs(dy)) > 3 && !hero().moving() && hero().moveQueue.isEmpty()) {
              auto shortOf = [](int64_t d) { return d < 0 ? std::max<int64_t>(d, -2) : std::min<int64_t>(d, 2); };
              creatures.findPathAndMoveNearby(GridPosition::fromXY(at.x() + shortOf(dx), at.y() + shortOf(dy)), hero(),
                                              nullptr, 1, 1, 1);
            }
          }
          return false;
        },
        "no monster died while following " + actor, 150);
  }

  NetPlayerProxy& proxyOf(const std::string& actor) {
    NetPlayerProxy* proxy = nullptr;
    waitFor(
        [&] {
          proxy = _session->solo->netWorldSync()->proxyForActor(actor);
          return proxy != nullptr;
        },
        "no proxy of " + actor, 60);
    return *proxy;
  }

  // What a cast of the hero sends the others besides its intent.
  void cast(const std::string& actor) {
    const NetPlayerProxy& at = proxyOf(actor);
    const Vector2 from = hero().position + hero().size * 0.5, to = at.position + at.size * 0.5;
    _session->solo->spells()->broadcastSpellFx(Spells::_spellFxRecord(*_session->solo->spells(), "rock_throw", from, to, 0));
    say("cast at=" + actor);
  }

  // The game's sound as the program starts it at a first click, with the
  // effects turned up, the music silent and the world's beds paused: what
  // the device plays then is what the world's events play.
  void soundOn() {
    for (GameUiSettings* s : {_settings.get(), &gameUiSettings()}) {
      s->setMusicVolumePercent(0, false);
      s->setSfxVolumePercent(100, false);
    }
    GameAudio::install();
    auto booted = GameAudio::boot();
    waitFor([&] { return booted.isReady(); }, "the sound never started", 30);
    GameAudio::unlock();
    gameAmbience().setPaused(true);
    frames(30);  // the warm-up's loads
    _sound = true;
    say("sound on");
  }

  // Each sound of a hit, a pickup or a door the game started.
  void reportSounds() {
    if (!_sound) return;
    static const char* const kKeys[] = {"combat/arrow_hit_flesh", "combat/hit_slime", "combat/block",
                                        "combat/hit_player_soft", "loot/pickup", "loot/coins",
                                        "world/door_open", "world/door_close"};
    for (const char* key : kKeys) {
      const int64_t n = gameSfx().startedCount(key);
      if (n > _soundsStarted[key]) say(std::string("sound key=") + key);
      _soundsStarted[key] = n;
    }
  }

  // To the nearest pile on the hero's floor, and Q as a player taps it
  // (the pickup of what lies around the hero), until the bag or the purse
  // changes.
  void loot() {
    GameWorldSimBridge* bridge = _session->solo->bridge();
    if (!bridge) fail("no world to loot");
    CreatureManager& creatures = *_session->solo->creatureManager();
    GridPosition at;
    bool any = false;
    // A kill leaves a pile or nothing: a few seconds tell which.
    const double giveUpAt = _gameSeconds + 5;
    waitFor(
        [&] {
          double best = 1e18;
          for (const ItemPtr& item : bridge->groundLootProjection().trackedItems()) {
            if (!item || bridge->groundLootProjection().floorFor(*item) != _session->solo->floorId()) continue;
            const double d = (item->position - hero().position).length();
            if (d < best) best = d, at = GridPosition::fromAbs(item->position.x, item->position.y), any = true;
          }
          return any || _gameSeconds > giveUpAt;
        },
        "the ground never came in", 30);
    if (!any) {
      say("looted none");
      return;
    }
    const std::string before = _bag;
    int64_t frame = 0;
    waitFor(
        [&] {
          reportSocial();
          if (_bag != before) return true;
          if (frame++ % 30 == 0) {
            const int64_t dx = hero().gridPosition.x() - at.x(), dy = hero().gridPosition.y() - at.y();
            if (std::max(std::abs(dx), std::abs(dy)) > 1) {
              if (!hero().moving() && hero().moveQueue.isEmpty())
                creatures.findPathAndMoveNearby(at, hero(), nullptr, 1, 1, 1);
            } else if (!hero().moving()) {
              hero().lootNearby();
            }
          }
          return false;
        },
        "the pile never reached the bag", 60);
    say("looted tile=" + std::to_string(at.x()) + "," + std::to_string(at.y()));
  }

  int64_t quiverCount() {
    const ItemPtr quiver = hero().equipment.at(Equipment::kAmmoSlot);
    return quiver ? quiver->count() : 0;
  }

  // A tap on the other player's figure picks its combat counterpart as the
  // target (PvP on); the hero then closes in and attacks by itself, and the
  // server's hits come back as the figure's hit points. A hunter's own shot
  // is told by its quiver, which the server empties as it pays each arrow:
  // another player's hit on the same figure is not this hero's.
  void strike(const std::string& actor, double seconds, bool toTheEnd = false) {
    NetPlayerProxy& first = proxyOf(actor);
    NetWorldSync& sync = *_session->solo->netWorldSync();
    CreatureManager& creatures = *_session->solo->creatureManager();
    const int64_t before = first.hp;
    int64_t hp = first.hp, maxHp = first.maxHp;
    const Weapon* weapon = hero().primaryWeaponItem();
    const bool shoots = weapon && weapon->usesAmmo;
    const int64_t arrows = quiverCount();
    const auto until = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    int64_t frame = 0;
    waitFor(
        [&] {
          // Looked up each frame: a fallen bot leaves the world, figure and all.
          NetPlayerProxy* foe = sync.proxyForActor(actor);
          if (!foe) return toTheEnd;
          hp = foe->hp;
          maxHp = foe->maxHp;
          if (toTheEnd) {
            const RemotePlayerSim* sim = sync.remoteSim(actor);
            if (foe->hp < 1 || (sim && sim->dead())) return true;
          } else if (seconds > 0 ? Clock::now() >= until : foe->hp < before && (!shoots || quiverCount() < arrows)) {
            return true;
          }
          if (frame++ % 30 == 0) {
            RemotePlayerSim* sim = sync.remoteSim(actor);
            if (!sim || hero().target() != static_cast<Creature*>(sim)) {
              foe->onTapDown();
              foe->onTapUp();
            }
            if (!hero().targetInRange() && !hero().moving() && hero().moveQueue.isEmpty())
              creatures.findPathAndMoveNearby(GridPosition::fromAbs(foe->position.x + 8, foe->position.y + 8), hero(),
                                               nullptr, 2, 3, 1);
          }
          return false;
        },
        "the server never took hit points from " + actor,
        toTheEnd ? 150 : 90);
    hero().setTarget(nullptr);
    // What the hit changed (the quiver) is told before the hit itself.
    reportVitals();
    reportSocial();
    say("struck actor=" + actor + " hp=" + std::to_string(hp) + "/" + std::to_string(maxHp));
  }

  // Into the arena as the Arena Master's button sends the party, and the
  // nearest mirror bot's figure once the match has put the hero there.
  void arena(bool start) {
    if (start) {
      auto& submit = arenaStartMatchSubmit();
      if (!submit || !submit()) fail("no world takes the arena's request");
    }
    NetPresenceLayer* layer = _session->solo->netPresence();
    if (!layer) fail("no presence layer");
    std::string bot;
    waitFor(
        [&] {
          if (_session->solo->floorId() != 103) return false;
          double best = 1e18;
          for (NetPlayerProxy* p : layer->proxies()) {
            if (p->name.rfind("[Bot]", 0) != 0 || p->hp < 1) continue;
            const double d = (p->position - hero().position).length();
            if (d < best) best = d, bot = p->peerId;
          }
          return !bot.empty();
        },
        "no mirror bot in the arena", 90);
    say("arena bot=" + bot);
    // Every bot of the match (one for each player), once the first stands.
    frames(10);
    std::set<std::string> bots;
    for (NetPlayerProxy* p : layer->proxies())
      if (p->name.rfind("[Bot]", 0) == 0 && p->hp >= 1) bots.insert(p->peerId);
    std::string all;
    for (const std::string& id : bots) all += (all.empty() ? "" : ",") + id;
    say("arena bots=" + all);
  }

  void reportVitals() {
    const std::string text = "hp=" + std::to_string(hero().hitPoints) + "/" + std::to_string(hero().maxHitPoints);
    if (text != _vitals) say(_vitals = text);
    const std::string mana = "mana=" + std::to_string(hero().mana) + "/" + std::to_string(hero().maxMana);
    if (mana != _mana) say(_mana = mana);
    // A leap told where it came down, once the hero stands there.
    if (hero().leaping()) _leaping = true;
    else if (_leaping) {
      _leaping = false;
      say("leapt tile=" + tileText(hero().position));
    }
    const bool cooling = potionCooldown().remaining > 0;
    if (cooling && !_potionCooling)
      say("potion cooldown=" + std::to_string(int64_t(std::lround(potionCooldown().remaining * 10))));
    _potionCooling = cooling;
    const auto& banners = _session->solo->banners();
    for (size_t i = std::min(_bannersSeen, banners.size()); i < banners.size(); ++i) say("banner text=" + banners[i]);
    _bannersSeen = banners.size();
    // The banner over the world the action bar and the cast road show.
    const std::optional<std::string>& shown = gameBannerState().message();
    if (shown && shown != _gameBanner) say("banner text=" + *shown);
    _gameBanner = shown;
    // Whom the hero follows, by the presence layer's figure, and where it stands.
    std::string peer = "none";
    if (const auto& followed = hero().followPeer())
      if (NetPresenceLayer* presence = _session->solo->netPresence())
        for (NetPlayerProxy* proxy : presence->proxies())
          if (static_cast<const FollowablePeer*>(proxy) == followed.get()) peer = proxy->peerId;
    const std::string following = "peer=" + peer + " tile=" + tileText(hero().position);
    if (following != _following && (peer != "none" || _following.rfind("peer=none", 0) != 0)) say(following);
    _following = following;
    NetWorldSync* sync = _session->solo->netWorldSync();
    NetPresenceLayer* layer = _session->solo->netPresence();
    if (!sync || !layer) return;
    for (NetPlayerProxy* proxy : layer->proxies())
      if (const RemotePlayerSim* sim = sync->remoteSim(proxy->peerId)) {
        const std::string line = "counterpart actor=" + proxy->peerId + " hp=" + std::to_string(sim->hitPoints) + "/" +
                                 std::to_string(sim->maxHitPoints) + " dead=" + (sim->dead() ? "1" : "0");
        if (_counterparts[proxy->peerId] != line) say(_counterparts[proxy->peerId] = line);
      }
    for (NetPlayerProxy* proxy : layer->proxies()) {
      if (!proxy->hasPose()) continue;
      const std::string line =
          "bar actor=" + proxy->peerId + " hp=" + std::to_string(proxy->hp) + "/" + std::to_string(proxy->maxHp);
      if (_bars[proxy->peerId] != line) say(_bars[proxy->peerId] = line);
      // Whether the world says the player dashes unseen.
      const std::string dash = "dash actor=" + proxy->peerId + " on=" + (proxy->nightDash ? "1" : "0");
      if (_dashes[proxy->peerId] != dash) say(_dashes[proxy->peerId] = dash);
      // The pace its figure walks at, each time a step changes it.
      if (proxy->moving && proxy->walkSpeed > 0) {
        const std::string stride =
            "stride actor=" + proxy->peerId + " speed=" + std::to_string(std::lround(proxy->walkSpeed));
        if (_strides[proxy->peerId] != stride) say(_strides[proxy->peerId] = stride);
      }
    }
    for (NetPlayerProxy* proxy : layer->proxies())
      if (sync->castVfxPolicy().relaysOwnFx(proxy->peerId) && _relaying.insert(proxy->peerId).second)
        say("relayed actor=" + proxy->peerId +
            " effects=" + std::to_string(_session->solo->spellFx() ? _session->solo->spellFx()->effectsPlaced() : 0));
  }

  void reportMonsters() {
    NetWorldSync* sync = _session->solo->netWorldSync();
    if (!sync) return;
    for (const auto& [id, proxy] : sync->monsterProxies()) {
      Watched& w = _monsters[id];
      if (proxy->dead()) {
        // The marks mount with the next frames: told on the third one.
        if (w.seen && !w.killed && ++w.framesDead == 3) {
          w.killed = true;
          int stains = 0, bursts = 0;
          CreatureManager& m = *_session->solo->creatureManager();
          for (engine::e2d::Component* layer : {static_cast<engine::e2d::Component*>(&m), m.combatFxLayer})
            for (const auto& c : layer ? layer->children() : std::vector<engine::e2d::Component::Ptr>{}) {
              if (dynamic_cast<BloodStain*>(c.get())) ++stains;
              if (dynamic_cast<KillBurst*>(c.get())) ++bursts;
            }
          say("killed id=" + std::to_string(id) + " stains=" + std::to_string(stains) +
              " bursts=" + std::to_string(bursts));
        }
        continue;
      }
      if (!proxy->showOnThisFloor()) continue;
      w.seen = true;
      const std::string text = "monster id=" + std::to_string(id) + " sprite=" + std::to_string(proxy->creatureId) +
                               " hp=" + std::to_string(proxy->hitPoints) + "/" + std::to_string(proxy->maxHitPoints) +
                               " floor=" + std::to_string(proxy->floorId) + " tile=" + tileText(proxy->targetPosition());
      if (text != w.line) say(w.line = text);
      for (const auto& n : proxy->damageNumbers)
        if (w.numbers.insert(n.id()).second)
          say("number id=" + std::to_string(id) + " amount=" + std::to_string(n.amount()));
    }
  }

  // What the chat, the party and the hero's experience show now.
  void reportSocial() {
    const auto& log = chatState().messages();
    // The log keeps its last 300 lines; a player here never says that many.
    for (size_t i = std::min(_chatSeen, log.size()); i < log.size(); ++i)
      say("chat channel=" + std::string(chatChannelName(log[i].channel)) + " line=" + log[i].formattedLine());
    _chatSeen = log.size();
    std::string tabs;
    for (const PrivateChatTab& t : chatState().privateTabs()) {
      const std::string line = "tab name=" + t.name + " unread=" + (t.unread ? "1" : "0");
      tabs += line + "\n";
      if (_tabs.find(line + "\n") == std::string::npos) say(line);
    }
    _tabs = tabs;
    const PartyState& party = partyState();
    const std::string invite = party.pendingInvite ? party.pendingInvite->fromName : "";
    if (invite != _invite && !invite.empty()) say("invite from=" + invite);
    _invite = invite;
    const auto& summon = activitySummonState().pending();
    const std::string summoned = summon ? "summon from=" + summon->fromName + " activity=" + summon->activityTitle : "";
    if (summoned != _summon && !summoned.empty()) say(summoned);
    _summon = summoned;
    std::vector<std::string> names;
    for (const PartyMemberView& m : party.members) names.push_back(m.name);
    std::sort(names.begin(), names.end());
    std::string members;
    for (const auto& n : names) members += (members.empty() ? "" : ",") + n;
    if (members != _members) say("party members=" + (members.empty() ? std::string("none") : members));
    _members = members;
    if (hero().experience != _xp) say("xp=" + std::to_string(_xp = hero().experience));
    const std::string banner = gameBannerState().message().value_or("");
    if (banner != _banner && !banner.empty()) say("banner " + banner);
    _banner = banner;
    std::string friends;
    for (const FriendRowModel& f : friendRows(friendsRepository().friends(), friendSocialService().social))
      friends += (friends.empty() ? "" : ",") + f.name + ":" + (f.online ? "1" : "0");
    if (friends != _friends) say("friends " + (friends.empty() ? std::string("none") : friends));
    _friends = friends;
    std::string asking;
    for (const FriendRequest& r : friendSocialService().social.incoming)
      if (r.status == FriendRequestStatus::pending) asking = r.fromDisplayName;
    if (asking != _friendAsking && !asking.empty()) say("friend request from=" + asking);
    _friendAsking = asking;
    const std::string teleporting = friendTeleportState().pending() ? friendTeleportState().pending()->requesterName : "";
    if (teleporting != _teleportAsking && !teleporting.empty()) say("teleport asked from=" + teleporting);
    _teleportAsking = teleporting;
    const PlayerTradeState& t = playerTradeState();
    auto side = [](int64_t gold, const std::vector<TradeOfferLine>& lines) {
      std::string out = std::to_string(gold) + ":";
      for (const TradeOfferLine& l : lines) out += l.itemInstanceId + "x" + std::to_string(l.quantity) + ";";
      return out;
    };
    const std::string trade = "trade open=" + std::string(t.isOpen() ? "1" : "0") +
                              " partner=" + t.partnerName.value_or("") + " own=" + side(t.ownGold, t.ownLines) +
                              " theirs=" + side(t.partnerGold, t.partnerLines) +
                              " confirmed=" + (t.ownConfirmed ? "1" : "0") +
                              " partnerConfirmed=" + (t.partnerConfirmed ? "1" : "0");
    if (trade != _trade) say(_trade = trade);
    const std::string asked = t.pendingInvite ? t.pendingInvite->fromName : "";
    if (asked != _tradeInvite && !asked.empty()) say("traded invite=" + asked);
    _tradeInvite = asked;
    std::string bag = "bag gold=" + std::to_string(hero().gold) + " items=";
    for (const ItemPtr& it : hero().inventory.items)
      if (it) bag += it->instanceId.value_or("?") + "x" + std::to_string(it->count()) + ",";
    if (bag != _bag) say(_bag = bag);
    std::string skills = "skills class=" + hero().hunterClassId.value_or("none") +
                         " rebirths=" + std::to_string(hero().rebirths) + " points=";
    std::string spent;
    for (const auto& [id, n] : SkillTreeRules::encode(hero().skillPoints))
      spent += (spent.empty() ? "" : ",") + id + ":" + std::to_string(n);
    skills += (spent.empty() ? "none" : spent) + " free=" +
              std::to_string(SkillTreeRules::availablePoints(
                  CharacterProgress::levelFromExperience(hero().experience), hero().skillPoints, hero().rebirths));
    if (skills != _skills) say(_skills = skills);
    const ItemPtr quiver = hero().equipment.at(Equipment::kAmmoSlot);
    const int64_t arrows = quiver ? quiver->count() : 0;
    if (arrows != _arrows) say("arrows=" + std::to_string(_arrows = arrows));
    auto held = [this](EQ slot) {
      const ItemPtr it = hero().equipment.at(int64_t(slot));
      return it ? std::to_string(it->classID()) : std::string("none");
    };
    const std::string hands = "hands left=" + held(EQ::leftHand) + " right=" + held(EQ::rightHand);
    if (hands != _hands) say(_hands = hands);
    reportDialogue();
    const OccultistOverlayStateManager& occultist = occultistOverlayStateManager();
    const std::string panel = std::string("occultist open=") + (occultist.isOpen() ? "1" : "0") +
                              " unbind=" + (occultist.unbind ? "1" : "0") + " title=" + occultist.title;
    if (panel != _occultist && (occultist.isOpen() || _occultist.rfind("occultist open=1", 0) == 0)) say(panel);
    _occultist = panel;
    const StashStateManager& stash = stashStateManager();
    const std::string chest = std::string("stash open=") + (stash.isOpen ? "1" : "0") +
                              " tile=" + std::to_string(stash.tileX.value_or(0)) + "," +
                              std::to_string(stash.tileY.value_or(0)) + " shown=" + (stash.snapshot ? "1" : "0") +
                              " error=" + stash.error.value_or("none");
    if (chest != _stash && (stash.isOpen || _stash.rfind("stash open=1", 0) == 0)) say(chest);
    _stash = chest;
    const bool card = arenaVictoryState().reward.has_value();
    if (card && !_arenaCard) say("arena card shown");
    _arenaCard = card;
    const std::optional<double> timer = dungeonTimerState().remainingSeconds;
    const std::string countdown =
        timer && *timer > 0 ? std::to_string(int64_t(std::ceil(*timer))) : std::string("none");
    if (countdown != _countdown) say("dungeon timer=" + (_countdown = countdown));
    std::string tasks;
    for (const codec::WireTime& t : hero().records.zezavuTaskStartTimes)
      tasks += (tasks.empty() ? "" : ",") + codec::formatWireTime(t);
    if (tasks.empty()) tasks = "none";
    if (tasks != _tasks) say("tasks started=" + (_tasks = tasks));
    for (const std::string& flag : hero().storyFlags.keys())
      if (hero().storyFlags.isTrue(flag) && _flagsSet.insert(flag).second) say("flag set=" + flag);
    const bool dead = playerDeath().dead();
    if (dead != _deathShown) say(std::string("death shown=") + (dead ? "1" : "0"));
    _deathShown = dead;
    const std::string at = "at floor=" + std::to_string(_session->solo->floorId()) + " tile=" + tileText(hero().position);
    if (at != _at && !hero().moving() && hero().moveQueue.isEmpty()) say(_at = at);
  }

  // The occultist panel's buttons send through its overlay's world door.
  void occultistAct(bool burn, int64_t rite) {
    OccultistOverlayStateManager& occultist = occultistOverlayStateManager();
    if (!occultist.isOpen() || occultist.unbind != burn) fail("the occultist's view for that is not open");
    if (!occultist.submit) fail("the occultist has no way to the world");
    for (const ItemPtr& it : hero().inventory.items) {
      if (!it || !it->craft() || !it->instanceId) continue;
      const std::vector<int64_t>& rites = it->craft()->passives;
      const bool carries = std::find(rites.begin(), rites.end(), rite) != rites.end();
      if (carries != burn) continue;
      if (burn) {
        auto out = std::make_shared<RiteUnbindIntent>();
        out->actorId = "local";
        out->itemInstanceId = *it->instanceId;
        out->recipeItemId = rite;
        occultist.submit(out);
      } else {
        const std::vector<int64_t> looks = ForgeCrafting::uniqueLooksFor(it->classId, *it->craft());
        auto out = std::make_shared<ForgeInfuseIntent>();
        out->actorId = "local";
        out->itemInstanceId = *it->instanceId;
        out->recipeItemId = rite;
        out->uniqueTemplateClassId = looks.empty() ? 0 : looks.front();
        occultist.submit(out);
      }
      frames(2);
      return;
    }
    fail(std::string("no crafted piece of the bag ") + (burn ? "carries" : "lacks") + " that rite");
  }

  void reportDialogue() {
    const DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
    std::string line;
    if (talk.isOpen() && talk.npcId() && talk.node()) {
      line = "dialogue npc=" + *talk.npcId() + " node=" + talk.node()->id + " answers=";
      for (const DialogueChoice& a : talk.choices()) line += a.id + ",";
    }
    if (line != _dialogue && !line.empty()) say(line);
    _dialogue = line;
  }

  void leave() {
    auto done = simSession().disconnect();
    waitFor([&] { return done.isReady(); }, "the logout never ended", 30);
    say("left");
    _done = true;
  }

  // What shows through the holes of the floor on view, as the ghost layer
  // counts what it drew over a frame of the screen.
  void reportGhosts() {
    engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
    engine::gfx::Canvas canvas(image);
    _session->game->renderTree(canvas);
    auto* layer = dynamic_cast<LowerFloorGhostLayer*>(_session->solo->creatureManager()->ghostLayer);
    say("ghosts drawn=" + std::to_string(layer ? layer->paintGhosts(canvas, 1, true, std::nullopt) : -1));
  }

  void reportProxies() {
    NetPresenceLayer* layer = _session->solo->netPresence();
    if (!layer) return;
    std::map<std::string, std::string> now;
    static const std::vector<int64_t> none;
    const GameMap* map = _session->solo->gameMap();
    const std::vector<int64_t>& below = map ? map->lowerFloorIds() : none;
    for (NetPlayerProxy* proxy : layer->proxies()) {
      // A player on a floor seen through this one's holes.
      if (proxy->hasPose() && !proxy->onLocalFloor &&
          std::find(below.begin(), below.end(), proxy->floorId) != below.end()) {
        now[proxy->peerId] = "below actor=" + proxy->peerId + " floor=" + std::to_string(proxy->floorId) +
                             " tile=" + tileText(proxy->position);
        continue;
      }
      if (!proxy->hasPose() || !proxy->onLocalFloor) continue;
      now[proxy->peerId] = "proxy actor=" + proxy->peerId + " name=" + proxy->name +
                           " level=" + std::to_string(proxy->level) + " sprite=" + std::to_string(proxy->spriteId) + " hair=" +
                           (proxy->appearance.hairColor ? std::to_string(*proxy->appearance.hairColor) : "none") +
                           " floor=" + std::to_string(proxy->floorId) + " tile=" + tileText(proxy->position);
    }
    for (const auto& [id, text] : now)
      if (_shown[id] != text) say(text);
    for (const auto& [id, text] : _shown)
      if (!text.empty() && !now.count(id)) say("gone actor=" + id);
    _shown.clear();
    for (auto& [id, text] : now) _shown[id] = text;
  }

  // The reconnect overlay's own rule and lines, fed as the game screen
  // feeds them, so what is said here is what the window shows.
  void reportConnection() {
    auto& s = simSession();
    const ConnectionLostFeed f = connectionLostFeed({playingOnline(), s.wanted, s.recovering, s.fatal});
    _notice.update(f.fatal, gameBootState().active(), f.reconnecting);
    std::string overlay = "hidden";
    if (_notice.visible()) {
      overlay.clear();
      for (const auto& line : connectionLostLines(f.fatal, s.message, s.reconnectAttempt,
                                                  SimSession::kReconnectAttemptLimit))
        overlay += (overlay.empty() ? "" : "|") + line;
    }
    if (overlay != _overlay) {
      // The attempt line changes while it shows; only its coming and going
      // and the first lines matter to a reader.
      if (overlay == "hidden" || _overlay == "hidden") say("overlay " + overlay);
      _overlay = overlay;
    }
    if (s.recovering) _recovered = false;
    if (!s.recovering && !_recovered && s.isConnected()) {
      _recovered = true;
      if (s.welcomeCount > 1) {
        say("rejoined welcome=" + std::to_string(s.welcomeCount));
        // Every player standing now is said again, kept through the drop or not.
        _shown.clear();
      }
    }
  }

  std::string _origin;
  std::string _characterId, _token;
  std::optional<std::string> _sheet, _land;
  engine::MemorySecureStorage _keyring;
  std::unique_ptr<HotbarLocalStore> _hotbars;
  std::unique_ptr<SaveRepository> _repository;
  std::unique_ptr<ServerPlaySession> _marker;
  std::unique_ptr<SaveSession> _saveSession;
  engine::VirtualExecutor _ex;
  std::unique_ptr<engine::Preferences> _prefs;
  std::unique_ptr<GameUiSettings> _settings;
  std::unique_ptr<SoloGameSession> _session;
  std::unique_ptr<GameControlsMount> _controls;
  engine::ui::FocusNode _gameFocus{"game-focus"};
  std::shared_ptr<engine::ui::UiRoot> _hud;
  double _hudDt = 0;  // seconds since the HUD's last frame
  size_t _chatSeen = 0;
  std::string _tabs, _invite, _summon, _members;
  std::string _banner, _trade, _tradeInvite, _bag;
  std::string _friends = "-", _friendAsking, _teleportAsking;
  int64_t _arrows = -1;
  std::string _hands;
  std::string _at;
  std::string _countdown = "none", _tasks = "none";
  std::set<std::string> _flagsSet;
  bool _arenaCard = false;
  std::string _dialogue, _occultist, _stash;
  bool _deathShown = false;
  int64_t _xp = -1;
  std::map<std::string, std::string> _shown;
  std::string _vitals, _mana;
  bool _potionCooling = false;
  bool _leaping = false;
  bool _sound = false;
  std::map<std::string, int64_t> _soundsStarted;
  size_t _bannersSeen = 0;
  std::optional<std::string> _gameBanner;
  std::map<std::string, std::string> _counterparts;
  std::map<std::string, std::string> _bars;
  std::map<std::string, std::string> _dashes;
  std::map<std::string, std::string> _strides;
  std::string _skills;
  std::string _following = "peer=none";
  std::set<std::string> _relaying;
  struct Watched {
    std::string line;
    std::set<uint64_t> numbers;
    bool seen = false, killed = false;
    int framesDead = 0;
  };
  std::map<int64_t, Watched> _monsters;
  ConnectionLostNotice _notice;
  std::string _overlay = "hidden";
  bool _recovered = true;
  bool _done = false;
  Clock::time_point _lastFrame = Clock::now();
  double _gameSeconds = 0;  // the game's clock: the sum of the frames' steps
};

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
