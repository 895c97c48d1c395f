/*
 * Runs the program's composition under a tester until a world is playing, then collects the port
 * records found in it. The constructor joins the services, runs the caller's way in, opens the
 * game screen and pumps frames; ready() tells whether that ended with a hero on the HUD. walk()
 * follows the session without checking it, so it may be called only once ready() holds. Much of
 * what it reads comes from free functions such as chatState() and not from this object.
 */
#pragma once
// A world of play composed as the program composes it: the catalogues, the
// shell's services and the account session as `main` joins them, the way in
// (a new solo character, or a character let into a world server), then the
// game screen opened over it as the character list opens it.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "audio/audio_boot.h"
#include "components/game/ground_loot/ground_loot_layer.h"
#include "components/game/items/container_transfer_state.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/player/character_quests.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/sfx/sfx.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/floor_sim.h"
#include "components/game/world/my_game.h"
#include "components/game/world/my_world.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/world/solo_world_panels.h"
#include "components/game/world/solo_world.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/ui/account_service_session.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/character/skill_tree_state.h"
#include "components/ui/doll_tutorial/doll_tutorial_state.h"
#include "components/ui/exchange/exchange_state.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/travel/warp_points.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/ingame/coop_social_card.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/social_intent_ports.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/travel/altar_overlays.h"
#include "web_update/store_update.h"
#include "components/ui/social/friend_social_service.h"
#include "net/client/presence_service.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/game_composition.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/hud_chat_port.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/shell_services.h"
#include "net/client/coop_room_link.h"
#include "net/client/coop_session.h"
#include "net/client/relay_client.h"
#include "net/account/account_session.h"
#include "net/client/sim_session.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "save/character_save.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "save/server_character_mapper.h"
#include "save/server_character_summary.h"
#include "wiring/described_ports.h"
#include "wiring/wiring_check.h"

namespace wiring {

// The wrapped makeSession keeps this object's address, so a composition must stay where it was
// built for as long as the screen can still make a session.
class WorldComposition {
 public:
  // `enter` is the way in: it starts the save session as the character list
  // does for that way and gives the save the world plays.
  using Entry =
      std::function<std::shared_ptr<vorthune::CharacterSave>(WorldComposition&, vorthune::WorldEntryServices&)>;

