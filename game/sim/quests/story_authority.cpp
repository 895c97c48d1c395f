/*
 * Carries out dialogue answers and lore signs for one player. applyChoice checks that the answer
 * may be given now, then runs its effects in order over one ChoiceRun, which gathers flags, a
 * message and events and is turned into the reply at the end. An effect can stop the ones after
 * it, but what earlier effects did remains. onLoreApproached raises the sign's flag first and then
 * recounts investigations from the flags. Flags, gold and health are changed directly on the
 * actor, while quest counters go through the world's setQuestProgress.
 */
#include "sim/quests/story_authority.h"

#include "sim/quests/npc_trades.h"

#include <algorithm>
#include <boost/json.hpp>

#include "sim/items/bag_rules.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/quests/sylvara_truce.h"
#include "sim/residence.h"
#include "sim/story_activities.h"
#include "sim/world/actor_bag_event.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

struct Destination {
  const char* id;
  int64_t floorId, x, y;
  // Null when the place is open to everyone.
  const char* requiredFlag;
};
constexpr Destination kDestinations[] = {
    {"silvermere", 103, 29, 21, "story.sylvara_truce"}, {"grukmar", 103, 166, 21, "story.sylvara_truce"},
    {"vyre_watch", 101, 104, 97, nullptr},              {"waset", 200, 100, 97, "residence.kemet"},
    {"kaldvik", 300, 104, 101, "residence.niflheim"}};

// Unknown pairs give false, and the residence effect then does nothing. Only sexton_mabry serves
// two lands.
bool registrarServes(const std::string& npcId, const std::string& land) {
  if (npcId == "registrar_vyre_watch") return land == "mainland";
  if (npcId == "registrar_waset") return land == "kemet";
  if (npcId == "registrar_kaldvik") return land == "niflheim";
  if (npcId == "hallow_captain") return land == "hallowmere";
  if (npcId == "sexton_mabry") return land == "hallowmere" || land == "mainland";
  return false;
}

bool tendsWounds(const std::string& npcId) {
  return npcId == "arena_ferryman" || npcId == "registrar_vyre_watch" || npcId == "registrar_waset" ||
         npcId == "registrar_kaldvik" || npcId == "hallow_captain" || npcId == "sexton_mabry";
}

// Either sign is enough, so healing and travel wait until the fight status has run out and no
// creature targets the actor.
bool inFight(const HeadlessActor& a) { return a.fightStatusRemaining > 0 || a.monstersTargeting; }

// One answer's run: what it raised, cleared and said, and whether it stops.
struct ChoiceRun {
  // Raised holds only flags that were not set before, so the client is told of real changes alone.
  std::vector<std::string> raised, cleared;
  std::string message;
  std::vector<SimEventPtr> events;
  bool bagChanged = false;
  // Skips the remaining effects of the answer; it undoes nothing already done.
  bool stop = false;
  int64_t times = 1;  // how often a trade answer is carried out
};

void setFlag(HeadlessActor& a, ChoiceRun& run, const std::string& flag) {
  if (a.storyFlags.isTrue(flag)) return;
  a.storyFlags.setTrue(flag);
  run.raised.push_back(flag);
}

// The kills field carries the progress of any objective, not only of kill quests.
std::shared_ptr<QuestProgressEvent> progressOf(const std::string& actorId, const QuestBalanceEntry& q, int64_t n) {
  auto e = std::make_shared<QuestProgressEvent>();
  e->actorId = actorId;
  e->questId = q.id;
  e->kills = n;
  e->count = q.count;
  return e;
}

