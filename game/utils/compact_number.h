#pragma once
// Compact amounts for places where space is short: 15.3k, 2.3kk, 1.5kkk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

// Truncated to one decimal, never rounded up; values below `fullBelow` (and
// always below 1000) keep their plain digits.
std::string formatCompactNumber(int64_t value, int64_t fullBelow = 1000);
// The same rule with "K", "M" and "B" and the fixed limit 1000.
std::string formatKmbNumber(int64_t value);
// "have / need" labels from longest to shortest for FirstFitText; with a bonus
// of 1 or more "have +bonus / need". Repeated labels are dropped.
std::vector<std::string> resourceLabelCandidates(int64_t have, int64_t need, int64_t bonus = 0,
                                                 std::string_view separator = " / ");

}  // namespace vorthune
