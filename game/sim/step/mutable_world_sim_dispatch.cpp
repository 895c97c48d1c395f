// The world step's intent dispatch: every intent kind to the rule family or
// world operation that answers it, and the settings and combat-sheet intents
// the step answers itself.
#include "sim/step/mutable_world_sim.h"

#include "sim/combat/combat_state.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "sim/admin/admin_command_authority.h"
#include "sim/character_build/forge_admin_commands.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/healing_authority.h"
#include "sim/items/equip_authority.h"
#include "sim/move_rejection_stamp.h"
#include "sim/path_search.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/step/world_rule_sets.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_item_refs.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

template <class E>
SimEvents toEventList(std::vector<E> typed) {
  // `typed` is the function's own list, so its events can be moved out one by one. Order is kept,
  // and an empty list gives an empty result.
  SimEvents out;
  out.reserve(typed.size());
  for (auto& e : typed) out.push_back(makeEvent(std::move(e)));
  return out;
}

// The actor of an intent that rebuilds the combat state after forging.
const std::string& forgeIntentActor(const SimIntent& intent) {
  // The result is a reference, so the fallback has to be static to outlive the call. A kind that
  // joins the rebuilding forge cases in dispatchForgeAndDrops needs its case here too, or the
  // rebuild is asked for an empty id.
  static const std::string kNone;
  switch (intent.kind()) {
    case SimIntentKind::applyShard: return static_cast<const ApplyShardIntent&>(intent).actorId;
    case SimIntentKind::temper: return static_cast<const TemperIntent&>(intent).actorId;
    case SimIntentKind::temperUp: return static_cast<const TemperUpIntent&>(intent).actorId;
    case SimIntentKind::riteUnbind: return static_cast<const RiteUnbindIntent&>(intent).actorId;
    case SimIntentKind::forgeInfuse: return static_cast<const ForgeInfuseIntent&>(intent).actorId;
    case SimIntentKind::enhanceItem: return static_cast<const EnhanceItemIntent&>(intent).actorId;
    case SimIntentKind::salvageItem: return static_cast<const SalvageItemIntent&>(intent).actorId;
    default: return kNone;
  }
}

}  // namespace

// An unchecked downcast that is valid only inside a case whose kind belongs to T; a wrong pairing
// compiles and then reads the wrong object.
#define AS(T) static_cast<const T&>(intent)

// Quests, story, NPCs, the arena and Zorer Iziru; parties, summons,
// inspection and chat with its admin commands.
bool MutableWorldSim::dispatchStoryAndSocial(const SimIntent& intent) {
  HeadlessDungeonState& w = _world;
  // Returning true means that the kind was answered here, also when the answer was a refusal or no
  // event at all. False sends the intent on to the next family.
  switch (intent.kind()) {
    // --- Quests, story, NPCs, arena, Zorer Iziru; waygates and residences
    // are answered by the NPC rules that hold them.
    case SimIntentKind::nightReignStatus:
    case SimIntentKind::nightReignEnlist:
    case SimIntentKind::nightReignCancel:
    case SimIntentKind::startArenaMatch:
    case SimIntentKind::dollTutorialDone:
    case SimIntentKind::readChart:
    case SimIntentKind::questMasterUtility:
    case SimIntentKind::storyChoice:
    case SimIntentKind::interactNpc:
    case SimIntentKind::acceptQuest:
    case SimIntentKind::cancelQuest:
    case SimIntentKind::waygateTravel:
    // The step does not tell these kinds apart. The quest family gets the untyped intent and has
    // to sort them out itself, so a new label here also needs an answer in its apply.
    case SimIntentKind::chooseStartingResidence: queue(_families.quests->apply(intent, w)); return true;
    case SimIntentKind::turnInQuest: {
      SimEvents turnedIn = _families.quests->apply(intent, w);
      // A reward's experience can carry the hero past level 2 before any
      // kill: the class is chosen then, not at the next kill's grant.
      SimEvents unlocked;
      for (const auto& e : turnedIn) {
        auto reward = eventAs<QuestRewardEvent>(e);
        if (reward && reward->gainedExperience > 0)
          unlocked = w.maybeUnlockHunterIdentity(reward->actorId, reward->gainedExperience);
      }
      // The rewards were read before this move empties the list. The unlock goes behind them, so a
      // client learns of the experience before the class it opened.
      queue(std::move(turnedIn));
      queue(std::move(unlocked));
      return true;
    }
    case SimIntentKind::buyNightReign: {
      const auto& buy = AS(BuyNightReignIntent);
      // Refused whatever the actor's state, without looking the actor up. The request id is sent
      // back so that the answer can be matched to the purchase it belongs to.
      ShopPurchaseRejectedEvent e;
      e.actorId = buy.actorId;
      e.reason = "night_reign_unavailable";
      e.requestId = buy.requestId;
      queueOne(makeEvent(std::move(e)));
      return true;
    }
    // --- Parties, summons, inspection
    case SimIntentKind::requestPartyState:
    case SimIntentKind::inviteParty:
    case SimIntentKind::acceptPartyInvite:
    case SimIntentKind::declinePartyInvite:
    case SimIntentKind::kickPartyMember:
    case SimIntentKind::leaveParty:
    case SimIntentKind::respondActivitySummon:
    case SimIntentKind::inspectPlayer: queue(_families.social->apply(intent, w)); return true;
    case SimIntentKind::chat: {
      const auto& chat = AS(ChatIntent);
      static ForgeAdminCommandRules forgeCommands;  // stateless
      // Every chat line is tried as an admin command first. A result that holds a value, even an
      // empty list, means the line was a command and is not passed on as chat; only no value at
      // all leads to the social rules.
      if (auto admin = AdminCommandAuthority::tryApply(chat, w, _families.quests, &forgeCommands)) {
        queue(std::move(*admin));
      } else {
        queue(_families.social->chat(chat, w));
      }
      return true;
    }
    default: return false;
  }
}

