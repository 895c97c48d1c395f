#pragma once
// The world of solo play: the managers of MyWorld built in their load order
// over the in-process simulation (the bridge and its solo host), and the
// services the world's frame, taps and floor travel reach them through.
//
// Built so far: the map and its floor pool, the world manager, the y-sorted
// stage with the creature manager and the overlay, the monster HP underlay
// and the creature HUD, the hero (the player Character, seen by the bridge
// through its CharacterBridgePort) with its loot bat, the bridge, the stairs and stones of TravelFixtures, the floor's
// simulation through ClientFloorSim and the floor loot kept across floor
// changes. The lighting, ambient and screen layers are not built yet: their
// places in the draw order are kept free.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "components/game/ambient/ambient_critters_layer.h"
#include "components/game/ambient/foot_fx_layer.h"
#include "components/game/ambient/hallowmere_fog_layer.h"
#include "components/game/ambient/hallowmere_layer.h"
#include "components/game/ambient/ward_glyph_layer.h"
#include "components/game/ambient/night_wisps.h"
#include "components/game/items/shop_purchase_correlator.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/map/map_layer.h"
#include "components/game/sfx/cave/cave_fog.h"
#include "components/game/sfx/cave/cave_light.h"
#include "components/game/sfx/daylight/daylight_layers.h"
#include "components/game/sfx/heat/heat_haze.h"
#include "components/game/sfx/screen/impact_feedback.h"
#include "components/game/sfx/screen/screen_fx.h"
#include "components/game/player/status_overlays.h"
#include "components/game/sfx/sfx.h"
#include "core/rng.h"
#include "components/game/player/character.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_quests.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/sim/bridge_overrides.h"
#include "components/game/sim/net_instance_open.h"
#include "components/game/ambient/floor_atmosphere.h"
#include "components/game/world/floor_loot.h"
#include "components/game/world/floor_sim.h"
#include "components/game/world/instance_boss_exit.h"
#include "components/game/world/my_world.h"
#include "components/game/world/solo_world_watch.h"
#include "components/game/world/parked_monsters.h"
#include "components/game/world/travel_fixtures.h"
#include "components/game/world/world_boot.h"
#include "components/game/scheduler/world_states.h"
#include "components/game/world/world_story_content.h"
#include "platform/ui/notifier.h"
#include "save/save_session.h"
#include "core/cached_floor_map.h"
#include "sim/monsters/saved_monster.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/loot_filter_config.h"

namespace engine {
class Executor;
}

namespace vorthune {

class TileSet;
struct DungeonInstance;
struct ActorHealedEvent;
struct ItemSalvagedEvent;
class GameMap;
class MapScene;
class WorldManager;
class AutoHuntController;
class FloorView;
class FloorWorld;
class CreatureManager;
class CreatureWorld;
class NpcTalkWalker;
class MapObstaclesLayer;
class MapOverlayLayer;
class LowerFloorGhostLayer;
class LowerFloorWorld;
struct LowerFloorVisualStyle;
class StageActors;
class WildSpawnWorld;
class TradeWorld;
class NpcCardWorld;
class YSortedStage;
class FloorRuntimePool;
class FloorRuntimeHost;
class PathFinder;
class GameWorldSimBridge;
class WorldManagerGroundItems;
class MonsterHudUnderlay;
class Monster;
struct CreatureData;
class CreatureHudOverlay;
class CreatureHudWorld;
class BossChestWorld;
class LootBat;
class WildMonsterSpawner;
class SaveSession;
class AccountInUse;
struct CharacterSave;
class CharacterSavePort;
class CombatFxLayer;
class FxComponent;
class PlayerCorpseLayer;
class GameBootState;
class ClientRuntime;
class NpcPresentationProxy;
struct NpcServiceCardContent;
class NetWorldSync;
struct NetWorldSyncPorts;
class NetPresenceLayer;

// Where the world's content comes from: the bundle (`BundleSources`) in
// every way the game runs; a test may stand in for a loader. Each loader
// may fail; the load step passes the failure on.
class SoloWorldSources {
 public:
  virtual ~SoloWorldSources() = default;
  // The catalogues: items, floors, creatures, quests, checked together.
  virtual engine::Future<void> loadFloors() = 0;
  virtual engine::Future<void> loadSprites() = 0;
  virtual engine::Future<std::shared_ptr<TileSet>> loadTileSet() = 0;
  // The text of a zone file (none when missing), read when a floor spawns.
  virtual std::optional<std::string> zoneText(const std::string& path) const = 0;
};

class BundleSources : public SoloWorldSources {
 public:
  engine::Future<void> loadFloors() override;
  engine::Future<void> loadSprites() override;
  engine::Future<std::shared_ptr<TileSet>> loadTileSet() override;
  std::optional<std::string> zoneText(const std::string& path) const override;
};

struct SoloWorldOptions {
  std::optional<WorldSaveStart> save;
  // The save session of the character in play: its save places and makes
  // the hero at load, and every autosave, floor change and leave writes the
  // hero back through it. None: a nameless hero whose saves are only counted.
  SaveSession* saveSession = nullptr;
  // The hero's look (the chosen character's); none draws the default look.
  std::optional<CharacterPieceAppearance> look;
  uint64_t seed = 1;
  // Never null.
  std::shared_ptr<SoloWorldSources> sources = std::make_shared<BundleSources>();
  // The quests and NPCs; none given answers none.
  std::shared_ptr<WorldStoryContent> story;
  // The boot screen the load step moves through its stages; none shows nothing.
  GameBootState* boot = nullptr;
  // Hears the world's lines and intents; none writes the lines to stderr.
  SoloWorldWatch* watch = nullptr;
  // Answers the account client in use now (its coin wallet, gamble ledger
  // and the admin's grant reach the bridge through it); none plays signed out.
  AccountInUse* account = nullptr;
  // The in-world hour (0..24) that lights the floors: night, daylight, fog.
  // None reads the shared world clock, as the game does; tests pin it.
  std::function<double()> worldHour;
};

// The look of a drunk item on the hero: "potion_hp" for anything that heals
// hit points (mana too or not), "potion_mana" for mana alone; none for an
// unknown item.
std::optional<std::string> soloDrinkFollowKind(int64_t itemClassId);

class SoloWorld final : public MyWorldServices, public FloorTravelWorld {
 public:
  explicit SoloWorld(SoloWorldOptions options);
  ~SoloWorld() override;

