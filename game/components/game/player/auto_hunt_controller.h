#pragma once
// The auto-hunt bot of the local hero: every 200 ms a brain decides what to
// do next from a picture of the client world, and the controller carries the
// decisions out with the operations a player would use. A running hunt can
// be handed over to the world server, which keeps hunting after the player
// leaves.
#include <cstdint>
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

// What the hunt reads of the game around the hero: the hero, its spells,
// the party's other actor ids and the counterpart creature of another
// player (indexed by actor id, so no creature scan). The controls mount
// implements it; no spells leaves the hunt to strikes and potions, no
// counterparts leaves it without a party.
class AutoHuntWorld {
 public:
  virtual ~AutoHuntWorld() = default;
  virtual Character* hero() const = 0;
  virtual SpellCaster* spells() const = 0;
  virtual std::vector<std::string> partyActorIds() const = 0;
  virtual Creature* counterpart(const std::string& actorId) const = 0;
};

// What the hero's spells and party give the hunt, read from its world.
class AutoHuntHero {
 public:
  explicit AutoHuntHero(const AutoHuntWorld& world) : _world(world) {}
  // Learned, affordable, off cooldown and allowed where the hero stands.
  bool canCast(int64_t spellId) const;
  bool toggleActive(int64_t spellId) const;
  // The other party members on the hero's floor, with their vitals.
  std::vector<AutoHuntAlly> partyMembers() const;
  // Casts at the hero's current target, or on the hero when it has none
  // to aim at; true when the cast went out.
  bool cast(int64_t spellId) const;
  bool castOnSelf(int64_t spellId) const;
  bool castOnAlly(int64_t spellId, const std::string& actorId) const;

 private:
  const AutoHuntWorld& _world;
};

// The brain behind the controller: the shared hunting rules over the hero
// (`CharacterAutoHuntBrain`), or a scripted one in tests.
class AutoHuntBrainPort {
 public:
  virtual ~AutoHuntBrainPort() = default;
  virtual std::vector<AutoHuntAction> decide(const Character& hero, const AutoHuntSettings& settings,
                                             AutoHuntRun& run) = 0;
};

// The client's picture of the hero for the shared brain: its vitals, the
// monsters it sees near it, its floor's walls, and through its world the
// hero's spells and party; its strikes are the hero's own target loop.
class CharacterAutoHuntView final : public AutoHuntView {
 public:
  static constexpr int64_t kMonsterRangeTiles = 7;
  // No world: no casts and no party.
  CharacterAutoHuntView(const Character& hero, double now, const AutoHuntWorld* world = nullptr)
      : _hero(hero), _now(now) {
    if (world) _spells.emplace(*world);
  }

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
  std::optional<AutoHuntHero> _spells;
};

class CharacterAutoHuntBrain final : public AutoHuntBrainPort {
 public:
  // `world` (none: no casts and no party) outlives the brain.
  explicit CharacterAutoHuntBrain(const AutoHuntWorld* world = nullptr) : _world(world) {}
  std::vector<AutoHuntAction> decide(const Character& hero, const AutoHuntSettings& settings,
                                     AutoHuntRun& run) override;

 private:
  const AutoHuntWorld* _world;
};

class AutoHuntController {
 public:
  static constexpr int64_t kTickMs = 200;
  static constexpr int64_t kHandOverWaitMs = 8000;
  static constexpr double kWalkRepeatSeconds = 0.35;

  // `world` and `brain` outlive the controller.
  AutoHuntController(const AutoHuntWorld& world, AutoHuntBrainPort& brain);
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

  const AutoHuntWorld& _world;
  AutoHuntBrainPort& _brain;
  AutoHuntHero _spells;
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