// Travel, doors, signs and instances.
bool MutableWorldSim::dispatchTravel(const SimIntent& intent) {
  HeadlessDungeonState& w = _world;
  switch (intent.kind()) {
    // --- Travel, doors, signs, instances
    case SimIntentKind::requestTeleportStoneState:
      queue(w.applyRequestTeleportStoneState(AS(RequestTeleportStoneStateIntent)));
      return true;
    case SimIntentKind::activateTeleportStone:
      queue(w.applyActivateTeleportStone(AS(ActivateTeleportStoneIntent)));
      return true;
    case SimIntentKind::warpTeleportStone: queue(w.applyWarpTeleportStone(AS(WarpTeleportStoneIntent))); return true;
    case SimIntentKind::teleportToPartyMember:
      queue(w.applyTeleportToPartyMember(AS(TeleportToPartyMemberIntent)));
      return true;
    case SimIntentKind::teleportToFriend: queue(w.applyTeleportToFriend(AS(TeleportToFriendIntent))); return true;
    case SimIntentKind::respondFriendTeleport:
      queue(w.applyRespondFriendTeleport(AS(RespondFriendTeleportIntent)));
      return true;
    case SimIntentKind::sailShip: queue(w.applySailShip(AS(SailShipIntent))); return true;
    case SimIntentKind::readSign: {
      // No notice means nothing is queued, yet the kind still counts as answered. A notice is put
      // in a list of one, since toEvents converts whole lists of outcomes.
      if (auto notice = w.applyReadSign(AS(ReadSignIntent))) {
        WorldOutcomes outcomes;
        outcomes.emplace_back(std::move(*notice));
        queue(HeadlessDungeonState::toEvents(std::move(outcomes)));
      }
      return true;
    }
    case SimIntentKind::toggleDoor: queue(w.applyToggleDoor(AS(ToggleDoorIntent))); return true;
    case SimIntentKind::moveStart: {
      const auto& move = AS(MoveStartIntent);
      // The move goes in beside its own result, because the event list alone does not hold the
      // intent that the stamping works from.
      queue(move_rejection_filter::stampMoveRejections(w.applyMoveStart(move), move));
      return true;
    }
    case SimIntentKind::travel: {
      const auto& travel = AS(TravelIntent);
      SimEvents events = w.applyTravel(travel);
      // Completions are picked out while the list is whole. The shared pointers keep them readable
      // after the list has been moved into the queue.
      std::vector<std::shared_ptr<const InstanceCompletedEvent>> completed;
      for (const auto& e : events) {
        if (auto c = eventAs<InstanceCompletedEvent>(e)) completed.push_back(std::move(c));
      }
      // Offers are worked out from the travel events and so must be made before the move below,
      // but they are queued behind them: a client first learns that it travelled, then what it is
      // offered.
      SimEvents offers = _families.social->offerAfterTravel(travel.actorId, events, w);
      queue(std::move(events));
      queue(std::move(offers));
      for (const auto& c : completed) {
        // The callback lets the item rules grant experience through the step and learn the amount
        // gained. Its events are queued while the rules are still running, so they stand ahead of
        // the reward events returned here.
        queue(_families.items->grantCompletionRewards(
            *c, w, [this](const std::string& actorId, int64_t base) { return grantExperienceFor(actorId, base); }));
      }
      return true;
    }
    case SimIntentKind::teleportToRespawn: queue(w.applyTeleportToRespawn(AS(TeleportToRespawnIntent))); return true;
    case SimIntentKind::respawn: queue(w.applyRespawn(AS(RespawnIntent))); return true;
    case SimIntentKind::openInstance: {
      const auto& open = AS(OpenInstanceIntent);
      SimEvents opened = w.applyOpenInstance(open);
      // Needs the opened events still in place, so it runs before they are moved; the offers then
      // follow them in the queue.
      SimEvents offers = _families.social->offerAfterOpen(open, opened, w);
      queue(std::move(opened));
      queue(std::move(offers));
      return true;
    }
    case SimIntentKind::closeInstance: {
      const auto& close = AS(CloseInstanceIntent);
      queue(w.applyCloseInstance(close.actorId, close.instanceId));
      return true;
    }
    case SimIntentKind::summonAltair:
    case SimIntentKind::offerAltair:
      // The two kinds share a case but not an owner: summoning is answered by the item family,
      // offering by the world itself.
      queue(intent.kind() == SimIntentKind::summonAltair ? _families.items->apply(intent, w)
                                                         : w.applyOfferAltair(AS(OfferAltairIntent)));
      return true;
    default: return false;
  }
}

