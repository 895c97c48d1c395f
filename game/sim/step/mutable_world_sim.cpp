/*
 * Turns intents and time steps into one ordered queue of events and hands that queue out on a
 * drain. An intent marks the actors it names as changed and goes to the dispatch; a tick marks
 * everyone, then runs rule families and world timers in a fixed order. Lists passed through
 * queueWithKills also pay out the kills they hold as experience, loot and quest credit. The drain
 * pulls in what the world kept pending, lets build and quest rules observe the batch, checks the
 * walk speeds of the marked actors and only then clears the marks.
 */
#include "sim/step/mutable_world_sim.h"

#include "sim/combat/combat_state.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "sim/admin/admin_command_authority.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/healing_authority.h"
#include "sim/items/equip_authority.h"
#include "sim/move_rejection_stamp.h"
#include "sim/path_search.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/step/world_rule_sets.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_item_refs.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace world_step_detail {

// The neutral families, shared by every step that was given none.
StepSpellRules gNeutralSpells;
StepMonsterRules gNeutralMonsters;
StepBuildRules gNeutralBuild;
StepItemRules gNeutralItems;
StepForgeRules gNeutralForge;
StepShopRules gNeutralShop;
StepQuestRules gNeutralQuests;
StepSocialRules gNeutralSocial;
StepBotRules gNeutralBots;

// Fills each null family pointer, so the step calls through these nine without a null check.
// `rules` is not filled in: it may stay null, and ruleSets() passes that null on to the owner.
WorldStepFamilies withNeutrals(WorldStepFamilies f) {
  if (!f.spells) f.spells = &gNeutralSpells;
  if (!f.monsters) f.monsters = &gNeutralMonsters;
  if (!f.build) f.build = &gNeutralBuild;
  if (!f.items) f.items = &gNeutralItems;
  if (!f.forge) f.forge = &gNeutralForge;
  if (!f.shop) f.shop = &gNeutralShop;
  if (!f.quests) f.quests = &gNeutralQuests;
  if (!f.social) f.social = &gNeutralSocial;
  if (!f.bots) f.bots = &gNeutralBots;
  return f;
}

// The acting actor of the intents whose start ends a consume-soul channel.
const std::string* channelBreakingActor(const SimIntent& intent) {
  // The returned pointer aims into the intent and lives no longer than it does. Null means that a
  // running channel goes on.
  switch (intent.kind()) {
    case SimIntentKind::useRune: return &static_cast<const UseRuneIntent&>(intent).actorId;
    case SimIntentKind::useHealingItem: return &static_cast<const UseHealingItemIntent&>(intent).actorId;
    case SimIntentKind::castSpell: {
      const auto& cast = static_cast<const CastSpellIntent&>(intent);
      // Casting the channel spell itself must not end the channel: spell id 9060 gives null, any
      // other id gives the caster.
      return cast.spellId == MutableWorldSim::kConsumeSoulSpellId ? nullptr : &cast.actorId;
    }
    case SimIntentKind::moveStart: return &static_cast<const MoveStartIntent&>(intent).actorId;
    case SimIntentKind::travel: return &static_cast<const TravelIntent&>(intent).actorId;
    case SimIntentKind::attackEntity: return &static_cast<const AttackEntityIntent&>(intent).actorId;
    case SimIntentKind::attackActor: return &static_cast<const AttackActorIntent&>(intent).actorId;
    default: return nullptr;
  }
}

