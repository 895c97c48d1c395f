/*
 * Carries a quest from accept through kill and craft progress to turn-in or cancel, and can
 * fast-track a player along a line of quests. Each rule reads the stored record through entry(),
 * makes its refusals before it changes that record, and reports the outcome as events. The `kills`
 * field is the progress counter for crafts and story flags as well as kills. Turn-in puts reward
 * items into an event and not into the bag, so the fast track, which runs several turn-ins in a
 * row, has to carry a running total of what is still to be granted.
 */
#include "sim/quests/quest_authority.h"

#include <algorithm>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/character_build/forge_authority.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/bag_rules.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/wand_infusion.h"
#include "sim/quests/npc_authority.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/forge_craft_quest.h"
#include "sim/quests/passage_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/quests/story_authority.h"
#include "sim/story_activities.h"
#include "sim/world/actor_bag_event.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

std::shared_ptr<QuestTurnInRejectedEvent> turnInRefusal(const TurnInQuestIntent& intent, const char* reason) {
  auto e = std::make_shared<QuestTurnInRejectedEvent>();
  e->actorId = intent.actorId;
  e->questId = intent.questId;
  e->reason = reason;
  return e;
}

std::shared_ptr<QuestProgressEvent> progressEvent(const std::string& actorId, const QuestBalanceEntry& q,
                                                  int64_t kills) {
  auto e = std::make_shared<QuestProgressEvent>();
  e->actorId = actorId;
  e->questId = q.id;
  e->kills = kills;
  e->count = q.count;
  return e;
}

// The result refers to one buffer per thread that the next call clears and refills, so use it at
// once and do not keep the reference.
const std::vector<int64_t>& catalogueWeaponIds() {
  // Read per call: the item table may be reloaded between worlds.
  thread_local std::vector<int64_t> ids;
  ids.clear();
  for (const auto& [id, entry] : ItemBalanceData::byId())
    if (ItemBalanceData::kindFor(id) == ItemKind::weapon) ids.push_back(id);
  return ids;
}

}  // namespace

// Counts the new slots a grant needs: one for a stackable class not yet held, none for one already
// held, and one per unit for the rest. With capacity 20 and 17 used, ten of a held stackable,
// three of a new stackable and two non-stackables need 0 + 1 + 2 = 3 slots, which just fits.
bool QuestAuthority::canFitRewardQuantitiesInInventory(const std::set<int64_t>& heldStackable, int64_t capacity,
                                                       const items::StackTest& stacks, const GrantMap& counts,
                                                       int64_t usedSlots) {
  // An empty request is answered with false, so a caller with nothing to grant must skip the test
  // instead of asking.
  if (counts.empty()) return false;
  std::set<int64_t> held = heldStackable;
  int64_t needed = 0;
  for (const auto& [classId, count] : counts) {
    if (classId <= 0 || count <= 0) continue;
    if (stacks(classId)) {
      if (held.insert(classId).second) ++needed;
    } else {
      needed = items::addCounts(needed, count);
    }
  }
  return capacity - usedSlots >= needed;
}

// Takes all of the quantity or nothing: the held total is tested before the first row changes. A
// quantity of zero or less succeeds and leaves the bag alone.
bool QuestAuthority::consumeHeldItems(items::Bag& bag, int64_t classId, int64_t quantity) {
  if (quantity <= 0) return true;
  if (items::InventoryRowLookup::heldUnits(bag, classId) < quantity) return false;
  // Walking from the back lets a row be erased without shifting those still to visit. Taking 6
  // from rows of 3 (front) and 5 (back) erases the back row and leaves 2 in the front one.
  for (size_t i = bag.size(); i-- > 0 && quantity > 0;) {
    if (bag[i].itemClassId != classId || bag[i].count <= 0) continue;
    const int64_t take = std::min(bag[i].count, quantity);
    bag[i].count -= take;
    quantity -= take;
    if (bag[i].count < 1) bag.erase(bag.begin() + std::ptrdiff_t(i));
  }
  return true;
}

