#pragma once
// The solo world's answer port of the simulation bridge: the world's own
// answers (the hero's spell layer, the casts' presentation, the bots, the
// off-screen threat arrows). The panels' answers extend it in the
// composition (components/ui/game_composition_bridge_ui.cpp), which the
// world reaches through `solo_panels::bridgeUi`.
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_parts.h"
#include "components/game/world/solo_world_panels.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "sim/protocol/event_build.h"
#include "components/game/weather_view.h"
#include "sim/protocol/event_presence.h"
#include "sim/quests/quest_authority.h"
#include "sim/account_play_cooldown.h"
#include "sim/story_activities.h"
#include "sim/friend_teleport_messages.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/event_world.h"
#include "components/game/sfx/daylight/daylight.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/fields/final_trap_field.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "sim/world_map_atlas.h"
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
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/minimap_cache.h"
#include "audio/audio_boot.h"
#include "audio/game_sfx.h"
#include "components/game/map/world_manager.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/animation/rebirth_effect.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/creatures/player_corpse_art.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/world/parked_monsters.h"
#include "components/game/player/auto_hunt_controller.h"
#include "components/game/player/character_save_port.h"
#include "components/game/world/monster_world_capture.h"
#include "net/client/net_spell_fx.h"
#include "components/game/animation/classic_effect.h"
#include "sim/waygate_authority.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/client_runtime.h"
#include "components/game/creatures/net_presence_layer.h"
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
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intents.h"
#include "imports/tile_collision.h"
#include "sim/walk_speed.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using namespace solo_world_parts;