// Marks the actors a record names (its actor and target) as changed: an
// intent's own actor, and every actor an event speaks of, are the ones whose
// level, gear, statuses or floor a call may have changed.
template <class T>
void markActorsOf(const T& v, HeadlessDungeonState& w) {
  // The field's type picks the branch at compile time, so one lambda serves plain and optional
  // ids. An empty string or an unset optional marks nobody, and a field of another type is
  // ignored.
  auto mark = [&w](const auto& field) {
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<F, std::string>) {
      if (!field.empty()) w.markActorChanged(field);
    } else if constexpr (std::is_same_v<F, std::optional<std::string>>) {
      if (field) w.markActorChanged(*field);
    }
  };
  // Each requires test drops its line for a class without that member, which lets one template
  // take every record. An actor named under a different member name is not marked by this
  // function.
  if constexpr (requires { v.actorId; }) mark(v.actorId);
  if constexpr (requires { v.requestingActorId; }) mark(v.requestingActorId);
  if constexpr (requires { v.targetActorId; }) mark(v.targetActorId);
}

void markActorsOfIntent(const SimIntent& intent, HeadlessDungeonState& w) {
  // The macro expands the protocol's intent list into one case per class, so markActorsOf sees the
  // concrete type and its members. A class added to that list is covered here without an edit.
  switch (intent.kind()) {
#define VORTHUNE_MARK_INTENT(Class, kind, wire) \
  case SimIntentKind::kind: markActorsOf(static_cast<const Class&>(intent), w); return;
    VORTHUNE_SIM_INTENTS(VORTHUNE_MARK_INTENT)
#undef VORTHUNE_MARK_INTENT
  }
}

void markActorsOfEvent(const SimEvent& event, HeadlessDungeonState& w) {
  switch (event.kind()) {
#define VORTHUNE_MARK_EVENT(Class, kind, wire, audience) \
  case SimEventKind::kind: markActorsOf(static_cast<const Class&>(event), w); return;
    VORTHUNE_SIM_EVENTS(VORTHUNE_MARK_EVENT)
#undef VORTHUNE_MARK_EVENT
  }
}

}  // namespace world_step_detail

using namespace world_step_detail;

// Divides the base in proportion to damage with integer arithmetic only. Entries with an empty id
// or with damage of zero or less count neither towards the total nor as a share, and a base of
// zero or less gives an empty map.
std::map<std::string, int64_t> StepBuildRules::splitKillExperience(
    int64_t baseExperience, const std::vector<std::pair<std::string, int64_t>>& damage, const std::string& killerId) {
  std::map<std::string, int64_t> shares;
  if (baseExperience <= 0) return shares;
  int64_t total = 0;
  for (const auto& [id, dealt] : damage) {
    if (!id.empty() && dealt > 0) total += dealt;
  }
  // No damage counts, so the killer takes the whole base; without a killer id the map stays empty
  // and nobody gains.
  if (total <= 0) {
    if (!killerId.empty()) shares[killerId] = baseExperience;
    return shares;
  }
  // Largest remainders: the shares always add up to the base.
  struct Part {
    std::string id;
    int64_t whole;
    int64_t remainder;
  };
  std::vector<Part> parts;
  int64_t given = 0;
  for (const auto& [id, dealt] : damage) {
    if (id.empty() || dealt <= 0) continue;
    // The product of two 64-bit numbers may need more than 64 bits, so it is formed in 128. Each
    // dealt amount is part of the total, so the quotient is no larger than the base and fits
    // again.
    const __int128 scaled = static_cast<__int128>(baseExperience) * dealt;
    const auto whole = static_cast<int64_t>(scaled / total);
    parts.push_back({id, whole, static_cast<int64_t>(scaled % total)});
    given += whole;
  }
  // Base 100 with damage a 50, b 30, c 40 has a total of 120. Rounded down the shares are 41, 25
  // and 33 with remainders 80, 0 and 40; they add up to 99, so the missing point goes to a, giving
  // 42, 25 and 33. The stable sort keeps tied parts in the order of the damage list, which makes
  // the result repeatable.
  std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.remainder > b.remainder; });
  // Each part lost less than one point to rounding, so fewer points are missing than there are
  // parts and a single pass hands them all out.
  for (auto& p : parts) {
    if (given >= baseExperience) break;
    ++p.whole;
    ++given;
  }
  // Adding instead of assigning keeps both shares when an id is listed twice.
  for (const auto& p : parts) shares[p.id] += p.whole;
  return shares;
}

