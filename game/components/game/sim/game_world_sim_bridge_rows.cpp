// The dispatch rows of the world's notices, the HUD's and panels' state
// objects, travel, progression, quests and the forge: what each event changes
// on the client. The character, the creatures and the panels are reached
// only through the bridge's ports.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "components/game/items/gold_pile.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/shard_blessing_texts.h"
#include "components/game/items/weapon.h"
#include "components/game/sim/bridge_rows.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/sim/bridge_rules.h"
#include "core/codec/wire_time.h"
#include "components/catalogs/item_import.h"
#include "sim/account_play_cooldown.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/day_night_cycle.h"
#include "sim/items/bag_rules.h"
#include "sim/lands.h"
#include "sim/progression/experience_rules.h"
#include "imports/item_services.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/spells/spell_access.h"
#include "sim/waygate_authority.h"
#include "sim/weather.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

namespace {

// One quest log entry ("accepted", "kills", "unlocked", "completed"); the
// writer leaves false flags and a zero count out.
struct RowsQuestEntry {
  bool accepted = false;
  int64_t kills = 0;
  bool unlocked = false;
  bool completed = false;

  // Reads an entry leniently: no entry gives a blank record, and a flag counts only if it is a
  // real boolean true, so a 1 or "true" reads as false.
  static RowsQuestEntry of(const std::optional<QuestProgressEntry>& e) {
    RowsQuestEntry r;
    if (!e) return r;
    const boost::json::object& o = e->object();
    auto flag = [&](const char* k) {
      const boost::json::value* v = o.if_contains(k);
      return v && v->is_bool() && v->as_bool();
    };
    r.accepted = flag("accepted");
    r.unlocked = flag("unlocked");
    r.completed = flag("completed");
    if (const boost::json::value* k = o.if_contains("kills")) {
      // A count may arrive as any of three number kinds. Large unsigned values stop at INT64_MAX,
      // and a double is clamped to 9.0e18 before the cast, which would be undefined outside the
      // integer's range. 2.9 becomes 2, NaN and infinity leave 0.
      if (k->is_int64()) r.kills = k->as_int64();
      else if (k->is_uint64()) r.kills = static_cast<int64_t>(std::min<uint64_t>(k->as_uint64(), INT64_MAX));
      else if (k->is_double() && std::isfinite(k->as_double()))
        r.kills = static_cast<int64_t>(std::clamp(k->as_double(), -9.0e18, 9.0e18));
    }
    return r;
  }
  // True once the player has any trace of the quest. It decides below whether an unlock is news
  // and whether a cancelled quest leaves a marker.
  bool showsProgress() const { return unlocked || accepted || completed || kills >= 1; }
  QuestProgressEntry toEntry() const {
    boost::json::object o;
    if (accepted) o["accepted"] = true;
    if (kills > 0) o["kills"] = kills;
    if (unlocked) o["unlocked"] = true;
    if (completed) o["completed"] = true;
    return QuestProgressEntry(std::move(o));
  }
  // Accepted with that progress; a discovered quest stays discovered.
  RowsQuestEntry withAcceptedProgress(int64_t progress) const {
    RowsQuestEntry r;
    r.accepted = true;
    r.kills = progress;
    // This asks the old record, not r, which is already accepted and would always answer yes. A
    // blank record becomes accepted without the unlocked flag; one that was unlocked, or already
    // accepted, carries the flag on.
    r.unlocked = showsProgress();
    return r;
  }
};

// Words the outcome by the level after the attempt: a failure that leaves 3 reads as dropped to
// +3, one that leaves 0 as reset to +0.
std::string highForgeText(const std::string& name, bool success, int64_t level) {
  if (success) return name + " tempered to +" + std::to_string(level);
  if (level > 0) return name + " forge failed \u2014 dropped to +" + std::to_string(level);
  return name + " forge failed \u2014 reset to +0";
}

}  // namespace

