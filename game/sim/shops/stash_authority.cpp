/*
 * Applies one stash request to copies of the character's bag and the account's stash, and hands
 * the outcome back as a candidate. applyIntent builds a Run, which holds the copied bag and a Grid
 * over the stored JSON, checks reach and the stash's number fields, then passes the intent to its
 * handler. A handler ends in reject(), which returns the originals and drops its half-done
 * changes, or in done(), which writes the grid into a new snapshot. Stored rows are parsed on
 * demand, so Slot::read() has to come before `row` is looked at. placeInStash works without a Run
 * and replaces the snapshot it is given.
 */
#include "sim/shops/stash_authority.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <initializer_list>

#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/item_row.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/protocol/intents.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

// Named, not anonymous: the file shares a unity batch with others.
namespace stash_rules {

using Entry = HeadlessInventoryEntry;
using Bag = items::Bag;
using items::StackTest;
namespace bj = boost::json;

// The stack test that the handlers pass to the merge and placement helpers; findStackTarget takes
// its caller's test instead.
bool stashStacks(int64_t classId) { return items::headlessStackableItem(classId); }

// A slot the rules can read. A stored row that no longer reads is kept as
// it is and counts as taken, so that no operation writes over it. A stored
// row is read on first use (`read`); its class is known before, so that a
// search for a stack reads only the rows of the class it looks for.
struct Slot {
  // Stays empty while `stored` is set, whatever the slot holds, so test it only after read().
  std::optional<Entry> row;
  const bj::value* stored = nullptr;  // the stored row, until read
  // Set only when the stored class is an int64; a row with any other class is read while the grid
  // is built.
  int64_t storedClassId = 0;
  // A row was stored here but did not parse: `row` is empty, yet the slot is not free.
  bool unreadable = false;
  // write() replaces only dirty slots; the others keep their stored JSON as it was.
  bool dirty = false;
  // An unread row counts as taken, so a search for a free slot needs no parsing.
  bool empty() const { return !row && !unreadable && !stored; }
  // Gives 0 for an empty slot and for one that failed to read. Before the read, a row that will
  // fail still reports its stored class, so a matching class does not prove that `row` will be
  // there.
  int64_t classId() const { return stored ? storedClassId : row ? row->itemClassId : 0; }
  // Parses at most once, since `stored` is null afterwards. Reading does not set `dirty`: a row
  // that was only looked at is not rewritten.
  Slot& read() {
    if (!stored) return *this;
    try {
      row = Entry::fromWire(stored);
    } catch (const std::exception&) {
      row.reset();
    }
    unreadable = !row;
    stored = nullptr;
    return *this;
  }
};

struct Tab {
  int64_t tabId = 0;
  int64_t width = 10, height = 10;
  std::vector<Slot> slots;
  std::optional<size_t> stored;  // its place in the stored tab list; none: new
  // Rows stored beyond width * height stay in `slots` but are outside every search. A 10 by 5 tab
  // with 60 stored rows has size() 50, and the last ten travel on unseen.
  int64_t size() const { return std::min<int64_t>(width * height, static_cast<int64_t>(slots.size())); }
  // Enough to index `slots`, because the constructor pads short lists to width * height and addTab
  // makes 100 slots for its 10 by 10 tab.
  bool inRange(int64_t slot) const { return slot >= 0 && slot < width * height; }
};

// The stash as the rules change it; written back into a copy of the stored
// object, so that keys the rules do not know travel on untouched. The stored
// snapshot must outlive the grid: it is read, not copied, until the write.
class Grid {
 public:
  // Takes the numbers at once and leaves the rows as pointers into the snapshot. Parts of the
  // wrong shape are passed over, not thrown on.
  explicit Grid(const AccountStashSnapshot& s) : _source(&s.object.object()) {
    malformed = !numbersOnly(*_source, {"version", "gold", "vyreCoins"});
    // Negative stored gold counts as 0, and write() then stores the corrected figure.
    gold = std::max<int64_t>(0, StashAuthority::numberOf(*_source, "gold", 0));
    version = StashAuthority::numberOf(*_source, "version", 1);
    const bj::value* tabs = _source->if_contains("tabs");
    // Without a tab list the grid has no tabs, so every tab lookup fails and the handlers answer
    // invalidTab.
    if (!tabs || !tabs->is_array()) return;
    const bj::array& list = tabs->as_array();
    for (size_t i = 0; i < list.size(); ++i) {
      const bj::object* o = list[i].if_object();
      // The skipped element still counts in `i`, so `stored` of the later tabs keeps pointing at
      // the right place in the list.
      if (!o) continue;
      Tab t;
      malformed = malformed || !numbersOnly(*o, {"tabId", "width", "height"});
      t.tabId = StashAuthority::numberOf(*o, "tabId", 0);
      // Both sides are held within 1 to 10, so width * height lies between 1 and 100 whatever was
      // stored: a width of 0 becomes 1, a width of 40 becomes 10.
      t.width = std::clamp<int64_t>(StashAuthority::numberOf(*o, "width", 10), 1, 10);
      t.height = std::clamp<int64_t>(StashAuthority::numberOf(*o, "height", 10), 1, 10);
      t.stored = i;
      if (const bj::value* s = o->if_contains("slots"); s && s->is_array()) {
        for (const bj::value& row : s->as_array()) {
          Slot slot;
          if (!row.is_null()) {
            slot.stored = &row;
            const bj::object* o = row.if_object();
            const bj::value* c = o ? o->if_contains("itemClassId") : nullptr;
            // A class of another form is read at once, as the row reads it.
            if (c && c->is_int64()) slot.storedClassId = c->get_int64();
            else slot.read();
          }
          t.slots.push_back(std::move(slot));
        }
      }
      // A short slot list is padded: the missing slots are empty.
      if (static_cast<int64_t>(t.slots.size()) < t.width * t.height)
        t.slots.resize(static_cast<size_t>(t.width * t.height));
      _tabs.push_back(std::move(t));
    }
  }