// Lines for the same item are summed first: two lines of 3 need 6 held, while testing them one by
// one would pass with 3. Every sum is checked before anything is taken, so a failure leaves the
// bag as it was.
bool QuestAuthority::consumeHeldItemLines(items::Bag& bag, const std::vector<QuestRewardStack>& lines) {
  InsertionOrderedMap<int64_t, int64_t> wanted;
  for (const QuestRewardStack& l : lines) wanted[l.itemClassId] += l.count;
  for (const auto& [classId, count] : wanted)
    if (items::InventoryRowLookup::heldUnits(bag, classId) < count) return false;
  for (const auto& [classId, count] : wanted) consumeHeldItems(bag, classId, count);
  return true;
}

std::string QuestTurnInRejection::message(const std::string& code) {
  if (code == "not_accepted") return "You have not accepted this quest.";
  if (code == "objective_incomplete") return "Quest objective is not complete yet.";
  if (code == "missing_items") return "You do not carry the required items.";
  if (code == "inventory_full") return "Inventory full \u2014 free some bag space to claim the reward.";
  if (code == "potion_cap")
    return "You carry too many potions (max 100 per type) \u2014 use or stash some to claim the reward.";
  if (code == "no_reward") return "This quest has no reward to claim.";
  // Codes without words of their own end here, among them "unknown_quest" from applyTurnInQuest.
  return "Cannot complete this quest right now.";
}

// The world may be null. Lookups of the actor then give null, which skips the NPC check on accept
// but refuses quests that must hand out an item or a recipe, and collect turn-ins.
QuestAuthority::QuestAuthority(QuestAuthorityPorts ports, HeadlessDungeonState* world, Rng& random)
    : _ports(std::move(ports)), _world(world), _random(random) {}

// Tells "no record" (nullopt) apart from a record that cannot be read, which comes back as a
// default QuestProgress.
std::optional<QuestProgress> QuestAuthority::entry(const std::string& actorId, const std::string& questId) const {
  const std::optional<QuestProgressEntry> e = _ports.questProgress(actorId, questId);
  if (!e) return std::nullopt;
  try {
    return QuestProgress::fromJson(e->object());
  } catch (const QuestTypeError&) {
    return QuestProgress{};  // a stored count that is not a number counts as none
  }
}

void QuestAuthority::store(const std::string& actorId, const std::string& questId, const QuestProgress& p) {
  _ports.setQuestProgress(actorId, questId, QuestProgressEntry(p.toJson()));
}

