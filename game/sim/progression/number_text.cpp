#include "sim/progression/number_text.h"

#include <cmath>
#include <cstdio>

namespace vorthune {
namespace {
constexpr long double kPow10[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};

std::string nonFinite(double x) {
  if (std::isnan(x)) return "NaN";
  return x > 0 ? "Infinity" : "-Infinity";
}
}  // namespace

std::string fixedDecimals(double x, int decimals) {
  if (!std::isfinite(x)) return nonFinite(x);
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  char buf[400];
  if (std::fabs(x) >= 1e15) {
    // Beyond this every double is whole: no rounding to decide.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
  }
  // The extended product is exact (or nearly so) for the small powers used
  // here, so a tie is seen as a tie and goes to the larger neighbour.
  const long double scaled = std::floor(static_cast<long double>(x) * kPow10[decimals] + 0.5L);
  const long double value = scaled / kPow10[decimals];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  std::string out = buf;
  if (out[0] == '-') {
    bool zero = true;
    for (size_t i = 1; i < out.size(); ++i) {
      if (out[i] != '0' && out[i] != '.') zero = false;
    }
    if (zero) out.erase(0, 1);
  }
  return out;
}

std::string trimDecimalZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string SkillStatText::number(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == std::floor(value)) return fixedDecimals(value, 0);
  return trimDecimalZeros(fixedDecimals(value, 2));
}

}  // namespace vorthune
