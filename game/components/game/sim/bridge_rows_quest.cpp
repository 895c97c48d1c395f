// The dispatch rows of quests, story, NPCs, reputation, Zorer Iziru and the arena.
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/quests/gamble_authority.h"
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

namespace {

// The chat's line for a talk the world refused that walking on does not
// mend: the player learns the click was heard, and why nothing opened.
std::string npcTalkRefusalLine(const NpcInteractRejectedEvent& e) {
  // These two reasons are answered before the catalogue lookup because their lines need no name.
  // The lookup may find nothing, and then even "wrong_floor" or "not_present" ends in the general
  // "No one answers."
  if (e.reason == "out_of_range") return "Move closer to talk.";
  if (e.reason == "unknown_actor") return "You are not in the world yet. Try again in a moment.";
  const NpcCatalogEntry* npc = NpcCatalog::byId(e.npcId);
  if (npc && (e.reason == "wrong_floor" || e.reason == "not_present")) return npc->name + " is not here.";
  return "No one answers.";  // "unknown_npc", or a reason this build does not know
}

// Puts a line break between entries but not after the last: {"a", "b"} becomes "a", a break, then
// "b". An empty list gives an empty string, which the gamble branch uses to show no banner.
std::string questJoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

template <>
void GameWorldSimBridge::applyRow<NpcSnapshotEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const NpcSnapshotEvent&>(ev);
  // A snapshot without an id or with numbers no map holds claims nothing.
  // Only NPCs the world presents claim a tile: ids nobody registered
  // (a stale or hostile sender's) would grow the collision index
  // without bound.
  const auto* proxy = _npcProxies.find(e.npcId);
  // The proxy test comes before the usability test, and both must pass before the collision index
  // and the proxy are touched. That way the claimed tile and the presented NPC change together or
  // not at all.
  if (!proxy || !npcSnapshotUsable(e)) return;
  _collisionIndex.reconcileNpc(e.floorId, e.npcId, e.tileX, e.tileY);
  (*proxy)->applySnapshot(e);
}

// Serves six event kinds, as the table below shows, so it passes the event on uncast along with
// the sink. Casting to NightReignResultEvent here would be wrong for the other five.
template <>
void GameWorldSimBridge::applyRow<NightReignResultEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  if (ui) ui->applyNightReignEvent(ev, nightReignSink());
}

template <>
void GameWorldSimBridge::applyRow<NpcInteractAcceptedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const NpcInteractAcceptedEvent&>(ev).actorId) && _ports.world)
    _ports.world->npcInteractAccepted(ev);
}

template <>
void GameWorldSimBridge::applyRow<NpcInteractRejectedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const NpcInteractRejectedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // The client's own repeat of a request: the first one's answer stands.
  if (e.reason == "duplicate_request") return;
  // Being too far away may not be the end of the talk: if the NPC's proxy agrees to walk on, the
  // row stays silent. Without a proxy, or when walkOnToTalk returns false, the player reads "Move
  // closer to talk."
  if (e.reason == "out_of_range")
    if (const auto* npc = _npcProxies.find(e.npcId); npc && (*npc)->walkOnToTalk()) return;
  chatLine(npcTalkRefusalLine(e));
}

// The timer is removed and arena PvP left before the defeat is announced and the hero travels out.
// The banner and the travel do not depend on the UI, so they happen without one too.
template <>
void GameWorldSimBridge::applyRow<ArenaDefeatEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ArenaDefeatEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (ui) {
    ui->setArenaTimerSeconds(std::nullopt);
    ui->leaveArenaPvp();
  }
  banner(e.reason == "timeout" ? "The arena timer expired." : "Defeated in the arena.");
  leaveArenaTravel();
}

template <>
void GameWorldSimBridge::applyRow<ArenaVictoryEvent>(const SimEvent& ev) {
  applyArenaVictory(static_cast<const ArenaVictoryEvent&>(ev));
}