  // MyWorld's load step.
  engine::Future<void> loadWorld(MyWorld& world) override;
  void unloadWorld(MyWorld& world) override;

  // ---- MyWorldServices
  void followCharacter(GameCamera& camera) override;
  void prepareMap(const Rect& visibleWorld, double zoom) override;
  void updateSpawner(double dt) override;
  // The viewed floor's parked monsters come back once the simulation holds
  // them alive; those it forgot go (one other floor is swept a frame).
  void updateParkedMonsters(double dt) override;
  void tickOffViewFloors() override;
  void syncNight(int64_t floorId) override;
  // The surface daylight, water effects and heat haze of the floor on view,
  // to the map.
  void pushDaylight() override;
  // Lightning over mainland rain, with its thunder.
  void updateStorm(double dt) override;
  void persistSave() override;
  // Once a second: the entrance pads of the floor on view take their
  // cooldown look when a class's reopen cooldown began or ran out.
  void refreshCooldownEntryVisuals(double dt) override;
  // Asks the replication hub's runtime: solo play until a world connects.
  bool isSimAuthority() const override;
  void tickBridge(double dt) override;
  void characterTap(Vector2 world) override;

  // ---- FloorTravelWorld
  // A world server (or a co-op host) was joined and not left: the hero's
  // travels are its to answer.
  bool simSessionConnectedOrBound() const override;
  // The options of a travel the simulation ordered: online it is not
  // reported back as the hero's own request.
  FloorTravel::Options simOrderedTravel() const {
    FloorTravel::Options o;
    o.publishSimTravel = !simSessionConnectedOrBound();
    return o;
  }
  void publishSimTravel(int64_t floorId, int64_t x, int64_t y) override;
  const MapLayer* obstaclesLayer() const override;
  void placeCharacterAt(int64_t x, int64_t y) override;
  void beginTravelVeil(const std::string& floorName) override;
  void endTravelVeil() override;
  bool isMaterialized(const DungeonFloor& floor) const override;
  void leaveFloor(int64_t previousFloorId) override;
  engine::Future<void> loadFloor(const DungeonFloor& floor) override;
  void enteredFloor(int64_t floorId, TileXY landing) override;
  engine::Future<void> presentFloor(const DungeonFloor& floor, TileXY landing) override;
  engine::Future<void> ensureFloorSim(int64_t floorId) override;
  void reattachMonstersAfterTravel() override;
  int64_t nowMicros() const override;
  engine::Future<void> delayMicros(int64_t micros) override;
  void logLine(const std::string& line) override;
  bool shouldCompleteDungeonRun(int64_t previousFloorId) const override;
  engine::Future<void> finishDungeonExit() override;