  // Whether a number field of the stash or of a tab holds something else
  // ("gold": "many"): such a stash does not read, and no request changes it.
  bool malformed = false;
  // A missing or null field passes, because numberOf gives its fallback for both; a string, bool,
  // array or object does not.
  static bool numbersOnly(const bj::object& o, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (const bj::value* v = o.if_contains(k); v && !v->is_null() && !v->is_number()) return false;
    return true;
  }

  std::vector<Tab>& tabs() { return _tabs; }
  // With duplicate ids the first tab wins. The pointer goes into `_tabs`, so addTab may invalidate
  // it.
  Tab* tab(int64_t id) {
    for (Tab& t : _tabs)
      if (t.tabId == id) return &t;
    return nullptr;
  }
  // Replaces whatever the slot held, unread or unreadable rows included, so a caller that must
  // keep them has to check first. An empty `row` clears the slot, which is written as null.
  static void put(Slot& s, std::optional<Entry> row) {
    s.row = std::move(row);
    // If this pointer stayed, the next read() would bring the old row back over the new one.
    s.stored = nullptr;
    s.unreadable = false;
    s.dirty = true;
  }
  // Needs a slot that has been read and holds a row.
  static void grow(Slot& s, int64_t units) {
    s.row->count = items::addCounts(s.row->count, units);
    s.dirty = true;
  }
  // The new id is the tab count, which is free only if the present ids are 0 to n-1; expand()
  // checks that first. `stored` stays unset, which makes write() append the tab.
  void addTab() {
    Tab t;
    t.tabId = static_cast<int64_t>(_tabs.size());
    t.slots.resize(100);
    _tabs.push_back(std::move(t));
  }

  // The first stack of the stash a row may join, the preferred tab first.
  Slot* stackFor(const StackTest& stacks, const Entry& row, std::optional<int64_t> preferred,
                 StashSlotRef* where = nullptr) {
    // Empty and unreadable slots report class 0, so a row of class 0 would match them below.
    if (row.itemClassId <= 0 || !stacks(row.itemClassId)) return nullptr;
    auto search = [&](Tab& t) -> Slot* {
      for (int64_t i = 0; i < t.size(); ++i) {
        Slot& s = t.slots[size_t(i)];
        // Compares the class before any parsing, so only rows of the wanted class are read.
        if (s.classId() != row.itemClassId) continue;  // no stack of another class
        s.read();
        // The row may have failed to read just now, so its presence is tested again after read().
        if (s.row && s.row->count > 0 && StashAuthority::canMergeInto(*s.row, row, stacks)) {
          if (where) *where = {t.tabId, i};
          return &s;
        }
      }
      return nullptr;
    };
    Tab* first = preferred ? tab(*preferred) : nullptr;
    if (first)
      if (Slot* s = search(*first)) return s;
    // The remaining tabs follow in stored order. A second tab with the preferred id is passed over
    // as well.
    for (Tab& t : _tabs)
      if (&t != first && !(preferred && t.tabId == *preferred))
        if (Slot* s = search(t)) return s;
    return nullptr;
  }

