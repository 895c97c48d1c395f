#pragma once
// UTC timestamps stored as text in character flags:
// "YYYY-MM-DDTHH:MM:SS.mmmZ" (milliseconds since the epoch inside).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

std::string formatUtcTimestamp(int64_t epochMs);
// Reads the form above; the fraction (1 to 3 digits) is optional. Anything
// else, including out-of-range fields, is none.
std::optional<int64_t> parseUtcTimestamp(std::string_view text);

}  // namespace vorthune
