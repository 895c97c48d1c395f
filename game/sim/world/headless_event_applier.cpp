/*
 * Updates the actors, ground loot and monsters of a dungeon state from simulation events. Seven
 * handlers, each a switch over event kinds, are tried in turn until one recognises the event. A
 * handler finds its actor by id and writes the fields in place, so there is no rollback and no
 * result for the caller. Amounts to add and final values reach the same fields, which makes the
 * order of events matter. Items added one at a time go through a shared grant step that checks the
 * potion cap, and a change of tile goes through a shared move step that also updates occupancy.
 */
#include "sim/world/headless_event_applier.h"

#include <algorithm>
#include <cmath>

#include "core/game_ids.h"
#include "core/world_sim_log.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/items/ground_loot_snapshot.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/events.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/waygate_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// Coin classes and what one coin is worth in gold.
int64_t coinWorth(int64_t classId) {
  // A class that is no coin gives 0, which the loot pickup reads as nothing to pay.
  auto metal = coinMetalOf(classId);
  return metal ? coinUnitGold(*metal) : 0;
}

// Purse arithmetic never wraps, whatever an event carries.
int64_t addGold(int64_t a, int64_t b) {
  // Saturates instead of wrapping. An overflow can only go the way b points, so the sign of b
  // picks the limit: INT64_MAX - 5 plus 10 gives INT64_MAX, and INT64_MIN + 5 plus -10 gives
  // INT64_MIN. Coins and experience gains use it as well as gold.
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
  return out;
}
// Clamps only upwards, which suits its one caller: that checks both factors are above zero first,
// so an overflow can't be a negative product.
int64_t mulGold(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return INT64_MAX;
  return out;
}

