/*
 * Cross-checks the catalogue texts of a bundle and reports references that point at no row. verify
 * loads the listed files, then the zone files the floor rows name, and hands the texts to
 * problems, which parses them, fills a Known with the ids and names that exist, and only then
 * walks the rows that refer to them. The small readers at the top treat a missing key or a wrong
 * kind as nothing there. Bad JSON throws instead, and verify turns that, like any problems found,
 * into one ContentBundleError.
 */
#include "imports/content_bundle_check.h"

#include <boost/json.hpp>
#include <set>

namespace vorthune {
namespace {
namespace bj = boost::json;

constexpr const char* kFloors = "assets/import/dungeon_floors.json";
constexpr const char* kClasses = "assets/import/dungeon_classes.json";
constexpr const char* kCreatures = "assets/import/creatures.json";
constexpr const char* kItems = "assets/import/items.json";
constexpr const char* kArmor = "assets/import/armor_items.json";
constexpr const char* kQuests = "assets/import/quests.json";
constexpr const char* kLore = "assets/import/lore.json";
constexpr const char* kShops = "assets/import/shops.json";

// The result refers into doc or to a shared empty array, so doc must outlive it; anything that is
// not an object holding an array under key reads as no rows.
const bj::array& listOf(const bj::value& doc, const char* key) {
  static const bj::array empty;
  const bj::object* o = doc.if_object();
  const bj::value* v = o ? o->if_contains(key) : nullptr;
  return v && v->is_array() ? v->get_array() : empty;
}
// A fraction is cut toward zero, so 3.7 reads as 3; text such as "3" counts as no id.
std::optional<int64_t> intOf(const bj::value& row, const char* key) {
  const bj::object* o = row.if_object();
  const bj::value* v = o ? o->if_contains(key) : nullptr;
  if (!v || !v->is_number()) return std::nullopt;
  return v->is_double() ? static_cast<int64_t>(v->get_double()) : v->to_number<int64_t>();
}
std::string textOf(const bj::value& row, const char* key) {
  const bj::object* o = row.if_object();
  const bj::value* v = o ? o->if_contains(key) : nullptr;
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}
std::vector<int64_t> intsOf(const bj::value& row, const char* key) {
  std::vector<int64_t> out;
  const bj::object* o = row.if_object();
  const bj::value* v = o ? o->if_contains(key) : nullptr;
  if (v && v->is_array())
    for (const bj::value& e : v->get_array())
      if (e.is_number()) out.push_back(e.is_double() ? static_cast<int64_t>(e.get_double()) : e.to_number<int64_t>());
  return out;
}

// Creatures are kept twice since rows name them two ways: spawns, bosses and dungeon levels by id,
// quests and heartborn rows by class_name.
struct Known {
  std::set<int64_t> floors, creatures, items;
  std::set<std::string> classes, creatureNames;
};

// A catalogue file's document; one that does not read names its file.
bj::value parsedFile(const std::string& path, const std::string& text) {
  boost::system::error_code ec;
  bj::value v = bj::parse(text, ec);
  if (ec) throw std::runtime_error(path + " is not valid JSON: " + ec.message());
  return v;
}

}  // namespace

// Zone files are not listed, as their paths are known only once the floors are read; verify loads
// them in a second pass.
std::vector<std::string> ContentBundleCheck::paths() {
  return {kFloors, kClasses, kCreatures, kItems, kArmor, kQuests, kLore, kShops};
}

std::vector<std::string> ContentBundleCheck::problems(const std::map<std::string, std::string>& files) {
  std::map<std::string, bj::value> docs;
  for (const std::string& p : paths())
    if (auto it = files.find(p); it != files.end()) docs[p] = parsedFile(p, it->second);
  // A file that was not given reads as a null value, which listOf turns into no rows, so the loops
  // below need no test for it.
  const auto doc = [&](const char* p) -> const bj::value& {
    static const bj::value none;
    auto it = docs.find(p);
    return it == docs.end() ? none : it->second;
  };
  // The ids are gathered before any row is judged, because a stair may lead to a floor further
  // down the list.
  Known k;
  for (const auto& f : listOf(doc(kFloors), "floors"))
    if (auto id = intOf(f, "id")) k.floors.insert(*id);
  for (const auto& c : listOf(doc(kClasses), "classes")) k.classes.insert(textOf(c, "id"));
  for (const auto& c : listOf(doc(kCreatures), "creatures")) {
    if (auto id = intOf(c, "id")) k.creatures.insert(*id);
    k.creatureNames.insert(textOf(c, "class_name"));
  }
  for (const char* p : {kItems, kArmor})
    for (const auto& i : listOf(doc(p), "items"))
      if (auto id = intOf(i, "id")) k.items.insert(*id);

  std::vector<std::string> out;
  // Called with "quest q1", "item" and "7" it adds "quest q1 names item 7, which the bundle
  // lacks".
  const auto lacks = [&](const std::string& row, const std::string& what, const std::string& name) {
    out.push_back(row + " names " + what + " " + name + ", which the bundle lacks");
  };
  // A name is judged only against a catalogue the bundle holds.
  const bool haveFloors = docs.count(kFloors), haveClasses = docs.count(kClasses),
             haveCreatures = docs.count(kCreatures), haveItems = docs.count(kItems);
  const auto creature = [&](const std::string& row, int64_t id) {
    if (haveCreatures && !k.creatures.count(id)) lacks(row, "creature", std::to_string(id));
  };
  const auto item = [&](const std::string& row, int64_t id) {
    if (haveItems && !k.items.count(id)) lacks(row, "item", std::to_string(id));
  };

  for (const auto& f : listOf(doc(kFloors), "floors")) {
    const std::string row = "floor " + std::to_string(intOf(f, "id").value_or(0));
    for (const auto& s : listOf(f, "stairs")) {
      if (auto to = intOf(s, "toFloor"); haveFloors && to && !k.floors.count(*to))
        lacks(row + " stair", "floor", std::to_string(*to));
      if (std::string c = textOf(s, "opensInstance"); haveClasses && !c.empty() && !k.classes.count(c))
        lacks(row + " stair", "dungeon class", c);
    }
    // Worded as the world's own spawn check words it, which a co-op world
    // built from other files still runs.
    const std::string zones = textOf(f, "zones");
    // The floor's own list and the spawns of its zone file are judged together; a zone file
    // missing from files just adds none. Repeats are kept, so a missing creature spawned twice is
    // reported twice.
    std::vector<int64_t> spawned = intsOf(f, "creatures");
    if (auto z = files.find(zones); !zones.empty() && z != files.end()) {
      const bj::value zoneDoc = parsedFile(zones, z->second);
      for (const auto& s : listOf(zoneDoc, "spawns"))
        if (auto c = intOf(s, "creatureId")) spawned.push_back(*c);
    }
    for (int64_t c : spawned)
      if (haveCreatures && !k.creatures.count(c))
        out.push_back("Spawn zones of " + row + " (" + zones + ") name a missing creature: " + std::to_string(c));
  }
  for (const auto& c : listOf(doc(kClasses), "classes")) {
    const std::string row = "dungeon class " + textOf(c, "id");
    for (const auto& level : listOf(c, "levels"))
      for (int64_t id : intsOf(level, "creatureIds")) creature(row, id);
    if (auto boss = intOf(c, "bossCreatureId")) creature(row, *boss);
    for (const char* key : {"completionRewardPool", "completionGemPool"})
      for (int64_t id : intsOf(c, key)) item(row, id);
  }
  for (const auto& c : listOf(doc(kCreatures), "creatures")) {
    const std::string row = "creature " + textOf(c, "class_name");
    for (const auto& l : listOf(c, "loot"))
      if (auto id = intOf(l, "itemId")) item(row + " loot", *id);
  }
  for (const auto& q : listOf(doc(kQuests), "quests")) {
    const std::string row = "quest " + textOf(q, "id");
    for (int64_t id : intsOf(q, "rewardItemIds")) item(row, id);
    for (const auto& s : listOf(q, "rewardStacks"))
      if (auto id = intOf(s, "itemClassId")) item(row, *id);
    // as_object throws for a quest row that is not an object, where the readers above would see an
    // empty row.
    if (const bj::value* names = q.as_object().if_contains("targetClassNames"); names && names->is_array())
      for (const auto& n : names->get_array())
        if (n.is_string() && haveCreatures && !k.creatureNames.count(std::string(n.get_string())))
          lacks(row, "creature", std::string(n.get_string()));
  }
  for (const auto& h : listOf(doc(kLore), "heartborn")) {
    const std::string row = "Heartborn " + textOf(h, "classId");
    if (haveCreatures && !k.creatureNames.count(textOf(h, "classId"))) lacks(row, "creature", textOf(h, "classId"));
    if (auto id = intOf(h, "chartItemId")) item(row, *id);
  }
  // Vendors are an object keyed by shop id, not a list, so the key itself names the row in the
  // message.
  if (const bj::object* root = doc(kShops).if_object())
    if (const bj::value* vendors = root->if_contains("vendors"); vendors && vendors->is_object())
      for (const auto& [id, v] : vendors->get_object())
        for (const auto& o : listOf(v, "offers"))
          if (auto i = intOf(o, "itemId")) item("shop " + std::string(id), *i);
  return out;
}

// The coroutine keeps only a reference, so src must stay alive until the result ends. Load
// failures other than AssetNotFound reach the waiter as they are.
Async<void> ContentBundleCheck::verify(AssetSource& src) {
  std::map<std::string, std::string> files;
  for (const std::string& p : paths()) {
    try {
      files[p] = co_await src.loadString(p);
    } catch (const AssetNotFound&) {
      // A catalogue the bundle lacks is its loader's to report; nothing names into it here.
    }
  }
  boost::system::error_code ec;
  const auto floorsText = files.find(kFloors);
  // Malformed floors text is let through here: ec is not looked at and the failed parse gives a
  // null value, so no zone files are loaded. problems then parses the same text again and throws
  // with its path.
  const bj::value floors = floorsText == files.end() ? bj::value() : bj::parse(floorsText->second, ec);
  // A zone file already loaded is not read again when several floors share it.
  for (const auto& f : listOf(floors, "floors"))
    if (std::string z = textOf(f, "zones"); !z.empty() && !files.count(z)) {
      try {
        files[z] = co_await src.loadString(z);
      } catch (const AssetNotFound&) {
        // A floor without its zone file spawns nothing; the floor loader says so.
      }
    }
  std::vector<std::string> found;
  try {
    found = problems(files);
  } catch (const std::exception& e) {
    throw ContentBundleError(std::string("the catalogue files do not read: ") + e.what());
  }
  if (found.empty()) co_return;
  std::string why;
  for (const std::string& p : found) why += (why.empty() ? "" : "; ") + p;
  throw ContentBundleError("the content bundle is inconsistent: " + why);
}

}  // namespace vorthune
