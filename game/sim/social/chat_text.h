#pragma once
// Chat texts and names as they may travel: control characters (C0, C1)
// become spaces and invisible format characters (zero-width joiners and
// spaces, bidi marks and overrides) are dropped, by their Unicode category,
// before any length or word check. Left in, they split a listed word into
// harmless tokens or make a line read like a system line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune::chat_text {

// Cc to " ", Cf dropped, malformed UTF-8 as U+FFFD; the rest unchanged.
std::string clean(std::string_view text);
// The text's length in UTF-16 code units (the unit of the chat limits).
size_t utf16Length(std::string_view text);
// ASCII letters lower-cased, every other byte kept: names compare so.
std::string lowerAscii(std::string_view text);
// The words of a typed line, split at every run of white space.
std::vector<std::string_view> words(std::string_view text);

}  // namespace vorthune::chat_text
