// The hero from a world's snapshot of its actor: the server's sheet is the
// truth online, and the client's copy of it may be older.
#include <exception>
#include <string>
#include <vector>

#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/progression/hunter_class.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/story_activities.h"
#include "sim/spells/summon_capture_flag.h"

namespace vorthune {

namespace {

using sheet_codec_detail::present;

// A count of at least 0, else none: a mistyped key changes nothing.
std::optional<int64_t> count(const boost::json::object& a, const char* key) {
  try {
    const auto n = sheet_codec_detail::number(a, key);
    return n && *n >= 0 ? n : std::nullopt;
  } catch (const SheetTypeError&) {
    return std::nullopt;
  }
}

}  // namespace

void GameWorldSimBridge::hydrateLocalActor(const boost::json::object& a, bool firstOfConnection) {
  // The countdown of the dungeon the actor stands in; none (or a mistyped
  // value) hides a countdown the client still shows.
  {
    const auto* timer = present(a, "dungeonTimerRemainingSeconds");
    showDungeonTimer(timer && timer->is_number() ? timer->to_number<double>() : 0.0);
  }
  BridgeCharacter* c = _ports.character;
  if (!c) return;
  if (present(a, "experience") || present(a, "levelXp2")) {
    try {
      const int64_t total = LevelXpSave::read(a);
      if (total >= 0 && total != c->experience()) c->applyProgression(total, false);
    } catch (const std::exception&) {
      // A mistyped total leaves the hero's as it is.
    }
  }
  if (const auto* cls = present(a, "hunterClassId"); cls && cls->is_string())
    if (auto resolved = hunter_class::fromId(std::string(cls->get_string())))
      if (c->hunterClassId() != std::string(hunter_class::id(*resolved))) c->applyHunterClass(std::string(hunter_class::id(*resolved)));
  if (auto rebirths = count(a, "rebirths")) c->setRebirths(*rebirths);
  if (const auto* points = present(a, "skillPoints"); points && points->is_object()) {
    // Held to what the class and level allow, as any stored map is.
    const SkillPointMap hydrated = SkillTreeRules::sanitize(
        c->hunterClassId(), CharacterProgress::levelFromExperience(c->experience()), points, c->rebirths());
    if (!sameSkillPoints(c->skillPoints(), hydrated)) c->setSkillPoints(hydrated, false);
  }
  if (const auto* rank = present(a, "hunterRankId"); rank && rank->is_string())
    c->setHunterRankId(std::string(rank->get_string()));
  if (auto maxMana = count(a, "maxMana"); maxMana && *maxMana > 0 && !c->dead()) {
    c->setMaxMana(*maxMana);
    if (auto mana = count(a, "mana")) c->setMana(std::min(*mana, *maxMana));
  }
  if (auto summon = count(a, "capturedSummonCreatureId")) {
    // A creature the world holds for the hero was captured: the summon opens.
    c->setCapturedSummonCreatureId(*summon);
    StoryFlags flags = c->storyFlags();
    if (!flags.isTrue(kFirstCaptureStoryFlag)) {
      flags.setTrue(kFirstCaptureStoryFlag);
      c->replaceStoryFlags(flags);
    }
  }
  if (const auto* stones = present(a, "discoveredTeleportStoneIds"); stones && stones->is_array()) {
    std::vector<std::string> ids;
    for (const auto& s : stones->get_array())
      if (s.is_string()) ids.emplace_back(s.get_string());
    c->setDiscoveredTeleportStones(ids);
  }
  if (const auto* tasks = present(a, "zezavuTaskStartTimes")) {
    const std::vector<codec::WireTime> starts = ZezavuTaskLimit::parseStarts(tasks);
    c->replaceZezavuTaskStarts(starts);
    _world.replaceZezavuTaskStarts(actorIdForLocal(), starts);
  }
  if (firstOfConnection) {
    c->celebrateNewSpellUnlocks(false);
    if (auto gold = count(a, "gold")) c->setGold(*gold);
    if (auto coins = count(a, "vyreCoins")) c->setVyreCoins(*coins);
    const std::string me = actorIdForLocal();
    if (me != "local") {
      try {
        EquipmentChangedEvent e;
        e.actorId = me;
        if (const auto* bag = present(a, "inventory"); bag && bag->is_array())
          for (const HeadlessInventoryEntry& row : items::inventoryEntriesFromSheet(*bag))
            e.inventory.push_back(items::inventoryEntryToSnapshot(row));
        if (const auto* worn = present(a, "equipment"); worn && worn->is_object())
          e.equipment = items::equipmentEntriesFromSheet(worn);
        applyEvents({makeEvent(std::move(e))});
      } catch (const std::exception&) {
        // A bag the rows cannot read stays as the hero's copy has it.
      }
    }
  }
  notifyUI();
}

}  // namespace vorthune
