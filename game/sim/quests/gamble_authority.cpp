/*
 * Sells prize rolls at certain NPCs. A roll passes every refusal check, draws a tier, may lift it
 * through the pity counter, turns it into a prize, and only then takes gold, grants the item and
 * writes flags. The pity counter and the character's daily count live in its story flags; an
 * account-wide count replaces the daily one when the caller has it. Random draws happen in a fixed
 * order, so reordering them changes the results of a seeded generator.
 */
#include "sim/quests/gamble_authority.h"

#include <algorithm>
#include <map>

#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/character_build/forge_authority.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/equip_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The order in which tierFor stacks the shares from the top of the range; moving an entry changes
// which rolls give which tier.
constexpr GambleTier kTiersTopDown[] = {GambleTier::unique, GambleTier::passiveScroll, GambleTier::wingIngredient,
                                        GambleTier::soulShards, GambleTier::materials};

int64_t levelOf(const HeadlessActor& actor) {
  return std::max<int64_t>(1, CharacterProgress::levelFromExperience(actor.experience));
}

// The forge material tier of the band's top group (1..4).
int64_t materialTier(const GambleBand& band) {
  static constexpr int64_t kByGroup[] = {0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8};
  const int64_t top = band.topGroup();
  const int64_t v = top < 1 ? 0 : kByGroup[std::min<int64_t>(top, 11)];
  // Halves the group value, rounding up: a top group of 3 maps to 2 and tier 1, 6 maps to 4 and
  // tier 2, 7 maps to 5 and tier 3.
  return (std::clamp<int64_t>(v, 1, 8) + 1) / 2;
}

// Tiers 1 to 3 lie side by side for each land and tier 4 has its own row: land 1 gives 10005 at
// tier 2 and 11001 at tier 4.
int64_t materialId(int64_t land, int64_t tier) { return tier < 4 ? 10000 + 3 * land + tier : 11000 + land; }
int64_t essenceId(int64_t land, int64_t tier) { return tier < 4 ? 10010 + 3 * land + tier : 11003 + land; }
// Climbs 4, 6, 8 within each run of three groups and then starts over: a top group of 6 gives 8,
// and 7 gives 4 of the next tier.
int64_t materialCount(const GambleBand& band) {
  return 2 * ((std::clamp<int64_t>(band.topGroup(), 1, 9) - 1) % 3) + 4;
}

GamblePrize soulShardPrize(const GambleBand& band) {
  return {GambleTier::soulShards, GambleAuthority::kSoulShard, 2 * band.topGroup()};
}

bool fits(const HeadlessDungeonState& world, const std::string& actorId, int64_t classId, int64_t count) {
  InsertionOrderedMap<int64_t, int64_t> reward;
  reward.set(classId, count);
  return world.canFitRewardQuantities(actorId, reward);
}

// Every prize the band can give fits the bag, so no draw is spent on a roll
// the bag would refuse.
bool everyPrizeFits(const HeadlessDungeonState& world, const HeadlessActor& actor, const GambleBand& band,
                    const GambleUnknownRites& rites) {
  // Each prize is tested alone, since a roll grants just one. The lists must match what prizeFor
  // can return, so a new kind of prize needs a test here too.
  const int64_t tier = materialTier(band);
  for (int64_t land = 0; land < 3; ++land)
    if (!fits(world, actor.id, materialId(land, tier), materialCount(band)) ||
        !fits(world, actor.id, essenceId(land, tier), 1))
      return false;
  const GamblePrize shards = soulShardPrize(band);
  if (!fits(world, actor.id, shards.itemClassId, shards.count) || !fits(world, actor.id, band.wingItemId, 1))
    return false;
  for (int64_t id : GambleAuthority::uniquePool(band))
    if (!fits(world, actor.id, id, 1)) return false;
  if (rites)
    for (int64_t id : rites(actor, band))
      if (!fits(world, actor.id, id, 1)) return false;
  return true;
}

}  // namespace

std::string_view gambleTierName(GambleTier tier) {
  switch (tier) {
    case GambleTier::materials: return "materials";
    case GambleTier::soulShards: return "soulShards";
    case GambleTier::wingIngredient: return "wingIngredient";
    case GambleTier::passiveScroll: return "passiveScroll";
    case GambleTier::unique: return "unique";
  }
  return "materials";
}

