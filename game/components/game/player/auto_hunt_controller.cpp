/*
 * Runs the automatic hunt for the local hero. A periodic tick shows the hero to a brain through a
 * read-only view, gets back a list of actions and carries them out through the creature manager,
 * the action bar and the spell road. A run exists from start to stop and holds the base point of
 * the hunt. A hunt can also be handed over to the world: ticks then do nothing until an answer or
 * a timeout arrives, and an accepted hand-over ends the local run.
 */
#include "components/game/player/auto_hunt_controller.h"

#include <type_traits>

#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "sim/bots/virtual_player_brain.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/projectile_los.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_social.h"
#include "sim/client_runtime.h"
#include "core/tile_geometry.h"

namespace vorthune {
namespace {

// The client drinks through its action bar's potion slots, so the brain is
// told the slot's kind in place of an item class.
constexpr int64_t kHealthPotionSlot = -1, kManaPotionSlot = -2;

// Gives 0 when no executor is current, so callers get a fixed time rather than a failure.
double executorSeconds() {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? std::chrono::duration<double>(ex->now()).count() : 0;
}

}  // namespace

bool CharacterAutoHuntView::alive() const { return !_hero.dying(); }
bool CharacterAutoHuntView::incapacitated() const { return _hero.isStunned() || _hero.isFrozen(); }
// No viewed floor counts as floor 0. The base point and the walk check use the same fallback, so
// the three agree with each other.
int64_t CharacterAutoHuntView::floorId() const { return _hero.viewedFloorId().value_or(0); }
int64_t CharacterAutoHuntView::tileX() const { return _hero.gridPosition.x(); }
int64_t CharacterAutoHuntView::tileY() const { return _hero.gridPosition.y(); }
int64_t CharacterAutoHuntView::hp() const { return _hero.hitPoints; }
int64_t CharacterAutoHuntView::maxHp() const { return _hero.maxHitPoints; }
int64_t CharacterAutoHuntView::mana() const { return _hero.mana; }
int64_t CharacterAutoHuntView::maxMana() const { return _hero.maxMana; }

// Answers with a slot marker that _execute turns back into a potion key. There is no answer
// without an action bar or where the item gate forbids healing; whether the slot holds a potion is
// not looked at here.
std::optional<int64_t> CharacterAutoHuntView::potionFor(items::PotionCarryKind kind) const {
  if (!_hero.ports.actionBar) return std::nullopt;
  if (!items::ItemUseGate::healingAllowed(floorId(), tileX(), tileY())) return std::nullopt;
  return kind == items::PotionCarryKind::health ? kHealthPotionSlot : kManaPotionSlot;
}

int64_t CharacterAutoHuntView::spellRangeTiles(int64_t spellId) const {
  return VirtualPlayerSpellPriority::castRangeTiles(spellId);
}

bool CharacterAutoHuntView::canCast(int64_t spellId) const { return _spells && _spells->canCast(spellId); }

bool CharacterAutoHuntView::toggleActive(int64_t spellId) const { return _spells && _spells->toggleActive(spellId); }

std::vector<AutoHuntAlly> CharacterAutoHuntView::partyMembers() const {
  return _spells ? _spells->partyMembers() : std::vector<AutoHuntAlly>{};
}

// Lists what the hero may fight from where it stands, and nothing at all on non-PvP ground or
// without a manager.
std::vector<AutoHuntMonster> CharacterAutoHuntView::monsters() const {
  std::vector<AutoHuntMonster> out;
  if (!_hero.manager || _hero.isOnNonPvpGround()) return out;
  const int64_t x = tileX(), y = tileY();
  for (const auto& c : _hero.manager->members()) {
    // The net id is required because later actions name the monster by it and _select searches for
    // it again.
    if (!c || !c->netEntityId || c->hitPoints < 1 || c->dead()) continue;
    if (c->kind() != CreatureKind::monster && c->kind() != CreatureKind::netMonsterProxy) continue;
    if (!_hero.retainsTarget(*c)) continue;
    const int64_t mx = c->gridPosition.x(), my = c->gridPosition.y();
    // Diagonal steps count as one, so a monster 3 tiles across and 5 down is at distance 5.
    if (chebyshevDistance(x, y, mx, my) > kMonsterRangeTiles) continue;
    out.push_back({*c->netEntityId, mx, my, c->hitPoints});
  }
  return out;
}

bool CharacterAutoHuntView::lineClear(int64_t toX, int64_t toY) const {
  const auto walls = _hero.worldManager ? _hero.worldManager->getObstaclesLayer() : nullptr;
  // With no obstacle layer there is nothing to block the line, so it counts as clear.
  if (!walls) return true;
  return projectile_los::segmentClear([&](int64_t x, int64_t y) { return walls->blocksProjectileRay(x, y); },
                                      tileX(), tileY(), toX, toY);
}

bool CharacterAutoHuntView::onNonPvpGround() const { return _hero.isOnNonPvpGround(); }

int64_t CharacterAutoHuntView::reachTiles() const {
  // The wand is asked first, so a hero that answers yes to both tests gets the wand's reach.
  const char* kind = _hero.usesWandAttack() ? "wand" : _hero.usesRangedAttack() ? "ranged" : "melee";
  return CombatAuthority::weaponReachTiles(kind);
}

std::vector<AutoHuntAction> CharacterAutoHuntBrain::decide(const Character& hero, const AutoHuntSettings& settings,
                                                           AutoHuntRun& run) {
  const CharacterAutoHuntView view(hero, executorSeconds(), _world);
  return AutoHuntBrain::decide(view, settings, run);
}

// The gate the cast road itself applies, asked before the brain picks a
// spell, so that a refused cast does not hold back the next choice.
bool AutoHuntHero::canCast(int64_t id) const {
  SpellCaster* s = _world.spells();
  if (!s || s->body().dead()) return false;
  // An id without a definition ends as false before canAfford dereferences the pointer; keep this
  // test first.
  const SpellDef* spell = Spells::def(id);
  return spell && Spells::isAvailableForCharacter(*s, id) && !Spells::isOnCooldown(id) &&
         Spells::canAfford(*s, *spell) && !Spells::isBlockedOnFloor(*s, id) && !Spells::isBlockedBySafeZone(*s, id);
}

bool AutoHuntHero::toggleActive(int64_t id) const {
  SpellCaster* s = _world.spells();
  return s && s->toggleActive(id);
}

std::vector<AutoHuntAlly> AutoHuntHero::partyMembers() const {
  std::vector<AutoHuntAlly> out;
  SpellCaster* s = _world.spells();
  if (!s) return out;
  const int64_t floor = Spells::_localFloor(*s);
  for (const std::string& id : _world.partyActorIds()) {
    // Members the world has no creature for are skipped, as are dead ones and those on another
    // simulation floor.
    const Creature* c = _world.counterpart(id);
    if (!c || c->dead() || c->simulationFloorId() != floor) continue;
    out.push_back({id, c->gridPosition.x(), c->gridPosition.y(), c->hitPoints, c->maxHitPoints});
  }
  return out;
}

bool AutoHuntHero::cast(int64_t id) const {
  SpellCaster* s = _world.spells();
  // Success here may mean the spell is merely armed and waiting, which is why the launch id is
  // compared next.
  if (!s || !Spells::cast(id, *s)) return false;
  // A spell that waits for a target or point goes at the hunt's target,
  // as a tap on it would; the hero is never left armed.
  if (Spells::launchSpellId() == id) {
    const bool launched = Spells::tryLaunchOnTarget(*s);
    if (!launched) Spells::clearLaunchMode(*s);
    return launched;
  }
  return true;
}

bool AutoHuntHero::castOnSelf(int64_t id) const {
  SpellCaster* s = _world.spells();
  return s && Spells::castOnSelf(id, *s);
}

bool AutoHuntHero::castOnAlly(int64_t id, const std::string& actorId) const {
  SpellCaster* s = _world.spells();
  // The ally is looked up again when the action runs, so an id that no longer resolves gives false
  // instead of using an old pointer.
  Creature* ally = s ? _world.counterpart(actorId) : nullptr;
  return ally && Spells::castHealOnAlly(*s, id, *ally);
}

// _self holds a pointer to this controller, and the timers and futures keep weak references to it.
// They can outlive the controller and find out that it is gone.
AutoHuntController::AutoHuntController(const AutoHuntWorld& world, AutoHuntBrainPort& brain)
    : _world(world), _brain(brain), _spells(world), _self(std::make_shared<AutoHuntController*>(this)) {}

// Clearing the pointer covers a callback that has already locked _self, for which the weak
// reference alone would still look alive.
AutoHuntController::~AutoHuntController() {
  *_self = nullptr;
  _timer.cancel();
  _handOverTimer.cancel();
}

double AutoHuntController::_seconds() const { return executorSeconds(); }

// Does nothing while a hunt is running, so a second call neither moves the base point nor adds a
// second timer.
void AutoHuntController::start() {
  Character* hero = _world.hero();
  if (_run || !hero || hero->dying()) return;
  _run.emplace(AutoHuntBasePoint{hero->viewedFloorId().value_or(0), hero->gridPosition.x(), hero->gridPosition.y()});
  // Forgets the walk of an earlier hunt, so the first walk of this one is not taken for a repeat.
  _lastWalkTarget.reset();
  _syncAutoAcceptPartyInvites(*hero, settings.autoAcceptPartyInvites);
  std::weak_ptr<AutoHuntController*> self = _self;
  _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(kTickMs), [self] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->_tick();
  });
}