std::string GameWorldSimBridge::hiddenPocketBannerText(const HiddenPocketEvent& e) {
  switch (e.phase) {
    case HiddenPocketPhase::entered: {
      // Minutes are rounded up, so 61 seconds give (61 + 59) / 60 = 2 and 60 seconds give 1.
      // Negative time counts as 0.
      const int64_t minutes = (std::max<int64_t>(0, e.remainingSeconds) + 59) / 60;
      std::string s = e.pocketName + ": " + std::to_string(minutes);
      if (e.xpBonusPct >= 1) return s + " minutes, +" + std::to_string(e.xpBonusPct) + "% experience.";
      return s + " minutes.";
    }
    case HiddenPocketPhase::warning:
      return e.pocketName + " fades in " + std::to_string(e.remainingSeconds) +
             " seconds. Offer again at the altar inside to stay.";
    case HiddenPocketPhase::expired:
      return e.pocketName + " fades. You are back at the altar.";
    case HiddenPocketPhase::left:
      return "You leave " + e.pocketName + ".";
  }
  // Reached just for a phase value outside the cases above; the text is then empty.
  return {};
}

// A sign stays 4 seconds plus one for each line break or each 50 bytes of text, whichever is more,
// up to 6 extra. A text of 120 bytes without a break stays 6 seconds, one of 400 bytes reaches the
// cap at 10.
double GameWorldSimBridge::signPopupSeconds(const std::string& message) {
  const int64_t lines = std::count(message.begin(), message.end(), '\n');
  const int64_t n = std::clamp<int64_t>(std::max<int64_t>(lines, static_cast<int64_t>(message.size()) / 50), 0, 6);
  return 4.0 + static_cast<double>(n);
}

std::optional<int64_t> GameWorldSimBridge::nightReignQuadrantOf(int64_t floorId, double tileX, double tileY) {
  if (floorId != 104) return std::nullopt;
  const int64_t x = static_cast<int64_t>(std::trunc(tileX));
  const int64_t y = static_cast<int64_t>(std::trunc(tileY));
  if (x < 0 || y < 0 || x >= 200 || y >= 200) return std::nullopt;
  // Numbers the four 100 by 100 quarters from 0 to 3, row by row. Tile 150, 30 gives 1 + 0 = 1,
  // and tile 150, 130 gives 1 + 2 = 3.
  return x / 100 + 2 * (y / 100);
}

void GameWorldSimBridge::registerNpcProxy(std::shared_ptr<BridgeNpcProxy> proxy) {
  if (!proxy) return;
  // The id is copied before the pointer is moved. Read inside the call below, it could be taken
  // from a proxy that has already been given away.
  const std::string id = proxy->npcId();
  _npcProxies.set(id, std::move(proxy));
}

// Without a session the id rule receives nullopt and chooses the id by itself.
std::string GameWorldSimBridge::intentActorId() const {
  return submitIntentActorId(_ports.session ? _ports.session->actorId() : std::nullopt);
}

void GameWorldSimBridge::warp(int64_t floorId, int64_t x, int64_t y) {
  if (_ports.world) _ports.world->teleportStoneWarp(floorId, x, y);
}

void GameWorldSimBridge::followNightReignTravel(int64_t floorId, int64_t x, int64_t y) {
  const int64_t current = currentFloorId();
  // The client follows only offline, and only into or out of floor 104. A change from 104 to 3 is
  // followed; one from 3 to 5, or to the floor already shown, is not.
  if (connected() || floorId == current || (floorId != 104 && current != 104)) return;
  if (_ports.shownMap) _ports.shownMap->changeFloor(floorId, x, y);
}

// The Zorer Iziru events' answers: the bridge's own character and HUD.
class GameWorldSimBridge::NightReignSite final : public NightReignEventSink {
 public:
  explicit NightReignSite(GameWorldSimBridge& b) : _b(b) {}
  bool isLocalActor(const std::string& id) const override { return _b.isLocalActor(id); }
  void setGold(int64_t gold) override {
    _b.setLocalGold(gold);
    _b.notifyUI();
  }
  // An event that names no duration gets 3 seconds.
  void banner(const std::string& text, std::optional<double> s) override { _b.banner(text, s.value_or(3)); }
  void chat(const std::string& text) override { _b.chatLine(text); }
  std::optional<int64_t> localQuadrant() const override {
    const auto* hero = _b._ports.character;
    if (!hero) return std::nullopt;
    // World positions are divided by the tile size of 16 first. A hero at x 1616 stands on tile
    // 101 and so in the right half.
    return nightReignQuadrantOf(_b.currentFloorId(), hero->worldX() / 16, hero->worldY() / 16);
  }
  void uiSound(const std::string& key) override {
    if (_b._ports.hud) _b._ports.hud->uiSound(key);
  }

