#pragma once
// Internal to the controls mount's files: what a mount holds while the
// game runs, and the lookups its ports share.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/weapon.h"
#include "components/game/player/auto_hunt_controller.h"
#include "components/game/player/character.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/spells/spells.h"
#include "components/game/world/solo_world.h"
#include "components/ui/character/offense_card.h"
#include "components/ui/auto_hunt/auto_hunt_settings_model.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/hero_intent_door.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/social_intent_ports.h"
#include "components/ui/travel/warp_points.h"
#include "sim/client_runtime.h"
#include "platform/ui/notifier.h"

namespace vorthune {

inline const SpellDef* gameBarSpell(int64_t id) { return ActionBarState::isSpellId(id) ? Spells::def(id) : nullptr; }

// The HUD's dialog context while it is mounted, else null.
inline engine::ui::BuildContext* gameHudContext() {
  auto& ports = hudControlPorts();
  if (!ports.dialogContext || !ports.dialogContextAlive || !*ports.dialogContextAlive) return nullptr;
  return ports.dialogContext;
}

struct GameControlsMount::Wiring {
  SoloWorld& world;
  std::unique_ptr<HeldKeys> keys;
  std::unique_ptr<CharacterBridgePort> heroBridge;
  // The game screen's side of the hero's keys and taps.
  std::unique_ptr<CharacterControlsPort> heroControls;
  // What the action bar asks, while this mount binds it.
  std::unique_ptr<ActionBarWorld> barWorld;
  // What the game screen asks of the controls, while this mount plugs them in.
  std::unique_ptr<HudControls> hud;
  // The chat's side of the game, while this mount wires the chat.
  std::unique_ptr<ChatWorld> chat;
  // What the social panels and the party HUD read, while this mount wires them.
  std::unique_ptr<SocialWorld> social;
  // What the Zorer Iziru panel asks, while this mount wires it.
  std::unique_ptr<NightReignPanelWorld> reign;
  // What the warp points' list asks, while this mount wires it.
  std::unique_ptr<WarpPointsWorld> warp;
  // The skill tree's, the combat numbers' and the doll step's requests,
  // while this mount wires them.
  std::unique_ptr<HeroIntentDoor> intents;
  // The hero's own row of the players online, while this mount wires it.
  std::unique_ptr<OnlinePlayersWorld> look;
  // The hunt's casts and party heals read the hero's spells and party.
  std::unique_ptr<AutoHuntWorld> huntWorld;
  std::unique_ptr<CharacterAutoHuntBrain> brain;
  std::unique_ptr<AutoHuntController> hunt;
  engine::ui::ChangeNotifier huntChanged;
  // Its saved settings and first-setup prompt, per character.
  std::unique_ptr<AutoHuntSetupRecord> huntRecord;
  // The HUD's experience-per-hour count while its switch is on.
  ExpPerHourMeter expMeter;
  // The HUD's bag selection, else one of its own.
  inventory_ui::InventorySelection ownSelection;
  inventory_ui::InventorySelection* selection() {
    return hudControlPorts().bagSelection ? hudControlPorts().bagSelection : &ownSelection;
  }

  Wiring(SoloWorld& w, std::unique_ptr<HeldKeys> held) : world(w), keys(std::move(held)) {}
  Character* hero() const { return world.hero(); }
  CharacterSpells* spells() const { return world.spells(); }
  // The world's door for every intent the controls and panels send.
  const ClientRuntime* runtime() const { return world.runtime(); }

  // The offense numbers of the hero: the world's own skills, or online the
  // server's combat sheet once it came (nothing before).
  engine::ui::MergedListenable offenseChanged{{&equipmentStateManager().notifier,
                                               &equipmentStateManager().vitalsNotifier, &dollTutorialState(),
                                               &authoritativeCombatDisplay()}};
  std::optional<CharacterOffense> offense(bool tutorialAnchor) const {
    Character* h = hero();
    if (!h || !world.bridge()) return std::nullopt;
    OffenseInputs in;
    if (auto skills = world.bridge()->world().localCombatSkills()) in.skills = *skills;
    if (Weapon* w = h->equipment.primaryWeapon(); w && w->attackElement && w->manaPerShot >= 1)
      in.attackElement = w->attackElement;
    in.heldFamily = h->equipment.heldWeaponFamily();
    const AuthoritativeCombatDisplayState& display = authoritativeCombatDisplay();
    in.networked = display.isNetworkedAuthoritative();
    std::optional<CombatSheetSnapshot> sheet;
    if (in.networked && display.sheet) sheet = display.sheet->snapshot();
    if (sheet) in.sheet = &*sheet;
    return CharacterOffense::maybeOf(in, tutorialAnchor);
  }
};

}  // namespace vorthune
