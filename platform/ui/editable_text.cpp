/*
 * Holds the editing model and the widget state of a one-line text field. The controller keeps
 * UTF-8 text with a base and an extent as byte offsets, and its edits keep whole code points
 * together. Typed text comes in through insertText(), and editing keys through onKey(); changes to
 * the text pass through applyEdit(), which runs the formatters, and onChanged follows if the value
 * changed. Controller and focus changes then rebuild the field, and build() draws the text, hint
 * or bullets and places the caret by measuring the text before it.
 */
#include "platform/ui/editable_text.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

namespace {
// UTF-8 bytes of the form 10xxxxxx belong to the code point begun by an earlier byte.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Brings an offset into range and back to the start of its code point: in a string holding just
// the two bytes of é, offset 1 becomes 0. The end of the string is a valid offset.
int clampOffset(const std::string& s, int o) {
  o = std::clamp(o, 0, int(s.size()));
  while (o > 0 && o < int(s.size()) && isContinuation(static_cast<unsigned char>(s[size_t(o)]))) --o;
  return o;
}

// The first `n` code points of s.
std::string takeCodePoints(const std::string& s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    // Takes the lead byte, then the inner loop takes its continuation bytes, so the cut falls
    // between code points. A string shorter than n is returned whole.
    ++i;
    while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
    ++count;
  }
  return s.substr(0, i);
}
}  // namespace

// Counts the bytes that start a code point: "aé" has three bytes and gives 2.
size_t codePointCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if (!isContinuation(c)) ++n;
  return n;
}

TextEditingController::TextEditingController(std::string text)
    : _text(std::move(text)), _base(int(_text.size())), _extent(int(_text.size())) {}

void TextEditingController::setText(std::string t) {
  // Setting the same text still moves the caret to the end and notifies, unless it is already
  // there with nothing selected.
  if (t == _text && _base == int(t.size()) && _extent == _base) return;
  _text = std::move(t);
  _base = _extent = int(_text.size());
  notifyListeners();
}

void TextEditingController::setSelection(int base, int extent) {
  // Clamped before the comparison, so an offset beyond the end does not notify when the caret is
  // already at the end.
  base = clampOffset(_text, base);
  extent = clampOffset(_text, extent);
  if (base == _base && extent == _extent) return;
  _base = base;
  _extent = extent;
  notifyListeners();
}

void TextEditingController::setValue(const TextEditingValue& v) {
  if (v.text == _text && v.base == _base && v.extent == _extent) return;
  _text = v.text;
  // The text must be replaced first, since the offsets are clamped against the new text.
  _base = clampOffset(_text, v.base);
  _extent = clampOffset(_text, v.extent);
  notifyListeners();
}

void TextEditingController::insert(const std::string& utf8) {
  // The base may lie after the extent when the selection was made backwards, so the two are
  // sorted. With "hello", base 4 and extent 1, inserting "XY" gives "hXYo" and a caret at 3. An
  // empty string simply deletes the selection, which is how both delete methods use it.
  int a = std::min(_base, _extent), b = std::max(_base, _extent);
  _text.replace(size_t(a), size_t(b - a), utf8);
  _base = _extent = a + int(utf8.size());
  notifyListeners();
}

void TextEditingController::deleteBackward() {
  if (hasSelection()) return insert({});
  if (_extent == 0) return;
  // Steps back over continuation bytes to the lead byte, so a two-byte é goes in one press.
  int start = _extent - 1;
  while (start > 0 && isContinuation(static_cast<unsigned char>(_text[size_t(start)]))) --start;
  _text.erase(size_t(start), size_t(_extent - start));
  _base = _extent = start;
  notifyListeners();
}

void TextEditingController::deleteForward() {
  if (hasSelection()) return insert({});
  if (_extent >= int(_text.size())) return;
  int end = _extent + 1;
  while (end < int(_text.size()) && isContinuation(static_cast<unsigned char>(_text[size_t(end)]))) ++end;
  // The caret keeps its offset, as the bytes removed lie after it.
  _text.erase(size_t(_extent), size_t(end - _extent));
  notifyListeners();
}

void TextEditingController::moveCaret(int codePoints, bool extend) {
  if (!extend && hasSelection()) {
    // Collapsing a selection lands on its side in the direction of travel.
    int side = codePoints >= 0 ? std::max(_base, _extent) : std::min(_base, _extent);
    setSelection(side, side);
    return;
  }
  // The extent is the moving end; with extend the base stays as the anchor. At most one of the
  // loops runs, and each stops at the end of the text if the count is too large.
  int o = _extent;
  for (; codePoints > 0 && o < int(_text.size()); --codePoints) {
    ++o;
    while (o < int(_text.size()) && isContinuation(static_cast<unsigned char>(_text[size_t(o)]))) ++o;
  }
  for (; codePoints < 0 && o > 0; ++codePoints) {
    --o;
    while (o > 0 && isContinuation(static_cast<unsigned char>(_text[size_t(o)]))) --o;
  }
  setSelection(extend ? _base : o, o);
}