// Only builds the event: the actor's experience changes later, when applyGrantedExperience hands
// the amounts to the world. An unknown actor or a base of zero or less gives no event.
SimEvents StepBuildRules::applyGrantExperience(const GrantExperienceIntent& intent, HeadlessDungeonState& world) {
  if (intent.baseExperience <= 0 || !world.actorState(intent.actorId)) return {};
  ExperienceGrantedEvent e;
  e.actorId = intent.actorId;
  e.baseExperience = intent.baseExperience;
  e.gainedExperience = WorldRateRules::applyPercent(intent.baseExperience, world.experienceRatePercent());
  return {makeEvent(std::move(e))};
}

MutableWorldSim::MutableWorldSim(HeadlessDungeonState& world, CombatAuthorityPortsBase& combat,
                                 WorldStepFamilies families)
    : _world(world), _combat(combat), _families(withNeutrals(families)) {
  // Read from _families, not from the argument, so the hook points at the neutral social rules
  // when the caller gave none.
  _world.parties = _families.social;
}

std::optional<double> MutableWorldSim::publishedWalkSpeed(const std::string& actorId) const {
  const double* v = _publishedWalkSpeeds.find(actorId);
  return v ? std::optional<double>(*v) : std::nullopt;
}

void MutableWorldSim::queue(SimEvents events) {
  // With an empty queue the whole list is taken over by one move. Otherwise the events go to the
  // end, so the order of the queue calls is the order of delivery.
  if (_pending.empty()) {
    _pending = std::move(events);
    return;
  }
  _pending.insert(_pending.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

void MutableWorldSim::queueOne(SimEventPtr event) {
  if (event) _pending.push_back(std::move(event));
}

void MutableWorldSim::queueWithKills(SimEvents events) {
  if (events.empty()) return;
  // The kills are read after the list is queued, in its order; processing a
  // kill may queue more, so keep the killed events apart from the queue.
  std::vector<std::shared_ptr<const EntityKilledEvent>> kills;
  for (const auto& e : events) {
    if (auto k = eventAs<EntityKilledEvent>(e)) kills.push_back(std::move(k));
  }
  queue(std::move(events));
  // The whole list is already in the queue, so what a kill brings comes after every event of that
  // list, not directly behind its own kill. The shared pointers keep the kills readable while the
  // queue grows.
  for (const auto& k : kills) processKill(*k);
}

// Settles one monster's death in a fixed order: experience by damage, then loot, then the quest
// and build notes for each credited actor. Grants made here go through the same path as those of
// grantExperienceFor.
void MutableWorldSim::processKill(const EntityKilledEvent& kill) {
  const HeadlessMonsterSnapshot* monster = _world.monster(kill.entityId);
  if (monster && monster->isOwnedSummon()) {
    // A player's summon: its damage record is dropped and nobody is credited.
    (void)_world.takeMonsterHitDamage(kill.entityId);
    return;
  }
  struct Fell {
    int64_t floorId = 0, tileX = 0, tileY = 0;
  };
  // The place is copied out now, so the quest note further down does not depend on the monster's
  // record outlasting the calls in between. When the record is already gone, `fell` stays unset
  // and that note is skipped.
  const std::optional<Fell> fell =
      monster ? std::optional<Fell>(Fell{monster->floorId, monster->tileX(), monster->tileY()}) : std::nullopt;
  // Taken once and kept, because both the experience split and the loot need the same damage
  // record.
  const auto damage = _world.takeMonsterHitDamage(kill.entityId);
  std::vector<std::pair<std::string, int64_t>> dealt;
  dealt.reserve(damage.size());
  for (const auto& [id, amount] : damage) dealt.emplace_back(id, amount);

  auto shares = _families.build->splitKillExperience(kill.baseExperience, dealt, kill.actorId);
  // The social family receives the finished split together with the killer, and the shares it
  // returns are the ones that get granted.
  shares = _families.social->applyExperienceShares(_world, std::move(shares), kill.actorId);
  // std::map: ascending actor id order, so grants never depend on hit order.
  for (const auto& [actorId, share] : shares) {
    GrantExperienceIntent grant;
    grant.actorId = actorId;
    grant.baseExperience = share;
    applyGrantedExperience(_families.build->applyGrantExperience(grant, _world));
  }

  std::vector<std::string> credited;
  for (const auto& [id, amount] : dealt) {
    if (!id.empty()) credited.push_back(id);
  }
  // The killer is credited even without recorded damage, but never a second time. Damage by a and
  // b with killer c credits a, b, c; with killer b it credits a, b.
  if (!kill.actorId.empty() && std::find(credited.begin(), credited.end(), kill.actorId) == credited.end()) {
    credited.push_back(kill.actorId);
  }
  const std::set<std::string> creditedSet(credited.begin(), credited.end());
  queue(_world.applyMonsterDeathLoot(kill, damage, creditedSet));
  if (fell)
    queue(_families.quests->noteMonsterDeath(_world, kill.spriteId, fell->floorId, fell->tileX, fell->tileY, credited));
  for (const auto& actorId : credited) {
    // Looked up for each actor separately, so one kill can be noted with a pocket for one actor
    // and without for another.
    std::optional<std::string> pocket;
    if (const HiddenPocketVisit* visit = _world.hiddenPocketVisits.find(actorId)) pocket = visit->pocketId;
    queue(_families.quests->noteKill(_world, actorId, kill.spriteId, pocket));
    _families.build->noteMonsterKill(_world, actorId, kill.spriteId);
  }
}

// Carries grant events into the world. The events the world answers with take the place of the
// grant; only when it answers with none is the grant event itself queued. Events of other kinds in
// the list are passed over and not queued.
void MutableWorldSim::applyGrantedExperience(const SimEvents& economyEvents) {
  for (const auto& e : economyEvents) {
    auto granted = eventAs<ExperienceGrantedEvent>(e);
    if (!granted) continue;
    SimEvents applied = _world.grantExperience(granted->actorId, granted->baseExperience, granted->gainedExperience);
    if (applied.empty()) {
      queueOne(e);
    } else {
      queue(std::move(applied));
    }
  }
}

int64_t MutableWorldSim::grantExperienceFor(const std::string& actorId, int64_t baseExperience) {
  GrantExperienceIntent grant;
  grant.actorId = actorId;
  grant.baseExperience = baseExperience;
  // The family turns the base into grant events first, and their gained amounts are summed for the
  // caller. The world is changed only by applyGrantedExperience below, which also queues the
  // result.
  SimEvents economy = _families.build->applyGrantExperience(grant, _world);
  int64_t gained = 0;
  for (const auto& e : economy) {
    if (auto g = eventAs<ExperienceGrantedEvent>(e)) gained += g->gainedExperience;
  }
  applyGrantedExperience(economy);
  return gained;
}

void MutableWorldSim::rebuildCombatState(const std::string& actorId) {
  HeadlessActor* actor = _world.actorState(actorId);
  if (!actor) return;
  WorldNeighbours& build = _world.neighbours();
  // The sheet is rebuilt before the event is made from it; the other way round clients would be
  // sent the values from before the change.
  build.rebuildCombatSheet(_world, *actor);
  SimEventPtr event = build.combatStateEventFor(*actor);
  auto state = eventAs<CombatStateEvent>(event);
  if (!state) {
    // Until the sheet rules exist, clients still learn the walk speed.
    CombatStateEvent fallback;
    fallback.actorId = actorId;
    fallback.level = _world.levelOf(*actor);
    fallback.mana = actor->mana;
    fallback.maxMana = actor->maxMana;
    fallback.walkSpeedPxPerSec = _world.naturalWalkSpeedOf(*actor);
    fallback.pvpEnabled = actor->pvpEnabled;
    state = std::make_shared<const CombatStateEvent>(std::move(fallback));
  }
  // Remembers what clients are about to be told. publishWalkSpeeds compares with this value, so
  // without the update a changed speed would be sent again on each drain that finds the actor
  // marked.
  _publishedWalkSpeeds.set(actorId, state->walkSpeedPxPerSec);
  queueOne(std::move(state));
}

void MutableWorldSim::queueCraftsNoted(const SimEvents& events) {
  for (const auto& e : events) {
    auto craft = eventAs<ForgeCraftResultEvent>(e);
    // Failed results and actions other than "craft" give the quest rules nothing to count.
    if (craft && craft->success && craft->action == "craft") {
      queue(_families.quests->noteCraft(_world, craft->actorId, craft->recipeItemId));
    }
  }
}

void MutableWorldSim::submitIntent(const SimIntentPtr& intent) {
  if (intent) submitIntent(*intent);
}

void MutableWorldSim::submitIntent(const SimIntent& intent) {
  WorldRulesInForce inForce(_families.rules);
  // Stopped before the dispatch, so the new action does not start beside a running channel. The
  // channel ends even when the intent is then refused.
  if (const std::string* actorId = channelBreakingActor(intent)) _world.stopConsumeSoul(*actorId);
  // Marking does not wait for events: the next drain checks these actors' walk speeds even if the
  // intent produces nothing.
  markActorsOfIntent(intent, _world);
  dispatch(intent);
}

void MutableWorldSim::gatherWatchedMonsters() {
  _watched.clear();
  _watchedFloors.clear();
  for (const auto& [id, actor] : _world.actors) {
    if (std::find(_watchedFloors.begin(), _watchedFloors.end(), actor.floorId) == _watchedFloors.end()) {
      _watchedFloors.push_back(actor.floorId);
    }
  }
  // Entity ids are unique per floor (a monster stands on one floor), so
  // every id is taken once without a set. The floor's living monsters in
  // its order, as the ports' floor walk gives them, read through the
  // table's list of the floor's records: a lookup by id per monster of every
  // watched floor stalled on each record in turn, a few records ahead are
  // asked for instead.
  for (int64_t floorId : _watchedFloors) {
    const std::vector<HeadlessMonsterSnapshot*>& records = _world.monsters.floorRecords(floorId);
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < records.size(); ++i) {
      // The prefetch is only a hint to the processor and changes no result. The bounds test keeps
      // the index inside the list for the last eight records.
      if (i + kAhead < records.size()) __builtin_prefetch(records[i + kAhead]);
      const HeadlessMonsterSnapshot& m = *records[i];
      if (m.floorId == floorId && m.alive) _watched.push_back(m.entityId);
    }
  }
}

void MutableWorldSim::_tick(double dt) {
  WorldRulesInForce inForce(_families.rules);
  HeadlessDungeonState& w = _world;
  // Timers count down and statuses wear off for everyone in a step.
  w.markAllActorsChanged();
  w.worldTick += 1;
  _combat.beginCombatTick();
  // Impacts that fail are noted in _faults, which keeps growing until the owner calls takeFaults.
  queueWithKills(_families.spells->tickGroundSlamImpacts(dt, _combat, w, _faults));
  w.tickSpellOverlays(dt);
  queue(w.tickDeathRevival(dt));
  queueWithKills(w.tickSpellBuffs(dt, &_combat));  // with ports, effects over time hurt

  const bool anyActor = !w.actors.empty();
  // Gathered before bots and hunters act and not refreshed afterwards, so a monster felled by
  // their intents is still in the list when the monster rules run.
  if (anyActor) gatherWatchedMonsters();

  // One budget is passed on in call order, so what bots and hunters spend is no longer there for
  // the monsters.
  PathFrameBudget budget(kPathBudgetPerStep);
  // Bot intents take the same way as a player's, with channel breaks and marks. Each submitIntent
  // call opens its own WorldRulesInForce inside the one this step already holds.
  for (const auto& bot : _families.bots->decideVirtualPlayers(w, budget, _combat.combatState())) submitIntent(bot);
  // Hunters decide after the bots' intents have run and so see the world as the bots left it.
  for (const auto& hunter : _families.bots->decideAutoHunters(w, budget, _combat.combatState())) submitIntent(hunter);
  queueWithKills(_families.bots->tickAutoHuntSleep(w));
  // Without actors the list was not rebuilt and still holds an earlier step's ids, so null is
  // passed in its place.
  queueWithKills(_families.monsters->tick(w, _combat, anyActor ? &_watched : nullptr, budget, dt));
  queueWithKills(w.tickCombatStatus(dt));
  // Rules called above this line still read the old world time; those below read the new one.
  w.worldSeconds += dt;
  queueWithKills(_families.quests->tickNpcs(w, dt));
  w.tickTargets(dt);
  // Spawn nodes respawn only while no client world registered its monsters.
  if (!w.liveMonstersRegistered) {
    queue(w.tickSpawnNodes(dt));
    if (!w.wildSpawns.empty()) {
      // Each floor a player stands on, and where its first player stands.
      std::map<int64_t, TileXY> watched;
      for (const auto& [id, actor] : w.actors) watched.try_emplace(actor.floorId, TileXY{actor.tileX(), actor.tileY()});
      queue(w.wildSpawns.tick(w, watched, dt));
    }
  }
  queue(w.tickGroundLootExpiry(dt));
  queue(w.tickDeadMonsterCleanup(dt));
  queue(w.tickIdlePassThrough());

  SimEvents bats = _families.bots->tickBatPets(w, dt);
  SimEvents worn = _families.items->tickEquippedWear(w, dt);
  std::vector<std::string> rebuild;
  for (const SimEvents* list : {&bats, &worn})
    for (const auto& e : *list)
      if (auto eq = eventAs<EquipmentChangedEvent>(e)) rebuild.push_back(eq->actorId);
  // The ids to rebuild were collected before these moves empty the lists. The rebuilds come last,
  // so clients hear of the changed equipment before the combat state that results from it.
  queue(std::move(bats));
  queue(std::move(worn));
  for (const auto& id : rebuild) rebuildCombatState(id);

  SimEvents forged = _families.forge->tickForgings(w, dt);
  SimEvents forgedCopy = forged;
  queue(std::move(forged));
  queueCraftsNoted(forgedCopy);
  queue(_families.items->tickBossChests(w));
  queue(w.tickInstanceLifecycle(dt));
  queue(w.tickDungeonTimers(dt));
  queue(w.tickHiddenPockets(dt));
  if (_families.quests->anyArenaMatchRunning(w)) queue(_families.quests->tickArenaMatches(w, dt));
  queueWithKills(_families.quests->tickNightReign(w, dt));
  queue(WeatherAuthority::tick(w.weather, dt));
}

void MutableWorldSim::publishWalkSpeeds(const std::vector<HeadlessActor*>& changed, bool everyone) {
  if (everyone && !_publishedWalkSpeeds.empty()) {
    _leftScratch.clear();
    for (const auto& [id, speed] : _publishedWalkSpeeds) {
      // Ids are gathered first and erased in a second loop, so the table is not changed while it
      // is being walked.
      if (!_world.actorState(id)) _leftScratch.push_back(id);
    }
    for (const auto& id : _leftScratch) _publishedWalkSpeeds.erase(id);
  }
  for (const HeadlessActor* actor : changed) {
    const double natural = _world.naturalWalkSpeedOf(*actor);
    const double* published = _publishedWalkSpeeds.find(actor->id);
    if (!published) {
      // A first sighting only sets the value to compare with; no event goes out.
      _publishedWalkSpeeds.set(actor->id, natural);
    } else if (std::abs(*published - natural) > kWalkSpeedEpsilon) {
      // With 100 published, a natural speed of 100.00005 stays within the 0.0001 tolerance and
      // sends nothing, while 98.5 sends a new combat state and stores its speed.
      rebuildCombatState(actor->id);
    }
  }
}

void MutableWorldSim::markNamedActors(size_t fromEvent) {
  // Everyone is marked already, so reading names out of the events could add nobody.
  if (_world.allActorsChanged()) return;
  for (size_t i = fromEvent; i < _pending.size(); ++i) markActorsOfEvent(*_pending[i], _world);
}

SimEvents MutableWorldSim::_takeEvents() {
  WorldRulesInForce inForce(_families.rules);
  HeadlessDungeonState& w = _world;
  // The world's held-back events join the queue before the observers below run, so build and quest
  // rules see them in the same drain.
  queue(w.takePendingDoorEvents());
  queue(w.takePendingDespawnEvents());
  queue(w.takePendingDeathEvents());
  queue(w.takePendingCombatStatusEvents());
  queue(w.takePendingOverhealShieldEvents());
  queue(w.takePendingStunProtectionEvents());
  queue(w.takePendingEotEndEvents());
  queue(w.takePendingUniqueProcEvents());
  queue(w.closeIfInstanceEmpty());
  // Timers and walk speeds are published for the actors whose inputs may
  // have changed since the last drain, in the world's actor order: those the
  // world marked, those the intents acted for and those the events name.
  markNamedActors(0);
  queue(w.syncDungeonTimerVisibility(w.changedActors(), w.allActorsChanged()));
  // Events before this index have been marked already; only what the observers add needs the
  // second marking pass.
  const size_t observedFrom = _pending.size();
  // Build rules see the batch before quest rules add to it. What is queued from here on is not
  // shown to them in a later drain either, because the queue is emptied below.
  _families.build->observeEvents(w, _pending);
  queue(_families.quests->observeEvents(w, _pending));
  queue(_families.build->takeEarnedOutfits(w));
  markNamedActors(observedFrom);
  publishWalkSpeeds(w.changedActors(), w.allActorsChanged());
  // Timers and walk speeds have used the marks by now. Clearing earlier would leave a changed
  // speed unpublished until something marks the actor again.
  w.clearChangedActors();

  if (_pending.empty()) return {};
  SimEvents out;
  out.swap(_pending);
  for (auto& e : out) {
    auto travel = eventAs<TravelEvent>(e);
    // A travel event that already carries hp keeps it. The others get the actor's vitals as they
    // are at the drain, after everything else in the batch has happened.
    if (!travel || travel->hp) continue;
    const HeadlessActor* actor = w.actorState(travel->actorId);
    if (!actor) continue;
    // Events are shared and const, so a copy is completed and put in the list in place of the
    // original.
    TravelEvent withVitals = *travel;
    withVitals.hp = actor->hp;
    withVitals.maxHp = actor->maxHp;
    e = makeEvent(std::move(withVitals));
  }
  return out;
}

std::vector<PlayerSimulationFault> MutableWorldSim::takeFaults() {
  std::vector<PlayerSimulationFault> out;
  out.swap(_faults);
  return out;
}

SimEvents MutableWorldSim::detachActorFromParty(const std::string& actorId) {
  WorldRulesInForce inForce(_families.rules);
  return _families.social->detachActor(actorId, _world);
}

SimEvents MutableWorldSim::rejoinKeptParty(const Party& kept) {
  WorldRulesInForce inForce(_families.rules);
  return _families.social->rejoinKeptParty(kept, _world);
}

std::vector<Party> MutableWorldSim::liveParties() const { return _families.social->liveParties(); }

}  // namespace vorthune
