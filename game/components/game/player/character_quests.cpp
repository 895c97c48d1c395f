/*
 * Runs quest requests against the hero's own state and writes their outcome to its log. Accepting,
 * cancelling and turning in share one path: `runRules` builds a short-lived `QuestAuthority` over
 * `portsOf`, the rules return events, and `applyQuestEvents` puts those on the hero before the
 * caller gets its answer. The rules can also write the quest log and story flags directly through
 * the ports, so the event step has to cope with entries that are already up to date.
 */
#include "components/game/player/character_quests.h"

#include <set>

#include <boost/json.hpp>

#include "components/game/items/equipment_state_manager.h"
#include "components/game/player/character.h"
#include "core/rng.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/quest_rules.h"
#include "sim/shops/shop_authority.h"
#include "sim/story_activities.h"
#include "sim/character_build/unique_item_rules.h"

namespace vorthune {

namespace {

// The rules answer for the actor "local"; the ports ignore the id anyway.
constexpr const char* kLocalActor = "local";

// The log stores entries built from JSON, so each changed `QuestProgress` passes through here
// before it is set.
QuestProgressEntry entryOf(const QuestProgress& p) { return QuestProgressEntry(p.toJson()); }

// Each operation gets rules of its own: a fresh random source and no world
// (quest items and forge patterns need one and refuse without).
template <typename Run>
QuestAuthority::Events runRules(Character& hero, Run run) {
  // `random` and `rules` live only for this call; `run` must return its events by value and keep
  // no reference to either.
  Rng random(Rng::unseeded().nextU64());
  QuestAuthority rules(CharacterQuests::portsOf(hero), nullptr, random);
  return run(rules);
}

// Collects the stackable, non-unique classes already in the bag. The set holds a class once
// however many stacks there are: three stacks of one class and one of another give two entries.
// The bag's length is therefore passed separately.
bool canFitReward(const Character& hero, const InsertionOrderedMap<int64_t, int64_t>& counts) {
  std::set<int64_t> held;
  for (const ItemPtr& item : hero.inventory.items)
    if (item && !UniqueItemRules::isUniqueClass(item->classId) && ShopAuthority::isStackableItem(item->classId))
      held.insert(item->classId);
  return QuestAuthority::canFitRewardQuantitiesInInventory(
      held, hero.inventory.capacity, &ShopAuthority::isStackableItem, counts, hero.inventory.len());
}

}  // namespace

CharacterQuestPort& localCharacterQuests() {
  // Built on the first call and shared by every caller, so the reference stays valid between
  // calls.
  static CharacterQuests local;
  return local;
}

void recordZezavuTaskStart(Character& hero, codec::WireTime at) {
  hero.records.zezavuTaskStartTimes = ZezavuTaskLimit::recordStart(hero.records.zezavuTaskStartTimes, at);
}

// The lambdas keep a raw pointer to the hero, which must outlive the returned ports.
QuestAuthorityPorts CharacterQuests::portsOf(Character& hero) {
  QuestAuthorityPorts p;
  Character* h = &hero;
  p.progression = [h](const std::string&) -> std::optional<ElementProgression> { return h->elementProgress; };
  p.level = [h](const std::string&) { return h->level; };
  p.rebirths = [h](const std::string&) { return h->rebirths; };
  p.questProgress = [h](const std::string&, const std::string& questId) -> std::optional<QuestProgressEntry> {
    // Hands out a copy, so a later `set` or `erase` on the log cannot change what the rules
    // already read.
    const QuestProgressEntry* e = h->questLog.find(questId);
    return e ? std::optional<QuestProgressEntry>(*e) : std::nullopt;
  };
  p.setQuestProgress = [h](const std::string&, const std::string& questId, const QuestProgressEntry& e) {
    h->questLog.set(questId, e);
  };
  p.clearQuestProgress = [h](const std::string&, const std::string& questId) { h->questLog.erase(questId); };
  p.storyFlag = [h](const std::string&, const std::string& flag) { return h->storyFlags.isTrue(flag); };
  p.setStoryFlag = [h](const std::string&, const std::string& flag) { h->storyFlags.setTrue(flag); };
  p.canFitRewardQuantities = [h](const std::string&, const InsertionOrderedMap<int64_t, int64_t>& counts) {
    return canFitReward(*h, counts);
  };
  return p;
}

bool CharacterQuests::acceptQuest(Character& hero, const std::string& questId) {
  const auto events = runRules(hero, [&](QuestAuthority& rules) {
    return rules.applyAcceptQuest(AcceptQuestIntent{.actorId = kLocalActor, .questId = questId});
  });
  applyQuestEvents(hero, events);
  return !events.empty();
}

bool CharacterQuests::cancelQuest(Character& hero, const std::string& questId) {
  const auto events = runRules(hero, [&](QuestAuthority& rules) {
    return rules.applyCancelQuest(CancelQuestIntent{.actorId = kLocalActor, .questId = questId});
  });
  applyQuestEvents(hero, events);
  return !events.empty();
}

std::optional<std::string> CharacterQuests::turnInQuest(Character& hero, const std::string& questId) {
  const auto events = runRules(hero, [&](QuestAuthority& rules) {
    return rules.applyTurnInQuest(TurnInQuestIntent{.actorId = kLocalActor, .questId = questId});
  });
  applyQuestEvents(hero, events);
  std::string reason;
  bool refused = false;
  // A reward anywhere in the list means success, even after a rejection; otherwise the first
  // rejection's reason is the one reported.
  for (const SimEventPtr& e : events) {
    if (eventAs<QuestRewardEvent>(*e)) return std::nullopt;
    if (const auto* r = eventAs<QuestTurnInRejectedEvent>(*e); r && !refused) {
      reason = r->reason;
      refused = true;
    }
  }
  return QuestTurnInRejection::message(reason);
}

void CharacterQuests::applyQuestEvents(Character& hero, const std::vector<std::shared_ptr<const SimEvent>>& events) {
  for (const SimEventPtr& ev : events) {
    if (!ev) continue;
    if (const auto* e = eventAs<QuestUnlockedEvent>(*ev)) {
      const QuestProgress old = quest_rules::entryIn(hero.questLog, e->questId).value_or(QuestProgress{});
      // A quest already discovered keeps its entry, so a repeated unlock cannot disturb its
      // progress.
      if (old.discovered()) continue;
      QuestProgress unlocked = old;
      unlocked.unlocked = true;
      hero.questLog.set(e->questId, entryOf(unlocked));
    } else if (const auto* e = eventAs<QuestAcceptedEvent>(*ev)) {
      if (e->taskStartedAt) recordZezavuTaskStart(hero, *e->taskStartedAt);
      const QuestProgress old = quest_rules::entryIn(hero.questLog, e->questId).value_or(QuestProgress{});
      // Passes on the kills already logged, so accepting does not restart the count.
      hero.questLog.set(e->questId, entryOf(old.withAcceptedProgress(old.kills)));
    } else if (const auto* e = eventAs<QuestProgressEvent>(*ev)) {
      const QuestProgress old = quest_rules::entryIn(hero.questLog, e->questId).value_or(QuestProgress{});
      // The event's kills replace the logged ones and are not added to them, so applying the same
      // event twice does not count twice.
      hero.questLog.set(e->questId, entryOf(old.withAcceptedProgress(e->kills)));
    } else if (const auto* e = eventAs<QuestCancelledEvent>(*ev)) {
      const QuestBalanceEntry* q = QuestCatalog::questById(e->questId);
      const std::optional<QuestProgress> old = quest_rules::entryIn(hero.questLog, e->questId);
      // A repeatable quest keeps its discovery; anything else leaves the log.
      if (q && q->repeatable && old && old->discovered())
        hero.questLog.set(e->questId, entryOf(QuestProgress{.unlocked = true}));
      else hero.questLog.erase(e->questId);
    } else if (const auto* e = eventAs<QuestRewardEvent>(*ev)) {
      // The reward is applied first, whether or not there is a card; the card shows only when
      // `applyQuestReward` returns true.
      if (hero.applyQuestReward(*e) && card) card->showQuestReward(*e);
    }
  }
  // One redraw after the whole batch, not one per event.
  equipmentStateManager().notifyUI();
}

}  // namespace vorthune