// The character build, shops and the marketplace, equipment and the bag.
bool MutableWorldSim::dispatchBuildShopsAndBag(const SimIntent& intent) {
  HeadlessDungeonState& w = _world;
  switch (intent.kind()) {
    // --- Build: skill tree, rebirths, looks
    case SimIntentKind::useUnlearningTome:
    case SimIntentKind::resetSkillTree:
    case SimIntentKind::allocateSkillPoint:
    case SimIntentKind::reincarnate:
    // Unlike the equipment cases below, these ask for no combat state rebuild here; what they send
    // is the list that the build family returns.
    case SimIntentKind::setAppearance: queue(_families.build->apply(intent, w)); return true;
    // --- Shops and the marketplace
    case SimIntentKind::sellInventorySlot:
    case SimIntentKind::shopBuyCart:
    case SimIntentKind::browseMarketplace:
    case SimIntentKind::createMarketplaceSellOffer:
    case SimIntentKind::createMarketplaceBuyOffer:
    case SimIntentKind::fillMarketplaceOffer:
    case SimIntentKind::cancelMarketplaceOffer:
    case SimIntentKind::collectMarketplaceInbox: queue(_families.shop->apply(intent, w)); return true;
    // --- Equipment and the bag
    case SimIntentKind::moveEquipment:
    case SimIntentKind::unequipItem:
    case SimIntentKind::equipItem: {
      // Each branch sets both the actor and the typed changes, and the common end below relies on
      // it: the pointer is dereferenced without a test. It aims into the intent, which outlives
      // this call.
      const std::string* actorId = nullptr;
      items::EquipActorLookup lookup = equipLookupOf(w);
      std::vector<EquipmentChangedEvent> changed;
      if (intent.kind() == SimIntentKind::moveEquipment) {
        actorId = &AS(MoveEquipmentIntent).actorId;
        changed = items::EquipAuthority::applyMoveEquipment(AS(MoveEquipmentIntent), lookup);
      } else if (intent.kind() == SimIntentKind::unequipItem) {
        actorId = &AS(UnequipItemIntent).actorId;
        changed = items::EquipAuthority::applyUnequipItem(AS(UnequipItemIntent), lookup);
      } else {
        actorId = &AS(EquipItemIntent).actorId;
        changed = items::EquipAuthority::applyEquipItem(AS(EquipItemIntent), lookup);
      }
      queue(toEventList(std::move(changed)));
      // Runs after the equipment events are queued, so the new combat state follows the change
      // behind it. It also runs when nothing changed, and a known actor then gets the current
      // state sent again.
      rebuildCombatState(*actorId);
      return true;
    }
    case SimIntentKind::reorderInventory: {
      items::EquipActorLookup lookup = equipLookupOf(w);
      // A changed bag order only yields its equipment events; no combat state is rebuilt for it.
      queue(toEventList(items::EquipAuthority::applyReorderInventory(AS(ReorderInventoryIntent), lookup)));
      return true;
    }
    case SimIntentKind::feedPet:
      queue(_families.items->apply(intent, w));
      // Comes after the item rules have run, so the rebuilt state takes in whatever feeding
      // changed.
      rebuildCombatState(AS(FeedPetIntent).actorId);
      return true;
    default: return false;
  }
}

