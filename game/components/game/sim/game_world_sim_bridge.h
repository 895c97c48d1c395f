#pragma once
// The host of the authoritative world inside the program. In solo play it
// owns the world step (through SoloWorldHost), advances it from the frame
// loop at most one fixed step per frame, takes every intent of the local
// player and applies every event, of any origin, to the client world through
// one dispatch (`applyEvents`). While another program is the authority the
// bridge stays idle apart from its occupancy picture and that dispatch.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/game/client_dynamic_collision_index.h"
#include "components/game/creatures/actor_damaged_apply.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/bridge_ports.h"
#include "components/game/items/client_bag.h"
#include "components/game/sim/bridge_ui_ports.h"
#include "components/game/sim/intent_watch.h"
#include "components/game/sim/night_reign_sink.h"
#include "core/ordered_map.h"
#include "net/gamble_coordinator.h"
#include "net/hosted_vyre_purchase_coordinator.h"
#include "sim/items/stash_request_guard.h"
#include "sim/monsters/monster_world_records.h"
#include "sim/step/solo_world_host.h"

namespace vorthune {

struct ActorDamagedEvent;
struct EntityDamagedEvent;
struct ActorHealedEvent;
struct ActorRevivedEvent;
struct EntitySnapshotEvent;
struct MoveRejectedEvent;
struct DoorToggledEvent;
struct NpcSnapshotEvent;
struct LootGrantedEvent;
struct ShopPurchaseEvent;
struct EquipmentChangedEvent;
struct StashUpdatedEvent;
struct MonsterHealedEvent;
struct StashIntent;
struct ArenaVictoryEvent;
struct ActivitySummonAcceptedEvent;
struct InstanceOpenedEvent;
struct WaygateTravelEvent;
struct SignReadEvent;
struct CombatStateEvent;
struct SpellCastEvent;
struct SkillTreeEvent;
struct HunterClassAssignedEvent;
struct StoryFlagsEvent;
struct ItemEnhancedEvent;
struct ItemShardAppliedEvent;
struct HiddenPocketEvent;
struct NetSpellFx;

class GameWorldSimBridge : public SoloClientView {
 public:
  struct Ports {
    BridgeCharacter* character = nullptr;
    BridgeCreatures* creatures = nullptr;
    BridgeShownMap* shownMap = nullptr;
    BridgeSession* session = nullptr;
    BridgeAccount* account = nullptr;
    BridgeSave* save = nullptr;
    BridgeHud* hud = nullptr;
    GroundItemsPort* ground = nullptr;
    BridgeUi* ui = nullptr;
    BridgeWorld* world = nullptr;
  };
  static constexpr double kWalletRefreshSeconds = 60;
  // Frames never carry more than this much unstepped time: after a stall the
  // world catches up at one step per frame for at most a quarter second,
  // instead of replaying a long backlog faster than real time later.
  static constexpr double kMaxCarriedSeconds = 0.25;

  GameWorldSimBridge(Ports ports, uint64_t seed = 1);
  ~GameWorldSimBridge() override;

  // --- frame and intents
  void tick(double dt);
  void submitAndApply(const SimIntentPtr& intent);
  // Hears every intent the bridge takes, before it runs: all that reaches
  // this world from the client (none: unheard).
  IntentWatch* intentWatch = nullptr;
  void applyEvents(const std::vector<SimEventPtr>& events);
  // One event's row alone. Online the replication dispatches some kinds
  // itself (monsters, hits, heals, revivals, casts) and hands each here for
  // what of it is the bridge's: the hero's own answer, the tiles it frees,
  // the world's answers. Another player's presentation is never done here.
  void applyRowOf(const SimEvent& e) { dispatch(e); }

  // --- the relay of the local player's spell effects
  // Sends the record to the other players while the session is connected,
  // its empty peer id filled with the session's actor id; nothing otherwise
  // (solo play has nobody to tell).
  void broadcastSpellFx(const NetSpellFx& fx);

  // --- identity
  std::string actorIdForLocal() const;
  bool isOwnActor(const std::string& actorId) const;
  bool isLocalActor(const std::string& actorId) const { return actorId == "local" || actorId == actorIdForLocal(); }
  std::vector<std::string> localActorIdsForDynamicCollision() const;
  // One of localActorIdsForDynamicCollision(), without building the list.
  bool isOwnCollisionActor(const std::string& actorId) const;
  // The tile under a world coordinate (16 pixel tiles).
  static int64_t tileOfWorld(double world) { return static_cast<int64_t>(std::trunc(world / 16)); }

