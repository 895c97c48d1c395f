#pragma once
// Selecting text with the mouse, as desktop programs let a reader do: a
// selection area over a subtree in which selectable texts take part. A press
// and a drag select from the press to the pointer, through every text in
// between (in the order the texts give); Ctrl+C copies the selection and
// Ctrl+A selects everything; the secondary button opens a menu with "Copy"
// and "Select all" and the items the area adds. A press without a drag, or
// Escape, clears the selection.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/focus.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"

namespace engine::ui {

// A place in the area's texts: the text's order and a byte offset into it.
struct TextPosition {
  int64_t order = 0;
  int offset = 0;
  auto operator<=>(const TextPosition&) const = default;
};

class SelectableTextState;

class SelectionArea : public StatefulView {
 public:
  explicit SelectionArea(V c) : child(std::move(c)) {}
  V child;
  // Takes the keys while the reader works in the area; its own when none.
  FocusNode* focusNode = nullptr;
  // Where "Copy" and Ctrl+C put the selected text.
  std::function<void(const std::string&)> onCopy;
  // A press of the secondary button, before its menu opens (global position).
  std::function<void(Offset)> onSecondaryPress;
  // Items after "Copy" and "Select all", asked for as the menu opens; the
  // value of the one picked goes to `onMenuItem`.
  std::function<std::vector<MenuItem>()> extraMenuItems;
  std::function<void(const std::string&)> onMenuItem;
  std::string copyLabel = "Copy", selectAllLabel = "Select all";
  std::unique_ptr<ViewStateBase> createState() const override;
};

class SelectionAreaState : public ViewState<SelectionArea> {
 public:
  void dispose() override;
  V build(BuildContext& c) override;

  bool hasSelection() const { return _anchor && _extent && *_anchor != *_extent; }
  // The selected part of each text, in order, one text a line.
  std::string selectedText() const;
  // The byte range of a text that is selected (equal ends: none).
  std::pair<int, int> rangeOf(int64_t order) const;
  void selectAll();
  void clear();
  // The place under a global point: in the text whose line it is on, else
  // the end of the text above it or the start of the one below.
  std::optional<TextPosition> positionAt(Offset global) const;

  // ---- the texts' side
  void attach(int64_t order, SelectableTextState* text, const std::string& content);
  void detach(int64_t order, SelectableTextState* text);

 private:
  struct Entry {
    std::string text;
    SelectableTextState* live = nullptr;  // none while not built (scrolled away)
  };
  void select(std::optional<TextPosition> anchor, std::optional<TextPosition> extent);
  void repaintTexts();
  void pointerDown(const PointerEvent& e);
  void pointerMove(const PointerEvent& e);
  void openMenu(Offset global);
  KeyEventResult onKey(const KeyEvent& e);
  void copy();
  std::map<int64_t, Entry> _texts;
  std::optional<TextPosition> _anchor, _extent;
  bool _dragging = false;
  Offset _down;
  FocusNode _ownFocus{"selection-area"};
};

// A text a selection area above it selects; `order` places it among the
// area's texts (the order of a list's rows). Without an area it is a
// plain text.
class SelectableText : public StatefulView {
 public:
  SelectableText(std::string t, TextOptions o, int64_t order)
      : text(std::move(t)), options(std::move(o)), order(order) {}
  std::string text;
  TextOptions options;
  int64_t order;
  Color highlight = 0x6652A8FF;
  const std::string* findableText() const override { return &text; }
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V selectableText(std::string text, TextOptions options, int64_t order) {
  return make<SelectableText>(std::move(text), std::move(options), order);
}

class SelectableTextState : public ViewState<SelectableText> {
 public:
  void initState() override;
  void didUpdateView(const SelectableText& old) override;
  void dispose() override;
  V build(BuildContext& c) override;
  // The paragraph as laid out now (none before the first layout).
  const RenderParagraph* paragraph() const;
  void selectionChanged() { setState(); }

 private:
  SelectionAreaState* _area = nullptr;
};

}  // namespace engine::ui