  // Looks only at slots inside the tab's grid, lowest index first.
  static Slot* firstEmpty(Tab& t) {
    for (int64_t i = 0; i < t.size(); ++i)
      if (t.slots[size_t(i)].empty()) return &t.slots[size_t(i)];
    return nullptr;
  }

  // `nextVersion` none: the stored version stays.
  AccountStashSnapshot write(std::optional<int64_t> nextVersion = std::nullopt) const {
    // The one copy of the stored object; its tabs are changed in place. It
    // goes into an arena of its own: a stash of six full tabs is thousands of
    // small blocks, which the arena takes (and gives back) at once.
    bj::object out(*_source, bj::make_shared_resource<bj::monotonic_resource>());
    out["gold"] = gold;
    if (nextVersion) out["version"] = *nextVersion;
    // operator[] adds a null when "tabs" is missing, and the next line turns that into an array.
    // If "tabs" was not an array, the constructor loaded no tabs, so no `stored` index points into
    // the new one.
    bj::value& tabsValue = out["tabs"];
    if (!tabsValue.is_array()) tabsValue = bj::array();
    bj::array& tabs = tabsValue.as_array();
    for (const Tab& t : _tabs) {
      if (!t.stored) {
        bj::array slots;
        // resize fills the list with nulls, the stored form of empty slots.
        slots.resize(t.slots.size());
        bj::object o{{"tabId", t.tabId}, {"width", t.width}, {"height", t.height}};
        o["slots"] = std::move(slots);
        tabs.push_back(std::move(o));
      }
      // A loaded tab is found by its stored place; a new one was pushed just above, so it is the
      // last.
      bj::object& o = tabs[t.stored ? *t.stored : tabs.size() - 1].as_object();
      bj::value& sv = o["slots"];
      if (!sv.is_array()) sv = bj::array();
      bj::array& slots = sv.as_array();
      for (size_t i = 0; i < t.slots.size(); ++i) {
        const Slot& s = t.slots[i];
        // This is what carries unreadable rows through a write unchanged.
        if (!s.dirty) continue;
        // Padded slots do not exist in the stored list. With 3 stored slots and slot 7 dirty, the
        // list grows to 8 and slots 3 to 6 become null.
        if (slots.size() <= i) slots.resize(i + 1);
        slots[i] = s.row ? s.row->toWire() : bj::value(nullptr);
      }
    }
    AccountStashSnapshot snap;
    snap.object = OpaqueJsonObject(std::move(out));
    return snap;
  }

  int64_t gold = 0;
  int64_t version = 1;

