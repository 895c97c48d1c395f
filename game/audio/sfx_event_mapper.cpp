/*
 * Translates simulation events into sound cues for the local player's ears. cuesFor() first
 * records where actors go, then offers the event to the social, item, spell and fight handlers in
 * turn until one knows its kind. Sounds of the local actor carry no position, while those of
 * others are placed through the view or the last tracked tile. The mapper remembers equipment,
 * combat, aggro and the upgrade streak between events, so events must arrive in order, and reset()
 * clears that memory.
 */
#include "audio/sfx_event_mapper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/sfx_sounds.h"
#include "core/game_ids.h"
#include "imports/item_balance.h"
#include "sim/lands.h"
#include "sim/protocol/events.h"

namespace vorthune {
namespace {

SfxPos sfxTile(int64_t floorId, int64_t x, int64_t y) {
  return SfxPos{floorId, static_cast<double>(x), static_cast<double>(y)};
}

template <class T>
const T& eventRef(const SimEvent& e) {
  // The cast is unchecked, so T must match the event's kind; callers choose it inside a switch on
  // kind().
  return static_cast<const T&>(e);
}

// The events that carry an actor to floorId, toX, toY.
template <class T>
void trackTo(std::map<std::string, SfxPos>& positions, const SimEvent& event) {
  const auto& e = eventRef<T>(event);
  positions[e.actorId] = sfxTile(e.floorId, e.toX, e.toY);
}

}  // namespace

void SfxEventMapper::reset() {
  // With no earlier equipment, the next equipment event sets the baseline and makes no sound.
  _lastEquipment.reset();
  _inCombat = false;
  _aggroed.clear();
  _lastPositions.clear();
  _upgradeStreak = 0;
  _upgradeItem.reset();
}

// An empty key adds nothing, so callers can pass on the result of a lookup that found no sound.
void SfxEventMapper::add(std::vector<SfxCue>& out, std::optional<std::string> key, std::optional<SfxPos> at,
                         bool exact, double gain) const {
  if (!key) return;
  SfxCue cue;
  cue.key = std::move(*key);
  cue.at = at;
  cue.exact = exact;
  cue.volume = gain;
  out.push_back(std::move(cue));
}

// The local actor's cue has no position and so plays centred, with no loss for distance. A remote
// actor whose position is unknown gives no cue.
void SfxEventMapper::forActor(std::vector<SfxCue>& out, const std::string& actorId, std::optional<std::string> key,
                              double gain) const {
  if (!key) return;
  if (isLocal(actorId)) return add(out, std::move(key), std::nullopt, false, gain);
  if (auto at = remoteActorPos(actorId)) add(out, std::move(key), at, false, gain);
}

// The view wins; the tracked tile serves actors that the view has no position for.
std::optional<SfxPos> SfxEventMapper::remoteActorPos(const std::string& actorId) const {
  if (auto at = _view.actorPos(actorId)) return at;
  auto it = _lastPositions.find(actorId);
  if (it != _lastPositions.end()) return it->second;
  return std::nullopt;
}

// Stores the destination of a move rather than its start. An actor that leaves is erased, so the
// map does not grow with departed actors.
void SfxEventMapper::track(const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::actorJoined: trackTo<ActorJoinedEvent>(_lastPositions, event); break;
    case SimEventKind::moveStarted: trackTo<MoveStartedEvent>(_lastPositions, event); break;
    case SimEventKind::actorPulled: trackTo<ActorPulledEvent>(_lastPositions, event); break;
    case SimEventKind::travel: trackTo<TravelEvent>(_lastPositions, event); break;
    case SimEventKind::actorRevived: {
      const auto& e = eventRef<ActorRevivedEvent>(event);
      _lastPositions[e.actorId] = sfxTile(e.floorId, e.tileX, e.tileY);
      break;
    }
    case SimEventKind::actorLeft: _lastPositions.erase(eventRef<ActorLeftEvent>(event).actorId); break;
    default: break;
  }
}