items::ItemActorRef itemsOf(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

// What a single grant carries into addItem. Callers fill it by position, so the field order is
// part of the contract: attackElement and itemInstanceId share a type, as do enhanceLevel and
// materialTier, and swapping such a pair would still compile. Quest and shop lines give only the
// first four fields and leave the rest at their defaults; picked up loot gives all ten.
struct ItemGrant {
  int64_t classId = 0;
  int64_t count = 0;
  std::optional<std::string> attackElement;
  std::optional<std::string> itemInstanceId;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> boundPlayerName;
  std::optional<items::CraftedItemData> craft;
  std::optional<double> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
};

// Adding an item: within the potion carry cap, through the bag grant rules
// (which give every new row a secure instance id unless a valid one is given).
void addItem(HeadlessActor& a, const ItemGrant& g) {
  // The check looks at the whole count against the bag as it is now. A grant that fails is dropped
  // entirely, not trimmed to what would fit, and since nothing is returned the warning is the only
  // trace of it.
  if (!items::InventoryPotionPolicy::canAddToInventory(g.count, a.inventory, g.classId)) {
    WorldSimLog::warn("applier dropped a grant over the potion cap actor=" + a.id +
                      " item=" + std::to_string(g.classId) + " count=" + std::to_string(g.count));
    return;
  }
  // A named local because the options keep its address in bindUniqueTo; it has to live until the
  // grant call below has returned.
  const items::ItemActorRef owner = itemsOf(a);
  items::BagGrantOptions o;
  o.itemInstanceId = g.itemInstanceId;
  o.attackElement = g.attackElement;
  o.enhanceLevel = g.enhanceLevel;
  o.materialTier = g.materialTier;
  o.boundPlayerName = g.boundPlayerName;
  o.bindUniqueTo = &owner;
  o.craft = g.craft;
  o.wearRemainingSeconds = g.wearRemainingSeconds;
  o.appliedShardClassIds = g.appliedShardClassIds;
  items::applyBagItemGrant(a.inventory, g.classId, g.count, items::headlessStackableItem, o);
}

// A whole new bag from an event; false (and nothing changed) when it would
// break the potion carry cap.
bool bagWithinCap(const std::vector<InventoryEntrySnapshot>& rows, const std::string& actorId, std::string_view what) {
  // The proposed rows are checked as if they were already the bag, with an empty list of
  // additions, so the question is whether the new bag keeps the cap by itself. The actor's present
  // bag plays no part.
  if (items::InventoryPotionPolicy::canGrantEntries(rows, {})) return true;
  WorldSimLog::warn("applier dropped a " + std::string(what) + " over the potion cap actor=" + actorId);
  return false;
}

// The pointer is borrowed from the world's actor table and is null for an unknown id. Handlers
// test it before use and still return true then, so an event for an absent actor counts as handled
// and changes nothing.
HeadlessActor* actorOf(HeadlessDungeonState& w, const std::string& id) { return w.actors.find(id); }

// Moves: the tile to world units, the step cleared, the tile claimed.
void moveTo(HeadlessDungeonState& w, HeadlessActor& a, int64_t floorId, int64_t x, int64_t y) {
  // Floor and position are stored before syncActorOccupancy runs, because that call gets only the
  // actor's id and has to find the new place in the actor itself. Called earlier, it would claim
  // the tile being left.
  a.floorId = floorId;
  a.worldX = static_cast<double>(pixelOfTile(x));
  a.worldY = static_cast<double>(pixelOfTile(y));
  a.clearStepContact();
  w.syncActorOccupancy(a.id);
}

// The purse after a trade, a service or a death: gold and coins replaced or added.
bool applyPurse(HeadlessDungeonState& w, const SimEvent& event) {
  // True means that the kind belongs to this handler, not that something changed. The other
  // handlers follow the same convention, and a kind must be listed in just one of them: a second
  // case further down the chain would never be reached.
  switch (event.kind()) {
    case SimEventKind::guildIsleState: {
      // The kind is the only thing that vouches for this cast, as static_cast checks nothing at
      // run time. The case label and the event class must therefore always be changed together.
      const auto& e = static_cast<const GuildIsleStateEvent&>(event);
      // The purse value is optional here. Without one the gold stays as it is, which is different
      // from a value of 0, which empties the purse.
      if (HeadlessActor* a = actorOf(w, e.actorId); a && e.goldAfter) a->gold = *e.goldAfter;
      return true;
    }
    case SimEventKind::guildState: {
      const auto& e = static_cast<const GuildStateEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      if (e.goldAfter) a->gold = *e.goldAfter;
      // An event without a guild clears the membership, so a missing guild means that the actor is
      // in none, while a missing goldAfter above means no change.
      a->guildId = e.guild ? std::optional<std::string>(e.guild->id) : std::nullopt;
      return true;
    }
    case SimEventKind::forgeCraftResult: {
      const auto& e = static_cast<const ForgeCraftResultEvent&>(event);
      // A failed craft leaves the purse alone even when the event carries a gold value.
      if (HeadlessActor* a = actorOf(w, e.actorId); a && e.success && e.goldAfter) a->gold = *e.goldAfter;
      return true;
    }
    case SimEventKind::backpackUpgraded: {
      const auto& e = static_cast<const BackpackUpgradedEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->gold = e.goldAfter;
      return true;
    }
    case SimEventKind::itemEnhanced: {
      const auto& e = static_cast<const ItemEnhancedEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId); a && e.goldAfter) a->gold = *e.goldAfter;
      return true;
    }
    case SimEventKind::itemSalvaged: {
      const auto& e = static_cast<const ItemSalvagedEvent&>(event);
      // A gain, not a final value: with 500 gold in the purse and 40 gained, the result is 540.
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->gold = addGold(a->gold, e.goldGained);
      return true;
    }
    case SimEventKind::holyForgeLifeRing: {
      const auto& e = static_cast<const HolyForgeLifeRingEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->gold = e.goldAfter;
      return true;
    }
    case SimEventKind::shopSell: {
      const auto& e = static_cast<const ShopSellEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->gold = addGold(a->gold, e.goldGained);
      return true;
    }
    case SimEventKind::goldDroppedOnDeath: {
      const auto& e = static_cast<const GoldDroppedOnDeathEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->gold = e.goldAfter;
      return true;
    }
    case SimEventKind::questMasterUtility: {
      const auto& e = static_cast<const QuestMasterUtilityEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      if (e.goldAfter) a->gold = *e.goldAfter;
      // The two counters are written only as a pair. If either is missing, both stay as they were.
      if (e.pityMaterials && e.pityUnique) {
        auto pity = [a](const std::string& flag, int64_t value) {
          // A counter of zero or less is stored as no flag at all, so a reset removes the entry
          // instead of leaving a 0 behind.
          if (value > 0) {
            a->storyFlags.set(flag, value);
          } else {
            a->storyFlags.remove(flag);
          }
        };
        pity("gamble.pity.materials", *e.pityMaterials);
        pity("gamble.pity.unique", *e.pityUnique);
      }
      return true;
    }
    default:
      return false;
  }
}