 private:
  // A plain reference is enough because the bridge owns this object through _nightReignSink.
  GameWorldSimBridge& _b;
};

NightReignEventSink& GameWorldSimBridge::nightReignSink() {
  // The sink is created on first use and kept, so all later events answer through the same object.
  if (!_nightReignSink) _nightReignSink = std::make_unique<NightReignSite>(*this);
  return *_nightReignSink;
}

void GameWorldSimBridge::chatLine(const std::string& text) {
  if (_ports.hud) _ports.hud->chat(text);
}

void GameWorldSimBridge::setLocalGold(int64_t gold) {
  if (_ports.character) _ports.character->setGold(gold);
}

// ---- what the rules ask about the local player ----------------------------------------

std::string GameWorldSimBridge::legacyLootKey(int64_t floorId, int64_t tileX, int64_t tileY, int64_t classId) {
  // The key holds floor, tile and class, as in "legacy_104_12_30_55". It has no part for the
  // single item, so two items of one class on one tile share a key.
  return "legacy_" + std::to_string(floorId) + "_" + std::to_string(tileX) + "_" + std::to_string(tileY) + "_" +
         std::to_string(classId);
}

// Describes the shown ground items that the loot store does not hold, for the rules to check.
// Nothing is changed: without a ground port the list is empty, and chests and map fixtures are
// left out.
std::vector<items::GroundLootSnapshot> GameWorldSimBridge::shownLegacyLoot() const {
  std::vector<items::GroundLootSnapshot> out;
  if (!_ports.ground) return out;
  const int64_t floor = currentFloorId();
  std::set<std::string> seen;
  _ports.ground->forEachShownItem([&](const ItemPtr& item) {
    if (!item || !item->onTheGround() || item->isChest || items::isMapFixtureItemGid(item->classId)) return;
    if (_groundLoot && !_groundLoot->lootKeyFor(*item).empty()) return;  // the world's store holds it
    items::GroundLootSnapshot s;
    s.floorId = floor;
    s.tileX = tileOfWorld(item->position.x);
    s.tileY = tileOfWorld(item->position.y);
    s.lootKey = legacyLootKey(floor, s.tileX, s.tileY, item->classId);
    // Since the key cannot tell such items apart, the first one met stands for its tile and class,
    // and the rest are skipped.
    if (!seen.insert(s.lootKey).second) return;
    s.itemClassId = item->classId;
    if (const auto* pile = dynamic_cast<const GoldPile*>(item.get())) {
      // A pile is one object whatever it holds: count stays 1, the number of coins goes into
      // currencyAmount and their worth into gold.
      s.gold = pile->goldValue();
      s.currencyAmount = pile->amount;
      s.count = 1;
      s.isCurrency = true;
    } else {
      s.count = item->count();
      if (const auto* w = dynamic_cast<const Weapon*>(item.get()); w && w->attackElement)
        s.attackElement = std::string(damage_element::name(*w->attackElement));
      s.enhanceLevel = item->enhanceLevel;
      s.materialTier = item->materialTier;
      s.craft = item->craft();
      s.itemInstanceId = item->instanceId;
      // Wear time is copied only if the item has any. It loses its fraction in the cast, and the
      // clamp keeps a negative or huge value inside the integer's range.
      if (item->wearRemainingSeconds)
        s.wearRemainingSeconds = static_cast<int64_t>(std::clamp(*item->wearRemainingSeconds, 0.0, 9.0e15));
      s.appliedShardClassIds = item->appliedShardClassIds;
    }
    out.push_back(std::move(s));
  });
  return out;
}

