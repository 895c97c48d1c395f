// Hostility between players, monsters and owned summons, and the combat
// target each player keeps for five seconds after an attack or a cast.
#include <algorithm>

#include "sim/combat/hostility.h"
#include "sim/combat/reputation_authority.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/waygate_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// Decides who may attack whom and keeps the target each player is fighting. The tile and sanctuary
// tests feed isActorProtected, that feeds the pair checks, and the remember functions ask those
// checks before they store a target. An actor holds a monster target or an actor target: storing
// one clears the other, and both share one timer. tickTargets runs the timer down, while the two
// current-target getters ask the rules again and refill it, so reading a target also keeps it
// alive.
constexpr double kTargetMemorySeconds = 5.0;
}

bool HeadlessDungeonState::inQuestMasterSanctuary(int64_t floorId, int64_t x, int64_t y) const {
  return questMasters && questMasters->sanctuaryAt(floorId, x, y);
}

// Quest masters are asked first because their sanctuary counts even on floors that fail
// floorMayHoldSanctuary. The door lookup runs only on floors where door tiles count as sanctuary.
bool HeadlessDungeonState::inSanctuary(int64_t floorId, int64_t x, int64_t y) const {
  if (inQuestMasterSanctuary(floorId, x, y)) return true;
  if (!hostility::floorMayHoldSanctuary(floorId)) return false;
  const bool door = hostility::doorTilesAreSanctuaryOn(floorId) && isDoorTile(floorId, x, y);
  return hostility::isSanctuaryTile(floorId, x, y, door);
}

// Works out the floor-wide answers once so that many tiles of one floor can be asked cheaply. The
// result keeps a pointer to this state, so it must not outlive it, and its flags do not follow
// later changes to the quest masters.
FloorSanctuaryTest HeadlessDungeonState::sanctuaryTest(int64_t floorId) const {
  FloorSanctuaryTest t;
  t.state = this;
  t.floorId = floorId;
  t.floorMayHold = hostility::floorMayHoldSanctuary(floorId);
  if (questMasters)
    t.questMasters = std::any_of(questMasters->all().begin(), questMasters->all().end(),
                                 [floorId](const QuestMasterEntry& m) { return m.floorId == floorId; });
  return t;
}

// Gives the answer inSanctuary would give: where the floor can hold no sanctuary of its own, the
// quest masters are the one source left, so the rest is skipped.
bool FloorSanctuaryTest::ask(int64_t x, int64_t y) const {
  if (floorMayHold) return state->inSanctuary(floorId, x, y);
  return state->inQuestMasterSanctuary(floorId, x, y);
}

// A null actor counts as unprotected. An unknown id therefore passes
// actorCanInitiateHostileAction, and a caller that needs the actor to exist has to check that
// itself.
bool HeadlessDungeonState::isActorProtected(const HeadlessActor* a) const {
  if (!a) return false;
  const int64_t x = a->tileX(), y = a->tileY();
  const bool nonPvp = isNonPvpTile(a->floorId, x, y) || inSanctuary(a->floorId, x, y);
  return hostility::isProtected(nonPvp, isStairTile(a->floorId, x, y), a->spawnProtectionSeconds);
}

bool HeadlessDungeonState::actorCanInitiateHostileAction(const std::string& actorId) const {
  return !isActorProtected(actors.find(actorId));
}

// Looks up both protections and hands them on. The overload below serves callers that already know
// them and would otherwise repeat the tile tests for each pair.
bool HeadlessDungeonState::actorVsActorHostileAllowed(const std::string& attackerId, bool attackerPvpEnabled,
                                                      const std::string& victimId,
                                                      bool ignorePeacefulProtection) const {
  const KnownProtection known{!actorCanInitiateHostileAction(attackerId), !actorCanInitiateHostileAction(victimId)};
  return actorVsActorHostileAllowed(attackerId, attackerPvpEnabled, victimId, known, ignorePeacefulProtection);
}

