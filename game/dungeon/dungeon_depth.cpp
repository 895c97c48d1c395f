/*
 * Turns a dungeon's level count and a zero-based depth into generation figures. scaleT condenses
 * the two into one difficulty t from 0 to 1, and the size, room, corridor, radius, monster and
 * swarm figures all grow with that t, so a change to it shifts them together.
 */
#include "dungeon/dungeon_depth.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorthune {

// Throws on reversed bounds, where std::clamp would be undefined.
int64_t checkedClamp(int64_t x, int64_t lo, int64_t hi) {
  if (lo > hi) throw std::invalid_argument("clamp bounds out of order: " + std::to_string(lo) + " > " +
                                           std::to_string(hi));
  return std::min(std::max(x, lo), hi);
}

double checkedClamp(double x, double lo, double hi) {
  if (lo > hi) throw std::invalid_argument("clamp bounds out of order");
  return std::min(std::max(x, lo), hi);
}

// Rises from 0 at two levels to 1 at ten: six levels give 0.5.
double DungeonDepth::dungeonCommitment(int64_t levelCount) {
  if (levelCount <= 2) return 0;
  return checkedClamp(static_cast<double>(levelCount - 2) / 8, 0.0, 1.0);
}

// Longer dungeons start harder and climb faster. With ten levels the first has t = 0.52 and the
// last is capped at 1; with two levels t runs from 0 to 0.48. A single level stays at 0, which
// also avoids dividing by zero.
double DungeonDepth::scaleT(int64_t d, int64_t levelCount) {
  const double c = dungeonCommitment(levelCount);
  const double f = levelCount > 1 ? static_cast<double>(d) / static_cast<double>(levelCount - 1) : 0.0;
  const double a = c * 0.52;
  return checkedClamp(a + ((f * f) * 0.45 + f * 0.55) * (0.48 + a), 0.0, 1.0);
}

int64_t DungeonDepth::scaledMapSize(int64_t base, int64_t levelCount, int64_t d) {
  const double t = scaleT(d, levelCount);
  // Growth stops at 36 above base: base 100 at t = 1 gives 145, cut to 136. The test keeps base +
  // 36 from overflowing.
  const int64_t hi = base > std::numeric_limits<int64_t>::max() - 36 ? std::numeric_limits<int64_t>::max() : base + 36;
  return checkedClamp(rounded(static_cast<double>(base) * (t * 0.45 + 1)), base, hi);
}

std::pair<int64_t, int64_t> DungeonDepth::scaledRoomSizes(int64_t levelCount, int64_t d, int64_t mapSize,
                                                          int64_t roomMax, int64_t roomMin) {
  const double t = scaleT(d, levelCount);
  const int64_t span = std::max<int64_t>(1, roomMax - roomMin);
  const double a = static_cast<double>(span) * t;
  const int64_t growMin = rounded(0.72 * a + (static_cast<double>(roomMin) * t) * 0.38);
  const int64_t growMax = rounded(a * 0.95 + (static_cast<double>(roomMax) * t) * 0.42);
  // A room may take about a third of the map inside its margin: size 64 gives 16. The floor of
  // roomMin + 2 keeps the cap above roomMin, so neither clamp below sees reversed bounds.
  const int64_t cap = std::max<int64_t>(roomMin + 2, (mapSize - 16) / 3);
  const int64_t lo = checkedClamp(roomMin + growMin, roomMin, cap);
  const int64_t hi = checkedClamp(roomMax + growMax, lo, cap);
  return {lo, hi};
}

int64_t DungeonDepth::scaledRoomTarget(int64_t levelCount, int64_t d, DungeonRandom& random, int64_t roomCountMax,
                                       int64_t roomCountMin) {
  const double t = scaleT(d, levelCount);
  const int64_t bonus = rounded(static_cast<double>(std::max<int64_t>(0, roomCountMax - roomCountMin)) * t * 0.72);
  // The bonus lifts the low end of the draw: counts 8 to 12 at t = 1 give base 11, so the result
  // is 11 or 12.
  const int64_t base = checkedClamp(roomCountMin + bonus, roomCountMin, roomCountMax);
  const int64_t n = checkedClamp(roomCountMax - base + 1, int64_t{1}, int64_t{99});
  return base + random.intBelow(n);
}

int64_t DungeonDepth::corridorHalfWidth(int64_t levelCount, int64_t d, bool wide) {
  const double t = scaleT(d, levelCount);
  // Half-width is counted from the centre line, and wide layouts never drop below 1.
  const int64_t w = t >= 0.58 ? 2 : (t >= 0.18 ? 1 : 0);
  return wide ? std::max<int64_t>(1, w) : w;
}

int64_t DungeonDepth::scaledCircularRadiusBonus(int64_t levelCount, int64_t d) {
  const double t = scaleT(d, levelCount);
  return rounded((t * t) * 3 + t * 5);
}

int64_t DungeonDepth::scaledMonstersPerZone(int64_t base, int64_t levelCount, int64_t d) {
  const double t = scaleT(d, levelCount);
  constexpr int64_t kQuarter = std::numeric_limits<int64_t>::max() / 4;
  // At t = 1 the factor is 4.5, so the cap of four times base applies: 4 gives 16, not 18.
  const int64_t hi = base > kQuarter ? std::numeric_limits<int64_t>::max() : 4 * base;
  return checkedClamp(rounded(static_cast<double>(base) * ((t * t) * 2.35 + 1 + t * 1.15)), base, hi);
}

double DungeonDepth::swarmTightness(int64_t levelCount, int64_t d) {
  const double t = scaleT(d, levelCount);
  if (t <= 0.05) return 0;
  return checkedClamp((t * t) * 0.42 + t * 0.58, 0.0, 1.0);
}

std::string DungeonDepth::romanNumeral(int64_t n) {
  // Largest value first, with 9 and 4 as entries of their own, so 14 becomes X then IV. Zero or
  // less gives an empty string.
  static constexpr std::pair<int64_t, const char*> kTable[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
  std::string out;
  for (const auto& [value, text] : kTable)
    while (n >= value) {
      out += text;
      n -= value;
    }
  return out;
}

}  // namespace vorthune