// A female actor casting a spell with "spell/leap" gets "spell/female_leaping"; if the view cannot
// tell, the row's own sound stays.
std::optional<std::string> SfxEventMapper::castSound(int64_t spellId, const std::string& actorId) const {
  const SpellSound* row = SfxSounds::spell(spellId);
  if (!row || !row->cast) return std::nullopt;
  if (*row->cast == "spell/leap" && _view.isFemale(actorId).value_or(false)) return "spell/female_leaping";
  return row->cast;
}

std::optional<std::string> SfxEventMapper::actorHit(const ActorDamagedEvent& e) {
  // A status tick without a spell has no hit sound here; fightCues() asks statusSound() for it
  // separately.
  if (e.statusKind && !e.spellId) return std::nullopt;
  // A spell with a row decides alone, even if its impact is empty. A spell without a row falls
  // through to the element.
  if (e.spellId)
    if (const SpellSound* row = SfxSounds::spell(*e.spellId)) return row->impact;
  if (e.element == "physical") return e.damageDealt >= 1 ? "combat/hit_player_soft" : "combat/block";
  return SfxSounds::elementImpact(e.element);
}

std::optional<std::string> SfxEventMapper::entityHit(const EntityDamagedEvent& e) {
  // Narrower than in actorHit(): only damage_over_time is left out, so a hit that also stuns keeps
  // its impact sound.
  if (e.statusKind == "damage_over_time" && !e.spellId) return std::nullopt;
  if (e.spellId)
    if (const SpellSound* row = SfxSounds::spell(*e.spellId)) return row->impact;
  if (e.element == "physical") {
    if (e.damageDealt < 1) return "combat/block";
    return e.shotKind == "ranged" ? "combat/arrow_hit_flesh" : "combat/hit_slime";
  }
  // Blood damage with a status kind goes on to the wand lookup instead; a blood damage_over_time
  // tick gets its bleed sound from statusSound().
  if (e.element == "blood" && !e.statusKind) return "status/bleed_tick";
  if (auto key = SfxSounds::wandImpact(e.element)) return key;
  return "combat/wand_bolt_hit";
}

// The kind is tested first and slowSeconds only if no kind matched. A damage_over_time of another
// element returns early, so it stays silent even when slowSeconds is above 0.
std::optional<std::string> SfxEventMapper::statusSound(const std::optional<std::string>& kind,
                                                       const std::string& element, double slowSeconds) {
  if (kind == "stun") return "status/stun";
  if (kind == "slow" || kind == "snare") return "status/freeze_slow";
  if (kind == "burning") return "status/burn_tick";
  if (kind == "bleeding") return "status/bleed_tick";
  if (kind == "damage_over_time") {
    if (element == "fire") return "status/burn_tick";
    if (element == "blood") return "status/bleed_tick";
    if (element == "earth" || element == "death") return "status/poison_tick";
    return std::nullopt;
  }
  if (slowSeconds > 0) return "status/freeze_slow";
  return std::nullopt;
}

double SfxEventMapper::playerHitGain(int64_t damage, int64_t maxHp) {
  if (damage < 1) return 0.35;
  if (maxHp < 1) return 1;
  // Full gain is reached at 40 percent of maxHp, and the root lifts small hits. 100 damage of 1000
  // gives a share of 0.25, a root of 0.5 and a gain of 0.35 + 0.325 = 0.675.
  double share = std::clamp(static_cast<double>(damage) / static_cast<double>(maxHp) / 0.4, 0.0, 1.0);
  return 0.35 + 0.65 * std::sqrt(share);
}

