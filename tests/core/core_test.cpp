#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "core/codec/json_text.h"
#include "core/json.h"
#include "core/large_pages.h"
#include "core/numbers.h"
#include "core/ordered_map.h"
#include "core/rng.h"
#include "core/world_sim_log.h"

using namespace vorthune;

// Pinned: dungeons generated from a seed must not change between builds.
TEST(Rng, GoldenSequence) {
  Rng r(42);
  std::vector<uint64_t> got;
  for (int i = 0; i < 3; ++i) got.push_back(r.nextU64());
  Rng again(42);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again.nextU64(), got[i]);
  Rng r2(42);
  EXPECT_EQ(Rng(42).nextU64(), 0x15780b2e0c2ec716ULL);  // matches the reference xoshiro256**
  EXPECT_EQ(r2.nextInt(1000), 742);
  EXPECT_EQ(r2.nextInt(6), 0);
  EXPECT_DOUBLE_EQ(r2.nextDouble(), 0.68004341102813937);
}

TEST(Rng, BoundsAndEdgeCases) {
  Rng r(7);
  for (int i = 0; i < 10000; ++i) {
    int64_t v = r.nextInt(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    double d = r.nextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  EXPECT_EQ(r.nextInt(0), 0);
  EXPECT_EQ(r.nextInt(-5), 0);
  EXPECT_EQ(r.nextInt(1), 0);
  int64_t big = r.nextInt(std::numeric_limits<int64_t>::max());
  EXPECT_GE(big, 0);
}

TEST(InsertionOrderedMap, IteratesInInsertionOrderAndReinsertGoesLast) {
  InsertionOrderedMap<std::string, int> m;
  m.set("b", 1);
  m.set("a", 2);
  m.set("c", 3);
  m.set("b", 10);  // overwrite keeps the place
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(m.erase("b"));
  EXPECT_FALSE(m.erase("b"));
  m.set("b", 4);
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(m.at("b"), 4);
  EXPECT_EQ(m.size(), 3u);
  // Heavy churn compacts without losing order.
  for (int i = 0; i < 200; ++i) m.set("k" + std::to_string(i), i);
  for (int i = 0; i < 199; ++i) m.erase("k" + std::to_string(i));
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "c", "b", "k199"}));
}

// A text key found once is looked for in its slot first: that slot must
// never answer for a key that was erased, moved by a compaction or put back
// elsewhere, and a copy of the map must answer from its own slots.
TEST(InsertionOrderedMap, ARepeatedTextLookupFollowsEraseReinsertAndCompaction) {
  InsertionOrderedMap<std::string, int> m;
  auto valueOf = [](const InsertionOrderedMap<std::string, int>& map, const char* k) {
    const int* v = map.find(k);
    return v ? std::optional<int>(*v) : std::nullopt;
  };
  for (int i = 0; i < 40; ++i) m.set("k" + std::to_string(i), i);
  ASSERT_EQ(valueOf(m, "k30"), 30);
  EXPECT_TRUE(m.erase("k30"));
  EXPECT_EQ(m.find("k30"), nullptr);
  m.set("k30", 300);  // back, in a new slot
  EXPECT_EQ(valueOf(m, "k30"), 300);
  // Erase most keys: the slots are compacted and every index moves.
  ASSERT_EQ(valueOf(m, "k39"), 39);
  for (int i = 0; i < 35; ++i)
    if (i != 30) m.erase("k" + std::to_string(i));
  EXPECT_EQ(m.find("k3"), nullptr);
  EXPECT_EQ(valueOf(m, "k39"), 39);
  EXPECT_EQ(valueOf(m, "k30"), 300);
  EXPECT_EQ(valueOf(m, "k36"), 36);
  // Each map of a copy answers from its own values.
  InsertionOrderedMap<std::string, int> copy = m;
  copy.set("k36", -1);
  EXPECT_EQ(valueOf(m, "k36"), 36);
  EXPECT_EQ(valueOf(copy, "k36"), -1);
  EXPECT_EQ(&m.at("k36"), m.find("k36"));
  EXPECT_NE(static_cast<const void*>(copy.find("k36")), static_cast<const void*>(m.find("k36")));
}