// Progress: skill points, forge unlocks, outfits and experience; the combat sheet follows.
bool applyProgress(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::skillTree: {
      const auto& e = static_cast<const SkillTreeEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // The event lists the complete tree. Clearing first makes nodes that it no longer names lose
      // their points; without that, a respec would leave old points in place.
      a->skillPoints.clear();
      for (const auto& [node, points] : e.points) a->skillPoints.set(node, points);
      a->rebirths = e.rebirths;
      if (e.goldAfter) a->gold = *e.goldAfter;
      // Runs last because the sheet is rebuilt from the actor, which must already hold the new
      // points and rebirths.
      w.neighbours().rebuildCombatSheet(w, *a);
      return true;
    }
    case SimEventKind::forgeSkins: {
      const auto& e = static_cast<const ForgeSkinsEvent&>(event);
      // Unlocks are merged into those already held, so an event that names only the new skins
      // takes none away.
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->forgeSkins.insert(e.skins.begin(), e.skins.end());
      return true;
    }
    case SimEventKind::forgeCodex: {
      const auto& e = static_cast<const ForgeCodexEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->forgeCodex.insert(e.recipeIds.begin(), e.recipeIds.end());
      return true;
    }
    case SimEventKind::outfitProgress: {
      const auto& e = static_cast<const OutfitProgressEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) w.neighbours().mergeOutfitProgress(a->outfitProgress, e.progress);
      return true;
    }
    case SimEventKind::combatState: {
      const auto& e = static_cast<const CombatStateEvent&>(event);
      // No number is copied from the event; it only prompts a rebuild from what the actor holds
      // now.
      if (HeadlessActor* a = actorOf(w, e.actorId)) w.neighbours().rebuildCombatSheet(w, *a);
      return true;
    }
    case SimEventKind::debugProgressionApplied: {
      const auto& e = static_cast<const DebugProgressionAppliedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Experience is clamped before it is stored, and both it and the element skills are in place
      // before the sheet is rebuilt.
      a->experience = CharacterProgress::clampExperience(e.experience);
      a->combatSkills = ElementProgression::fromJson(&e.combatSkills.object());
      w.neighbours().rebuildCombatSheet(w, *a);
      return true;
    }
    case SimEventKind::experienceLost: {
      const auto& e = static_cast<const ExperienceLostEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->experience = CharacterProgress::clampExperience(e.experienceAfter);
      w.neighbours().rebuildCombatSheet(w, *a);
      return true;
    }
    default:
      return false;
  }
}