// Forging, and items dropped from the bag or the body.
bool MutableWorldSim::dispatchForgeAndDrops(const SimIntent& intent) {
  HeadlessDungeonState& w = _world;
  switch (intent.kind()) {
    // --- Forging
    case SimIntentKind::applyShard:
    case SimIntentKind::temper:
    case SimIntentKind::temperUp:
    case SimIntentKind::riteUnbind:
    case SimIntentKind::forgeInfuse:
    case SimIntentKind::enhanceItem:
    case SimIntentKind::salvageItem: {
      queue(_families.forge->apply(intent, w));
      // The forge rules have already worked on the item, so the sheet is rebuilt from the result.
      // This happens whether or not the attempt succeeded, because the returned events are not
      // examined.
      rebuildCombatState(forgeIntentActor(intent));
      return true;
    }
    case SimIntentKind::forgeCraft: {
      SimEvents events = _families.forge->apply(intent, w);
      // The list is about to be moved into the queue, and the craft notes must be queued after it,
      // so a second list is kept to read from. It copies pointers, not the events themselves.
      SimEvents copy = events;
      queue(std::move(events));
      queueCraftsNoted(copy);
      return true;
    }
    case SimIntentKind::forgeLearnRecipe:
    case SimIntentKind::holyForgeLifeRings: queue(_families.forge->apply(intent, w)); return true;
    case SimIntentKind::holyForgeCook: {
      SimEvents events = _families.forge->apply(intent, w);
      SimEvents copy = events;
      queue(std::move(events));
      queueCraftsNoted(copy);
      // Unlike a plain craft, this kind also ends with a rebuild. The order of the queue is
      // results, quest notes, then combat state.
      rebuildCombatState(AS(HolyForgeCookIntent).actorId);
      return true;
    }
    case SimIntentKind::highForgeCombine: rebuildCombatState(AS(HighForgeCombineIntent).actorId); return true;
    // --- Drops
    case SimIntentKind::dropEquippedItem: {
      SimEvents events = w.applyDropEquippedItem(AS(DropEquippedItemIntent));
      // The bot rules read the drop before the list is moved away; after the move there would be
      // nothing left to note.
      _families.bots->notePlayerDrops(events);
      queue(std::move(events));
      rebuildCombatState(AS(DropEquippedItemIntent).actorId);
      return true;
    }
    case SimIntentKind::dropItem: {
      SimEvents events = w.applyDropItem(AS(DropItemIntent));
      _families.bots->notePlayerDrops(events);
      queue(std::move(events));
      // Only the drop of a worn item above rebuilds the combat state; an item dropped from the bag
      // does not.
      return true;
    }
    default: return false;
  }
}

