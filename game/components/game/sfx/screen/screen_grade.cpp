/*
 * Holds the fixed grade presets, picks one by mood id, and does the arithmetic that blends,
 * compares and adjusts grades and turns them into matrices. A lookup hands out a reference to a
 * preset that lives as long as the program, while blending and adjusting return new values and
 * leave their inputs alone. The two matrix builders read separate fields: the colour matrix takes
 * saturation, contrast, exposure, gains and lifts, the bright pass takes bloom and its threshold.
 * The vignette enters neither matrix and is just carried along.
 */
#include "components/game/sfx/screen/screen_grade.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace vorthune {

namespace {

// saturation, contrast, exposure, gains, lifts, vignette, bloom, threshold
constexpr ScreenGrade kSurfaceGrade{1.06, 1.04, 1.0, 1.0, 1.0, 1.0, 0, 0, 0, 0.2, 0.4, 0.8};
constexpr ScreenGrade kUndergroundGrade{0.94, 1.08, 1.0, 1.02, 1.0, 0.98, 0, 0, 0.012, 0.42, 0.85, 0.5};
constexpr ScreenGrade kCrystalGrade{1.04, 1.06, 1.0, 0.97, 1.0, 1.05, 0, 0, 0.012, 0.38, 1.0, 0.5};
constexpr ScreenGrade kForestGrade{1.12, 1.04, 1.0, 0.99, 1.03, 0.98, 0, 0, 0, 0.26, 0.45, 0.78};
constexpr ScreenGrade kNightReignGrade{0.7, 1.1, 1.0, 1.02, 1.0, 0.96, 0, 0, 0, 0.55, 0.9, 0.5};
constexpr ScreenGrade kHauntGrade{0.78, 1.08, 1.0, 0.96, 1.01, 1.02, 0, 0.008, 0.014, 0.5, 0.8, 0.55};
constexpr ScreenGrade kUnderwaterGrade{0.88, 0.98, 1.0, 0.9, 1.02, 1.06, 0, 0.01, 0.02, 0.45, 0.7, 0.6};
// With the threshold at 0.95 the bright pass starts at 0.95 * 255 = 242.25, so here and in the
// sands grade near-white channels alone bloom.
constexpr ScreenGrade kFrostGrade{0.9, 1.02, 0.9, 0.95, 1.0, 1.06, 0, 0, 0.015, 0.28, 0.15, 0.95};
constexpr ScreenGrade kGildedGrade{1.05, 1.06, 1.0, 1.05, 1.01, 0.92, 0, 0, 0, 0.24, 0.5, 0.8};
constexpr ScreenGrade kSandsGrade{1.0, 1.05, 0.97, 1.02, 1.0, 0.95, 0, 0, 0, 0.24, 0.15, 0.95};
constexpr ScreenGrade kEmberGrade{1.1, 1.06, 1.0, 1.06, 0.99, 0.9, 0.012, 0, 0, 0.4, 0.95, 0.52};
constexpr ScreenGrade kNeutralGrade{};

// Built on the first call and never freed, so references from forMood stay valid even while other
// statics are being destroyed. The transparent std::less<> lets find take a string_view without
// building a std::string.
const std::map<std::string, const ScreenGrade*, std::less<>>& gradeTable() {
  static const auto* table = [] {
    auto* t = new std::map<std::string, const ScreenGrade*, std::less<>>();
    auto put = [t](std::initializer_list<const char*> ids, const ScreenGrade& g) {
      // The table stores the address of the preset, so what is passed in must outlive it. emplace
      // keeps the first entry if an id is listed twice.
      for (const char* id : ids) t->emplace(id, &g);
    };
    put({"surface", "thunderhead_cliffs"}, kSurfaceGrade);
    put({"undercroft", "cavern", "cave", "rustroot_mines", "gearhall_depths"}, kUndergroundGrade);
    put({"crystal", "starlit_sanctum"}, kCrystalGrade);
    put({"elvish_forest", "whispering_pines", "moonshadow_glen", "thornwild_glade", "coilvine_jungle",
         "petalsfall_shrine"},
        kForestGrade);
    put({"night_reign"}, kNightReignGrade);
    put({"graveyard", "hallowmere", "underworld_necromancer", "occultist", "voidglass_chasm", "warped_forest",
         "scalefen_bog", "infected_lair"},
        kHauntGrade);
    put({"underwater", "hadal_trench"}, kUnderwaterGrade);
    put({"niflheim_frost", "ice", "snow"}, kFrostGrade);
    put({"egyptian_ruins", "gilded_throne_vault"}, kGildedGrade);
    put({"kemet_sands"}, kSandsGrade);
    put({"vorthune", "lava", "dragon_wasteland", "sunforge_caldera", "vyreperch_crater", "dark_citadel"},
        kEmberGrade);
    return t;
  }();
  return *table;
}

}  // namespace

