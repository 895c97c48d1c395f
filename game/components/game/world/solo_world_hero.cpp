// The hero's hooks in the solo world: its ports, the step and floor-step
// publishers, the HUD's status readout, the respawn and the loot filter.

#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"
#include "components/game/player/hud_status_readout.h"
#include "components/game/player/player_death.h"
#include "net/client/sim_session.h"
#include "components/game/world/solo_world_parts.h"

#include "components/game/appearance/worn_figure_gear.h"
#include "components/ui/game_ui_settings.h"
#include "sim/protocol/event_social.h"
#include "components/game/sfx/daylight/daylight.h"
#include "platform/ui/ui_root.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/map/world_manager.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/player_corpse_art.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/world/parked_monsters.h"
#include "components/game/player/character_save_port.h"
#include "components/game/world/monster_world_capture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/client_runtime.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "sim/progression/skill_loadout.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spells.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/items/item_factory.h"
#include "sim/protocol/intent_items.h"
#include "components/game/world/offscreen_threats.h"
#include "core/error_text.h"
#include "imports/async.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/item_import.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "save/save_session.h"
#include "core/cached_floor_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "components/game/items/equipment_state_manager.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intents.h"
#include "imports/tile_collision.h"
#include "sim/walk_speed.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using namespace solo_world_parts;

namespace {

// What the HUD chips read of the hero at one build.
HudStatusReadout soloWorldHeroStatus(const Character& hero) {
  HudStatusReadout r;
  r.magicShieldActive = hero.magicShieldActive;
  r.denyDeathActive = hero.denyDeathActive;
  r.denyDeathImmunitySeconds = hero.denyDeathImmunitySeconds;
  r.fightStatusSeconds = hero.fightStatusRemainingSeconds;
  r.stunProtectionSeconds = hero.stunProtectionRemainingSeconds;
  r.stunSeconds = hero.stunSeconds();
  r.slowSeconds = hero.slowSeconds();
  r.snareSeconds = hero.snareSeconds();
  r.stalkActive = hero.stalkActive;
  r.nightDashSeconds = hero.nightDashRemainingSeconds;
  r.shadowStepBoostSeconds = hero.shadowStepRemainingSeconds;
  r.momentumStacks = hero.momentumStacks;
  r.momentumPercent = hero.momentumDamagePercent;
  r.momentumSeconds = hero.momentumRemainingSeconds;
  r.finalTrapActive = hero.finalTrapActive;
  r.finalTrapCharges = hero.finalTrapCharges;
  r.finalTrapSeconds = hero.finalTrapRemainingSeconds;
  r.stalkFocusBonus = hero.stalkFocusBonus;
  r.stalkFocusLingerSeconds = hero.stalkFocusLingerSeconds;
  if (auto* ammo = hero.equipment.ammo()) r.ammoCount = ammo->count();
  for (int64_t slot : {4, 5}) {
    auto ring = hero.equipment.at(slot);
    if (!ring) continue;
    const ItemData* def = ItemImport::byId(ring->classId);
    r.rings.push_back({std::nullopt, def ? double(def->row.wearDurationSeconds) : 0, ring->wearRemainingSeconds});
  }
  for (const RiteStackStatus& s : hero.riteStacks.active())
    r.rites.push_back({std::string(RiteStacksText::name(s.rite)), s.chip(), s.tooltip()});
  r.passiveCooldowns = hero.passiveCooldowns.active();
  r.questChips = quest_rules::activeQuestHudChips(hero.questLog);
  return r;
}

}  // namespace

void SoloWorld::setLootFilter(const LootFilterConfig& filter) {
  _lootFilter = filter;
  if (!_runtime) return;
  SetLootFilterIntent intent;
  intent.actorId = "local";
  intent.filter = filter;
  _runtime->submitIntent(makeIntent(std::move(intent)));
}

engine::Future<void> SoloWorld::syncStones(int64_t floorId) {
  // Missing stone art leaves the stones unmarked; the floor is still played.
  try {
    if (_fixtures) co_await _fixtures->syncTeleportPads(floorId);
    if (_fixtures) co_await _fixtures->syncTeleportStones(floorId);
  } catch (const std::exception& e) {
    logLine(std::string("teleport stones of floor ") + std::to_string(floorId) + " not shown: " + e.what());
  }
}

// What the hero asks of this world, the same in every way the game runs:
// what differs online (the session's link, who runs the simulation) is read
// from the session and the hub.
class SoloWorld::HeroSite final : public CharacterWorld, public QuestRewardCard {
 public:
  explicit HeroSite(SoloWorld& w) : _w(w) {}
  void showQuestReward(const QuestRewardEvent& e) override { _w.showQuestRewardCard(e); }