// What the simulation's answers reach beyond the hero in solo play: the
// hero's spell layer (cooldowns, refusal texts, the cast's presentation) and
// the off-screen threat arrows.
class SoloWorld::SoloUi : public BridgeUi {
 public:
  explicit SoloUi(SoloWorld& w) : _w(w) {}
  // The captain's chart follows the simulation's answers to its voyage.
  void reportVoyageSailed() override { solo_panels::voyageSailed(); }
  void openChart(int64_t itemClassId, bool legible) override { solo_panels::openChart(itemClassId, legible); }
  void showQuestReward(const QuestRewardEvent& e) override { _w.showQuestRewardCard(e); }
  std::optional<std::string> storyActivityGiver(const std::string& classId) const override {
    auto story = _w._options.story->storyDungeon(classId);
    return story ? std::optional<std::string>(story->giverNpcId) : std::nullopt;
  }
  // Every trap event of every caster: placements, replacements and ends.
  void applyFinalTrapCast(const SpellCastEvent& e) override {
    if (CreatureManager* c = _w._creatures.get())
      FinalTrapField::applyCastEvent(e, _w.floorId(), c, _w._bridge && _w._bridge->isLocalActor(e.actorId));
  }
  void applyLocalCast(const SpellCastEvent& e) override {
    if (!_w._spells) return;
    Spells::applySpellCastEvent(*_w._spells, e);
    presentAcceptedLocalCast(e);
  }
  // A monster's shot, drawn from the monster when it is on screen.
  void applyMonsterRangedCastFx(const MonsterRangedCastEvent& e) override {
    CreatureManager* c = _w._creatures.get();
    if (!_w._spellFx || !c) return;
    const std::shared_ptr<Creature> monster = c->monsterCreature(e.entityId);
    c->runFxOnFloor(e.floorId, [&] { Spells::applyMonsterRangedCastFx(e, *_w._spellFx, monster.get()); });
  }
  // The world's bots, drawn by the presence layer as the other players are.
  void virtualPlayerJoined(const ActorJoinedEvent& e) override {
    if (!_w._presence) return;
    NetPose pose;
    pose.peerId = e.actorId;
    pose.name = e.name;
    pose.floorId = e.floorId;
    pose.x = double(e.toX * 16);
    pose.y = double(e.toY * 16);
    pose.hp = pose.maxHp = 1;
    if (e.appearance) pose.appearance = *e.appearance;
    if (e.level) pose.level = *e.level;
    _w._presence->applySimActorPose(pose, true);
    // Its combat figure, which its casts are drawn from and which spells
    // and taps find; the hit points wait for the world's first word.
    pose.vitalsOmitted = true;
    if (_w._netSync) _w._netSync->syncRemotePose(pose);
  }
  void virtualPlayerMoved(const MoveStartedEvent& e) override {
    if (_w._presence) _w._presence->applyMoveStarted(e, std::nullopt);
  }
  void virtualPlayerLeft(const std::string& actorId) override {
    if (_w._presence) _w._presence->removeSimActor(actorId);
  }
  void virtualPlayerVitals(const std::string& actorId, int64_t hp, int64_t maxHp) override {
    if (NetPlayerProxy* p = _w._presence ? _w._presence->proxyForPeer(actorId) : nullptr) p->applyVitals(hp, maxHp);
    if (RemotePlayerSim* sim = _w._netSync ? _w._netSync->remoteSim(actorId) : nullptr)
      sim->applyAuthorityVitals(hp, maxHp);
  }
  // The accepted casts of the world's virtual players.
  void applyVirtualPlayerCastFx(const SpellCastEvent& e) override {
    CreatureManager* c = _w._creatures.get();
    presentCastFields(e, false);
    if (!_w._spellFx || !c || !c->shouldPresentFxOnFloor(e.floorId)) return;
    std::shared_ptr<Creature> caster = c->remotePlayer(e.actorId);
    if (!caster) return;
    // The effects' drivers wait on a bot's drawn cast.
    _w.logLine("[play] bot cast " + std::to_string(e.spellId) + " " + e.actorId);
    const Vector2 from = Spells::creatureCenter(*caster);
    const Vector2 to = e.toTileX && e.toTileY ? Vector2((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16)
                                              : from;
    // A channel streams to whoever stands on the cast's tile.
    Creature* onTile = nullptr;
    if (e.toTileX && e.toTileY)
      for (const auto& m : c->members())
        if (m != caster && creatureIsOnPresentationFloor(*m, e.floorId) && m->gridPosition.x() == *e.toTileX &&
            m->gridPosition.y() == *e.toTileY)
          onTile = m.get();
    c->runFxOnFloor(e.floorId, [&] {
      if (!Spells::playAuthoritativeWornCastVfx(*_w._spellFx, e, *caster, onTile))
        Spells::playAuthoritativeSpellCastVfx(*_w._spellFx, e.spellId, from, to);
      // A challenge also marks the monsters it taunted.
      Spells::markTauntsOfAcceptedChallenge(*c, e, from);
    });
  }
  void applyLocalCastRejected(const SpellCastEvent& e) override {
    if (_w._spells) Spells::applySpellCastEvent(*_w._spells, e);
    // The road's drivers wait on the world's answer to a cast.
    _w.logLine("[play] cast refused " + std::to_string(e.spellId) + " " + e.reason);
  }
  void applyAllSpellCooldown(double seconds) override {
    if (_w._spells) Spells::applyAuthoritativeAllSpellCooldown(seconds, _w._spells->spellUi());
  }
  void resetSpellCooldowns() override {
    if (_w._spells) Spells::resetAllCooldowns(_w._spells->spellUi());
  }
  // A gem's bloom (or its failure) plays on the hero and goes to the others.
  void playEnhanceGem(const std::string& gemKind, bool success) override {
    if (_w._hero && _w._spellFx && RemoteFollowFx::showsGemBloom(gemKind))
      _w.presentHeroMoment(RemoteFollowFx::enhanceKind(gemKind, success));
  }
  void presentHeroHealed(const ActorHealedEvent& e) override { _w.presentHeroHealed(e); }
  // A rebirth's holy light where the player left and where it stands now.
  void presentRebirth(const SimEvent& ev) override {
    if (_w._creatures && ev.kind() == ReincarnationEvent::kKind)
      RebirthHolyEffect::present(*_w._creatures, static_cast<const ReincarnationEvent&>(ev));
  }
  // A hunter asleep in its offline hunt sleeps over its nameplate.
  void setRemoteAsleep(const std::string& actorId, bool asleep) override { RemoteSleepers::setAsleep(actorId, asleep); }
  // The mana-rebound passive pushes the enemies off with the push's burst.
  void playEnemyPushBurst() override {
    if (_w._spells) Spells::playEnemyPushBurst(*_w._spells);
  }
  void noteOffscreenThreat(int64_t entityId, double x, double y) override { offscreenThreats().note(entityId, x, y); }
  void removeOffscreenThreat(int64_t entityId) override { offscreenThreats().remove(entityId); }
  // The one record of the rain, which a joined world's welcome seeds.
  void setLandRaining(const std::string& landId, bool raining) override {
    LandWeatherEvent turn;
    turn.landId = landId;
    turn.raining = raining;
    WeatherView::instance().apply(turn);
  }
  // The world's part of the states: the stash, the voyage's and the altars'
  // answers, the hero's passive cooldowns and rite stacks (the panels'
  // answers extend it, components/ui/game_composition_bridge_ui.cpp).
  std::optional<std::string> applyToState(const SimEvent& ev) override {
    applyWorldState(ev);
    return std::nullopt;
  }
  // What waits for the simulation's yes: the leap to the tile it names, and
  // the ground fields it places.
  void presentAcceptedLocalCast(const SpellCastEvent& e) {
    Character* hero = _w._hero.get();
    presentCastFields(e, true);
    if (!hero || !e.toTileX || !e.toTileY) return;
    const Vector2 tile((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16);
    if (e.spellId == 9049 && !hero->leaping() && !hero->hopping()) {
      _w.logLine("[play] leap from " + std::to_string(hero->gridPosition.x()) + "," +
                 std::to_string(hero->gridPosition.y()) + " to " + std::to_string(*e.toTileX) + "," +
                 std::to_string(*e.toTileY));
      const std::optional<int64_t> face = hero->target() ? std::optional<int64_t>(hero->target()->gridPosition.x())
                                                         : std::nullopt;
      // The others draw the arc from this: their figure of the hero jumps with it.
      if (_w._spells)
        Spells::_broadcastSpellFx(*_w._spells, Spells::_spellFxRecord(*_w._spells, "leap", Spells::creatureCenter(*hero), tile));
      hero->startLeap(face, hero->gridPosition, {}, GridPosition::fromXY(*e.toTileX, *e.toTileY));
      return;
    }
    const SpellDef* spell = Spells::def(e.spellId);
    if (!spell || !_w._spellFx || !e.accepted) return;
    const int64_t floor = e.floorId != 0 ? e.floorId : _w.floorId();
    // The thicket and the wall wait for the simulation's yes: only then do
    // they block their tiles here.
    if (e.spellId == 9036 || e.spellId == 9062) {
      if (CreatureManager* c = _w._creatures.get())
        c->runFxOnFloor(floor, [&] {
          if (e.spellId == 9036)
            _w._spellFx->wildGrowth(tile, spell->areaRadius, spell->buffDurationSeconds, true);
          else
            _w._spellFx->magicWall(tile, spell->buffDurationSeconds, true);
        });
    }
  }
  // The fields the simulation lays for a cast it accepted: burning ground,
  // pillars and traps, the hero's own or a virtual player's.
  void presentCastFields(const SpellCastEvent& e, bool own) {
    CreatureManager* c = _w._creatures.get();
    if (!c) return;
    const int64_t floor = e.floorId != 0 ? e.floorId : _w.floorId();
    if (const SpellDef* spell = Spells::def(e.spellId)) {
      std::weak_ptr<Creature> caster;
      if (own) {
        if (_w._hero) caster = _w._hero;
      } else {
        caster = c->remotePlayer(e.actorId);
      }
      auto centre = [caster]() -> std::optional<Vector2> {
        auto m = caster.lock();
        return m ? std::optional<Vector2>(Spells::creatureCenter(*m)) : std::nullopt;
      };
      ScorchingEarthField::spawnFromAcceptedCast(e.accepted, e.actorId, centre, floor, c, spell->areaRadius,
                                                 spell->buffDurationSeconds, e.spellId, e.toTileX, e.toTileY);
    }
    FirePillarEffect::spawnFromAcceptedCast(e.accepted, floor, c, Spells::firePillar().areaRadius, e.spellId,
                                            e.toTileX, e.toTileY);
  }
  void showInfoPopup(const std::string& text, double seconds) override {
    solo_panels::showInfoPopup(text, engine::milliseconds(int64_t(std::max(0.0, seconds) * 1000)));
  }
  void teleportStoneUnlocked(const std::string& stoneId) override { solo_panels::teleportStoneUnlocked(stoneId); }
  // ---- the catalogues the rows ask, and the quest masters' services
  bool questRequiresUnlock(const std::string& questId) const override {
    const QuestBalanceEntry* q = QuestCatalog::questById(questId);
    return q && q->requiresUnlock;
  }
  std::optional<std::string> waygateName(const std::string& npcId) const override {
    const QuestMasterEntry* m = QuestMasterTable::shipped().byNpcId(npcId);
    return m && m->waygate ? std::optional<std::string>(m->waygate->name) : std::nullopt;
  }
  // The master's cache is a stash chest at its tile, asked through this world.
  void openQuestMasterCache(int64_t floorId, int64_t tileX, int64_t tileY) override {
    StashStateManager& stash = stashStateManager();
    stash.runtime = _w._runtime.get();
    stash.openAt(floorId, tileX, tileY);
  }
  void completeAutoHuntHandOver(std::optional<std::string> refusal) override {
    if (_w.autoHunt) _w.autoHunt->completeHandOver(std::move(refusal));
  }

 protected:
  // What the panels' answers read of the world.
  Character* hero() const { return _w._hero.get(); }
  void logLine(const std::string& line) { _w.logLine(line); }
  void showBanner(const std::string& text) { _w.showBanner(text); }
  void salvageAnswered(const ItemSalvagedEvent& e) { _w.salvageAnswered(e); }
  void applyWorldState(const SimEvent& ev) {
    stashStateManager().applyEvent(ev);
    if (const auto* stash = eventAs<StashUpdatedEvent>(ev)) {
      // What the stash holds, for the drivers that read the log.
      int64_t units = 0;
      for (const StashTabSnapshot& tab : stashTabsOf(stash->stash))
        for (const auto& slot : tab.slots) units += slot ? slot->count : 0;
      _w.logLine("[play] stash units " + std::to_string(units) + " gold " + std::to_string(stashGoldOf(stash->stash)));
    }
    if (ev.kind() == ShipVoyageRejectedEvent::kKind)
      solo_panels::voyageRejected(static_cast<const ShipVoyageRejectedEvent&>(ev).reason);
    // The bridge passes only the local actor's altar answers.
    if (ev.kind() == OfferAltairResultEvent::kKind)
      solo_panels::offerAltarAnswered(static_cast<const OfferAltairResultEvent&>(ev));
    if (ev.kind() == SummonAltairResultEvent::kKind)
      solo_panels::summonAltarAnswered(static_cast<const SummonAltairResultEvent&>(ev));
    if (ev.kind() == UniquePassiveCooldownEvent::kKind && _w._hero) {
      const auto& e = static_cast<const UniquePassiveCooldownEvent&>(ev);
      _w._hero->passiveCooldowns.apply(e.passive, e.remainingSeconds, e.totalSeconds);
    }
    if (ev.kind() == RiteStackStatusEvent::kKind && _w._hero) {
      const auto& e = static_cast<const RiteStackStatusEvent&>(ev);
      _w._hero->riteStacks.apply(e.rite, e.stacks, e.maxStacks, e.value, e.remainingSeconds);
      _w.logLine("[play] rite " + e.rite + " stacks " + std::to_string(e.stacks) + "/" + std::to_string(e.maxStacks));
    }
  }

 private:
  SoloWorld& _w;
};

}  // namespace vorthune
