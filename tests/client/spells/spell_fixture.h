/*
 * Builds the small world the spell tests cast in and puts a recording hero in place of the real
 * player character. SetUp clears the static spell state, lays a 20 by 20 floor and places the hero
 * on tile 5,5 as both the floor's character and the SpellCaster handed to Spells. A cast reads its
 * conditions from the hero's public fields, which a test sets beforehand, and leaves its results
 * in fields of the same object. Submitted intents take another road: the floor collects them and
 * casts() picks out the spell ones.
 */
#pragma once
// A hero that casts on a small floor, with everything a cast touches
// recorded: banners, action bar refreshes, sounds, debug lines, relayed
// effects and the intents it submits.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../creatures/creature_fixture.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/progression/skill_loadout.h"
#include "sim/protocol/intent_combat.h"
#include "spell_ui_recorder.h"

namespace vorthune::spell_test {

// body() and combat() both return this same object, so a change a cast makes through either lands
// on the hitPoints the test reads. Effects such as haste, light or a channel are stored as plain
// values and never count down by themselves.
class SpellHero : public creature_test::TestCharacter, public SpellCaster {
 public:
  SpellHero(CreatureManager* m, WorldManager* w, int64_t x, int64_t y) : TestCharacter(m, w, x, y) {}
  Creature& body() override { return *this; }
  const Creature& body() const override { return *this; }
  CharacterCombat& combat() override { return *this; }
  const CharacterCombat& combat() const override { return *this; }
  const SpellUi& spellUi() const override { return ui; }
  bool enableAllSpells() const override { return enableAll; }
  void broadcastSpellFx(const NetSpellFx& fx) override { relayed.push_back(fx); }
  SpellFxPort& spellFx() override { return fxPort ? *fxPort : NullSpellFx::instance(); }
  SpellFxPort* fxPort = nullptr;

  int64_t level() const override { return heroLevel; }
  std::optional<std::string> hunterClassId() const override { return classId; }
  const SkillPointMap& skills() const override { return points; }
  // A null loadout stands for no skill tree at all and falls back to the shared empty one, so the
  // returned reference is valid either way.
  const SkillLoadout& skillLoadout() const override { return loadout ? *loadout : *SkillLoadout::empty(); }
  std::shared_ptr<const SkillLoadout> loadout;
  bool storyFlag(std::string_view f) const override { return flags.count(std::string(f)) != 0; }
  std::optional<int64_t> capturedSummonCreatureId() const override { return captured; }

  int64_t mana() const override { return heroMana; }
  void setMana(int64_t m) override { heroMana = m; }
  int64_t maxMana() const override { return heroMaxMana; }
  void setMaxMana(int64_t m) override { heroMaxMana = m; }
  void applyIncomingHeal(int64_t amount) override {
    // The full amount is counted while the hit points stop at the maximum: a heal of 50 at 290 of
    // 300 adds 50 to healed but leaves 300. Tests of a heal's size therefore read healed.
    healed += amount;
    hitPoints = std::min(maxHitPoints, hitPoints + amount);
  }
  double spellCooldownReductionPercentFor(bool) const override { return cooldownCut; }

  bool leaping() const override { return isLeaping; }
  std::optional<int64_t> channelSpellId() const override { return channel; }
  // A fixed 5 seconds for as long as a channel is set. Time does not end it, so a test that wants
  // a second channel resets the field by hand.
  double channelRemainingSeconds() const override { return channel ? 5 : 0; }
  std::optional<int64_t> hasteSpellId() const override { return haste; }
  void clearHaste() override { haste.reset(); }
  bool toggleActive(int64_t id) const override { return toggles.count(id) != 0; }
  void applyToggle(int64_t id) override { toggles.insert(id); }
  void clearToggle(int64_t id) override { toggles.erase(id); }
  void notifyEquipmentUI() override { ++equipmentRefreshes; }
  bool hopping() const override { return isHopping; }
  void startLeap(int64_t, int64_t, int64_t toX, int64_t toY, std::optional<int64_t>) override {
    leaps.emplace_back(toX, toY);
  }
  void startHop(std::function<void()> onLanded) override {
    ++hops;
    // The landing runs at once, before startHop returns, so whatever a cast does on landing can be
    // checked right after the cast.
    if (onLanded) onLanded();
  }
  void applyHaste(int64_t spellId, int64_t, double, double) override { haste = spellId; }
  void applyGreatLight(double seconds, double) override { lightSeconds = seconds; }
  double bloodAuraSeconds() const override { return auraSeconds; }
  void applyBloodAura(int64_t, double seconds) override { auraSeconds = seconds; }
  void startLifeDrain(Creature& victim) override { drained = &victim; }
  void startConsumeSoul(Creature& victim) override { consumed = &victim; }
  void startSpellChannel(Creature* target, std::optional<std::string> actorId, double seconds) override {
    // The call carries no spell id, so the channel is filed under 9037 whichever spell asked for
    // it.
    channel = 9037;
    channelTarget = target;
    channelActorId = std::move(actorId);
    channelSeconds = seconds;
  }
  void reviveFromDenyDeath() override { ++selfRevives; }
  bool remoteSessionConnected() const override { return connected; }
  bool hasRangedWeapon() const override { return bow; }
  int64_t rangedShotDamage() const override { return shotDamage; }
  bool hasMagicWallRune(int64_t) const override { return runes > 0; }
  void takeMagicWallRune(int64_t) override { --runes; }