// An empty list means refused, without a reason. `gatesWaived` lifts the NPC, level, discovery and
// prerequisite checks; story flags, an earlier accept or completion, exclusions, the task limit
// and bag space still apply.
QuestAuthority::Events QuestAuthority::applyAcceptQuest(const AcceptQuestIntent& intent, bool gatesWaived) {
  const QuestBalanceEntry* q = QuestCatalog::questById(intent.questId);
  if (!q) return {};
  const std::string& actorId = intent.actorId;
  HeadlessActor* actor = _world ? _world->actorState(actorId) : nullptr;
  if (!gatesWaived && actor && !NpcAuthority::actorMayUseNpc(*actor, q->giver, *_world)) return {};
  if (!gatesWaived && _ports.level(actorId) < q->minimumLevel) return {};
  // Tested even with gates waived, which is why fastTrackQuestLine raises the quest's required
  // flags before it calls this.
  if (!quest_rules::flagsAllow(*q, [&](const std::string& f) { return _ports.storyFlag(actorId, f); })) return {};
  const std::optional<QuestProgress> old = entry(actorId, q->id);
  if (old && old->accepted) return {};
  if (!q->repeatable && old && old->completed) return {};
  if (!gatesWaived && q->requiresUnlock && !(old && old->discovered())) return {};
  const QuestEntryLookup lookup = [&](const std::string& id) { return entry(actorId, id); };
  if (!gatesWaived && !quest_rules::questPrerequisitesMet(*q, [&](const std::string& id) {
        auto e = lookup(id);
        return e && e->completed;
      }))
    return {};
  if (quest_rules::questExcludedBy(*q, lookup)) return {};
  // A task-board quest is refused while another task is accepted. This quest cannot be the one
  // found, since an accepted record has already returned above.
  if (q->board == QuestBoard::task) {
    if (auto task = quest_rules::acceptedTaskId([&](const std::string& id) {
          auto e = lookup(id);
          return e && e->accepted;
        }))
      return {};
  }
  // Both the quest item and the pattern recipe must fit before either is
  // given, so a full bag refuses the accept with nothing handed out.
  const StoryFlagTest flag = [&](const std::string& f) { return _ports.storyFlag(actorId, f); };
  InsertionOrderedMap<int64_t, int64_t> grants;
  bool grantItem = false;
  if (q->questItemId) {
    // The item goes straight into the actor's bag, so without an actor the quest cannot start.
    if (!actor) return {};
    // A player who already found one of the quest's signs has used the item.
    const bool foundLore = std::any_of(q->targetLoreIds.begin(), q->targetLoreIds.end(),
                                       [&](const std::string& lore) { return flag(StoryAuthority::loreFlag(lore)); });
    if (!foundLore && items::InventoryRowLookup::heldUnits(actor->inventory, *q->questItemId) < 1) {
      grants[*q->questItemId] += 1;
      grantItem = true;
    }
  }
  int64_t recipe = 0;
  if (q->objective == QuestObjective::craft) {
    if (!actor) return {};
    // The pattern has three outcomes: refused stops the accept, a positive id is handed out, and
    // any other id means there is nothing to give.
    const ForgeQuestRecipe pattern = ForgeCraftQuest::recipeOnAccept(*_world, actorId, *q);
    if (pattern.refused) return {};
    recipe = pattern.itemClassId;
    if (recipe > 0) grants[recipe] += 1;
  }
  if (!grants.empty() && !_ports.canFitRewardQuantities(actorId, grants)) return {};
  // Signs already read and NPCs already spoken to count from the start.
  const int64_t start = std::max(old ? old->kills : 0,
                                 StoryAuthority::flagTrackedObjectiveProgress(*q, flag).value_or(0));
  // First write of the accept; the refusals all lie above it. `start` is the larger of the stored
  // count and the one read from flags, so a stored 1 with 3 found by flags begins at 3.
  store(actorId, q->id, (old ? *old : QuestProgress{}).withAcceptedProgress(start));
  Events out;
  auto accepted = std::make_shared<QuestAcceptedEvent>();
  accepted->actorId = actorId;
  accepted->questId = q->id;
  out.push_back(accepted);
  if (start > 0) out.push_back(progressEvent(actorId, *q, start));
  // The bag event goes out only if units really arrived. `grantItem` is set only where an actor
  // was found, so the dereference holds.
  if (grantItem && _world->grantItemToActor(actorId, *q->questItemId, 1) > 0) out.push_back(bagChangedEvent(*actor));
  if (recipe > 0 && _world->grantItemToActor(actorId, recipe, 1) > 0) {
    // Once per character: a copy put in the stash would not stop another.
    actor->storyFlags.setTrue(ForgeCraftQuest::grantedPatternFlag(recipe));
    out.push_back(bagChangedEvent(*actor));
  }
  return out;
}

// A quest that has to be discovered keeps a record with only its unlocked mark. Clearing it would
// hide the quest until another matching kill revealed it. Other quests lose their record,
// including ids the catalogue does not know.
QuestAuthority::Events QuestAuthority::applyCancelQuest(const CancelQuestIntent& intent) {
  const std::optional<QuestProgress> old = entry(intent.actorId, intent.questId);
  if (!old || !old->accepted) return {};
  const QuestBalanceEntry* q = QuestCatalog::questById(intent.questId);
  if (q && q->requiresUnlock)
    store(intent.actorId, intent.questId, QuestProgress{false, 0, true, false});
  else
    _ports.clearQuestProgress(intent.actorId, intent.questId);
  auto e = std::make_shared<QuestCancelledEvent>();
  e->actorId = intent.actorId;
  e->questId = intent.questId;
  return {e};
}