 private:
  const bj::object* _source;
  std::vector<Tab> _tabs;
};

// An extra condition for folding, on top of canMergeInto, which does not compare the bound name.
bool sameBinding(const Entry& a, const Entry& b) { return a.boundPlayerName == b.boundPlayerName; }

// Whether a row can join or take a stack at all: tested once per row, so
// that a stash full of swords is not compared pair by pair.
bool mayStack(const Entry& e) {
  return !e.craft && stashStacks(e.itemClassId) && !UniqueItemRules::isUniqueClass(e.itemClassId);
}

// Adds the row to the first stack of the list it may join; the list holds
// only rows that may stack.
bool foldInto(std::vector<Entry*>& stacks, const Entry& row) {
  if (!mayStack(row)) return false;
  for (Entry* s : stacks)
    if (s->itemClassId == row.itemClassId && sameBinding(*s, row) &&
        StashAuthority::canMergeInto(*s, row, stashStacks)) {
      s->count = items::addCounts(s->count, row.count);
      return true;
    }
  return false;
}

// Joins the split stacks of the bag, then those of the stash (each row into
// the first earlier stack it may join); whether the stash changed. A changed
// stash has every row marked for writing.
bool foldSplitStacks(Bag& bag, Grid& grid) {
  Bag joined;
  joined.reserve(bag.size());  // no reallocation: the stack pointers stay valid
  {
    std::vector<Entry*> stacks;
    for (const Entry& row : bag) {
      if (foldInto(stacks, row)) continue;
      joined.push_back(row);
      if (mayStack(row)) stacks.push_back(&joined.back());
    }
  }
  bag = std::move(joined);
  std::vector<Entry*> stacks;
  bool changed = false;
  for (Tab& t : grid.tabs())
    for (int64_t i = 0; i < t.size(); ++i) {
      Slot& s = t.slots[size_t(i)];
      if (!stashStacks(s.classId())) continue;  // neither joins nor takes a stack
      if (!s.read().row) continue;
      if (foldInto(stacks, *s.row)) {
        // The stack that took the units is somewhere in this grid: marked below.
        Grid::put(s, std::nullopt);
        changed = true;
      } else if (mayStack(*s.row)) {
        // The pointer goes into the slot itself. It stays good because no tab or slot is added
        // while folding, and a slot emptied later is not one that is on the list.
        stacks.push_back(&*s.row);
      }
    }
  // Leaving here keeps an unchanged stash from being parsed and rewritten in full.
  if (!changed) return false;
  for (Tab& t : grid.tabs())
    for (Slot& s : t.slots)
      if (s.read().row) s.dirty = true;
  return true;
}

// Tries a matching stack first, so a full bag can still take units: with 25 rows and bagSize 25, a
// matching stack grows and any other row gives false. The bag is unchanged on false.
bool placeInBagWith(Bag& bag, const Entry& row, int64_t bagSize, const StackTest& stacks) {
  if (stacks(row.itemClassId))
    for (Entry& b : bag)
      if (StashAuthority::canMergeInto(b, row, stacks)) {
        b.count = items::addCounts(b.count, row.count);
        return true;
      }
  if (static_cast<int64_t>(bag.size()) >= bagSize) return false;
  bag.push_back(row);
  return true;
}

bool inCategory(ItemCategory category, int64_t classId) {
  return category == ItemCategory::all || items::itemCategoryForClass(classId) == category;
}

// The working state of one request: references to the originals, which must outlive it, and the
// copies that handlers change. It serves a single handler call, since done() moves the bag out.
struct Run {
  const HeadlessActor& actor;
  int64_t bagSize;
  const AccountStashSnapshot& stash;
  Bag bag;
  Grid grid;
  bool joinStacks = false;  // split stacks are joined before the write

  Run(const HeadlessActor& a, int64_t size, const AccountStashSnapshot& s)
      : actor(a), bagSize(size), stash(s), bag(a.inventory), grid(s) {}

  // Handlers may reject at any point, even after changing `bag` or `grid`, because the answer is
  // built from the originals.
  StashMutationCandidate reject(StashResultCode code) const {
    return StashMutationCandidate{code, actor.inventory, stash, std::nullopt, std::nullopt};
  }
  // The stash is written under its next version, so that no caller copies
  // it again to set one; `bump` false keeps the stored version.
  StashMutationCandidate done(std::optional<int64_t> gold = std::nullopt, bool bump = true) {
    // Folding waits until the handler has run: done earlier, it would shift the bag indices and
    // empty the slots that the request names.
    if (joinStacks) foldSplitStacks(bag, grid);
    const std::optional<int64_t> next = bump ? std::optional<int64_t>(grid.version + 1) : std::nullopt;
    // `gold` is the character's new total, not the difference. With a stored version of 7, both
    // the snapshot and `nextVersion` say 8.
    return StashMutationCandidate{StashResultCode::ok, std::move(bag), grid.write(next), next, gold};
  }

  // An amount below 1 gets the same code as too little gold. Depositing 200 out of 500 adds 200 to
  // the stash and reports 300.
  StashMutationCandidate goldDeposit(int64_t a) {
    if (a < 1 || actor.gold < a) return reject(StashResultCode::insufficientGold);
    grid.gold = items::addCounts(grid.gold, a);
    return done(actor.gold - a);
  }

  StashMutationCandidate goldWithdraw(int64_t a) {
    if (a <= 0 || grid.gold < a) return reject(StashResultCode::insufficientGold);
    grid.gold -= a;
    return done(items::addCounts(actor.gold, a));
  }

  // Price, tab ids and gold are all checked before the tab is added.
  StashMutationCandidate expand() {
    const auto count = static_cast<int64_t>(grid.tabs().size());
    const std::optional<int64_t> price = StashAuthority::nextExpansionCost(count);
    if (!price) return reject(StashResultCode::maxTabsReached);
    std::vector<int64_t> ids;
    for (const Tab& t : grid.tabs()) ids.push_back(t.tabId);
    // The sorted ids must be exactly 0 to n-1. Ids 0, 1 and 3 fail at the third place; with three
    // tabs the new one would take id 3 a second time.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] != static_cast<int64_t>(i)) return reject(StashResultCode::invalidTab);
    if (actor.gold < *price) return reject(StashResultCode::insufficientGold);
    grid.addTab();
    return done(actor.gold - *price);
  }

