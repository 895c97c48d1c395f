/*
 * Selects a stretch across several texts by pointer, keys or menu, and hands it over for copying.
 * Each text registers under its order with the area above it, and the area alone holds the two
 * ends of the selection. Every change of the ends goes through select, which tells the live texts;
 * they rebuild, ask rangeOf for their part and pass it to their paragraph to paint. Texts that go
 * away during a selection stay in the area's map as strings.
 */
#include "platform/ui/selection.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/ui/gestures.h"
#include "platform/ui/keys.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

namespace {

// A paragraph that paints the selected part of its text behind the glyphs.
class RenderSelectableParagraph : public RenderParagraph {
 public:
  std::pair<int, int> selection{0, 0};
  Color highlight;
  void paint(PaintContext& ctx, Offset at) override {
    const gfx::TextLayout* layout = textLayout();
    if (layout && selection.first < selection.second) {
      gfx::Paint p;
      p.color = highlight;
      for (const gfx::LineMetrics& line : layout->lineMetrics()) {
        const int from = std::max(selection.first, line.startIndex);
        // With lines at 0..5 and 6..10 and 2..8 selected, the first line gets 2..5 and the second
        // 6..8.
        const int to = std::min(selection.second, line.endIndex);
        // A line wholly past the selection's end, or before its start.
        if (from > to || (from == to && selection.second <= line.endIndex)) continue;
        // Equal ends get this far only when the selection runs on past the line, as on a blank
        // one; it is then marked from the caret to the right edge.
        const double left = layout->caretRect(from).left;
        // Selected through the line's end: to its edge (an ellipsis hides the rest).
        const double right = selection.second > line.endIndex ? size().width : layout->caretRect(to).left;
        const double x0 = std::clamp(left, 0.0, size().width), x1 = std::clamp(right, 0.0, size().width);
        if (x1 > x0)
          ctx.canvas.drawRect(gfx::Rect::fromLTWH(at.x + x0, at.y + line.top, x1 - x0, line.height), p);
      }
    }
    RenderParagraph::paint(ctx, at);
  }
};

class SelectableParagraphBox : public RichTextBox {
 public:
  std::pair<int, int> selection{0, 0};
  Color highlight;
  std::unique_ptr<RenderBox> createRenderBox() const override {
    return std::make_unique<RenderSelectableParagraph>();
  }
  void updateRenderBox(RenderBox& b) const override {
    RichTextBox::updateRenderBox(b);
    auto& r = static_cast<RenderSelectableParagraph&>(b);
    // The selection changes no measure of the text, so a repaint is enough.
    if (r.selection != selection || !(r.highlight == highlight)) {
      r.selection = selection;
      r.highlight = highlight;
      r.markNeedsPaint();
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- area

void SelectionAreaState::dispose() {
  // The texts go with the area; none of them calls back into it after this.
  for (auto& [order, entry] : _texts) entry.live = nullptr;
}

V SelectionAreaState::build(BuildContext&) {
  PointerCallbacks cb;
  cb.onDown = [this](const PointerEvent& e, Offset) { pointerDown(e); };
  cb.onMove = [this](const PointerEvent& e, Offset) { pointerMove(e); };
  cb.onUp = [this](const PointerEvent&, Offset) { _dragging = false; };
  cb.onCancel = [this](const PointerEvent&, Offset) { _dragging = false; };
  FocusNode* node = view().focusNode ? view().focusNode : &_ownFocus;
  auto focus = make<Focus>(pointerListener(view().child, std::move(cb), HitBehavior::translucent), node);
  focus->onKeyEvent = [this](FocusNode&, const KeyEvent& e) { return onKey(e); };
  return focus;
}

void SelectionAreaState::attach(int64_t order, SelectableTextState* text, const std::string& content) {
  // A text scrolled back into view takes over the entry kept under its order, and with it its part
  // of the selection. Orders must differ within an area: a second text with the same one replaces
  // the first.
  Entry& e = _texts[order];
  e.text = content;
  e.live = text;
}

void SelectionAreaState::detach(int64_t order, SelectableTextState* text) {
  auto it = _texts.find(order);
  // Another text may have attached under this order in the meantime; the entry is then its own and
  // stays.
  if (it == _texts.end() || it->second.live != text) return;
  // A selected text scrolled out of view still counts in what is copied.
  if (hasSelection()) {
    it->second.live = nullptr;
  } else {
    _texts.erase(it);
  }
}

std::pair<int, int> SelectionAreaState::rangeOf(int64_t order) const {
  if (!hasSelection()) return {0, 0};
  // Positions compare by order, then by offset, so a drag upwards works too: anchor {3, 4} and
  // extent {1, 2} select text 1 from byte 2, all of text 2, and text 3 up to byte 4.
  const TextPosition from = std::min(*_anchor, *_extent), to = std::max(*_anchor, *_extent);
  if (order < from.order || order > to.order) return {0, 0};
  const auto it = _texts.find(order);
  const int size = it == _texts.end() ? 0 : int(it->second.text.size());
  // An updated text may be shorter than the stored offset. The clamps and the max below keep the
  // range inside the string, which substr in selectedText relies on.
  const int start = order == from.order ? std::clamp(from.offset, 0, size) : 0;
  const int end = order == to.order ? std::clamp(to.offset, 0, size) : size;
  return {start, std::max(start, end)};
}

std::string SelectionAreaState::selectedText() const {
  std::string out;
  if (!hasSelection()) return out;
  const TextPosition from = std::min(*_anchor, *_extent), to = std::max(*_anchor, *_extent);
  bool first = true;
  for (auto it = _texts.lower_bound(from.order); it != _texts.end() && it->first <= to.order; ++it) {
    const auto [start, end] = rangeOf(it->first);
    // All of "abc" from byte 1 and all of "de" give "bc", a newline and "de". A text in between
    // that is empty still gets its line.
    if (!first) out += '\n';
    first = false;
    out += it->second.text.substr(size_t(start), size_t(end - start));
  }
  return out;
}

void SelectionAreaState::selectAll() {
  if (_texts.empty()) return clear();
  const auto& last = *_texts.rbegin();
  // The ends are the first and last entries of the map, so a text attached later with an order
  // between them is selected as well.
  select(TextPosition{_texts.begin()->first, 0}, TextPosition{last.first, int(last.second.text.size())});
}

void SelectionAreaState::clear() { select(std::nullopt, std::nullopt); }

void SelectionAreaState::select(std::optional<TextPosition> anchor, std::optional<TextPosition> extent) {
  // Pointer moves that land on the same position stop here and cause no rebuild.
  if (anchor == _anchor && extent == _extent) return;
  _anchor = anchor;
  _extent = extent;
  if (!hasSelection()) {
    // Texts out of view are kept only for a selection.
    for (auto it = _texts.begin(); it != _texts.end();) it = it->second.live ? std::next(it) : _texts.erase(it);
  }
  repaintTexts();
}

void SelectionAreaState::repaintTexts() {
  for (auto& [order, entry] : _texts)
    if (entry.live) entry.live->selectionChanged();
}

std::optional<TextPosition> SelectionAreaState::positionAt(Offset global) const {
  std::optional<TextPosition> below;
  std::optional<TextPosition> above;
  // Goes by order and answers with the first text level with the point, so the orders are expected
  // to run down the screen.
  for (const auto& [order, entry] : _texts) {
    const RenderParagraph* p = entry.live ? entry.live->paragraph() : nullptr;
    if (!p || !p->textLayout()) continue;
    const Rect r = p->globalRect();
    const int size = int(entry.text.size());
    if (global.y < r.top) {
      // The first text lower down: its start.
      if (!below) below = TextPosition{order, 0};
      continue;
    }
    if (global.y >= r.bottom) {
      above = TextPosition{order, size};
      continue;
    }
    // Beside a text, the whole of it counts and not the line: right of it gives its end, left of
    // it its start.
    if (global.x >= r.right) return TextPosition{order, size};
    if (global.x < r.left) return TextPosition{order, 0};
    const Offset local = p->globalToLocal(global);
    return TextPosition{order, std::clamp(p->textLayout()->byteOffsetForPosition(local), 0, size)};
  }
  // Between two texts the one below begins; past the last, the last ends.
  if (below && above) return below;
  // Neither is set when no text is laid out; pointerMove then leaves the selection as it was.
  return below ? below : above;
}

void SelectionAreaState::pointerDown(const PointerEvent& e) {
  const Offset at{e.x, e.y};
  if (FocusNode* node = view().focusNode ? view().focusNode : &_ownFocus) node->requestFocus();
  // Returns before the clear below, so the menu's copy item still finds the selection.
  if (e.buttons & 2) {
    if (view().onSecondaryPress) view().onSecondaryPress(at);
    openMenu(at);
    return;
  }
  if (!(e.buttons & 1)) return;
  _dragging = true;
  _down = at;
  // A press alone clears what was selected; the drag selects anew.
  clear();
}

void SelectionAreaState::pointerMove(const PointerEvent& e) {
  if (!_dragging) return;
  const Offset at{e.x, e.y};
  // A shaky click selects nothing: 1 off on both axes is ignored, 2 on either starts the
  // selection. Once something is selected, small moves count too.
  if (!hasSelection() && std::abs(at.x - _down.x) < 2 && std::abs(at.y - _down.y) < 2) return;
  // After the first step the anchor is a place in a text and no longer a point, so content
  // scrolled under the pointer does not shift where the selection began.
  const std::optional<TextPosition> from = _anchor ? _anchor : positionAt(_down);
  const std::optional<TextPosition> to = positionAt(at);
  if (from && to) select(from, to);
}

void SelectionAreaState::openMenu(Offset global) {
  // These two values are handled here; an extra item using either would not reach onMenuItem.
  std::vector<MenuItem> items{{"copy", view().copyLabel, "selection-copy", hasSelection()},
                              {"select-all", view().selectAllLabel, "selection-select-all", !_texts.empty()}};
  if (view().extraMenuItems)
    for (MenuItem& item : view().extraMenuItems()) items.push_back(std::move(item));
  // Outside a navigator there is nowhere to show a menu.
  if (!Navigator::maybeOf(context())) return;
  // The pick arrives later, when this state may be gone, so the shared flag is asked before this
  // is touched.
  auto alive = mountedFlag();
  showMenu(context(), Rect::fromLTWH(global.x, global.y, 0, 0), std::move(items))
      .then([this, alive](const std::optional<std::string>& picked) {
        if (!*alive || !picked) return;
        if (*picked == "copy") return copy();
        if (*picked == "select-all") return selectAll();
        if (view().onMenuItem) view().onMenuItem(*picked);
      });
}

KeyEventResult SelectionAreaState::onKey(const KeyEvent& e) {
  if (e.phase == KeyPhase::Up) return KeyEventResult::ignored;
  const LogicalKey k = LogicalKey::of(e.keyval);
  // Without a selection this key and Escape are reported as ignored, free for another handler;
  // select-all is handled in any case.
  if ((e.control || e.meta) && k == LogicalKey::character('c') && hasSelection()) {
    copy();
    return KeyEventResult::handled;
  }
  if ((e.control || e.meta) && k == LogicalKey::character('a')) {
    selectAll();
    return KeyEventResult::handled;
  }
  if (k == keys::escape && hasSelection()) {
    clear();
    return KeyEventResult::handled;
  }
  return KeyEventResult::ignored;
}

void SelectionAreaState::copy() {
  if (hasSelection() && view().onCopy) view().onCopy(selectedText());
}

std::unique_ptr<ViewStateBase> SelectionArea::createState() const { return std::make_unique<SelectionAreaState>(); }

// ---------------------------------------------------------------- texts

void SelectableTextState::initState() {
  // Null outside an area; the methods below check for it, and nothing is then highlighted.
  _area = context().findAncestorState<SelectionAreaState>();
  if (_area) _area->attach(view().order, this, view().text);
}

void SelectableTextState::didUpdateView(const SelectableText& old) {
  if (!_area || (old.order == view().order && old.text == view().text)) return;
  // Detaching comes first: with an unchanged order, doing it last would erase or blank the entry
  // just attached.
  _area->detach(old.order, this);
  _area->attach(view().order, this, view().text);
}

void SelectableTextState::dispose() {
  // An area that was disposed first has already let go of its texts, so its map is left alone.
  if (_area && _area->mounted()) _area->detach(view().order, this);
  _area = nullptr;
}

V SelectableTextState::build(BuildContext& c) {
  auto box = make<SelectableParagraphBox>();
  box->style = DefaultTextStyle::of(c).merge(view().options.style);
  box->options = view().options;
  // The area's ranges are byte offsets into view().text, so the paragraph has to lay out this same
  // string.
  box->spans = {TextSpan{view().text, {}}};
  box->plain = view().text;
  box->highlight = view().highlight;
  if (_area) box->selection = _area->rangeOf(view().order);
  return box;
}

const RenderParagraph* SelectableTextState::paragraph() const {
  // Null without a render box or with one of another kind; positionAt passes over such a text.
  return dynamic_cast<const RenderParagraph*>(context().renderBox());
}

std::unique_ptr<ViewStateBase> SelectableText::createState() const { return std::make_unique<SelectableTextState>(); }

}  // namespace engine::ui
