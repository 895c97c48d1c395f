/*
 * Turns typed text into a capitalised character name, once as a final check and once as a lenient
 * pass while the player types. The final check trims, tests and splits the text, rebuilds it in
 * title case, and stops at the first broken rule with that rule's message. The typing pass never
 * refuses: it walks the bytes once, keeps what still fits the shape and remembers the first reason
 * for leaving something out. The text field formatter runs that pass on each edit and puts the
 * caret back inside the shortened text.
 */
#include "save/character_name.h"

#include <algorithm>
#include <vector>

#include "core/ascii_text.h"

namespace vorthune {

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string CharacterName::_titleWord(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = lower(c);
  if (!out.empty()) out[0] = upper(out[0]);
  return out;
}

CharacterNameParse CharacterName::parse(std::string_view text, const NameAllowed& nameAllowed) {
  auto refuse = [](const char* message) { return CharacterNameParse{std::string(message), std::nullopt}; };
  const std::string_view t = ascii_text::trimBlanks(text);
  if (t.empty()) return refuse("Name required");
  // Must come before the split below, which would turn a double space into an empty word and blame
  // its length instead.
  if (t.find("  ") != std::string_view::npos) return refuse("Use a single space between words.");
  // Any byte of a multi-byte code point is outside ASCII, so a byte test
  // refuses exactly the code points that are not letters or spaces.
  for (unsigned char c : t) {
    if (!isAsciiLetter(c) && c != ' ') return refuse("Letters only. No numbers or symbols.");
  }
  std::vector<std::string_view> words;
  for (size_t start = 0;;) {
    const size_t space = t.find(' ', start);
    words.push_back(t.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (words.size() > kMaxWords) return refuse("Use at most 3 words.");
  for (auto w : words) {
    if (w.size() < kMinWordLength) return refuse("Each word needs at least 3 letters.");
  }
  std::string name;
  for (auto w : words) {
    if (!name.empty()) name += ' ';
    name += _titleWord(w);
  }
  // Spaces count too: "anna maria louise" becomes 4+1+5+1+6 = 17 characters and is refused.
  if (name.size() > kMaxLength) return refuse("Name must be at most 16 characters.");
  // The filter sees the rebuilt name, so "aNNA" reaches it as "Anna". An empty std::function
  // throws when called, hence the test first.
  if (nameAllowed && !nameAllowed(name)) return refuse("That name is not allowed. Choose another.");
  return CharacterNameParse{std::nullopt, std::move(name)};
}

CharacterName::Constrained CharacterName::constrainInputTold(std::string_view text) {
  Constrained r;
  std::string& out = r.text;
  const auto drop = [&r](const char* why) {
    if (!r.dropped) r.dropped = why;
  };
  size_t wordsBegun = 0;
  // Counts letters since the last kept space. In "ab cd" the space comes after two letters and is
  // dropped, so c carries on the same word and the result is "Abcd".
  size_t lettersInWord = 0;
  for (unsigned char c : text) {
    // Bytes of a multi-byte code point are never letters or spaces, so they
    // drop out one by one without splitting anything that is kept.
    if (isAsciiLetter(c)) {
      const bool beginsWord = out.empty() || out.back() == ' ';
      if (beginsWord) {
        if (wordsBegun < kMaxWords && out.size() < kMaxLength) {
          out += upper(char(c));
          ++wordsBegun;
          lettersInWord = 1;
        } else {
          drop("Name must be at most 16 characters.");
        }
      } else if (out.size() < kMaxLength) {
        out += lower(char(c));
        ++lettersInWord;
      } else {
        drop("Name must be at most 16 characters.");
      }
    } else if (c == ' ') {
      if (wordsBegun >= kMaxWords) {
        // A space after the third word ends the name: no fourth begins.
        drop("Use at most 3 words.");
        // Going on instead would glue later letters to the third word: "abc def ghi jkl" would
        // give "Abc Def Ghijkl".
        break;
      }
      if (out.empty()) continue;  // leading blanks are trimmed anyway
      if (out.back() == ' ') drop("Use a single space between words.");
      else if (lettersInWord < kMinWordLength) drop("Each word needs at least 3 letters.");
      else if (out.size() >= kMaxLength) drop("Name must be at most 16 characters.");
      else {
        // May be left trailing, since the next word is still to be typed; parse trims it.
        out += ' ';
        lettersInWord = 0;
      }
    } else {
      drop("Letters only. No numbers or symbols.");
    }
  }
  return r;
}

TextEditValue CharacterNameTextFormatter::formatEditUpdate(const TextEditValue& /*oldValue*/,
                                                           const TextEditValue& newValue) {
  std::string filtered = CharacterName::constrainInput(newValue.text);
  // Unchanged text goes back whole, so its selection and composing range survive.
  if (filtered == newValue.text) return newValue;
  const int64_t length = static_cast<int64_t>(filtered.size());
  const int64_t caret = newValue.selectionBase < static_cast<int64_t>(newValue.text.size())
                            ? std::clamp<int64_t>(newValue.selectionBase, 0, length)
                            : length;
  return TextEditValue{std::move(filtered), caret, caret, std::nullopt};
}

}  // namespace vorthune