  // Puts the row in an empty target, merges it into a matching stack, or swaps the two rows. An
  // unreadable source answers emptySource.
  StashMutationCandidate move(const StashMoveIntent& m) {
    Tab* t = grid.tab(m.tabId);
    if (!t) return reject(StashResultCode::invalidTab);
    if (!t->inRange(m.fromSlot) || !t->inRange(m.toSlot)) return reject(StashResultCode::invalidSlot);
    // A move onto itself succeeds before any slot is read, even for an empty slot. No version is
    // set, so the caller has nothing to store.
    if (m.fromSlot == m.toSlot) {
      return done(std::nullopt, false);
    }
    Slot& from = t->slots[size_t(m.fromSlot)].read();
    Slot& to = t->slots[size_t(m.toSlot)].read();
    if (!from.row) return reject(StashResultCode::emptySource);
    // Without this the unreadable row would look like an empty target, and the put below would
    // overwrite it.
    if (to.unreadable) return reject(StashResultCode::invalidSlot);
    if (!to.row) {
      // The target takes its copy before the source is cleared; the other order would lose the
      // row.
      Grid::put(to, from.row);
      Grid::put(from, std::nullopt);
    } else if (StashAuthority::canMergeInto(*to.row, *from.row, stashStacks)) {
      Grid::grow(to, from.row->count);
      Grid::put(from, std::nullopt);
    } else {
      // Copied out first, since the next line overwrites the target slot.
      std::optional<Entry> held = to.row;
      Grid::put(to, from.row);
      Grid::put(from, std::move(held));
    }
    return done();
  }

  // Placement goes by preference: merge into the chosen slot, then a matching stack anywhere, the
  // named tab first, and only then the chosen slot if it is empty. A row aimed at a free slot can
  // therefore end up in a stack of another tab.
  StashMutationCandidate deposit(const StashDepositIntent& d) {
    const int64_t index = items::InventoryRowLookup::resolve(bag, d.inventoryIndex, d.itemInstanceId);
    if (index < 0 || index >= static_cast<int64_t>(bag.size())) return reject(StashResultCode::invalidInventoryIndex);
    Tab* t = grid.tab(d.tabId);
    if (!t) return reject(StashResultCode::invalidTab);
    if (!t->inRange(d.stashSlot)) return reject(StashResultCode::invalidSlot);
    const Entry row = bag[size_t(index)];
    if (auto code = StashAuthority::depositRejection(actor, row)) return reject(*code);
    Slot& chosen = t->slots[size_t(d.stashSlot)].read();
    if (chosen.row && StashAuthority::canMergeInto(*chosen.row, row, stashStacks)) {
      Grid::grow(chosen, row.count);
    } else if (Slot* stack = grid.stackFor(stashStacks, row, d.tabId)) {
      Grid::grow(*stack, row.count);
    } else if (chosen.empty()) {
      Grid::put(chosen, row);
    } else {
      // Reached when the chosen slot holds another item or an unreadable row and no stack fits,
      // even if other slots are free.
      return reject(StashResultCode::stashFull);
    }
    // Erased only once the row has a place, so `index` still points at it.
    bag.erase(bag.begin() + index);
    return done();
  }