const ScreenGrade& ScreenGrade::surface() { return kSurfaceGrade; }
const ScreenGrade& ScreenGrade::underground() { return kUndergroundGrade; }
const ScreenGrade& ScreenGrade::neutral() { return kNeutralGrade; }

const ScreenGrade& ScreenGrade::forMood(std::string_view moodId, bool underground) {
  const auto& table = gradeTable();
  if (auto it = table.find(moodId); it != table.end()) return *it->second;
  return underground ? ScreenGrade::underground() : kSurfaceGrade;
}

// The braces fill the fields by position, so the order here must follow the declaration order in
// the struct.
ScreenGrade ScreenGrade::lerp(const ScreenGrade& a, const ScreenGrade& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {mix(a.saturation, b.saturation), mix(a.contrast, b.contrast),   mix(a.exposure, b.exposure),
          mix(a.redGain, b.redGain),       mix(a.greenGain, b.greenGain), mix(a.blueGain, b.blueGain),
          mix(a.redLift, b.redLift),       mix(a.greenLift, b.greenLift), mix(a.blueLift, b.blueLift),
          mix(a.vignette, b.vignette),     mix(a.bloom, b.bloom),         mix(a.bloomThreshold, b.bloomThreshold)};
}

bool ScreenGrade::closeTo(const ScreenGrade& a, const ScreenGrade& b, double e) {
  const double fa[] = {a.saturation, a.contrast, a.exposure, a.redGain, a.greenGain, a.blueGain,
                       a.redLift,    a.greenLift, a.blueLift, a.vignette, a.bloom,    a.bloomThreshold};
  const double fb[] = {b.saturation, b.contrast, b.exposure, b.redGain, b.greenGain, b.blueGain,
                       b.redLift,    b.greenLift, b.blueLift, b.vignette, b.bloom,    b.bloomThreshold};
  // Written as a negated <= so that a NaN difference counts as not close. The 12 is the length of
  // both arrays and has to grow with them when a field is added.
  for (size_t i = 0; i < 12; ++i)
    if (!(std::abs(fa[i] - fb[i]) <= e)) return false;
  return true;
}

// Replaces the bloom pair and the exposure as given, unclamped; the other colour fields and the
// vignette stay.
ScreenGrade ScreenGrade::copyWith(double newBloom, double newThreshold, double newExposure) const {
  ScreenGrade g = *this;
  g.bloom = newBloom;
  g.bloomThreshold = newThreshold;
  g.exposure = newExposure;
  return g;
}

// An amount of 0.5 takes a saturation of 0.94 to 0.47; an amount of 1 gives 0, which makes the
// picture grey before the lifts.
ScreenGrade ScreenGrade::desaturated(double amount) const {
  ScreenGrade g = *this;
  g.saturation = saturation * (1 - std::clamp(amount, 0.0, 1.0));
  return g;
}

// The comparisons are exact, so a blend that ends a rounding step away from 1 still counts as a
// colour change. Vignette and bloom play no part.
bool ScreenGrade::colourIsIdentity() const {
  return saturation == 1 && contrast == 1 && exposure == 1 && redGain == 1 && greenGain == 1 && blueGain == 1 &&
         redLift == 0 && greenLift == 0 && blueLift == 0;
}

std::array<float, 20> ScreenGrade::colorMatrix() const {
  constexpr double w[3] = {0.2126, 0.7152, 0.0722};
  const double s = saturation, c = contrast;
  const double g[3] = {redGain * exposure, greenGain * exposure, blueGain * exposure};
  const double lift[3] = {redLift, greenLift, blueLift};
  std::array<float, 20> m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Column j carries input channel j, so its gain goes in by column. The weights add up to 1,
      // so at any saturation a row sums to 1 before contrast and gain, and greys keep their level.
      const double sat = (1 - s) * w[j] + (i == j ? s : 0);
      m[size_t(i * 5 + j)] = float(sat * c * g[j]);
    }
    m[size_t(i * 5 + 3)] = 0;
    // The contrast offset holds mid-grey in place: at 1.08 it is -0.04 * 255 = -10.2, and 127.5 *
    // 1.08 - 10.2 is 127.5 again.
    m[size_t(i * 5 + 4)] = float((lift[i] + (1 - c) * 0.5) * 255);
  }
  m[18] = 1;
  return m;
}

std::array<float, 20> ScreenGrade::brightPassMatrix() const {
  // The upper limit keeps the divisor below at 0.05 or more, so a threshold of 1 cannot divide by
  // zero.
  const double t = std::clamp(bloomThreshold, 0.0, 0.95);
  const double k = bloom / (1 - t);
  std::array<float, 20> m{};
  for (int i = 0; i < 3; ++i) {
    m[size_t(i * 5 + i)] = float(k);
    // Bloom 0.85 at threshold 0.5 gives k = 1.7 and an offset of -216.75: a channel at 127.5 comes
    // out 0, one at 255 comes out 216.75, which is 0.85 of full.
    m[size_t(i * 5 + 4)] = float(-t * k * 255);
  }
  m[18] = 1;
  return m;
}

}  // namespace vorthune