// A table on large pages grows past the size mapped on its own (its slots
// move from plain memory into mapped blocks and between them), compacts and

// Text keys asked for in their own order (a pass over the players asking
// another table for each) are found from the slot after the last: that slot
// may be erased, hold a key that came back later, or have moved in a
// compaction, and a walk backwards or skipping keys must still find each
// key's own value and nothing for a key that is gone.
TEST(InsertionOrderedMap, TextKeysWalkedInAnyOrderFindTheirOwnValues) {
  InsertionOrderedMap<std::string, int> m;
  std::vector<std::pair<std::string, int>> model;
  for (int i = 0; i < 40; ++i) {
    m.set("p" + std::to_string(i), i);
    model.emplace_back("p" + std::to_string(i), i);
  }
  auto check = [&](const char* stage) {
    std::vector<std::string> order;
    for (const auto& e : model) order.push_back(e.first);
    const std::vector<std::string> gone = {"p3", "p11", "p12", "gone"};
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 1) std::reverse(order.begin(), order.end());
      for (size_t i = 0; i < order.size(); i += pass == 2 ? 2 : 1) {
        const int* v = m.find(order[i]);
        ASSERT_NE(v, nullptr) << stage << " " << order[i];
        const auto it = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == order[i]; });
        EXPECT_EQ(*v, it->second) << stage << " " << order[i];
        // A key that is gone, asked between two neighbours, stays gone.
        if (i % 7 == 0) {
          EXPECT_EQ(m.find(gone[i % gone.size()]), nullptr) << stage;
        }
      }
    }
  };
  auto drop = [&](const std::string& k) {
    m.erase(k);
    model.erase(std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == k; }));
  };
  for (const char* k : {"p3", "p11", "p12"}) drop(k);
  check("erased neighbours");
  m.set("p4", 400);  // in place: keeps its slot
  model[3].second = 400;
  check("overwritten");
  for (int i = 20; i < 36; ++i) drop("p" + std::to_string(i));
  m.set("p21", 2100);  // back, in a new slot at the end
  model.emplace_back("p21", 2100);
  check("re-added");
  for (int i = 36; i < 40; ++i) drop("p" + std::to_string(i));
  for (int i = 0; i < 11; ++i)
    if (i != 3 && i != 4) drop("p" + std::to_string(i));
  check("compacted");
}
// copies with every value in place; the sanitizers see each block freed.
TEST(InsertionOrderedMap, ATableOnLargePagesKeepsItsValuesThroughGrowthAndCopies) {
  struct Record {
    int64_t id = 0;
    char payload[1000] = {};
  };
  static_assert(sizeof(Record) * 8192 > large_pages_detail::kMappedFrom);
  InsertionOrderedMap<int64_t, Record, std::hash<int64_t>, LargePageAllocator> m;
  constexpr int64_t kCount = 9000;
  for (int64_t i = 0; i < kCount; ++i) {
    Record r;
    r.id = i;
    r.payload[i % 1000] = char(i % 127 + 1);
    m.set(i, r);
  }
  const auto holds = [](const auto& map, int64_t i) {
    const Record* r = map.find(i);
    return r && r->id == i && r->payload[i % 1000] == char(i % 127 + 1);
  };
  for (int64_t i = 0; i < kCount; ++i) ASSERT_TRUE(holds(m, i)) << i;
  {
    const auto whole = m;  // a block of its own, mapped
    EXPECT_TRUE(holds(whole, kCount - 1));
    EXPECT_NE(static_cast<const void*>(whole.find(5)), static_cast<const void*>(m.find(5)));
  }
  // Erasing most records compacts the slots into a block of plain memory.
  for (int64_t i = 0; i < kCount; ++i)
    if (i % 10 != 0) m.erase(i);
  EXPECT_EQ(m.size(), size_t(kCount / 10));
  for (int64_t i = 0; i < kCount; i += 10) ASSERT_TRUE(holds(m, i)) << i;
  auto copy = m;
  copy.erase(0);
  EXPECT_TRUE(holds(m, 0));
  EXPECT_EQ(copy.find(0), nullptr);
  int64_t last = -1;
  for (auto it = copy.begin(); it != copy.end(); ++it) {
    EXPECT_GT(it.key(), last);
    last = it.key();
  }
}

