#pragma once
// The auto-hunt brain: for one hunting character at one moment it decides
// what to do next (drink, heal, keep a buff up, pick or drop a target, cast,
// strike, walk). It holds no state: the world comes in through a view, the
// memory of the hunt lives in a run its caller keeps, and the decisions go
// out as a short list of actions the caller carries out. The server's
// offline hunt and the client's own auto-hunt share it.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/items/bag_rules.h"
#include "sim/protocol/auto_hunt_settings.h"
#include "sim/world/auto_hunt_session.h"  // AutoHuntRun

namespace vorthune {

struct AutoHuntMonster {
  int64_t entityId = 0;
  int64_t tileX = 0, tileY = 0;
  int64_t hp = 0;
  bool operator==(const AutoHuntMonster&) const = default;
};

struct AutoHuntAlly {
  std::string actorId;
  int64_t tileX = 0, tileY = 0;
  int64_t hp = 0, maxHp = 0;
  bool operator==(const AutoHuntAlly&) const = default;
};

// Walk until the Chebyshev distance to the tile is at most `within`.
struct AutoHuntWalkTo {
  int64_t floorId = 0, tileX = 0, tileY = 0, within = 0;
  bool operator==(const AutoHuntWalkTo&) const = default;
};
struct AutoHuntBasicAttack {
  AutoHuntMonster monster;
  bool operator==(const AutoHuntBasicAttack&) const = default;
};
struct AutoHuntClearTarget {
  int64_t entityId = 0;
  bool operator==(const AutoHuntClearTarget&) const = default;
};
struct AutoHuntSelectTarget {
  AutoHuntMonster monster;
  bool operator==(const AutoHuntSelectTarget&) const = default;
};
struct AutoHuntCastAt {
  int64_t spellId = 0;
  AutoHuntMonster monster;
  bool operator==(const AutoHuntCastAt&) const = default;
};
struct AutoHuntCastOnAlly {
  int64_t spellId = 0;
  AutoHuntAlly ally;
  bool operator==(const AutoHuntCastOnAlly&) const = default;
};
struct AutoHuntCastOnSelf {
  int64_t spellId = 0;
  bool operator==(const AutoHuntCastOnSelf&) const = default;
};
struct AutoHuntDrinkPotion {
  int64_t itemClassId = 0;
  bool operator==(const AutoHuntDrinkPotion&) const = default;
};
using AutoHuntAction = std::variant<AutoHuntWalkTo, AutoHuntBasicAttack, AutoHuntClearTarget, AutoHuntSelectTarget,
                                    AutoHuntCastAt, AutoHuntCastOnAlly, AutoHuntCastOnSelf, AutoHuntDrinkPotion>;

// The brain's one window on the world: the server reads its world state,
// the client its local character.
class AutoHuntView {
 public:
  virtual ~AutoHuntView() = default;
  virtual bool alive() const = 0;
  virtual double now() const = 0;
  virtual bool incapacitated() const = 0;
  virtual int64_t floorId() const = 0;
  virtual int64_t tileX() const = 0;
  virtual int64_t tileY() const = 0;
  virtual int64_t hp() const = 0;
  virtual int64_t maxHp() const = 0;
  virtual int64_t mana() const = 0;
  virtual int64_t maxMana() const = 0;
  virtual std::optional<int64_t> potionFor(items::PotionCarryKind kind) const = 0;
  virtual bool canCast(int64_t spellId) const = 0;
  virtual int64_t spellRangeTiles(int64_t spellId) const = 0;
  virtual bool toggleActive(int64_t spellId) const = 0;
  virtual std::vector<AutoHuntMonster> monsters() const = 0;
  virtual std::vector<AutoHuntAlly> partyMembers() const = 0;
  virtual bool lineClear(int64_t tileX, int64_t tileY) const = 0;
  virtual bool onNonPvpGround() const = 0;
  virtual int64_t reachTiles() const = 0;
  virtual bool attackReady() const = 0;
};

struct AutoHuntSpells {
  static bool isToggle(int64_t spellId);
  static bool isDamageSkill(int64_t spellId);
  static bool isSelfHeal(int64_t spellId);
  static double keepActiveRecastSeconds(int64_t spellId);
};

struct AutoHuntBrain {
  static constexpr double kPotionGapSeconds = 2;
  static constexpr double kStallSeconds = 5;
  static constexpr double kSkipSeconds = 20;
  static constexpr double kKeepActiveRetrySeconds = 0.5;
  static constexpr int64_t kDefaultPartyHealSpellId = 9034;

  // At most one potion, one keep-active cast, one target change and one
  // final action, in that order.
  static std::vector<AutoHuntAction> decide(const AutoHuntView& view, const AutoHuntSettings& settings,
                                            AutoHuntRun& run);
};

}  // namespace vorthune
