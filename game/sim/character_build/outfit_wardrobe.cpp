/*
 * Keeps a character's sex and lifetime counters in a JSON progress object and decides from the sex
 * alone which looks it may wear. World events, monster kills and player strikes pass through
 * credit or raise, which let in only tracked actors, change the counter through
 * OutfitProgressRules and hand the earned ids to the world's outfit ledger. takeEvents later turns
 * what the ledger holds into progress events. A loaded character goes through prepareHydratedActor
 * first, because a progress without a sex owns no outfit; applySetAppearance makes up for that
 * step when the sex is still absent.
 */
#include "sim/character_build/outfit_wardrobe.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "imports/creature_balance.h"
#include "sim/character_build/build_authorities.h"
#include "sim/day_night_cycle.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_world.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// A missing key, a value that is not a string and any other spelling all read as no sex, and the
// match is case-sensitive, so "Male" gives none.
std::optional<CharacterSex> OutfitProgressRules::sexOf(const OutfitProgress& p) {
  const boost::json::value* v = p.object.object().if_contains("sex");
  if (!v || !v->is_string()) return std::nullopt;
  if (v->as_string() == "male") return CharacterSex::male;
  if (v->as_string() == "female") return CharacterSex::female;
  return std::nullopt;
}

// Works on a copy of the object and stores it back whole, so the counters and other keys beside
// the sex stay as they were.
void OutfitProgressRules::setSex(OutfitProgress& p, CharacterSex sex) {
  boost::json::object o = p.object.object();
  o["sex"] = sex == CharacterSex::female ? "female" : "male";
  p.object = OpaqueJsonObject(std::move(o));
}

// Reads a counter as a whole number in 0..2^50, whatever the JSON holds: 3.7 gives 3, -5 gives 0,
// 1e300 gives 2^50, and a string or a missing key gives 0.
int64_t OutfitProgressRules::stat(const OutfitProgress& p, const std::string& key) {
  const boost::json::value* stats = p.object.object().if_contains("stats");
  if (!stats || !stats->is_object()) return 0;
  const boost::json::value* v = stats->as_object().if_contains(key);
  if (!v || !v->is_number()) return 0;
  double d = v->to_number<double>();
  if (!std::isfinite(d)) return 0;
  // The clamp is done on the double before the cast, since casting a double outside the int64
  // range is undefined. 2^50 is exact as a double, so the cap itself loses nothing.
  return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(std::trunc(d), 0.0, double(kStatMax))), 0, kStatMax);
}

// Only ever raises. The value is clamped before the comparison, so a request above 2^50 on a
// counter already at the cap writes nothing, and a negative one becomes 0, which every counter
// already reaches.
std::vector<std::string> OutfitProgressRules::raiseTo(OutfitProgress& p, const std::string& key, int64_t value) {
  value = std::clamp<int64_t>(value, 0, kStatMax);
  if (stat(p, key) >= value) return {};
  boost::json::object o = p.object.object();
  // Indexing creates a null "stats" when there is none, and the next line turns that, or any other
  // value that is not an object, into an empty object. The reference points into the copy, so it
  // must not be used once the copy is moved.
  boost::json::value& stats = o["stats"];
  if (!stats.is_object()) stats = boost::json::object();
  stats.as_object()[key] = value;
  p.object = OpaqueJsonObject(std::move(o));
  // The achievement catalogue is empty: raising a counter earns nothing.
  return {};
}

// Builds a new object from what sexOf and stat can read instead of deleting from the old one, so
// an unknown key has no way through. Zero counters are left out, and so is "stats" when no counter
// remains.
OutfitProgress OutfitProgressRules::canonical(const OutfitProgress& p) {
  boost::json::object out;
  if (const auto sex = sexOf(p)) out["sex"] = *sex == CharacterSex::female ? "female" : "male";
  boost::json::object stats;
  for (std::string_view key : kOutfitStatKeys) {
    const int64_t v = stat(p, std::string(key));
    if (v > 0) stats[key] = v;
  }
  if (!stats.empty()) out["stats"] = std::move(stats);
  return OutfitProgress{OpaqueJsonObject(std::move(out))};
}

