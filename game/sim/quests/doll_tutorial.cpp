/*
 * Moves a character through the tutorial by setting story flags and returning one event for each
 * flag set. An empty result means that nothing changed, so the calls can be repeated freely.
 */
#include "sim/quests/doll_tutorial.h"

#include "sim/progression/combat_skills.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Virtual players take no part: only the players the world holds.
HeadlessActor* dollTutorialActor(HeadlessDungeonState& w, const std::string& id) {
  if (id.empty() || w.virtualPlayerIds.contains(id)) return nullptr;
  return w.actorState(id);
}

bool dollTutorialFindsDoll(const StoryFlags& f) {
  return f.isTrue(DollTutorial::kStarted) && !f.isTrue(DollTutorial::kDone) && !f.isTrue(DollTutorial::kHit);
}

// Sets the flag and builds its event together, so the stored state and what is announced agree.
SimEventPtr dollTutorialRaise(HeadlessActor& a, const char* flag) {
  a.storyFlags.setTrue(flag);
  StoryFlagsEvent e;
  e.actorId = a.id;
  e.flags = {flag};
  return makeEvent(std::move(e));
}

}  // namespace

SimEvents DollTutorial::syncStart(HeadlessDungeonState& w, const std::string& actorId) {
  HeadlessActor* a = dollTutorialActor(w, actorId);
  if (!a || a->storyFlags.isTrue(kStarted) || a->storyFlags.isTrue(kDone)) return {};
  // Experience in any one combat skill rules the tutorial out; no flag records this, so the next
  // call looks again.
  for (int s = 0; s < kCombatSkillCount; ++s)
    if (a->combatSkills.xpOf(static_cast<CombatSkill>(s)) > 0) return {};
  return {dollTutorialRaise(*a, kStarted)};
}

// The flag is set inside the loop, so a second doll hit in the same batch raises nothing.
SimEvents DollTutorial::observeEvents(HeadlessDungeonState& w, const SimEvents& events) {
  SimEvents out;
  for (const SimEventPtr& e : events) {
    const auto* hit = e ? eventAs<EntityDamagedEvent>(*e) : nullptr;
    if (!hit || !hit->sourceActorId) continue;
    const HeadlessMonsterSnapshot* m = w.monster(hit->entityId);
    if (!m || m->spriteId != kDollSpriteId) continue;
    HeadlessActor* a = dollTutorialActor(w, *hit->sourceActorId);
    if (a && dollTutorialFindsDoll(a->storyFlags)) out.push_back(dollTutorialRaise(*a, kHit));
  }
  return out;
}

// A hit is not required: a started tutorial can be ended before the doll was struck.
SimEvents DollTutorial::applyDone(const DollTutorialDoneIntent& intent, HeadlessDungeonState& w) {
  HeadlessActor* a = dollTutorialActor(w, intent.actorId);
  if (!a) return {};
  const StoryFlags& f = a->storyFlags;
  // Phase none: not started, or already done.
  if (!f.isTrue(kStarted) || f.isTrue(kDone)) return {};
  return {dollTutorialRaise(*a, kDone)};
}

}  // namespace vorthune
