/*
 * Holds the default answers that take some work, while the simpler defaults sit inline in the
 * header. Most hand the job to the progression, passage or outfit rules and write only to the
 * actor or target passed in. addExperienceUnderLevelCap is not virtual, yet it asks the virtual
 * levelCapFor, so an override of the cap changes it too.
 */
#include "sim/world/world_neighbours.h"

#include <algorithm>
#include <boost/json.hpp>

#include "sim/progression/character_progress.h"
#include "sim/protocol/event_payloads.h"
#include "sim/quests/passage_catalog.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

std::vector<std::string> WorldNeighbours::backfillPassageFlags(HeadlessActor& a) {
  return PassageFlags::backfill(a.storyFlags, a.floorId, a.questLog, a.tileX(), a.tileY());
}

int64_t WorldNeighbours::levelCapFor(int64_t) const { return CharacterProgress::kMaxLevel; }

// With a limit of 1000, a total of 900 plus 300 gives 1000, while a total already at 1200 stays
// 1200 instead of being cut back.
int64_t WorldNeighbours::addExperienceUnderLevelCap(int64_t experience, int64_t amount, int64_t rebirths) const {
  if (amount <= 0) return experience;
  // An override may answer any number, so the cap is brought into 1..kMaxLevel before it is used
  // to look up experience.
  const int64_t cap = std::clamp<int64_t>(levelCapFor(rebirths), 1, CharacterProgress::kMaxLevel);
  const int64_t limit = cap >= CharacterProgress::kMaxLevel ? CharacterProgress::maxExperience()
                                                            : CharacterProgress::experienceForLevel(cap);
  // Saturating: a hostile amount cannot overflow the sum.
  const int64_t sum = experience > INT64_MAX - amount ? INT64_MAX : experience + amount;
  return CharacterProgress::clampExperience(std::max(experience, std::min(sum, limit)));
}

void WorldNeighbours::refillVitalsToClassCap(HeadlessActor& a) const {
  // The level comes from the stored experience, so a gain must be written to the actor before this
  // call. The two calls below take level and class in opposite order.
  const int64_t level = CharacterProgress::levelFromExperience(a.experience);
  a.maxHp = CharacterProgress::maxHitPointsFor(level, a.hunterClassId, a.skillPoints);
  a.maxMana = CharacterProgress::maxManaFor(a.hunterClassId, level, a.skillPoints);
  a.hp = a.maxHp;
  a.mana = a.maxMana;
}

void WorldNeighbours::mergeOutfitProgress(OutfitProgress& target, const OutfitProgress& source) const {
  target.mergeFrom(source);
}

std::vector<codec::WireTime> WorldNeighbours::recordTaskStart(const std::vector<codec::WireTime>& starts,
                                                              codec::WireTime start) const {
  std::vector<codec::WireTime> out = starts;
  if (std::find(out.begin(), out.end(), start) == out.end()) out.push_back(start);
  std::sort(out.begin(), out.end());
  return out;
}

WorldNeighbours& WorldNeighbours::neutral() {
  // Built on first use and shared by its callers; the class has no data fields, so sharing carries
  // no state between worlds.
  static WorldNeighbours none;
  return none;
}

}  // namespace vorthune