// ---------------------------------------------------------------- paste refusal

int64_t RejectPasteTextInputFormatter::_insertedCharacterCount(const TextEditingValue& oldValue,
                                                               const TextEditingValue& newValue) {
  // The selected code points are added back because the edit removed them. With "bc" selected in
  // "abcd", typing "x" gives 3 - 4 + 2 = 1, while putting in "xyz" gives 5 - 4 + 2 = 3. Without
  // this term, replacing two characters by three would look like typing one. Negative offsets mean
  // no selection.
  const int64_t selected =
      (oldValue.base < 0 || oldValue.extent < 0)
          ? 0
          : int64_t(codePointCount(oldValue.text.substr(
                size_t(std::clamp(std::min(oldValue.base, oldValue.extent), 0, int(oldValue.text.size()))),
                size_t(std::abs(oldValue.extent - oldValue.base)))));
  return int64_t(codePointCount(newValue.text)) - int64_t(codePointCount(oldValue.text)) + selected;
}

TextEditingValue RejectPasteTextInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                                 const TextEditingValue& newValue) {
  // Deletions count as zero or less and pass. Returning the old value is how a formatter refuses
  // an edit: applyEdit() then sees no change.
  return _insertedCharacterCount(oldValue, newValue) <= 1 ? newValue : oldValue;
}

// ---------------------------------------------------------------- field

std::unique_ptr<ViewStateBase> EditableText::createState() const { return std::make_unique<EditableTextState>(); }

void EditableTextState::initState() {
  listen();
  focusNode().onKeyEvent = [this](FocusNode&, const KeyEvent& e) { return onKey(e); };
}

void EditableTextState::didUpdateView(const EditableText& old) {
  if (old.controller != view().controller || old.focusNode != view().focusNode) listen();
  // Set again on each update because the focus node may be a different one; the handler captures
  // this state.
  focusNode().onKeyEvent = [this](FocusNode&, const KeyEvent& e) { return onKey(e); };
}

void EditableTextState::listen() {
  _controllerSub = Subscription(&controller(), [this] { setState(); });
  _focusSub = Subscription(&focusNode(), [this] { setState(); });
}

void EditableTextState::dispose() {
  _controllerSub.cancel();
  _focusSub.cancel();
  // A node supplied by the view can outlive this state, and its handler would then call into a
  // destroyed object.
  if (view().focusNode) view().focusNode->onKeyEvent = nullptr;
}

void EditableTextState::changed() {
  if (view().options.onChanged) view().options.onChanged(controller().text());
}

void EditableTextState::insertText(const std::string& utf8) {
  const auto& o = view().options;
  if (!o.enabled) return;
  std::string in;
  // Filtering byte by byte is enough: bytes of multi-byte characters are 0x80 or above, so they do
  // not match a line break, and digitsOnly drops all of them.
  for (char ch : utf8) {
    if (ch == '\n' || ch == '\r') continue;  // one line
    if (o.digitsOnly && !(ch >= '0' && ch <= '9')) continue;
    in += ch;
  }
  if (in.empty()) return;
  auto& c = controller();
  if (o.maxLength) {
    int a = std::min(c.selectionBase(), c.selectionExtent()), b = std::max(c.selectionBase(), c.selectionExtent());
    // Text about to be replaced does not count against the limit. With a limit of 5 and "ell"
    // selected in "hello", 2 are kept, so "abcd" is cut to "abc".
    size_t kept = codePointCount(c.text()) - codePointCount(c.text().substr(size_t(a), size_t(b - a)));
    // Also keeps the unsigned subtraction below from wrapping when the text is already over the
    // limit.
    if (kept >= *o.maxLength) return;
    in = takeCodePoints(in, *o.maxLength - kept);
  }
  if (applyEdit([&in](TextEditingController& e) { e.insert(in); })) changed();
}

bool EditableTextState::applyEdit(const std::function<void(TextEditingController&)>& edit) {
  auto& c = controller();
  std::vector<TextInputFormatter> formatters;
  // Placed first, so the view's own formatters work on what the paste check let through.
  if (view().options.refusePaste) formatters.push_back(RejectPasteTextInputFormatter::formatter());
  for (const auto& f : view().options.formatters) formatters.push_back(f);
  if (formatters.empty()) {
    const TextEditingValue before = c.value();
    edit(c);
    return !(c.value() == before);
  }
  // The edit runs on a scratch copy so that a refused one never shows.
  const TextEditingValue before = c.value();
  TextEditingController scratch;
  scratch.setValue(before);
  edit(scratch);
  TextEditingValue next = scratch.value();
  // Formatters are chained: each gets the value before the edit and the result of the one before
  // it.
  for (const auto& f : formatters) next = f(before, next);
  if (next == before) return false;
  c.setValue(next);
  return true;
}