  // --- world loading
  void restoreMonsterWorldForgetRegistrations();
  void shareEntityIdAllocator();
  void applyLiveDoorsToCurrentMap(std::optional<int64_t> floorId = std::nullopt);

  // --- occupancy
  void syncDynamicCollisionToPresentation();
  void clearAllActorOccupancy();
  // The hero takes what a world's snapshot says of its actor: experience,
  // class, stones and summon each time; purse, bag and gear only with the
  // first snapshot of a connection (`firstOfConnection`).
  void hydrateLocalActor(const boost::json::object& actor, bool firstOfConnection);
  void removeActorOccupancy(const std::string& actorId) { _collisionIndex.removeActor(actorId); }
  // Deaths free a player's tile and revivals claim one, for a world
  // server's batch before the client runtime takes it.
  void reconcileMmoActorLifecycleOccupancy(const std::vector<SimEventPtr>& events);
  // A snapshot's players claim their tiles on `floorIds` (none: the current
  // floor); those of the floors it leaves out of its list lose theirs.
  void indexSnapshotPlayerOccupancy(const std::vector<boost::json::object>& players,
                                    const std::vector<int64_t>& floorIds);
  // This program's world: what it holds near the hero comes out again (the
  // monsters' and NPCs' tiles, their figures). `MissingMonsters::leave`, for
  // a moment the client's own monsters may not be registered yet (the city
  // NPCs being placed): a monster the client has no figure for is not made
  // from the world's record, or a restored floor would show each one twice.
  enum class MissingMonsters { adopt, leave };
  void refreshAuthoritativeInterestBaselines(MissingMonsters missing = MissingMonsters::adopt);
  // Every present NPC of this program's world claims its tile and moves its figure there.
  void seedNpcBaselinesFromAuthority();

  // --- wallet
  void refreshAccountVyreWallet();
  void applyAccountVyreWallet(int64_t coins);

  // --- synchronisation (also run by every submission and every local hit)
  void syncLocalActorFromCharacter();

  // SoloClientView: what the world step asks of the client.
  int64_t currentFloorId() const override { return _ports.shownMap ? _ports.shownMap->shownFloorId() : 0; }
  double characterX() const override;
  double characterY() const override;
  bool characterDead() const override;
  int64_t characterHp() const override;
  int64_t characterMaxHp() const override;
  void setCharacterHp(int64_t hp) override;
  bool canWalkShownTile(int64_t tileX, int64_t tileY, const std::string& exceptActorId) const override;
  void syncLocalActor() override { syncLocalActorFromCharacter(); }
  void projectLocalVitals() override;
  // The world's deny death onto the character.
  void projectLocalDenyDeath();
  std::vector<items::GroundLootSnapshot> shownLegacyLoot() const override;
  bool characterStoryFlag(const std::string& flag) const override;
  void setCharacterStoryFlag(const std::string& flag) override;
  std::optional<QuestProgressEntry> characterQuestEntry(const std::string& questId) const override;
  void setCharacterQuestEntry(const std::string& questId, const QuestProgressEntry& entry) override;
  void clearCharacterQuestEntry(const std::string& questId) override;
  int64_t characterRebirths() const override { return _ports.character ? _ports.character->rebirths() : 0; }
  int64_t characterExpMultiplier() const override {
    return _ports.character ? _ports.character->experienceMultiplier() : 1;
  }
  int64_t characterGold() const override { return _ports.character ? _ports.character->gold() : 0; }
  int64_t characterVyreCoins() const override { return _ports.character ? _ports.character->vyreCoins() : 0; }
  // The loot key of a client pile the world's store does not hold.
  static std::string legacyLootKey(int64_t floorId, int64_t tileX, int64_t tileY, int64_t classId);