// The activity start times are held by the character, by the world's local record and, as
// cooldowns, by the UI. All three are cleared together, since a leftover in one would disagree
// with the others.
template <>
void GameWorldSimBridge::applyRow<ZezavuActivityCooldownClearedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  if (!isLocalActor(static_cast<const ZezavuActivityCooldownClearedEvent&>(ev).actorId)) return;
  if (c) c->clearActivityStarts();
  _world.clearLocalActivityStarts();
  if (ui) ui->clearQuestCooldowns();
  chatLine("Activity cooldown cleared.");
}

// Follows the same pattern for the arena: the last match time is emptied on the character and in
// the world before the UI is told.
template <>
void GameWorldSimBridge::applyRow<ArenaCooldownClearedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  if (!isLocalActor(static_cast<const ArenaCooldownClearedEvent&>(ev).actorId)) return;
  if (c) c->setArenaLastMatchAt(std::nullopt);
  _world.setLocalArenaLastMatchAt(std::nullopt);
  if (ui) ui->arenaCooldownCleared();
  chatLine("Arena cooldown cleared.");
}

template <>
void GameWorldSimBridge::applyRow<ArenaStartRejectedEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ArenaStartRejectedEvent&>(ev);
  if (isLocalActor(e.actorId) && ui)
    ui->arenaStartRejected(e.reason, e.cooldownRemainingSeconds > 0 ? std::optional<double>(e.cooldownRemainingSeconds)
                                                                    : std::nullopt);
}

template <>
void GameWorldSimBridge::applyRow<ArenaTimerEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ArenaTimerEvent&>(ev);
  // A tick refreshes a timer that is already shown and does not bring one up by itself; the match
  // start does that. The finite test comes before the clamp because NaN would pass through it. So
  // 250 becomes 100, -3 becomes 0 and NaN becomes 0.
  if (isLocalActor(e.actorId) && ui && ui->arenaTimerShown())
    ui->setArenaTimerSeconds(std::clamp(std::isfinite(e.remainingSeconds) ? e.remainingSeconds : 0.0, 0.0, 100.0));
}

// Starts the timer, moves the shown map to the arena tile, and only then puts the UI into arena
// PvP. The last step brings the character's match time into line with the world's.
template <>
void GameWorldSimBridge::applyRow<ArenaMatchStartedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const ArenaMatchStartedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (ui) ui->setArenaTimerSeconds(std::clamp(std::isfinite(e.durationSeconds) ? e.durationSeconds : 0.0, 0.0, 100.0));
  if (_ports.shownMap) _ports.shownMap->changeFloor(e.floorId, e.playerTileX, e.playerTileY);
  if (ui) ui->forceArenaPvp();
  if (c) {
    std::optional<codec::WireTime> at = _world.localArenaLastMatchAt();
    // The world's stamp is preferred so that both records hold the same time. The current UTC time
    // is used only when the world has none.
    c->setArenaLastMatchAt(at ? at : std::optional<codec::WireTime>(bridgeUtcNow()));
  }
}

template <>
void GameWorldSimBridge::applyRow<QuestTurnInRejectedEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const QuestTurnInRejectedEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

template <>
void GameWorldSimBridge::applyRow<StoryFlagsEvent>(const SimEvent& ev) {
  applyStoryFlags(static_cast<const StoryFlagsEvent&>(ev));
}

// Sets the same flag in two places: in the character's story flags, by way of a copy handed back
// whole, and in the world's local record. The world's flag is set even when there is no character
// port.
template <>
void GameWorldSimBridge::applyRow<ActivityUnlockedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ActivityUnlockedEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  if (c) {
    StoryFlags flags = c->storyFlags();
    flags.setTrue(e.activityId);
    c->replaceStoryFlags(flags);
  }
  _world.setLocalStoryFlag(e.activityId, true);
  banner(e.message, 6);
  notifyUI();
}