// Compares the new equipment with the last one by slot and class id, so swapping an item for
// another of the same class is silent. A slot that changes to a weapon gives the weapon sound at
// once; other changes, including taking a weapon off, give the armor sound.
std::optional<std::string> SfxEventMapper::equipSound(const EquipmentChangedEvent& e) {
  std::map<int64_t, int64_t> now;
  for (const auto& [slot, entry] : e.equipment) now[slot] = entry.itemClassId;
  std::optional<std::map<int64_t, int64_t>> before = std::move(_lastEquipment);
  // Stored before the early return, so the first event already serves as the baseline for the
  // second.
  _lastEquipment = now;
  if (!before) return std::nullopt;
  bool changed = false;
  auto look = [](const std::map<int64_t, int64_t>& m, int64_t slot) -> std::optional<int64_t> {
    auto it = m.find(slot);
    return it == m.end() ? std::nullopt : std::optional<int64_t>(it->second);
  };
  // Returns true only for a changed slot that now holds a weapon; a different change is just noted
  // in changed.
  auto visit = [&](int64_t slot) {
    std::optional<int64_t> was = look(*before, slot), is = look(now, slot);
    if (was == is) return false;
    changed = true;
    return is && ItemBalanceData::kindFor(*is) == ItemKind::weapon;
  };
  for (const auto& [slot, _] : *before)
    if (visit(slot)) return "item/equip_weapon";
  // Slots present before were visited above, so this loop handles the newly filled ones.
  for (const auto& [slot, _] : now)
    if (!before->count(slot) && visit(slot)) return "item/equip_weapon";
  return changed ? std::optional<std::string>("item/equip_armor") : std::nullopt;
}

// Down needs both floors located in the same land and a smaller offset, such as 3 to 2. An unknown
// starting floor or a change of land sounds as up.
std::string SfxEventMapper::stairsSound(std::optional<int64_t> fromFloor, int64_t toFloor) {
  if (fromFloor) {
    auto from = Lands::locate(*fromFloor), to = Lands::locate(toFloor);
    if (from && to && from->land == to->land && to->offset < from->offset) return "world/stairs_down";
  }
  return "world/stairs_up";
}

// Names the item being upgraded so that a streak can be tied to it. The prefixes keep the three
// forms apart, and the class id tells apart different classes in one place: slot 3 with class 40
// gives "slot:3:40".
std::string SfxEventMapper::upgradeItemKey(const ItemEnhancedEvent& e) {
  if (e.itemInstanceId && !e.itemInstanceId->empty()) return "id:" + *e.itemInstanceId;
  if (e.targetSlotIndex) return "slot:" + std::to_string(*e.targetSlotIndex) + ":" + std::to_string(e.itemClassId);
  return "inv:" + std::to_string(e.targetInventoryIndex.value_or(0)) + ":" + std::to_string(e.itemClassId);
}

// Each success in a row sounds higher, up a major scale in semitones. Streak 0 gives pitch 1 and
// volume 1; streak 4 gives 2^(7/12), about 1.5, and volume 1.24; from streak 7 on it stays at
// pitch 2 and volume 1.42.
SfxCue SfxEventMapper::upgradeSuccessCue(int64_t streak) {
  static constexpr std::array<int, 8> kScale = {0, 2, 4, 5, 7, 9, 11, 12};
  int64_t k = std::clamp<int64_t>(streak, 0, 7);
  SfxCue cue;
  cue.key = "forge/enhance_success";
  cue.volume = 1 + 0.06 * static_cast<double>(k);
  cue.pitch = std::pow(2.0, kScale[static_cast<size_t>(k)] / 12.0);
  return cue;
}

SfxCue SfxEventMapper::localStepCue(int64_t floorId, int64_t groundGid, int64_t decorGid) {
  SfxCue cue;
  cue.key = SfxSounds::stepFor(floorId, groundGid, decorGid);
  cue.volume = 0.55;
  return cue;
}

std::string SfxEventMapper::family(int64_t entityId) const {
  auto name = _view.entityName(entityId);
  return SfxSounds::familyFor(name ? std::optional<std::string_view>(*name) : std::nullopt);
}

