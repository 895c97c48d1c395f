#pragma once
// What the spell layer needs of the local player character: its body among
// the creatures, its progression, its mana and the states that casting reads
// or switches. The player character implements it; tests use a small fake.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "components/game/spells/spell_fx_port.h"
#include "sim/progression/skill_point_map.h"

namespace vorthune {

class Creature;
class CharacterCombat;
class SkillLoadout;
struct NetSpellFx;

// The screen-side services a cast touches. The solo world answers in every
// way the game runs (`SoloWorld::SpellScreen`, solo_world_managers.cpp); a
// test answers with its recorder.
class SpellUi {
 public:
  virtual ~SpellUi() = default;
  // The game banner, the action bar's cooldown redraw (nothing while no bar
  // is mounted), a UI sound cue, the game's log.
  virtual void banner(const std::string& text) const = 0;
  virtual void actionBar() const = 0;
  virtual void sound(const std::string& cue) const = 0;
  virtual void debug(const std::string& line) const = 0;
  // The settings' switch that treats almost every spell as unlocked.
  virtual bool enableAllSpells() const = 0;
};

class SpellCaster {
 public:
  virtual ~SpellCaster() = default;

  // ---- who it is
  virtual Creature& body() = 0;
  virtual const Creature& body() const = 0;
  // The combat companion the creature manager already knows (stalk, drains,
  // safe ground, equipment refresh).
  virtual CharacterCombat& combat() = 0;
  virtual const CharacterCombat& combat() const = 0;
  virtual const SpellUi& spellUi() const = 0;
  // The settings switch that treats almost every spell as unlocked.
  virtual bool enableAllSpells() const { return false; }
  // The effects of this screen, and the relay to the other players.
  virtual SpellFxPort& spellFx() { return NullSpellFx::instance(); }
  virtual void broadcastSpellFx(const NetSpellFx& /*fx*/) {}

  // ---- progression
  virtual int64_t level() const = 0;
  virtual std::optional<std::string> hunterClassId() const = 0;
  virtual const SkillPointMap& skills() const = 0;
  // The loadout of the class and skills (the tree's spell rules read it).
  virtual const SkillLoadout& skillLoadout() const = 0;
  virtual bool storyFlag(std::string_view /*flag*/) const { return false; }
  virtual std::optional<int64_t> capturedSummonCreatureId() const { return std::nullopt; }

  // ---- mana and costs
  virtual int64_t mana() const = 0;
  virtual void setMana(int64_t mana) = 0;
  virtual int64_t maxMana() const = 0;
  virtual void setMaxMana(int64_t maxMana) = 0;
  // A heal on the character through its own incoming-heal rules.
  virtual void applyIncomingHeal(int64_t amount) = 0;
  // The cost at the character's level with its ability-item surcharges.
  virtual int64_t spellManaCost(int64_t /*spellId*/, int64_t baseCost) const { return baseCost; }
  virtual double spellCooldownReductionPercentFor(bool /*offensive*/) const { return 0; }
  // Of the equipped ranged weapon; 0 without one.
  virtual int64_t rangedWeaponArmorPenetration() const { return 0; }

  // ---- states casting reads
  virtual bool leaping() const { return false; }
  virtual std::optional<int64_t> channelSpellId() const { return std::nullopt; }
  virtual double channelRemainingSeconds() const { return 0; }
  virtual bool hasConsumeSoulTarget() const { return false; }
  virtual const Creature* lifeDrainTarget() const { return nullptr; }
  virtual std::optional<int64_t> hasteSpellId() const { return std::nullopt; }
  virtual void clearHaste() {}
  virtual std::optional<int64_t> activeSummonEntityId() const { return std::nullopt; }
  virtual bool finalTrapActive() const { return false; }
  virtual void clearGreatLight() {}

  // ---- what the support and utility casts start on the character
  virtual bool hopping() const { return false; }
  // The leap of an accepted or detached cast, and the hop of a ground slam
  // (without a body that moves, the hop lands at once).
  virtual void startLeap(int64_t /*fromX*/, int64_t /*fromY*/, int64_t /*toX*/, int64_t /*toY*/,
                         std::optional<int64_t> /*faceTowardX*/) {}
  virtual void startHop(std::function<void()> onLanded) {
    if (onLanded) onLanded();
  }
  virtual void applyHaste(int64_t /*spellId*/, int64_t /*manaPerSecond*/, double /*speedBonus*/,
                          double /*drainPercent*/) {}
  virtual void applyGreatLight(double /*seconds*/, double /*lightRadius*/) {}
  virtual double bloodAuraSeconds() const { return 0; }
  virtual void applyBloodAura(int64_t /*radiusTiles*/, double /*seconds*/) {}
  virtual double nightDashSeconds() const { return 0; }
  virtual void applyNightDash(double /*seconds*/) {}
  virtual void clearNightDash() {}
  virtual void startLifeDrain(Creature& /*victim*/) {}
  virtual void startConsumeSoul(Creature& /*victim*/) {}
  // The revive channel over a fallen player (the creature when one is
  // known); dropping it relays its end.
  virtual void startSpellChannel(Creature* /*target*/, std::optional<std::string> /*targetActorId*/,
                                 double /*seconds*/) {}
  // Raises the caster itself after a revive channel on it completed.
  virtual void reviveFromDenyDeath() {}
  // A remote world's session is connected (its simulation decides).
  virtual bool remoteSessionConnected() const { return false; }
  // The archer's bow or crossbow: whether one is worn, and the damage of
  // its shot (ammunition plus the weapon's effective damage).
  virtual bool hasRangedWeapon() const { return false; }
  virtual int64_t rangedShotDamage() const { return 0; }
  // Magic wall runes in the bag: whether a stack of the class holds one,
  // and taking one (a detached world only).
  virtual bool hasMagicWallRune(int64_t /*itemClassId*/) const { return false; }
  virtual void takeMagicWallRune(int64_t /*itemClassId*/) {}

  // ---- toggles: magic shield, stalk, deny death, perseverance, stone skin,
  // extraction and double hit, by spell id
  virtual bool toggleActive(int64_t /*spellId*/) const { return false; }
  virtual void applyToggle(int64_t /*spellId*/) {}
  virtual void clearToggle(int64_t /*spellId*/) {}

  bool channelRunning() const { return channelSpellId().has_value() && channelRemainingSeconds() > 0; }
};

}  // namespace vorthune
