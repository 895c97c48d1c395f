#pragma once
// Accepting, cancelling and turning in quests, and crediting kills to them.
// The character is reached only through `QuestAuthorityPorts`, so the same
// rules run in the world step (ports = the world model), in solo play (the
// host's adjusted ports) and without a world for a client's prediction.
// Refused accepts and cancels answer no events; refused turn-ins answer one
// rejection. Rewards travel in the reward event: whoever applies it adds
// the gold, experience and items, so each reward lands exactly once.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "core/rng.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/world_ports.h"

namespace vorthune {

class HeadlessDungeonState;

struct QuestTurnInRejection {
  static std::string message(const std::string& code);
};

class QuestAuthority {
 public:
  using Events = std::vector<SimEventPtr>;
  using GrantMap = InsertionOrderedMap<int64_t, int64_t>;

  // `world` none: the client's prediction (quest items and crafts refuse).
  QuestAuthority(QuestAuthorityPorts ports, HeadlessDungeonState* world, Rng& random);

  Events applyAcceptQuest(const AcceptQuestIntent& intent, bool gatesWaived = false);
  Events applyCancelQuest(const CancelQuestIntent& intent);
  // `spriteId` of the slain creature; `pocketId` of the hidden pocket the actor is in.
  Events noteKill(const std::string& actorId, int64_t spriteId, const std::optional<std::string>& pocketId);
  // A successful forge craft of `recipeItemId` (the forge's port says which
  // craft quests it counts for).
  Events noteCraft(const std::string& actorId, int64_t recipeItemId);
  Events applyTurnInQuest(const TurnInQuestIntent& intent, bool objectiveWaived = false,
                          const GrantMap* pendingGrants = nullptr);

  struct FastTrack {
    std::optional<std::string> blockedAt;
    std::optional<std::string> reason;
    int64_t turnedIn = 0;
    Events events;
  };
  // Turns in every quest of the line before `step` (1-based) and accepts
  // the one at it; stops at the first that does not go through, keeping
  // the ones before.
  FastTrack fastTrackQuestLine(const std::string& actorId, const std::vector<const QuestBalanceEntry*>& line,
                               int64_t step, bool acceptStep = true);

  // Takes from the last row to the first; all or nothing.
  static bool consumeHeldItems(items::Bag& bag, int64_t classId, int64_t quantity);
  // The sum per class must be held before anything is taken.
  static bool consumeHeldItemLines(items::Bag& bag, const std::vector<QuestRewardStack>& lines);
  // Whether a bag with `usedSlots` of `capacity` taken can take a reward: a
  // stacking class already held (in `heldStackable`) or named before in the
  // reward needs no new row, every other unit one. Rows with a class or a
  // count below 1 are skipped; an empty reward does not fit.
  static bool canFitRewardQuantitiesInInventory(const std::set<int64_t>& heldStackable, int64_t capacity,
                                                const items::StackTest& stacks, const GrantMap& counts,
                                                int64_t usedSlots);

 private:
  std::optional<QuestProgress> entry(const std::string& actorId, const std::string& questId) const;
  void store(const std::string& actorId, const std::string& questId, const QuestProgress& p);
  std::vector<ShopPurchaseLine> grantLines(const QuestBalanceEntry& q, const std::string& actorId);

  QuestAuthorityPorts _ports;
  HeadlessDungeonState* _world;
  Rng& _random;
};

}  // namespace vorthune