  // Returns even when the world did not come up: a failed load or a loop that runs out throws
  // nothing here, so a caller has to ask ready() before using `session`.
  explicit WorldComposition(const Entry& enter) {
    using namespace vorthune;
    composeCatalogues();
    GameAudio::install();
    // Made before the two steps that take it: the account session is composed from these services,
    // and the mounted scope hands them to the tree.
    services = composeShellServices();
    composeAccountSession(services);
    t.mount(engine::ui::make<ShellServicesScope>(
        services, engine::ui::theme(MyAppTheme::data(), engine::ui::make<engine::ui::Navigator>(
                                                            [](engine::ui::BuildContext&) {
                                                              // A bare page in the place of the character list.
                                                              // Its key is how the openGameScreen call below finds
                                                              // a spot under the navigator to open from.
                                                              return engine::ui::keyed("entry-page",
                                                                                       engine::ui::text("entry"));
                                                            }))));
    WorldEntryServices& entry = *services->worldEntry;
    // The tree is mounted by now, so `enter` may call await(), which pumps it.
    auto save = enter(*this, entry);
    GameScreenOptions options = composeWorldScreen(save, entry.saveSession);
    // Only watched: the session is the one the composition makes.
    options.makeSession = [this, made = options.makeSession] {
      // The lambda holds a copy of the first maker, taken before the assignment replaces it. The
      // owner goes back to the caller and `session` keeps a bare pointer, valid only while that
      // owner keeps the session alive.
      auto s = made();
      session = s.get();
      return s;
    };
    openGameScreen(t.find(engine::testing::find::byKey("entry-page")), std::move(options));
    // Maps are parsed on the background worker: give it real time.
    for (int i = 0; i < 6000 && !ready() && !loadFailed(); ++i) {
      // A turn is 16 ms of the tester's time and at least 5 ms of real time, so 6000 turns give
      // the load 96 s of the one and 30 s or more of the other.
      t.pump(engine::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more frame, so the screen can build on what the last turn changed before a caller looks
    // at it.
    t.pump(engine::milliseconds(16));
  }
  ~WorldComposition() {
    // The game screen is replaced by an empty box and the executor's remaining work is run while
    // `services` is still held here; giving the services away first would turn that order round.
    t.mount(engine::ui::sizedBox(1, 1));
    t.executor().runUntilIdle();
    // The program keeps its shell's services for its whole run (the device's
    // entry services are never freed); so does this process.
    static auto* kept = new std::vector<std::shared_ptr<vorthune::ShellServices>>();
    // The vector is reached through a pointer that is never deleted, so no static destructor frees
    // the services at exit. Each composition of the process adds its own.
    kept->push_back(std::move(services));
  }

  // The save a server character plays from once its world welcomed it, as
  // the character list starts it.
  std::shared_ptr<vorthune::CharacterSave> playServerCharacter(vorthune::WorldEntryServices& entry,
                                                               const vorthune::ServerCharacterSummary& summary) {
    auto save = std::make_shared<vorthune::CharacterSave>(
        vorthune::characterSaveFromServer(summary, vorthune::codec::WireTime{0}));
    // The save session must have its save before the hotbar is loaded into it, and the load is
    // awaited so that the caller gets a save whose hotbar step has ended.
    entry.serverPlay->begin(summary.id);
    entry.saveSession->startRemote(save);
    await(entry.saveSession->loadLocalHotbar());
    return save;
  }

  template <class T>
  T await(engine::Future<T> f) {
    // Pumps while it waits, because work that runs on the tester's own executor would not move on
    // if this thread just blocked. It gives up after 6000 turns: 30 s of the tester's time, and at
    // least 12 s of sleep.
    for (int i = 0; i < 6000 && !f.isReady(); ++i) {
      t.pump(engine::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!f.isReady()) throw std::runtime_error("a composition step never ended");
    if constexpr (std::is_void_v<T>) f.get();
    else return f.get();
  }
  // Runs the program until `done` holds, at most about 30 s of real time.
  bool until(const std::function<bool()>& done) {
    // `done` is asked before each turn and once more after the loop, up to 6001 times, so it
    // should be cheap and change nothing. If it holds at once, no frame is pumped.
    for (int i = 0; i < 6000 && !done(); ++i) {
      t.pump(engine::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // False while there is no session or no world yet, so the constructor's loop goes on waiting;
  // only a reported load error ends it early.
  bool loadFailed() const { return session && session->world && session->world->loadError(); }
  // The equipment manager is shared by the whole process, so its HUD character counts only after
  // this session's own world has bootstrapped.
  bool ready() const {
    return session && session->solo->bootstrapped() && vorthune::equipmentStateManager().hudCharacter();
  }

  // Every port record the running world holds.
  Walk walk() const {
    using namespace vorthune;
    // The walk notes whether each port is set at this moment and is returned by value: a test may
    // alter its copy freely, and a later change in the world needs a new walk.
    Walk w;
    SoloWorld& world = *session->solo;
    // The name given here is the front of each port's path, and the list files and replace() match
    // on that exact text. Renaming a record means changing its list lines too.
    w.add(*services, "ShellServices");
    w.add(*services->worldEntry, "WorldEntryServices");
    w.add(simSession().ports(), "SimSessionPorts");
    // Noted even when there is no client, so a way that plays without one needs a list line. An
    // optional record that is absent, like the room link below, adds no paths at all.
    w.addOne("CoopSession.client", coopSession().client() != nullptr);
    // A co-op room's relay client, while a room is open.
    if (const auto& link = coopSession().roomLink) w.add(link->client(), "RelayClient");
    w.add(world.hero()->ports, "CharacterPorts");
    // The port is an interface; the object behind it has ports of its own to walk only when it is
    // a CharacterQuests.
    if (auto* quests = dynamic_cast<const CharacterQuests*>(world.hero()->ports.quests))
      w.add(*quests, "CharacterQuests");
    w.add(world.bridge()->ports(), "GameWorldSimBridge::Ports");
    w.add(*world.worldManager(), "WorldManager");
    w.add(*world.worldManager()->groundLootLayer, "GroundLootLayer");
    w.add(*world.creatureManager(), "CreatureManager");
    if (world.sfx()) w.add(*world.sfx(), "Sfx");
    // Asked of the class, not of the running object: a method is set when SoloWorld overrides it,
    // so the answer is the same for every solo world.
    w.addOverrides("BridgeUi", kBridgeUiMethodNames, SoloWorld::kUiOverridden);
    w.addOverrides("BridgeHud", kBridgeHudMethodNames, SoloWorld::kHudOverridden);
    if (world.netWorldSync()) w.add(world.netWorldSync()->ports(), "NetWorldSyncPorts");
    // A record apart from the manager that holds it, walked further down. replace() matches the
    // name plus a dot, so "EquipmentStateManager." does not touch the paths under
    // "EquipmentStateManager::Ports.".
    w.add(equipmentStateManager().ports, "EquipmentStateManager::Ports");
    w.addOne("ActionBarState.world", actionBarState().world() != nullptr);
    w.addOne("SoloWorld.autoHunt", world.autoHunt != nullptr);
    w.add(hudControlPorts(), "HudControlPorts");
    w.add(chatState(), "ChatState");
    w.add(chatState().ports, "ChatPorts");
    w.add(solo_panels::speechBubbles(), "SpeechBubbles");
    // Another kind of session has no service() to walk, and then no AccountSession path appears.
    if (auto shell = std::dynamic_pointer_cast<AccountServiceShellSession>(accountSession()))
      w.add(shell->service(), "AccountSession");
    w.add(dialogueOverlayStateManager(), "DialogueOverlayStateManager");
    w.add(shopOverlayStateManager(), "ShopOverlayStateManager");
    w.add(salvageOverlayStateManager(), "SalvageOverlayStateManager");
    w.add(authoritativeCombatDisplay(), "AuthoritativeCombatDisplayState");
    w.add(GameUiSettings::hooks(), "GameUiSettings::Hooks");
    w.add(equipmentStateManager(), "EquipmentStateManager");
    w.add(stashStateManager(), "StashStateManager");
    w.add(occultistOverlayStateManager(), "OccultistOverlayStateManager");
    w.add(marketplaceOverlayStateManager(), "MarketplaceOverlayStateManager");
    w.add(questOverlayStateManager(), "QuestOverlayStateManager");
    w.add(skillTreeState(), "SkillTreeState");
    w.add(guildState(), "GuildState");
    w.add(exchangeOverlayState(), "ExchangeOverlayState");
    w.add(dollTutorialState(), "DollTutorialState");
    if (services->worldEntry->saveSession) w.add(*services->worldEntry->saveSession, "SaveSession");
    w.add(warpPointsPorts(), "WarpPointsPorts");
    w.add(chatSafetyPorts(), "ChatSafetyPorts");
    w.add(coopSocialPorts(), "CoopSocialPorts");
    w.add(onlinePlayersPorts(), "OnlinePlayersPorts");
    w.add(socialIntentPorts(), "SocialIntentPorts");
    w.add(npcServiceCardState(), "NpcServiceCardState");
    w.add(nightReignPanelPorts(), "NightReignPanelPorts");
    w.add(nightReignState(), "NightReignState");
    // The top bar made the friend service as it first showed its lights.
    w.add(friendSocialService(), "FriendSocialService");
    w.add(presenceService().friendRequests, "RelayFriendRequestHandlers");
    // Both altars are walked as their common base, so they yield the same member names; the two
    // record names keep their paths apart.
    w.add(static_cast<const AltarPickState&>(offerAltairOverlayState()), "OfferAltairOverlayState");
    w.add(static_cast<const AltarPickState&>(summonAltairOverlayState()), "SummonAltairOverlayState");
    return w;
  }

  // Declared first and so destroyed last, after the members below.
  engine::testing::Tester t{{1280, 720}};
  std::shared_ptr<vorthune::ShellServices> services;
  // Not owned; null until the game screen asks for its session.
  vorthune::SoloGameSession* session = nullptr;
};

}  // namespace wiring
