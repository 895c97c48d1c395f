#pragma once
// Text helpers for wire values. Lengths are counted in UTF-16 code units, as
// the wire form counts them, but a cut never splits a character: a character
// that would straddle the limit is dropped whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorthune::codec {

// The longest prefix of `s` holding at most `maxUnits` UTF-16 code units and
// ending on a character boundary. Bytes that are not valid UTF-8 count as one
// unit each and are kept as they are.
std::string cutToUtf16Units(std::string_view s, size_t maxUnits);

// `s` without leading and trailing white space (ASCII and Unicode spaces).
std::string_view trimWhiteSpace(std::string_view s);

}  // namespace vorthune::codec