bool GameWorldSimBridge::characterStoryFlag(const std::string& flag) const {
  return _ports.character && _ports.character->storyFlags().isTrue(flag);
}

void GameWorldSimBridge::setCharacterStoryFlag(const std::string& flag) {
  if (!_ports.character) return;
  // The flags are copied, changed and handed back whole, so the character learns of the change
  // through replaceStoryFlags.
  StoryFlags flags = _ports.character->storyFlags();
  flags.setTrue(flag);
  _ports.character->replaceStoryFlags(flags);
}

std::optional<QuestProgressEntry> GameWorldSimBridge::characterQuestEntry(const std::string& questId) const {
  return _ports.character ? _ports.character->questEntry(questId) : std::nullopt;
}

void GameWorldSimBridge::setCharacterQuestEntry(const std::string& questId, const QuestProgressEntry& entry) {
  if (_ports.character) _ports.character->setQuestEntry(questId, entry);
}

void GameWorldSimBridge::clearCharacterQuestEntry(const std::string& questId) {
  if (_ports.character) _ports.character->removeQuestEntry(questId);
}

// ---- handlers ------------------------------------------------------------------------------

// Out of the arena after a defeat or a win: the client moves the character
// only where no remote world's server does it.
void GameWorldSimBridge::leaveArenaTravel() {
  if (!_ports.shownMap) return;
  // No destination means that the character stays where it is and the travel is left to the
  // server.
  if (auto to = arenaExitClientTravel(connected())) _ports.shownMap->changeFloor(to->floorId, to->x, to->y);
}

// Closes the arena for the local winner in a fixed order: timer and arena mode end, the hero
// travels out, the rewards are added, and the victory panel comes last. The panel shows the
// event's figures, so it appears even without a character port.
void GameWorldSimBridge::applyArenaVictory(const ArenaVictoryEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!isLocalActor(e.actorId)) return;
  if (_ports.ui) {
    _ports.ui->setArenaTimerSeconds(std::nullopt);
    _ports.ui->leaveArenaPvp();
  }
  leaveArenaTravel();
  if (c) {
    if (e.gainedExperience > 0) {
      int64_t total = 0;
      // The builtin returns true when the sum does not fit. The total then stops at INT64_MAX
      // instead of wrapping to a negative experience.
      if (__builtin_add_overflow(c->experience(), e.gainedExperience, &total)) total = INT64_MAX;
      c->applyProgression(total, true);
    }
    if (e.goldGained > 0) c->setGold(c->gold() + e.goldGained);
    if (e.gemItemClassId > 0) {
      if (ItemPtr gem = ItemFactory::create(e.gemItemClassId, false)) {
        // The new gem takes the instance id from the event, so that bag and authority speak of the
        // same item. Its level and tier are passed back unchanged.
        applyItemFieldsFromAuthoritySnapshot(*gem, 1, gem->enhanceLevel, e.gemItemInstanceId, gem->materialTier,
                                             std::nullopt, {}, std::nullopt);
        c->inventory().addItem(gem);  // a full bag drops the gem
      }
    }
  }
  if (_ports.ui) _ports.ui->showArenaVictory(e.gainedExperience, e.goldGained, e.gemItemClassId);
  notifyUI();
}

void GameWorldSimBridge::applyActivitySummonAccepted(const ActivitySummonAcceptedEvent& e) {
  if (!isLocalActor(e.actorId) || !_ports.world) return;
  _ports.world->activitySummonAccepted(netInstanceOpenFrom(e), e.floorId, e.toX, e.toY);
}

void GameWorldSimBridge::applyInstanceOpened(const InstanceOpenedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (_ports.ui) {
    // Only a class that belongs to a story activity has a giver, and only a start the local world
    // knows is copied. The character keeps the start time, the panel gets the seconds left,
    // counted from now.
    if (auto giver = _ports.ui->storyActivityGiver(e.classId)) {
      if (auto started = _world.localActivityStart(*giver)) {
        if (c) c->setActivityStart(*giver, *started);
        _ports.ui->setQuestCooldownRemaining(
            *giver, AccountPlayCooldown::remainingSeconds(started, bridgeUtcNow()));
      }
    }
  }
  // The fee is taken from the local actor alone, and just when the gold covers it, so the balance
  // cannot fall below 0 here. An event without an actor costs nothing.
  if (e.goldSpent > 0 && e.actorId && isLocalActor(*e.actorId) && c && c->gold() >= e.goldSpent) {
    c->setGold(c->gold() - e.goldSpent);
    notifyUI();
  }
}