// Combat and spells, settings, bots and offline hunting, presence and the
// combat state, and the guild requests that only world servers answer.
bool MutableWorldSim::dispatchCombatAndPresence(const SimIntent& intent) {
  HeadlessDungeonState& w = _world;
  switch (intent.kind()) {
    // --- Combat and spells
    case SimIntentKind::useRune: queue(_families.spells->useRune(AS(UseRuneIntent), w, _combat)); return true;
    case SimIntentKind::useHealingItem:
      queue(HealingAuthority::applyUseHealingItem(AS(UseHealingItemIntent), w, w.combatRandom));
      return true;
    case SimIntentKind::castSpell: {
      const auto& cast = AS(CastSpellIntent);
      // The caster is looked up here, so an unknown id reaches the spell rules as null. Going
      // through queueWithKills pays out experience, loot and quest credit for monsters the spell
      // kills within this same call.
      queueWithKills(_families.spells->castSpell(cast, _combat, w.actorState(cast.actorId), w));
      return true;
    }
    case SimIntentKind::attackEntity:
      // A killing blow is settled at once, as for spells, so the next drain holds both the hit and
      // its rewards.
      queueWithKills(CombatAuthority::applyAttackEntity(AS(AttackEntityIntent), _combat, &w));
      return true;
    case SimIntentKind::attackActor: {
      // Reach, the arena's teams and the PvP switch are asked before the hit.
      const auto& attack = AS(AttackActorIntent);
      const HeadlessActor* attacker = w.actorState(attack.actorId);
      // The flag is true for an attacker the world does not know, so such an attack is not refused
      // as PvP being off. It is left to the authority, which gets the world and the ports to check
      // the rest.
      queue(PvpCombatAuthority::applyAttack(!attacker || attacker->pvpEnabled, attack, _combat, &w));
      return true;
    }
    case SimIntentKind::pullLoot:
    case SimIntentKind::pickupNearbyLoot:
    case SimIntentKind::pickupLoot:
    case SimIntentKind::openBossChest: queue(_families.items->apply(intent, w)); return true;
    case SimIntentKind::setCombatTarget: {
      const auto& t = AS(SetCombatTargetIntent);
      // The choice is only stored in the world. No event is queued, so the sender gets no answer
      // from this case.
      w.setSelectedMonsterTarget(t.actorId, t.entityId, t.targetActorId);
      return true;
    }
    // --- Settings
    case SimIntentKind::setHotbar: applySettingsHotbar(AS(SetHotbarIntent)); return true;
    case SimIntentKind::setLootFilter: applySettingsLootFilter(AS(SetLootFilterIntent)); return true;
    case SimIntentKind::setPvpEnabled: applySettingsPvp(AS(SetPvpEnabledIntent)); return true;
    // --- Bots and offline hunting
    case SimIntentKind::setAutoAcceptPartyInvites:
    case SimIntentKind::startOfflineAutoHunt:
    case SimIntentKind::spawnVirtualPlayer:
    case SimIntentKind::despawnVirtualPlayer: queue(_families.bots->apply(intent, w)); return true;
    // --- Presence and combat state
    case SimIntentKind::heartbeat: {
      // The id is sent back without looking the actor up, so a heartbeat is acknowledged even for
      // an actor that is not in the world.
      HeartbeatAckEvent ack;
      ack.actorId = AS(HeartbeatIntent).actorId;
      queueOne(makeEvent(std::move(ack)));
      return true;
    }
    case SimIntentKind::requestCombatState: applyRequestCombatState(AS(RequestCombatStateIntent)); return true;
    case SimIntentKind::syncCombatSheet: applyCombatSheet(AS(CombatSheetIntent)); return true;
    // --- Guilds live on remote world servers only.
    case SimIntentKind::foundGuild:
    case SimIntentKind::requestGuildState:
    case SimIntentKind::requestGuildList:
    case SimIntentKind::requestGuildRoster:
    case SimIntentKind::requestGuildIsle:
    case SimIntentKind::bidGuildIsle:
    case SimIntentKind::setGuildTag:
    case SimIntentKind::setGuildRole:
    case SimIntentKind::inviteGuild:
    case SimIntentKind::respondGuildInvite:
    case SimIntentKind::kickGuildMember:
    case SimIntentKind::leaveGuild:
    case SimIntentKind::transferGuildLeader:
    case SimIntentKind::disbandGuild:
    case SimIntentKind::buyGuildSlot: {
      // One cast to the common base reads the actor id for all of these kinds. The cast is
      // unchecked, so only a kind whose class derives from GuildIntent may join this list.
      GuildRejectedEvent e;
      e.actorId = static_cast<const GuildIntent&>(intent).actorId;
      e.reason = "online_only";
      queueOne(makeEvent(std::move(e)));
      return true;
    }
    default: return false;
  }
}

#undef AS

// Each intent kind goes to the one family of the dispatch that answers it.
// Trades and the stash are answered before the step (shard coordinators,
// the bridge); experience is granted inside the step only: those kinds, and
// any other, fall through every family unanswered.
void MutableWorldSim::dispatch(const SimIntent& intent) {
  // The first family that returns true ends the search. A kind listed in two of them would only
  // ever reach the earlier one, so each kind should have its case in a single place.
  if (dispatchStoryAndSocial(intent) || dispatchTravel(intent) || dispatchBuildShopsAndBag(intent) ||
      dispatchForgeAndDrops(intent))
    return;
  (void)dispatchCombatAndPresence(intent);
}