  StashMutationCandidate withdraw(const StashWithdrawIntent& w) {
    Tab* t = grid.tab(w.tabId);
    if (!t) return reject(StashResultCode::invalidTab);
    if (!t->inRange(w.stashSlot)) return reject(StashResultCode::invalidSlot);
    Slot& slot = t->slots[size_t(w.stashSlot)].read();
    if (!slot.row || slot.row->itemClassId <= 0 || slot.row->count <= 0) return reject(StashResultCode::emptySource);
    const Entry& held = *slot.row;
    // Without a count the whole row is taken.
    const int64_t n = w.count.value_or(held.count);
    if (n <= 0 || n > held.count) return reject(StashResultCode::invalidItem);
    // Only stacking classes can be split; other rows leave whole or not at all.
    if (n < held.count && !stashStacks(held.itemClassId)) return reject(StashResultCode::invalidItem);
    if (!items::InventoryPotionPolicy::canAddToInventory(n, bag, held.itemClassId))
      return reject(StashResultCode::inventoryFull);
    Entry moved = held;
    moved.count = n;
    // Without an index the units join a matching stack or go to the end of the bag. With one, an
    // occupied position must accept the merge, or the request fails.
    if (!w.inventoryIndex) {
      if (!placeInBagWith(bag, moved, bagSize, stashStacks)) return reject(StashResultCode::inventoryFull);
    } else {
      const int64_t i = *w.inventoryIndex;
      if (i < 0 || i >= bagSize) return reject(StashResultCode::invalidInventoryIndex);
      if (i < static_cast<int64_t>(bag.size())) {
        Entry& target = bag[size_t(i)];
        if (!StashAuthority::canMergeInto(target, moved, stashStacks)) return reject(StashResultCode::mergeFailed);
        target.count = items::addCounts(target.count, n);
      } else {
        if (static_cast<int64_t>(bag.size()) >= bagSize) return reject(StashResultCode::inventoryFull);
        // The bag has no gaps, so the row lands at the end and not at `i`: with 4 rows and index
        // 10 it becomes index 4.
        bag.push_back(moved);
      }
    }
    // `held` refers to the slot's own row, so the comparison has to come before the slot is
    // changed.
    if (n == held.count) {
      Grid::put(slot, std::nullopt);
    } else {
      slot.row->count -= n;
      slot.dirty = true;
    }
    return done();
  }

  bool mayDeposit(const Entry& row, ItemCategory category) const {
    return row.itemClassId > 0 && row.count > 0 && inCategory(category, row.itemClassId) &&
           !StashAuthority::depositRejection(actor, row);
  }

  // Succeeds if at least one row moved; rows without room stay in the bag in their old order. With
  // three unlike rows and one free slot, the first goes in and two are kept.
  StashMutationCandidate depositAll(const StashDepositAllIntent& d) {
    Tab* t = grid.tab(d.tabId);
    if (!t) return reject(StashResultCode::invalidTab);
    bool moved = false, full = false;
    Bag kept;
    for (const Entry& row : bag) {
      if (!mayDeposit(row, d.category)) {
        kept.push_back(row);
        continue;
      }
      if (Slot* stack = grid.stackFor(stashStacks, row, d.tabId)) {
        // Units may join a stack in any tab, but new rows go only into the named tab.
        Grid::grow(*stack, row.count);
      } else if (Slot* free = Grid::firstEmpty(*grid.tab(d.tabId))) {
        Grid::put(*free, row);
      } else {
        full = true;
        kept.push_back(row);
        continue;
      }
      moved = true;
    }
    // With nothing moved, stashFull means that an eligible row found no room, emptySource that no
    // row was eligible.
    if (!moved) return reject(full ? StashResultCode::stashFull : StashResultCode::emptySource);
    bag = std::move(kept);
    return done();
  }

  // Like depositAll, it takes what fits and fails only if nothing moved.
  StashMutationCandidate withdrawAll(const StashWithdrawAllIntent& w) {
    Tab* t = grid.tab(w.tabId);
    if (!t) return reject(StashResultCode::invalidTab);
    bool moved = false, full = false;
    for (int64_t i = 0; i < t->size(); ++i) {
      Slot& slot = t->slots[size_t(i)].read();
      if (!slot.row || slot.row->itemClassId <= 0 || slot.row->count <= 0) continue;
      if (!inCategory(w.category, slot.row->itemClassId)) continue;
      // Measured against the bag as filled so far, so potions and rows taken from earlier slots
      // already count.
      const int64_t n = StashAuthority::maxWithdrawCount(bag, bagSize, *slot.row);
      if (n < 1) {
        full = true;
        continue;
      }
      // A row that does not stack is skipped rather than split.
      if (!stashStacks(slot.row->itemClassId) && n != slot.row->count) {
        full = true;
        continue;
      }
      Entry units = *slot.row;
      units.count = n;
      if (!placeInBagWith(bag, units, bagSize, stashStacks)) {
        full = true;
        continue;
      }
      moved = true;
      if (n == slot.row->count) {
        Grid::put(slot, std::nullopt);
      } else {
        slot.row->count -= n;
        slot.dirty = true;
      }
    }
    if (!moved) return reject(full ? StashResultCode::inventoryFull : StashResultCode::emptySource);
    return done();
  }
};

// The intents that move items. Gold moves, a new tab and opening the stash leave split stacks as
// they are.
bool joinsSplitStacks(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::stashMove:
    case SimIntentKind::stashWithdraw:
    case SimIntentKind::stashWithdrawAll:
    case SimIntentKind::stashDeposit:
    case SimIntentKind::stashDepositAll:
      return true;
    default:
      return false;
  }
}

}  // namespace stash_rules


