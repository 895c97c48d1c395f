/*
 * Runs one waygate request against a private copy of the travelling actor and writes the gold and
 * story flags of that copy back to the world. The static apply builds the view, lets
 * WaygateAuthority decide through it, keeps the copy and turns the outcomes into events. Questions
 * about combat, arena, NPCs and ranks go past the copy to the world by the actor's id.
 */
#include "sim/step/waygate_step_world.h"

#include "sim/quests/npc_authority.h"
#include "sim/quests/quest_master_ranks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents WaygateStepWorld::apply(const WaygateTravelIntent& intent, HeadlessDungeonState& w) {
  WaygateStepWorld view(w);
  WorldOutcomes out = WaygateAuthority::apply(intent, view);
  view.keep();
  return HeadlessDungeonState::toEvents(std::move(out));
}

// The view holds one copy at a time. A second lookup that finds an actor overwrites it, so changes
// not yet kept are lost.
TravelActor* WaygateStepWorld::actor(const std::string& actorId) {
  const HeadlessActor* a = _w.actors.find(actorId);
  if (!a) return nullptr;
  _view = HeadlessDungeonState::travelView(*a);
  return &*_view;
}

int64_t WaygateStepWorld::nowUtcMs() const { return _w.utcNowMs(); }

int64_t WaygateStepWorld::levelOf(const TravelActor& actor) const { return _w.level(actor.id); }

const HeadlessActor* WaygateStepWorld::real(const TravelActor& actor) const { return _w.actors.find(actor.id); }

bool WaygateStepWorld::inCombat(const TravelActor& actor) const {
  const HeadlessActor* a = real(actor);
  // An actor missing from the world counts as fighting.
  return !a || a->hasFightStatus() || a->hasCombatStatus() || a->monstersTargeting;
}

bool WaygateStepWorld::inHiddenPocket(const TravelActor& actor) const {
  return _w.hiddenPocketVisits.find(actor.id) != nullptr;
}

bool WaygateStepWorld::inArenaMatch(const TravelActor& actor) const {
  return _w.neighbours().hasActiveArenaMatch(_w, actor.id);
}

bool WaygateStepWorld::mayUseNpc(const TravelActor& actor, const std::string& npcId) const {
  const HeadlessActor* a = real(actor);
  return a && NpcAuthority::actorNearNpc(_w, *a, npcId);
}

QuestMasterRank WaygateStepWorld::rankWith(const TravelActor& actor, const QuestMasterEntry& master) const {
  const HeadlessActor* a = real(actor);
  if (!a) return QuestMasterRank::stranger;
  return QuestMasterRanks::of(master, a->questLog, [a](const std::string& f) { return a->storyFlags.isTrue(f); });
}

const ObstacleLayer* WaygateStepWorld::obstacles(int64_t floorId) const { return _w.floorObstacles(floorId); }

SimEvents WaygateStepWorld::relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x, int64_t y) {
  // Keep first, so the world's actor already has the changed gold and flags when the move runs.
  keep();
  return _w.relocateActorTo(actorId, floorId, x, y);
}

void WaygateStepWorld::keep() {
  if (!_view) return;
  if (HeadlessActor* a = _w.actors.find(_view->id)) {
    a->gold = _view->gold;
    a->storyFlags = _view->storyFlags;
  }
}

}  // namespace vorthune