void MutableWorldSim::applySettingsHotbar(const SetHotbarIntent& intent) {
  HeadlessActor* actor = _world.actorState(intent.actorId);
  if (!actor) return;
  // The slots are stored as sanitized, not as sent. The event below is filled from the actor, so
  // the client learns what was really kept and can correct its own bar.
  actor->hotbarItemIds = items::HotbarAuthority::sanitize(intent.slots);
  // Without this flag the potion ids in the intent are ignored and the stored binds stay. The
  // event still reports them, so it describes the whole bar in either case.
  if (intent.includesPotionBinds) {
    actor->hotbarHealthPotionItemId = items::HotbarAuthority::sanitizeHealthPotionBind(intent.healthPotionItemId);
    actor->hotbarManaPotionItemId = items::HotbarAuthority::sanitizeManaPotionBind(intent.manaPotionItemId);
  }
  HotbarUpdatedEvent e;
  e.actorId = intent.actorId;
  e.slots = actor->hotbarItemIds;
  e.healthPotionItemId = actor->hotbarHealthPotionItemId;
  e.manaPotionItemId = actor->hotbarManaPotionItemId;
  queueOne(makeEvent(std::move(e)));
}

void MutableWorldSim::applySettingsLootFilter(const SetLootFilterIntent& intent) {
  // Sanitized before the branch, so the actor and the parked table both hold a sanitized filter.
  // Neither path queues an event.
  LootFilterConfig filter = intent.filter.sanitized();
  if (HeadlessActor* actor = _world.actorState(intent.actorId)) {
    actor->lootFilter = std::move(filter);
  } else {
    // With no such actor in the world the filter is kept under the id instead of being dropped,
    // unlike the hotbar and PvP settings, which return without effect.
    _world.parkedLootFilters.set(intent.actorId, std::move(filter));
  }
}

void MutableWorldSim::applySettingsPvp(const SetPvpEnabledIntent& intent) {
  HeadlessActor* actor = _world.actorState(intent.actorId);
  if (!actor) return;
  // While the arena holds the actor, PvP cannot be switched off: a request for false is stored as
  // true. The acknowledgement below carries the stored value, not the one asked for.
  actor->pvpEnabled = intent.pvpEnabled || _families.quests->arenaHolds(_world, intent.actorId);
  PvpEnabledAckEvent e;
  e.actorId = intent.actorId;
  e.pvpEnabled = actor->pvpEnabled;
  queueOne(makeEvent(std::move(e)));
}

// Sends a client what it needs to show its character, in a fixed order: skill tree, combat state,
// class from level 3 on, passage flags, then the quest start. An actor missing from the world gets
// nothing.
void MutableWorldSim::applyRequestCombatState(const RequestCombatStateIntent& intent) {
  HeadlessActor* actor = _world.actorState(intent.actorId);
  if (!actor) return;
  WorldNeighbours& build = _world.neighbours();
  // Rebuilt first, so the events made from the actor below describe the current sheet and not an
  // earlier one.
  build.rebuildCombatSheet(_world, *actor);
  queue(_families.build->skillTreeSyncEvent(_world, *actor));
  // queueOne drops a null event, so when there is no combat state event to send the other syncs
  // still go out. No fallback is built here, as rebuildCombatState does.
  queueOne(build.combatStateEventFor(*actor));
  if (_world.levelOf(*actor) > 2) queue(_world.syncHunterIdentity(intent.actorId));
  queue(_world.syncPassageFlags(intent.actorId));
  queue(_families.quests->syncStart(_world, intent.actorId));
}

// Reads nothing from the intent but the actor id. The sheet is rebuilt from the world, so numbers
// the intent may carry have no effect here.
void MutableWorldSim::applyCombatSheet(const CombatSheetIntent& intent) {
  HeadlessActor* actor = _world.actorState(intent.actorId);
  if (!actor) return;
  _world.neighbours().rebuildCombatSheet(_world, *actor);
  // Level 3 is the first that can unlock a class, the same bound as the `> 2` tests elsewhere.
  // Below it the rebuild happens without any event being queued here.
  if (_world.levelOf(*actor) >= 3) queue(_world.maybeUnlockHunterIdentity(intent.actorId));
}

}  // namespace vorthune
