#pragma once
// Editable text: a controller holding the text and the caret, and the field
// that takes committed text from the window's input method while it has the
// focus. Keys that produce text are left unused (so the input method turns
// them into text) but stop at the field: they never reach the game.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/focus.h"
#include "platform/ui/text.h"

namespace engine::ui {

// A field's text and selection (byte offsets; a caret when both are equal).
struct TextEditingValue {
  std::string text;
  int base = 0, extent = 0;
  bool operator==(const TextEditingValue&) const = default;
};
// Sees every edit before it lands and returns what the field keeps: the new
// value, a filtered one (with its caret) or the old one to refuse the edit.
using TextInputFormatter = std::function<TextEditingValue(const TextEditingValue& oldValue,
                                                           const TextEditingValue& newValue)>;

// Refuses any edit that inserts two or more characters at once (a paste, an
// autocompletion); typing one character, also over a selection, and deleting
// pass. A field with `refusePaste` runs it before its own formatters.
struct RejectPasteTextInputFormatter {
  // The new text's length minus the old one's plus the old selection's, in
  // code points; a selection with a negative end counts as none.
  static int64_t _insertedCharacterCount(const TextEditingValue& oldValue, const TextEditingValue& newValue);
  static TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue);
  static TextInputFormatter formatter() { return &formatEditUpdate; }
};

class TextEditingController : public ChangeNotifier {
 public:
  explicit TextEditingController(std::string text = {});
  const std::string& text() const { return _text; }
  // Moves the caret to the end.
  void setText(std::string t);
  void clear() { setText({}); }
  // Byte offsets; the caret is `extent`, a selection runs from `base` to it.
  int selectionBase() const { return _base; }
  int selectionExtent() const { return _extent; }
  bool hasSelection() const { return _base != _extent; }
  void setSelection(int base, int extent);
  TextEditingValue value() const { return {_text, _base, _extent}; }
  // Text and selection at once (offsets clamped to the text).
  void setValue(const TextEditingValue& v);
  void selectAll() { setSelection(0, int(_text.size())); }

  // Editing at the caret (replacing any selection).
  void insert(const std::string& utf8);
  void deleteBackward();
  void deleteForward();
  void moveCaret(int codePoints, bool extend = false);
  void moveToStart(bool extend = false) { setSelection(extend ? _base : 0, 0); }
  void moveToEnd(bool extend = false) { setSelection(extend ? _base : int(_text.size()), int(_text.size())); }

 private:
  std::string _text;
  int _base = 0, _extent = 0;
};

size_t codePointCount(const std::string& utf8);

enum class TextInputAction { done, next, go, send, search };



struct EditableOptions {
  TextStyle style;
  std::optional<size_t> maxLength;  // in code points
  bool digitsOnly = false;
  bool obscure = false;
  bool autofocus = false;
  bool enabled = true;
  // A field that must be typed: pastes by Control+V or Meta+V stop at it and
  // do nothing, and any edit inserting several characters at once is refused.
  bool refusePaste = false;
  TextInputAction action = TextInputAction::done;
  std::string hint;
  Color cursorColor = 0xFFD4A84B;
  std::function<void(const std::string&)> onChanged;
  std::function<void(const std::string&)> onSubmitted;
  std::vector<TextInputFormatter> formatters;  // applied in order
  // Room around the text that still belongs to the field: a tap anywhere in
  // a field's box focuses it, not only on its line of text.
  EdgeInsets padding;
};

class EditableText : public StatefulView {
 public:
  EditableText(TextEditingController* c, FocusNode* f, EditableOptions o)
      : controller(c), focusNode(f), options(std::move(o)) {}
  TextEditingController* controller;  // null: the field keeps its own
  FocusNode* focusNode;               // null: the field keeps its own
  EditableOptions options;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class EditableTextState : public ViewState<EditableText>, public TextInputClient {
 public:
  void initState() override;
  void didUpdateView(const EditableText& old) override;
  void dispose() override;
  V build(BuildContext& c) override;
  void insertText(const std::string& utf8) override;

  TextEditingController& controller() { return view().controller ? *view().controller : _ownController; }
  FocusNode& focusNode() { return view().focusNode ? *view().focusNode : _ownFocus; }

 private:
  KeyEventResult onKey(const KeyEvent& e);
  void changed();
  // Runs an edit of the controller through the formatters; false when refused.
  bool applyEdit(const std::function<void(TextEditingController&)>& edit);
  void listen();
  TextEditingController _ownController;
  FocusNode _ownFocus{"editable text"};
  Subscription _controllerSub, _focusSub;
};

}  // namespace engine::ui
