#pragma once
// Exact amounts where the player must see every unit: 1,234,567.
#include <cstdint>
#include <string>

namespace vorthune {

std::string formatExactCurrency(int64_t amount);
// formatCompactNumber with the limit 10000.
std::string formatCompactCurrency(int64_t amount);

}  // namespace vorthune