std::vector<std::string> OutfitProgressRules::add(OutfitProgress& p, OutfitStat s, int64_t amount) {
  if (amount <= 0) return {};
  const std::string key = outfitStatKey(s);
  const int64_t now = stat(p, key);
  // Compares with the room left instead of adding first, so a huge amount cannot overflow. With
  // the counter at 2^50 - 3, an amount of 5 is at least the 3 left and gives the cap, while an
  // amount of 2 gives 2^50 - 1.
  return raiseTo(p, key, amount >= kStatMax - now ? kStatMax : now + amount);
}

// The sets for the two sexes share no id, and without a sex the set is empty, which makes canWear
// refuse every look.
std::set<std::string> OutfitWardrobe::ownedOutfitIds(std::optional<CharacterSex> sex) {
  if (!sex) return {};
  if (*sex == CharacterSex::male)
    return {"blue_swordsman_outfit", "dragonsworn_outfit", "archmage_outfit", "hollow_grin_outfit"};
  return {"red_mage_outfit", "female_dragonsworn_outfit", "female_archmage_outfit", "female_hollow_grin_outfit"};
}

CharacterPieceAppearance OutfitWardrobe::starterAppearance(CharacterSex sex) {
  CharacterPieceAppearance look;
  look.bodyId = look.faceId = look.hairId = sex == CharacterSex::female ? "red_mage_outfit" : "blue_swordsman_outfit";
  return look;
}

// Any sprite other than 46 counts as male, so this always gives an answer, even for a look that
// belongs to neither set.
CharacterSex OutfitWardrobe::sexOfAppearance(const CharacterPieceAppearance& look) {
  return look.spriteId() == 46 ? CharacterSex::female : CharacterSex::male;
}

bool OutfitWardrobe::canWear(const OutfitProgress& p, const CharacterPieceAppearance& look) {
  // Every owned outfit is a full outfit, so a wearable look is one owned
  // outfit for body, face and hair.
  if (look.bodyId != look.faceId || look.bodyId != look.hairId) return false;
  // With body, face and hair known to be equal, looking up the body id covers all three.
  return ownedOutfitIds(OutfitProgressRules::sexOf(p)).count(look.bodyId) != 0;
}

std::optional<CharacterPieceAppearance> OutfitWardrobe::migrateLegacy(OutfitProgress& p,
                                                                      const CharacterPieceAppearance& look) {
  // The sex must be settled before canWear runs, or the empty set would get every look replaced. A
  // stored sex wins over the look: a male progress wearing "red_mage_outfit" stays male and is
  // moved to the "blue_swordsman_outfit" starter.
  if (!OutfitProgressRules::sexOf(p)) OutfitProgressRules::setSex(p, sexOfAppearance(look));
  if (canWear(p, look)) return std::nullopt;
  return starterAppearance(OutfitProgressRules::sexOf(p).value_or(CharacterSex::male)).withLookOf(look);
}

CharacterPieceAppearance requestedAppearance(const SetAppearanceIntent& intent,
                                             const CharacterPieceAppearance& current) {
  CharacterPieceAppearance look;
  look.bodyId = CharacterPieceCatalog::resolveId(intent.bodyId);
  look.faceId = CharacterPieceCatalog::resolveId(intent.faceId);
  look.hairId = CharacterPieceCatalog::resolveId(intent.hairId);
  // On a look that is not colourisable the requested colours are ignored and the defaults of a new
  // appearance stay; the current colours are not carried over.
  if (CharacterPieceCatalog::isColorizableAppearance(look.bodyId, look.faceId, look.hairId)) {
    look.hairColor = intent.hairColor;
    look.skinColor = intent.skinColor;
    look.decalColor = intent.decalColor;
    look.robeColor = intent.robeColor;
    look.eyeColor = intent.eyeColor;
    look.shoeColor = intent.shoeColor;
  }
  // An out-of-range style becomes 0, not the current one: asking for 16 gives 0, while asking for
  // nothing keeps the current style, itself put through the same range check.
  const auto style = [](int64_t s) { return s >= 0 && s <= 15 ? s : int64_t(0); };
  look.hairStyle = style(intent.hairStyle.value_or(current.hairStyle));
  look.faceStyle = style(intent.faceStyle.value_or(current.faceStyle));
  return look;
}