// A caller's own slot hint (a monster's for its target) is checked on use:
// it never answers for another key that now holds its slot, for an erased
// key or after a compaction moved every slot, and it follows the key there.
TEST(InsertionOrderedMap, ACallersSlotHintNeverAnswersForAnotherKey) {
  InsertionOrderedMap<std::string, int> m;
  for (int i = 0; i < 40; ++i) m.set("k" + std::to_string(i), i);
  size_t hint = 0;
  auto viaHint = [&](const char* k) {
    const int* v = m.find(k, hint);
    return v ? std::optional<int>(*v) : std::nullopt;
  };
  EXPECT_EQ(viaHint("k7"), 7);
  EXPECT_EQ(hint, 7u);
  // The hint names k7's slot; asking for k8 with it hashes and moves it.
  EXPECT_EQ(viaHint("k8"), 8);
  EXPECT_EQ(hint, 8u);
  EXPECT_TRUE(m.erase("k8"));
  EXPECT_EQ(viaHint("k8"), std::nullopt);
  m.set("k8", 80);  // back, in a new slot
  EXPECT_EQ(viaHint("k8"), 80);
  // Compaction: k39's old slot index now holds nothing or another key.
  EXPECT_EQ(viaHint("k39"), 39);
  const size_t before = hint;
  for (int i = 0; i < 35; ++i) m.erase("k" + std::to_string(i));
  EXPECT_EQ(viaHint("k39"), 39);
  EXPECT_LT(hint, before);
  EXPECT_EQ(&m.at("k39"), m.find("k39", hint));
  // A hint past the end (a copied record's, say) is only a miss.
  hint = 1000;
  EXPECT_EQ(viaHint("k36"), 36);
  EXPECT_EQ(viaHint("k3"), std::nullopt);
}

// Integer keys sit in a flat probed table whose erase shifts later keys
// back: a random run of sets, erases, takes and re-adds over clustered and
// far-apart ids (negatives, ids a power of two apart, the extremes) must
// find exactly what a plain model holds, in insertion order, through
// growth and compaction, and a copy must answer alike.
TEST(InsertionOrderedMap, IntegerKeysMatchAModelThroughEraseGrowthAndCompaction) {
  InsertionOrderedMap<int64_t, int64_t> m;
  std::vector<std::pair<int64_t, int64_t>> model;  // insertion order
  Rng rng(7);
  const int64_t extremes[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, -1};
  auto pick = [&]() -> int64_t {
    switch (rng.nextInt(4)) {
      case 0: return rng.nextInt(64) - 32;                // a dense cluster
      case 1: return rng.nextInt(40) << 20;               // equal low bits
      case 2: return extremes[rng.nextInt(4)];
      default: return int64_t(rng.nextU64() % 5000);      // spread
    }
  };
  auto at = [&](int64_t k) {
    return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == k; });
  };
  for (int step = 0; step < 20000; ++step) {
    const int64_t k = pick();
    const int op = int(rng.nextInt(3));
    if (op == 0) {
      m.set(k, step);
      if (auto it = at(k); it != model.end()) it->second = step;
      else model.emplace_back(k, step);
    } else if (op == 1) {
      const bool had = at(k) != model.end();
      ASSERT_EQ(m.erase(k), had) << "erase " << k << " at step " << step;
      if (had) model.erase(at(k));
    } else {
      const std::optional<int64_t> got = m.take(k);
      const auto it = at(k);
      ASSERT_EQ(got.has_value(), it != model.end()) << "take " << k << " at step " << step;
      if (got) {
        EXPECT_EQ(*got, it->second);
        model.erase(it);
      }
    }
    ASSERT_EQ(m.size(), model.size());
    if (step % 499 == 0) {
      // A walk skips exactly the erased slots, before and after compactions.
      std::vector<std::pair<int64_t, int64_t>> walked;
      for (auto [wk, wv] : m) walked.emplace_back(wk, wv);
      ASSERT_EQ(walked, model) << "walk at step " << step;
    }
    for (int64_t probe : {k, pick()}) {
      const auto it = at(probe);
      const int64_t* v = m.find(probe);
      ASSERT_EQ(v != nullptr, it != model.end()) << "find " << probe << " at step " << step;
      if (v) {
        EXPECT_EQ(*v, it->second);
      }
    }
  }
  const InsertionOrderedMap<int64_t, int64_t> copy = m;
  std::vector<std::pair<int64_t, int64_t>> walked;
  for (auto [k, v] : copy) walked.emplace_back(k, v);
  EXPECT_EQ(walked, model);
  for (const auto& [k, v] : model) ASSERT_NE(copy.find(k), nullptr) << k;
}