  SoloWorldHost& world() { return _world; }
  // A floor's signs for the in-process world (read on a tap or an approach;
  // what it reports comes back as a SignReadEvent).
  void setSigns(int64_t floorId, std::vector<MapSign> signs);
  ClientDynamicCollisionIndex& collisionIndex() { return _collisionIndex; }
  GroundLootProjection& groundLootProjection() { return *_groundLoot; }
  const InsertionOrderedMap<std::string, int64_t>& doorOverlays() const { return _doorOverlays; }
  double walletRefreshSeconds() const { return _walletRefreshSeconds; }
  bool walletRefreshing() const { return _walletRefreshing; }
  const std::optional<AccountStashSnapshot>& soloStashSnapshot() const { return _soloStashSnapshot; }
  int64_t monsterRegistrations() const { return _monsterRegistrations; }
  static std::string doorOverlayKey(int64_t floorId, int64_t x, int64_t y);
  // An NPC snapshot names its NPC, keeps its tiles within any map and its
  // speed finite; any other is dropped before it claims a tile.
  static bool npcSnapshotUsable(const NpcSnapshotEvent& e);
  void registerNpcProxy(std::shared_ptr<BridgeNpcProxy> proxy);
  // What the world gave it (the wiring check reads it).
  const Ports& ports() const { return _ports; }
  static std::string hiddenPocketBannerText(const HiddenPocketEvent& e);
  // 4 s, plus one per line or per 50 characters, at most 10 s.
  static double signPopupSeconds(const std::string& message);
  // The Zorer Iziru quadrant (0..3) of a tile on floor 104, none elsewhere.
  static std::optional<int64_t> nightReignQuadrantOf(int64_t floorId, double tileX, double tileY);
  static bool sameSkillPoints(const SkillPointMap& a, const SkillPointMap& b);
  static std::optional<std::array<int64_t, 3>> parseDoorOverlayKey(const std::string& key);

 private:
  bool authority() const;
  bool connected() const;
  // The HUD's dungeon countdown: shown above 0 seconds, else hidden.
  void showDungeonTimer(double remainingSeconds);
  void syncLiveMonstersToSim();
  void adoptWorldMonstersOfViewedFloor();
  void applyHeadlessEconomyEvents(const std::vector<SimEventPtr>& events);
  void submitSoloStash(const SimIntent& intent);
  // Coin purchases and gamble rolls of the signed-in account while this
  // program hosts the world: through the account's wallet and ledger.
  bool submitToAccountCoordinators(const SimIntentPtr& intent);
  bool submitAdminVyreGrant(const SimIntentPtr& intent);
  AccountStashSnapshot soloStash();
  // The dispatch: one row per event class, reached by the event's kind.
  // Each family keeps its rows in a file of its own (bridge_rows_*.cpp).
  using RowApply = void (GameWorldSimBridge::*)(const SimEvent&);
  struct Row {
    SimEventKind kind;
    RowApply apply;
  };
  using RowTable = std::array<RowApply, kSimEventKindCount>;
  static const RowTable& rowTable();
  static std::span<const Row> presenceRows();
  static std::span<const Row> instanceRows();
  static std::span<const Row> combatRows();
  static std::span<const Row> itemsRows();
  static std::span<const Row> economyRows();
  static std::span<const Row> buildRows();
  static std::span<const Row> questRows();
  static std::span<const Row> socialRows();
  static std::span<const Row> worldRows();
  template <class E>
  void applyRow(const SimEvent& ev);
  void dispatch(const SimEvent& e);
  // The text a panel's state object gives for an event (none without one),
  // and the rows several classes share.
  std::optional<std::string> uiState(const SimEvent& e);
  void bannerIf(const std::optional<std::string>& text, double seconds = 3);
  void applyUiState(const SimEvent& e) { uiState(e); }
  void bannerUiState(const SimEvent& e) { bannerIf(uiState(e)); }
  void claimActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y);
  void applyActorDamaged(const ActorDamagedEvent& e);
  void applyEntityDamaged(const EntityDamagedEvent& e);
  void refreshLocalFightStatusFromPvpHit(const ActorDamagedEvent& e);
  void applyLocalActorHealed(const ActorHealedEvent& e);
  // The local player's own leech heal, which its drain swarm carries home.
  bool isOwnLeechHeal(const ActorHealedEvent& e) const;
  void applyMonsterHealed(const MonsterHealedEvent& e);
  void applyActorRevived(const ActorRevivedEvent& e);
  void applyEntitySnapshot(const EntitySnapshotEvent& e);
  void applyMonsterGridStepSnapshot(BridgeMonster& monster, const EntitySnapshotEvent& e);
  void applyLethalMonsterDeath(BridgeMonster& monster);
  void applyLocalMoveRejected(const MoveRejectedEvent& e);
  void applyDoorToggled(const DoorToggledEvent& e);
  void writeDoorGidToMap(int64_t x, int64_t y, int64_t gid);
  void applyLootGranted(const LootGrantedEvent& e);
  void applyShopPurchase(const ShopPurchaseEvent& e);
  void applyEquipmentChanged(const EquipmentChangedEvent& e);
  void applyAuthoritativeInventory(const std::vector<HeadlessInventoryEntry>& snapshots);
  void applyBagInventory(const std::vector<HeadlessInventoryEntry>& snapshots);
  ItemPtr resolveItemFromSnapshot(const HeadlessInventoryEntry& s, std::vector<ItemPtr>& pool);
  std::vector<ItemPtr> collectLocalItemReusePool();
  void banner(const std::string& text, double seconds = 3);
  void notifyUI();
  void chatLine(const std::string& text);
  void setLocalGold(int64_t gold);
  std::string intentActorId() const;
  void warp(int64_t floorId, int64_t x, int64_t y);
  void followNightReignTravel(int64_t floorId, int64_t x, int64_t y);
  // The Zorer Iziru events' sink over this bridge (made at the first).
  class NightReignSite;
  NightReignEventSink& nightReignSink();
  void applyArenaVictory(const ArenaVictoryEvent& e);
  void leaveArenaTravel();
  void applyActivitySummonAccepted(const ActivitySummonAcceptedEvent& e);
  void applyInstanceOpened(const InstanceOpenedEvent& e);
  void applyWaygateTravel(const WaygateTravelEvent& e);
  void applyTeleportStoneState(const std::string& actorId, const std::vector<std::string>& ids);
  void applySignRead(const SignReadEvent& e);
  void applyAuthoritativeCombatState(const CombatStateEvent& e);
  void applySpellCast(const SpellCastEvent& e);
  void applySkillTree(const SkillTreeEvent& e);
  void applyHunterClassAssigned(const HunterClassAssignedEvent& e);
  void applyQuestEvent(const SimEvent& e);
  void applyStoryFlags(const StoryFlagsEvent& e);
  void applyItemEnhanced(const ItemEnhancedEvent& e);
  void applyItemShardApplied(const ItemShardAppliedEvent& e);

