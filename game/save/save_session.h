#pragma once
// The one link between the character in play and its save. Solo play writes
// the encrypted repository; world play (the marker holds a character id)
// sends the hotbar and look to the world and asks it for a checkpoint.
// Saves run one after another in the order they were asked for; a failed one
// never stops the next, and its caller learns of the failure.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "save/character_capture.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "sim/protocol/intent.h"

namespace vorthune {

// Which character plays in a simulation world; none in solo play.
class ServerPlaySession {
 public:
  ServerPlaySession() : _characterId(&_own) {}
  // Keeps the id in `marker`: the program's one record of world play, which
  // the game screen and the session's authority read.
  explicit ServerPlaySession(std::optional<std::string>& marker) : _characterId(&marker) {}
  ServerPlaySession(const ServerPlaySession&) = delete;
  ServerPlaySession& operator=(const ServerPlaySession&) = delete;
  void begin(std::string characterId) { *_characterId = std::move(characterId); }
  void clear() { _characterId->reset(); }
  const std::optional<std::string>& characterId() const { return *_characterId; }

 private:
  std::optional<std::string> _own;
  std::optional<std::string>* _characterId;
};

// What the save session needs of the simulation session.
class SaveWorldSessionPort {
 public:
  virtual ~SaveWorldSessionPort() = default;
  virtual bool isConnected() const = 0;
  virtual std::string actorId() const = 0;
  virtual void sendIntent(SimIntentPtr intent) = 0;
  virtual engine::Future<void> requestCheckpoint() = 0;
  virtual WorldRates worldRates() const = 0;
};

// The action bar's ten slots and two potion bindings.
class SaveActionBarPort {
 public:
  virtual ~SaveActionBarPort() = default;
  virtual HotbarLocalSnapshot currentSlots() const = 0;
  virtual void clearForCharacterSession() = 0;
  // The save's bar, already past the legacy-layout rule; no sync follows.
  virtual void applySaved(const std::array<std::optional<int64_t>, 10>& slots, std::optional<int64_t> healthPotion,
                          std::optional<int64_t> manaPotion) = 0;
};

class SaveSession {
 public:
  static constexpr int64_t kCheckpointWaitMs = 2000;

  SaveSession(SaveRepository& repository, HotbarLocalStore& hotbars, ServerPlaySession& marker)
      : _repository(repository), _hotbars(hotbars), _marker(marker) {}

  void setCharacter(SavedCharacterPort* character) { _character = character; }
  void setWorldSession(SaveWorldSessionPort* session) { _world = session; }
  void setActionBar(SaveActionBarPort* bar) { _actionBar = bar; }
  // The per-character auto-hunt records beside the hotbars (none: kept in memory).
  void setAutoHunts(AutoHuntLocalStore* store) { _autoHunts = store; }
  AutoHuntLocalStore* autoHunts() const { return _autoHunts; }
  std::function<std::optional<SavedMonsterWorld>()> captureMonsterWorld;
  std::function<std::optional<boost::json::object>()> captureActiveInstance;
  std::function<std::vector<std::string>()> captureTakenChestItems;
  std::function<int64_t()> captureNightReignGoldHeld;
  std::function<MarketplaceState()> captureSoloMarket;
  // The solo account stash as the world holds it; none: the save's stays.
  std::function<std::optional<AccountStashSnapshot>()> captureSoloStash;
  // Told what each capture took, before it is written.
  std::function<void(const CharacterWorldState&)> onCaptured;
  // Called by `clear` after the action bar: day/night, weather, equipment.
  std::function<void()> onCleared;
  // Rules of the action bar and the equipment model the restore asks.
  std::function<bool(const std::vector<std::optional<int64_t>>&)> isLegacyDefaultHotbar;
  std::function<std::optional<int64_t>(const std::string& key, int64_t schema)> resolveSavedSlot;
  // Restored items that found no place at all, not even in the solo stash.
  std::vector<SavedItem> unplacedItems;

  // Solo play: migrates the crystals and stores the save once; store errors
  // reach the caller.
  engine::Future<void> start(std::shared_ptr<CharacterSave> save);
  void startRemote(std::shared_ptr<CharacterSave> save);
  engine::Future<void> loadLocalHotbar();
  // Queues one save; the future fails when this save failed.
  engine::Future<void> persist(std::optional<CharacterPieceAppearance> appearance = std::nullopt);
  int64_t currentPlayTimeSeconds() const;
  void clear();

  // Captures the live character into the save (no-op without either).
  void captureWorldSnapshot();
  // Restores the save onto the live character; leftovers go to the solo stash.
  void applyToCharacter();

  const std::shared_ptr<CharacterSave>& save() const { return _save; }
  bool hotbarLoaded() const { return _hotbarLoaded; }
  HotbarLocalStore& hotbars() { return _hotbars; }
  bool soloPlay() const { return !_marker.characterId(); }

 private:
  void begin(std::shared_ptr<CharacterSave> save);
  engine::Future<void> _persistNow(std::optional<CharacterPieceAppearance> appearance);
  engine::Future<void> runAfter(engine::Future<void> previous, std::optional<CharacterPieceAppearance> appearance);

  SaveRepository& _repository;
  HotbarLocalStore& _hotbars;
  ServerPlaySession& _marker;
  SavedCharacterPort* _character = nullptr;
  SaveWorldSessionPort* _world = nullptr;
  SaveActionBarPort* _actionBar = nullptr;
  AutoHuntLocalStore* _autoHunts = nullptr;

  std::shared_ptr<CharacterSave> _save;
  std::optional<codec::WireTime> _sessionStartedAt;
  std::optional<engine::Duration> _sessionStartedOnClock;
  int64_t _playSecondsAtStart = 0;
  engine::Future<void> _persistChain = engine::Future<void>::value();
  bool _hotbarLoaded = false;
};

}  // namespace vorthune