TEST(InsertionOrderedSet, AddRemoveReadd) {
  InsertionOrderedSet<int> s;
  EXPECT_TRUE(s.add(3));
  EXPECT_TRUE(s.add(1));
  EXPECT_FALSE(s.add(3));
  s.remove(3);
  s.add(3);
  EXPECT_EQ(s.values(), (std::vector<int>{1, 3}));
}

TEST(Json, NumbersClampTruncateAndRejectWrongKinds) {
  auto doc = *json::parse(R"({"a": 1e300, "b": -1e300, "c": 2.9, "d": -2.9, "e": "5", "f": 18446744073709551615,
                             "g": true, "h": 7})");
  struct Case { const char* key; std::optional<int64_t> want; };
  for (Case c : {Case{"a", std::numeric_limits<int64_t>::max()}, Case{"b", std::numeric_limits<int64_t>::min()},
                 Case{"c", 2}, Case{"d", -2}, Case{"e", std::nullopt}, Case{"f", std::numeric_limits<int64_t>::max()},
                 Case{"g", std::nullopt}, Case{"h", 7}, Case{"missing", std::nullopt}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(json::asInt(json::field(doc, c.key)), c.want);
  }
  EXPECT_EQ(json::getString(doc, "h", "x"), "x");
  EXPECT_EQ(json::serialize(json::number(std::numeric_limits<double>::quiet_NaN())), "0E0");
  std::string err;
  EXPECT_FALSE(json::parse("{broken", &err).has_value());
  EXPECT_FALSE(err.empty());
}

// Every hit rounds through roundHalfAway: it must agree with the library's
// round (then clamped like truncateToInt) at halves, next to them, at the
// edge of whole doubles and beyond the integer range.
TEST(Numbers, RoundHalfAwayAgreesWithTheLibrarysRoundEverywhere) {
  const double big = 4503599627370496.0;  // 2^52
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double d : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                   std::nextafter(0.5, 1.0), std::nextafter(-0.5, -1.0), 1e-300, 2.9, -2.9, 7.0, 123456.5,
                   big - 0.5, -(big - 0.5), big - 1.5, big, -big, big + 1, 2 * big, 1e18, -1e18, 9.3e18,
                   -9.3e18, 1e300, -1e300, inf, -inf}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(roundHalfAway(d), truncateToInt(std::round(d)));
  }
  EXPECT_EQ(roundHalfAway(nan), 0);
  EXPECT_EQ(roundHalfAway(2.5), 3);
  EXPECT_EQ(roundHalfAway(-2.5), -3);
}