std::string_view gambleTierLabel(GambleTier tier) {
  switch (tier) {
    case GambleTier::materials: return "forge materials";
    case GambleTier::soulShards: return "Soul Shards";
    case GambleTier::wingIngredient: return "a wing ingredient";
    case GambleTier::passiveScroll: return "a unique passive scroll";
    case GambleTier::unique: return "a unique item";
  }
  return "forge materials";
}

int64_t GambleBand::permyriad(GambleTier tier) const {
  switch (tier) {
    case GambleTier::unique: return 666;
    case GambleTier::passiveScroll: return 2000;
    // The lower bound of 1 keeps a zero divisor from dividing by zero.
    case GambleTier::wingIngredient: return GambleAuthority::kRange / std::max<int64_t>(wingDivisor, 1);
    case GambleTier::soulShards: return 3333;
    case GambleTier::materials:
      // Materials take what the other four leave, so the shares add up to kRange and tierFor
      // covers each roll.
      return GambleAuthority::kRange - 666 - 2000 - permyriad(GambleTier::wingIngredient) - 3333;
  }
  return 0;
}

const GambleSpec* GambleAuthority::specFor(const std::string& npcId) {
  static const std::map<std::string, GambleSpec, std::less<>> specs{
      {"grizzle_ashtooth", {25}},
      {"inpu_the_lesser", {150}},
      {"thorvald_half_hand", {200}},
      {"quartermaster_penhallow", {400}},
  };
  auto it = specs.find(npcId);
  return it == specs.end() ? nullptr : &it->second;
}

const std::vector<GambleBand>& GambleAuthority::bands() {
  static const std::vector<GambleBand> b{
      {0, 500000, {1, 2, 3}, 12376, 8},
      {1, 2000000, {4, 5, 6}, 12377, 13},
      {2, 15000000, {7}, 12378, 30},
  };
  return b;
}

// The last band whose minimum is met wins, so bands() must stay in rising order. 25 rebirths count
// as 2 tens, 9 or fewer as 0.
const GambleBand& GambleAuthority::bandFor(int64_t rebirths) {
  const int64_t tens = rebirths >= 10 ? rebirths / 10 : 0;
  const GambleBand* out = &bands().front();
  for (const GambleBand& b : bands())
    if (b.minRebirthTens <= tens) out = &b;
  return *out;
}

// Cuts the range from the top: the highest 666 rolls are unique, the 2000 below them passive
// scrolls, and so on down to materials.
GambleTier GambleAuthority::tierFor(int64_t roll, const GambleBand& band) {
  int64_t b = kRange;
  for (GambleTier t : kTiersTopDown) {
    b -= band.permyriad(t);
    if (roll >= b) return t;
  }
  return GambleTier::materials;
}

std::vector<int64_t> GambleAuthority::uniquePool(const GambleBand& band) {
  std::vector<int64_t> out;
  for (int64_t group : band.groups)
    for (int64_t id : ItemBalanceData::idsInGroup(group)) {
      const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
      if (e && e->unique) out.push_back(id);
    }
  return out;
}

// The prize can be of another tier than asked, so callers must read the tier in the result. A
// unique that cannot be given falls to a scroll, and a scroll with no candidates falls to soul
// shards, or to a unique when pity lifted the roll.
GamblePrize GambleAuthority::prizeFor(GambleTier tier, const GambleBand& band, const HeadlessActor& actor, Rng& random,
                                      const GambleUnknownRites& rites, bool fromUnique, bool pity) {
  // The list must not be empty, as there would be no index to draw; each caller tests that first.
  const auto pick = [&random](const std::vector<int64_t>& list) {
    return list[static_cast<size_t>(random.nextInt(static_cast<int64_t>(list.size())))];
  };
  switch (tier) {
    case GambleTier::materials: {
      const int64_t c = materialTier(band);
      const int64_t land = random.nextInt(3);
      // Three draws in four give the material, the fourth a single essence of the same land and
      // tier.
      if (random.nextInt(4) != 0) return {tier, materialId(land, c), materialCount(band)};
      return {tier, essenceId(land, c), 1};
    }
    case GambleTier::soulShards: return soulShardPrize(band);
    case GambleTier::wingIngredient: return {tier, band.wingItemId, 1};
    case GambleTier::passiveScroll: {
      const std::vector<int64_t> candidates = rites ? rites(actor, band) : std::vector<int64_t>{};
      if (!candidates.empty()) return {tier, pick(candidates), 1};
      const std::vector<int64_t> pool = uniquePool(band);
      // fromUnique says that the unique pool or level has already failed, so it is not tried
      // again.
      if (pity && !fromUnique && levelOf(actor) >= kUniqueLevel && !pool.empty())
        return {GambleTier::unique, pick(pool), 1};
      return soulShardPrize(band);
    }
    case GambleTier::unique: {
      const std::vector<int64_t> pool = uniquePool(band);
      if (!pool.empty() && levelOf(actor) >= kUniqueLevel) return {tier, pick(pool), 1};
      return prizeFor(GambleTier::passiveScroll, band, actor, random, rites, true, pity);
    }
  }
  return soulShardPrize(band);
}

