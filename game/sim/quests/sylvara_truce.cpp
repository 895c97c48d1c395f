/*
 * Runs the parley as a small state machine on the monster: idle, talking, then cooling down. Each
 * step either looks for a player who qualifies, keeps the running truce going, or ends it because
 * she lost health or time ran out. The caller learns from the result whether she is calmed, while
 * players are told through events. The talk check reads the same remaining time, so conversation
 * is possible only while the truce runs.
 */
#include "sim/quests/sylvara_truce.h"

#include <algorithm>

#include "sim/world/headless_monster.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/events.h"
#include "sim/quests/quest_rules.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

bool truceTalkRange(const HeadlessMonsterSnapshot& m, const HeadlessActor& a) {
  // Tile positions alone do not tell floors apart, so the floor is compared first.
  return a.floorId == m.floorId && NpcAuthority::npcWithinTalkRange(m.tileX(), m.tileY(), a.tileX(), a.tileY());
}

// The first match in the actor table wins. The player must be alive, in range and without the
// truce flag, have the quest accepted but not completed, and hold at least one token, which is not
// used up here.
const HeadlessActor* trucePetitioner(const HeadlessDungeonState& w, const HeadlessMonsterSnapshot& m) {
  for (const auto& [id, a] : w.actors) {
    if (a.hp <= 0 || !truceTalkRange(m, a) || a.storyFlags.isTrue(SylvaraTruce::kFlag)) continue;
    const auto quest = quest_rules::entryIn(a.questLog, SylvaraTruce::kQuestId);
    if (!quest || !quest->accepted || quest->completed) continue;
    const bool token = std::any_of(a.inventory.begin(), a.inventory.end(), [](const HeadlessInventoryEntry& r) {
      return r.itemClassId == SylvaraTruce::kTokenItemId && r.count > 0;
    });
    if (token) return &a;
  }
  return nullptr;
}

void truceCalm(HeadlessMonsterSnapshot& m) {
  m.targetActorId.reset();
  m.targetEntityId.reset();
  m.clearChaseStepQueue();
}

void truceEnd(HeadlessMonsterSnapshot& m) {
  m.talkRemainingSeconds = 0;
  m.truceCooldownSeconds = SylvaraTruce::kCooldownSeconds;
}

SimEventPtr truceMessage(const std::string& actorId, const char* text) {
  StoryFlagsEvent e;
  e.actorId = actorId;
  e.message = text;
  return makeEvent(std::move(e));
}

}  // namespace

bool SylvaraTruce::tick(HeadlessDungeonState& w, HeadlessMonsterSnapshot& m, SimEvents& events, double dt) {
  if (m.spriteId != kCreatureId) return false;
  if (m.truceCooldownSeconds > 0) m.truceCooldownSeconds = std::max(0.0, m.truceCooldownSeconds - dt);
  if (m.talkRemainingSeconds <= 0) {
    if (m.truceCooldownSeconds > 0) return false;
    const HeadlessActor* p = trucePetitioner(w, m);
    if (!p) return false;
    m.talkRemainingSeconds = kTruceSeconds;
    m.talkNpcId = kNpcId;
    // Later steps compare her health with this mark; falling below it counts as a hit.
    m.truceHpMark = m.hp;
    // Damage over time that ran before the parley must not break it.
    m.bleeding.remainingSeconds = 0;
    m.bleeding.remainingDamage = 0;
    m.burning.remainingSeconds = 0;
    truceCalm(m);
    events.push_back(truceMessage(p->id, "The Thornqueen lowers her thorns. She will listen for a minute."));
    NpcInteractAcceptedEvent open;
    open.actorId = p->id;
    open.npcId = kNpcId;
    open.capability = "storyteller";
    events.push_back(makeEvent(std::move(open)));
    return true;
  }
  if (m.hp < m.truceHpMark) {
    truceEnd(m);
    for (const auto& [id, a] : w.actors)
      if (truceTalkRange(m, a)) events.push_back(truceMessage(id, "The truce is broken."));
    return false;
  }
  // Time is taken off only if some would remain. At 0.5 s a step, the step that finds 0.5 left
  // ends the truce, with no message.
  if (m.talkRemainingSeconds - dt > 0) {
    m.talkRemainingSeconds -= dt;
    // Repeated on every truce step, so a target gained in between does not last.
    truceCalm(m);
    return true;
  }
  truceEnd(m);
  return false;
}

// Open to any player in range, not only the one who petitioned.
bool SylvaraTruce::actorMayTalk(const HeadlessDungeonState& w, const HeadlessActor& player) {
  for (const HeadlessMonsterSnapshot* m : w.monstersOnFloor(player.floorId))
    if (m && m->spriteId == kCreatureId && m->hp > 0 && m->talkRemainingSeconds > 0 && truceTalkRange(*m, player))
      return true;
  return false;
}

}  // namespace vorthune
