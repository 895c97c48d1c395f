/*
 * Finds listed words by cutting a text into normalised tokens and testing these against tables
 * that the constructor fills once. tokens keeps the byte offsets, matchesWord judges one word, and
 * markTokens applies it to a whole list, including letters typed apart. mask and nameAllowed both
 * build on those marks: one overwrites the marked bytes, the other refuses and also tests all
 * tokens joined. ChatSafety stands apart, holding a sorted list of blocked names that is replaced
 * as a whole.
 */
#include "sim/social/content_filter.h"

#include <algorithm>

#include "core/codec/wire_text.h"
#include "sim/social/chat_text.h"

namespace vorthune {

namespace {

// The empty ending makes the bare word a candidate too. Endings are only appended, so "damn" gives
// "damned" and "damning" without any change of spelling.
constexpr std::string_view kEndings[] = {"", "s", "es", "er", "ers", "ed", "ing", "in"};

bool isTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '$';
}

// One character in, one out, so a token's text is as long as its byte range. The digits 2, 6 and 9
// stay as they are.
char normalised(unsigned char c) {
  switch (c) {
    case '$':
    case '5': return 's';
    case '0': return 'o';
    case '1': return 'i';
    case '3': return 'e';
    case '4':
    case '@': return 'a';
    case '7': return 't';
    case '8': return 'b';
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return static_cast<char>(c);
}

}  // namespace

const std::vector<std::string_view>& ContentFilter::builtInEntries() {
  // Stems (marked "*") are found anywhere in a token; whole words only with
  // one of the endings. Content owners may swap entries freely.
  static const std::vector<std::string_view> kEntries = {
      "*fuck",   "*shit",    "*cunt",   "*bitch",   "*whore",   "*slut",     "*pussy",  "*penis",
      "*vagina", "*dildo",   "*twat",   "*bollock", "*asshole", "*arsehole", "*jizz",   "*porn",
      "*rapist", "*nazi",    "*horny",  "*blowjob", "*handjob", "*cocksuck", "*bastard",
      "ass",     "arse",     "cock",    "dick",     "prick",    "piss",      "crap",    "damn",
      "tits",    "titty",    "boob",    "wanker",   "bugger",   "douche",    "jerkoff", "skank",
      "milf",    "anal",     "anus",    "rape",     "sex",      "sexy",      "nude",    "boner",
      "cumshot", "semen",    "orgasm",  "hentai",   "incest",   "pedo",      "wank",    "scrotum",
  };
  return kEntries;
}

ContentFilter::ContentFilter(const std::vector<std::string_view>& entries) {
  // The limit counts raw entries, so blank ones and "#" comments use up places as well.
  const size_t n = std::min(entries.size(), kMaxEntries);
  for (size_t i = 0; i < n; ++i) {
    // Entries are lower-cased but not put through the look-alike mapping, so they must be spelled
    // in letters: a "3" in an entry would never meet a token, where it has become "e".
    std::string e = chat_text::lowerAscii(codec::trimWhiteSpace(entries[i]));
    if (e.empty() || e.front() == '#') continue;
    if (e.front() == '*') {
      e.erase(0, 1);
      if (e.empty()) continue;  // a lone star would match every token
      std::string collapsed = collapseRepeats(e);
      _stems.push_back({std::move(e), std::move(collapsed)});
    } else {
      _wholeWords.push_back(std::move(e));
    }
  }
  for (const std::string& w : _wholeWords) {
    for (std::string_view ending : kEndings) {
      std::string candidate = w + std::string(ending);
      std::string collapsed = collapseRepeats(candidate);
      auto [it, fresh] = _shortestByCollapsed.emplace(std::move(collapsed), candidate.size());
      // Several candidates can share one collapsed form. "piss" and "pisss" both give "pis", and
      // the smaller length, 4, is kept: "pis" passes later and "pissss" is caught.
      if (!fresh) it->second = std::min(it->second, candidate.size());
      _exact.insert(std::move(candidate));
    }
  }
}

const ContentFilter& ContentFilter::shared() {
  // The language runs this initialisation once, even when several threads arrive together, and the
  // filter is const from then on.
  static const ContentFilter filter(builtInEntries());
  return filter;
}

std::vector<ContentFilter::Token> ContentFilter::tokens(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    // Bytes of multi-byte UTF-8 characters are all above the ASCII range, so they separate tokens
    // and are never masked.
    if (!isTokenChar(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    Token t;
    t.begin = i;
    while (i < text.size() && isTokenChar(static_cast<unsigned char>(text[i]))) {
      t.text.push_back(normalised(static_cast<unsigned char>(text[i])));
      ++i;
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  return out;
}

std::string ContentFilter::collapseRepeats(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (size_t i = 0; i < word.size(); ++i) {
    if (i == 0 || word[i] != word[i - 1]) out.push_back(word[i]);
  }
  return out;
}

bool ContentFilter::matchesWord(std::string_view word) const {
  if (word.empty()) return false;
  const std::string collapsed = collapseRepeats(word);
  for (const Stem& s : _stems) {
    if (s.collapsed.size() > collapsed.size()) continue;  // neither form can hold it
    if (word.find(s.text) != std::string_view::npos) return true;
    // Stems have no minimum length, unlike whole words: "bolock" is caught by "*bollock", since
    // both collapse to the same form.
    if (collapsed.find(s.collapsed) != std::string::npos) return true;
  }
  if (_exact.count(std::string(word))) return true;
  auto it = _shortestByCollapsed.find(collapsed);
  return it != _shortestByCollapsed.end() && word.size() >= it->second;
}

bool ContentFilter::markTokens(const std::vector<Token>& tokens, std::vector<bool>& marked) const {
  marked.assign(tokens.size(), false);
  bool any = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (matchesWord(tokens[i].text)) marked[i] = any = true;
  }
  // Letters spaced apart: a whole run of three or more one-letter tokens is
  // tested as one word, never a part of it.
  for (size_t i = 0; i < tokens.size();) {
    if (tokens[i].text.size() != 1) {
      ++i;
      continue;
    }
    size_t j = i;
    std::string joined;
    while (j < tokens.size() && tokens[j].text.size() == 1) joined += tokens[j++].text;
    // "d a m n" is joined to "damn" and all four letters are marked, while "a d a m n" gives
    // "adamn", which matches nothing. Runs of one or two letters are left alone.
    if (j - i >= 3 && matchesWord(joined)) {
      for (size_t k = i; k < j; ++k) marked[k] = true;
      any = true;
    }
    i = j;
  }
  return any;
}

std::string ContentFilter::mask(std::string text) const {
  const std::vector<Token> found = tokens(text);
  if (found.empty()) return text;
  std::vector<bool> marked;
  if (!markTokens(found, marked)) return text;
  // The tokens hold offsets rather than views, so they still fit after the text has been moved.
  std::string out = std::move(text);
  for (size_t i = 0; i < found.size(); ++i) {
    if (marked[i]) std::fill(out.begin() + static_cast<std::ptrdiff_t>(found[i].begin),
                             out.begin() + static_cast<std::ptrdiff_t>(found[i].end), '*');
  }
  return out;
}

bool ContentFilter::nameAllowed(std::string_view name) const {
  const std::vector<Token> found = tokens(name);
  // A name without any ASCII letter, digit, "@" or "$" has no tokens and is allowed.
  if (found.empty()) return true;
  std::vector<bool> marked;
  if (markTokens(found, marked)) return false;
  std::string joined;
  // Joins tokens of every length, which chat does not do: "da_mn" is refused as a name, but "da
  // mn" stays unmasked in a message.
  for (const Token& t : found) joined += t.text;
  return !matchesWord(joined);
}

void ChatSafety::replaceBlocked(const std::vector<std::string>& names) {
  _blocked.clear();
  for (const std::string& n : names) {
    // Checked before duplicates are removed, so repeated names count towards the limit; blank ones
    // do not.
    if (_blocked.size() >= kMaxBlocked) break;
    std::string key = chat_text::lowerAscii(codec::trimWhiteSpace(n));
    if (!key.empty()) _blocked.push_back(std::move(key));
  }
  // unique drops only neighbouring duplicates and blocks uses a binary search, so both need the
  // list sorted.
  std::sort(_blocked.begin(), _blocked.end());
  _blocked.erase(std::unique(_blocked.begin(), _blocked.end()), _blocked.end());
}

bool ChatSafety::blocks(std::string_view name) const {
  // The name gets the same trimming and lower-casing as the stored keys; without it the search
  // would miss names that differ only in capitals.
  const std::string key = chat_text::lowerAscii(codec::trimWhiteSpace(name));
  return !key.empty() && std::binary_search(_blocked.begin(), _blocked.end(), key);
}

ChatSafety& chatSafety() {
  static ChatSafety safety;
  return safety;
}

}  // namespace vorthune