int64_t GambleAuthority::dayOf(int64_t nowMs) {
  constexpr int64_t kDayMs = 86'400'000;
  // Rounds down for times before zero as well: -1 ms is day -1, where plain division would give
  // day 0.
  return nowMs >= 0 ? nowMs / kDayMs : (nowMs - kDayMs + 1) / kDayMs;
}

// Leaves out recipes the actor is already excluded from, so the list shrinks as they are learned
// and may end up empty.
std::vector<int64_t> GambleAuthority::rites(const HeadlessActor& actor, const GambleBand& band) {
  const Codex known = ForgeCraftingAuthority::excludedRecipes(actor);
  const std::vector<int64_t> all = ForgeCrafting::passiveRecipeIds();
  std::vector<int64_t> out;
  for (int64_t group : band.groups)
    for (int64_t id : all) {
      const ForgeRecipeDef* d = ForgeCrafting::recipeFor(id);
      if (d && d->group == group && !ForgeCrafting::knowsRecipe(known, id)) out.push_back(id);
    }
  return out;
}

// Counts an unbroken run from 1: flags 1, 2 and 3 give 3, and a flag 5 without a 4 is not seen.
int64_t GambleAuthority::rolledOn(const StoryFlags& flags, int64_t day) {
  int64_t n = 0;
  while (n < kDailyCap && flags.isTrue(flag(day, n + 1))) ++n;
  return n;
}

int64_t GambleAuthority::rollsBefore(const HeadlessActor& actor, int64_t day,
                                     std::optional<int64_t> accountGambleRolls) {
  // The account count already includes the roll being made, hence the minus one: a count of 4
  // means 3 earlier rolls.
  return accountGambleRolls ? *accountGambleRolls - 1 : rolledOn(actor.storyFlags, day);
}

std::optional<std::string> GambleAuthority::rejectionFor(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                                         const GambleSpec& spec, int64_t nowMs,
                                                         std::optional<int64_t> accountGambleRolls) {
  const GambleBand& band = bandFor(actor.rebirths);
  if (levelOf(actor) < spec.minLevel) return "level_required";
  if (actor.gold < band.cost) return "not_enough_gold";
  if (rollsBefore(actor, dayOf(nowMs), accountGambleRolls) > kDailyCap - 1) return "daily_cap";
  const std::vector<int64_t> pool = uniquePool(band);
  // A quick test with one unique; roll() tests the full set of prizes afterwards.
  if (!pool.empty() && !world.canFitRewardItem(actor.id, pool.front())) return "inventory_full";
  return std::nullopt;
}

// The 10 in the daily text is written out, so changing kDailyCap means editing it as well.
std::string GambleAuthority::rejectMessage(const std::string& code, const GambleSpec& spec, int64_t rebirths) {
  if (code == "level_required") return "Level " + std::to_string(spec.minLevel) + " required to roll here.";
  if (code == "not_enough_gold") return "A roll costs " + std::to_string(bandFor(rebirths).cost) + " gold.";
  if (code == "inventory_full") return "Free a bag slot first: a roll must fit.";
  if (code == "daily_cap") return "No more rolls today (10 a day for the whole account).";
  if (code == "account_unavailable") return "The account service is not answering: try again in a moment.";
  return "No roll.";
}

// Refusals and wins share one event type; a refusal is the one with a reason set.
SimEventPtr GambleAuthority::refused(const std::string& actorId, const std::string& npcId, const std::string& reason) {
  QuestMasterUtilityEvent e;
  e.actorId = actorId;
  e.npcId = npcId;
  e.kind = "gamble";
  e.reason = reason;
  return makeEvent(std::move(e));
}