// One kill can advance several quests, reveal hidden ones and open an activity, so the result may
// hold events of all three kinds. A sprite without a creature class does nothing.
QuestAuthority::Events QuestAuthority::noteKill(const std::string& actorId, int64_t spriteId,
                                                const std::optional<std::string>& pocketId) {
  if (spriteId <= 0) return {};
  const std::optional<std::string> className = CreatureBalanceData::classNameFor(spriteId);
  if (!className) return {};
  Events out;
  for (const QuestBalanceEntry* q : QuestCatalog::killQuestsFor(*className)) {
    const std::optional<QuestProgress> old = entry(actorId, q->id);
    // The kill that reveals a quest does not count toward it; `continue` skips the counting, and
    // the player has yet to accept.
    if (q->requiresUnlock && !(old && old->discovered())) {
      QuestProgress found = old.value_or(QuestProgress{});
      found.unlocked = true;
      store(actorId, q->id, found);
      auto e = std::make_shared<QuestUnlockedEvent>();
      e->actorId = actorId;
      e->questId = q->id;
      e->title = q->title;
      e->message = "New task unlocked: " + q->title;
      out.push_back(e);
      continue;
    }
    // A full counter is left alone, so kills beyond the goal send no more progress events.
    if (!old || !old->accepted || old->kills >= q->count) continue;
    // A quest tied to a pocket needs the kill to come from that pocket; a kill with no pocket id
    // does not match.
    if (q->pocketId && pocketId != q->pocketId) continue;
    QuestProgress next = *old;
    next.kills = std::min(old->kills + 1, q->count);
    store(actorId, q->id, next);
    out.push_back(progressEvent(actorId, *q, next.kills));
  }
  // The first kill of an activity's creature opens that activity at its giver.
  if (const ZezavuStoryActivity* activity = ZezavuStoryActivities::byTriggerClassName(*className);
      activity && !_ports.storyFlag(actorId, activity->id)) {
    // This flag is what keeps later kills of the same creature from announcing the activity again.
    _ports.setStoryFlag(actorId, activity->id);
    auto e = std::make_shared<ActivityUnlockedEvent>();
    e->actorId = actorId;
    e->activityId = activity->id;
    e->message = activity->notice;
    out.push_back(e);
  }
  return out;
}

// Tests the whole catalogue, since one crafted recipe may count for several accepted quests.
// Progress goes up by one per call and stops at the quest's count.
QuestAuthority::Events QuestAuthority::noteCraft(const std::string& actorId, int64_t recipeItemId) {
  Events out;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    if (!ForgeCraftQuest::craftCounts(q, recipeItemId)) continue;
    const std::optional<QuestProgress> old = entry(actorId, id);
    if (!old || !old->accepted || old->kills >= q.count) continue;
    QuestProgress next = *old;
    next.kills = std::min(old->kills + 1, q.count);
    store(actorId, id, next);
    out.push_back(progressEvent(actorId, q, next.kills));
  }
  return out;
}

