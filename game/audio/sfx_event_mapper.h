#pragma once
// Turns the simulation's events into sound cues: the local player's own
// hits, casts, quests and trades without a position, everyone else's at
// their place. Mapping runs before a batch is applied, so the view still
// shows the world as it was before the events.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/sfx_director.h"
#include "sim/protocol/event.h"

namespace vorthune {

struct ActorDamagedEvent;
struct EntityDamagedEvent;
struct EquipmentChangedEvent;
struct ItemEnhancedEvent;

// What the sounds read of the client world. Answers are for the moment of
// the call; nothing is kept.
class ClientSfxWorldView {
 public:
  virtual ~ClientSfxWorldView() = default;
  // (ground gid, decor gid) of a tile of the shown floor; nothing elsewhere.
  virtual std::optional<std::pair<int64_t, int64_t>> tileGidsAt(int64_t floorId, int64_t x, int64_t y) const = 0;
  virtual std::optional<std::string> entityName(int64_t entityId) const = 0;
  virtual std::optional<SfxPos> entityPos(int64_t entityId) const = 0;
  virtual std::optional<bool> isFemale(const std::string& actorId) const = 0;
  virtual std::string localActorId() const = 0;
  virtual std::optional<SfxPos> actorPos(const std::string& actorId) const = 0;
  virtual std::optional<SfxPos> listener() const = 0;
};

class SfxEventMapper {
 public:
  explicit SfxEventMapper(const ClientSfxWorldView& view) : _view(view) {}

  std::vector<SfxCue> cuesFor(const SimEvent& event);
  void reset();

  static SfxCue localStepCue(int64_t floorId, int64_t groundGid, int64_t decorGid);
  static SfxCue upgradeSuccessCue(int64_t streak);
  static std::string upgradeItemKey(const ItemEnhancedEvent& e);
  static std::string stairsSound(std::optional<int64_t> fromFloor, int64_t toFloor);
  static double playerHitGain(int64_t damage, int64_t maxHp);
  static std::optional<std::string> statusSound(const std::optional<std::string>& kind, const std::string& element,
                                                double slowSeconds);

 private:
  bool isLocal(const std::string& actorId) const { return actorId == _view.localActorId(); }
  std::optional<SfxPos> remoteActorPos(const std::string& actorId) const;
  void track(const SimEvent& event);
  // The cues of one family of events; false for an event of another family.
  bool socialCues(const SimEvent& event, std::vector<SfxCue>& out, std::optional<int64_t> previousFloor);
  bool itemCues(const SimEvent& event, std::vector<SfxCue>& out);
  bool spellCues(const SimEvent& event, std::vector<SfxCue>& out);
  bool fightCues(const SimEvent& event, std::vector<SfxCue>& out);
  // A cue of the local player's own event, when `when` holds.
  void localKey(std::vector<SfxCue>& out, const std::string& actorId, bool when, const char* key);
  std::optional<std::string> castSound(int64_t spellId, const std::string& actorId) const;
  static std::optional<std::string> actorHit(const ActorDamagedEvent& e);
  static std::optional<std::string> entityHit(const EntityDamagedEvent& e);
  std::optional<std::string> equipSound(const EquipmentChangedEvent& e);
  std::string family(int64_t entityId) const;

  void add(std::vector<SfxCue>& out, std::optional<std::string> key, std::optional<SfxPos> at = std::nullopt,
           bool exact = false, double gain = 1) const;
  void forActor(std::vector<SfxCue>& out, const std::string& actorId, std::optional<std::string> key,
                double gain = 1) const;

  const ClientSfxWorldView& _view;
  std::optional<std::map<int64_t, int64_t>> _lastEquipment;
  bool _inCombat = false;
  std::set<int64_t> _aggroed;
  std::map<std::string, SfxPos> _lastPositions;
  int64_t _upgradeStreak = 0;
  std::optional<std::string> _upgradeItem;
};

// Turns a rise of the local player's level into the level-up cue; the first
// sample after a reset is silent.
class SfxLocalStatus {
 public:
  std::vector<SfxCue> sample(int64_t level);
  void reset() { _level.reset(); }

 private:
  std::optional<int64_t> _level;
};

}  // namespace vorthune
