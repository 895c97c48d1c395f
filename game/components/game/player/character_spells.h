#pragma once
// The player character as the client spell layer sees it, and the hero's
// door to that layer: casts go down the cast road (with a simulation, as a
// sent intent whose cooldown is only predicted), the frame ticks the
// cooldowns, and a tap in launch mode releases a ground cast.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/game/player/character.h"
#include "components/game/spells/spell_caster.h"

namespace vorthune {

class CharacterSpells final : public SpellCaster, public CharacterSpellPort {
 public:
  // `ui` and `fx` (none: the null effects) outlive this object.
  CharacterSpells(Character& hero, const SpellUi& ui, SpellFxPort* fx = nullptr) : _hero(hero), _ui(ui), _fx(fx) {}

  // A cast by spell id, as the action bar asks for it.
  bool cast(int64_t spellId);

  // ---- CharacterSpellPort
  void tick(double dt) override;
  bool isPointTargetLaunch() const override;
  bool tryGroundCast(Character& caster, engine::e2d::Vector2 worldPoint) override;
  void tickBreathOfForest(CreatureManager& creatures, double dt) override;
  void finishReviveChannel(Character& caster, Creature* target,
                           const std::optional<std::string>& targetActorId) override;
  void launchWandMissile(uint32_t color, engine::e2d::Vector2 from, engine::e2d::Vector2 to, Creature* target,
                         std::function<void(engine::e2d::Vector2)> onArrive) override {
    spellFx().launchMagicMissile(color, kWandMissileSpeed, from, to, target, std::move(onArrive));
  }
  void launchArrow(engine::e2d::Vector2 from, engine::e2d::Vector2 to, Creature* target,
                   std::function<void(engine::e2d::Vector2)> onHit) override {
    spellFx().arrow(from, to, target, std::move(onHit));
  }
  void stealthEnded(int64_t spellId) override;
  static constexpr double kWandMissileSpeed = 280;

  // ---- SpellCaster
  Creature& body() override { return _hero; }
  const Creature& body() const override { return _hero; }
  CharacterCombat& combat() override { return _hero; }
  const CharacterCombat& combat() const override { return _hero; }
  const SpellUi& spellUi() const override { return _ui; }
  bool enableAllSpells() const override { return _ui.enableAllSpells(); }
  SpellFxPort& spellFx() override { return _fx ? *_fx : NullSpellFx::instance(); }
  // The other players hear of a cast through the hero's world, as of its
  // other moments: one relay, whose session differs by the way the game runs.
  void broadcastSpellFx(const NetSpellFx& fx) override { _hero._world().relaySpellFx(fx); }
  int64_t level() const override { return _hero.level; }
  std::optional<std::string> hunterClassId() const override { return _hero.hunterClassId; }
  const SkillPointMap& skills() const override { return _hero.skillPoints; }
  const SkillLoadout& skillLoadout() const override;
  // The server's price: the level's cost with the worn uniques' surcharges.
  int64_t spellManaCost(int64_t spellId, int64_t baseCost) const override;
  double spellCooldownReductionPercentFor(bool offensive) const override {
    return _hero.spellCooldownReductionPercentFor(offensive);
  }
  bool storyFlag(std::string_view flag) const override { return _hero.storyFlags.isTrue(std::string(flag)); }
  std::optional<int64_t> capturedSummonCreatureId() const override { return _hero.records.capturedSummonCreatureId; }
  int64_t mana() const override { return _hero.mana; }
  void setMana(int64_t mana) override { _hero.mana = std::clamp<int64_t>(mana, 0, std::max<int64_t>(0, _hero.maxMana)); }
  int64_t maxMana() const override { return _hero.maxMana; }
  void setMaxMana(int64_t maxMana) override { _hero.maxMana = std::max<int64_t>(0, maxMana); }
  void applyIncomingHeal(int64_t amount) override { _hero.applyIncomingHeal(amount); }
  bool leaping() const override { return _hero.leaping(); }
  std::optional<int64_t> hasteSpellId() const override { return _hero.hasteSpellId; }
  void clearHaste() override { _hero.clearHaste(); }
  bool hopping() const override { return _hero.hopping(); }
  void startLeap(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY, std::optional<int64_t> faceTowardX) override;
  void startHop(std::function<void()> onLanded) override { _hero.startHop(std::move(onLanded)); }
  void applyHaste(int64_t spellId, int64_t manaPerSecond, double speedBonus, double drainPercent) override {
    _hero.applyHaste(spellId, manaPerSecond, speedBonus, drainPercent);
  }
  bool finalTrapActive() const override { return _hero.finalTrapActive; }
  std::optional<int64_t> activeSummonEntityId() const override { return _hero.activeSummonEntityId; }
  void clearGreatLight() override { _hero.clearGreatLight(); }
  void applyGreatLight(double seconds, double lightRadius) override { _hero.applyGreatLight(seconds, lightRadius); }
  const Creature* lifeDrainTarget() const override { return _hero.lifeDrainTarget(); }
  bool hasConsumeSoulTarget() const override { return _hero.consumeSoulTarget() != nullptr; }
  void startLifeDrain(Creature& victim) override { _hero.startLifeDrain(victim); }
  void startConsumeSoul(Creature& victim) override { _hero.startConsumeSoul(victim); }
  std::optional<int64_t> channelSpellId() const override { return _hero.channelSpellId; }
  double channelRemainingSeconds() const override { return _hero.channelRemainingSeconds; }
  void startSpellChannel(Creature* target, std::optional<std::string> targetActorId, double seconds) override {
    _hero.startSpellChannel(target, std::move(targetActorId), seconds);
  }
  void reviveFromDenyDeath() override { _hero.reviveFromDenyDeath(); }
  bool remoteSessionConnected() const override { return _hero._world().remoteSessionConnected(); }
  double bloodAuraSeconds() const override { return _hero.bloodAuraRemainingSeconds; }
  void applyBloodAura(int64_t radiusTiles, double seconds) override { _hero.applyBloodAura(radiusTiles, seconds); }
  double nightDashSeconds() const override { return _hero.nightDashRemainingSeconds; }
  void applyNightDash(double seconds) override { _hero.applyNightDash(seconds); }
  void clearNightDash() override {
    if (_hero.nightDashRemainingSeconds > 0) _hero.clearNightDash();
  }
  bool hasRangedWeapon() const override { return _hero.equipment.rangedWeapon() != nullptr; }
  int64_t rangedShotDamage() const override;
  int64_t rangedWeaponArmorPenetration() const override;
  bool hasMagicWallRune(int64_t itemClassId) const override;
  void takeMagicWallRune(int64_t itemClassId) override;
  bool toggleActive(int64_t spellId) const override;
  void applyToggle(int64_t spellId) override;
  void clearToggle(int64_t spellId) override;

 private:
  Character& _hero;
  const SpellUi& _ui;
  SpellFxPort* _fx;
  // The loadout last handed out; the tree keeps it while class and points stay.
  mutable std::shared_ptr<const SkillLoadout> _loadout;
};

}  // namespace vorthune
