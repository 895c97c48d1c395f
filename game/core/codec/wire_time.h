#pragma once
// Time points on the wire: UTC ISO-8601 text with milliseconds and "Z"
// ("2026-03-01T12:00:00.000Z"), the microseconds appended when not 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune::codec {

// An instant as microseconds since the Unix epoch, UTC.
struct WireTime {
  int64_t epochMicros = 0;
  static WireTime fromEpochMs(int64_t ms) { return WireTime{ms * 1000}; }
  int64_t epochMs() const { return epochMicros / 1000 - (epochMicros % 1000 < 0 ? 1 : 0); }
  auto operator<=>(const WireTime&) const = default;
};

// Years outside 0000..9999 are clamped into them so the text keeps its form.
std::string formatWireTime(WireTime t);

// An ISO-8601 date ("2026-03-01"), optionally with a time ("T" or one space,
// then HH:MM, :SS and a fraction of up to nine digits, extra digits dropped)
// and a zone ("Z", "+HH", "+HH:MM", "+HHMM"). A text without zone is read as
// UTC, so that every peer reads the same instant. Anything else is none.
std::optional<WireTime> parseWireTime(std::string_view text);

// The time rule of the event reader: only text counts; it is trimmed (unless
// `trim` is false, when surrounding blanks make it unparsable); blank and
// unparsable text give none.
std::optional<WireTime> readWireTime(std::string_view text, bool trim = true);

}  // namespace vorthune::codec
