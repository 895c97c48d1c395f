// The game screen's automation: the auto hunt's wiring and its settings
// dialog, and the loot filter's dialog.
#include "components/ui/ingame/game_controls_mount.h"

#include "components/ui/ingame/status_chips.h"
#include "components/ui/ingame/game_controls_state.h"
#include "components/game/items/container_transfer_state.h"
#include <algorithm>
#include <cmath>
#include "audio/audio_boot.h"
#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
#include "components/game/player/auto_hunt_controller.h"
#include "components/game/player/character.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/world/solo_sfx_view.h"
#include "components/game/world/solo_world.h"
#include "components/ui/action_bar/hotbar_slot_icon.h"
#include "components/ui/controls/automation_views.h"
#include "components/ui/character_select/character_cards.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ground_loot/loot_pickup.h"
#include "components/ui/minimap/minimap_markers.h"
#include "imports/item_services.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/character/offense_card.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/ui/item_icons.h"
#include "assets/sprites.h"
#include "components/ui/shell_services.h"
#include "components/game/map/world_manager.h"
#include "sim/items/ground_loot.h"
#include "sim/items/bag_rules.h"
#include "sim/quests/lore_catalog.h"
#include "core/world_sim_log.h"
#include "components/ui/arena/arena_panel.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"
#include "sim/social/content_filter.h"
#include "net/client/sim_session.h"
#include "sim/client_runtime.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

// The bot's settings dialog over the running hunt: its settings, the
// hero's visible spells, and saving under the character in play.
class GameControlsMount::HuntDialogWorld final : public AutoHuntDialogWorld {
 public:
  // Keeps a plain pointer to the mount's wiring. The dialog shares ownership of this object but
  // not of the wiring, so the wiring has to outlive an open dialog.
  explicit HuntDialogWorld(Wiring* p) : _p(p) {}
  std::optional<AutoHuntSettings> settings() override {
    // There is no hunt until `_wireAutoHunt` has run; nullopt tells the dialog so.
    if (!_p->hunt) return std::nullopt;
    return _p->hunt->settings;
  }
  bool showExpPerHour() override { return expPerHourSource().showing(); }
  // Stored at once, and a change starts a new count.
  void setShowExpPerHour(bool on) override {
    // Compared before the store below, since afterwards the old value is gone. Setting the value
    // it already has, such as on while on, leaves the running count alone.
    if (on != _p->huntRecord->showExpPerHour()) _p->expMeter.reset();
    _p->huntRecord->setShowExpPerHour(on);
  }
  engine::Future<void> saveSettings(const AutoHuntSettings& s) override {
    // The live hunt and the record both take the new settings. Changing only the hunt would not
    // last: `HuntToggle::start` loads the record's settings over the hunt's.
    if (_p->hunt) _p->hunt->settings = s;
    _p->huntRecord->saveSettings(s);
    // The future is already complete, as nothing here waits.
    return engine::Future<void>::value();
  }
  std::vector<int64_t> visibleSpells() override {
    std::vector<int64_t> ids;
    // Without a spell caster the list is empty, and the dereference below is never reached.
    if (!_p->spells()) return ids;
    for (const SpellDef* def : Spells::visibleForCharacter(*_p->spells())) ids.push_back(def->id);
    return ids;
  }
  std::string spellName(int64_t id) override {
    const SpellDef* def = gameBarSpell(id);
    // An id that `gameBarSpell` does not know gives an empty name.
    return def ? def->name : std::string();
  }
  bool isSelfHeal(int64_t id) override {
    const SpellDef* def = gameBarSpell(id);
    // Both conditions must hold: a heal that needs a target is not a self heal, nor is an
    // untargeted spell of another kind. An unknown id gives false.
    return def && def->kind == SpellKind::heal && !def->needsTarget;
  }

 private:
  Wiring* _p;
};

// The hunt's side of the game while this mount binds the hero: the world's
// hero and spells, the party's other members, and their counterparts as the
// world's replication keeps them (none where no replication runs).
class GameControlsMount::HuntWorld final : public AutoHuntWorld {
 public:
  // Reads hero, spells and replication through the wiring on every call and caches none of them,
  // so the hunt sees whatever is bound at that moment.
  explicit HuntWorld(Wiring* p) : _p(p) {}
  Character* hero() const override { return _p->hero(); }
  SpellCaster* spells() const override { return _p->spells(); }
  std::vector<std::string> partyActorIds() const override {
    // The local player is left out: with members A, B and C, where A is local, the result is B and
    // C in party order. Alone in the party, the list is empty.
    std::vector<std::string> ids;
    for (const PartyMemberView& m : partyState().members)
      if (!socialIntentPorts().isLocal(m.actorId)) ids.push_back(m.actorId);
    return ids;
  }
  Creature* counterpart(const std::string& actorId) const override {
    NetWorldSync* sync = _p->world.netWorldSync();
    // Null means there is no such counterpart to act on, so callers have to test the result.
    return sync ? sync->remoteSim(actorId) : nullptr;
  }

 private:
  Wiring* _p;
};