// Builds the reward in a fixed order: set stacks, rites, then the random picks. It draws from the
// shared random source, so a second call can give other items; roll once per turn-in and use those
// lines for both the fit test and the event.
std::vector<ShopPurchaseLine> QuestAuthority::grantLines(const QuestBalanceEntry& q, const std::string& actorId) {
  std::vector<ShopPurchaseLine> lines;
  for (const QuestRewardStack& s : q.rewardStacks)
    lines.push_back({s.itemClassId, s.count, items::SimWandInfusion::resolveElement(s.itemClassId, {}, &_random), {}});
  // The quest's rites, unless the player knows or carries them already.
  const HeadlessActor* holder = _world ? _world->actorState(actorId) : nullptr;
  // Without an actor nothing is excluded, and each rite of the quest is granted.
  const Codex excluded = holder ? ForgeCraftingAuthority::excludedRecipes(*holder) : Codex{};
  for (int64_t rite : ForgeCrafting::passiveRecipesForQuest(q.id))
    if (!ForgeCrafting::knowsRecipe(excluded, rite)) lines.push_back({rite, 1, std::nullopt, {}});
  const items::item_groups::NextInt nextInt = [this](int64_t bound) { return _random.nextInt(bound); };
  const std::optional<ElementProgression> progression =
      _ports.progression ? _ports.progression(actorId) : std::nullopt;
  const auto pick = [&](const items::SplitPool& pool, bool randomWeapon) {
    const std::vector<int64_t>& weapons = catalogueWeaponIds();
    const items::RewardWeaponSelection s = items::item_groups::pickQuestRewardSelection(
        weapons, nextInt, progression ? &*progression : nullptr, pool, randomWeapon);
    // An id of zero or less means the pool gave nothing, and no line is added.
    if (s.itemClassId > 0)
      lines.push_back(
          {s.itemClassId, 1, items::SimWandInfusion::resolveElement(s.itemClassId, s.attackElement, &_random), {}});
  };
  // Groups, single ids and the random weapon share one pick, so together they yield at most one
  // item. Unique groups get a pick of their own below, so a quest with both kinds can give two.
  if (!q.rewardItemIds.empty() || !q.rewardItemGroups.empty() || q.rewardRandomWeapon)
    pick(items::SplitPool{q.rewardItemGroups, q.rewardItemIds, {}}, q.rewardRandomWeapon);
  if (!q.rewardItemUniqueGroups.empty()) pick(items::SplitPool{{}, {}, q.rewardItemUniqueGroups}, false);
  return items::expandNonStackableGrantLines(lines);
}

