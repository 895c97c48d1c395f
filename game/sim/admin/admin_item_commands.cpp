// Admin item grants: a named or numbered item into the bag, and the forge
// kits.
#include "sim/admin/admin_command_detail.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/codec/wire_text.h"
#include "core/game_ids.h"
#include "sim/items/wand_infusion.h"
#include "imports/creature_balance.h"
#include "imports/floor_services.h"
#include "imports/item_balance.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/day_night_cycle.h"
#include "sim/items/bag_rules.h"
#include "sim/items/item_row.h"
#include "sim/items/retired_items.h"
#include "sim/lands.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::admin_command_detail {

using codec::trimWhiteSpace;

// --- Item grants --------------------------------------------------------------------

// Gold one coin of the class is worth (called for coin classes only).
int64_t coinWorth(int64_t classId) { return coinUnitGold(coinMetalOf(classId).value_or(CurrencyMetal::crystal)); }

bool isCoin(int64_t classId) { return isCoinItemClass(classId); }

// The grant events of `amount` units, or none when the bag cannot take them
// all. `planned` collects the piles of a multi-grant (the forge kit).
std::optional<SimEvents> planItemGrant(HeadlessDungeonState& world, HeadlessActor& admin, AdminCommandRules& rules,
                                       int64_t classId, int64_t amount, const std::optional<std::string>& element,
                                       std::vector<items::GroundLootSnapshot>* planned) {
  // Coins skip the bag check, so this branch always returns events. One event covers the whole
  // sum: 5 coins worth 100 gold each give count 1, gold 500 and currencyAmount 5.
  if (isCoin(classId)) {
    LootGrantedEvent e;
    e.actorId = admin.id;
    e.itemClassId = classId;
    e.count = 1;
    e.gold = amount * coinWorth(classId);
    e.currencyItemClassId = canonicalCurrencyClassId(classId);
    e.currencyAmount = amount;
    return SimEvents{makeEvent(std::move(e))};
  }
  // A class that stacks and is not unique becomes one pile of the whole amount; any other class
  // becomes that many piles of one. An amount of 3 is one pile of 3 or three piles of 1.
  const bool stacks = HeadlessDungeonState::isStackableItem(classId) && !rules.isUniqueClass(classId);
  const int64_t piles = stacks ? 1 : amount;
  const int64_t perPile = stacks ? amount : 1;
  // Works on a copy of the caller's piles, so a refusal part-way leaves `planned` as it was.
  std::vector<items::GroundLootSnapshot> pending = planned ? *planned : std::vector<items::GroundLootSnapshot>{};
  std::vector<items::GroundLootSnapshot> mine;
  for (int64_t i = 0; i < piles; ++i) {
    items::GroundLootSnapshot pile;
    pile.lootKey = "admin-item";
    pile.floorId = admin.floorId;
    pile.tileX = tileOf(admin.worldX);
    pile.tileY = tileOf(admin.worldY);
    pile.itemClassId = classId;
    pile.count = perPile;
    // Each pile is tested together with those accepted before it, because the bag itself does not
    // change while the grant is planned. The first pile without room refuses the whole amount.
    if (!world.canAcceptItem(admin.id, pile, pending)) return std::nullopt;
    pending.push_back(pile);
    mine.push_back(std::move(pile));
  }
  // Reached only when all piles fit, so the next item of a multi-grant is tested against these as
  // well.
  if (planned) planned->insert(planned->end(), mine.begin(), mine.end());
  SimEvents out;
  items::ItemActorRef ref{admin.name, admin.accountId, admin.inventory, admin.equipment, admin.storyFlags};
  for (size_t i = 0; i < mine.size(); ++i) {
    LootGrantedEvent e;
    e.actorId = admin.id;
    e.itemClassId = classId;
    e.count = mine[i].count;
    e.attackElement = rules.resolveElement(classId, element);
    // Only the first pile asks the planner for an instance id, which works from the admin's items
    // as they are now. Later piles take generated ids, as those items do not yet show the first
    // pile.
    e.itemInstanceId = i == 0 ? items::planLootGrantInstanceId(ref, &HeadlessDungeonState::isStackableItem, classId)
                              : items::ItemInstanceIds::generate();
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

SimEvents itemGrant(Context& c, HeadlessActor& admin) {
  auto request = AdminCommandAuthority::parseItemRequest(c.intent.text);
  if (!request) return reject(admin.id, "admin_item_usage");
  int64_t classId = request->classId;
  if (request->name) {
    const auto ids = AdminCommandAuthority::itemIdsNamed(*request->name);
    if (ids.empty()) return reject(admin.id, "admin_item_unknown_name");
    // A name shared by several items grants nothing. The IDs go back as an ordinary answer so that
    // the admin can repeat the command with one of them.
    if (ids.size() > 1) {
      std::string list;
      for (int64_t id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
      return {applied(admin, c.command,
                      "Several items are named \"" + *request->name + "\": IDs " + list + ". Use /item <ID>.")};
    }
    classId = ids.front();
  } else if (!ItemBalanceData::entryFor(classId) || items::RetiredItems::isRetired(classId)) {
    return reject(admin.id, "admin_item_unknown");
  }
  // An element may be asked for only where the class rolls one on creation; without this the
  // request would be refused for no class at all.
  if (request->element && !c.rules.rollsElementOnCreate(classId)) return reject(admin.id, "admin_item_not_wand");
  auto grant = planItemGrant(c.world, admin, c.rules, classId, request->amount, request->element, nullptr);
  if (!grant) return reject(admin.id, "admin_item_no_room");
  return std::move(*grant);
}

SimEvents forgeKit(Context& c, HeadlessActor& admin) {
  const auto groups = AdminCommandAuthority::forgeKitGroups(c.rules);
  // Points into `groups`, which must therefore outlive it. It stays null without exactly one
  // argument that matches a key once lowered, and that ends in the usage refusal.
  const std::vector<int64_t>* group = nullptr;
  if (c.args.size() == 1) {
    const std::string key = lower(c.args[0]);
    for (const auto& [k, ids] : groups) {
      if (k == key) group = &ids;
    }
  }
  if (!group) return reject(admin.id, "admin_forgekit_usage");
  // The dereference relies on gold taking the coin branch of planItemGrant, which returns events
  // whatever the bag holds.
  SimEvents out = *planItemGrant(c.world, admin, c.rules, coin_ids::kGold, 10000000, std::nullopt, nullptr);
  // Shared by all materials of the kit: each adds its piles here, so the second is tested against
  // a bag that already counts the first.
  std::vector<items::GroundLootSnapshot> planned;
  std::vector<std::string> noRoom;
  int64_t granted = 0;
  for (int64_t id : *group) {
    auto grant = planItemGrant(c.world, admin, c.rules, id, 1000, std::nullopt, &planned);
    // A material without room is listed by name, or by number when it has no name, and the rest of
    // the kit goes on. The kit is thus granted in part, while a single material is granted whole
    // or not at all.
    if (!grant) {
      const ItemBalanceEntry* entry = ItemBalanceData::entryFor(id);
      noRoom.push_back(entry && !entry->name.empty() ? entry->name : std::to_string(id));
      continue;
    }
    out.insert(out.end(), grant->begin(), grant->end());
    ++granted;
  }
  std::string answer = "Forge kit: 1000 each of " + std::to_string(granted) +
                       plural(granted, " material", " materials") + " and 10000000 gold.";
  if (!noRoom.empty()) answer += " No room for: " + joined(noRoom, 0, noRoom.size(), ", ") + ".";
  out.push_back(applied(admin, c.command, answer));
  return out;
}

}  // namespace vorthune::admin_command_detail
