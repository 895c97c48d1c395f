#pragma once
// Character names: one to three words of ASCII letters, each at least three
// long and capitalised, single spaces, at most 16 characters in all, and not
// refused by the content filter. `constrainInput` keeps a name field in that
// shape while the player types; `parse` is the final check.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

struct CharacterNameParse {
  std::optional<std::string> error;
  std::optional<std::string> name;
  bool ok() const { return name.has_value(); }
};

// The content filter's verdict on a normalised name; none allows every name.
using NameAllowed = std::function<bool(std::string_view)>;

struct CharacterName {
  static constexpr size_t kMaxLength = 16;
  static constexpr size_t kMaxWords = 3;
  static constexpr size_t kMinWordLength = 3;

  static CharacterNameParse parse(std::string_view text, const NameAllowed& nameAllowed = {});
  static std::string constrainInput(std::string_view text) { return constrainInputTold(text).text; }
  // The same pass, with the rule behind the first character it left out,
  // in the words `parse` refuses with: the field tells the player why a
  // letter or space they typed did not show instead of dropping it silently.
  struct Constrained {
    std::string text;
    std::optional<std::string> dropped;
  };
  static Constrained constrainInputTold(std::string_view text);
  static std::string _titleWord(std::string_view word);
};

// A text field's value: the text and its selection (a caret when both ends
// are equal); `composing` is the IME's range, cleared by a correction.
struct TextEditValue {
  std::string text;
  int64_t selectionBase = 0;
  int64_t selectionExtent = 0;
  std::optional<std::pair<int64_t, int64_t>> composing;
  bool operator==(const TextEditValue&) const = default;
};

struct CharacterNameTextFormatter {
  static TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue);
};

}  // namespace vorthune
