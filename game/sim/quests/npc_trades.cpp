/*
 * Defines what NPCs trade and carries the trades out against an actor's bag and story flags. Each
 * exchange desk is a compact table of offers that is expanded twice: into trades, and into a
 * dialogue graph whose answers name those trades by id. The catalogue joins the desks' trades with
 * the hand-written ones, once, on first use. Applying a trade looks it up there, runs its checks,
 * takes the cost, tests for room, and only then grants the reward and sets flags. Until the room
 * test has passed, the bag is the only thing changed, and it can be put back.
 */
#include "sim/quests/npc_trades.h"

#include <array>
#include <cmath>

#include "sim/character_build/outfit_wardrobe.h"
#include "sim/items/equip_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

namespace {

using Counts = InsertionOrderedMap<int64_t, int64_t>;

// The order of the list matters: the text placeholders read the first entry of a trade's cost and
// reward.
Counts countsOf(std::initializer_list<std::pair<int64_t, int64_t>> list) {
  Counts out;
  for (const auto& [id, n] : list) out.set(id, n);
  return out;
}

// The ids follow a layout that the land desks compute with: base 10000 for materials and 10010 for
// essences, then three tiers for each land in turn. So 10010 + 3 * 1 + 2 = 10015 is the second
// land's middle essence, Solar Essence. The map is static because desks keep a pointer to it.
const std::map<int64_t, std::string>& materialNames() {
  static const std::map<int64_t, std::string> names = {
      {10001, "Vyre Ore"},          {10002, "Cinder Ore"},          {10003, "Heartfire Ore"},
      {10004, "Gold Dust"},         {10005, "Sunstone"},            {10006, "Solar Diamond"},
      {10007, "Rimehide Scrap"},    {10008, "Rimehide"},            {10009, "Jotun Rimehide"},
      {10011, "Faint Vyre Essence"}, {10012, "Vyre Essence"},        {10013, "Blazing Vyre Essence"},
      {10014, "Faint Solar Essence"}, {10015, "Solar Essence"},      {10016, "Radiant Solar Essence"},
      {10017, "Faint Rime Essence"}, {10018, "Rime Essence"},        {10019, "Glacial Rime Essence"}};
  return names;
}

const std::map<int64_t, std::string>& runeNames() {
  static const std::map<int64_t, std::string> names = {{8601, "Fire Rune"},  {8602, "Ice Rune"},
                                                       {8603, "Earth Rune"}, {8604, "Blood Rune"},
                                                       {8605, "Death Rune"}, {8606, "Lightning Rune"}};
  return names;
}

const std::map<int64_t, std::string>& jewelNames() {
  static const std::map<int64_t, std::string> names = {{forge_gems::kSoulGem, "Soul Gem"},
                                                       {forge_gems::kBlessedGem, "Blessed Gem"}};
  return names;
}

const std::map<int64_t, std::string>& essenceNames() {
  static const std::map<int64_t, std::string> names = [] {
    std::map<int64_t, std::string> n;
    // Nine names are borrowed from the material table. `at` throws if one is missing, so removing
    // an id there breaks this table on its first use.
    for (int64_t id = 10011; id <= 10019; ++id) n[id] = materialNames().at(id);
    n[11003] = "Gravefire Essence";
    n[11004] = "Eclipsed Solar Essence";
    n[11005] = "Wraithrime Essence";
    return n;
  }();
  return names;
}

std::vector<ExchangeDesk> buildDesks() {
  std::vector<ExchangeDesk> desks;
  struct LandDesk {
    const char* id;
    const char* name;
  };
  // The order of the lands is part of the id arithmetic below: index 0 owns the first three ids
  // after each base, index 1 the next three, index 2 the last three. Reordering them would make
  // desks hand out another land's goods.
  constexpr std::array<LandDesk, 3> lands = {LandDesk{"material_factor_vyre_watch", "Vyre Watch"},
                                              LandDesk{"material_factor_waset", "Kemet"},
                                              LandDesk{"material_factor_kaldvik", "Niflheim"}};
  for (int64_t land = 0; land < 3; ++land) {
    ExchangeDesk d;
    d.npcId = lands[size_t(land)].id;
    d.rate = 3;
    d.itemNames = &materialNames();
    std::string others;
    for (int64_t o = 0; o < 3; ++o) {
      if (o == land) continue;
      others += (others.empty() ? "" : " or ") + std::string(lands[size_t(o)].name);
    }
    // The rate is written out in the summary here and for the other desks, so a changed `rate`
    // needs its text changed too.
    d.summary = "3 forge materials of " + others + " for 1 of the same tier from " + lands[size_t(land)].name;
    // Each land desk takes the other two lands' goods and gives its own of the same tier: 2 bases
    // * 3 tiers * 2 lands = 12 offers. At the Kemet desk (land 1), Vyre Ore 10000 + 0 + 1 = 10001
    // buys 10000 + 3 + 1 = 10004, Gold Dust.
    for (int64_t base : {10000, 10010})
      for (int64_t tier = 1; tier <= 3; ++tier)
        for (int64_t o = 0; o < 3; ++o)
          if (o != land) d.offers.push_back({base + 3 * o + tier, {base + 3 * land + tier}});
    desks.push_back(std::move(d));
  }
  for (const char* id :
       {"rune_trader_vyre_watch", "rune_trader_waset", "rune_trader_kaldvik", "rune_trader_hallowmere"}) {
    ExchangeDesk d;
    d.npcId = id;
    d.rate = 3;
    d.itemNames = &runeNames();
    d.summary = "3 runes of one element for 1 of another";
    // Each of the six runes can be given for any of the other five, which makes 30 trades per rune
    // desk. A rune is never offered for itself.
    for (int64_t give = 8601; give <= 8606; ++give) {
      ExchangeOffer offer{give, {}};
      for (int64_t get = 8601; get <= 8606; ++get)
        if (get != give) offer.getItemIds.push_back(get);
      d.offers.push_back(std::move(offer));
    }
    desks.push_back(std::move(d));
  }
  ExchangeDesk jewels;
  jewels.npcId = "jewel_broker_vyre_watch";
  jewels.rate = 2;
  jewels.itemNames = &jewelNames();
  jewels.summary = "2 Soul Gems for 1 Blessed Gem, or 2 Blessed Gems for 1 Soul Gem";
  // Both directions cost two for one, so going round loses: 4 Soul Gems become 2 Blessed Gems and
  // then 1 Soul Gem.
  jewels.offers = {{forge_gems::kBlessedGem, {forge_gems::kSoulGem}},
                   {forge_gems::kSoulGem, {forge_gems::kBlessedGem}}};
  desks.push_back(std::move(jewels));
  ExchangeDesk essences;
  essences.npcId = "essence_reckoner_underground";
  essences.rate = 2;
  essences.itemNames = &essenceNames();
  essences.summary = "2 essences of one kind for 1 of another kind of the same tier";
  // Each row is one tier, and offers stay within their row: 10012 can become 10015 or 10018, but
  // never an id of another row. An id added here also needs a name in the essence table, or the
  // player sees the plain fallback.
  const std::array<std::array<int64_t, 3>, 4> groups = {{{10011, 10014, 10017},
                                                         {10012, 10015, 10018},
                                                         {10013, 10016, 10019},
                                                         {11003, 11004, 11005}}};
  for (const auto& group : groups)
    for (int64_t give : group) {
      ExchangeOffer offer{give, {}};
      for (int64_t get : group)
        if (get != give) offer.getItemIds.push_back(get);
      essences.offers.push_back(std::move(offer));
    }
  desks.push_back(std::move(essences));
  return desks;
}

// Shared shape of the seasonal lantern trades, all paid in item 11450. A done flag makes a trade
// once only, and the required flags chain the carvings, so each later lantern needs the one before
// it. `carving` marks the trades that raise the outfit count.
NpcTrade lanternTrade(const char* id, int64_t candles, int64_t rewardId, int64_t rewardCount, const char* need,
                      const char* done, std::optional<std::string> doneFlag = std::nullopt,
                      std::vector<std::string> required = {}, bool carving = false) {
  NpcTrade t;
  t.id = id;
  t.npcId = "lamplighter_echo";
  t.cost = countsOf({{11450, candles}});
  t.reward = countsOf({{rewardId, rewardCount}});
  t.needText = need;
  t.doneText = done;
  t.season = "lantern_night";
  t.doneFlag = std::move(doneFlag);
  t.requiresFlags = std::move(required);
  if (carving) t.outfitStat = OutfitStat::lanternsCarved;
  return t;
}

// Four of one item for one of the next. These texts hold no placeholders, and the done text must
// stay that way for a gated trade, because it is then joined to the gate's note without
// substitution.
NpcTrade ipuwerTrade(const char* id, int64_t give, int64_t get, const char* need) {
  NpcTrade t;
  t.id = id;
  t.npcId = "ipuwer";
  t.cost = countsOf({{give, 4}});
  t.reward = countsOf({{get, 1}});
  t.needText = need;
  t.doneText = "Ipuwer weighs them, sighs, and makes the trade.";
  return t;
}

// Refusals and completed trades use the same event. A refusal passes only the message and leaves
// both flag lists empty.
SimEventPtr tradeNotice(const std::string& actorId, std::string message, std::vector<std::string> set = {},
                        std::vector<std::string> cleared = {}) {
  StoryFlagsEvent e;
  e.actorId = actorId;
  e.flags = std::move(set);
  e.clearedFlags = std::move(cleared);
  e.message = std::move(message);
  return makeEvent(std::move(e));
}

// An item may be split over several rows, so the whole bag is summed. A row with a negative count
// adds nothing.
int64_t held(const items::Bag& bag, int64_t classId) {
  int64_t n = 0;
  for (const HeadlessInventoryEntry& r : bag)
    if (r.itemClassId == classId) n = items::addCounts(n, std::max<int64_t>(r.count, 0));
  return n;
}

}  // namespace

