// The action bar's world in the running game: the bag and the gear of the
// equipment manager, the hero's spells, and the world's intents and saves.
// Solo, online and in co-op the same: online the bar goes out as the
// session's actor, which the bridge names.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character.h"
#include "components/game/player/character_spells.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/spells/spells.h"
#include "components/game/world/solo_world.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/ingame/game_controls_state.h"
#include "components/ui/shell_services.h"
#include "core/world_sim_log.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"

namespace vorthune {

namespace {

// The bar's name of an item's kind: the counted kinds name themselves.
std::string gameBarItemKind(const Item& item) {
  if (auto* counted = dynamic_cast<const CountedItem*>(&item)) return counted->kindName();
  if (dynamic_cast<const Weapon*>(&item)) return "Weapon";
  return "Item";
}

}  // namespace

class GameControlsMount::BarWorld final : public ActionBarWorld {
 public:
  explicit BarWorld(Wiring& p) : _p(p) {}

  bool characterBound() const override { return equipmentStateManager().bound(); }
  std::vector<ActionBarItem> bag() const override {
    std::vector<ActionBarItem> out;
    auto& m = equipmentStateManager();
    if (!m.bound()) return out;
    for (const ItemPtr& item : m.character().inventory().items)
      if (item) out.push_back({item->classID(), gameBarItemKind(*item), item->count()});
    return out;
  }
  std::vector<ActionBarItem> equipment() const override {
    std::vector<ActionBarItem> out;
    auto& m = equipmentStateManager();
    if (!m.bound()) return out;
    for (int64_t s = 0; s < Equipment::kSlotCount; ++s)
      if (ItemPtr item = m.character().equipment().at(s))
        out.push_back({item->classID(), gameBarItemKind(*item), item->count()});
    return out;
  }
  bool useInventoryItem(int64_t i) override { return equipmentStateManager().useInventoryItem(i); }
  bool equipInventoryItem(int64_t i) override { return equipmentStateManager().equipInventoryItem(i); }
  bool dyingOrLeaping() const override { return !_p.hero() || _p.hero()->dying() || _p.hero()->leaping(); }

  bool spellKnown(int64_t id) const override { return gameBarSpell(id) != nullptr; }
  bool cast(int64_t id) override { return _p.spells() && _p.spells()->cast(id); }
  std::optional<std::string> castRefusal(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    if (!d || !_p.spells()) return std::nullopt;
    return Spells::castRefusal(*_p.spells(), *d);
  }
  std::string castDiagnostics(int64_t id) const override {
    return _p.spells() ? Spells::castDiagnostics(*_p.spells(), id, "client") : std::string();
  }
  bool isOnCooldown(int64_t id) const override { return Spells::isOnCooldown(id); }
  bool canAfford(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d && _p.hero() && _p.hero()->mana >= Spells::manaCostFor(_p.spells(), *d);
  }
  // A held slot does not try a light spell the Zorer Iziru darkness blocks.
  bool isBlockedOnFloor(int64_t id) const override { return _p.spells() && Spells::isBlockedOnFloor(*_p.spells(), id); }
  bool lacksNeededTarget(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d && d->needsTarget && !Spells::isHeavyMissile(id) && _p.hero() && !_p.hero()->target();
  }
  // A slot whose spell is still at work is not cast again by a held key: its
  // lasting effect runs, it waits in launch mode, its drain runs; or a
  // channel or a consume-soul holds the hero, whatever the slot.
  bool spellEngaged(int64_t id) const override {
    CharacterSpells* s = _p.spells();
    if (!s) return false;
    if (_p.hero() && _p.hero()->isEotActive(id)) return true;
    if (Spells::launchSpellId() == id) return true;
    if (id == Spells::lifeDrain().id && s->lifeDrainTarget()) return true;
    return s->channelRunning() || s->hasConsumeSoulTarget();
  }

  double potionCooldownRemaining() const override { return potionCooldown().remaining; }
  void banner(const std::string& text) override { gameBannerState().show(text); }
  void uiSound(const std::string& cue) override { GameSfx::ui(cue); }
  // A refusal with no text for the player goes to the console, a burst of
  // them at most forty lines a second.
  void debugLine(const std::string& line) override { _console(line); }
  // Every edit is written under the character at once, so a killed game
  // keeps it even before the next autosave. A failed write never reaches
  // the bar; the next edit writes again.
  void saveLocal(const HotbarLocalSnapshot& snap) override {
    if (SaveSession* saves = _p.world.saveSession()) saves->hotbars().saveActive(snap).onComplete([] {});
  }
  // Every edit goes through the world's ClientRuntime.submitIntent.
  bool submitIntent(const SimIntentPtr& intent) override {
    const ClientRuntime* runtime = _p.runtime();
    if (!runtime) return false;
    runtime->submitIntent(intent);
    return true;
  }
  // Online, the bar is sent as the session's actor; solo as "local".
  std::string simActorId() const override {
    return _p.world.bridge() ? _p.world.bridge()->actorIdForLocal() : std::string();
  }

 private:
  Wiring& _p;
  ThrottledConsoleSink _console{WorldSimLog::writeToStderr};
};

// The bar asks the running world; the hero's new spells redraw it.
void GameControlsMount::_wireActionBar() {
  Wiring* p = _p.get();
  ActionBarState& bar = actionBarState();
  p->barWorld = std::make_unique<BarWorld>(*p);
  bar.bindWorld(p->barWorld.get());
  // A bar left empty by the last session takes the one the save restored
  // onto the world; only a save without one gets the default spells. A
  // world server's hero keeps the default until the server's bar comes.
  const auto empty = [](const auto& slots) {
    return std::all_of(slots.begin(), slots.end(), [](const auto& s) { return !s; });
  };
  if (empty(bar.slots) && !empty(p->world.actionBar) && !playingOnline()) {
    bar.applyAuthoritativeHotbar(
        bar.healthPotionItemId, bar.manaPotionItemId,
        std::vector<std::optional<int64_t>>(p->world.actionBar.begin(), p->world.actionBar.end()));
  }
  if (empty(bar.slots)) bar.applyDefaultSpells();
}

}  // namespace vorthune
