#pragma once
// Offline hunts on a server world: a player hands the hunt to the world,
// which asks the auto-hunt brain once a step for every hunter and turns its
// actions into ordinary intents, under the same rules as the player's own.
// Hunters count as asleep 180 s after the start; a session ends after 8 h,
// on death or leave, or when the player acts again.
#include <string>
#include <vector>

#include "sim/bots/auto_hunt_brain.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct PathFrameBudget;
struct CombatWorldState;
using SimEvents = std::vector<SimEventPtr>;

// The server's answers to the brain, read from the world state as asked.
class AutoHuntWorldView final : public AutoHuntView {
 public:
  static constexpr int64_t kMonsterRangeTiles = 7;

  AutoHuntWorldView(HeadlessDungeonState& world, const HeadlessActor& hunter,
                    const CombatWorldState* combat = nullptr)
      : _world(world), _hunter(hunter), _combat(combat) {}

  bool alive() const override;
  double now() const override;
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
  bool attackReady() const override;
  // The attack kind the server accepts for the hunter's strikes.
  std::string attackKind() const;

 private:
  HeadlessDungeonState& _world;
  const HeadlessActor& _hunter;
  const CombatWorldState* _combat;
};

struct AutoHuntAuthority {
  static constexpr int64_t kMaxBaseDistanceTiles = 30;
  static constexpr double kTakeoverGraceSeconds = 3;

  // One event: started, or rejected with "unavailable".
  static SimEvents applyStart(const StartOfflineAutoHuntIntent& intent, HeadlessDungeonState& world);
  static SimEvents applySetAutoAcceptPartyInvites(const SetAutoAcceptPartyInvitesIntent& intent,
                                                  HeadlessDungeonState& world);
  // Every target, strike, cast and potion of every hunter, then the steps.
  // Each search takes its share of what is left of the step's budget.
  static std::vector<SimIntentPtr> decideAll(HeadlessDungeonState& world, PathFrameBudget& budget,
                                             const CombatWorldState* combat = nullptr);
  // Wake events first, then the hunters newly asleep.
  static SimEvents tickSleep(HeadlessDungeonState& world);
  static bool hasSession(const HeadlessDungeonState& world, const std::string& actorId);
  // Ends the session when the player's own intent is an action (a potion,
  // a cast, a step or a strike) sent from 3 s after the start on.
  static bool applyPlayerTakeover(HeadlessDungeonState& world, const std::string& actorId, const SimIntent& intent);
};

}  // namespace vorthune
