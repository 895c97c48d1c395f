/*
 * Shortens amounts by cutting them to tenths of a thousand, million or billion. Both public
 * formats run through one signed wrapper and one unsigned core and differ in suffixes and limit;
 * the label builder combines three such forms.
 */
#include "utils/compact_number.h"

#include <algorithm>
#include <array>

namespace vorthune {
namespace {

struct Suffixes {
  const char* thousand;
  const char* million;
  const char* billion;
};

// Works on the magnitude so that the most negative value has no overflow.
std::string compactMagnitude(uint64_t v, uint64_t fullBelow, const Suffixes& s) {
  if (v < fullBelow || v < 1000) return std::to_string(v);
  uint64_t unit = 1000;
  const char* suffix = s.thousand;
  if (v >= 1000000000ull) {
    unit = 1000000000ull;
    suffix = s.billion;
  } else if (v >= 1000000ull) {
    unit = 1000000ull;
    suffix = s.million;
  }
  // Integer division cuts instead of rounding: 15399 with unit 1000 gives 153 tenths and "15.3k",
  // while 2000 gives 20 and prints as "2k".
  uint64_t tenths = v / (unit / 10);
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += char('0' + tenths % 10);
  }
  return out + suffix;
}

std::string compact(int64_t value, int64_t fullBelow, const Suffixes& s) {
  uint64_t limit = fullBelow <= 0 ? 0 : uint64_t(fullBelow);
  // Unsigned negation gives the magnitude even of the smallest int64_t, whose positive counterpart
  // does not fit the signed type.
  if (value < 0) return "-" + compactMagnitude(0 - uint64_t(value), limit, s);
  return compactMagnitude(uint64_t(value), limit, s);
}

constexpr Suffixes kLower{"k", "kk", "kkk"};
constexpr Suffixes kKmb{"K", "M", "B"};

}  // namespace

std::string formatCompactNumber(int64_t value, int64_t fullBelow) { return compact(value, fullBelow, kLower); }

std::string formatKmbNumber(int64_t value) { return compact(value, 1000, kKmb); }

std::vector<std::string> resourceLabelCandidates(int64_t have, int64_t need, int64_t bonus,
                                                 std::string_view separator) {
  std::array<std::string (*)(int64_t), 3> forms = {
      [](int64_t v) { return std::to_string(v); },
      [](int64_t v) { return formatCompactNumber(v, 10000); },
      [](int64_t v) { return formatCompactNumber(v); },
  };
  std::vector<std::string> out;
  for (auto form : forms) {
    std::string label = form(have);
    if (bonus >= 1) label += " +" + form(bonus);
    label += separator;
    label += form(need);
    // Small amounts read alike in every form: 500 of 800 gives "500 / 800" three times, and one is
    // kept.
    if (std::find(out.begin(), out.end(), label) == out.end()) out.push_back(std::move(label));
  }
  return out;
}

}  // namespace vorthune