// Protection is taken as passed in and not looked up again. Neither existence nor a shared floor
// is checked here; the target functions below test both before they ask.
bool HeadlessDungeonState::actorVsActorHostileAllowed(const std::string& attackerId, bool attackerPvpEnabled,
                                                      const std::string& victimId, KnownProtection known,
                                                      bool ignorePeacefulProtection) const {
  hostility::PlayerPair p;
  p.attackerProtected = known.attacker;
  p.victimProtected = known.victim;
  p.victimAsleepInAutoHunt = asleepInAutoHunt(victimId);
  p.sameActor = attackerId == victimId;
  p.victimPeacefullyProtected = peacefullyProtectedFrom(attackerId, victimId);
  p.attackerPvpEnabled = attackerPvpEnabled;
  return hostility::actorVsActorHostileAllowed(p, ignorePeacefulProtection);
}

bool HeadlessDungeonState::peacefullyProtectedFrom(const std::string& attackerId, const std::string& victimId) const {
  // The owner asked for the spar: his standing does not hold his own bot off.
  const std::string* owner = virtualPlayerOwners.find(attackerId);
  // This holds in one direction only: when the owner attacks his bot, the lookup is made with the
  // owner's id and the reputation rule is asked as usual.
  if (owner && *owner == victimId) return false;
  const auto inArena = [](const HeadlessDungeonState& w, const std::string& id) {
    return w.neighbours().hasActiveArenaMatch(w, id);
  };
  return ReputationAuthority::protectsFromOpenWorldPvp(*this, victimId, inArena);
}

// A summon is as open to attack as its owner: the pair check runs against the owner's id. The
// floors compared are those of attacker and owner. A summon without an owner id, or one the
// attacker owns, is refused.
bool HeadlessDungeonState::actorVsOwnedSummonAllowed(const std::string& attackerId,
                                                     const std::optional<std::string>& ownerId) const {
  if (!ownerId || *ownerId == attackerId) return false;
  const HeadlessActor* attacker = actors.find(attackerId);
  const HeadlessActor* owner = actors.find(*ownerId);
  if (!attacker || !owner || attacker->floorId != owner->floorId) return false;
  return actorVsActorHostileAllowed(attackerId, attacker->pvpEnabled, *ownerId);
}

// A living monster that is no talk NPC and no owned summon is allowed at once, without a look at
// the actor's own protection. Null is refused, so callers can pass a find result straight in.
bool HeadlessDungeonState::hostileMonsterTargetAllowed(const std::string& actorId,
                                                       const HeadlessMonsterSnapshot* m) const {
  if (!m || !m->alive || m->isTalkNpc()) return false;
  if (!m->isOwnedSummon()) return true;
  return actorVsOwnedSummonAllowed(actorId, m->disposition.ownerActorId);
}

// Protection works both ways: a player who may not start a fight is no target for monsters either.
bool HeadlessDungeonState::monsterVsActorHostileAllowed(const HeadlessActor& a) const {
  return actorCanInitiateHostileAction(a.id);
}

void HeadlessDungeonState::rememberActorTarget(const std::string& actorId, const std::string& targetId) {
  HeadlessActor* a = actors.find(actorId);
  const HeadlessActor* t = actors.find(targetId);
  // A refused target leaves the previous target and its timer as they were.
  if (!a || !t || targetId == actorId || t->hp <= 0 || t->floorId != a->floorId) return;
  if (!actorVsActorHostileAllowed(actorId, a->pvpEnabled, targetId)) return;
  a->targetEntityId.reset();
  a->targetActorId = targetId;
  a->targetMemorySeconds = kTargetMemorySeconds;
  // This call receives only the actor, so the new target must be in its fields before it runs.
  spell_placed::adoptStalkFocusMark(*a);
}

// The same steps for a caller that already holds both actors and their protections. The pointers
// must belong to the ids passed with them, since the rules are asked by id but the result is
// written through the pointer.
void HeadlessDungeonState::rememberActorTarget(HeadlessActor* a, const HeadlessActor* t, const std::string& actorId,
                                               const std::string& targetId, KnownProtection known) {
  if (!a || !t || targetId == actorId || t->hp <= 0 || t->floorId != a->floorId) return;
  if (!actorVsActorHostileAllowed(actorId, a->pvpEnabled, targetId, known)) return;
  a->targetEntityId.reset();
  a->targetActorId = targetId;
  a->targetMemorySeconds = kTargetMemorySeconds;
  spell_placed::adoptStalkFocusMark(*a);
}