bool StashAuthority::isPlayerNearStash(int64_t ax, int64_t ay, int64_t sx, int64_t sy) {
  // The gap in unsigned arithmetic is exact for any two int64 values.
  const auto gap = [](int64_t a, int64_t b) { return a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a); };
  // The larger gap decides: from (5,5) a stash at (6,6) gives 1 and is near, (7,6) gives 2 and is
  // not, and (5,5) itself gives 0.
  return std::max(gap(ax, sx), gap(ay, sy)) == 1;
}

bool StashAuthority::canAccessStash(const HeadlessActor& actor, int64_t floorId, const TileGid& gidAt, int64_t x,
                                    int64_t y) {
  if (actor.hp <= 0 || floorId != actor.floorId) return false;
  // An empty function is refused here, since calling it would throw.
  if (!gidAt || gidAt(floorId, x, y) != kStashGid) return false;
  // The quest masters' caches among the chests: the master's standing, then
  // the master's reach.
  if (!QuestMasterUtilityAuthority::cacheAllowed(actor, floorId, x, y)) return false;
  if (QuestMasterUtilityAuthority::atCacheMaster(actor, floorId, x, y)) return true;
  // A NaN would pass through the clamp below, and casting it to int64 is undefined.
  if (!std::isfinite(actor.worldX) || !std::isfinite(actor.worldY)) return false;
  // Truncated toward zero, as the tile of a world position is everywhere.
  const auto tile = [](double w) { return static_cast<int64_t>(std::clamp(w / kTileSize, -9.0e15, 9.0e15)); };
  return isPlayerNearStash(tile(actor.worldX), tile(actor.worldY), x, y);
}

// Class, enhance level, material tier and attack element must all agree. An empty `stacks`
// function means that nothing merges; the counts are not looked at.
bool StashAuthority::canMergeInto(const Entry& target, const Entry& source, const StackTest& stacks) {
  return target.itemClassId == source.itemClassId && !UniqueItemRules::isUniqueClass(target.itemClassId) &&
         stacks && stacks(target.itemClassId) && target.enhanceLevel == source.enhanceLevel &&
         target.materialTier == source.materialTier && target.attackElement == source.attackElement;
}

// Searches a temporary grid and leaves the snapshot as it is. `where` is filled only on a hit.
std::optional<StashSlotRef> StashAuthority::findStackTarget(const StackTest& stacks, const Entry& row,
                                                            const AccountStashSnapshot& stash,
                                                            std::optional<int64_t> preferredTabId) {
  stash_rules::Grid grid(stash);
  StashSlotRef where;
  if (!grid.stackFor(stacks, row, preferredTabId, &where)) return std::nullopt;
  return where;
}

// The potion cap can shrink the count, whereas bag space decides between all of it and 0. If the
// cap leaves room for 3 and the row holds 10, the answer is 3 when the bag has a place for them,
// else 0.
int64_t StashAuthority::maxWithdrawCount(const Bag& bag, int64_t bagSize, const Entry& row,
                                         std::optional<int64_t> inventoryIndex) {
  int64_t n = row.count;
  if (n <= 0) return 0;
  if (auto kind = items::InventoryPotionPolicy::carryKindFor(row.itemClassId)) {
    const int64_t room = items::kPotionCap - items::InventoryPotionPolicy::carriedCount(bag, *kind);
    if (room <= 0) return 0;
    n = std::min(n, room);
  }
  const auto rows = static_cast<int64_t>(bag.size());
  if (inventoryIndex) {
    const int64_t i = *inventoryIndex;
    if (i < 0 || i >= bagSize) return 0;
    // An index past the last row means a new row, so only a free place matters.
    if (i >= rows) return rows < bagSize ? n : 0;
    return canMergeInto(bag[size_t(i)], row, stash_rules::stashStacks) ? n : 0;
  }
  // A matching stack takes the units even when the bag has no free row.
  if (stash_rules::stashStacks(row.itemClassId) && std::any_of(bag.begin(), bag.end(), [&](const Entry& b) {
        return canMergeInto(b, row, stash_rules::stashStacks);
      }))
    return n;
  return rows < bagSize ? n : 0;
}