KeyEventResult EditableTextState::onKey(const KeyEvent& e) {
  auto& c = controller();
  // Characters with Control or Meta held are shortcuts, not typing. Typing keys are not inserted
  // here; skipRemainingHandlers just keeps other key handlers from acting on them, on release as
  // well as on press.
  bool typing = !e.character.empty() && !e.control && !e.meta;
  if (e.phase == KeyPhase::Up) return typing ? KeyEventResult::skipRemainingHandlers : KeyEventResult::ignored;
  LogicalKey k = LogicalKey::of(e.keyval);
  // A paste key stops here: nothing of the clipboard reaches a typed-only field.
  if (view().options.refusePaste && (e.control || e.meta) &&
      (k == LogicalKey::character('v') || k == LogicalKey::character('V')))
    return KeyEventResult::handled;
  if (e.control && k == LogicalKey::character('a')) {
    c.selectAll();
    return KeyEventResult::handled;
  }
  if (k == keys::backspace) {
    // A disabled field still reports the key as handled, so it does not go on to other handlers.
    if (view().options.enabled && applyEdit([](TextEditingController& e) { e.deleteBackward(); })) changed();
    return KeyEventResult::handled;
  }
  if (k == keys::del) {
    if (view().options.enabled && applyEdit([](TextEditingController& e) { e.deleteForward(); })) changed();
    return KeyEventResult::handled;
  }
  // Handled even when the caret cannot move further, so an arrow at the edge of the text stays
  // with the field.
  if (k == keys::arrowLeft) return c.moveCaret(-1, e.shift), KeyEventResult::handled;
  if (k == keys::arrowRight) return c.moveCaret(1, e.shift), KeyEventResult::handled;
  if (k == keys::home) return c.moveToStart(e.shift), KeyEventResult::handled;
  if (k == keys::end) return c.moveToEnd(e.shift), KeyEventResult::handled;
  if (k == keys::enter || k == keys::numpadEnter) {
    if (view().options.onSubmitted) view().options.onSubmitted(c.text());
    return KeyEventResult::handled;
  }
  return typing ? KeyEventResult::skipRemainingHandlers : KeyEventResult::ignored;
}

V EditableTextState::build(BuildContext& ctx) {
  const auto& o = view().options;
  auto& c = controller();
  TextStyle style = DefaultTextStyle::of(ctx).merge(o.style);
  // Obscured text shows one bullet per code point, not per byte, so that the caret prefix below
  // can be built by the same count.
  std::string shown = o.obscure ? std::string() : c.text();
  if (o.obscure)
    for (size_t i = 0, n = codePointCount(c.text()); i < n; ++i) shown += "\u2022";
  bool focused = focusNode().hasPrimaryFocus();
  TextOptions to;
  to.style = style;
  to.maxLines = 1;
  to.softWrap = false;
  V line;
  if (shown.empty() && !o.hint.empty()) {
    TextOptions hint = to;
    hint.style.color = style.color.value_or(Color::white()).withOpacity(0.45);
    line = text(o.hint, hint);
  } else {
    auto rb = make<RichTextBox>();
    rb->spans = {TextSpan{shown, {}}};
    rb->style = style;
    rb->options = to;
    rb->plain = c.text();
    rb->findable = !o.obscure;
    line = rb;
  }
  double fontSize = style.fontSize.value_or(14);
  // The caret is added after the line, so the stack paints it on top.
  std::vector<V> layers{line};
  if (focused) {
    // The caret sits after the shown text before the caret offset.
    std::string before = o.obscure ? std::string() : c.text().substr(0, size_t(c.selectionExtent()));
    if (o.obscure)
      for (size_t i = 0, n = codePointCount(c.text().substr(0, size_t(c.selectionExtent()))); i < n; ++i)
        before += "\u2022";
    double x = 0;
    // Measures the prefix in the style of the drawn line, with the pinned fonts if there are some.
    // Another style would put the caret beside the glyphs instead of between them. With nothing
    // before the caret, x stays 0.
    if (!before.empty()) {
      TextStyle measure = style;
      if (!pinnedTextFonts().empty()) measure.fontFamilies = pinnedTextFonts();
      gfx::TextLayout m(before, measure);
      m.layout();
      x = m.maxIntrinsicWidth();
    }
    layers.push_back(positioned({.left = x, .top = 0, .width = 2, .height = fontSize * 1.2},
                                keyed("editable-caret", coloredBox(o.cursorColor))));
  }
  GestureCallbacks cb;
  cb.onTap = [this] {
    if (view().options.enabled) focusNode().requestFocus();
  };
  // The minimum height equals the caret's, 16.8 for size 14, so an empty field does not collapse.
  V content = constrainedBox(Constraints{0, kInfinity, fontSize * 1.2, kInfinity},
                             stack(layers, {.alignment = Alignment::centerLeft()}));
  // Applied inside the gesture detector, so a tap on the padding also focuses the field.
  if (o.padding != EdgeInsets{}) content = padding(o.padding, std::move(content));
  auto focus = make<Focus>(gestureDetector(std::move(content), cb, HitBehavior::opaque), &focusNode());
  focus->autofocus = o.autofocus;
  return focus;
}

}  // namespace engine::ui
