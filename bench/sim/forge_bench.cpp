// The forge's per-message and per-step costs: planning a 12-row crucible
// offering over a catalogue of 105 rows, and the forgings' tick with 1,000
// players of whom 100 are forging.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "sim/character_build/forge_authority.h"
#include "sim/items/item_row.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

// 105 rows: 32 patterns, 48 weapon and armour templates, 6 runes, 19 others.
void loadForgeBenchCatalogue() {
  // Each benchmark below calls this, and the library may enter a benchmark function several times
  // while it settles the iteration count. The flag keeps the reset and the load to the first call.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  ItemCatalogLoad::reset();
  static const char* kClasses[] = {"sword", "sword2h", "axe", "axe2h", "club", "dagger", "wand", "distance",
                                   "light", "armor", "heavy", "helmet", "trousers", "boots", "ring", "necklace"};
  std::string rows;
  // Puts a comma before each row but the first, so the joined rows can be wrapped as one JSON
  // array at the end.
  auto add = [&rows](const std::string& r) { rows += (rows.empty() ? "" : ",") + r; };
  // Ids follow the order of the loops: patterns 20000 to 20031, weapons 20032 to 20055, armour
  // 20056 to 20079, runes 20080 to 20085, potions 20086 to 20104. The benchmarks below name 20000
  // and 20033 directly, so a new row belongs after the existing ones.
  int64_t id = 20000;
  for (int c = 0; c < 16; ++c)
    for (int g = 1; g <= 2; ++g)
      add(R"({"id": )" + std::to_string(id++) + R"(, "name": "Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": )" +
          std::to_string(g) + R"(, "class": ")" + kClasses[c] + R"("}})");
  // Only the first eight classes, sword to distance, are used as weapon families. Three groups
  // each give 24 rows, and 20033 is the sword of group 2.
  for (int c = 0; c < 8; ++c)
    for (int g = 1; g <= 3; ++g)
      add(R"({"id": )" + std::to_string(id++) + R"(, "name": "Blade", "kind": "weapon", "damage": 9, "weaponFamily": ")" +
          kClasses[c] + R"(", "group": )" + std::to_string(g) + "}");
  static const char* kPieces[] = {"helmet", "trousers", "boots", "armor"};
  for (int p = 0; p < 4; ++p)
    for (int g = 1; g <= 6; ++g)
      add(R"({"id": )" + std::to_string(id++) + R"(, "name": "Piece", "kind": ")" + kPieces[p] +
          R"(", "armor": 3, "armorSubclass": "light", "group": )" + std::to_string(g) + "}");
  for (const char* el : {"blood", "fire", "ice", "lightning", "earth", "death"})
    add(R"({"id": )" + std::to_string(id++) + R"(, "name": "Rune", "kind": "rune", "attackElement": ")" + el + R"("})");
  for (int i = 0; i < 19; ++i) add(R"({"id": )" + std::to_string(id++) + R"(, "name": "Potion", "kind": "healing"})");
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [)" + rows + "]}"));
}

// Each row gets an instance id of its own. The cook intents below read that id back through the
// optional, so a row without one could not be offered.
HeadlessInventoryEntry benchRow(int64_t classId, int64_t count) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = items::ItemInstanceIds::generate();
  return e;
}