// The floor an actor travels from is read before track(), which overwrites the stored position
// with the destination. stairsSound() needs it to tell up from down.
std::vector<SfxCue> SfxEventMapper::cuesFor(const SimEvent& event) {
  std::optional<int64_t> previousFloor;
  if (const auto* travel = eventAs<TravelEvent>(event)) {
    if (auto at = _view.actorPos(travel->actorId)) previousFloor = at->floorId;
    else if (auto it = _lastPositions.find(travel->actorId); it != _lastPositions.end())
      previousFloor = it->second.floorId;
  }
  track(event);

  std::vector<SfxCue> out;
  // Each family answers the kinds it knows; the first that knows the event's wins.
  if (!socialCues(event, out, previousFloor) && !itemCues(event, out) && !spellCues(event, out)) fightCues(event, out);
  return out;
}

void SfxEventMapper::localKey(std::vector<SfxCue>& out, const std::string& actorId, bool when, const char* key) {
  if (when && isLocal(actorId)) add(out, key);
}

// Social, arena and world.
bool SfxEventMapper::socialCues(const SimEvent& event, std::vector<SfxCue>& out, std::optional<int64_t> previousFloor) {
  // A known kind returns true even when it adds no cue, so the later handlers are not asked about
  // it. A new kind therefore belongs in one handler only.
  switch (event.kind()) {
    case SimEventKind::arenaDefeat:
      localKey(out, eventRef<ArenaDefeatEvent>(event).actorId, true, "arena/defeat");
      break;
    case SimEventKind::arenaVictory:
      localKey(out, eventRef<ArenaVictoryEvent>(event).actorId, true, "arena/victory");
      break;
    case SimEventKind::arenaMatchStarted:
      localKey(out, eventRef<ArenaMatchStartedEvent>(event).actorId, true, "arena/start");
      break;
    case SimEventKind::activitySummonOffered:
      localKey(out, eventRef<ActivitySummonOfferedEvent>(event).toActorId, true, "social/party_invite");
      break;
    case SimEventKind::partyInviteReceived:
      localKey(out, eventRef<PartyInviteReceivedEvent>(event).toActorId, true, "social/party_invite");
      break;
    case SimEventKind::chat: {
      const auto& e = eventRef<ChatEvent>(event);
      // Only a message addressed to the local actor by someone else sounds; public chat and one's
      // own whispers do not.
      if (e.toActorId && isLocal(*e.toActorId) && !isLocal(e.actorId)) add(out, "social/chat_whisper");
      break;
    }
    case SimEventKind::actorJoined: {
      const auto& e = eventRef<ActorJoinedEvent>(event);
      if (!isLocal(e.actorId)) add(out, "social/player_joined", sfxTile(e.floorId, e.toX, e.toY), false, 0.7);
      break;
    }
    case SimEventKind::tradeInviteReceived:
      localKey(out, eventRef<TradeInviteReceivedEvent>(event).toActorId, true, "social/trade_request");
      break;
    case SimEventKind::tradeCompleted:
      localKey(out, eventRef<TradeCompletedEvent>(event).actorId, true, "social/trade_complete");
      break;
    case SimEventKind::moveStarted: {
      const auto& e = eventRef<MoveStartedEvent>(event);
      // Local steps are left out here, since localStepCue() builds them without a position.
      if (isLocal(e.actorId)) break;
      // A tile the view does not know is looked up as ground 0 and decor 0, so the step still gets
      // a key.
      auto gids = _view.tileGidsAt(e.floorId, e.toX, e.toY).value_or(std::pair<int64_t, int64_t>{0, 0});
      add(out, SfxSounds::stepFor(e.floorId, gids.first, gids.second), sfxTile(e.floorId, e.toX, e.toY), false, 0.45);
      break;
    }
    case SimEventKind::travel: {
      const auto& e = eventRef<TravelEvent>(event);
      // Travel with no spellCooldownSeconds makes no sound, nor does that of other actors.
      if (e.spellCooldownSeconds > 0 && isLocal(e.actorId)) add(out, stairsSound(previousFloor, e.floorId));
      break;
    }
    case SimEventKind::doorToggled: {
      const auto& e = eventRef<DoorToggledEvent>(event);
      // The gid in the event is read as the state after the toggle: a closed door's gid means it
      // was just shut.
      add(out, isClosedDoorGid(e.gid) ? "world/door_close" : "world/door_open", sfxTile(e.floorId, e.tileX, e.tileY));
      break;
    }
    case SimEventKind::offerAltairResult: {
      const auto& e = eventRef<OfferAltairResultEvent>(event);
      localKey(out, e.actorId, e.success, "world/altar_offer");
      break;
    }
    case SimEventKind::shipVoyage:
      localKey(out, eventRef<ShipVoyageEvent>(event).actorId, true, "world/teleport_stone_warp");
      break;
    case SimEventKind::teleportStoneWarp:
      localKey(out, eventRef<TeleportStoneWarpEvent>(event).actorId, true, "world/teleport_stone_warp");
      break;
    case SimEventKind::teleportStoneDiscovered:
      localKey(out, eventRef<TeleportStoneDiscoveredEvent>(event).actorId, true, "world/teleport_stone_discover");
      break;
    default: return false;
  }
  return true;
}

