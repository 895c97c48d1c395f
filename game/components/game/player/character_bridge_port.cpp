/*
 * Carries out the adapter calls that take more than a plain forward: skill sync, damage numbers,
 * the start of death and the drain effects. Outcomes for the hero are written straight to it,
 * while drain hits and leech gains go to DrainPresentation. What is handed over there can outlive
 * the call, so its callbacks keep a weak pointer to the hero and look it up again each time they
 * run. A leech gain travels with a hold object through which the hero's shown vitals lag behind
 * the real ones until release.
 */
#include "components/game/player/character_bridge_port.h"

#include "components/game/creatures/actor_damaged_apply.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/lighting/drain_presentation.h"

namespace vorthune {

namespace {

// The hero's drain state that decides a local drain hit.
DrainState drainStateOf(const Character& c) {
  DrainState s;
  s.lifeDrain = c.lifeDrainTarget() != nullptr;
  s.consumeSoul = c.consumeSoulTarget() != nullptr;
  s.bloodAuraSeconds = c.bloodAuraRemainingSeconds;
  s.extraction = c.extractionActive;
  return s;
}

}  // namespace

void CharacterBridgePort::syncCombatSkills(const ElementProgression& skills) {
  bool levelChanged = false;
  // The loop stops at the first level that differs. It has to run before the assignment below,
  // which overwrites the old levels it compares with.
  for (int i = 0; i < kCombatSkillCount && !levelChanged; ++i) {
    const auto s = static_cast<CombatSkill>(i);
    levelChanged = skills.levelOf(s) != _hero.elementProgress.levelOf(s);
  }
  _hero.elementProgress = skills;
  // Only a new level moves the proficiencies and resistances.
  if (levelChanged) _hero.onEquipmentChange();
}

void CharacterBridgePort::showDamage(int64_t amount, const std::string& element, bool paidFromMana) {
  if (amount <= 0) return;
  // Paid from mana, the number takes the shield's colour.
  const std::optional<engine::gfx::Color> colour =
      paidFromMana ? std::optional<engine::gfx::Color>(engine::gfx::Color(0xFF2A5098)) : std::nullopt;
  _hero.damageNumbers.emplace_back(amount, damageStackIndex(_hero.damageNumbers),
                                   damage_element::fromName(element), colour);
}

void CharacterBridgePort::beginDeath(const ActorDamagedEvent* killingBlow) {
  // Without a killing blow, or without a creature manager to look the attacker up in, the hero
  // counts as its own killer.
  Creature* killer = &_hero;
  CreatureManager* creatures = _hero.manager;
  if (killingBlow && creatures)
    killer = resolveActorDamageAttacker(
        *killingBlow, [creatures](int64_t id) { return creatures->monsterCreature(id).get(); },
        [creatures](const std::string& id) { return creatures->remotePlayer(id).get(); }, &_hero);
  _hero.beginDeath(killer);
}

void CharacterBridgePort::onAttacked(int64_t sourceEntityId) { _hero.onAttackedByOther(sourceEntityId); }

void CharacterBridgePort::noteDrainHit(const std::string& localActorId, const std::string& element,
                                       std::optional<int64_t> spellId,
                                       std::optional<std::pair<double, double>> point) {
  std::optional<engine::e2d::Vector2> at;
  if (point) at = engine::e2d::Vector2{point->first, point->second};
  std::weak_ptr<engine::e2d::Component> weak = _hero.weak_from_this();
  // Asked again whenever the effect wants its goal, so the sparkles follow a moving hero. It gives
  // nothing once the hero is gone, has no parent or is being removed.
  ManaSparklesFx::Target centre = [weak]() -> std::optional<engine::e2d::Vector2> {
    auto c = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(weak.lock());
    if (!c || !c->parent() || c->isRemoving()) return std::nullopt;
    return c->position + c->size / 2;
  };
  DrainPresentation::noteHit(localActorId, drainStateOf(_hero), std::move(centre), element, spellId, at);
}

namespace {
// The hero's vitals hold the gain while the swarm flies; a hero gone by the
// landing has nothing to let go of.
struct HeroLeechHold final : LeechHold {
  explicit HeroLeechHold(Character& hero) : hero(hero.weak_from_this()) {}
  void hold(int64_t hp, int64_t mana) override {
    // The hold object may outlive the hero, so each call locks the weak pointer first and does
    // nothing when that fails.
    if (auto c = std::dynamic_pointer_cast<Character>(hero.lock())) c->holdVitalsGain(hp, mana);
  }
  void release() override {
    if (auto c = std::dynamic_pointer_cast<Character>(hero.lock())) c->releaseVitalsHold();
  }
  std::weak_ptr<engine::e2d::Component> hero;
};
}  // namespace

bool CharacterBridgePort::holdLeechGain(const std::string& key, int64_t hpGain, int64_t manaGain,
                                        std::function<void()> onRelease) {
  return DrainPresentation::onSelfLeech(key, std::make_shared<HeroLeechHold>(_hero), hpGain, manaGain,
                                        std::move(onRelease));
}

}  // namespace vorthune