void BM_CruciblePlanTwelveRows(benchmark::State& state) {
  loadForgeBenchCatalogue();
  // A mineral, the three land materials split over 11 stacks.
  std::vector<CrucibleRow> rows{{0, 10021, 7}};
  const int64_t mats[] = {10001, 10004, 10007};
  // The remainder deals the materials out in turn: 10004 and 10007 get four stacks each and 10001
  // gets three. At 3 a stack that makes 12, 12 and 9 units.
  for (int i = 1; i < 12; ++i) rows.push_back({i, mats[i % 3], 3});
  // Knows one pattern, 20000, which is the first row of the catalogue: the sword pattern of group
  // 1.
  const Codex codex{20000};
  // Both fit checks accept everything, so no bag is needed and their own cost stays out of the
  // measurement.
  const FitsAfter fits = [](const ForgeCost&) { return true; };
  const FitsMany many = [](const ForgeCost&, int64_t) { return true; };
  const ForgeCraftChoice choice{1, "sword", 20033, "Ember Edge", 0};
  for (auto _ : state) {
    // Gathering the materials from the rows is inside the loop, so it is timed together with the
    // plan.
    auto materials = ForgeCrucibleCraft::materialsOf(rows);
    ForgeCruciblePlan plan = ForgeCrucibleCraft::plan(choice, codex, fits, many, 100000, *materials, {});
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_CruciblePlanTwelveRows);

void BM_TickForgingsThousandActors(benchmark::State& state) {
  loadForgeBenchCatalogue();
  HeadlessDungeonState world;
  ForgeCraftingAuthority forge;
  for (int i = 0; i < 1000; ++i) {
    // All the players stand on one spot, x = 1416 and y = 1496, the middle of cell 88, 93 when a
    // cell is 16 units wide.
    HeadlessActor a("p" + std::to_string(i), 100, 88 * 16 + 8, 93 * 16 + 8);
    a.gold = 1000;
    a.forgeCodex = {20000};
    for (int64_t m : {10021, 10001, 10004, 10007}) a.inventory.push_back(benchRow(m, 7));
    world.addActor(std::move(a));
  }
  for (int i = 0; i < 100; ++i) {
    // Takes every tenth player, p0, p10 and so on up to p990, so the 100 who forge are spread
    // among the 900 who do not.
    const HeadlessActor& a = *world.actorState("p" + std::to_string(i * 10));
    HolyForgeCookIntent in;
    in.actorId = a.id;
    // The three lists run in parallel: position r in each describes the same bag row by its index,
    // its instance id and its count. Whole stacks are offered, so each player puts in four rows of
    // 7.
    for (size_t r = 0; r < a.inventory.size(); ++r) {
      in.inventoryIndices.push_back(int64_t(r));
      in.itemInstanceIds.push_back(*a.inventory[r].itemInstanceId);
      in.counts.push_back(a.inventory[r].count);
    }
    in.craft = ForgeCraftChoice{1, "sword", 20033, "Ember Edge", 0};
    forge.cook(in, world);
  }
  // A step far shorter than a forging: none finishes while measured.
  for (auto _ : state) benchmark::DoNotOptimize(forge.tickForgings(world, 1e-9));
}
BENCHMARK(BM_TickForgingsThousandActors);

// A 12-row holy-forge offering (one +12 armour and 11 gem rows) resolved
// against the bag and matched as a tempering; the price the client saw
// differs, so the bag stays as it is between rounds.
void BM_HolyForgeCookTwelveRows(benchmark::State& state) {
  loadForgeBenchCatalogue();
  // Adds three rows to the catalogue loaded just before. The order matters because that load
  // begins with a reset. This part is outside the once-only flag and runs on each entry.
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 8504, "name": "Gem A", "kind": "generic", "stackSize": 100},
    {"id": 8505, "name": "Gem B", "kind": "generic", "stackSize": 100},
    {"id": 21000, "name": "Plate", "kind": "armor", "armorSubclass": "heavy", "group": 5}]})"));
  HeadlessDungeonState world;
  HeadlessActor a("p", 100, 88 * 16 + 8, 93 * 16 + 8);
  a.gold = 10000000;
  a.inventory.push_back(benchRow(21000, 1));
  a.inventory[0].enhanceLevel = 12;
  // Odd rows hold 8504 and even rows 8505. The last row, i = 10, has 5 pieces and the others 1, so
  // the bag has 5 of the first gem and 10 of the second.
  for (int i = 0; i < 11; ++i) a.inventory.push_back(benchRow(i % 2 ? 8504 : 8505, i < 10 ? 1 : 5));
  world.addActor(std::move(a));
  const HeadlessActor& p = *world.actorState("p");
  HolyForgeCookIntent in;
  in.actorId = "p";
  // The offering is built once and replayed in every round, so its indices and instance ids must
  // go on naming the same bag rows.
  for (size_t r = 0; r < p.inventory.size(); ++r) {
    in.inventoryIndices.push_back(int64_t(r));
    in.itemInstanceIds.push_back(*p.inventory[r].itemInstanceId);
    in.counts.push_back(p.inventory[r].count);
  }
  in.expectedGoldCost = 1;
  ForgeCraftingAuthority forge;
  // Checks before timing that the rows really match a recipe. Without this, a change to the
  // catalogue or the gem counts could leave the loop timing a mere refusal.
  if (!HolyForgeCrucible::match(*HolyForgeCookResolution::resolveIngredients(in, p))) {
    state.SkipWithError("the offering forms no tempering");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(forge.cook(in, world));
}
BENCHMARK(BM_HolyForgeCookTwelveRows);

}  // namespace