// Items, forge, shop and quests.
bool SfxEventMapper::itemCues(const SimEvent& event, std::vector<SfxCue>& out) {
  switch (event.kind()) {
    case SimEventKind::forgeSkins: {
      const auto& e = eventRef<ForgeSkinsEvent>(event);
      localKey(out, e.actorId, e.unlocked > 0, "forge/recipe_learned");
      break;
    }
    case SimEventKind::forgeCodex: {
      const auto& e = eventRef<ForgeCodexEvent>(event);
      localKey(out, e.actorId, e.learnedRecipeId > 0, "forge/recipe_learned");
      break;
    }
    case SimEventKind::itemEnhanced: {
      const auto& e = eventRef<ItemEnhancedEvent>(event);
      if (!isLocal(e.actorId)) break;
      std::string item = upgradeItemKey(e);
      // An empty _upgradeItem differs from every key, so the first upgrade after reset() also
      // starts at streak 0.
      if (item != _upgradeItem) {
        _upgradeItem = item;
        _upgradeStreak = 0;
      }
      if (e.success) {
        // The cue takes the streak before it is raised: the first success plays step 0 and the
        // second step 1. A failure sets it back to 0.
        out.push_back(upgradeSuccessCue(_upgradeStreak));
        ++_upgradeStreak;
      } else {
        _upgradeStreak = 0;
        add(out, "forge/enhance_fail");
      }
      break;
    }
    case SimEventKind::itemSalvaged: {
      const auto& e = eventRef<ItemSalvagedEvent>(event);
      localKey(out, e.actorId, e.success, "forge/salvage");
      break;
    }
    case SimEventKind::holyForgeRite: {
      const auto& e = eventRef<HolyForgeRiteEvent>(event);
      localKey(out, e.actorId, true, e.success ? "forge/holy_rite" : "forge/enhance_fail");
      break;
    }
    case SimEventKind::itemShardApplied: {
      const auto& e = eventRef<ItemShardAppliedEvent>(event);
      localKey(out, e.actorId, true, e.success ? "forge/shard_apply" : "ui/error");
      break;
    }
    case SimEventKind::equipmentChanged: {
      const auto& e = eventRef<EquipmentChangedEvent>(event);
      // The test must come before equipSound(), because that call replaces the stored equipment
      // and another actor's would spoil the comparison.
      if (isLocal(e.actorId)) add(out, equipSound(e));
      break;
    }
    case SimEventKind::backpackUpgraded:
      localKey(out, eventRef<BackpackUpgradedEvent>(event).actorId, true, "shop/buy");
      break;
    case SimEventKind::shopPurchase: localKey(out, eventRef<ShopPurchaseEvent>(event).actorId, true, "shop/buy"); break;
    case SimEventKind::shopPurchaseRejected:
      localKey(out, eventRef<ShopPurchaseRejectedEvent>(event).actorId, true, "ui/error");
      break;
    case SimEventKind::shopSell: localKey(out, eventRef<ShopSellEvent>(event).actorId, true, "shop/sell"); break;
    case SimEventKind::stashError: localKey(out, eventRef<StashErrorEvent>(event).actorId, true, "ui/error"); break;
    case SimEventKind::lootGranted: {
      const auto& e = eventRef<LootGrantedEvent>(event);
      // Gold or currency decides the sound even if the same grant also holds items.
      localKey(out, e.actorId, true, e.gold > 0 || e.currencyAmount > 0 ? "loot/coins" : "loot/pickup");
      break;
    }
    case SimEventKind::groundLootSpawned: {
      const auto& e = eventRef<GroundLootSpawnedEvent>(event);
      add(out, e.enhanceLevel > 0 || e.materialTier > 0 ? "loot/drop_rare" : "loot/drop",
          sfxTile(e.floorId, e.tileX, e.tileY));
      break;
    }
    case SimEventKind::questAccepted:
      localKey(out, eventRef<QuestAcceptedEvent>(event).actorId, true, "quest/accept");
      break;
    case SimEventKind::questProgress: {
      const auto& e = eventRef<QuestProgressEvent>(event);
      // With a count of 10, 9 kills give the progress sound and 10 the ready sound. A count below
      // 1 has no goal to reach and stays at progress.
      localKey(out, e.actorId, true, e.count < 1 || e.kills < e.count ? "quest/progress" : "quest/ready");
      break;
    }
    case SimEventKind::questReward:
      localKey(out, eventRef<QuestRewardEvent>(event).actorId, true, "quest/complete");
      break;
    case SimEventKind::questUnlocked:
      localKey(out, eventRef<QuestUnlockedEvent>(event).actorId, true, "quest/unlock");
      break;
    case SimEventKind::activityUnlocked:
      localKey(out, eventRef<ActivityUnlockedEvent>(event).actorId, true, "quest/unlock");
      break;
    case SimEventKind::experienceGranted: {
      const auto& e = eventRef<ExperienceGrantedEvent>(event);
      localKey(out, e.actorId, e.gainedExperience > 0, "player/xp_tick");
      break;
    }
    case SimEventKind::instanceCompleted: {
      const auto& ids = eventRef<InstanceCompletedEvent>(event).actorIds;
      // One cue is added for the whole group, provided the local actor is in it.
      if (std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return isLocal(id); }))
        add(out, "instance/complete");
      break;
    }
    // Has neither an actor check nor a position, so distance does not weaken it.
    case SimEventKind::instanceBossKilled: add(out, "instance/boss_killed"); break;
    default: return false;
  }
  return true;
}