  // The in-game screen hands its boot overlay before the world loads.
  void setBootProgress(GameBootState* boot) { _options.boot = boot; }
  // The player's loot filter: pickups and the pet read it from the world's
  // actor, so it goes there as an intent (kept and sent once the world is
  // built when it comes earlier).
  void setLootFilter(const LootFilterConfig& filter);
  // The city NPCs standing on the floor on view, in mounting order.
  const std::vector<std::string>& shownCityNpcs() const { return _shownCityNpcs; }
  // The proxy standing for a shown NPC, none for another.
  NpcPresentationProxy* cityNpcProxy(const std::string& npcId) const {
    auto it = _cityNpcProxies.find(npcId);
    return it == _cityNpcProxies.end() ? nullptr : it->second.get();
  }

  // ---- what the page, the tests and the benchmark read
  bool bootstrapped() const { return _bootstrapped; }
  int64_t floorId() const;
  // The hour of the world clock port, and the night it makes (0..1).
  double worldHour() const;
  double nightFactor() const;
  // The rain land of a surface floor on view (none elsewhere), and whether
  // its rain shows: the weather lighting option on and the land raining.
  std::optional<std::string> rainLand() const;
  bool rainShownHere() const;
  Character* hero() const { return _hero.get(); }
  GameMap* gameMap() const { return _map.get(); }
  YSortedStage* stage() const { return _stage.get(); }
  FloorRuntimePool* floorPool() const { return _pool.get(); }
  // Ground items parked for a floor that is not on view (the world's and the projection's).
  size_t parkedLootCount(int64_t floorId) const;
  WorldManager* worldManager() const { return _worldManager.get(); }
  CreatureManager* creatureManager() const { return _creatures.get(); }
  CombatFxLayer* combatFxLayer() const { return _combatFx.get(); }
  // The world's post-process, installed on the camera (none before the load).
  ScreenFx* screenFx() const { return _screenFx.get(); }
  const StormLightning& storm() const { return _storm; }
  CrowdControlVignetteOverlay* crowdControlOverlay() const { return _ccOverlay.get(); }
  GameWorldSimBridge* bridge() const { return _bridge.get(); }
  // The plates, bars and glyphs over the creatures (none before the load).
  const CreatureHudOverlay* creatureHud() const { return _hud.get(); }
  TravelFixtures* fixtures() const { return _fixtures.get(); }
  ClientFloorSim* floorSim() const { return _floorSim.get(); }
  WildMonsterSpawner* spawner() const { return _spawner.get(); }
  ParkedMonsters* parkedMonsters() const { return _parked.get(); }
  PlayerCorpseLayer* corpseLayer() const { return _corpses.get(); }
  const FloorKind& floorKind() const { return _floorKind; }
  Sfx* sfx() const { return _sfx.get(); }
  // The current map's sea-floor pockets in world pixels (the murk's places
  // on a dry floor).
  std::vector<engine::gfx::Rect> underwaterMurkRegions() const;
  EnhancedLightingLayer* enhancedLighting() const { return _lighting.get(); }
  // Which methods of the bridge's interfaces this world's answers override
  // (the wiring check walks them as ports): the panels' answers
  // (game_composition_bridge_ui.cpp) and the world's HUD.
  static const BridgeUiOverrides kUiOverridden;
  static const BridgeHudOverrides kHudOverridden;
  std::optional<double> nextDrawStep() const override;
  CaveFogLayer* caveFog() const { return _caveFog.get(); }
  CaveLightLayer* caveLight() const { return _caveLight.get(); }
  DaylightLayer* daylight() const { return _daylight.get(); }
  DaylightGroundLayer* daylightGround() const { return _daylightGround.get(); }
  AmbientCrittersLayer* critters() const { return _critters.get(); }
  NightWispsLayer* nightWisps() const { return _wisps.get(); }
  FootFxLayer* footFx() const { return _footFx.get(); }
  HallowmereFogLayer* hallowmereFog() const { return _hallowFog.get(); }
  HallowmereLayer* hallowmereHaunts() const { return _haunts.get(); }
  WardGlyphLayer* wardGlyphs() const { return _wardGlyphs.get(); }
  bool veiled() const { return _veiled; }
  int64_t saves() const { return _saves; }
  // The save session of the character in play, or none.
  SaveSession* saveSession() const { return _options.saveSession; }
  // Who hears the world from now, in place of the one it was made with.
  SoloWorldWatch* watch() const { return _options.watch; }
  void watchWith(SoloWorldWatch* watch) { _options.watch = watch; }
  const std::vector<std::string>& banners() const { return _banners; }
  // A word for the player from the world or the hero ("Out of arrows"): on
  // the screen's banner, which also writes it into the chat log.
  void showBanner(const std::string& text, double seconds = 3);
  const std::vector<std::string>& chatLines() const { return _chat; }
  const WorldStartCharacter& startCharacter() const { return _start; }
  // The monster world a save keeps: the living wild monsters of every floor
  // the creature manager holds and the floors already populated.
  SavedMonsterWorld captureMonsterWorld() const;
  // Brings a saved monster world back before the first floor is populated;
  // floors it captured are topped up, never filled afresh.
  void restoreMonsterWorld(const SavedMonsterWorld& saved);
  const std::set<int64_t>& restoredMonsterFloors() const { return _restoredMonsterFloors; }
  // The last save's failure text (none after a save that went through); the
  // HUD listens to it to say that progress is not stored yet.
  const std::optional<std::string>& lastSaveError() const { return _saveFailure.value(); }
  engine::ui::ValueNotifier<std::optional<std::string>>& saveFailure() { return _saveFailure; }
  CharacterSpells* spells() const { return _spells.get(); }
  EffectSpellFx* spellFx() const { return _spellFx.get(); }
  // The spell of each action-bar slot (keys 1 to 0); the in-game screen's
  // bar fills it, an empty slot casts nothing.
  std::array<std::optional<int64_t>, 10> actionBar{};
  // Enters a dungeon of the class through the entrance the hero stands on:
  // the floors are built here and in the simulation from one seed, and the
  // hero travels to the first one (the deepest with `toBoss`). A scroll
  // read on a static floor leaves the portal at the hero's tile
  // (`leavePortalAtPlayer`). True when the hero went in.
  // `scrollItemClassId`: the dungeon scroll read, which the world spends in
  // place of the portal's gold.
  engine::Future<bool> enterDungeonInstance(std::string classId, bool leavePortalAtPlayer = false, bool toBoss = false,
                                            std::optional<int64_t> scrollItemClassId = {});
  // Whether a dungeon scroll of the class may be read now (a refused entry
  // level shows its banner), and the reading itself.
  bool canOpenInstanceFromScroll(const std::string& classId);
  engine::Future<bool> openInstanceFromScroll(const std::string& classId, bool toBoss, int64_t scrollItemClassId);
  // An instance record from a world server, the save's or an accepted
  // summon's: the copy here is matched to it (the portal moves, capacity is
  // stored) or built again from it. A record this client cannot apply is
  // logged and dropped.
  engine::Future<void> applyInstanceOpen(NetInstanceOpen record);
  // An accepted party summon: the host's instance opens here from its
  // record, then the hero warps to the tile the world placed it on.
  engine::Future<void> applyActivitySummonAccepted(NetInstanceOpen record, int64_t floorId, int64_t x, int64_t y);
  // The quest board's dungeon entrance: the class opens at the city's ritual
  // site for its gold cost, and with `teleportPlayer` the hero goes in. The
  // answer is the text the board shows (a refusal, or where the portal is).
  engine::Future<std::string> openDungeonActivity(const std::string& classId, int64_t goldCost, int64_t levelCount,
                                                  bool teleportPlayer);
  // The map chest at the tile opens as a giving chest: what the simulation
  // says it holds, each item asked for as a pickup. False when there is no
  // chest there or the hero stands out of reach.
  bool openChestAt(int64_t tileX, int64_t tileY);
  // The save's record of the current instance; none without one.
  std::optional<boost::json::object> activeInstanceRecord() const;
  // The one door for every intent of this world's client objects (none
  // before the bridge is built); the world manager carries it too.
  const ClientRuntime* runtime() const { return _runtime.get(); }
  // The replication hub and the other players' layer (none before the bridge).
  NetWorldSync* netWorldSync() const { return _netSync.get(); }
  NetPresenceLayer* netPresence() const { return _presence.get(); }
  bool remotePlayerAt(Vector2 world) override;
  // A tap on a speech bubble opens a cut-off one or dismisses it.
  bool tapChatBubble(Vector2 world) override;
  void remotePlayerTapUp() override;
  void remotePlayerTapCancel() override;
  bool remotePlayerLongPress(Vector2 world) override;
  // The hunt the in-game controls run (none without them): the world's
  // answer to a hand-over of the hunt to it (none: it started the offline
  // hunt, else why not) ends the hunt's wait.
  AutoHuntController* autoHunt = nullptr;
  // The client states of this world (bag, overlays, hotbar, HUD hooks):
  // the accessors answer from them while this is the newest world.
  WorldStates& states() { return _states.states(); }

