#pragma once
// Every visible text is written as its English literal and shown through
// L10n::render, which looks the text itself up in the table of the language in
// force. Texts assembled at run time are matched against templates made from
// the table keys that hold {placeholders}.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/intl/regex.h"

namespace vorthune {

// Placeholder name -> value text.
using L10nValues = std::map<std::string, std::string>;
// English text -> translation, in the file's order.
using L10nTable = std::vector<std::pair<std::string, std::string>>;

class L10nTemplate {
 public:
  // `english` is a key with placeholders, `translation` its translation.
  static L10nTemplate parse(std::string_view english, std::string_view translation);

  // The captured placeholder values when `text` has the key's shape.
  std::optional<L10nValues> match(std::string_view text) const;
  std::string fillTranslation(const L10nValues& values) const { return fill(_translation, values); }

  // Replaces every placeholder of `text` that has a value; others stay.
  static std::string fill(std::string_view text, const L10nValues& values);

  const std::string& translation() const { return _translation; }
  const std::vector<std::string>& names() const { return _names; }
  const std::string& anchor() const { return _anchor; }
  size_t literalLength() const { return _literalLength; }
  const std::string& pattern() const { return _pattern.pattern(); }

 private:
  L10nTemplate(std::string translation, engine::intl::Regex pattern, std::vector<std::string> names,
               std::string anchor, size_t literalLength)
      : _translation(std::move(translation)), _pattern(std::move(pattern)), _names(std::move(names)),
        _anchor(std::move(anchor)), _literalLength(literalLength) {}
  std::string _translation;
  engine::intl::Regex _pattern;
  std::vector<std::string> _names;
  std::string _anchor;
  size_t _literalLength = 0;
};

class L10n {
 public:
  static constexpr size_t kRenderCacheLimit = 4000;

  // The translation of an English UI text in the language in force, or the text.
  static std::string render(std::string_view text);
  // The table entry for exactly `text`, else `text` (no templates, no cache).
  static std::string tr(std::string_view text);
  static std::string trf(std::string_view text, const L10nValues& values);
  // Replaces every table at once ("en" installs an empty table).
  static void install(std::string_view code, const L10nTable& table);

  static const std::string& languageCode();
  // Increased by every install; painters compare it to repaint their labels.
  static int64_t revision();

  // For tests and diagnostics.
  static size_t renderCacheSize();
  // Hears every text that was asked for in a language other than English and
  // came back untranslated (no entry, no template).
  static void setMissObserver(std::function<void(const std::string&)> observer);
};

}  // namespace vorthune