// Answers a service asked of a quest master. Gambles with a table are finished in their own
// branch, refusals included. Other refusals end in a banner, and what remains is dispatched by
// kind.
template <>
void GameWorldSimBridge::applyRow<QuestMasterUtilityEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const QuestMasterUtilityEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(e.npcId);
  const NpcCatalogEntry* npc = NpcCatalog::byId(e.npcId);
  const std::string name = npc ? npc->name : std::string();
  // Both the master and a gamble table for the NPC are needed to enter this branch. A gamble
  // without a table runs on: a refusal still gets its banner below, and an accepted one reaches
  // the default case and does nothing.
  if (e.kind == "gamble" && master)
    if (const GambleSpec* table = GambleAuthority::specFor(e.npcId)) {
      if (e.goldAfter && c) {
        c->setGold(*e.goldAfter);
        notifyUI();
      }
      // The two pity counters are written as a pair, so an event that carries only one of them
      // changes neither.
      if (e.pityMaterials && e.pityUnique && c) {
        StoryFlags flags = c->storyFlags();
        GambleState::write(flags, *e.pityMaterials, *e.pityUnique);
        c->replaceStoryFlags(flags);
      }
      // The table's own refusals name its price and band; the gate's name the master.
      static const std::set<std::string, std::less<>> kTableReasons{"level_required", "not_enough_gold",
                                                                    "inventory_full", "daily_cap",
                                                                    "account_unavailable"};
      // An empty reason means the gamble went through, and the event's lines are shown.
      // "not_enough_gold" is worded by the gamble table, with 0 rebirths assumed when there is no
      // character. A reason outside the set, such as "out_of_range", is worded with the master's
      // name.
      std::string text = e.reason.empty() ? questJoinLines(e.lines)
                         : kTableReasons.contains(e.reason)
                             ? GambleAuthority::rejectMessage(e.reason, *table, c ? c->rebirths() : 0)
                             : QuestMasterUtilityAuthority::rejectMessage(e.reason, name);
      // A gamble that went through with no lines leaves the text empty, and then no banner is
      // shown. The return keeps the event out of the general handling below.
      if (!text.empty()) banner(text, 6);
      return;
    }
  // An NPC that is not in the master table is refused here even if the event gives no reason. This
  // also means the cases below can use master without testing it.
  if (!e.reason.empty() || !master) {
    banner(QuestMasterUtilityAuthority::rejectMessage(e.reason, name), 5);
    return;
  }
  const std::optional<QuestMasterUtilityKind> kind = QuestMasterUtilityKinds::parse(e.kind);
  // A kind this build cannot parse is dropped without a message.
  if (!kind) return;
  switch (*kind) {
    case QuestMasterUtilityKind::cache:
      // The tile is optional, so it is tested before it is read. A master without one opens
      // nothing.
      if (master->cacheTile && ui) ui->openQuestMasterCache(master->floorId, master->cacheTile->first, master->cacheTile->second);
      break;
    case QuestMasterUtilityKind::unbind:
      if (ui) ui->openRiteUnbinding(name);
      break;
    case QuestMasterUtilityKind::sense: {
      if (ui) ui->addSensedLore(e.loreIds);
      const size_t n = e.loreIds.size();
      // The wording follows the count: 0 gives the "knows of nothing" line, 1 gives "marked 1
      // unread place on your map." and 3 gives "marked 3 unread places on your map."
      banner(n == 0 ? name + " knows of nothing here you have not read."
                    : name + " marked " + std::to_string(n) + " unread " + (n == 1 ? "place" : "places") +
                          " on your map.",
             5);
      break;
    }
    case QuestMasterUtilityKind::supply:
      if (ui) ui->openSupplyShop(master->landId, name, QuestMasterUtilityAuthority::supplyList());
      break;
    case QuestMasterUtilityKind::whisper:
      banner(e.lines.empty() ? name + " has heard nothing." : questJoinLines(e.lines), 8);
      break;
    case QuestMasterUtilityKind::respec:
      if (ui) ui->openSkillReset(e.npcId, name);
      break;
    default: break;  // an exchange is a dialogue's trade; a gamble without a table gives nothing
  }
}