// The auto-hunt switch and its settings.
void GameControlsMount::_wireAutoHunt() {
  Wiring* p = _p.get();
  // The order matters: the brain is given the world's pointer and the controller gets references
  // to both, so each has to exist before the next is built.
  p->huntWorld = std::make_unique<HuntWorld>(p);
  p->brain = std::make_unique<CharacterAutoHuntBrain>(p->huntWorld.get());
  p->hunt = std::make_unique<AutoHuntController>(*p->huntWorld, *p->brain);
  SaveSession* saves = p->world.saveSession();
  // The record gets the address of the active character id, not its present value, which lets it
  // follow a character chosen later. Without a save session both arguments are null.
  p->huntRecord = std::make_unique<AutoHuntSetupRecord>(saves ? saves->autoHunts() : nullptr,
                                                        saves ? &saves->hotbars().activeCharacterId : nullptr);
  // With nothing stored, the controller keeps the settings it was constructed with.
  if (auto stored = p->huntRecord->settings()) p->hunt->settings = *stored;
  ExpPerHourSource& exp = expPerHourSource();
  // The record and the meter are lent by plain pointer and stay owned by the wiring, so this
  // source may use them only while the wiring lives. The same goes for the world's `autoHunt`
  // pointer below.
  exp.record = p->huntRecord.get();
  exp.meter = &p->expMeter;
  // The world's answer to a hand-over of the hunt ends its wait.
  p->world.autoHunt = p->hunt.get();
}

void GameControlsMount::_stopHunt(Wiring* p) {
  // A stop before the hunt is wired does nothing and notifies nobody.
  if (!p->hunt) return;
  p->hunt->stop();
  // Sent after the stop, so a listener that asks `running()` sees the new state. It is sent even
  // if the hunt was already idle.
  p->huntChanged.notifyListeners();
}

void GameControlsMount::stopAutoHunt() { _stopHunt(_p.get()); }

// The auto-hunt switch over the mount's hunt and its record.
class GameControlsMount::HuntToggle final : public AutoHuntToggleWorld {
 public:
  // Shares `_stopHunt` with the mount's public `stopAutoHunt`, so a stop from either side updates
  // the switch through `huntChanged`.
  explicit HuntToggle(Wiring* p) : _p(p) {}
  bool running() const override { return _p->hunt && _p->hunt->running(); }
  void start() override {
    if (!_p->hunt) return;
    // The record follows the character in play, which may be set after the mount.
    if (auto stored = _p->huntRecord->settings()) _p->hunt->settings = *stored;
    // Started only after the stored settings are in place, so the hunt does not begin with those
    // of an earlier character. If the record has none, the hunt's present settings stay.
    _p->hunt->start();
    _p->huntChanged.notifyListeners();
  }
  void stop() override { _stopHunt(_p); }
  engine::Future<bool> takeFirstSetupPrompt() override {
    return engine::Future<bool>::value(_p->huntRecord->takeFirstSetupPrompt());
  }
  engine::Future<std::optional<AutoHuntSettings>> openSettings() override {
    BuildContext* c = gameHudContext();
    // With no HUD context there is nowhere to open the dialog, and the caller gets a finished
    // future holding nullopt.
    if (!c) return engine::Future<std::optional<AutoHuntSettings>>::value(std::nullopt);
    // Each opening gets its own dialog world, kept alive by the shared pointer after this call
    // returns.
    return openAutoHuntSettingsDialog(*c, std::make_shared<HuntDialogWorld>(_p));
  }

 private:
  Wiring* _p;
};

// The auto-hunt switch beside the follow-on-attack switch.
V GameControlsMount::automationToggles(Wiring* p) {
  // Both lambdas ask `gameUiSettings()` when called and capture nothing, so the switch shows the
  // current value and not the one from when the row was built.
  auto follow = [] { return gameUiSettings().autoFollowOnAttack; };
  auto toggleFollow = [] { gameUiSettings().toggleAutoFollowOnAttack(); };
  // The two switches listen to different sources: the hunt's to `huntChanged`, the follow switch
  // to the UI settings' notifier. A change made elsewhere has to notify the matching one to be
  // seen here.
  return row({autoHuntToggle(&p->huntChanged, std::make_shared<HuntToggle>(p)), sizedBox(6, 0),
              autoFollowAttackToggle(&gameUiSettings().notifier(), follow, toggleFollow)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
}

engine::Future<void> GameControlsMount::openAutoHuntSettings(BuildContext& over) const {
  auto closed = openAutoHuntSettingsDialog(over, std::make_shared<HuntDialogWorld>(_p.get()));
  // Drops the settings the dialog returns; the caller learns only that it has closed.
  return closed.then([](const std::optional<AutoHuntSettings>&) {});
}

bool presentLootFilterDialog(BuildContext* over) {
  // One flag for the whole process, whatever context is passed: a second call while the filter is
  // open returns false and opens nothing.
  static bool showing = false;
  // A given context wins; null falls back to the game's HUD, and if that is missing too the call
  // returns false.
  BuildContext* c = over ? over : gameHudContext();
  if (!c || showing) return false;
  // Raised before the dialog opens and lowered only by the completion callback below, so it covers
  // the dialog's whole time on screen, however it is closed.
  showing = true;
  // Escape closes it as any dialog over the game: the game's keys hand a
  // dialog on top to its navigator first.
  ModalOptions mo;
  mo.barrierKey = "loot-filter-barrier";
  showDialog(
      *c,
      [](BuildContext& inner) -> V {
        // Looked up from the dialog's own context so that the close callback pops through the
        // navigator the dialog sits in. It may be null, hence the test before `maybePop`.
        NavigatorState* n = Navigator::maybeOf(inner);
        // Rebuilds the panel when the UI settings notify, and each build reads `lootFilter` anew.
        // Edits go straight to `setLootFilter`, so closing the dialog has nothing left to save.
        return listenableBuilder(&gameUiSettings().notifier(), [n](BuildContext&) -> V {
          return keyed("loot-filter-dialog", lootFilterPanel(
                                                 gameUiSettings().lootFilter,
                                                 [](const LootFilterConfig& f) { gameUiSettings().setLootFilter(f); },
                                                 [n] {
                                                   if (n) n->maybePop();
                                                 }));
        });
      },
      mo)
      .onComplete([] { showing = false; });
  // True means the dialog was opened, not that it has closed or that the filter was changed.
  return true;
}

}  // namespace vorthune
