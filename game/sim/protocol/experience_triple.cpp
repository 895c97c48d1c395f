/*
 * Spreads an experience amount over three keys and settles the three back into one, using a single
 * program-wide set of conversions. Replacing that set must not overlap with reads or writes on
 * other threads.
 */
#include "sim/protocol/experience_triple.h"

#include <boost/json/object.hpp>
#include <optional>

#include "core/json.h"

namespace vorthune {
namespace {

ExperienceScales& current() {
  static ExperienceScales s = characterExperienceScales();
  return s;
}

std::optional<int64_t> amountAt(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  auto n = json::asInt(v);
  if (!n) return std::nullopt;
  // A legacy value of -5 becomes 0 but still counts as present, so it can overrule the current
  // one.
  return *n < 0 ? 0 : *n;
}

}  // namespace

ExperienceScales installExperienceScales(const ExperienceScales& scales) {
  // A copy, since a reference would return the newly installed scales.
  ExperienceScales previous = current();
  current() = scales;
  return previous;
}

void writeExperienceTriple(boost::json::object& o, int64_t experience, const ExperienceTripleKeys& keys) {
  const ExperienceScales& s = current();
  o[keys.legacy] = s.legacyFromExperience(experience);
  o[keys.mid] = s.midFromExperience(experience);
  o[keys.current] = experience;
}

int64_t readExperienceTriple(const boost::json::object& o, const ExperienceTripleKeys& keys) {
  const ExperienceScales& s = current();
  const auto legacy = amountAt(o, keys.legacy);
  const auto mid = amountAt(o, keys.mid);
  const auto cur = amountAt(o, keys.current);
  if (cur) {
    // Clamped first: mid and legacy must match the clamped amount.
    const int64_t a = s.clampExperience(*cur);
    if ((!mid || *mid == s.midFromExperience(a)) && (!legacy || *legacy == s.legacyFromExperience(a))) return a;
  }
  if (mid && (!legacy || *legacy == s.legacyFromMid(*mid))) return s.experienceFromMid(*mid);
  // With no usable value this converts 0.
  return s.experienceFromLegacy(legacy.value_or(0));
}

}  // namespace vorthune