// Returns a reference to one predicate shared by the whole process, so assigning to it changes the
// night rule for every world until it is set again.
std::function<bool()>& OutfitAchievementAuthority::isDeepNight() {
  static std::function<bool()> predicate = [] { return DayNightCycle::nightFactor() >= 1; };
  return predicate;
}

bool OutfitAchievementAuthority::isTracked(const HeadlessDungeonState& world, const std::string& actorId) {
  return !actorId.empty() && world.actors.contains(actorId) && !world.virtualPlayerIds.contains(actorId);
}

void OutfitAchievementAuthority::credit(HeadlessDungeonState& world, const std::string& actorId, OutfitStat stat,
                                        int64_t amount) {
  // isTracked has confirmed that the actor is present, which is what allows the result of find to
  // be dereferenced without a check below.
  if (amount <= 0 || !isTracked(world, actorId)) return;
  HeadlessActor& a = *world.actors.find(actorId);
  world.outfitLedger.recordEarned(actorId, OutfitProgressRules::add(a.outfitProgress, stat, amount));
}

void OutfitAchievementAuthority::raise(HeadlessDungeonState& world, const std::string& actorId, OutfitStat stat,
                                       int64_t value) {
  if (!isTracked(world, actorId)) return;
  HeadlessActor& a = *world.actors.find(actorId);
  // Stops before the ledger is touched when the counter is already high enough, so repeating the
  // same value has no effect.
  if (OutfitProgressRules::stat(a.outfitProgress, stat) >= value) return;
  world.outfitLedger.recordEarned(actorId,
                                  OutfitProgressRules::raiseTo(a.outfitProgress, outfitStatKey(stat), value));
}

// Gives a counter only for quests on the task board. The giver is first mapped to its main giver
// when the quest port is set, so tasks of several givers can feed one counter; without the port
// the quest's own giver is compared.
std::optional<OutfitStat> OutfitAchievementAuthority::taskStatForQuest(const std::string& questId) {
  const QuestBalanceEntry* quest = QuestCatalog::questById(questId);
  if (!quest || quest->board != QuestBoard::task) return std::nullopt;
  const BuildQuests* quests = BuildQuestPort::current().quests;
  const std::string giver = quests ? quests->mainGiverOf(quest->giver) : quest->giver;
  if (giver == "zezavu") return OutfitStat::zezavuTasks;
  if (giver == "neferkhet") return OutfitStat::kemetTasks;
  if (giver == "sigrid") return OutfitStat::niflheimTasks;
  return std::nullopt;
}

void OutfitAchievementAuthority::observeEvents(HeadlessDungeonState& world, const SimEvents& events) {
  for (const SimEventPtr& e : events) {
    if (!e) continue;
    // Each cast below relies on the event's kind matching its concrete type, so a new case must
    // cast to the type that carries that kind.
    switch (e->kind()) {
      case SimEventKind::questReward: {
        const auto& r = static_cast<const QuestRewardEvent&>(*e);
        if (const auto stat = taskStatForQuest(r.questId)) credit(world, r.actorId, *stat, 1);
        break;
      }
      case SimEventKind::arenaVictory:
        credit(world, static_cast<const ArenaVictoryEvent&>(*e).actorId, OutfitStat::arenaWins, 1);
        break;
      case SimEventKind::spellCast: {
        const auto& c = static_cast<const SpellCastEvent&>(*e);
        if (c.accepted) credit(world, c.actorId, OutfitStat::spellsCast, 1);
        break;
      }
      case SimEventKind::teleportStoneDiscovered: {
        const std::string& id = static_cast<const TeleportStoneDiscoveredEvent&>(*e).actorId;
        if (const HeadlessActor* a = world.actors.find(id)) {
          // Raises to the number of stones discovered instead of adding 1, so seeing the same
          // discovery twice does not count it twice.
          raise(world, id, OutfitStat::teleportStones, static_cast<int64_t>(a->discoveredTeleportStoneIds.size()));
        }
        break;
      }
      default: break;
    }
  }
}

