#pragma once
// The auto-hunt bot of the local hero: every 200 ms a brain decides what to
// do next from a picture of the client world, and the controller carries the
// decisions out with the operations a player would use. A running hunt can
// be handed over to the world server, which keeps hunting after the player
// leaves.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "sim/bots/auto_hunt_brain.h"
#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {

class Character;
class SpellCaster;
class Creature;

// What the hero's spells and party give the hunt. Unset members leave the
// hunt to strikes and potions (no casts, no party).
struct AutoHuntHeroPorts {
  // Learned, affordable, off cooldown and allowed where the hero stands.
  std::function<bool(int64_t spellId)> canCast;
  std::function<bool(int64_t spellId)> toggleActive;
  // The other party members on the hero's floor, with their vitals.
  std::function<std::vector<AutoHuntAlly>()> partyMembers;
  // Casts at the hero's current target, or on the hero when it has none
  // to aim at; true when the cast went out.
  std::function<bool(int64_t spellId)> cast;
  std::function<bool(int64_t spellId)> castOnSelf;
  std::function<bool(int64_t spellId, const std::string& actorId)> castOnAlly;
};

// Where the ports read the live state: the hero's spells, the party's other
// actor ids and the counterpart creature of another player (indexed by
// actor id, so no creature scan).
struct AutoHuntHeroSources {
  std::function<SpellCaster*()> spells;
  std::function<std::vector<std::string>()> partyActorIds;
  std::function<Creature*(const std::string& actorId)> counterpart;
};
AutoHuntHeroPorts autoHuntHeroPorts(AutoHuntHeroSources sources);

// The brain behind the controller: the shared hunting rules over the hero
// (`CharacterAutoHuntBrain`), or a scripted one in tests.
class AutoHuntBrainPort {
 public:
  virtual ~AutoHuntBrainPort() = default;
  virtual std::vector<AutoHuntAction> decide(const Character& hero, const AutoHuntSettings& settings,
                                             AutoHuntRun& run) = 0;
};

// The client's picture of the hero for the shared brain: its vitals, the
// monsters it sees near it, its floor's walls, and through the hero ports
// its spells and party; its strikes are the hero's own target loop.
class CharacterAutoHuntView final : public AutoHuntView {
 public:
  static constexpr int64_t kMonsterRangeTiles = 7;
  CharacterAutoHuntView(const Character& hero, double now, const AutoHuntHeroPorts* ports = nullptr)
      : _hero(hero), _now(now), _ports(ports) {}

  bool alive() const override;
  double now() const override { return _now; }
  bool incapacitated() const override;
  int64_t floorId() const override;
  int64_t tileX() const override;
  int64_t tileY() const override;
  int64_t hp() const override;
  int64_t maxHp() const override;
  int64_t mana() const override;
  int64_t maxMana() const override;
  std::optional<int64_t> potionFor(items::PotionCarryKind kind) const override;
  bool canCast(int64_t spellId) const override;
  int64_t spellRangeTiles(int64_t spellId) const override;
  bool toggleActive(int64_t spellId) const override;
  std::vector<AutoHuntMonster> monsters() const override;
  std::vector<AutoHuntAlly> partyMembers() const override;
  bool lineClear(int64_t tileX, int64_t tileY) const override;
  bool onNonPvpGround() const override;
  int64_t reachTiles() const override;
  bool attackReady() const override { return true; }

 private:
  const Character& _hero;
  double _now;
  const AutoHuntHeroPorts* _ports;
};

class CharacterAutoHuntBrain final : public AutoHuntBrainPort {
 public:
  // `ports` (none: no casts and no party) outlives the brain.
  explicit CharacterAutoHuntBrain(const AutoHuntHeroPorts* ports = nullptr) : _ports(ports) {}
  std::vector<AutoHuntAction> decide(const Character& hero, const AutoHuntSettings& settings,
                                     AutoHuntRun& run) override;

 private:
  const AutoHuntHeroPorts* _ports;
};

class AutoHuntController {
 public:
  static constexpr int64_t kTickMs = 200;
  static constexpr int64_t kHandOverWaitMs = 8000;
  static constexpr double kWalkRepeatSeconds = 0.35;

  // `ports` (none: casts are dropped) outlives the controller.
  AutoHuntController(std::function<Character*()> hero, AutoHuntBrainPort& brain,
                     const AutoHuntHeroPorts* ports = nullptr);
  ~AutoHuntController();

  void start();
  void stop();
  bool running() const { return _run.has_value(); }
  bool handingOver() const { return _handingOver; }
  // None on success, else a text for the player. Resolves at the world's
  // answer or after 8 s without one.
  engine::Future<std::optional<std::string>> handOverToWorld();
  // The bridge's answer to a hand-over; later answers are ignored.
  void completeHandOver(std::optional<std::string> refusal);

  AutoHuntSettings settings;

 private:
  void _tick();
  void _execute(Character& hero, const AutoHuntAction& action);
  void _select(Character& hero, int64_t entityId);
  // Tells the world whether it takes party invites for the hunting hero.
  void _syncAutoAcceptPartyInvites(Character& hero, bool enabled);
  void _finishHandOver(uint64_t generation, std::optional<std::string> answer);
  double _seconds() const;

  std::function<Character*()> _hero;
  AutoHuntBrainPort& _brain;
  const AutoHuntHeroPorts* _ports;
  std::optional<AutoHuntRun> _run;
  engine::Timer _timer;
  double _lastWalkAt = -1e300;
  std::optional<AutoHuntWalkTo> _lastWalkTarget;
  bool _handingOver = false;
  std::optional<engine::Completer<std::optional<std::string>>> _handOver;
  engine::Timer _handOverTimer;
  uint64_t _handOverGeneration = 0;
  std::shared_ptr<AutoHuntController*> _self;
};

}  // namespace vorthune
