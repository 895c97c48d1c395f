/*
 * Writes amounts in full with thousands separators, or in short form.
 */
#include "utils/currency_format.h"

#include "utils/compact_number.h"

namespace vorthune {

std::string formatExactCurrency(int64_t amount) {
  uint64_t magnitude = amount < 0 ? 0 - uint64_t(amount) : uint64_t(amount);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (amount < 0) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 gets them at i = 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string formatCompactCurrency(int64_t amount) { return formatCompactNumber(amount, 10000); }

}  // namespace vorthune