// May be called at any time: the timer is cancelled either way, but the invite setting is
// withdrawn only if a hunt was running.
void AutoHuntController::stop() {
  _timer.cancel();
  if (!_run) return;
  _run.reset();
  if (Character* hero = _world.hero()) _syncAutoAcceptPartyInvites(*hero, false);
}

void AutoHuntController::_syncAutoAcceptPartyInvites(Character& hero, bool enabled) {
  // The world answers party invites for a hunting hero as its setting says;
  // a world that takes no intents hears nothing.
  if (!hero.worldManager || !hero.worldManager->clientRuntime) return;
  auto intent = std::make_shared<SetAutoAcceptPartyInvitesIntent>();
  intent->actorId = submitIntentActorId(std::nullopt);
  intent->enabled = enabled;
  hero.worldManager->clientRuntime->submitIntent(intent);
}

void AutoHuntController::_tick() {
  if (!_run) return;
  Character* hero = _world.hero();
  // Checked before the hand-over pause, so a dying hero ends the run even while an answer is
  // awaited.
  if (!hero || hero->dying()) {
    stop();
    return;
  }
  // The run and its timer are kept during the wait, so a refused hunt carries on from the next
  // tick with the same base point.
  if (_handingOver) return;
  // The brain decides once for the whole list. What the first actions change is seen by it on the
  // next tick at the earliest.
  for (const AutoHuntAction& a : _brain.decide(*hero, settings, *_run)) _execute(*hero, a);
}

