#pragma once
// The one door of every panel to the local character's bag and gear. With an
// intent hook (set in every mode once the world's replication is loaded) an
// action becomes one intent and nothing changes here: the picture follows
// the simulation's events. Without a hook the local models change directly.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "components/game/items/inventory_panel_closer.h"
#include "components/game/items/client_bag.h"
#include "components/game/scheduler/inventory_notifier.h"
#include "platform/runtime/future.h"
#include "sim/protocol/intent.h"
#include "utils/change_notifier.h"

namespace vorthune {

class HealingItem;

class BridgeCharacter;
class ElementalRune;
class WorldManager;
class ClientRuntime;
class RuneCaster;
class DungeonScrollDoor;

// What the manager needs of the local character: its bag and gear, its
// class for the armour weight rule, its place for drops and its gold.
class InventoryHolder {
 public:
  virtual ~InventoryHolder() = default;
  virtual Inventory& inventory() = 0;
  virtual Equipment& equipment() = 0;
  virtual std::optional<std::string> hunterClassId() const = 0;
  virtual void onEquipmentChange() = 0;
  virtual double worldX() const = 0;
  virtual double worldY() const = 0;
  virtual int64_t gold() const = 0;
  virtual int64_t vyreCoins() const = 0;
};

// What the HUD shows of the local character beside its bag and gear.
struct LocalCharacterView {
  int64_t hitPoints = 0, maxHitPoints = 1, shield = 0;
  int64_t mana = 0, maxMana = 0;
  std::string className = "Hunter";
  int64_t unspentSkillPoints = 0;
  int64_t experience = 0;
  bool operator==(const LocalCharacterView&) const = default;
};

// Why a potion would restore nothing to the hero (full in everything it
// restores), or none when it would restore something.
std::optional<std::string> potionRestoresNothing(const HealingItem& potion, const LocalCharacterView& hero);

// Where an item cell belongs.
enum class InventorySource { inventory, equipment, stash, transfer };

enum class EnhanceGemUseResult {
  notApplicable, invalidTarget, submitted, soulGemSuccess, soulGemFailure, blessedSuccess, blessedFailure,
  godGemSuccess,
};

// What a rune used from the bag needs of the hero's spells (the world's
// spell book implements it). The magic wall rune enters the wall's aiming
// mode; a striking rune needs the hero's active target and shows its
// missile (which starts the rune cooldown); without an intent hook the
// missile hits.
class RuneCaster {
 public:
  struct Target {
    std::optional<int64_t> entityId;  // the target's simulation entity
    bool inRange = false;             // within the heavy missile's range
  };
  virtual ~RuneCaster() = default;
  virtual bool useMagicWallRune(int64_t runeClassId) = 0;
  // None without a living target.
  virtual std::optional<Target> target() const = 0;
  virtual bool fireMissile(const std::string& element, bool applyDamageOnHit) = 0;
};

// What a dungeon scroll read from the bag needs of the world: whether its
// dungeon may open now (saying why not), and the opening.
class DungeonScrollDoor {
 public:
  virtual ~DungeonScrollDoor() = default;
  virtual bool canOpen(const std::string& dungeonClassId) const = 0;
  // `scrollItemClassId` names the scroll read, which the world spends.
  virtual engine::Future<bool> open(const std::string& dungeonClassId, bool toBoss, int64_t scrollItemClassId) = 0;
};

// What the bag asks of the game around the hero beyond its bag, its gear
// and its world manager (the controls mount implements it).
class BagWorld {
 public:
  virtual ~BagWorld() = default;
  // The local actor id of the running session; none gives "local".
  virtual std::optional<std::string> actorId() const = 0;
  virtual void banner(const std::string& text, std::chrono::milliseconds duration) = 0;
  virtual bool arenaBlocksPotions() const = 0;
  virtual bool knowsForgeRecipe(int64_t recipeClassId) const = 0;
  // A random draw in [0, 1) for gem uses no simulation answers.
  virtual double draw() = 0;
  // Monotonic: the tome's second read counts from the first.
  virtual std::chrono::microseconds now() const = 0;
  // The item card's Bind: the action bar's bind popup for the item class,
  // with the card's name and bind subtitle and the picture of that very
  // item (its own bytes, else its art's asset).
  virtual void openHotbarBind(int64_t classId, const std::string& name, const std::string& subtitle,
                              const SpriteBytes& iconBytes, const std::optional<std::string>& iconAsset) = 0;
};

class EquipmentStateManager {
 public:
  static constexpr int64_t kUnlearningTomeClassId = 11460;
  static constexpr std::chrono::microseconds kTomeConfirmWindow{6'000'000};