void HeadlessDungeonState::rememberMonsterTarget(const std::string& actorId, int64_t entityId) {
  rememberMonsterTarget(actors.find(actorId), actorId, entityId);
}

void HeadlessDungeonState::rememberMonsterTarget(HeadlessActor* a, const std::string& actorId, int64_t entityId) {
  if (!a || !hostileMonsterTargetAllowed(actorId, monsters.find(entityId))) return;
  a->targetEntityId = entityId;
  a->targetActorId.reset();
  a->targetMemorySeconds = kTargetMemorySeconds;
  spell_placed::adoptStalkFocusMark(*a);
}

// An empty target actor id counts as none. With neither target given, the selection and its timer
// are cleared; with both given, the actor wins over the monster.
void HeadlessDungeonState::setSelectedMonsterTarget(const std::string& actorId, std::optional<int64_t> entityId,
                                                    const std::optional<std::string>& targetActorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return;
  if (!entityId && (!targetActorId || targetActorId->empty())) {
    a->targetEntityId.reset();
    a->targetActorId.reset();
    a->targetMemorySeconds = 0;
    if (a->stalk) spell_placed::clearStalkFocusMark(*a);
    return;
  }
  if (targetActorId && !targetActorId->empty()) {
    rememberActorTarget(actorId, *targetActorId);
    return;
  }
  // The first branch has ruled out both being absent and the second has taken the actor case, so
  // entityId holds a value here.
  rememberMonsterTarget(actorId, *entityId);
}

// Written as a negated comparison so that a NaN step is turned away along with zero and negative
// ones.
void HeadlessDungeonState::tickTargets(double dt) {
  if (!(dt > 0)) return;
  for (auto [id, a] : actors) {
    if (!(a.targetMemorySeconds > 0)) continue;
    bool held = false;
    // A player with a living summon keeps its target for as long as that target lives. The timer
    // is then frozen, not refilled, and goes on from the same value once summon or target is gone.
    if (const int64_t* summon = summons.find(id)) {
      const HeadlessMonsterSnapshot* s = monsters.find(*summon);
      if (s && s->alive) {
        if (a.targetEntityId) {
          const HeadlessMonsterSnapshot* m = monsters.find(*a.targetEntityId);
          held = m && m->alive;
        } else if (a.targetActorId) {
          const HeadlessActor* t = actors.find(*a.targetActorId);
          held = t && t->hp > 0;
        }
      }
    }
    if (held) continue;
    a.targetMemorySeconds = std::clamp(a.targetMemorySeconds - dt, 0.0, 9999.0);
    // Only the monster id is dropped here. A leftover actor id has no effect in
    // currentActorTarget, which wants time on the timer and clears the id when next asked.
    if (a.targetMemorySeconds <= 0) a.targetEntityId.reset();
  }
}

std::optional<std::string> HeadlessDungeonState::currentActorTarget(const std::string& actorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return std::nullopt;
  if (a->targetActorId && a->targetMemorySeconds > 0) {
    const HeadlessActor* t = actors.find(*a->targetActorId);
    // The rules are asked again on each read, because the target may have died, changed floor or
    // stepped into a sanctuary since it was stored. A failed check drops the target.
    if (t && t->hp > 0 && t->floorId == a->floorId &&
        actorVsActorHostileAllowed(actorId, a->pvpEnabled, *a->targetActorId)) {
      a->targetMemorySeconds = kTargetMemorySeconds;
      return a->targetActorId;
    }
  }
  a->targetActorId.reset();
  return std::nullopt;
}

// The monster counterpart of currentActorTarget: a valid read refills the five seconds, a failed
// one clears the monster id and leaves any actor target alone.
std::optional<int64_t> HeadlessDungeonState::currentMonsterTarget(const std::string& actorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return std::nullopt;
  if (a->targetEntityId && a->targetMemorySeconds > 0 &&
      hostileMonsterTargetAllowed(actorId, monsters.find(*a->targetEntityId))) {
    a->targetMemorySeconds = kTargetMemorySeconds;
    return a->targetEntityId;
  }
  a->targetEntityId.reset();
  return std::nullopt;
}

}  // namespace vorthune