// Targets the member with this net id, if the hero may still keep it as a target. A monster that
// has left the list since the decision leaves the current target as it was.
void AutoHuntController::_select(Character& hero, int64_t entityId) {
  if (!hero.manager) return;
  for (const auto& c : hero.manager->members()) {
    if (c->netEntityId == entityId && hero.retainsTarget(*c)) {
      if (hero.target() != c.get()) hero.manager->setCharactersTarget(*c);
      return;
    }
  }
}

// A return inside the visitor ends this one action; the rest of the tick's list still runs.
void AutoHuntController::_execute(Character& hero, const AutoHuntAction& action) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, AutoHuntWalkTo>) {
          // A walk decided for another floor is dropped, because its tile would mean a different
          // place here.
          if (a.floorId != hero.viewedFloorId().value_or(0) || !hero.manager) return;
          const double now = _seconds();
          const bool same = _lastWalkTarget && *_lastWalkTarget == a;
          // Holds back a new path search inside the repeat window if the target is unchanged or
          // the hero is still moving. A standing hero with a new target goes at once, and after
          // the window even the same target is searched again.
          if (now - _lastWalkAt < kWalkRepeatSeconds && (same || hero.moving())) return;
          _lastWalkTarget = a;
          _lastWalkAt = now;
          const GridPosition tile = GridPosition::fromXY(a.tileX, a.tileY);
          if (a.within > 0)
            hero.manager->findPathAndMoveNearby(tile, hero, nullptr, 2, 3, a.within);
          else
            hero.manager->findPathAndMoveTo(tile, hero);
        } else if constexpr (std::is_same_v<A, AutoHuntSelectTarget>) {
          _select(hero, a.monster.entityId);
        } else if constexpr (std::is_same_v<A, AutoHuntBasicAttack>) {
          // The hero's own target loop strikes what it targets in reach.
          _select(hero, a.monster.entityId);
        } else if constexpr (std::is_same_v<A, AutoHuntClearTarget>) {
          Creature* t = hero.target();
          // Clears the target only if it is still the one the brain meant, so a target chosen in
          // the meantime stays.
          if (t && t->netEntityId == a.entityId) {
            hero.setTarget(nullptr);
            if (hero.manager) hero.manager->submitCombatTarget(nullptr);
            // Without this, walking back to the same tile right after the fight could be held back
            // as a repeat.
            _lastWalkTarget.reset();
          }
        } else if constexpr (std::is_same_v<A, AutoHuntDrinkPotion>) {
          if (!hero.ports.actionBar) return;
          // Undoes the mapping of potionFor; an id that is neither marker drinks nothing.
          if (a.itemClassId == kHealthPotionSlot) hero.ports.actionBar->drinkPotion(character_rules::PotionKey::health);
          if (a.itemClassId == kManaPotionSlot) hero.ports.actionBar->drinkPotion(character_rules::PotionKey::mana);
        } else if constexpr (std::is_same_v<A, AutoHuntCastAt>) {
          // The road casts at the hero's target, so the monster is taken first.
          _select(hero, a.monster.entityId);
          _spells.cast(a.spellId);
        } else if constexpr (std::is_same_v<A, AutoHuntCastOnSelf>) {
          _spells.castOnSelf(a.spellId);
        } else if constexpr (std::is_same_v<A, AutoHuntCastOnAlly>) {
          _spells.castOnAlly(a.spellId, a.ally.actorId);
        }
      },
      action);
}

