/*
 * Builds, for each gear class, weight and gear group, a line of looks ordered from the default at
 * rank 0 to the rarest, and derives all skin rules from it. A rank's rarity depends on the line's
 * length, and a player's progress is the number of the line's keys held, not which ones. Boss
 * kills pick an unfinished line, roll against the chance of its next rank and add a key to the
 * player's set. Lines and resolved looks sit in one static cache, rebuilt when the balance table
 * or the skin order changes, so pointers to lines last only until the next rebuild.
 */
#include "sim/forge/forge_skins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {

namespace {

// Curated orders used when the order file names no line.
const std::map<std::string, std::vector<int64_t>>& defaultSkinOrders() {
  // Keys have the form lineKeyOf produces. The position in a list sets the rank and so the rarity:
  // the first id becomes the free default look, and inserting an id shifts the rarity of those
  // behind it. Ids that the built line does not hold are skipped.
  static const std::map<std::string, std::vector<int64_t>> t = {
      {"light:1", {9427, 9404, 9410}},
      {"light:3", {9406, 9414, 9412, 9411, 9407}},
      {"light:5", {9416, 9417, 9401, 9415}},
      {"light:6", {9402, 9418, 9419, 9420, 9403}},
      {"light:7", {9421, 9422, 9426, 9431, 11019}},
      {"light:8", {9437, 9441, 9445, 11039}},
      {"armor:1", {9455, 9454, 9463}},
      {"armor:3", {9473, 9457, 9461, 9467, 9472, 9456}},
      {"armor:4", {9476, 9474, 9477, 9475, 9458}},
      {"armor:5", {9480, 9481, 9478, 9482, 9479, 9459}},
      {"armor:6", {9487, 9488, 9483, 9485, 9484, 9486, 9460, 9462}},
      {"armor:7", {9494, 9495, 9490, 9489, 9492, 9493, 9491, 11020}},
      {"armor:8", {9522, 9513, 9507, 9496, 9497, 9499, 9498, 9501, 9500, 11040}},
      {"heavy:2", {9537, 9536, 9530}},
      {"heavy:3", {9527, 9539, 9538, 9528}},
      {"heavy:4", {9541, 9540, 9542, 9531}},
      {"heavy:5", {9546, 9543, 9544, 9545, 9532}},
      {"heavy:6", {9551, 9550, 9547, 9548, 9549, 9533, 9534}},
      {"heavy:7", {9554, 9553, 9556, 9552, 9557, 9555, 11021}},
      {"heavy:8", {9558, 9559, 9561, 9566, 9565, 9560, 11041}},
      {"helmet.light:3", {12004, 12003, 12005}},
      {"helmet.light:6", {12009, 12007, 12008}},
      {"helmet.armor:6", {12028, 12029, 12027}},
      {"helmet.armor:7", {12030, 12028}},
      {"helmet.heavy:3", {12044, 12045}},
      {"helmet.heavy:6", {12048, 12049}},
      {"trousers.light:3", {12104, 12103, 12105}},
      {"trousers.light:6", {12108, 12107, 12109}},
      {"trousers.armor:6", {12129, 12128}},
      {"trousers.heavy:3", {12145, 12144}},
      {"trousers.heavy:6", {12149, 12148}},
      {"boots.light:5", {12207, 12206}},
      {"boots.light:8", {12211, 12210}},
      {"boots.armor:6", {12228, 12229}},
  };
  return t;
}

// How many looks at the end of a default order stay last when further looks are merged in. For
// "light:5" it is 2, so 9401 and 9415 keep the top two ranks whatever is added before them.
int64_t skinTailOf(const std::string& key) {
  static const std::map<std::string, int64_t> t = {
      {"light:1", 1}, {"light:5", 2}, {"light:6", 1}, {"light:7", 1}, {"light:8", 1}};
  auto it = t.find(key);
  return it == t.end() ? 0 : it->second;
}

// The ornate looks the content team ranked; the rest score 0 and fall back
// on their ids, which keeps the order stable.
int64_t lookOrnateness(int64_t art) {
  static const std::unordered_map<int64_t, int64_t> t = {
      {9400, 13216}, {9401, 17225}, {9403, 23230}, {9413, 7210},  {9455, 9170},  {9499, 26216},
      {9500, 25218}, {11019, 19214}, {12001, 13172}, {12002, 7196}, {12229, 6216}, {13000, 19219},
      {13002, 9184}, {13171, 26160}};
  auto it = t.find(art);
  return it == t.end() ? 0 : it->second;
}

bool byLookOrnateness(int64_t a, int64_t b) {
  const int64_t oa = lookOrnateness(a), ob = lookOrnateness(b);
  return oa != ob ? oa < ob : a < b;
}

// Puts ordinary items before unused rows and pure looks, then sorts by gear group, then by the sum
// of damage, armour and both regenerations. The id breaks ties, so equal items do not swap places
// between builds.
bool byLookPower(int64_t a, int64_t b) {
  const ItemBalanceEntry* x = ItemBalanceData::entryFor(a);
  const ItemBalanceEntry* y = ItemBalanceData::entryFor(b);
  if (!x || !y) return a < b;
  const bool lx = x->unused || x->isLook, ly = y->unused || y->isLook;
  if (lx != ly) return !lx;
  if (x->group != y->group) return x->group < y->group;
  const int64_t px = x->damage + x->armor + x->regenHpPerTick + x->regenManaPerTick;
  const int64_t py = y->damage + y->armor + y->regenHpPerTick + y->regenManaPerTick;
  return px != py ? px < py : a < b;
}

bool splitsByWeight(std::string_view classKey) {
  return classKey == "helmet" || classKey == "trousers" || classKey == "boots";
}
bool isChestClass(std::string_view classKey) {
  return classKey == "light" || classKey == "armor" || classKey == "heavy";
}

// Gives "light:5" without a weight and "helmet.light:3" with one. The order tables, the cache
// index and lineFor all meet on this text, so a change of format must reach all of them.
std::string lineKeyOf(std::string_view classKey, std::optional<ArmorSubclass> w, int64_t g) {
  std::string k(classKey);
  if (w) k += "." + std::string(armorSubclassName(*w));
  return k + ":" + std::to_string(g);
}

// Merges a base order with the remaining looks. The base is the order file's line, else the
// default order, else the group's own arts without a forge group. Its first look stays at rank 0,
// its tail stays last, and the extras are slotted in between by ornateness. With no base left, the
// extras alone form the line.
std::vector<int64_t> orderSkinLine(const std::string& key, const std::vector<int64_t>& filled,
                               const std::vector<int64_t>& tierArts) {
  const ForgeSkinOrder& order = ForgeSkinOrder::current();
  const std::vector<int64_t>* curated = nullptr;
  bool fromDefault = false;
  if (auto it = order.lines.find(key); it != order.lines.end()) {
    curated = &it->second;
  } else if (auto d = defaultSkinOrders().find(key); d != defaultSkinOrders().end()) {
    curated = &d->second;
    fromDefault = true;
  }
  auto in = [](const std::vector<int64_t>& v, int64_t x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  std::vector<int64_t> base;
  int64_t tail = 0;
  if (curated) {
    for (int64_t id : *curated)
      if (in(filled, id) && !in(base, id)) base.push_back(id);
    // Only default orders have a tail. The clamp leaves at least the first look outside it, which
    // keeps the range for the middle below valid: three base looks allow a tail of 2 at most.
    if (fromDefault) tail = std::clamp<int64_t>(skinTailOf(key), 0, std::max<int64_t>(int64_t(base.size()) - 1, 0));
  } else {
    for (int64_t id : filled) {
      const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
      if (in(tierArts, id) && (!e || !e->forgeGroup)) base.push_back(id);
    }
  }
  std::vector<int64_t> extras;
  for (int64_t id : filled)
    if (!in(base, id)) extras.push_back(id);
  std::sort(extras.begin(), extras.end(), byLookOrnateness);
  if (base.empty()) return extras;
  std::vector<int64_t> middle(base.begin() + 1, base.end() - tail);
  // Each extra goes before the first middle look that scores higher, or at the end of the middle.
  // In a complete "armor:8" line an extra scoring 0 passes 9513, 9507, 9496 and 9497 and lands
  // before 9499, which scores 26216. Extras arrive sorted, so equal scores keep their id order.
  for (int64_t x : extras) {
    auto at =
        std::find_if(middle.begin(), middle.end(), [x](int64_t m) { return lookOrnateness(m) > lookOrnateness(x); });
    middle.insert(at, x);
  }
  std::vector<int64_t> out{base.front()};
  out.insert(out.end(), middle.begin(), middle.end());
  out.insert(out.end(), base.end() - tail, base.end());
  return out;
}

// The first four fields say what the cache was built from. The index holds positions in the
// vector, and ownedArt remembers answers by item class, stored look and skin, so it must be
// emptied whenever the lines are rebuilt.
struct LineCache {
  bool built = false;
  size_t rows = 0;
  uint64_t generation = 0;
  ForgeSkinOrder order;
  std::vector<ForgeSkinLine> lines;
  std::map<std::string, size_t> byKey;
  std::map<std::tuple<int64_t, int64_t, int64_t>, int64_t> ownedArt;
};

LineCache& skinLineCache() {
  static LineCache c;
  return c;
}

// Works in two passes, because a line's target length depends on the longest of its sibling lines,
// and that is known only after all of them are recorded. A class, weight and group without looks
// of its own gets no line, even if lower groups have some.
std::vector<ForgeSkinLine> buildSkinLines() {
  struct Recorded {
    ForgeSkinLine line;
    std::vector<int64_t> tierArts;
    std::string width;
  };
  std::vector<Recorded> recorded;
  std::map<std::string, size_t> widths;
  for (const ForgeCraftClass& c : ForgeCraftClass::all()) {
    const auto looks = ForgeCrafting::lookGroups(c);
    std::vector<std::optional<ArmorSubclass>> weights{std::nullopt};
    if (splitsByWeight(c.key)) weights = {ArmorSubclass::light, ArmorSubclass::armor, ArmorSubclass::heavy};
    for (const auto& w : weights) {
      for (int64_t g = 1; g <= 8; ++g) {
        std::vector<int64_t> arts;
        for (const auto& [art, group] : looks) {
          if (group != g) continue;
          if (w) {
            // A look without a weight of its own joins the light, armor and heavy lines alike.
            const auto own = ForgeCrafting::pieceSubclassOf(art);
            if (own && *own != *w) continue;
          }
          arts.push_back(art);
        }
        if (arts.empty()) continue;
        Recorded r;
        r.line.classKey = std::string(c.key);
        r.line.subclass = w;
        r.line.gearGroup = g;
        r.tierArts = arts;
        const std::string key = r.line.key();
        // Light, armor and heavy chests of a group share one width, as do the three weights of a
        // helmet, trousers or boots group. Other classes stand alone and are not filled up later.
        r.width = isChestClass(c.key) ? "chest:" + std::to_string(g)
                  : w         ? std::string(c.key) + ":" + std::to_string(g)
                              : key;
        size_t& width = widths[r.width];
        width = std::max(width, arts.size());
        recorded.push_back(std::move(r));
      }
    }
  }
  std::vector<ForgeSkinLine> out;
  out.reserve(recorded.size());
  for (Recorded& r : recorded) {
    const std::string key = r.line.key();
    std::vector<int64_t> filled = r.tierArts;
    const bool piece = splitsByWeight(r.line.classKey);
    if (isChestClass(r.line.classKey) || piece) {
      size_t target = widths[r.width];
      // Pieces aim for at least three looks: if the longest weight of a helmet group has two, all
      // three weights still aim for 3.
      if (piece) target = std::max<size_t>(target, 3);
      const ForgeCraftClass* c = ForgeCraftClass::byKey(r.line.classKey);
      const auto looks = ForgeCrafting::lookGroups(*c);
      // Borrows from the nearest lower group first and goes down only while the line is short. It
      // may stay short when the lower groups run out, and a group 1 line has nothing to borrow.
      for (int64_t n = r.line.gearGroup - 1; n >= 1 && filled.size() < target; --n) {
        std::vector<int64_t> lower;
        for (const auto& [art, group] : looks) {
          if (group != n) continue;
          if (r.line.subclass) {
            const auto own = ForgeCrafting::pieceSubclassOf(art);
            if (own && *own != *r.line.subclass) continue;
          }
          lower.push_back(art);
        }
        // Arguments are swapped to sort the most ornate first, so those are taken when only a few
        // places are free.
        std::sort(lower.begin(), lower.end(), [](int64_t a, int64_t b) { return byLookOrnateness(b, a); });
        for (int64_t art : lower) {
          if (filled.size() >= target) break;
          filled.push_back(art);
        }
      }
    }
    // Decides the order of lines without a curated list, whose base keeps this sequence: the
    // lowest-ranked look that qualifies becomes the default. Curated lines take their own order
    // instead.
    std::stable_sort(filled.begin(), filled.end(), byLookPower);
    r.line.arts = orderSkinLine(key, filled, r.tierArts);
    out.push_back(std::move(r.line));
  }
  return out;
}

LineCache& builtSkinLines() {
  LineCache& c = skinLineCache();
  const size_t rows = ItemBalanceData::byId().size();
  const uint64_t gen = ItemBalanceData::generation();
  // The order is compared by value, so replacing it with an equal one does not cause a rebuild.
  // Past this line, references and pointers handed out earlier no longer hold.
  if (c.built && c.rows == rows && c.generation == gen && c.order == ForgeSkinOrder::current()) return c;
  c.lines = buildSkinLines();
  c.byKey.clear();
  for (size_t i = 0; i < c.lines.size(); ++i) c.byKey[c.lines[i].key()] = i;
  c.ownedArt.clear();
  c.rows = rows;
  c.generation = gen;
  c.order = ForgeSkinOrder::current();
  c.built = true;
  return c;
}

// Indexed by rarity from common to legendary. Common is 0 because rank 0 needs no unlock.
constexpr std::array<double, 5> kSkinBaseChance = {0.0, 0.5, 0.3, 0.15, 0.06};

int64_t skinRound(double v) { return int64_t(std::llround(v)); }

}  // namespace

const std::map<std::string, std::vector<int64_t>>& ForgeSkins::defaultOrders() { return defaultSkinOrders(); }

std::string ForgeSkinLine::key() const { return lineKeyOf(classKey, subclass, gearGroup); }

int64_t ForgeSkinLine::rankOf(int64_t art) const {
  auto it = std::find(arts.begin(), arts.end(), art);
  return it == arts.end() ? -1 : int64_t(it - arts.begin());
}

// Passes the length less one, since the default look at rank 0 does not count towards the rarity
// split.
ForgeSkinRarity ForgeSkinLine::rarityAt(int64_t rank) const {
  return ForgeSkins::rarityFor(rank, int64_t(arts.size()) - 1);
}

const std::vector<ForgeSkinLine>& ForgeSkins::lines() { return builtSkinLines().lines; }

std::vector<const ForgeSkinLine*> ForgeSkins::linesOfGroup(int64_t gearGroup) {
  std::vector<const ForgeSkinLine*> out;
  for (const ForgeSkinLine& l : lines())
    if (l.gearGroup == gearGroup) out.push_back(&l);
  return out;
}

const ForgeSkinLine* ForgeSkins::lineByKey(const std::string& key) {
  LineCache& c = builtSkinLines();
  auto it = c.byKey.find(key);
  return it == c.byKey.end() ? nullptr : &c.lines[it->second];
}

const ForgeSkinLine* ForgeSkins::lineFor(int64_t itemClassId) {
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  if (!c) return nullptr;
  const int64_t g = GearTiers::groupOf(itemClassId);
  if (g < 1) return nullptr;
  std::optional<ArmorSubclass> w;
  // A piece without a known weight yields a key such as "helmet:3". Split classes have lines only
  // with a weight, so the lookup then returns null.
  if (splitsByWeight(c->key)) w = ForgeCrafting::pieceSubclassOf(itemClassId);
  return lineByKey(lineKeyOf(c->key, w, g));
}

// Only marks the cache stale. Lines already handed out stay in place until the next call that
// needs them rebuilds.
void ForgeSkins::resetCache() { skinLineCache().built = false; }

// Splits n ranks past the default into counts by rarity: one legendary below 8 ranks, else two,
// about half the rest uncommon, two thirds of what remains rare and the remainder epic. For n = 7
// this gives 3, 2, 1 and 1; for n = 8 it gives 3, 2, 1 and 2. The epic count is a remainder, so
// the sum is n. A single rank is rare.
std::array<int64_t, 5> ForgeSkins::rarityCounts(int64_t n) {
  std::array<int64_t, 5> out{};
  if (n <= 0) return out;
  if (n == 1) {
    out[2] = 1;
    return out;
  }
  const int64_t l = n < 8 ? 1 : 2;
  const int64_t u = skinRound(double(n - l) / 2.0);
  const int64_t r = skinRound(2.0 * double(n - l - u) / 3.0);
  out[1] = u;
  out[2] = r;
  out[3] = n - l - u - r;
  out[4] = l;
  return out;
}

// Walks the running totals until they reach the rank. With n = 7, ranks 1 to 3 are uncommon, 4 and
// 5 rare, 6 epic and 7 legendary. Rank 0 is common, and a rank beyond n comes out legendary.
ForgeSkinRarity ForgeSkins::rarityFor(int64_t rank, int64_t n) {
  if (rank < 1 || n < 1) return ForgeSkinRarity::common;
  if (n == 1) return ForgeSkinRarity::rare;
  const auto counts = rarityCounts(n);
  int64_t running = 0;
  for (size_t i = 1; i < 5; ++i) {
    running += counts[i];
    if (running >= rank) return ForgeSkinRarity(i);
  }
  return ForgeSkinRarity::legendary;
}

ForgeSkinRarity ForgeSkins::rarityOf(int64_t itemClassId, int64_t art) {
  const ForgeSkinLine* l = lineFor(itemClassId);
  if (!l) return ForgeSkinRarity::common;
  const int64_t rank = l->rankOf(art);
  return rank < 1 ? ForgeSkinRarity::common : l->rarityAt(rank);
}

// A key holds only group and art, not the class, so the first line of the group with the art past
// rank 0 decides. Lines where it is the default are passed over.
ForgeSkinRarity ForgeSkins::rarityOfKey(int64_t key) {
  const int64_t art = lookOfKey(key);
  for (const ForgeSkinLine* l : linesOfGroup(groupOfKey(key))) {
    const int64_t rank = l->rankOf(art);
    if (rank >= 1) return l->rarityAt(rank);
  }
  return ForgeSkinRarity::common;
}

// Starts at rank 1, as the default look is free. A key counts in each line of its group that
// contains the art.
int64_t ForgeSkins::unlockedIn(const ForgeSkinLine& line, const SkinKeys& keys) {
  int64_t n = 0;
  for (size_t r = 1; r < line.arts.size(); ++r)
    if (keys.contains(keyOf(line.gearGroup, line.arts[r]))) ++n;
  return n;
}

// Compares a count with the rank, so a reordered line keeps the player's progress. Holding the
// keys of ranks 1 and 4 makes a count of 2: ranks 1 and 2 are open, rank 4 is not.
bool ForgeSkins::isUnlocked(const SkinKeys& keys, const ForgeSkinLine& line, int64_t art) {
  const int64_t rank = line.rankOf(art);
  if (rank < 0) return false;
  return unlockedIn(line, keys) >= rank;
}

// Reads a key as group times 100000 plus art: 509416 is art 9416 in group 5. Groups outside 1 to 8
// and art 0 are dropped, and the set removes duplicates.
SkinKeys ForgeSkins::sanitize(const std::vector<int64_t>& saved) {
  SkinKeys out;
  for (int64_t k : saved) {
    const int64_t g = k / 100000;
    if (g >= 1 && g <= 8 && k % 100000 > 0) out.insert(k);
  }
  return out;
}

int64_t ForgeSkins::defaultLook(int64_t itemClassId) {
  const ForgeSkinLine* l = lineFor(itemClassId);
  return l && !l->arts.empty() ? l->arts.front() : 0;
}

// Finds the art to show for a crafted item whose stored look may no longer have the rarity it was
// made with. It keeps the stored look if the rarity still fits, then follows recorded moves, then
// takes the nearest rank of the wanted rarity. Whatever cannot be resolved falls back on the
// stored look.
int64_t ForgeSkins::ownedArt(int64_t itemClassId, const items::CraftedItemData& data) {
  const int64_t stored = data.look >= 1 ? data.look : itemClassId;
  LineCache& c = builtSkinLines();
  const auto cacheKey = std::make_tuple(itemClassId, stored, data.skin);
  if (auto it = c.ownedArt.find(cacheKey); it != c.ownedArt.end()) return it->second;
  const auto answer = [&]() -> int64_t {
    const ForgeSkinLine* line = lineFor(itemClassId);
    if (!line) return stored;
    int64_t d = line->rankOf(stored);
    // The stored art is not in the line itself, so the first art with the same look key stands in
    // for its rank.
    if (d < 0) {
      const ItemBalanceEntry* s = ItemBalanceData::entryFor(stored);
      if (s) {
        const std::string k = ForgeCrafting::lookKey(*s);
        for (size_t i = 0; i < line->arts.size() && d < 0; ++i)
          if (const ItemBalanceEntry* a = ItemBalanceData::entryFor(line->arts[i]);
              a && ForgeCrafting::lookKey(*a) == k)
            d = int64_t(i);
      }
    }
    if (d < 0) return stored;
    const auto wanted = ForgeSkinRarity(std::clamp<int64_t>(data.skin, 0, 4));
    if (wanted == line->rarityAt(d)) return stored;
    const ForgeSkinOrder& order = ForgeSkinOrder::current();
    const auto moved = order.moved.find(line->key());
    const int64_t from = line->arts[size_t(d)];
    if (moved != order.moved.end()) {
      // Moves can chain over several reorderings, so the walk continues until an art has the
      // wanted rarity today. The visited set ends it if the moves form a circle.
      std::set<int64_t> visited{from};
      int64_t current = from;
      for (;;) {
        auto art = moved->second.find(current);
        if (art == moved->second.end()) break;
        auto next = art->second.find(int64_t(wanted));
        if (next == art->second.end() || !visited.insert(next->second).second) break;
        current = next->second;
        const int64_t rank = line->rankOf(current);
        if (rank >= 0 && line->rarityAt(rank) == wanted) return current;
      }
    }
    // Only rank 0 is common, so a common item with another look keeps it, unless a move for rarity
    // 0 is recorded for that look; then it shows the current default.
    if (wanted == ForgeSkinRarity::common) {
      if (moved != order.moved.end()) {
        auto art = moved->second.find(from);
        if (art != moved->second.end() && art->second.contains(0)) return line->arts.front();
      }
      return stored;
    }
    int64_t best = -1;
    for (int64_t r = 0; r < int64_t(line->arts.size()); ++r) {
      if (line->rarityAt(r) != wanted) continue;
      if (best < 0 || std::abs(r - d) < std::abs(best - d)) best = r;
    }
    // A short line may lack the rarity altogether: with two ranks past the default there is one
    // uncommon and one legendary, so a rare item keeps its stored look.
    return best < 0 ? stored : line->arts[size_t(best)];
  }();
  c.ownedArt[cacheKey] = answer;
  return answer;
}

// Raises a recipe's base cost for a rarer skin; common pays the base unchanged. Only minerals and
// common materials are multiplied, rounded up: 5 at uncommon become ceil(6.25) = 7. Essences, and
// from rare upwards soul shards, come on top.
ForgeCost ForgeSkins::cost(const ForgeCost& base, int64_t gearGroup, ForgeSkinRarity rarity) {
  if (rarity == ForgeSkinRarity::common) return base;
  static constexpr std::array<double, 5> kMaterial = {1.0, 1.25, 1.5, 2.0, 2.5};
  static constexpr std::array<int64_t, 5> kEssence = {0, 1, 2, 3, 5};
  static constexpr std::array<int64_t, 5> kShards = {0, 0, 1, 2, 3};
  static constexpr std::array<double, 5> kGold = {1.0, 1.5, 2.0, 3.0, 4.0};
  const size_t r = size_t(rarity);
  const int64_t g = std::clamp<int64_t>(gearGroup, 1, 8);
  const int64_t band = (g + 1) / 2;
  ForgeCost out;
  for (const auto& [id, n] : base.materials) {
    const bool scaled = GearTiers::isMineral(id) || ForgeCrafting::isCommonMaterialId(id);
    out.materials.set(id, scaled ? int64_t(std::ceil(double(n) * kMaterial[r])) : n);
  }
  for (int64_t land = 0; land < 3; ++land) {
    // Two gear groups share a band: group 5 is band 3 and uses 10013, 10016 and 10019, while
    // groups 7 and 8 are band 4 and use 11003 to 11005. The amount is added to what the recipe
    // already asks for.
    const int64_t essence = band <= 3 ? 10010 + 3 * land + band : 11003 + land;
    const int64_t* had = out.materials.find(essence);
    out.materials.set(essence, (had ? *had : 0) + kEssence[r]);
  }
  const int64_t shards = GearTiers::topProgressionGroupOf(g) * kShards[r];
  // Shards are charged as a material here, so the separate shard field stays at 0.
  if (shards > 0) out.materials.set(ForgeCost::kSoulShardItemId, shards);
  out.soulShards = 0;
  out.gold = int64_t(std::ceil(double(base.gold) * kGold[r]));
  return out;
}

// The clamp matters for high multipliers: uncommon at 2.5 would be 1.25 and becomes certain, while
// legendary at 3 is 0.18.
double ForgeSkins::chanceFor(ForgeSkinRarity rarity, double multiplier) {
  return std::clamp(kSkinBaseChance[size_t(rarity)] * multiplier, 0.0, 1.0);
}

double ForgeSkins::medianBossHp(int64_t lootGroup) {
  // Read afresh: boss kills are rare and the creature table may be reloaded.
  std::vector<int64_t> hp;
  for (const auto& [id, row] : CreatureBalanceData::byId()) {
    if (row.role != CreatureProgressionRole::boss) continue;
    if (ForgeDrops::dropGroup(row.group) == lootGroup) hp.push_back(row.hp);
  }
  if (hp.empty()) return 0;
  std::sort(hp.begin(), hp.end());
  const size_t n = hp.size();
  return n % 2 ? double(hp[n / 2]) : (double(hp[n / 2 - 1]) + double(hp[n / 2])) / 2.0;
}

// Bonuses do not stack; the largest applies, so a named boss that was summoned gets 2.5, not 5. An
// empty row or one without a positive drop group gets 1.
double ForgeSkins::bossMultiplier(const CreatureBalanceEntry* row, bool summoned) {
  if (!row) return 1;
  const std::optional<int64_t> group = ForgeDrops::dropGroup(row->group);
  if (!group || *group <= 0) return 1;
  double r = (row->id == 1231 || row->id == 1465) ? 3.0 : 1.0;
  // Champions leave before the other bonuses and keep 1, or 3 for the two ids above.
  if (row->champion) return r;
  if (summoned || !row->riteGroups.empty()) r = std::max(r, 2.5);
  if (row->namedBoss) r = std::max(r, 2.0);
  const double median = medianBossHp(*group);
  // A median of 0 means no boss was found to compare with. With a median of 200, a boss needs 300
  // HP for this bonus.
  if (median > 0 && double(row->hp) >= 1.5 * median) r = std::max(r, 2.0);
  return r;
}

// The next rank is one more than the number of keys held. None is returned once that passes the
// last rank, which includes lines with only a default look.
std::optional<int64_t> ForgeSkins::nextLocked(const ForgeSkinLine& line, const SkinKeys& keys) {
  const int64_t n = unlockedIn(line, keys) + 1;
  if (n >= int64_t(line.arts.size())) return std::nullopt;
  return n;
}

// Maps the loot group to a gear group, with 11 and above giving 8, then picks evenly among
// unfinished lines and rolls once. The line is drawn before the chance, because the chance depends
// on its next rank; neither is drawn when no line is open.
std::optional<int64_t> ForgeSkins::rollUnlock(int64_t lootGroup, const NextDouble& nextDouble, const NextInt& nextInt,
                                              const SkinKeys& keys, double multiplier) {
  static constexpr std::array<int64_t, 12> kGearGroup = {0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8};
  if (lootGroup < 0) return std::nullopt;
  const int64_t t = kGearGroup[size_t(std::min<int64_t>(lootGroup, 11))];
  if (t == 0) return std::nullopt;
  std::vector<const ForgeSkinLine*> candidates;
  for (const ForgeSkinLine* l : linesOfGroup(t))
    if (nextLocked(*l, keys)) candidates.push_back(l);
  if (candidates.empty()) return std::nullopt;
  const int64_t pick = std::clamp<int64_t>(nextInt(int64_t(candidates.size())), 0, int64_t(candidates.size()) - 1);
  const ForgeSkinLine& line = *candidates[size_t(pick)];
  const int64_t n = *nextLocked(line, keys);
  const double chance = chanceFor(line.rarityAt(n), multiplier);
  if (!(nextDouble() < chance)) return std::nullopt;
  return keyOf(t, line.arts[size_t(n)]);
}

// The caller's key may be one already held, since rollUnlock goes by count. If only rank 2 is
// held, the count is 1 and rank 2 comes up again; adding rank 1 instead raises the count to 2.
// Without this the line could never advance.
void ForgeSkins::unlock(SkinKeys& keys, int64_t key) {
  if (keys.insert(key).second) return;
  // The key was held already (the line's order changed since): the lowest
  // missing rank of a line that names the art next is unlocked instead.
  const int64_t art = lookOfKey(key);
  for (const ForgeSkinLine* l : linesOfGroup(groupOfKey(key))) {
    const size_t next = size_t(unlockedIn(*l, keys) + 1);
    if (next >= l->arts.size() || l->arts[next] != art) continue;
    for (size_t r = 1; r < l->arts.size(); ++r)
      if (keys.insert(keyOf(l->gearGroup, l->arts[r])).second) break;
  }
}

std::string_view ForgeSkins::rarityLabel(ForgeSkinRarity r) {
  static constexpr std::array<std::string_view, 5> labels = {"Common", "Uncommon", "Rare", "Epic", "Legendary"};
  return labels[size_t(r)];
}

std::string ForgeSkins::unlockNotice(int64_t key) {
  const int64_t art = lookOfKey(key);
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(art);
  const std::string name = e && !e->name.empty() ? e->name : "Item " + std::to_string(art);
  return "Forge skin unlocked: " + name + " (" + std::string(rarityLabel(rarityOfKey(key))) + ", tier " +
         std::to_string(groupOfKey(key)) + ")";
}

// Rolls twice per kill. The first unlock enters the set before the second roll, so both may
// advance the same line by one rank each. The caller's set is changed in place, and each success
// gives its own event.
std::vector<ForgeSkinsEvent> ForgeSkinAuthority::rollBossKill(const std::string& actorId, SkinKeys& skins,
                                                              const CreatureBalanceEntry* boss,
                                                              const ForgeSkins::NextDouble& nextDouble,
                                                              const ForgeSkins::NextInt& nextInt, bool summoned) {
  std::vector<ForgeSkinsEvent> out;
  if (!boss) return out;
  const std::optional<int64_t> group = ForgeDrops::dropGroup(boss->group);
  if (!group || *group < 1) return out;
  const double m = ForgeSkins::bossMultiplier(boss, summoned);
  for (int roll = 0; roll < 2; ++roll) {
    const std::optional<int64_t> key = ForgeSkins::rollUnlock(*group, nextDouble, nextInt, skins, m);
    if (!key) continue;
    ForgeSkins::unlock(skins, *key);
    out.push_back(skinsEvent(actorId, skins, *key));
  }
  return out;
}

// Carries the whole set of keys as it stands at the call, not just the new one. An unlocked value
// below 1 leaves the notice empty.
ForgeSkinsEvent ForgeSkinAuthority::skinsEvent(const std::string& actorId, const SkinKeys& skins,
                                               int64_t unlocked) {
  ForgeSkinsEvent e;
  e.actorId = actorId;
  e.skins.assign(skins.begin(), skins.end());
  e.unlocked = unlocked;
  if (unlocked >= 1) e.notice = ForgeSkins::unlockNotice(unlocked);
  return e;
}

}  // namespace vorthune