void GameWorldSimBridge::applyWaygateTravel(const WaygateTravelEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!isLocalActor(e.actorId)) return;
  if (c) {
    c->setGold(e.goldAfter);
    StoryFlags flags = c->storyFlags();
    // An absent time is written as nullopt, so the written state always reflects this event and
    // not a mark from an earlier trip.
    WaygateState::write(flags, e.markExpiresAt ? std::optional<int64_t>(e.markExpiresAt->epochMs()) : std::nullopt,
                        e.markNpcId, e.usedAt ? std::optional<int64_t>(e.usedAt->epochMs()) : std::nullopt);
    c->replaceStoryFlags(flags);
  }
  notifyUI();
  if (_ports.ui)
    if (auto name = _ports.ui->waygateName(e.npcId)) {
      banner(e.markNpcId.empty() ? "The " + *name + " carries you."
                                 : "The " + *name + " carries you. A return mark burns for 20 minutes.",
             5);
    }
  // The journey depends neither on the banner nor on the character: without a panel port or a gate
  // name the hero still travels, just without the text.
  warp(e.floorId, e.toX, e.toY);
}

void GameWorldSimBridge::applyTeleportStoneState(const std::string& actorId, const std::vector<std::string>& ids) {
  if (!isLocalActor(actorId)) return;
  // The list replaces the one in the character and the one in the save together, so both agree.
  // The stones are redrawn after that, when the new list is in place.
  if (_ports.character) _ports.character->setDiscoveredTeleportStones(ids);
  if (_ports.save) _ports.save->setDiscoveredTeleportStones(ids);
  if (_ports.world) _ports.world->refreshTeleportStoneVisuals();
  notifyUI();
}

void GameWorldSimBridge::setSigns(int64_t floorId, std::vector<MapSign> signs) {
  _world.setFloorSigns(floorId, std::move(signs));
}

void GameWorldSimBridge::applySignRead(const SignReadEvent& e) {
  if (!isLocalActor(e.actorId)) return;
  // A lore page that opens takes the place of the popup. If it does not open, the sign's message
  // is shown after all, unless it is empty.
  if (e.loreId && _ports.ui && _ports.ui->openLorePage(*e.loreId)) return;
  if (_ports.ui && !e.message.empty()) _ports.ui->showInfoPopup(e.message, signPopupSeconds(e.message));
}

void GameWorldSimBridge::applyAuthoritativeCombatState(const CombatStateEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (c) {
    c->setMana(std::clamp<int64_t>(e.mana, 0, std::max<int64_t>(0, e.maxMana)));
    if (e.maxMana > 0) c->setMaxMana(e.maxMana);
    // A speed of 0 or less leaves the character's walking speed alone, while the sheet below still
    // records the value as sent.
    if (e.walkSpeedPxPerSec > 0) c->applyAuthoritativeNaturalWalkSpeed(e.walkSpeedPxPerSec);
  }
  CombatSheetSnapshot sheet;
  sheet.actorId = e.actorId;
  sheet.level = e.level;
  sheet.totalDamage = e.totalDamage;
  // The two equipment shares are set to 0 in this sheet; the damage figure it carries is
  // totalDamage from the event.
  sheet.equippedWeaponDamage = 0;
  sheet.equippedDamageBonus = 0;
  sheet.physicalDamageRating = e.physicalDamageRating;
  sheet.rankDamageBoostPercent = e.rankDamageBoostPercent;
  sheet.elementProficiency = e.elementProficiency;
  sheet.armorPenetration = e.armorPenetration;
  sheet.expMultiplier = e.expMultiplier;
  sheet.walkSpeedPxPerSec = e.walkSpeedPxPerSec;
  sheet.regenHpPercentPerTick = e.regenHpPercentPerTick;
  sheet.regenManaPercentPerTick = e.regenManaPercentPerTick;
  sheet.regenHpPerTick = e.regenHpPerTick;
  sheet.regenManaPerTick = e.regenManaPerTick;
  // The key is read from the event rather than from the sheet, which is moved away in the same
  // call.
  _world.setCombatSheet(e.actorId, std::move(sheet));
  if (_ports.ui) _ports.ui->applyToState(e);
  notifyUI();
}