SimEvents GambleAuthority::roll(HeadlessDungeonState& world, const std::string& actorId, const std::string& npcId,
                                std::optional<int64_t> accountGambleRolls, int64_t nowMs, Rng& random,
                                const GambleUnknownRites& rites) {
  const GambleSpec* spec = specFor(npcId);
  HeadlessActor* actor = world.actorState(actorId);
  if (!spec || !actor) return {};
  if (auto code = rejectionFor(world, *actor, *spec, nowMs, accountGambleRolls))
    return {refused(actorId, npcId, *code)};
  const GambleBand& band = bandFor(actor->rebirths);
  if (!everyPrizeFits(world, *actor, band, rites)) return {refused(actorId, npcId, "inventory_full")};
  // A missing counter, one of another type and a negative one all count as 0.
  const StoryFlagValue* stored = actor->storyFlags.find(GambleState::kPityUnique);
  int64_t pity = stored && std::holds_alternative<int64_t>(*stored) ? std::max<int64_t>(std::get<int64_t>(*stored), 0)
                                                                     : 0;

  const int64_t r = random.nextInt(kRange);
  // Drawn on every roll, though only a lifted one uses it, so the prize draws start at the same
  // point in the sequence either way.
  const int64_t d = random.nextInt(10);
  GambleTier tier = tierFor(r, band);
  // The current roll counts before the threshold is tested, so the roll that reaches
  // kPityThreshold is itself lifted.
  pity += 1;
  bool lifted = false;
  if (pity >= kPityThreshold &&
      (tier == GambleTier::materials || tier == GambleTier::soulShards || tier == GambleTier::wingIngredient)) {
    // Three values in ten give a unique, the other seven a scroll.
    tier = d < 3 ? GambleTier::unique : GambleTier::passiveScroll;
    lifted = true;
  }
  const GamblePrize prize = prizeFor(tier, band, *actor, random, rites, false, lifted);
  if (!fits(world, actorId, prize.itemClassId, prize.count)) return {refused(actorId, npcId, "inventory_full")};

  // No refusal follows this line, so gold is never taken for a roll that gives nothing.
  actor->gold -= band.cost;
  world.grantItemToActor(actorId, prize.itemClassId, prize.count);

  const int64_t day = dayOf(nowMs);
  // Must be read before the new flag is set, or the character's own count would include this roll.
  const int64_t before = rollsBefore(*actor, day, accountGambleRolls);
  const std::string newFlag = flag(day, rolledOn(actor->storyFlags, day) + 1);
  // The closing dot matters: without it, day 19 would also match the flags of day 190.
  const std::string today = "gamble." + std::to_string(day) + ".";
  // Old days are collected first because the same list is sent out as the cleared flags.
  std::vector<std::string> stale;
  for (const std::string& key : actor->storyFlags.keys())
    if (key.starts_with("gamble.") && !key.starts_with("gamble.pity.") && !key.starts_with(today))
      stale.push_back(key);
  actor->storyFlags.setTrue(newFlag);
  for (const std::string& key : stale) actor->storyFlags.remove(key);
  // Goes by the prize given, not the tier rolled: a unique that ended as soul shards keeps the
  // counter running.
  if (prize.tier == GambleTier::passiveScroll || prize.tier == GambleTier::unique) pity = 0;
  GambleState::write(actor->storyFlags, 0, pity);

  QuestMasterUtilityEvent win;
  win.actorId = actorId;
  win.npcId = npcId;
  win.kind = "gamble";
  // With a cap of 10, 3 earlier rolls leave 6, and 9 make this the last.
  win.lines = {"A win: " + std::string(gambleTierLabel(prize.tier)) + ". " +
               (before == kDailyCap - 1 ? std::string("That was your last roll today.")
                                        : std::to_string(kDailyCap - 1 - before) + " rolls left today.")};
  win.goldAfter = actor->gold;
  win.tier = std::string(gambleTierName(prize.tier));
  win.itemClassId = prize.itemClassId;
  win.itemCount = prize.count;
  win.pityMaterials = 0;
  win.pityUnique = pity;
  StoryFlagsEvent flags;
  flags.actorId = actorId;
  flags.flags = {newFlag};
  flags.clearedFlags = stale;
  return {makeEvent(std::move(win)), makeEvent(std::move(flags)),
          makeEvent(items::EquipAuthority::equipmentChangedEvent(
              actorId, items::ItemActorRef{actor->name, actor->accountId, actor->inventory, actor->equipment,
                                           actor->storyFlags}))};
}

// Zero is stored as an absent flag, which roll() reads back as 0.
void GambleState::write(StoryFlags& flags, int64_t materials, int64_t unique) {
  if (materials > 0) flags.set(kPityMaterials, materials);
  else flags.remove(kPityMaterials);
  if (unique > 0) flags.set(kPityUnique, unique);
  else flags.remove(kPityUnique);
}

}  // namespace vorthune
