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

// The action bar's ten slots and two potion bindings, and the rules of the
// bar and the equipment a restore asks.
class SaveActionBarPort : public RestoreRules {
 public:
  virtual HotbarLocalSnapshot currentSlots() const = 0;
  // The character leaves: the bar empties, and nothing of the world it left
  // (the day's hour, the rain) stays for the next one.
  virtual void clearForCharacterSession() = 0;
  // The save's bar, already past the legacy-layout rule; no sync follows.
  virtual void applySaved(const std::array<std::optional<int64_t>, 10>& slots, std::optional<int64_t> healthPotion,
                          std::optional<int64_t> manaPotion) = 0;
};

// What a capture takes from the world in play besides the character (the
// client's world implements it); each none keeps what the save holds.
class SaveCaptureWorld {
 public:
  virtual ~SaveCaptureWorld() = default;
  virtual std::optional<boost::json::object> activeInstance() const = 0;
  // The rest is asked in solo play only.
  virtual std::optional<std::vector<std::string>> takenChestItems() const = 0;
  virtual std::optional<int64_t> nightReignGoldHeld() const = 0;
  virtual std::optional<MarketplaceState> soloMarket() const = 0;
  // The solo account stash as the world holds it.
  virtual std::optional<AccountStashSnapshot> soloStash() const = 0;
  // Told what each capture took, before it is written.
  virtual void captured(const CharacterWorldState& world) = 0;
};

class SaveSession {
 public:
  static constexpr int64_t kCheckpointWaitMs = 2000;

  SaveSession(SaveRepository& repository, HotbarLocalStore& hotbars, ServerPlaySession& marker)
      : _repository(repository), _hotbars(hotbars), _marker(marker) {}

  void setCharacter(SavedCharacterPort* character) { _character = character; }
  void setWorldSession(SaveWorldSessionPort* session) { _world = session; }
  void setActionBar(SaveActionBarPort* bar) { _actionBar = bar; }
  // The slot rules a restore reads the save's equipment by (none: today's slots).
  const RestoreRules* restoreRules() const { return _actionBar; }
  void setCaptureWorld(SaveCaptureWorld* world) { _captureWorld = world; }
  // The per-character auto-hunt records beside the hotbars (none: kept in memory).
  void setAutoHunts(AutoHuntLocalStore* store) { _autoHunts = store; }
  AutoHuntLocalStore* autoHunts() const { return _autoHunts; }
  // The monsters of the solo world as a save keeps them.
  std::function<std::optional<SavedMonsterWorld>()> captureMonsterWorld;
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
  SaveCaptureWorld* _captureWorld = nullptr;
  AutoHuntLocalStore* _autoHunts = nullptr;

  std::shared_ptr<CharacterSave> _save;
  std::optional<codec::WireTime> _sessionStartedAt;
  std::optional<engine::Duration> _sessionStartedOnClock;
  int64_t _playSecondsAtStart = 0;
  engine::Future<void> _persistChain = engine::Future<void>::value();
  bool _hotbarLoaded = false;
};

}  // namespace vorthune