// The future ends with no value when the world accepts and with a message to show when it does
// not. Failed preconditions answer at once and leave a running hunt untouched.
engine::Future<std::optional<std::string>> AutoHuntController::handOverToWorld() {
  using Answer = std::optional<std::string>;
  Character* hero = _world.hero();
  if (!hero) return engine::Future<Answer>::value(Answer("The game is not ready yet."));
  if (!hero->worldManager || !hero->worldManager->clientRuntime)
    return engine::Future<Answer>::value(Answer("The bot can only stay online on a server world."));
  // A running hunt passes on the place where it began, not where the hero has wandered to; without
  // one the hero's present tile is used.
  const AutoHuntBasePoint base =
      _run ? _run->base
           : AutoHuntBasePoint{hero->viewedFloorId().value_or(0), hero->gridPosition.x(), hero->gridPosition.y()};
  // A newer hand-over replaces an older one that is still waiting.
  if (_handOver && !_handOver->isCompleted()) _handOver->complete(Answer("The world did not answer. Try again."));
  _handOverTimer.cancel();
  // Marks which hand-over a late callback belongs to. If a second call raises the number from 1 to
  // 2, the first one's timeout still carries 1 and _finishHandOver ignores it.
  const uint64_t generation = ++_handOverGeneration;
  engine::Completer<Answer> answer;
  // The completer and the pause are in place before the intent goes out, so an answer given during
  // the submission already finds something to complete.
  _handOver = answer;
  _handingOver = true;
  auto intent = std::make_shared<StartOfflineAutoHuntIntent>();
  intent->actorId = "local";
  intent->settings = settings;
  intent->base = base;
  hero->worldManager->clientRuntime->submitIntent(intent);
  std::weak_ptr<AutoHuntController*> self = _self;
  _handOverTimer = engine::Executor::current().addTimer(engine::milliseconds(kHandOverWaitMs), [self, generation] {
    if (auto alive = self.lock(); alive && *alive)
      (*alive)->_finishHandOver(generation, Answer("The world did not answer. Try again."));
  });
  // A hunt handed over stops here; a refused or silent one goes on.
  return answer.future().then([self, generation](const Answer& a) {
    if (auto alive = self.lock(); alive && *alive) {
      AutoHuntController& c = **alive;
      // Only the newest hand-over may lift the pause and drop the completer; an older one ending
      // late would otherwise release the ticks while the newer still waits.
      if (c._handOverGeneration == generation) {
        c._handingOver = false;
        c._handOver.reset();
        c._handOverTimer.cancel();
        if (!a) c.stop();
      }
    }
    // The caller gets the answer unchanged, even when the controller no longer exists.
    return a;
  });
}

// Passes the current generation, so the answer settles the newest hand-over; with none waiting it
// has no effect.
void AutoHuntController::completeHandOver(std::optional<std::string> refusal) {
  _finishHandOver(_handOverGeneration, std::move(refusal));
}

void AutoHuntController::_finishHandOver(uint64_t generation, std::optional<std::string> answer) {
  // The world's answer and the timeout both end up here, and the first one wins: the second finds
  // the completer completed or already dropped.
  if (generation != _handOverGeneration || !_handOver || _handOver->isCompleted()) return;
  _handOver->complete(std::move(answer));
}

}  // namespace vorthune