// Travel of every kind: the actor stands on the new tile (and pays for the ride).
bool applyTravel(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::travel: {
      const auto& e = static_cast<const TravelEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Zero or less means that the trip costs no cooldown, and the spell timers are left alone.
      if (e.spellCooldownSeconds > 0) {
        SpellCastGate::applyAllSpellCooldown(*a, e.spellCooldownSeconds);
      }
      moveTo(w, *a, e.floorId, e.toX, e.toY);
      return true;
    }
    case SimEventKind::friendTeleport: {
      const auto& e = static_cast<const FriendTeleportEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->gold = e.goldAfter;
      moveTo(w, *a, e.floorId, e.toX, e.toY);
      return true;
    }
    case SimEventKind::waygateTravel: {
      const auto& e = static_cast<const WaygateTravelEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // This case changes the purse and the waygate entries among the story flags; floor and
      // position stay as they are.
      a->gold = e.goldAfter;
      // Keeps a missing time missing. Turning it into 0 would make it look like a real moment at
      // the epoch.
      auto ms = [](const std::optional<codec::WireTime>& t) {
        return t ? std::optional<int64_t>(t->epochMs()) : std::nullopt;
      };
      WaygateState::write(a->storyFlags, ms(e.markExpiresAt), e.markNpcId, ms(e.usedAt));
      return true;
    }
    case SimEventKind::shipVoyage: {
      const auto& e = static_cast<const ShipVoyageEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->gold = e.goldAfter;
      moveTo(w, *a, e.floorId, e.toX, e.toY);
      return true;
    }
    case SimEventKind::teleportStoneWarp: {
      const auto& e = static_cast<const TeleportStoneWarpEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->gold = e.goldAfter;
      moveTo(w, *a, e.floorId, e.toX, e.toY);
      return true;
    }
    case SimEventKind::actorRevived: {
      const auto& e = static_cast<const ActorRevivedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->hp = e.hp;
      a->maxHp = e.maxHp;
      // A maximum of zero or less in the event counts as not given, and the actor keeps its own.
      if (e.maxMana > 0) a->maxMana = e.maxMana;
      // Has to follow the maxMana update, since that is the upper bound: 80 mana with a maximum of
      // 50 is stored as 50. The inner max keeps the bound from falling below 0, as std::clamp is
      // undefined when the upper limit is under the lower one.
      a->mana = std::clamp<int64_t>(e.mana, 0, std::max<int64_t>(a->maxMana, 0));
      moveTo(w, *a, e.floorId, e.tileX, e.tileY);
      return true;
    }
    default:
      return false;
  }
}

// Status timers: shields, combat and fight status, stun protection, cooldowns.
bool applyTimers(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::actorShield: {
      const auto& e = static_cast<const ActorShieldEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Amount and remaining time are replaced together, so a smaller or shorter shield also
      // overwrites a larger one, and zeros end it.
      a->overhealShield = e.shield;
      a->overhealShieldRemaining = e.remainingSeconds;
      return true;
    }
    case SimEventKind::combatStatus: {
      const auto& e = static_cast<const CombatStatusEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->combatStatusRemaining = e.remainingSeconds;
      a->monstersTargeting = e.monstersTargeting;
      return true;
    }
    case SimEventKind::uniquePassiveCooldown: {
      const auto& e = static_cast<const UniquePassiveCooldownEvent&>(event);
      // Only the named passive is touched. An event without a ready time leaves an earlier entry
      // standing.
      if (HeadlessActor* a = actorOf(w, e.actorId); a && e.readyAt)
        a->passiveCooldownReadyAt.set(e.passive, *e.readyAt);
      return true;
    }
    case SimEventKind::stunProtection: {
      const auto& e = static_cast<const StunProtectionEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->stunProtectionRemaining = e.remainingSeconds;
      return true;
    }
    case SimEventKind::spellCooldownsReset: {
      const auto& e = static_cast<const SpellCooldownsResetEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Both kinds of cooldown go, the per-spell entries and the separate offensive timer;
      // clearing just the first would leave that timer running.
      a->spellCooldowns.clear();
      a->offensiveCooldownRemaining = 0;
      return true;
    }
    case SimEventKind::fightStatus: {
      const auto& e = static_cast<const FightStatusEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->fightStatusRemaining = e.remainingSeconds;
      return true;
    }
    default:
      return false;
  }
}