// The world's record is updated for whichever actor the event names, and the character's only for
// the local hero. The event is then copied into a shared pointer, as ev is just a reference and
// localEvents takes a list of owned events.
template <>
void GameWorldSimBridge::applyRow<ReputationChangedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ReputationChangedEvent&>(ev);
  _world.setReputationStamps(e.actorId, e.lastPlayerAttackAt, e.lastPlayerKillAt, e.pvpWeeklyKills);
  if (isLocalActor(e.actorId) && c) c->setReputationStamps(e.lastPlayerAttackAt, e.lastPlayerKillAt, e.pvpWeeklyKills);
  if (_ports.world) _ports.world->localEvents({std::make_shared<ReputationChangedEvent>(e)});
}

// Several kinds share one function here. The Night Reign kinds all go to the row named after the
// result event, and five quest kinds go to applyQuestEvent. The type check is left to those
// functions, so a cast added to a shared one must first look at the kind.
std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::questRows() {
  static constexpr Row rows[] = {
      {NpcSnapshotEvent::kKind, &GameWorldSimBridge::applyRow<NpcSnapshotEvent>},
      {NightReignResultEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NightReignMarkersEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NightReignWaveIncomingEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NightReignRunEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NightReignEnlistmentEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NightReignStatusEvent::kKind, &GameWorldSimBridge::applyRow<NightReignResultEvent>},
      {NpcInteractAcceptedEvent::kKind, &GameWorldSimBridge::applyRow<NpcInteractAcceptedEvent>},
      {NpcInteractRejectedEvent::kKind, &GameWorldSimBridge::applyRow<NpcInteractRejectedEvent>},
      {ArenaDefeatEvent::kKind, &GameWorldSimBridge::applyRow<ArenaDefeatEvent>},
      {ArenaVictoryEvent::kKind, &GameWorldSimBridge::applyRow<ArenaVictoryEvent>},
      {ZezavuActivityCooldownClearedEvent::kKind, &GameWorldSimBridge::applyRow<ZezavuActivityCooldownClearedEvent>},
      {ArenaCooldownClearedEvent::kKind, &GameWorldSimBridge::applyRow<ArenaCooldownClearedEvent>},
      {ArenaStartRejectedEvent::kKind, &GameWorldSimBridge::applyRow<ArenaStartRejectedEvent>},
      {ArenaTimerEvent::kKind, &GameWorldSimBridge::applyRow<ArenaTimerEvent>},
      {ArenaMatchStartedEvent::kKind, &GameWorldSimBridge::applyRow<ArenaMatchStartedEvent>},
      {QuestUnlockedEvent::kKind, &GameWorldSimBridge::applyQuestEvent},
      {QuestAcceptedEvent::kKind, &GameWorldSimBridge::applyQuestEvent},
      {QuestProgressEvent::kKind, &GameWorldSimBridge::applyQuestEvent},
      {QuestRewardEvent::kKind, &GameWorldSimBridge::applyQuestEvent},
      {QuestCancelledEvent::kKind, &GameWorldSimBridge::applyQuestEvent},
      {QuestTurnInRejectedEvent::kKind, &GameWorldSimBridge::applyRow<QuestTurnInRejectedEvent>},
      {StoryFlagsEvent::kKind, &GameWorldSimBridge::applyRow<StoryFlagsEvent>},
      {ActivityUnlockedEvent::kKind, &GameWorldSimBridge::applyRow<ActivityUnlockedEvent>},
      {QuestMasterUtilityEvent::kKind, &GameWorldSimBridge::applyRow<QuestMasterUtilityEvent>},
      {ReputationChangedEvent::kKind, &GameWorldSimBridge::applyRow<ReputationChangedEvent>},
  };
  return rows;
}

}  // namespace vorthune