void GameWorldSimBridge::applySpellCast(const SpellCastEvent& e) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  // Online another player's trap is its replication's (below).
  if (ui && (!connected() || isLocalActor(e.actorId))) ui->applyFinalTrapCast(e);
  // The hero's own cast is answered alike in both modes: mana, the refusal,
  // the confirmed cooldown, the leap and the fields wait for this answer.
  if (isLocalActor(e.actorId)) {
    if (c) {
      c->setMana(std::clamp<int64_t>(e.mana, 0, std::max<int64_t>(0, c->maxMana())));
      if (e.maxMana > 0) c->setMaxMana(e.maxMana);
    }
    // A refused cast still corrects the mana above, but it touches neither the hit points nor the
    // cooldowns; the panel alone answers it.
    if (!e.accepted) {
      if (ui) ui->applyLocalCastRejected(e);
      return;
    }
    if (c) c->setHitPoints(std::clamp<int64_t>(e.hp, 0, std::max<int64_t>(0, c->maxHitPoints())));
    if (ui) ui->applyLocalCast(e);  // cooldowns, leaps, fields and buffs of the cast
    notifyUI();
    if (ui) ui->notifyActionBar();
    return;
  }
  if (connected()) return;  // the replication presents the other players' casts while online
  // For a spell whose cooldown starts after its effect, an event with buffActive false reports the
  // end of the effect, so it must not play the cast again. All other accepted casts of "vp-"
  // actors are shown.
  if (e.actorId.rfind("vp-", 0) == 0 && e.accepted &&
      !(SpellAccess::startsCooldownAfterEffectEnds(e.spellId) && !e.buffActive) && ui)
    ui->applyVirtualPlayerCastFx(e);
}

void GameWorldSimBridge::applySkillTree(const SkillTreeEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!isLocalActor(e.actorId)) {
    // Of another player's tree just the rebirths matter here; points and gold are the local hero's
    // own.
    if (_ports.creatures) _ports.creatures->setRemoteRebirths(e.actorId, e.rebirths);
    return;
  }
  if (c) {
    c->setRebirths(e.rebirths);
    SkillPointMap points;
    for (const auto& [id, n] : e.points) points.set(id, n);
    // Equal points are not set again, so an event that changes nothing here causes no work. The
    // second argument tells whether a node was just learned.
    if (!sameSkillPoints(c->skillPoints(), points)) c->setSkillPoints(points, !e.learnedNodeId.empty());
    if (e.goldAfter) c->setGold(*e.goldAfter);
  }
  if (_ports.ui) _ports.ui->applyToState(e);
  notifyUI();
}

// With equal sizes, finding each id of a in b with the same number proves the maps equal. contains
// is asked first, so an id missing from b counts as a difference whatever get would return for it.
bool GameWorldSimBridge::sameSkillPoints(const SkillPointMap& a, const SkillPointMap& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [id, n] : a)
    if (!b.contains(id) || b.get(id) != n) return false;
  return true;
}

void GameWorldSimBridge::applyHunterClassAssigned(const HunterClassAssignedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!isLocalActor(e.actorId) || !c) return;
  // The old class must be read before applyHunterClass replaces it, since the unlock panel, the
  // chat line and the spell celebration belong to the first class only.
  const std::optional<std::string> previous = c->hunterClassId();
  // An id that names no known class changes nothing on the character. A known one is applied in
  // the spelling that hunter_class::id returns.
  const std::optional<HunterClass> resolved = hunter_class::fromId(e.hunterClassId);
  if (resolved) {
    const std::string cls(hunter_class::id(*resolved));
    c->applyHunterClass(cls);
    if (e.hunterRankId) c->setHunterRankId(e.hunterRankId);
    if (!previous) {
      if (_ports.ui) _ports.ui->showClassUnlock(cls);
      chatLine(classUnlockChatLine(*resolved));
      c->celebrateNewSpellUnlocks(true);
    }
  }
  notifyUI();
}