// Advances a talk or deliver quest for the NPC being spoken to. Nothing happens unless that NPC is
// a target and the quest is accepted and short of its count, so repeating the answer cannot take a
// second item.
void completeObjective(HeadlessDungeonState& w, HeadlessActor& a, const std::string& npcId, const std::string& questId,
                       ChoiceRun& run) {
  const QuestBalanceEntry* q = QuestCatalog::questById(questId);
  if (!q || (q->objective != QuestObjective::talk && q->objective != QuestObjective::deliver)) return;
  const std::vector<std::string> targets = q->talkTargetNpcIds();
  if (std::find(targets.begin(), targets.end(), npcId) == targets.end()) return;
  std::optional<QuestProgress> e = quest_rules::entryIn(a.questLog, questId);
  if (!e || !e->accepted || e->kills >= q->count) return;
  if (q->objective == QuestObjective::talk && q->targetNpcIds.size() >= 2) {
    const std::string flag = StoryAuthority::talkedFlag(questId, npcId);
    const bool was = a.storyFlags.isTrue(flag);
    setFlag(a, run, flag);
    // The counter is worked out from the talked flags, not added to. With three targets and a
    // count of 3, the first NPC gives 1, the same NPC again still gives 1, and a second one gives
    // 2.
    const int64_t progress = StoryAuthority::flagTrackedObjectiveProgress(*q, [&](const std::string& f) {
                               return a.storyFlags.isTrue(f);
                             }).value_or(0);
    if (was && e->kills >= progress) return;
    if (e->kills < progress) {
      e->kills = progress;
      w.setQuestProgress(a.id, questId, QuestProgressEntry(e->toJson()));
      run.events.push_back(progressOf(a.id, *q, progress));
    }
    return;
  }
  if (q->objective == QuestObjective::deliver) {
    if (!q->questItemId) return;
    // The item is taken before the counter moves. If it is missing, the run stops, so flags or
    // trades listed later in the answer do not happen without the delivery.
    if (!ZezavuActivityEntryItem::consumeOne(a.inventory, *q->questItemId)) {
      run.message = "You do not have the item to deliver.";
      run.stop = true;
      return;
    }
    run.bagChanged = true;
  }
  // A delivery or a talk with a single target finishes the whole count at once.
  e->kills = q->count;
  w.setQuestProgress(a.id, questId, QuestProgressEntry(e->toJson()));
  run.events.push_back(progressOf(a.id, *q, q->count));
}

void backpackUpgrade(HeadlessActor& a, const std::string& npcId, const std::string& value, ChoiceRun& run) {
  if (npcId != BackpackDialogue::kNpcId) return;
  const std::optional<items::BackpackTier> next = items::BackpackUpgrade::nextTier(a.storyFlags);
  if (!next) {
    run.message = "Your backpack cannot hold any more pockets.";
    run.stop = true;
    return;
  }
  int64_t wanted = 0;
  try {
    wanted = std::stoll(value);
  } catch (const std::exception&) {
    // Text that is not a number becomes 0, which fails the comparison with the next tier's size
    // below.
    wanted = 0;
  }
  // The answer names the size the player saw offered. If the next tier is now 35 slots, an answer
  // for 30 costs nothing and says nothing.
  if (wanted != next->size) {
    run.stop = true;  // a stale answer does nothing
    return;
  }
  if (a.gold < next->goldCost) {
    run.message = items::BackpackUpgrade::notEnoughGoldMessage(*next);
    run.stop = true;
    return;
  }
  a.gold -= next->goldCost;
  setFlag(a, run, items::BackpackUpgrade::flagFor(*next));
  run.message = "Your backpack now holds " + std::to_string(next->size) + " slots.";
  auto e = std::make_shared<BackpackUpgradedEvent>();
  e->actorId = a.id;
  // Read after the flag above is raised, because the size is worked out from the story flags.
  e->inventorySize = items::BackpackUpgrade::upgradedSize(a.storyFlags).value_or(25);
  e->goldSpent = next->goldCost;
  e->goldAfter = a.gold;
  run.events.push_back(e);
}

