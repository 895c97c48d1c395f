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
//   ask <npc id>            send that NPC's talk request as a tap in its talk
//                           range does, wherever the hero stands (a client
//                           that counts the hero in range where the world
//                           does not); an NPC without a figure here is asked
//                           all the same. What follows is left to the reports
//   answer <answer id>      give that answer of the dialogue shown
//   sail <captain id> <land id>  tap that captain, answer his greeting with
//                           the chart, and tap the land on it, as a player
//                           does; waits for the world's answer
//   portal <x> <y>          walk up to that stair or portal tile of this
//                           floor as "goto" does, tap it and wait to be
//                           taken to another floor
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
//   pace speed=<px/s>         the hero's own walking pace changed
//   reign told                the world first said where the night's reign stands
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
//   sailed land=<id> floor=<n> refused=<code|none>  the voyage's answer
//   crossed floor=<n> tile=<x>,<y>  the stair or portal took the hero there
//   dungeon timer=<whole seconds>|none  the HUD's dungeon countdown changed
//   tasks started=<time>,...|none  the hero's story-task start times changed
//   flag set=<story flag>   a story flag of the hero turned true (each once)
//   shot path=<png>
//   left
//   error <text>            (and the program ends with 1)
//
// The Player is spread by concern: net_play_drive.cpp boots and frames it,
// net_play_commands.cpp reads the commands, net_play_fight.cpp fights,
// aims, follows and loots, net_play_reports.cpp says what the screen shows.
#pragma once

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
#include "components/ui/night_reign/night_reign_client.h"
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
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/ship/ship_voyage_state.h"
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

void say(const std::string& line);
[[noreturn]] void fail(const std::string& text);
std::string tileText(Vector2 p);
// A line of standard input when one is complete, without waiting.
std::optional<std::string> pollLine(std::string& buffer);

class Player {
 public:
  Player(std::string origin, std::string characterId, std::string token, std::optional<std::string> sheet,
         std::optional<std::string> land)
      : _origin(std::move(origin)),
        _characterId(std::move(characterId)),
        _token(std::move(token)),
        _sheet(std::move(sheet)),
        _land(std::move(land)) {}

  int run();

 private:
  Character& hero() { return *_session->solo->hero(); }

  // What the character list does once the world let the character in.
  void startSaveSession();

  void connect();

  // The HUD the game screen stacks over the world, in a UI of its own,
  // mounted for a picture: its state (chat, party, prompts) lives outside it.
  void mountHud();

  // One frame of as much time as really passed (the world server runs on
  // the real clock, and so do the session's heartbeat and the pose rate).
  void frame();
  void frames(int n);
  // `seconds` of the game's own clock, not the wall's: a frame advances it
  // by at most a twentieth of a second, so on a loaded machine the wait
  // grows with the frames the game is given instead of running out first.
  void waitFor(const std::function<bool()>& done, const std::string& otherwise, int seconds = 120);

  void tapWorld(Vector2 world);
  // Whether an NPC's figure is drawn over that point of the world.
  bool npcFigureAt(Vector2 world);

  void command(const std::string& line);
  // Each group runs its own verbs and tells whether the verb was one of them.
  bool walkCommand(const std::string& verb, std::istringstream& in);
  bool fightCommand(const std::string& verb, std::istringstream& in, const std::string& line);
  bool socialCommand(const std::string& verb, std::istringstream& in, const std::string& line);
  bool storyCommand(const std::string& verb, std::istringstream& in, const std::string& line);

  void walk(int64_t dx, int64_t dy, int64_t tiles);
  void walkTo(int64_t toX, int64_t toY, bool tell = true);
  void walkLegsToward(int64_t x, int64_t y);

  // One HUD frame over the time since its last, at most a tenth of a
  // second: its timers run on the executor, the frame catches its tickers
  // and rebuilds up.
  void frameHud();

  // The frame as the window would show it, as a PNG.
  // `settle`: a few HUD frames first, so what just came up (a prompt) has
  // finished coming in; a hit's picture is taken at once.
  void shot(const std::string& png, bool settle = false);

  // The offense card as the HUD's right pane draws it, after the server's
  // sheet: its rows' texts, by row key.
  void reportOffense();

  // The monster a player would pick: near and weak, living, on this floor
  // (or the one of that id), once the floor's monsters have all come in.
  std::shared_ptr<NetMonsterProxy> choosePrey(int64_t only, const std::string& otherwise);

  // Two to four tiles from the chosen monster, standing, with it as the
  // hero's target: what a spell aimed at it needs (a leap from beside it
  // would land where the hero stands).
  void aim(int64_t only);

  // The hero's target and its life drain, as the game holds them now.
  void reportTargeting();

  // A tap on the other player's figure, as a player picks a foe (PvP on),
  // from where the hero stands: the hero's target is its counterpart.
  void targetPlayer(const std::string& actor);

  // The hero fights as a player makes it: it walks up to the nearest
  // monster proxy, which becomes its target, and attacks by itself.
  void hunt(const std::string& png = {}, int64_t only = 0);

  // Stand by another player's fight: twice a second, when more than three
  // tiles from its figure, walk back to two tiles short of it on this
  // side. Never beside it: a follower at its heels takes the tiles it needs
  // to reach its foe.
  void follow(const std::string& actor);

  NetPlayerProxy& proxyOf(const std::string& actor);

  // What a cast of the hero sends the others besides its intent.
  void cast(const std::string& actor);

  // The game's sound as the program starts it at a first click, with the
  // effects turned up, the music silent and the world's beds paused: what
  // the device plays then is what the world's events play.
  void soundOn();

  // Each sound of a hit, a pickup or a door the game started.
  void reportSounds();

  // To the nearest pile on the hero's floor, and Q as a player taps it
  // (the pickup of what lies around the hero), until the bag or the purse
  // changes.
  void loot();

  int64_t quiverCount();

  // A tap on the other player's figure picks its combat counterpart as the
  // target (PvP on); the hero then closes in and attacks by itself, and the
  // server's hits come back as the figure's hit points. A hunter's own shot
  // is told by its quiver, which the server empties as it pays each arrow:
  // another player's hit on the same figure is not this hero's.
  void strike(const std::string& actor, double seconds, bool toTheEnd = false);

  // Into the arena as the Arena Master's button sends the party, and the
  // nearest mirror bot's figure once the match has put the hero there.
  void arena(bool start);

  void reportVitals();

  void reportMonsters();

  // What the chat, the party and the hero's experience show now.
  void reportSocial();

  // The occultist panel's buttons send through its overlay's world door.
  void occultistAct(bool burn, int64_t rite);

  void reportDialogue();

  void leave();

  // What shows through the holes of the floor on view, as the ghost layer
  // counts what it drew over a frame of the screen.
  void reportGhosts();

  void reportProxies();

  // The reconnect overlay's own rule and lines, fed as the game screen
  // feeds them, so what is said here is what the window shows.
  void reportConnection();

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
  std::string _vitals, _mana, _pace;
  bool _reignTold = false;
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