// Handles the five quest kinds in one place. The kind selects the type each case casts to, so a
// case and its cast must always match. Events for other actors, or without a character, are
// dropped.
void GameWorldSimBridge::applyQuestEvent(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  switch (ev.kind()) {
    case QuestUnlockedEvent::kKind: {
      const auto& e = static_cast<const QuestUnlockedEvent&>(ev);
      if (!isLocalActor(e.actorId) || !c) return;
      RowsQuestEntry entry = RowsQuestEntry::of(c->questEntry(e.questId));
      // A quest with any progress is already known to the player, so a repeated unlock neither
      // resets it nor shows the banner again.
      if (entry.showsProgress()) return;
      entry.unlocked = true;
      c->setQuestEntry(e.questId, entry.toEntry());
      _world.setLocalQuestProgress(e.questId, entry.toEntry());
      banner(e.message, 6);
      notifyUI();
      return;
    }
    case QuestAcceptedEvent::kKind: {
      const auto& e = static_cast<const QuestAcceptedEvent&>(ev);
      if (!isLocalActor(e.actorId) || !c) return;
      if (e.taskStartedAt) c->recordZezavuTaskStart(*e.taskStartedAt);
      const RowsQuestEntry old = RowsQuestEntry::of(c->questEntry(e.questId));
      // The kills counted so far are carried over: an entry with 3 kills is still at 3 after it is
      // accepted. The completed flag is not carried.
      c->setQuestEntry(e.questId, old.withAcceptedProgress(old.kills).toEntry());
      notifyUI();
      return;
    }
    case QuestProgressEvent::kKind: {
      const auto& e = static_cast<const QuestProgressEvent&>(ev);
      if (!isLocalActor(e.actorId) || !c) return;
      const RowsQuestEntry old = RowsQuestEntry::of(c->questEntry(e.questId));
      // e.kills is the new total, not an increase, so the same event applied twice gives the same
      // entry.
      c->setQuestEntry(e.questId, old.withAcceptedProgress(e.kills).toEntry());
      if (e.kills >= e.count) banner("Quest objective complete!");
      notifyUI();
      return;
    }
    case QuestRewardEvent::kKind: {
      const auto& e = static_cast<const QuestRewardEvent&>(ev);
      if (!isLocalActor(e.actorId) || !c) return;
      // The reward comes first because it may change or remove the quest entry. The world model
      // then copies whatever the character holds afterwards, or forgets the quest.
      c->applyQuestReward(e);
      if (_ports.ui) _ports.ui->showQuestReward(e);
      if (auto entry = c->questEntry(e.questId)) _world.setLocalQuestProgress(e.questId, *entry);
      else _world.clearLocalQuestProgress(e.questId);
      return;
    }
    case QuestCancelledEvent::kKind: {
      const auto& e = static_cast<const QuestCancelledEvent&>(ev);
      if (!isLocalActor(e.actorId) || !c) return;
      const std::optional<QuestProgressEntry> had = c->questEntry(e.questId);
      std::optional<QuestProgressEntry> kept;
      // A quest that must be discovered keeps a bare unlocked marker when cancelled, so it stays
      // on offer, but its kills and acceptance are gone. Without a panel port that question cannot
      // be asked and the entry is removed.
      if (had && _ports.ui && _ports.ui->questRequiresUnlock(e.questId) && RowsQuestEntry::of(had).showsProgress()) {
        RowsQuestEntry marker;
        marker.unlocked = true;
        kept = marker.toEntry();
      }
      if (kept) {
        c->setQuestEntry(e.questId, *kept);
        _world.setLocalQuestProgress(e.questId, *kept);
      } else {
        c->removeQuestEntry(e.questId);
        _world.clearLocalQuestProgress(e.questId);
      }
      notifyUI();
      return;
    }
    default:
      return;
  }
}

