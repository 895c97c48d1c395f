/*
 * Turns English interface text into the installed language. L10n::install fills one shared state:
 * exact entries, entries keyed in capitals, and templates sorted longest literal first.
 * L10n::render tries the whole text, then the cache, then goes line by line through those three,
 * sending captured values back through itself. L10n::tr stops at the exact entry. While the table
 * is empty, texts come back unchanged.
 */
#include "l10n/l10n.h"

#include <algorithm>
#include <unordered_map>

#include "core/ordered_map.h"
#include "platform/intl/format.h"

namespace vorthune {
namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `name` is a view into the scanned text, so that text has to outlive the Placeholder.
struct Placeholder {
  size_t begin;  // position of '{'
  size_t end;    // one past '}'
  std::string_view name;
};

// The placeholders of a text, left to right: "{" name "}" where the name is an
// ASCII identifier. Anything else in braces is plain text.
std::vector<Placeholder> placeholdersOf(std::string_view text) {
  std::vector<Placeholder> out;
  size_t i = 0;
  while ((i = text.find('{', i)) != std::string_view::npos) {
    size_t j = i + 1;
    if (j < text.size() && isNameStart(text[j])) {
      ++j;
      while (j < text.size() && isNameChar(text[j])) ++j;
      if (j < text.size() && text[j] == '}') {
        out.push_back({i, j + 1, text.substr(i + 1, j - i - 1)});
        i = j + 1;
        continue;
      }
    }
    // Moves one past the brace only, so in "{{gold}" the scan still finds the placeholder at index
    // 1.
    ++i;
  }
  return out;
}

// Needs at least one ASCII capital and no ASCII small letter: "HP 20" qualifies, "20" does not.
bool allCapitals(std::string_view line) {
  bool upper = false;
  for (char c : line) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  return upper;
}

struct State {
  // Its order matters: install breaks ties between templates, and between keys with equal
  // capitals, by it.
  InsertionOrderedMap<std::string, std::string> table;
  // Keys are English in capitals, values the translation as written; renderLine capitalises the
  // value on the way out.
  std::unordered_map<std::string, std::string> upperTable;
  std::vector<L10nTemplate> templates;
  // Only looked up and emptied wholesale, never iterated.
  std::unordered_map<std::string, std::string> renderCache;
  std::string languageCode = "en";
  int64_t revision = 0;
};

State& state() {
  static State s;
  return s;
}

std::string renderLine(std::string_view line) {
  State& s = state();
  if (allCapitals(line)) {
    auto it = s.upperTable.find(std::string(line));
    if (it != s.upperTable.end()) return engine::intl::toUpper(it->second, s.languageCode);
  }
  // The list is sorted by literal length, so the first match is the one with the most fixed text.
  for (const auto& t : s.templates) {
    auto captured = t.match(line);
    if (!captured) continue;
    // A captured value may have an entry of its own. The recursion ends because match demands
    // literal text, which makes each captured value shorter than its line.
    for (auto& [name, value] : *captured) value = L10n::render(value);
    return t.fillTranslation(*captured);
  }
  return std::string(line);
}

std::string renderLines(std::string_view text) {
  // The caller has already tried the whole text as an exact key, so a single line skips that
  // lookup.
  if (text.find('\n') == std::string_view::npos) return renderLine(text);
  const State& s = state();
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty line is not looked up, but its newline is still written, so the line count stays
    // the same.
    if (!line.empty()) {
      if (const std::string* exact = s.table.find(std::string(line))) out += *exact;
      else out += renderLine(line);
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

// Builds an anchored pattern from the key. "Level {a} of {a}" becomes "^Level (.+?) of (?:\1)$"
// before escaping, with one name, the anchor "Level " and a literal length of 10 (6 + 4).
L10nTemplate L10nTemplate::parse(std::string_view english, std::string_view translation) {
  auto holders = placeholdersOf(english);
  std::string expr = "^";
  std::vector<std::string> names;
  std::string anchor;
  size_t literalLength = 0;
  size_t pos = 0;
  auto literal = [&](std::string_view piece) {
    literalLength += piece.size();
    if (piece.size() > anchor.size()) anchor = std::string(piece);
    expr += engine::intl::Regex::escape(piece);
  };
  for (const auto& h : holders) {
    literal(english.substr(pos, h.begin - pos));
    auto seen = std::find(names.begin(), names.end(), h.name);
    if (seen == names.end()) {
      names.emplace_back(h.name);
      // The group takes at least one character, so a text with nothing in the placeholder's
      // position does not match.
      expr += "(.+?)";
    } else {
      // Wrapped so that a digit after it is never read as part of the number.
      expr += "(?:\\" + std::to_string(seen - names.begin() + 1) + ")";
    }
    pos = h.end;
  }
  literal(english.substr(pos));
  expr += "$";
  return L10nTemplate(std::string(translation), engine::intl::Regex(expr, engine::intl::Regex::dotAll),
                      std::move(names), std::move(anchor), literalLength);
}

std::optional<L10nValues> L10nTemplate::match(std::string_view text) const {
  // A key without literal text would match nearly anything, so it never matches here. The anchor
  // search spares most texts the regular expression.
  if (_literalLength == 0 || text.find(_anchor) == std::string_view::npos) return std::nullopt;
  auto m = _pattern.matchWhole(text);
  if (!m) return std::nullopt;
  L10nValues out;
  for (size_t i = 0; i < _names.size() && i + 1 < m->groups.size(); ++i) {
    out[_names[i]] = m->groups[i + 1].value_or("");
  }
  return out;
}

// Works in one pass over `text`: inserted values are not scanned again, so braces inside a value
// stay as they are.
std::string L10nTemplate::fill(std::string_view text, const L10nValues& values) {
  if (values.empty() || text.find('{') == std::string_view::npos) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (const auto& h : placeholdersOf(text)) {
    auto it = values.find(std::string(h.name));
    // `pos` stays put, so a placeholder without a value is copied along with the next piece.
    if (it == values.end()) continue;
    out.append(text.substr(pos, h.begin - pos));
    out += it->second;
    pos = h.end;
  }
  out.append(text.substr(pos));
  return out;
}

namespace {
std::function<void(const std::string&)>& missObserver() {
  static std::function<void(const std::string&)> f;
  return f;
}
// Values captured by a template are rendered too; only the outer text counts.
int gRenderDepth = 0;
}  // namespace

// Replaces the earlier observer; an empty function turns the reports off.
void L10n::setMissObserver(std::function<void(const std::string&)> observer) { missObserver() = std::move(observer); }

std::string L10n::render(std::string_view text) {
  State& s = state();
  if (s.table.empty() || text.empty()) return std::string(text);
  std::string key(text);
  if (const std::string* exact = s.table.find(key)) return *exact;
  std::string result;
  if (auto it = s.renderCache.find(key); it != s.renderCache.end()) {
    result = it->second;
  } else {
    ++gRenderDepth;
    result = renderLines(text);
    --gRenderDepth;
    // Checked right before the insertion, so the cache never grows past kRenderCacheLimit.
    if (s.renderCache.size() >= kRenderCacheLimit) s.renderCache.clear();
    s.renderCache.emplace(key, result);
  }
  // Cached results pass here too, so a miss is reported on each request, not just the first. An
  // entry whose translation equals its English has returned earlier and is no miss.
  if (gRenderDepth == 0 && result == key && missObserver()) missObserver()(key);
  return result;
}

std::string L10n::tr(std::string_view text) {
  if (const std::string* exact = state().table.find(std::string(text))) return *exact;
  if (!state().table.empty() && !text.empty() && missObserver()) missObserver()(std::string(text));
  return std::string(text);
}

// The lookup key is the text with its placeholders still in it. The values go in as given; a
// caller who wants them translated has to do so first.
std::string L10n::trf(std::string_view text, const L10nValues& values) {
  return L10nTemplate::fill(tr(text), values);
}

void L10n::install(std::string_view code, const L10nTable& table) {
  State& s = state();
  s.languageCode = std::string(code);
  s.table.clear();
  if (code != "en") {
    for (const auto& [english, translation] : table) s.table.set(english, translation);
  }
  s.templates.clear();
  for (const auto& [english, translation] : s.table) {
    auto holders = placeholdersOf(english);
    if (holders.empty()) continue;
    // Counts letters outside the placeholders. "{a} HP" has 2 and gets no template, "{a} Gold" has
    // 4 and does; short keys would match too many unrelated texts.
    size_t letters = 0;
    size_t pos = 0;
    for (const auto& h : holders) {
      for (size_t i = pos; i < h.begin; ++i) letters += isAsciiLetter(english[i]);
      pos = h.end;
    }
    for (size_t i = pos; i < english.size(); ++i) letters += isAsciiLetter(english[i]);
    if (letters >= 3) s.templates.push_back(L10nTemplate::parse(english, translation));
  }
  // Sets the order renderLine relies on; the stable sort leaves equally long keys in table order.
  std::stable_sort(s.templates.begin(), s.templates.end(),
                   [](const L10nTemplate& a, const L10nTemplate& b) { return a.literalLength() > b.literalLength(); });
  s.upperTable.clear();
  for (const auto& [english, translation] : s.table) {
    s.upperTable.emplace(engine::intl::toUpper(english), translation);  // first in table order wins
  }
  // Cached results belong to the previous tables and would otherwise show the old language.
  s.renderCache.clear();
  ++s.revision;
}

const std::string& L10n::languageCode() { return state().languageCode; }
int64_t L10n::revision() { return state().revision; }
size_t L10n::renderCacheSize() { return state().renderCache.size(); }

}  // namespace vorthune