  bool barkSkin() const override { return _w._spells && _w._spells->skillLoadout().barkSkin(); }
  // The hero's casts, pulses and bursts go to the other players through the
  // bridge's session; solo's is never connected, so nothing leaves.
  void relaySpellFx(const NetSpellFx& fx) override {
    if (_w._bridge) _w._bridge->broadcastSpellFx(fx);
  }
  void banner(const std::string& text) override { _w.showBanner(text); }
  // A focused text field anywhere on the screen keeps the walk keys for typing.
  bool textFieldFocused() const override { return engine::ui::isTextInputFocused(); }
  // A tap on a sign that names its lore walks over and reads it; the world
  // keeps each floor's signs from its zones.
  std::vector<MapSign> signs() const override {
    return _w._bridge ? _w._bridge->world().floorSigns(_w.floorId()) : std::vector<MapSign>{};
  }
  bool enhanceGlowShown() const override { return gameUiSettings().showEnhanceGlow; }
  // This world runs the simulation: what it counts (stalk focus) the bridge copies.
  bool isSimAuthority() const override { return _w.isSimAuthority(); }
  // Online, the revive channel holds on the target's actor id alone.
  bool remoteSessionConnected() const override { return simSession().isConnected(); }
  // A hit, a channel or a target change the panels show redraws them.
  void notifyEquipmentUI() override { equipmentStateManager().notifyUI(); }
  // F follows, and the hero steps off, the other players' figures that the
  // presence layer shows (none in solo play, the world's peers online).
  const std::vector<FollowablePeerPtr>& remotePeers() override {
    _peers.clear();
    if (_w._presence)
      for (NetPlayerProxy* proxy : _w._presence->proxies()) _peers.push_back(proxy->sharedProxy());
    return _peers;
  }
  FollowablePeerPtr presenceOfPeer(const std::string& peerId) override {
    NetPlayerProxy* proxy = _w._presence ? _w._presence->proxyForPeer(peerId) : nullptr;
    return proxy ? proxy->sharedProxy() : nullptr;
  }
  std::optional<engine::gfx::Rect> visibleWorldRect() const override {
    const GameCamera* camera = _w._world ? _w._world->camera : nullptr;
    if (!camera) return std::nullopt;
    return camera->visibleWorldRect();
  }
  // The others see the step now; the stairs and stones of the tile answer.
  void steppedOnto(int64_t x, int64_t y) override {
    if (_w._presence) _w._presence->publishStepPose();
    if (!_w._fixtures) return;
    _w._fixtures->tryStairsAt(x, y).onComplete([] {});
    _w._fixtures->tryActivateNearbyTeleportStone({x, y});
  }
  // Online, a shield switch asks the world for the combat state it now
  // counts (solo answers nothing: the session is not connected).
  void magicShieldChanged() override {
    if (_w._presence) simSession().requestCombatState();
  }
  void heroFell(Creature& killer) override { _w.heroFell(killer); }
  // The respawn at the home entrance: the client travels home first and
  // the simulation then revives the hero there. Asking the simulation alone
  // left the client on the floor of the death, at the home tile's numbers.
  bool requestRespawn() override {
    if (_w._fixtures) _w._fixtures->respawnAtEntrance().onComplete([] {});
    return true;
  }

 private:
  SoloWorld& _w;
  // The presence layer's figures as the hero's follow lookup last read them.
  std::vector<FollowablePeerPtr> _peers;
};

CharacterPorts SoloWorld::heroPorts() {
  CharacterPorts p;
  if (!_heroSite) {
    auto site = std::make_unique<HeroSite>(*this);
    _heroQuests.card = site.get();
    _heroSite = std::move(site);
  }
  p.quests = &_heroQuests;
  p.world = _heroSite.get();
  return p;
}

// A local death: the others see the fall now, not at the next beat. Where
// this world runs the simulation, what the death cost is written at the
// next world step, once the step's events (lost experience and gold, the
// marker) are on the hero, so quitting right after dying never undoes it.
void SoloWorld::heroFell(Creature& killer) {
  // Who struck the last blow, for whoever reads the play log.
  if (&killer == _hero.get()) {
    logLine("[play] hero fell");
  } else {
    std::string by = killer.displayName;
    if (killer.netEntityId) by += " entity " + std::to_string(*killer.netEntityId);
    if (const auto actor = killer.remoteActorId()) by += " actor " + *actor;
    logLine("[play] hero fell to " + by);
  }
  if (_presence) _presence->publishSimPoseNow();
  if (isSimAuthority()) _deathUnsaved = true;
}

void SoloWorld::wireHero() {
  // The HUD chips read the hero; the death screen's "Start over" asks the simulation.
  hudStatusReader() = [this] {
    if (!_hero) throw std::logic_error("EquipmentStateManager.character used before world init");
    return soloWorldHeroStatus(*_hero);
  };
  deathOverlayRespawn() = [this] {
    if (_hero) _hero->respawn();
  };
  solo_panels::bindArenaStart([this] {
    auto i = std::make_shared<StartArenaMatchIntent>();
    i->actorId = "local";
    if (_runtime) _runtime->submitIntent(i);
    return true;
  });
}

}  // namespace vorthune
