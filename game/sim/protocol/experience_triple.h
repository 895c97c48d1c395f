#pragma once
// An experience amount travels under three keys, one per experience scale
// (legacy, middle, current). The conversions are the character progression's;
// a test may pin others.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string_view>

namespace vorthune {

struct ExperienceScales {
  int64_t (*legacyFromExperience)(int64_t);
  int64_t (*midFromExperience)(int64_t);
  int64_t (*experienceFromMid)(int64_t);
  int64_t (*experienceFromLegacy)(int64_t);
  int64_t (*legacyFromMid)(int64_t);
  int64_t (*clampExperience)(int64_t);
};
// The character progression's conversions, the default. Declared here and
// defined beside the level tables (sim/progression/character_progress.cpp),
// so that the wire vocabulary needs no include of the rules above it.
const ExperienceScales& characterExperienceScales();
// Replaces the conversions (a test pins its own); returns the previous ones.
ExperienceScales installExperienceScales(const ExperienceScales& scales);

struct ExperienceTripleKeys {
  std::string_view legacy = "experience";
  std::string_view mid = "levelXp";
  std::string_view current = "levelXp2";
};

// Writes legacy, mid and current in that order.
void writeExperienceTriple(boost::json::object& o, int64_t experience, const ExperienceTripleKeys& keys = {});
// Each value counts only as a number (truncated, negative read 0); the current
// one wins unless a present mid or legacy value disagrees with it, then the mid
// one when the legacy agrees with it (or is missing), else the legacy one.
int64_t readExperienceTriple(const boost::json::object& o, const ExperienceTripleKeys& keys = {});

}  // namespace vorthune