SimEvents OutfitAchievementAuthority::takeEvents(HeadlessDungeonState& world) {
  if (!world.outfitLedger.hasEarned()) return {};
  SimEvents out;
  for (auto [actorId, outfitIds] : world.outfitLedger.takeEarned()) {
    const HeadlessActor* a = world.actors.find(actorId);
    // An actor that has left the world gets no event. For the others the event carries the
    // progress as it is now, not as it was when the outfit was earned.
    if (!a) continue;
    OutfitProgressEvent e;
    e.actorId = actorId;
    e.progress = a->outfitProgress;
    e.newlyEarned = outfitIds;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

void OutfitAchievementAuthority::noteMonsterKill(HeadlessDungeonState& world, const std::string& actorId,
                                                 int64_t creatureId) {
  if (!isTracked(world, actorId)) return;
  credit(world, actorId, OutfitStat::monsterKills, 1);
  // The night counter comes on top of the general one: a "Broodmother" killed in deep night adds 1
  // to monsterKills, nightKills and broodmotherKills. The predicate can be replaced by an empty
  // function, which would throw if called, so it is tested first.
  if (const auto& night = isDeepNight(); night && night()) credit(world, actorId, OutfitStat::nightKills, 1);
  if (creatureId < 1) return;
  const std::optional<std::string> className = CreatureBalanceData::classNameFor(creatureId);
  if (!className) return;
  if (*className == "Broodmother") credit(world, actorId, OutfitStat::broodmotherKills, 1);
  if (*className == "vyre_vyreheart") credit(world, actorId, OutfitStat::vyreheartKills, 1);
  if (*className == "hallow_hollowheart") credit(world, actorId, OutfitStat::hollowheartKills, 1);
}

void OutfitAchievementAuthority::notePlayerStrike(HeadlessDungeonState& world, const std::string& attackerId,
                                                  bool killed, const std::string& victimId) {
  // Two distinct present real players, neither in an arena match, the
  // victim awake.
  if (!world.isOpenWorldPlayerPair(attackerId, victimId)) return;
  if (world.asleepInAutoHunt(victimId)) return;
  if (const BuildQuests* quests = BuildQuestPort::current().quests;
      quests && (quests->inArenaMatch(world, attackerId) || quests->inArenaMatch(world, victimId))) {
    return;
  }
  // Strikes that do not kill are passed on too. The ledger gets the world time of each and its
  // answer alone decides whether a swift kill is credited.
  if (world.outfitLedger.noteStrike(attackerId, victimId, world.worldSeconds, killed)) {
    credit(world, attackerId, OutfitStat::swiftPlayerKills, 1);
  }
}

std::optional<CharacterPieceAppearance> OutfitAchievementAuthority::prepareHydratedActor(HeadlessActor& actor) {
  // Cleans the progress before anything reads or raises it, so the migration and the stone count
  // below start from the stored form. A stored stone count above the number discovered is kept,
  // since raiseTo never lowers.
  actor.outfitProgress = OutfitProgressRules::canonical(actor.outfitProgress);
  std::optional<CharacterPieceAppearance> replacement =
      OutfitWardrobe::migrateLegacy(actor.outfitProgress, actor.appearance);
  if (replacement) actor.appearance = *replacement;
  OutfitProgressRules::raiseTo(actor.outfitProgress, "teleportStones",
                               static_cast<int64_t>(actor.discoveredTeleportStoneIds.size()));
  return replacement;
}

SimEvents OutfitAchievementAuthority::applySetAppearance(HeadlessDungeonState& world,
                                                         const SetAppearanceIntent& intent) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  // Must come before the request is resolved: it may replace the actor's look, and styles the
  // request leaves out are then taken from the replacement.
  if (!OutfitProgressRules::sexOf(a->outfitProgress)) prepareHydratedActor(*a);
  const CharacterPieceAppearance look = requestedAppearance(intent, a->appearance);
  // Bots skip the wardrobe check and may wear any look that resolves. For others a refusal changes
  // nothing, and the event below still reports the look they hold.
  if (world.virtualPlayerIds.contains(a->id) || OutfitWardrobe::canWear(a->outfitProgress, look)) {
    a->appearance = look;
  }
  AppearanceUpdatedEvent e;
  e.actorId = a->id;
  e.appearance = a->appearance;
  return {makeEvent(std::move(e))};
}

}  // namespace vorthune