  // The world's answers to the simulation bridge (solo_world_bridge_ui.h);
  // the composition extends them with the panels' (`solo_panels::bridgeUi`).
  class SoloUi;

 private:
  class Ports;
  // The world as its travel fixtures see it (solo_world_travel.cpp).
  class TravelSite;
  // The world as its replication hub sees it (solo_world_replication.cpp).
  class ReplicaSite;
  // The world as its enhanced lighting reads it (solo_world_ambience.cpp).
  class LitSoloWorld;
  // The world as its ambient layers read it (solo_world_ambience.cpp).
  class AmbientSoloScene;
  // The world as its floor preparation sees it (solo_world_floors.cpp).
  class FloorSimSite;
  // The world as the other players' figures see it (solo_world_replication.cpp).
  class PresenceSite;
  // The world as its hero sees it (solo_world_hero.cpp).
  class HeroSite;
  // The floor on view and those below it, one answer for every site below
  // (solo_world_managers.cpp).
  class FloorViewSite;
  // The world as its creature manager sees it (solo_world_creatures.cpp).
  class CreatureSite;
  std::shared_ptr<CreatureWorld> creatureSite();
  // The world as its world manager sees it (solo_world_managers.cpp).
  class MapSite;
  // The world as its stage draws it (solo_world_managers.cpp).
  class StageSite;
  // The world as its map draws it (solo_world_managers.cpp).
  class MapSceneSite;
  // The world as its floor pool reaches it (solo_world_managers.cpp).
  class PoolSite;
  // Which bat fetches for a bat-fetch event (solo_world_managers.cpp).
  struct BatRoute;
  // The world as its plates and glyphs read it (solo_world_managers.cpp).
  class HudSite;
  // The screen as the hero's spells touch it (solo_world_managers.cpp).
  class SpellScreen;
  // The world as its lower floors' ghost layer sees it (solo_world_floors.cpp).
  class GhostSite;
  // The world as its boss exit sees it (solo_world_instances.cpp).
  class BossExitSite;
  // The world as its wild spawner reads it (solo_world_floors.cpp).
  class SpawnSite;
  // The world as its trade panels see it (game_composition_npc_services.cpp).
  class TradeSite;
  // The world as its conversations see it (game_composition_npc_services.cpp).
  class DialogueSite;
  // The world as its quest board sees it (game_composition_npc_services.cpp).
  class QuestBoardSite;
  // The world as its NPC card sees it (game_composition_npc_services.cpp).
  class CardSite;
  // The simulation as the parked monsters ask it (solo_world_floors.cpp).
  class ParkSite;
  // The world as its boss chests' mark reads it (solo_world_screen.cpp).
  class BossChestSite;
  // The view the lighting compositor darkens (solo_world_managers.cpp).
  class SfxViewSite;
  // A monster creature of the catalogue row on a floor's tile, at a world
  // position and with its vitals (none without a world manager).
  std::shared_ptr<Monster> monsterAt(const CreatureData& data, int64_t floorId, int64_t tileX, int64_t tileY,
                                     double worldX, double worldY, int64_t hp, int64_t maxHp);
  engine::Future<void> loadStages(MyWorld& world, GameBootState* boot);
  engine::Future<void> buildManagers(MyWorld& world, const DungeonFloor& floor, GameBootState* boot);
  // The parts of buildManagers that wait on nothing.
  void buildCreaturesAndHero(const DungeonFloor& floor);
  void buildStage();
  void buildBridge();
  void wireWorldManagerToBridge();
  void syncCityNpcs();
  // Warms every floor's caches once the world plays; not awaited.
  engine::Future<void> preloadFloorsInBackground();
  // ---- the NPCs on view and their card (solo_world_npcs.cpp)
  void mountCityNpcs(const std::vector<CityNpcEntry>& npcs);
  // True when the tap fell on an NPC, which then walks the hero over and talks.
  bool tapCityNpc(Vector2 world);
  NpcServiceCardContent npcCardContent(const std::string& npcId) const;
  void wireNpcCard();
  // The shop panel buys and sells through the hero and the runtime.
  void wireShopPanel();
  void openShopOf(const std::string& npcId);
  // A salvage answer: one item of the panel's batch, or an unworthy
  // salvage that closes the overlay with the goblin's line.
  void salvageAnswered(const ItemSalvagedEvent& e);
  // The salvager says the unworthy line in a bubble and in the chat.
  void speakSalvageUnworthy(const std::string& npcId);
  // One line for each market answer to the local hero, for a driver of the
  // real window: counts and codes only.
  void logMarketAnswer(const SimEvent& e);
  void unwireNpcCard();
  void wireQuestBoard();
  void logDialogueNode();
  void openQuestBoard(const std::string& npcId, double cooldownSeconds, std::optional<std::string> pane);
  // The card of a handed-in quest, naming the NPC it was handed in to.
  void showQuestRewardCard(const QuestRewardEvent& e);
  void openNpcCard(const SimEvent& ev);
  void showNpcCard(const std::string& npcId);
  void wireDialogue();
  // The card's Buy and Sell: one purchase of a vendor's good through the
  // world, one sale of a bag row; each gives the line the card shows.
  std::string buyFromCard(const std::string& vendorId, int64_t itemId);
  std::string sellFromCard(int64_t slot);
  // Every shop answer of the local actor, now or later than its submit.
  void shopAnswered(const SimEvent& ev);
  CharacterPorts heroPorts();
  void wireHero();
  void heroFell(Creature& killer);
  void buildReplication(MyWorld& world);
  void buildPresence(MyWorld& world);
  // The other players on the new floor show, the others hide.
  void refreshRemotePlayersFloor();
  void wireFixtures();
  void wireFloorSim();
  void handSimTheFloor(const DungeonFloor& floor);
  void handSimTheAltars(int64_t floorId);
  engine::Future<void> syncStones(int64_t floorId);
  // The simulation's moments the animation effects show (solo_world_effects).
  void presentLocalEvents(const std::vector<SimEventPtr>& events);
  // The play lines a driver of the real window waits on.
  void logPlayMilestones(const std::vector<SimEventPtr>& events);
  void presentHeroHealed(const ActorHealedEvent& e);
  void presentTeleportBurst();
  // One of the hero's moments (a potion, a gem, the perseverance pulse, a
  // warp): played on the hero and handed to the relay of its spells.
  void presentHeroMoment(const std::string& kind);
  void applyFloorAtmosphere(const DungeonFloor& floor);
  // The floor's monster spawn nodes, clamped to it, for the critters' lairs.
  std::vector<AmbientSpawnNode> critterNodesOf(const DungeonFloor& floor) const;
  // ---- screen feedback (solo_world_screen.cpp)
  // The light, fog, daylight, wildlife and glyph layers, in draw order, and
  // the lanterns' gutters on the overlay (solo_world_ambience.cpp).
  engine::Future<void> buildAmbientLayers(MyWorld& world);
  // The floor's ambient life, over the lighting the layers above built.
  engine::Future<void> buildAmbientLife(MyWorld& world, std::shared_ptr<AmbientScene> scene);
  // The hero's walk into an NPC's talk range (solo_world_npcs.cpp).
  NpcTalkWalker* heroTalkWalker();
  void buildScreenFx(MyWorld& world);
  void applyScreenGrade(int64_t floorId, const GroundGlare& glare);
  void dropScreenFx();
  // The boss chests of the floor on view, opened by stepping on them.
  std::shared_ptr<engine::e2d::Component> makeBossChestMark();
  // The floors below the viewed one and their maps, for the map to draw
  // through the holes and the ghost layer to people.
  engine::Future<void> refreshLowerFloors(int64_t viewedFloorId);
  engine::Future<void> mountLowerFloorGhosts(MyWorld& world);
  LowerFloorVisualStyle lowerFloorStyleOf(int64_t lowerFloorId, int64_t depth) const;
  void bindSaveSession();
  void unbindSaveSession();
  // ---- dungeon instances (solo_world_instances.cpp)
  void installInstanceRegistries();
  void dropInstances();
  // Reopens the save's instance before the start floor is chosen; one that
  // cannot be reopened is dropped from the save with one log line.
  void restoreSavedInstance(CharacterSave& save);
  // The simulation's copy of the reopened instance, with no new monsters.
  void restoreSimInstance();
  void syncActiveInstanceSave();
  void logRestTile();
  void bindChestTaps();
  void disposeDungeonInstance(const std::optional<std::string>& instanceId);
  void dropParkedLoot(const std::vector<int64_t>& floorIds);
  // ---- the boss and the exit portal (solo_world_instances.cpp)
  void wireBossExit();
  // The revealed exit of the current instance on its deepest floor, leading
  // back to where the instance was entered.
  bool isDungeonExitStair(const DungeonStair& stair) const;
  // Through the exit: the simulation hears of the travel while its actor
  // still stands on the exit, so the run completes and its reward is given.
  engine::Future<void> leaveThroughDungeonExit(int64_t floorId, int64_t x, int64_t y, FloorTravel::Options options);
  void nudgeOffInstancePortal();
  // The dungeon scroll ports of the bag.
  void wireDungeonScrolls();
  // Opens the record's instance afresh: the floors of a copy it replaces go
  // first (`purgeRuntime`), and the city pads follow (`syncVisualPads`).
  engine::Future<void> openInstanceFromRecord(const NetInstanceOpen& record, bool purgeRuntime, bool syncVisualPads);
  // The city portal into the instance at the tile; the city's pads and
  // stones follow when the hero stands there and `syncVisualPads` is set.
  engine::Future<void> placeCityEntryPortal(const DungeonInstance& inst, TileXY portalTile, bool syncVisualPads);
  // What this client holds of an instance's floors: spawn marks and parked loot.
  void purgeInstanceFloors(const std::vector<int64_t>& floorIds);
  // The teleport burst, a floor change to the tile, the burst again.
  engine::Future<void> warpWithBurst(int64_t floorId, int64_t x, int64_t y);