// Flags and standing: story flags, stones, activities, quests, hotbar, reputation.
bool applyStanding(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::hotbarUpdated: {
      const auto& e = static_cast<const HotbarUpdatedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // The slots and both potion binds are stored only after the hotbar rules have filtered them,
      // so the actor never holds the raw lists from the event.
      a->hotbarItemIds = items::HotbarAuthority::sanitize(e.slots);
      a->hotbarHealthPotionItemId = items::HotbarAuthority::sanitizeHealthPotionBind(e.healthPotionItemId);
      a->hotbarManaPotionItemId = items::HotbarAuthority::sanitizeManaPotionBind(e.manaPotionItemId);
      return true;
    }
    case SimEventKind::reputationChanged: {
      const auto& e = static_cast<const ReputationChangedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      a->lastPlayerAttackAt = e.lastPlayerAttackAt;
      a->lastPlayerKillAt = e.lastPlayerKillAt;
      a->pvpWeeklyKills = e.pvpWeeklyKills;
      return true;
    }
    case SimEventKind::pvpEnabledAck: {
      const auto& e = static_cast<const PvpEnabledAckEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->pvpEnabled = e.pvpEnabled;
      return true;
    }
    case SimEventKind::teleportStoneDiscovered:
    case SimEventKind::teleportStoneState: {
      // Two event classes share this body. The flag picks the right cast for the id and the list
      // below; the wrong one would read the event as a type it is not.
      const bool discovered = event.kind() == SimEventKind::teleportStoneDiscovered;
      const std::string& actorId = discovered ? static_cast<const TeleportStoneDiscoveredEvent&>(event).actorId
                                              : static_cast<const TeleportStoneStateEvent&>(event).actorId;
      const std::vector<std::string>& ids =
          discovered ? static_cast<const TeleportStoneDiscoveredEvent&>(event).discoveredStoneIds
                     : static_cast<const TeleportStoneStateEvent&>(event).discoveredStoneIds;
      HeadlessActor* a = actorOf(w, actorId);
      if (!a) return true;
      // The list is complete in both cases, so it replaces the old one and a stone it leaves out
      // is forgotten.
      a->discoveredTeleportStoneIds.clear();
      for (const std::string& id : ids) a->discoveredTeleportStoneIds.add(id);
      return true;
    }
    case SimEventKind::storyFlags: {
      const auto& e = static_cast<const StoryFlagsEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Set first, cleared second: a flag named in both lists ends up false.
      for (const std::string& f : e.flags) a->storyFlags.setTrue(f);
      // A cleared flag stays, with the value false.
      for (const std::string& f : e.clearedFlags) a->storyFlags.set(f, false);
      return true;
    }
    case SimEventKind::activityUnlocked: {
      const auto& e = static_cast<const ActivityUnlockedEvent&>(event);
      // The activity id itself serves as the name of the story flag.
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->storyFlags.setTrue(e.activityId);
      return true;
    }
    case SimEventKind::questAccepted: {
      const auto& e = static_cast<const QuestAcceptedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      // Without a start time there is nothing to record, and the earlier start times stay
      // untouched.
      if (!a || !e.taskStartedAt) return true;
      // The present list goes in and the returned one takes its place, so any rule about which
      // starts to keep lies with recordTaskStart.
      a->zezavuTaskStartTimes = w.neighbours().recordTaskStart(a->zezavuTaskStartTimes, *e.taskStartedAt);
      return true;
    }
    case SimEventKind::deathMarker: {
      const auto& e = static_cast<const DeathMarkerEvent&>(event);
      if (HeadlessActor* a = actorOf(w, e.actorId)) a->deathMarker = e.marker;
      return true;
    }
    default:
      return false;
  }
}