// Spells, heals and revives.
bool SfxEventMapper::spellCues(const SimEvent& event, std::vector<SfxCue>& out) {
  switch (event.kind()) {
    case SimEventKind::spellCast: {
      const auto& e = eventRef<SpellCastEvent>(event);
      // Accepted casts are heard from remote actors too, but a refusal sounds only for the local
      // actor and only for lack of mana.
      if (e.accepted) forActor(out, e.actorId, castSound(e.spellId, e.actorId));
      else if (e.reason == "mana" && isLocal(e.actorId)) add(out, "spell/out_of_mana");
      break;
    }
    case SimEventKind::actorHealed: {
      const auto& e = eventRef<ActorHealedEvent>(event);
      // Heals without an item class, such as those not from a potion, add no cue here.
      if (e.itemClassId) forActor(out, e.actorId, "item/potion_drink");
      break;
    }
    case SimEventKind::actorRevived: forActor(out, eventRef<ActorRevivedEvent>(event).actorId, "player/revive"); break;
    case SimEventKind::monsterRangedCast: {
      const auto& e = eventRef<MonsterRangedCastEvent>(event);
      auto at = _view.entityPos(e.entityId);
      if (!at) break;
      std::optional<std::string> key;
      // The flags go before the spell's own sound: an arrow with a spell row still sounds as a
      // bow. The last branch covers spells without a row or a cast sound.
      if (e.isArrow) key = "combat/bow_shot";
      else if (e.isCone) key = "spell/cone_wave";
      else if (const SpellSound* row = SfxSounds::spell(e.spellId); row && row->cast) key = row->cast;
      else key = "spell/physical_cast";
      add(out, key, at);
      break;
    }
    default: return false;
  }
  return true;
}