  // What the manager asks of the world beyond the character and the world
  // manager; each may be empty.
  struct Ports {
    // None: intents go as "local", banners are not shown, no arena blocks
    // a potion, no recipe is known, every draw is 0, the clock is the
    // steady clock and Bind does nothing.
    std::shared_ptr<BagWorld> world;
    // The world's door for dungeon scrolls; none: a scroll opens nothing.
    std::shared_ptr<DungeonScrollDoor> scrolls;
    // The hero's spells for runes; none: a rune does nothing.
    std::shared_ptr<RuneCaster> runes;
  };

  EquipmentStateManager() = default;
  EquipmentStateManager(const EquipmentStateManager&) = delete;
  EquipmentStateManager& operator=(const EquipmentStateManager&) = delete;

  void initState(WorldManager& worldManager, InventoryHolder& character);
  // The world's character as the simulation bridge sees it.
  void initState(WorldManager& worldManager, BridgeCharacter& character);
  void clear();
  InventoryHolder& character() const;
  WorldManager& worldManager() const;
  bool bound() const { return _character && _worldManager; }
  Ports ports;

  void notifyUI();
  void notifyVitals();
  void notifyStatus();
  void showBanner(const std::string& text, std::chrono::milliseconds d = std::chrono::milliseconds(3000)) const;

  ItemPtr getInventoryItem(int64_t position) const;
  void dropInventoryItem(int64_t position, std::optional<int64_t> count = std::nullopt);
  bool equipInventoryItem(int64_t position);
  void moveFromInventoryToEquipment(int64_t position, int64_t slot);
  bool unequipEquipmentItem(int64_t slot);
  void moveFromEquipmentToInventory(int64_t slot, int64_t position);
  void moveEquipmentItem(int64_t from, int64_t to);
  void moveInventoryItem(const ItemPtr& item, int64_t from, int64_t to);
  void dropEquipmentItem(int64_t slot);

  // ---- using items
  bool useInventoryItem(int64_t position);
  bool arenaBlocksPotions() const;
  EnhanceGemUseResult useEnhanceGemOnItem(const ItemPtr& target, int64_t gemPosition);
  std::optional<EnhanceGemUseResult> tryEnhanceGemDrop(const ItemPtr& dragged, int64_t draggedPosition,
                                                       InventorySource draggedSource, const ItemPtr& target,
                                                       InventorySource targetSource, int64_t targetPosition);
  // What a bag click sent is told when the world answers it: once `item`
  // has left the bag or is fewer there than the `before` it was (worn,
  // merged into the worn stack, drunk), `done` shows as a banner. A new click replaces the one waiting;
  // an answer that never comes (the world refused, and said why) drops it
  // after a few seconds.
  void tellWhenTheWorldAnswers(const ItemPtr& item, int64_t before, std::string done);
  static bool isPetFeedDrop(const ItemPtr& dragged, InventorySource draggedSource, const ItemPtr& target);
  bool tryFeedPetDrop(const ItemPtr& dragged, int64_t draggedPosition, InventorySource draggedSource,
                      const ItemPtr& target);

  InventoryNotifier notifier, inventoryNotifier, vitalsNotifier, statusNotifier;
  engine::ui::ValueNotifier<bool> worldReady{false};
  // The HUD's panels, while an overlay shows them: only the overlay that set
  // itself clears it. None closes nothing.
  InventoryPanelCloser* inventoryPanel = nullptr;

  // ---- what the HUD reads of the local character
  // None until the game view sees the world's character; the view refreshes
  // it from the world, and an equal view tells no one.
  const std::optional<LocalCharacterView>& hudCharacter() const { return _hudCharacter; }
  // Tells the vitals listeners at once (the top bar); a character that comes
  // or goes also tells hudCharacterPresence (the whole HUD).
  void setHudCharacter(std::optional<LocalCharacterView> view);
  ChangeNotifier hudCharacterPresence;

 private:
  // The world's intent door, handed in with the world manager; none detached.
  const ClientRuntime* runtime() const;
  std::string actingActorId() const;
  EquipWearer wearer() const;
  bool placeOnGround(const ItemPtr& item);
  void putOnGroundUnder(const ItemPtr& item);
  std::chrono::microseconds nowMicros() const;
  bool learnForgeRecipe(int64_t position, const Item& item);
  bool readHeartbornChart(const Item& item);
  bool readUnlearningTome();
  bool useRune(int64_t position, ElementalRune& rune);
  void tellAnsweredClick();

  struct AwaitedClick {
    std::weak_ptr<Item> item;
    std::optional<std::string> instanceId;
    int64_t count = 0;
    std::string done;
    std::chrono::microseconds sentAt{0};
  };
  std::optional<AwaitedClick> _awaitedClick;

  InventoryHolder* _character = nullptr;
  std::unique_ptr<InventoryHolder> _bridgeHolder;
  WorldManager* _worldManager = nullptr;
  std::optional<std::chrono::microseconds> _lastTomePromptAt;
  std::optional<LocalCharacterView> _hudCharacter;
};

// The running world's manager (see world_states.h).
EquipmentStateManager& equipmentStateManager();

}  // namespace vorthune
