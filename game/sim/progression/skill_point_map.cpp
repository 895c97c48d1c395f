/*
 * Gives the point map saturating adds, revision stamps, sorted copies and order-sensitive
 * comparison; add goes through get and set, so each add stamps a new revision.
 */
#include "sim/progression/skill_point_map.h"

#include <limits>

namespace vorthune {
namespace {
// One thread: a plain counter gives every write of every map its own stamp.
uint64_t gRevisions = 0;
}  // namespace

// The first stamp is 1, which leaves 0 to maps never written.
void SkillPointMap::touch() { _revision = ++gRevisions; }

void SkillPointMap::add(const std::string& id, int64_t delta) {
  const int64_t n = get(id);
  int64_t sum;
  if (__builtin_add_overflow(n, delta, &sum)) {
    // Overflow can only happen in delta's direction, so its sign picks the bound: max + 1 stays
    // max.
    sum = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  set(id, sum);
}

std::map<std::string, int64_t> SkillPointMap::sorted() const {
  std::map<std::string, int64_t> out;
  for (const auto& [id, n] : _entries) out.emplace(id, n);
  return out;
}

bool operator==(const SkillPointMap& a, const SkillPointMap& b) {
  if (a.size() != b.size()) return false;
  auto i = a.begin(), j = b.begin();
  for (; i != a.end(); ++i, ++j) {
    if (i.key() != j.key() || i.value() != j.value()) return false;
  }
  return true;
}

}  // namespace vorthune
