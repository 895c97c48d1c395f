#pragma once
// The word filter of chat, character names and guild names. Listed words are
// found also behind capitals, look-alike digits and symbols ("3" for e, "@"
// for a), doubled letters, the usual endings and letters spaced apart. Only
// ASCII letters, digits, "@" and "$" make tokens: every other character
// separates them, so masking works on the UTF-8 bytes directly and keeps
// the text's length in every unit. No pattern engine is involved.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorthune {

class ContentFilter {
 public:
  // Most entries a list may hold; later ones are ignored, so a long list
  // from configuration cannot make every message slow.
  static constexpr size_t kMaxEntries = 256;

  // Entries are trimmed and lower-cased; empty ones and "#" comments are
  // skipped; a leading "*" marks a stem (matched anywhere in a token), any
  // other entry is a whole word (matched with one of the endings).
  explicit ContentFilter(const std::vector<std::string_view>& entries);
  // The process-wide filter over the built-in list, made on first use.
  static const ContentFilter& shared();
  static const std::vector<std::string_view>& builtInEntries();

  // The text with every listed word replaced by "*" one for one; the given
  // string itself (its buffer untouched) when nothing matched.
  std::string mask(std::string text) const;
  // False when the name hides a listed word, also across its parts (a word
  // split by spaces, dots or underscores).
  bool nameAllowed(std::string_view name) const;

  // The steps, for tests: normalised tokens and the word test.
  struct Token {
    size_t begin = 0;  // byte offsets in the text (token characters are ASCII)
    size_t end = 0;
    std::string text;  // normalised
  };
  static std::vector<Token> tokens(std::string_view text);
  static std::string collapseRepeats(std::string_view word);
  bool matchesWord(std::string_view word) const;

  size_t stemCount() const { return _stems.size(); }
  size_t wholeWordCount() const { return _wholeWords.size(); }

 private:
  struct Stem {
    std::string text;
    std::string collapsed;
  };
  // Marks the tokens to mask; false when none is.
  bool markTokens(const std::vector<Token>& tokens, std::vector<bool>& marked) const;
  std::vector<Stem> _stems;
  std::vector<std::string> _wholeWords;
  // Every whole word with every ending, looked up whole rather than walked:
  // the exact candidates, and by collapsed form the shortest candidate
  // (a collapsed match needs at least its length).
  std::unordered_set<std::string> _exact;
  std::unordered_map<std::string, size_t> _shortestByCollapsed;
};

// The players the signed-in account has blocked, by trimmed lower-cased name.
class ChatSafety {
 public:
  // Most names kept; a longer list from the account service is cut.
  static constexpr size_t kMaxBlocked = 1000;
  void replaceBlocked(const std::vector<std::string>& names);
  bool blocks(std::string_view name) const;
  size_t size() const { return _blocked.size(); }

 private:
  std::vector<std::string> _blocked;  // sorted
};
// The signed-in account's list, refilled with its compliance record and
// emptied on sign-out; the chat reads it.
ChatSafety& chatSafety();

}  // namespace vorthune