// Hits, deaths and the fight.
bool SfxEventMapper::fightCues(const SimEvent& event, std::vector<SfxCue>& out) {
  switch (event.kind()) {
    case SimEventKind::actorDamaged: {
      const auto& e = eventRef<ActorDamagedEvent>(event);
      // The absorb sound replaces the hit sound only; death, aggro and status cues below are still
      // added.
      if (e.magicShieldActive.value_or(false) && e.manaPaid > 0) {
        forActor(out, e.actorId, "spell/magic_shield_absorb");
      } else {
        forActor(out, e.actorId, actorHit(e), e.damageDealt < 1 ? 1.0 : playerHitGain(e.damageDealt, e.maxHp));
      }
      // Needs real damage, so a later hit of 0 on an actor already at 0 hp does not repeat the
      // death sound.
      if (e.damageDealt > 0 && e.hp < 1) forActor(out, e.actorId, "player/death");
      // insert() reports true just the first time, so a monster calls out once until it is killed
      // or combat ends. The exact flag keeps the library from resolving a missing aggro sound to
      // another key.
      if (isLocal(e.actorId) && e.sourceEntityId > 0 && _aggroed.insert(e.sourceEntityId).second)
        if (auto at = _view.entityPos(e.sourceEntityId))
          add(out, "monster/" + family(e.sourceEntityId) + "_aggro", at, true, 0.8);
      forActor(out, e.actorId, statusSound(e.statusKind, e.element, e.slowSeconds));
      break;
    }
    case SimEventKind::entityDamaged: {
      const auto& e = eventRef<EntityDamagedEvent>(event);
      auto at = _view.entityPos(e.entityId);
      // Without the monster's position none of the three cues could be placed, so the event stays
      // silent.
      if (!at) break;
      add(out, entityHit(e), at);
      // Plays along with the hit sound, at lower volume, and not for a blocked hit.
      if (e.damageDealt > 0) add(out, "monster/" + family(e.entityId) + "_hurt", at, false, 0.7);
      add(out, statusSound(e.statusKind, e.element, e.slowSeconds), at);
      break;
    }
    case SimEventKind::entityKilled: {
      const auto& e = eventRef<EntityKilledEvent>(event);
      // Forgotten even if the position is unknown, so an entity that later uses this id can call
      // out again.
      _aggroed.erase(e.entityId);
      if (auto at = _view.entityPos(e.entityId)) add(out, "monster/" + family(e.entityId) + "_death", at);
      break;
    }
    case SimEventKind::combatStatus: {
      const auto& e = eventRef<CombatStatusEvent>(event);
      if (!isLocal(e.actorId)) break;
      // Sounds on the change into combat, not on each status event while it lasts. The names of
      // the monsters targeting the actor choose the cue, and a name may be empty.
      if (e.monstersTargeting && !_inCombat) {
        std::vector<std::optional<std::string>> names;
        names.reserve(e.targeterEntityIds.size());
        for (int64_t id : e.targeterEntityIds) names.push_back(_view.entityName(id));
        add(out, SfxSounds::huntStartFor(names), std::nullopt, false, 0.8);
      }
      // Updated after the test above, which needs the previous state.
      _inCombat = e.monstersTargeting;
      // Leaving combat clears the set, so the same monsters can call out again in the next fight.
      if (!_inCombat) _aggroed.clear();
      break;
    }
    default: return false;
  }
  return true;
}

// The first sample only stores the level, so entering the world is silent. A rise from 5 to 7
// between samples gives one cue; a drop gives none but becomes the new level to compare with.
std::vector<SfxCue> SfxLocalStatus::sample(int64_t level) {
  std::optional<int64_t> before = std::exchange(_level, level);
  if (!before || *before >= level) return {};
  SfxCue cue;
  cue.key = "player/level_up";
  return {cue};
}

}  // namespace vorthune