// An object handed to the readers is read in place: what getObject and
// getArray return points into it, alive as long as it is.
TEST(Json, ReadersOfAnObjectPointIntoIt) {
  const json::value doc = *json::parse(R"({"o": {"n": 3}, "a": [1, "x", "y"], "s": "t", "i": 9})");
  const json::object& obj = doc.as_object();
  const json::object* inner = json::getObject(obj, "o");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner, &obj.at("o").as_object());
  EXPECT_EQ(json::getArray(obj, "a"), &obj.at("a").as_array());
  EXPECT_EQ(json::getInt(*inner, "n"), 3);
  EXPECT_EQ(json::getString(obj, "s"), "t");
  EXPECT_EQ(json::getObject(obj, "a"), nullptr);
}

TEST(WorldSimLog, LineFormat) {
  WorldSimLog::setClock([] { return std::string("2026-12-15T03:00:00.000Z"); });
  std::vector<std::string> lines;
  auto old = WorldSimLog::setSink([&](const std::string& l) { lines.push_back(l); });
  WorldSimLog::warn("travel refused");
  WorldSimLog::error("tick failed", "bad floor", "#0 step");
  WorldSimLog::setSink(old);
  WorldSimLog::setClock(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[2026-12-15T03:00:00.000Z] [world-sim] [WARN] travel refused");
  EXPECT_EQ(lines[1], "[2026-12-15T03:00:00.000Z] [world-sim] [ERROR] tick failed: bad floor\n#0 step");
}

// JSON has no NaN or infinity, yet the parser reads 0e400 and 1e400 as them:
// the game's reader drops them, and none of its writers ever writes one.
TEST(Json, NumbersJsonCannotCarryAreNeverReadNorWritten) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    boost::json::value doc;
    const char* written;
  } cases[] = {
      {"object members go", boost::json::object{{"a", inf}, {"b", -inf}, {"c", nan}, {"k", 1}}, R"({"k":1})"},
      {"list elements become null", boost::json::array{inf, 2, nan}, "[null,2,null]"},
      {"nested", boost::json::object{{"o", boost::json::object{{"p", boost::json::array{-inf}}, {"q", inf}}}},
       R"({"o":{"p":[null]}})"},
      {"a string that says so stays", boost::json::object{{"s", "NaN Infinity"}}, R"({"s":"NaN Infinity"})"},
      {"the int64 ends and 2^63 stay", boost::json::array{INT64_MAX, INT64_MIN, uint64_t{1} << 63, 9223372036854775808.0},
       "[9223372036854775807,-9223372036854775808,9223372036854775808,9.223372036854776E18]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json::serialize(c.doc), c.written);
    if (c.doc.is_object()) {
      EXPECT_EQ(json::serialize(c.doc.as_object()), c.written);
    }
    std::string streamed;
    codec::JsonText(streamed).value(c.doc);
    EXPECT_EQ(streamed, c.written);
  }
  for (double d : {inf, -inf, nan}) {
    std::string streamed;
    codec::JsonText(streamed).number(d);
    EXPECT_EQ(streamed, "0E0");
  }
  // Read: the parser's non-finite numbers are dropped as the writer drops them.
  EXPECT_EQ(json::serialize(*json::parse(R"({"x":1e400,"y":-1e400,"z":0e400,"l":[0e400,1],"k":"7"})")),
            R"({"l":[null,1],"k":"7"})");
  // Text an earlier writer stored with bare NaN or Infinity reads the same way;
  // anything else that is not JSON still fails.
  EXPECT_FALSE(json::parse(R"({"x":Infinity})"));
  EXPECT_EQ(json::serialize(*json::parseStored(R"({"x":Infinity,"y":-Infinity,"z":NaN,"s":"NaN","e":"\"NaN"})")),
            R"({"s":"NaN","e":"\"NaN"})");
  EXPECT_FALSE(json::parseStored(R"({"x":Infinity,)"));
  EXPECT_FALSE(json::parseStored(R"({"x":Nonsense})"));
}