  Ports _ports;
  const RowTable& _rows = rowTable();
  StashRequestGuard _stashGuard;
  std::unique_ptr<HostedVyrePurchaseCoordinator> _coinPurchases;
  std::unique_ptr<GambleCoordinator> _gambler;
  DeadRejectGuard _deadRejectGuard;
  // The batch tick of the local player's last revive from the server.
  std::optional<int64_t> _localReviveTick;
  ClientDynamicCollisionIndex _collisionIndex;
  SoloWorldHost _world;
  std::unique_ptr<GroundLootProjection> _groundLoot;
  InsertionOrderedMap<std::string, int64_t> _doorOverlays;
  LiveMonsterRegistrationTracker _liveMonsterTracker;
  bool _monstersRegistered = false;
  int64_t _monsterRegistrations = 0;
  // The floor whose world-placed monsters the client last took in.
  std::optional<int64_t> _adoptedMonsterFloor;
  // The combat skills last exchanged with the character: a change on the
  // character's side (a restored save) seeds the world, the world's own
  // training comes back.
  std::optional<ElementProgression> _combatSkillsSeen;
  void exchangeCombatSkills(bool fromCharacter);
  std::optional<AccountStashSnapshot> _soloStashSnapshot;
  bool _dollTutorialSynced = false;
  void openDebugResetOffer();
  double _walletRefreshSeconds = 0;
  bool _walletRefreshing = false;
  // Inside a refresh that leaves monsters without a figure alone.
  bool _leaveMissingMonsters = false;
  bool _walletRefreshQueued = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  std::vector<HeadlessInventoryEntry> _refusedGrants;
  // The bag's and the gear's items of a sync, kept empty between syncs for
  // its room (the hero is synced every step).
  std::vector<ItemPtr> _heldItems;
  InsertionOrderedMap<std::string, std::shared_ptr<BridgeNpcProxy>> _npcProxies;
  std::unique_ptr<NightReignEventSink> _nightReignSink;
  // Reused by every sync so a steady world allocates nothing for it.
  LiveMonsterRegistrationTracker::Map _registrationScratch;
};

}  // namespace vorthune