// Settles one quest: objective, reward roll, bag space, then the changes. `objectiveWaived` skips
// the objective test and also leaves collect items in the bag. `pendingGrants` are rewards
// promised earlier that must still find room.
QuestAuthority::Events QuestAuthority::applyTurnInQuest(const TurnInQuestIntent& intent, bool objectiveWaived,
                                                        const GrantMap* pendingGrants) {
  const QuestBalanceEntry* q = QuestCatalog::questById(intent.questId);
  if (!q) return {turnInRefusal(intent, "unknown_quest")};
  const std::string& actorId = intent.actorId;
  const std::optional<QuestProgress> old = entry(actorId, q->id);
  if (!old || !old->accepted) return {turnInRefusal(intent, "not_accepted")};
  HeadlessActor* actor = _world ? _world->actorState(actorId) : nullptr;
  const bool collects = q->objective == QuestObjective::collect && !objectiveWaived;
  if (!objectiveWaived) {
    if (q->objective == QuestObjective::collect) {
      // A collect quest with no lines is refused here, so an empty list does not count as a met
      // objective.
      if (!actor || q->collectLines().empty() ||
          !quest_rules::questObjectiveMet(*q, old, [&](int64_t classId) {
            return items::InventoryRowLookup::heldUnits(actor->inventory, classId);
          }))
        return {turnInRefusal(intent, "missing_items")};
    } else if (old->kills < q->count) {
      return {turnInRefusal(intent, "objective_incomplete")};
    }
  }
  // The fit test needs the real items, so the roll has to come before it.
  std::vector<ShopPurchaseLine> lines = grantLines(*q, actorId);
  if (lines.empty() && q->rewardExperience < 1 && q->rewardGold < 1) return {turnInRefusal(intent, "no_reward")};
  // Summed by item because space is judged per class, while the lines may name one class several
  // times.
  GrantMap totals;
  for (const ShopPurchaseLine& l : lines)
    if (l.itemClassId >= 1 && l.count >= 1) totals[l.itemClassId] += l.count;
  if (!totals.empty()) {
    // Earlier rewards of a fast track are not in the bag yet. If 2 of an item are pending and this
    // quest gives 1, room for 3 is asked.
    if (pendingGrants)
      for (const auto& [classId, count] : *pendingGrants) totals[classId] += count;
    if (!_ports.canFitRewardQuantities(actorId, totals)) {
      // Runs after the fit has failed and only picks which reason the player is told.
      const bool potions = actor && !items::InventoryPotionPolicy::canGrantQuantities(actor->inventory, totals);
      return {turnInRefusal(intent, potions ? "potion_cap" : "inventory_full")};
    }
  }
  Events out;
  if (collects) {
    // The objective test above saw the items, so this takes them all.
    if (!QuestAuthority::consumeHeldItemLines(actor->inventory, q->collectLines()))
      return {turnInRefusal(intent, "missing_items")};
    out.push_back(bagChangedEvent(*actor));
  }
  // No record from afterTurnIn means nothing is worth keeping, so the stored entry is cleared.
  if (const std::optional<QuestProgress> after = old->afterTurnIn(*q))
    store(actorId, q->id, *after);
  else
    _ports.clearQuestProgress(actorId, q->id);
  // Ids are worked out against the bag as it stands now, after the collected items have left it.
  if (actor)
    lines = items::assignInstanceIdsToGrantLines(actor->inventory, HeadlessDungeonState::isStackableItem, lines);
  // A missing port counts as no rebirths. They change the experience only; gold is passed on as
  // the catalogue gives it.
  const int64_t rebirths = _ports.rebirths ? _ports.rebirths(actorId) : 0;
  out.push_back(std::make_shared<QuestRewardEvent>(QuestRewardEvent::make(
      actorId, GrandRebirthRules::applyToExperience(q->rewardExperience, rebirths), q->rewardGold, lines, q->id)));
  // The record stored above may already say completed, so this view leaves the current quest out
  // by id. A quest is announced when its prerequisites fail in this view and pass in the next: if
  // it needs A and B, and B was done, turning in A announces it.
  const auto completedBefore = [&](const std::string& id) {
    auto e = entry(actorId, id);
    return id != q->id && e && e->completed;
  };
  const auto completedNow = [&](const std::string& id) { return id == q->id || completedBefore(id); };
  for (const auto& [id, c] : QuestCatalog::byId()) {
    const std::vector<std::string> prereqs = c.allPrerequisiteIds();
    const bool names = std::find(prereqs.begin(), prereqs.end(), q->id) != prereqs.end() ||
                       std::find(c.requiresAnyCompletedQuestIds.begin(), c.requiresAnyCompletedQuestIds.end(),
                                 q->id) != c.requiresAnyCompletedQuestIds.end();
    if (!names || !quest_rules::questPrerequisitesMet(c, completedNow) ||
        quest_rules::questPrerequisitesMet(c, completedBefore))
      continue;
    auto e = std::make_shared<QuestUnlockedEvent>();
    e->actorId = actorId;
    e->questId = c.id;
    e->title = c.title;
    e->message = "New quest unlocked: " + c.title;
    out.push_back(e);
  }
  // A story chapter may open a sealed way.
  if (const PassageEntry* passage = PassageCatalog::byChapter(q->id)) {
    const std::string flag = PassageCatalog::flagFor(passage->id);
    // The flag may already be up from an earlier turn-in or the back-fill; the message is then not
    // repeated.
    if (!_ports.storyFlag(actorId, flag)) {
      _ports.setStoryFlag(actorId, flag);
      auto e = std::make_shared<StoryFlagsEvent>();
      e->actorId = actorId;
      e->flags = {flag};
      e->message = "The way into " + passage->displayName + " is open to you.";
      out.push_back(e);
    }
  }
  return out;
}