  SpellUiRecorder ui;
  bool enableAll = false, isLeaping = false;
  int64_t heroLevel = 60, heroMana = 1000, heroMaxMana = 1000, healed = 0;
  double cooldownCut = 0;
  std::optional<std::string> classId = std::string("energyMage");
  std::optional<int64_t> captured;
  std::set<std::string> flags;
  SkillPointMap points;
  std::optional<int64_t> channel, haste;
  std::set<int64_t> toggles;
  // These are references into ui, which must stay declared above them because members are
  // initialised in declaration order. A copied hero would still point at the recorder of the hero
  // it was copied from.
  std::vector<std::string>&banners = ui.banners, &sounds = ui.sounds, &debugLines = ui.debugLines;
  std::vector<NetSpellFx> relayed;
  int64_t& actionBarRefreshes = ui.actionBarRefreshes;
  int64_t equipmentRefreshes = 0;
  // The support casts' marks on the caster.
  bool isHopping = false, bow = false;
  int64_t shotDamage = 0, runes = 0, hops = 0;
  double lightSeconds = 0, auraSeconds = 0;
  std::vector<std::pair<int64_t, int64_t>> leaps;
  Creature *drained = nullptr, *consumed = nullptr;
  // The revive channel it was asked to start, and raises of itself.
  Creature* channelTarget = nullptr;
  std::optional<std::string> channelActorId;
  double channelSeconds = 0;
  int64_t selfRevives = 0;
  bool connected = false;
};

// Each test starts from the built-in catalogue, no balance data, no
// cooldowns and nothing armed, and leaves the same behind.
inline void resetSpellState() {
  // All of this is reached through static calls and outlives a single test. An armed spell or a
  // pin left behind would change which target the next test's cast chooses.
  SpellBalanceData::reset();
  Spells::resetCatalogue();
  Spells::_cooldowns() = Spells::CooldownState{};
  Spells::_resetLaunchMode();
  friendHealPin().unpin();
}

struct SpellFixture : ::testing::Test {
  // The hero holds raw pointers into the floor, so the floor is declared first: members are
  // destroyed in reverse, and the fixture lets go of its hero before the floor goes.
  std::unique_ptr<creature_test::CreatureFloor> floor;
  creature_test::CreatureFloor* f = nullptr;
  std::shared_ptr<SpellHero> hero;
  // A fixture that needs walls edits the layers here.
  virtual void editFloor(LayerMap&) {}
  void SetUp() override {
    resetSpellState();
    floor = std::make_unique<creature_test::CreatureFloor>(20, 20, [this](LayerMap& l) { editFloor(l); });
    f = floor.get();
    hero = std::make_shared<SpellHero>(f->creatures.get(), f->world.get(), 5, 5);
    f->creatures->setCharacter(hero.get(), hero.get());
    f->creatures->addCreature(hero);
  }
  void TearDown() override { resetSpellState(); }
  std::shared_ptr<Monster> monster(int64_t x, int64_t y, int64_t hp = 50) {
    auto m = creature_test::makeMonster(*f->creatures, f->world.get(), x, y, hp);
    f->creatures->addCreature(m);
    return m;
  }
  // A test that wants the simulation's side calls f->recordIntents() first and then reads here
  // what the casts submitted.
  std::vector<const CastSpellIntent*> casts() const { return f->intentsOf<CastSpellIntent>(); }
};

}  // namespace vorthune::spell_test