  // First, so the managers below go before the states they reach.
  WorldStatesScope _states;
  std::unique_ptr<FloorView> _floorView;
  SoloWorldOptions _options;
  MyWorld* _world = nullptr;
  std::shared_ptr<TileSet> _tileSet;
  // Declared before the compositor that reads it.
  std::unique_ptr<SfxView> _sfxView;
  std::shared_ptr<Sfx> _sfx = std::make_shared<Sfx>();
  std::shared_ptr<EnhancedLightingLayer> _lighting;
  std::shared_ptr<CaveFogLayer> _caveFog;
  std::shared_ptr<CaveLightLayer> _caveLight;
  // Tile image luminance by gid for the ground glare, decoded once a world.
  GroundLuma _groundLuma;
  std::shared_ptr<DaylightLayer> _daylight;
  std::shared_ptr<DaylightGroundLayer> _daylightGround;
  std::shared_ptr<AmbientCrittersLayer> _critters;
  std::shared_ptr<NightWispsLayer> _wisps;
  std::shared_ptr<FootFxLayer> _footFx;
  std::shared_ptr<HallowmereFogLayer> _hallowFog;
  std::shared_ptr<HallowmereLayer> _haunts;
  std::shared_ptr<WardGlyphLayer> _wardGlyphs;
  std::unique_ptr<MapScene> _mapScene;
  std::shared_ptr<GameMap> _map;
  // Declared before the pool, which holds it.
  std::unique_ptr<FloorRuntimeHost> _poolSite;
  std::unique_ptr<FloorRuntimePool> _pool;
  std::shared_ptr<WorldManager> _worldManager;
  std::unique_ptr<FloorWorld> _mapSite;
  std::shared_ptr<PathFinder> _pathFinder;
  std::unique_ptr<BossChestWorld> _bossChestSite;
  std::shared_ptr<CreatureManager> _creatures;
  std::shared_ptr<MapObstaclesLayer> _obstacles;
  std::shared_ptr<MapOverlayLayer> _overlay;
  std::unique_ptr<StageActors> _stageSite;
  std::shared_ptr<YSortedStage> _stage;
  // What lives on the floors below, drawn through the viewed floor's holes.
  std::unique_ptr<LowerFloorWorld> _ghostSite;
  std::shared_ptr<LowerFloorGhostLayer> _ghosts;
  // The floors below the viewed one, nearest first, as the map holds them.
  std::vector<int64_t> _lowerFloorIds;
  std::unique_ptr<CreatureHudWorld> _hudSite;
  std::shared_ptr<MonsterHudUnderlay> _hpUnderlay;
  std::shared_ptr<CreatureHudOverlay> _hud;
  std::shared_ptr<CombatFxLayer> _combatFx;
  // The vortex pads with their labels, and the warp stones, of the floor on view.
  std::vector<std::shared_ptr<FxComponent>> _travelPads, _stonePads;
  // Declared before the hero, so that it outlives it.
  std::unique_ptr<CharacterWorld> _heroSite;
  std::shared_ptr<Character> _hero;
  std::unique_ptr<CharacterBridgePort> _heroBridge;
  std::unique_ptr<EffectSpellFx> _spellFx;
  std::unique_ptr<SpellUi> _spellScreen;
  std::unique_ptr<CharacterSpells> _spells;
  // The hero's quest road while no simulation runs (the board's fallback).
  CharacterQuests _heroQuests;
  std::shared_ptr<LootBat> _heroBat;
  FloorLootStore _loot;
  std::unique_ptr<WorldManagerGroundItems> _ground;
  std::unique_ptr<Ports> _ports;
  std::unique_ptr<GameWorldSimBridge> _bridge;
  std::shared_ptr<ClientRuntime> _runtime;
  std::optional<LootFilterConfig> _lootFilter;
  std::unique_ptr<NetWorldSync> _netSync;
  std::shared_ptr<NetPresenceLayer> _presence;
  // The proxy a press began on, until the press ends.
  std::weak_ptr<engine::e2d::Component> _pressedProxy;
  std::unique_ptr<TravelWorld> _travelSite;
  std::unique_ptr<TravelFixtures> _fixtures;
  std::unique_ptr<FloorSimWorld> _floorSimSite;
  std::unique_ptr<ClientFloorSim> _floorSim;
  std::unique_ptr<WildSpawnWorld> _spawnSite;
  std::unique_ptr<WildMonsterSpawner> _spawner;
  std::unique_ptr<ParkedMonsters::Sim> _parkSite;
  std::unique_ptr<ParkedMonsters> _parked;
  // Dead remote players lie here, beneath the living (none in solo play yet).
  std::shared_ptr<PlayerCorpseLayer> _corpses;
  std::unique_ptr<CharacterSavePort> _savePort;
  // The world as its save's captures see it (solo_world_saves.cpp).
  class SaveSite;
  std::unique_ptr<SaveCaptureWorld> _saveSite;
  std::set<int64_t> _restoredMonsterFloors;
  // The cached map's revision each floor's minimap was drawn from: an
  // instance floor's id comes back with a new map.
  std::map<int64_t, uint64_t> _minimapMaps;
  engine::ui::ValueNotifier<std::optional<std::string>> _saveFailure;
  std::optional<NetInstanceOpen> _restoredInstance;
  std::unique_ptr<InstanceBossExit::World> _bossExitSite;
  // Shared with the shop, salvage, occultist and market states while wired.
  std::shared_ptr<TradeWorld> _tradeSite;
  // Shared with the NPC card's state while wired.
  std::shared_ptr<NpcCardWorld> _cardSite;
  std::unique_ptr<InstanceBossExit> _bossExit;
  // Set while the exit's travel is handed to the simulation: an instance it
  // closes then is left, not fled from.
  bool _leavingThroughExit = false;
  bool _enteringInstance = false;
  double _cooldownEntryRefreshElapsed = 0;
  bool _instancesInstalled = false;
  Rng _spawnRandom{0x5017};
  WorldStartCharacter _start;
  FloorKind _floorKind;
  int64_t _saves = 0;
  // The last rest line's floor, tile, gold, bag count, experience and hit points.
  std::optional<std::array<int64_t, 7>> _lastRest;
  int64_t _marketRequestsSaved = 0;  // the market requests the last save followed
  bool _deathUnsaved = false;         // the hero died since the last world step
  bool _veiled = false;
  bool _bootstrapped = false;
  // Where the night's reign stands is asked after the world's first step.
  bool _reignStatusDue = false;
  std::vector<std::string> _shownCityNpcs;
  std::map<std::string, std::shared_ptr<NpcPresentationProxy>> _cityNpcProxies;
  // Quest id to the NPC whose board or card sent its hand-in; the reward
  // card names that NPC when the reward comes back.
  std::map<std::string, std::string> _handedInTo;
  std::vector<std::string> _banners, _chat;
  ShopPurchaseRequestCorrelator _shopRequests;
  std::string _lastShopAnswer;
  int64_t _shopRequestSeq = 0;
  // ---- screen feedback
  std::shared_ptr<ScreenFx> _screenFx;
  StormLightning _storm;
  // Only the first floor lighting after the world was made snaps its grade.
  bool _gradeSnap = true;
  std::shared_ptr<NightDashPerceptionOverlay> _nightDashOverlay;
  std::shared_ptr<DenyDeathClimateOverlay> _denyDeathOverlay;
  std::shared_ptr<CrowdControlVignetteOverlay> _ccOverlay;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