// `step` counts from 1: with 3, the first two quests are turned in and the third is accepted if
// `acceptStep` is set. The run stops at the first refusal, names the quest and reason, and keeps
// what was done before it.
QuestAuthority::FastTrack QuestAuthority::fastTrackQuestLine(const std::string& actorId,
                                                             const std::vector<const QuestBalanceEntry*>& line,
                                                             int64_t step, bool acceptStep) {
  FastTrack result;
  GrantMap pending;
  std::vector<std::string> raised;
  // Quest events wait here so that finish() can put one event with all raised flags ahead of them.
  Events collected;
  // Records only flags that were not yet up, so the flags event lists real changes and no
  // duplicates.
  const auto raise = [&](const std::string& flag) {
    if (_ports.storyFlag(actorId, flag)) return;
    _ports.setStoryFlag(actorId, flag);
    raised.push_back(flag);
  };
  // Moves the result and the collected events out, so call it once, as the returned value.
  const auto finish = [&]() {
    if (!raised.empty()) {
      auto flags = std::make_shared<StoryFlagsEvent>();
      flags->actorId = actorId;
      flags->flags = raised;
      result.events.push_back(flags);
    }
    append(result.events, std::move(collected));
    return std::move(result);
  };
  for (int64_t i = 0; i + 1 < step && i < int64_t(line.size()); ++i) {
    const QuestBalanceEntry& q = *line[size_t(i)];
    const std::optional<QuestProgress> old = entry(actorId, q.id);
    if (old && old->completed) continue;
    // Writes an accepted record with a full counter, because applyTurnInQuest refuses a quest that
    // is not accepted even when the objective is waived.
    store(actorId, q.id, QuestProgress{true, q.count, old && old->discovered(), false});
    TurnInQuestIntent turnIn;
    turnIn.actorId = actorId;
    turnIn.questId = q.id;
    Events turned = applyTurnInQuest(turnIn, true, &pending);
    const auto reward = std::find_if(turned.begin(), turned.end(),
                                     [](const SimEventPtr& e) { return e->kind() == SimEventKind::questReward; });
    // Refusals come back as events too, so success is judged by a reward event and not by a
    // non-empty list. On failure the old record is put back, or cleared if there was none, to undo
    // the write above.
    if (reward == turned.end()) {
      if (old)
        store(actorId, q.id, *old);
      else
        _ports.clearQuestProgress(actorId, q.id);
      result.blockedAt = q.id;
      if (!turned.empty())
        if (auto r = eventAs<QuestTurnInRejectedEvent>(turned.front())) result.reason = r->reason;
      return finish();
    }
    // The kind test in the search makes this cast valid. The items join `pending` so that the next
    // turn-in leaves room for them.
    for (const ShopPurchaseLine& l : static_cast<const QuestRewardEvent&>(**reward).items)
      if (l.itemClassId >= 1 && l.count >= 1) pending[l.itemClassId] += l.count;
    // Raised after the turn-in succeeded, so a blocked quest leaves no flags behind.
    for (const std::string& f : q.requiresFlags) raise(f);
    for (const std::string& f : StoryAuthority::objectiveFlags(q)) raise(f);
    // A quest the player had already accepted gets no second accept event; for the others it goes
    // ahead of the turn-in's events.
    if (!(old && old->accepted)) {
      auto accepted = std::make_shared<QuestAcceptedEvent>();
      accepted->actorId = actorId;
      accepted->questId = q.id;
      collected.push_back(accepted);
    }
    append(collected, std::move(turned));
    ++result.turnedIn;
  }
  if (acceptStep && step >= 1 && step <= int64_t(line.size())) {
    const QuestBalanceEntry& q = *line[size_t(step - 1)];
    const std::optional<QuestProgress> old = entry(actorId, q.id);
    // A step already accepted or completed needs nothing more and is not reported as blocked.
    if (!(old && (old->accepted || old->completed))) {
      // applyAcceptQuest tests the quest item against the bag alone. Here it is tested along with
      // the pending rewards: with one free slot and one new item pending, a new quest item no
      // longer fits.
      if (q.questItemId && !pending.empty()) {
        GrantMap withItem = pending;
        withItem[*q.questItemId] += 1;
        if (!_ports.canFitRewardQuantities(actorId, withItem)) {
          result.blockedAt = q.id;
          result.reason = "inventory_full";
          return finish();
        }
      }
      for (const std::string& f : q.requiresFlags) raise(f);
      AcceptQuestIntent accept;
      accept.actorId = actorId;
      accept.questId = q.id;
      Events accepted = applyAcceptQuest(accept, true);
      // The accept gives no reason when it refuses, so one general code stands for all its causes.
      if (accepted.empty()) {
        result.blockedAt = q.id;
        result.reason = "not_accepted";
        return finish();
      }
      append(collected, std::move(accepted));
    }
  }
  return finish();
}

}  // namespace vorthune