void GameWorldSimBridge::applyStoryFlags(const StoryFlagsEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!isLocalActor(e.actorId)) return;
  StoryFlags flags = c ? c->storyFlags() : StoryFlags{};
  for (const auto& f : e.flags) {
    flags.setTrue(f);
    _world.setLocalStoryFlag(f, true);
  }
  // Clearing runs after setting, so a flag named in both lists ends up cleared, in the character
  // and in the world model alike.
  for (const auto& f : e.clearedFlags) {
    flags.remove(f);
    _world.setLocalStoryFlag(f, false);
  }
  if (c) {
    c->replaceStoryFlags(flags);
    // The bag size is derived from the flags, so it must be computed from the new set; a backpack
    // flag then takes effect with this event.
    c->inventory().capacity = items::BackpackUpgrade::sizeFor(flags);
  }
  if (!e.message.empty()) banner(e.message, 6);
  notifyUI();
}

void GameWorldSimBridge::applyItemEnhanced(const ItemEnhancedEvent& e) {
  if (e.goldAfter) setLocalGold(*e.goldAfter);
  const std::string name = ItemDisplay::nameForId(e.itemClassId);
  const bool highForge = e.gemKind == "high_forge";
  if (highForge) {
    // The forge panel receives the whole outcome as text. The other gems play an animation
    // instead, on success and on failure.
    if (_ports.ui)
      _ports.ui->reportHighForgeOutcome(e.success, highForgeText(name, e.success, e.enhanceLevelAfter), e.itemClassId,
                                        e.enhanceLevelAfter);
  } else if (_ports.ui) {
    _ports.ui->playEnhanceGem(e.gemKind, e.success);
  }
  if (e.success) {
    if (_ports.ui) _ports.ui->showUpgradeSuccess(e);
  } else if (e.gemKind == "soul") {
    // A soul gem may cost a level. From +7 to +7 the text says just that the blessing failed; from
    // +7 to +6 it adds "now +6". Failures of gem kinds not named in this chain show no banner.
    banner(e.enhanceLevelAfter == e.enhanceLevelBefore
               ? name + " blessing failed"
               : name + " blessing failed \u2014 now +" + std::to_string(e.enhanceLevelAfter));
  } else if (e.gemKind == "blessed") {
    banner(name + " bless failed \u2014 level kept");
  } else if (highForge) {
    banner(highForgeText(name, false, e.enhanceLevelAfter));
  }
  notifyUI();
}

void GameWorldSimBridge::applyItemShardApplied(const ItemShardAppliedEvent& e) {
  BridgeCharacter* c = _ports.character;
  // Gold is corrected first, on success and on failure, so the messages below are built on the new
  // balance.
  if (e.goldAfter) setLocalGold(*e.goldAfter);
  const std::string name = ItemDisplay::nameForId(e.itemClassId);
  if (e.success) {
    const std::string text = "Shard applied to " + name + " (" + std::to_string(e.goldSpent) + " gold)";
    banner(text);
    if (_ports.ui) _ports.ui->reportHighForgeOutcome(true, text, e.itemClassId, 0);
    notifyUI();
    return;
  }
  // This general text stays when the reason is missing or is neither of the two below.
  std::string text = "Shard could not be applied";
  const std::string reason = e.reason.value_or("");
  if (reason == "insufficient_gold") {
    // The amount held is taken from the event if it is there, otherwise from the character, and is
    // 0 when neither is available.
    const int64_t has = e.goldAfter ? *e.goldAfter : (c ? c->gold() : 0);
    text = ShardForgeUi::insufficientGoldMessage(has, e.goldSpent);
  } else if (reason == "price_changed") {
    text = ShardForgeUi::priceChangedMessage(e.goldSpent);
  }
  banner(text);
  if (_ports.ui) _ports.ui->reportHighForgeOutcome(false, text, 0, 0);
}

}  // namespace vorthune