// The bag: whole bags from trades and gear changes, items granted one by one.
bool applyBag(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::marketplaceSnapshot: {
      const auto& e = static_cast<const MarketplaceSnapshotEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      // The actor is tested first because the cap check reads its id. A bag over the cap stops the
      // whole event: gold and coins are left alone too, so a payment is never booked without its
      // goods.
      if (!a || !bagWithinCap(e.inventory, a->id, "marketplace bag")) return true;
      a->gold = e.goldAfter;
      a->vyreCoins = e.vyreCoinsAfter;
      a->inventory = e.inventory;
      return true;
    }
    case SimEventKind::equipmentChanged: {
      const auto& e = static_cast<const EquipmentChangedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      // Bag and gear are replaced in the same event, so an item moving between them is neither
      // doubled nor lost on the way.
      a->inventory = e.inventory;
      a->equipment = e.equipment;
      return true;
    }
    case SimEventKind::questReward: {
      const auto& e = static_cast<const QuestRewardEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      for (const ShopPurchaseLine& line : e.items) {
        // Lines without a valid class or a positive count are skipped one by one; the rest of the
        // reward is still paid.
        if (line.itemClassId < 1 || line.count <= 0) continue;
        addItem(*a, ItemGrant{line.itemClassId, line.count, line.attackElement, line.itemInstanceId});
      }
      if (e.gainedExperience > 0) {
        // The saturating add comes first, so a huge gain reaches clampExperience as a large number
        // and not as a wrapped negative one.
        a->experience = CharacterProgress::clampExperience(addGold(a->experience, e.gainedExperience));
      }
      if (e.gainedGold > 0) a->gold = addGold(a->gold, e.gainedGold);
      return true;
    }
    case SimEventKind::shopPurchase: {
      const auto& e = static_cast<const ShopPurchaseEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      const bool coins = e.currencyId == "vyreCoins";
      // The event has two forms. Without a bag it carries amounts, which are subtracted, and
      // lines, which are granted singly. With a bag it carries results: 500 gold and 120 spent
      // gives 380 in the first form, while the second simply stores a goldAfter of 380.
      if (!e.inventory) {
        a->gold = addGold(a->gold, -e.goldSpent);
        if (coins) a->vyreCoins = addGold(a->vyreCoins, -e.currencySpent);
        for (const ShopPurchaseLine& line : e.items) {
          addItem(*a, ItemGrant{line.itemClassId, line.count, line.attackElement, line.itemInstanceId});
        }
        return true;
      }
      // Checked before anything is written, so a refused bag leaves gold and coins unchanged as
      // well.
      if (!bagWithinCap(*e.inventory, a->id, "shop bag")) return true;
      a->inventory = *e.inventory;
      if (e.goldAfter) a->gold = *e.goldAfter;
      if (coins && e.currencyAfter) a->vyreCoins = *e.currencyAfter;
      return true;
    }
    case SimEventKind::lootGranted: {
      const auto& e = static_cast<const LootGrantedEvent&>(event);
      HeadlessActor* a = actorOf(w, e.actorId);
      if (!a) return true;
      if (e.isCurrency()) {
        // A direct gold amount wins and ends the case. With gold 30 and a currency amount of 5,
        // the purse grows by 30 and the coins are not counted on top.
        if (e.gold >= 1) {
          a->gold = addGold(a->gold, e.gold);
          return true;
        }
        // The currency's own class is preferred and the item class is the fallback. For a coin
        // worth 100, an amount of 3 pays 300; a class that is no coin pays nothing.
        const int64_t coin = e.currencyItemClassId.value_or(e.itemClassId);
        if (const int64_t worth = coinWorth(coin); worth > 0 && e.currencyAmount > 0) {
          a->gold = addGold(a->gold, mulGold(e.currencyAmount, worth));
        }
        return true;
      }
      if (e.itemClassId <= 0) return true;
      // The ammo slot gets the first chance. When it accepts the grant the case ends here, as
      // going on to addItem would hand out the same items twice.
      if (items::applyAmmoSlotGrant(itemsOf(*a), e.itemClassId, e.count, e.itemInstanceId)) return true;
      addItem(*a, ItemGrant{e.itemClassId, e.count, e.attackElement, e.itemInstanceId, e.enhanceLevel, e.materialTier,
                            e.boundPlayerName, e.craft, e.wearRemainingSeconds, e.appliedShardClassIds});
      return true;
    }

    default:
      return false;
  }
}