bool NpcTrade::isAvailable() const { return SeasonalEvents::allows(season); }

std::string NpcTrade::textFor(const std::string& text, int64_t times) const {
  // Returns from inside the loop on purpose: it takes the first entry only, and 0 for an empty
  // map. A trade with two cost items would therefore show just the first amount.
  const auto firstTimes = [times](const InsertionOrderedMap<int64_t, int64_t>& m) {
    for (const auto& [id, n] : m) return times * n;
    return int64_t(0);
  };
  const int64_t costN = firstTimes(cost), rewardN = firstTimes(reward);
  std::string out;
  // One pass over the text, so inserted numbers are not scanned again. For a cost of 3 taken 4
  // times, "{cost} Vyre Ore" becomes "12 Vyre Ore". Any other brace is copied as it stands.
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 6, "{cost}") == 0) {
      out += std::to_string(costN);
      i += 6;
    } else if (text.compare(i, 8, "{reward}") == 0) {
      out += std::to_string(rewardN);
      i += 8;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The pointer leads into this desk's own list and lasts only as long as that list is unchanged;
// null means the desk does not take the item.
const ExchangeOffer* ExchangeDesk::offerFor(int64_t itemId) const {
  for (const ExchangeOffer& o : offers)
    if (o.giveItemId == itemId) return &o;
  return nullptr;
}

std::string ExchangeDesk::nameOf(int64_t itemId) const {
  if (itemNames)
    if (auto it = itemNames->find(itemId); it != itemNames->end()) return it->second;
  return "item " + std::to_string(itemId);
}

std::vector<NpcTrade> ExchangeDesk::trades() const {
  std::vector<NpcTrade> out;
  for (const ExchangeOffer& o : offers)
    for (int64_t get : o.getItemIds) {
      NpcTrade t;
      // The id joins desk, given item and received item, as in
      // "exchange.rune_trader_waset.8601.8602". The dialogue graph builds the same string by
      // itself, so both must change together.
      t.id = "exchange." + npcId + "." + std::to_string(o.giveItemId) + "." + std::to_string(get);
      t.npcId = npcId;
      t.cost = countsOf({{o.giveItemId, rate}});
      t.reward = countsOf({{get, 1}});
      // `{cost}` stays in the text because the number of times is known only when the trade is
      // applied.
      t.needText = "You need {cost} " + nameOf(o.giveItemId) + ".";
      t.doneText = "You trade {cost} " + nameOf(o.giveItemId) + " for {reward} " + nameOf(get) + ".";
      t.repeatable = true;
      out.push_back(std::move(t));
    }
  return out;
}

DialogueGraph ExchangeDesk::graph() const {
  DialogueGraph g;
  // The menu opens by an entry without conditions, which this graph model
  // reads only with the always-talk flag on.
  g.alwaysTalk = true;
  g.entries.push_back({"menu", {}});
  DialogueNode menu;
  menu.id = "menu";
  menu.text = summary;
  // Each menu choice leads to the node of the item to give, whose choices are the items to get.
  for (const ExchangeOffer& o : offers)
    menu.choices.push_back({nodeIdFor(o.giveItemId), nameOf(o.giveItemId), nodeIdFor(o.giveItemId),
                            DialogueAction::none, {}, {}});
  g.nodes.set(menu.id, menu);
  for (const ExchangeOffer& o : offers) {
    DialogueNode node;
    node.id = nodeIdFor(o.giveItemId);
    node.text = nameOf(o.giveItemId);
    for (int64_t get : o.getItemIds) {
      // Must match the id made in `trades()`. With a different string the lookup in the catalogue
      // finds nothing and the trade quietly does nothing.
      const std::string trade = "exchange." + npcId + "." + std::to_string(o.giveItemId) + "." + std::to_string(get);
      // The answer leads back to its own node: the player trades on.
      node.choices.push_back({choiceIdFor(get), nameOf(get), node.id, DialogueAction::none, {},
                              {DialogueEffect{DialogueEffectKind::trade, trade}}});
    }
    g.nodes.set(node.id, node);
  }
  return g;
}

const std::vector<ExchangeDesk>& NpcExchange::desks() {
  // Built once and kept for the rest of the program, so pointers handed out by `deskFor` stay
  // valid.
  static const std::vector<ExchangeDesk> desks = buildDesks();
  return desks;
}

const ExchangeDesk* NpcExchange::deskFor(const std::string& npcId) {
  for (const ExchangeDesk& d : desks())
    if (d.npcId == npcId) return &d;
  return nullptr;
}

std::vector<NpcTrade> NpcExchange::trades() {
  std::vector<NpcTrade> out;
  for (const ExchangeDesk& d : desks()) {
    // A desk's trades are built fresh as a local list, so moving them out leaves the desk itself
    // untouched.
    std::vector<NpcTrade> t = d.trades();
    out.insert(out.end(), std::make_move_iterator(t.begin()), std::make_move_iterator(t.end()));
  }
  return out;
}

const InsertionOrderedMap<std::string, NpcTrade>& NpcTradeCatalog::byId() {
  // Built on first use and constant afterwards, so pointers to its trades may be kept. Changes to
  // the desks reach players only through this table, because trades are looked up here.
  static const InsertionOrderedMap<std::string, NpcTrade> catalogue = [] {
    InsertionOrderedMap<std::string, NpcTrade> c;
    std::vector<NpcTrade> all = {
        lanternTrade("lantern_night.carve_grinning", 15, 11451, 1, "The echo needs 15 Wisp Candles for this lantern.",
                     "You carved a Grinning Hollow Lantern.", "event.lantern_night.carved.11451", {}, true),
        lanternTrade("lantern_night.carve_weeping", 30, 11452, 1, "The echo needs 30 Wisp Candles for this lantern.",
                     "You carved a Weeping Hollow Lantern.", "event.lantern_night.carved.11452",
                     {"event.lantern_night.carved.11451"}, true),
        lanternTrade("lantern_night.carve_hollow_king", 60, 11453, 1,
                     "The echo needs 60 Wisp Candles for this lantern.", "You carved the Hollow King's Lantern.",
                     "event.lantern_night.carved.11453", {"event.lantern_night.carved.11452"}, true),
        lanternTrade("lantern_night.health_potions", 5, 290, 10, "The echo needs 5 Wisp Candles.",
                     "The echo gives you 10 Greater Health Potions."),
        lanternTrade("lantern_night.mana_potions", 5, 291, 10, "The echo needs 5 Wisp Candles.",
                     "The echo gives you 10 Greater Mana Potions."),
        lanternTrade("lantern_night.life_ring", 10, 523, 1, "The echo needs 10 Wisp Candles.",
                     "The echo gives you a Life Ring."),
        ipuwerTrade("qm_exchange_jars_for_fang", 9763, 9764, "You need 4 Canopic Jars."),
        ipuwerTrade("qm_exchange_fangs_for_feather", 9764, 9765, "You need 4 Lioness Fangs."),
        ipuwerTrade("qm_exchange_fangs_for_djed", 9764, 9766, "You need 4 Lioness Fangs."),
        ipuwerTrade("qm_exchange_fangs_for_ankh", 9764, 9767, "You need 4 Lioness Fangs."),
    };
    for (NpcTrade& t : NpcExchange::trades()) all.push_back(std::move(t));
    for (NpcTrade& t : all) {
      const std::string id = t.id;  // the key outlives the moved trade
      c.set(id, std::move(t));
    }
    return c;
  }();
  return catalogue;
}

const NpcTrade* NpcTradeCatalog::trade(const std::string& id) { return byId().find(id); }

// Only trades with a done flag are listed, which lets the count in `apply` read that flag without
// testing it. At present these are the three lantern carvings.
std::vector<const NpcTrade*> NpcTradeCatalog::countingToward() {
  std::vector<const NpcTrade*> out;
  for (const auto& [id, t] : byId())
    if (t.outfitStat == OutfitStat::lanternsCarved && t.doneFlag) out.push_back(&t);
  return out;
}

// Refusals come in two kinds. An unknown actor or trade, the wrong NPC, a bad number of times, a
// missing required flag or a trade already done gives no event at all; an ended season, the gate,
// a short bag or a full one gives a notice with its reason.
std::vector<SimEventPtr> NpcTradeAuthority::apply(HeadlessDungeonState& world, const std::string& actorId,
                                                  const std::string& npcId, int64_t times,
                                                  const std::string& tradeId) {
  HeadlessActor* actor = world.actorState(actorId);
  const NpcTrade* trade = NpcTradeCatalog::trade(tradeId);
  if (!actor || !trade || trade->npcId != npcId) return {};
  // Checked before the multiplication below, so the scaled amounts are bounded by `kMaxTimes`.
  // More than one at a time needs a repeatable trade.
  if (times < 1 || times > kMaxTimes || (times > 1 && !trade->repeatable)) return {};
  Counts cost, reward;
  for (const auto& [id, n] : trade->cost) cost.set(id, n * times);
  for (const auto& [id, n] : trade->reward) reward.set(id, n * times);
  if (!trade->isAvailable()) return {tradeNotice(actorId, "This offer has ended for the season.")};
  // The quest master's weekly exchanges: its gate (range, rank) and limit.
  const std::optional<QuestMasterExchangeGate> gate =
      QuestMasterUtilityAuthority::exchangeGate(world, *actor, *trade, SeasonalEvents::now().epochMs());
  if (gate && gate->message) return {tradeNotice(actorId, *gate->message)};
  for (const std::string& f : trade->requiresFlags)
    if (!actor->storyFlags.isTrue(f)) return {};
  if (trade->doneFlag && actor->storyFlags.isTrue(*trade->doneFlag)) return {};
  // All costs are checked before any is taken, so a shortage in a later item cannot leave an
  // earlier one already paid.
  for (const auto& [id, n] : cost)
    if (held(actor->inventory, id) < n) return {tradeNotice(actorId, trade->textFor(trade->needText, times))};

  // A full copy of the bag, since taking the cost may erase rows as well as lower counts.
  const items::Bag before = actor->inventory;
  items::Bag& bag = actor->inventory;
  for (const auto& [id, n] : cost) {
    // Suppose 3 are owed and two rows hold 2 each: the last row gives 2 and is erased, the first
    // gives 1 and keeps 1. Walking backwards means an erase shifts only rows already visited.
    int64_t owed = n;
    // The last rows go first.
    for (size_t i = bag.size(); i-- > 0 && owed > 0;) {
      if (bag[i].itemClassId != id) continue;
      const int64_t take = std::min(bag[i].count, owed);
      bag[i].count -= take;
      owed -= take;
      if (bag[i].count < 1) bag.erase(bag.begin() + std::ptrdiff_t(i));
    }
  }
  // Room is tested after the cost has left the bag, so a row the payment empties can hold the
  // reward. In a full bag, paying with a row of exactly 3 runes frees that row for the new one.
  if (!world.canFitRewardQuantities(actorId, reward)) {
    // `bag` refers to the actor's inventory, so this assignment undoes the whole payment. No flag
    // has been set yet, so nothing else needs undoing.
    bag = before;
    return {tradeNotice(actorId, "Your bag is too full to take it.")};
  }
  for (const auto& [id, n] : reward) world.grantItemToActor(actorId, id, n);
  std::vector<std::string> set, cleared;
  if (trade->doneFlag) {
    actor->storyFlags.setTrue(*trade->doneFlag);
    set.push_back(*trade->doneFlag);
  }
  // The gate's flag marks this exchange as used, and the flags it calls stale are dropped. Only
  // those the actor really had are reported as cleared.
  if (gate) {
    actor->storyFlags.setTrue(gate->flag);
    set.push_back(gate->flag);
    for (const std::string& f : gate->staleFlags)
      if (actor->storyFlags.remove(f)) cleared.push_back(f);
  }
  // Must follow the setting of the done flag above, so that the lantern just carved is counted. It
  // passes the total, not an increase: after the second carving, 2.
  if (trade->outfitStat) {
    int64_t carved = 0;
    for (const NpcTrade* t : NpcTradeCatalog::countingToward())
      if (actor->storyFlags.isTrue(*t->doneFlag)) ++carved;
    OutfitAchievementAuthority::raise(world, actorId, *trade->outfitStat, carved);
  }
  std::string message = gate ? trade->doneText + " " + gate->note : trade->textFor(trade->doneText, times);
  std::vector<SimEventPtr> out{tradeNotice(actorId, std::move(message), std::move(set), std::move(cleared))};
  // Sent after the notice and built from the actor's inventory as it stands once the cost is gone
  // and the reward granted.
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
      actorId, items::ItemActorRef{actor->name, actor->accountId, actor->inventory, actor->equipment,
                                   actor->storyFlags})));
  return out;
}

}  // namespace vorthune