void runEffect(HeadlessDungeonState& w, HeadlessActor& a, const std::string& npcId, const DialogueEffect& effect,
               ChoiceRun& run) {
  switch (effect.kind) {
    case DialogueEffectKind::setFlag: {
      // This comes before the side check, so choosing one's own side again passes quietly and the
      // answer's later effects still run.
      if (a.storyFlags.isTrue(effect.value)) return;
      // Two sides exclude each other: once one side's flag is set, raising the other's is refused
      // and the answer ends.
      if (auto side = Factions::forFlag(effect.value);
          side && a.storyFlags.isTrue(Factions::flagOf(Factions::other(*side)))) {
        run.message = "You have already chosen your side.";
        run.stop = true;
        return;
      }
      setFlag(a, run, effect.value);
      return;
    }
    case DialogueEffectKind::completeObjective:
      completeObjective(w, a, npcId, effect.value, run);
      return;
    case DialogueEffectKind::trade:
      // The trade answers for itself, done or refused.
      append(run.events, NpcTradeAuthority::apply(w, a.id, npcId, run.times, effect.value));
      // Effects listed after a trade never run, even when the trade succeeds, so a trade belongs
      // last in an answer.
      run.stop = true;
      return;
    case DialogueEffectKind::residence: {
      const std::optional<ResidenceFlagChange> change = Residence::changesFor(effect.value);
      // A land the NPC does not serve, or one without a flag change, is passed over without a
      // message.
      if (!registrarServes(npcId, effect.value) || !change) return;
      for (const std::string& f : change->set) setFlag(a, run, f);
      for (const std::string& f : change->clear)
        if (a.storyFlags.remove(f)) run.cleared.push_back(f);
      run.message = effect.value == "mainland"
                        ? "You now live in Vyre Watch again. You will wake there after death."
                        : "You now live in " + Residence::townName(effect.value).value_or("Vyre Watch") +
                              ". You will wake here after death.";
      return;
    }
    case DialogueEffectKind::travel: {
      const Destination* d = nullptr;
      for (const Destination& x : kDestinations)
        if (effect.value == x.id) d = &x;
      if (!d) return;
      // The story flag is checked before the fight, so a player who lacks it gets that refusal
      // even while fighting.
      if (d->requiredFlag && !a.storyFlags.isTrue(d->requiredFlag)) {
        run.message = "They will not take you there yet.";
        run.stop = true;
        return;
      }
      if (a.hp < 1 || inFight(a)) {
        run.message = "Not while you are fighting.";
        run.stop = true;
        return;
      }
      // Stop stays unset, so effects listed after the journey still run.
      append(run.events, w.relocateActorTo(a.id, d->floorId, d->x, d->y));
      return;
    }
    case DialogueEffectKind::backpackUpgrade:
      backpackUpgrade(a, npcId, effect.value, run);
      return;
    case DialogueEffectKind::heal: {
      // Healing is no way back from death: an actor below 1 hp is left as it is.
      if (!tendsWounds(npcId) || a.hp < 1) return;
      if (inFight(a)) {
        run.message = "Finish your fight first.";
        run.stop = true;
        return;
      }
      // Both health and mana must be full to be turned away. This does not stop the run, unlike
      // the refusal during a fight.
      if (a.hp >= a.maxHp && a.mana >= a.maxMana) {
        run.message = "You are already at full strength.";
        return;
      }
      a.hp = a.maxHp;
      a.mana = a.maxMana;
      auto e = std::make_shared<ActorHealedEvent>();
      e->actorId = a.id;
      e->hp = a.maxHp;
      e->maxHp = a.maxHp;
      e->mana = a.maxMana;
      e->maxMana = a.maxMana;
      e->sourceActorId = npcId;
      run.events.push_back(e);
      run.message = "Your wounds are tended. You are fully rested.";
      return;
    }
  }
}

// The message may be empty when only flags changed; callers add the flags and the lore id
// themselves.
std::shared_ptr<StoryFlagsEvent> notice(const std::string& actorId, std::string message) {
  auto e = std::make_shared<StoryFlagsEvent>();
  e->actorId = actorId;
  e->message = std::move(message);
  return e;
}

}  // namespace

// The context points at the actor's own flags and log, so it must not outlive the actor.
StoryContext StoryAuthority::contextFor(const HeadlessDungeonState& w, const HeadlessActor& actor) {
  StoryContext c;
  c.flags = &actor.storyFlags;
  c.questLog = &actor.questLog;
  c.level = w.levelOf(actor);
  return c;
}