// The ground: loot piles and monsters that come and go.
bool applyGround(HeadlessDungeonState& w, const SimEvent& event) {
  switch (event.kind()) {
    case SimEventKind::groundLootRelocated: {
      const auto& e = static_cast<const GroundLootRelocatedEvent&>(event);
      // An unknown key is no error: the pile then starts from defaults and is placed all the same.
      // The held pile is copied before set replaces the entry under that key, so the pointer isn't
      // used afterwards.
      const items::GroundLootSnapshot* held = w.groundLoot.find(e.lootKey);
      items::GroundLootSnapshot pile;
      if (held) pile = *held;  // keeps binding, reservation, craft, id, wear, shards, owners, ownership end
      pile.lootKey = e.lootKey;
      pile.floorId = e.floorId;
      pile.tileX = e.tileX;
      pile.tileY = e.tileY;
      pile.itemClassId = e.itemClassId;
      pile.gold = e.gold;
      pile.currencyAmount = e.currencyAmount;
      pile.count = e.count;
      pile.isCurrency = e.isCurrency;
      pile.attackElement = e.attackElement;
      pile.enhanceLevel = e.enhanceLevel;
      pile.materialTier = e.materialTier;
      // An event without a placement time keeps the one copied from the held pile, so moving loot
      // doesn't by itself make it newer.
      if (e.placedAtSimSeconds) pile.placedAtSimSeconds = e.placedAtSimSeconds;
      w.groundLoot.set(e.lootKey, std::move(pile));
      return true;
    }
    case SimEventKind::groundLootSpawned: {
      const auto& e = static_cast<const GroundLootSpawnedEvent&>(event);
      // A spawn for a key already on the ground refreshes the pile but carries over its ownership
      // end and placement time. A pile placed at second 120 and announced again at 300 still
      // counts from 120. It skips placeLoot, which would treat it as new.
      if (const items::GroundLootSnapshot* held = w.groundLoot.find(e.lootKey)) {
        w.groundLoot.set(e.lootKey,
                         items::fromSpawnedEvent(e, held->ownedUntilSimSeconds, held->placedAtSimSeconds));
        return true;
      }
      items::GroundLootSnapshot pile = items::fromSpawnedEvent(e, std::nullopt, std::nullopt);
      w.placeLoot(std::move(pile));  // stamped with the loot clock; coins merge
      return true;
    }
    case SimEventKind::lootRemoved: {
      const auto& e = static_cast<const LootRemovedFromGroundEvent&>(event);
      w.groundLoot.remove(e.lootKey);
      return true;
    }
    case SimEventKind::entityDespawned: {
      const auto& e = static_cast<const EntityDespawnedEvent&>(event);
      w.unregisterMonster(e.entityId);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Runs strictly in list order and skips null entries. Order changes results: with 500 gold, a sale
// of 40 followed by a goldAfter of 300 ends at 300, the reverse at 340.
void HeadlessEventApplier::apply(const SimEvents& events) {
  for (const SimEventPtr& e : events) {
    if (e) apply(*e);
  }
}

void HeadlessEventApplier::apply(const SimEvent& event) {
  // The chain below relies on || stopping at the first true, so at most one handler acts on an
  // event.
  HeadlessDungeonState& w = _state;
  // Each family answers false for an event not its own; every other event
  // changes nothing here.
  applyPurse(w, event) || applyProgress(w, event) || applyTravel(w, event) || applyTimers(w, event) ||
      applyStanding(w, event) || applyBag(w, event) || applyGround(w, event);
}

}  // namespace vorthune