// Uses a matching stack in any tab, then the first free slot in tab order; false leaves the
// snapshot untouched. The deposit rules are not applied here, and the stored version stays.
bool StashAuthority::placeInStash(AccountStashSnapshot& stash, const Entry& row) {
  stash_rules::Grid grid(stash);
  if (stash_rules::Slot* stack = grid.stackFor(stash_rules::stashStacks, row, std::nullopt)) {
    stash_rules::Grid::grow(*stack, row.count);
  } else {
    stash_rules::Slot* free = nullptr;
    for (stash_rules::Tab& t : grid.tabs())
      if ((free = stash_rules::Grid::firstEmpty(t))) break;
    if (!free) return false;
    stash_rules::Grid::put(*free, row);
  }
  // write() has finished its copy before this replaces the object that `grid` points into, so the
  // grid must not be used afterwards.
  stash = grid.write();
  return true;
}

// Tests run in order and the first failure gives the code: an empty row, then a binding the actor
// does not own, a coin class, and a class without balance data.
std::optional<StashResultCode> StashAuthority::depositRejection(const HeadlessActor& actor, const Entry& row) {
  if (row.itemClassId < 1 || row.count < 1) return StashResultCode::emptySource;
  if (!UniqueItemRules::actorOwnsBinding(actor, row)) return StashResultCode::invalidItem;
  if (isCoinClass(row.itemClassId)) return StashResultCode::invalidItem;
  if (!ItemBalanceData::entryFor(row.itemClassId)) return StashResultCode::invalidItem;
  return std::nullopt;
}

// One tab pays the first price, 50,000, and five tabs the last, 5,000,000; a count outside 1 to 5
// has no price.
std::optional<int64_t> StashAuthority::nextExpansionCost(int64_t tabCount) {
  static constexpr int64_t kCosts[] = {50'000, 200'000, 500'000, 1'000'000, 5'000'000};
  if (tabCount < 1 || tabCount > 5) return std::nullopt;
  return kCosts[tabCount - 1];
}

int64_t StashAuthority::numberOf(const boost::json::object& o, const char* key, int64_t fallback) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return v->as_uint64() > uint64_t(INT64_MAX) ? fallback : int64_t(v->as_uint64());
  if (v->is_double()) {
    const double d = v->as_double();
    // d == d is false for NaN, and the bounds lie inside int64, so the cast is defined. It cuts
    // the fraction: 12.9 gives 12.
    return d == d && d > -9.0e18 && d < 9.0e18 ? static_cast<int64_t>(d) : fallback;
  }
  return fallback;
}

StashMutationCandidate StashAuthority::applyIntent(const HeadlessActor& actor, const StashIntent& intent,
                                                   int64_t bagSize, const AccountStashSnapshot& stash,
                                                   const TileGid& gidAt) {
  // Built before the access check because reject() belongs to it.
  stash_rules::Run run(actor, bagSize, stash);
  // Joined on the request's own grid: the stash is read and written once.
  run.joinStacks = stash_rules::joinsSplitStacks(intent.kind());
  if (!canAccessStash(actor, intent.floorId, gidAt, intent.tileX, intent.tileY))
    return run.reject(StashResultCode::notNearStash);
  // Comes before every handler, so even opening such a stash is refused.
  if (run.grid.malformed) return run.reject(StashResultCode::invalidItem);
  // The answer for an intent that none of the branches below recognises.
  StashMutationCandidate c = run.reject(StashResultCode::invalidItem);
  if (intentAs<OpenStashIntent>(intent))
    c = StashMutationCandidate{StashResultCode::ok, actor.inventory, stash, {}, {}};
  else if (const auto* d = intentAs<StashGoldDepositIntent>(intent)) c = run.goldDeposit(d->amount);
  else if (const auto* w = intentAs<StashGoldWithdrawIntent>(intent)) c = run.goldWithdraw(w->amount);
  else if (intentAs<StashExpandIntent>(intent)) c = run.expand();
  else if (const auto* m = intentAs<StashMoveIntent>(intent)) c = run.move(*m);
  else if (const auto* dep = intentAs<StashDepositIntent>(intent)) c = run.deposit(*dep);
  else if (const auto* wd = intentAs<StashWithdrawIntent>(intent)) c = run.withdraw(*wd);
  else if (const auto* da = intentAs<StashDepositAllIntent>(intent)) c = run.depositAll(*da);
  else if (const auto* wa = intentAs<StashWithdrawAllIntent>(intent)) c = run.withdrawAll(*wa);
  return c;
}

}  // namespace vorthune