// Counts the flags set for an investigation or a talk quest with two or more targets, and gives
// none for other quests, whose counters are set directly. The result is capped: four signs read
// for a count of 3 give 3.
std::optional<int64_t> StoryAuthority::flagTrackedObjectiveProgress(
    const QuestBalanceEntry& q, const std::function<bool(const std::string&)>& flag) {
  int64_t n = 0;
  if (q.objective == QuestObjective::investigate) {
    for (const std::string& lore : q.targetLoreIds) n += flag(loreFlag(lore));
  } else if (q.objective == QuestObjective::talk && q.targetNpcIds.size() >= 2) {
    for (const std::string& npc : q.targetNpcIds) n += flag(talkedFlag(q.id, npc));
  } else {
    return std::nullopt;
  }
  return std::clamp<int64_t>(n, 0, q.count);
}

std::vector<SimEventPtr> StoryAuthority::onLoreApproached(HeadlessDungeonState& w, const std::string& actorId,
                                                         const std::string& loreId) {
  HeadlessActor* a = w.actorState(actorId);
  const LoreEntry* lore = LoreCatalog::entry(loreId);
  if (!a || !lore) return {};
  const StoryContext context = contextFor(w, *a);
  if (!lore->readableBy(context)) {
    // Without a need text the sign stays silent, so the player gets no hint that it is there.
    if (lore->needText.empty()) return {};
    auto e = notice(a->id, lore->needText);
    e->loreId = loreId;
    return {e};
  }
  // Gathered before anything is consumed, because a sign that takes an item must know whether an
  // investigation still needs it.
  std::vector<const QuestBalanceEntry*> pending;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    if (q.objective != QuestObjective::investigate ||
        std::find(q.targetLoreIds.begin(), q.targetLoreIds.end(), loreId) == q.targetLoreIds.end())
      continue;
    const std::optional<QuestProgress> e = quest_rules::entryIn(a->questLog, id);
    if (e && e->accepted && e->kills < q.count) pending.push_back(&q);
  }
  std::vector<SimEventPtr> out;
  bool consumed = false;
  const auto raise = [&](const std::string& message) {
    // The flag has to be set before the recount below, which reads it to credit this sign.
    a->storyFlags.setTrue(lore->flag());
    auto e = notice(a->id, message);
    e->flags = {lore->flag()};
    e->loreId = loreId;
    out.push_back(e);
  };
  if (!lore->consumeItemId) {
    // The discovery is announced once, but the recount below runs at every approach. A quest
    // accepted after the sign was first read is therefore credited on the next visit.
    if (!a->storyFlags.isTrue(lore->flag())) raise("Lore discovered: " + lore->title + " \u2014 tap the sign to read.");
  } else {
    // A sign that takes an item works only for an investigation under way.
    if (a->storyFlags.isTrue(lore->flag()) || pending.empty()) return {};
    // A missing item leaves flag and quests untouched, so the player can return with it.
    if (!ZezavuActivityEntryItem::consumeOne(a->inventory, *lore->consumeItemId)) {
      auto e = notice(a->id, lore->needText);
      e->loreId = loreId;
      return {e};
    }
    consumed = true;
    raise(lore->consumeText);
  }
  const auto flag = [a](const std::string& f) { return a->storyFlags.isTrue(f); };
  for (const QuestBalanceEntry* q : pending) {
    QuestProgress e = *quest_rules::entryIn(a->questLog, q->id);
    const int64_t progress = flagTrackedObjectiveProgress(*q, flag).value_or(0);
    // The counter only rises, and no event is sent when the flags add nothing new.
    if (progress <= e.kills) continue;
    e.kills = progress;
    w.setQuestProgress(a->id, q->id, QuestProgressEntry(e.toJson()));
    out.push_back(progressOf(a->id, *q, progress));
  }
  if (consumed) out.push_back(bagChangedEvent(*a));
  return out;
}

