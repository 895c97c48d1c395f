#pragma once
// Number texts of the build tooltips: a value with a fixed count of decimals
// (a tie rounds up, as the panels have always shown it), and the skill-stat
// form that drops the decimals of whole numbers.
#include <string>

namespace vorthune {

// x with `decimals` digits after the point (0 to 6); "NaN", "Infinity" and
// "-Infinity" for the non-finite values.
std::string fixedDecimals(double x, int decimals);

// Removes trailing zeros after a decimal point, then a trailing point.
std::string trimDecimalZeros(std::string text);

struct SkillStatText {
  // Whole numbers without decimals, anything else rounded to two decimals
  // with trailing zeros removed (0.30 reads "0.3").
  static std::string number(double value);
};

}  // namespace vorthune