// Lists without duplicates the flags tied to a quest's objective: those its progress is counted
// from, and those raised by dialogue answers that complete it.
std::vector<std::string> StoryAuthority::objectiveFlags(const QuestBalanceEntry& q) {
  std::vector<std::string> out;
  const auto add = [&out](const std::string& f) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  if (q.objective == QuestObjective::investigate)
    for (const std::string& lore : q.targetLoreIds) add(loreFlag(lore));
  if (q.objective == QuestObjective::talk && q.targetNpcIds.size() >= 2)
    for (const std::string& npc : q.targetNpcIds) add(talkedFlag(q.id, npc));
  for (const std::string& npc : q.talkTargetNpcIds()) {
    const DialogueGraph* g = DialogueCatalog::graphFor(npc);
    if (!g) continue;
    for (const auto& [nodeId, node] : g->nodes)
      for (const DialogueChoice& c : node.choices) {
        // Only answers that complete this very quest count; flags set elsewhere in the same
        // conversation are left out.
        const bool completes = std::any_of(c.effects.begin(), c.effects.end(), [&](const DialogueEffect& e) {
          return e.kind == DialogueEffectKind::completeObjective && e.value == q.id;
        });
        if (!completes) continue;
        for (const DialogueEffect& e : c.effects) {
          if (e.kind != DialogueEffectKind::setFlag) continue;
          const std::optional<Faction> side = Factions::forFlag(e.value);
          // Answers may lead to opposite sides, and a player can hold only one. The first side
          // found is kept and its opposite skipped, so the list never asks for both.
          if (side && std::find(out.begin(), out.end(), Factions::flagOf(Factions::other(*side))) != out.end())
            continue;
          add(e.value);
        }
      }
  }
  return out;
}

std::vector<SimEventPtr> StoryAuthority::applyChoice(const StoryChoiceIntent& intent, HeadlessDungeonState& w) {
  HeadlessActor* a = w.actorState(intent.actorId);
  const DialogueGraph* graph = DialogueCatalog::graphFor(intent.npcId);
  const DialogueNode* node = graph ? graph->nodes.find(intent.nodeId) : nullptr;
  // An unknown NPC, node or answer id ends as a null choice, which the next line turns into an
  // empty reply.
  const DialogueChoice* choice = node ? node->choice(intent.choiceId) : nullptr;
  if (!a || !choice || choice->effects.empty()) return {};
  // Distance is the one failed check that is answered with a message; the others return nothing.
  if (!NpcAuthority::actorNearNpc(w, *a, intent.npcId)) return {notice(a->id, "Move closer to talk.")};
  // An answer acts only inside a conversation the player opened and could
  // have reached: no naming an answer of a node the story has not offered.
  // The Thornqueen opens hers herself, and her truce is the whole of it.
  if (intent.npcId != SylvaraTruce::kNpcId && !NpcAuthority::actorMayUseNpc(*a, intent.npcId, w)) return {};
  // Conditions are judged once, before any effect runs. Flags raised by the first effect therefore
  // cannot hide the answer from its own later effects.
  const StoryContext context = contextFor(w, *a);
  if (!StoryCondition::all(node->conditions, context) || !choice->visible(context) ||
      !graph->reachable(node->id, context))
    return {};
  ChoiceRun run;
  // Only a trade reads this; the other effects run once whatever the intent says.
  run.times = intent.times;
  for (const DialogueEffect& effect : choice->effects) {
    if (run.stop) break;
    runEffect(w, *a, intent.npcId, effect, run);
  }
  std::vector<SimEventPtr> out;
  // The flag notice goes out ahead of the effects' own events, and is left out when there is
  // neither a flag change nor a message.
  if (!run.raised.empty() || !run.cleared.empty() || !run.message.empty()) {
    auto flags = notice(a->id, run.message);
    flags->flags = run.raised;
    flags->clearedFlags = run.cleared;
    out.push_back(flags);
  }
  append(out, std::move(run.events));
  // Sent once at the end, so it shows the bag after all the effects.
  if (run.bagChanged) out.push_back(bagChangedEvent(*a));
  return out;
}

}  // namespace vorthune
