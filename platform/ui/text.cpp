/*
 * Turns styled text into laid-out paragraphs and paints them. Text and Icon build a RichTextBox,
 * which hands spans, style and options to a RenderParagraph; that one keeps its layout until they
 * change and wraps it again when the width does. Painters without a tree use laidOutText, which
 * shares layouts through a static store. Both routes replace fonts through applyPinnedFonts before
 * comparing or laying out, so the process-wide pinned list must be set before the text it should
 * affect.
 */
#include "platform/ui/text.h"

#include <cmath>
#include <unordered_map>

#include "platform/gfx/detail/text_style_match.h"

namespace engine::ui {

namespace {
// The lead byte tells the length and each later byte carries six bits: 0xE5CD takes the three-byte
// branch and gives EE 97 8D.
std::string utf8Of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}
std::vector<std::string>& pinned() {
  static std::vector<std::string> p;
  return p;
}
// Only the first family decides; an icon font listed later counts as text and gets pinned.
bool isIconFamily(const std::vector<std::string>& f) { return !f.empty() && f.front() == "Material Icons"; }
}  // namespace

namespace {
using gfx::sameTextStyle;

// Spans compare pairwise in order, so the same characters split differently, "ab" against "a" and
// "b", count as a change.
bool sameSpans(const std::vector<TextSpan>& a, const std::vector<TextSpan>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || !sameTextStyle(a[i].style, b[i].style)) return false;
  return true;
}

// Leaves out options.style, which paragraphStyleOf does not read either: the style to lay out
// travels separately and callers compare it themselves.
bool sameOptions(const TextOptions& a, const TextOptions& b) {
  return a.maxLines == b.maxLines && a.overflow == b.overflow && a.align == b.align && a.softWrap == b.softWrap &&
         a.textScale == b.textScale;
}
}  // namespace

void pinTextFonts(std::vector<std::string> families) { pinned() = std::move(families); }
const std::vector<std::string>& pinnedTextFonts() { return pinned(); }

// A span that names no family is left that way; filling it in would put a text font over the icon
// font of an icon paragraph.
void applyPinnedFonts(std::vector<TextSpan>& spans, TextStyle& style) {
  if (pinned().empty()) return;
  if (!isIconFamily(style.fontFamilies)) style.fontFamilies = pinned();
  for (auto& s : spans)
    if (!s.style.fontFamilies.empty() && !isIconFamily(s.style.fontFamilies)) s.style.fontFamilies = pinned();
}

namespace {
gfx::ParagraphStyle paragraphStyleOf(const TextOptions& o) {
  gfx::ParagraphStyle ps;
  ps.textAlign = o.align;
  ps.maxLines = o.maxLines;
  ps.softWrap = o.softWrap;
  ps.textScale = o.textScale;
  // Clip and visible need nothing from the layout itself; clipping is decided in performLayout and
  // done in paint.
  if (o.overflow == TextOverflow::ellipsis) ps.ellipsis = "\u2026";
  return ps;
}

struct KeptText {
  TextStyle style;
  TextOptions options;
  LaidOutText laid;
};
}  // namespace

LaidOutText laidOutText(const std::string& text, const TextStyle& given, const TextOptions& o) {
  // Few distinct texts by far (counts, levels, marks): emptied when it grows
  // past them, so styles no longer drawn do not pile up.
  static std::unordered_map<std::string, std::vector<KeptText>> kept;
  static size_t keptCount = 0;
  // The one span has no style of its own, so the pinned fonts change the
  // style alone: a kept text is found without building its span.
  std::vector<TextSpan> spans;
  TextStyle style = given;
  applyPinnedFonts(spans, style);
  auto& same = kept[text];
  for (const KeptText& k : same)
    if (sameTextStyle(k.style, style) && sameOptions(k.options, o)) return k.laid;
  spans.push_back(TextSpan{text, {}});
  auto layout = std::make_shared<gfx::TextLayout>(std::move(spans), style, paragraphStyleOf(o));
  // As RenderParagraph::performLayout under constraints of 0 .. infinity.
  const double width = std::ceil(layout->maxIntrinsicWidth());
  layout->layout(width);
  LaidOutText out{layout, Size{width, std::ceil(layout->height())}};
  // Counts layouts, not distinct texts: with 1024 kept, the next miss empties the store first.
  // Callers still holding a layout keep it alive through their shared pointer.
  if (keptCount >= 1024) {
    kept.clear();
    keptCount = 0;
  }
  // Looked up afresh because the clear above leaves `same` dangling.
  kept[text].push_back({std::move(style), o, out});
  ++keptCount;
  return out;
}

void RenderParagraph::set(std::vector<TextSpan> spans, const TextStyle& given, const TextOptions& o) {
  TextStyle style = given;
  // Pinned before the comparison, since _spans and _style hold pinned fonts; comparing the given
  // ones would miss on every rebuild while a pin is set.
  applyPinnedFonts(spans, style);
  // A rebuild with the same text keeps the laid-out paragraph.
  if (_layout && sameSpans(spans, _spans) && sameTextStyle(style, _style) && sameOptions(o, _options)) return;
  _spans = std::move(spans);
  _style = std::move(style);
  _options = o;
  _layout.reset();
  _laidOutFor = -1;
  markNeedsLayout();
}

Size RenderParagraph::performLayout(const Constraints& c) {
  if (!_layout) {
    const gfx::ParagraphStyle ps = paragraphStyleOf(_options);
    // Built unwrapped, or taken back laid out at the width it last had:
    // the unwrapped width is known either way, and laying out unwrapped
    // first would only undo the lines a kept layout brings.
    _layout = std::make_unique<gfx::TextLayout>(_spans, _style, ps);
    _intrinsic = _layout->maxIntrinsicWidth();
    _laidOutFor = -1;
  }
  // As wide as the text needs, at most the width allowed; at least the minimum.
  double width = std::min(std::ceil(_intrinsic), c.maxWidth);
  // Without wrapping the line keeps its full width even past the limit, while an ellipsis needs
  // the limit to know where to cut. A text 180.4 wide under a maximum of 100 is laid out at 181,
  // or at 100 with an ellipsis.
  if (!_options.softWrap && _options.overflow != TextOverflow::ellipsis) width = std::ceil(_intrinsic);
  width = std::max(width, c.minWidth);
  if (width != _laidOutFor) {
    _layout->layout(width);
    _laidOutFor = width;
  }
  Size s{width, std::ceil(_layout->height())};
  // Tested on the size before constrain, which would hide the overflow: 181 against 100 sets the
  // clip, though the box then reports 100.
  _clip = _options.overflow == TextOverflow::clip && (s.width > c.maxWidth || s.height > c.maxHeight);
  return c.constrain(s);
}

void RenderParagraph::paint(PaintContext& ctx, Offset at) {
  if (!_layout) return;
  if (_clip) {
    // Paired with the restore below, or the clip would also cut whatever is painted next.
    ctx.canvas.save();
    ctx.canvas.clipRect(gfx::Rect::fromLTWH(at.x, at.y, size().width, size().height));
  }
  ctx.canvas.drawText(*_layout, at);
  if (_clip) ctx.canvas.restore();
}

bool DefaultTextStyle::updateShouldNotify(const InheritedView& old) const {
  return !sameTextStyle(static_cast<const DefaultTextStyle&>(old).style, style);
}

namespace {
// Made once: every text view starts from it, and its font list is a vector
// of strings.
const TextStyle& fallbackStyle() {
  static const TextStyle s = [] {
    TextStyle f;
    f.color = Color::white();
    f.fontSize = 14;
    f.fontFamilies = {"DejaVu Sans", "sans-serif"};
    return f;
  }();
  return s;
}
}  // namespace

TextStyle DefaultTextStyle::fallback() { return fallbackStyle(); }

// Fields the inherited style leaves unset come from the fallback.
TextStyle DefaultTextStyle::of(BuildContext& c) {
  if (auto* d = c.dependOnInherited<DefaultTextStyle>()) return fallbackStyle().merge(d->style);
  return fallbackStyle();
}

namespace {
class MergeTextStyle : public StatelessView {
 public:
  MergeTextStyle(TextStyle s, V c) : style(std::move(s)), child(std::move(c)) {}
  TextStyle style;
  V child;
  V build(BuildContext& c) const override {
    auto* d = c.dependOnInherited<DefaultTextStyle>();
    // Starts from the raw inherited style, not from of(), so unset fields stay unset and the
    // fallback is filled in only where the style is finally read.
    TextStyle base = d ? d->style : TextStyle{};
    return make<DefaultTextStyle>(base.merge(style), child);
  }
};
}  // namespace

V mergeTextStyle(TextStyle style, V child) { return make<MergeTextStyle>(std::move(style), std::move(child)); }

void RichTextBox::updateRenderBox(RenderBox& b) const { static_cast<RenderParagraph&>(b).set(spans, style, options); }

V Text::build(BuildContext& c) const {
  auto box = make<RichTextBox>();
  // Three layers, the later winning: fallback, inherited style, then the text's own.
  box->style = DefaultTextStyle::of(c).merge(options.style);
  box->options = options;
  if (spans) {
    box->spans = *spans;
    for (auto& s : *spans) box->plain += s.text;
  } else {
    box->spans = {TextSpan{text, {}}};
    box->plain = text;
  }
  return box;
}

V richText(std::vector<TextSpan> spans, TextOptions o) {
  std::string plain;
  // Joined before the spans are moved into the view; this is the string findableText reports.
  for (auto& s : spans) plain += s.text;
  auto t = make<Text>(plain, std::move(o));
  t->spans = std::move(spans);
  return t;
}

namespace {
TextStyle iconStyle(const IconData& data, double size, Color color) {
  TextStyle s;
  s.fontFamilies = {data.family};
  s.fontSize = size;
  s.height = 1;
  s.color = color;
  return s;
}
}  // namespace

V Icon::build(BuildContext& c) const {
  auto box = make<RichTextBox>();
  // The inherited style is looked up only when the icon has no colour of its own.
  box->style = iconStyle(data, size, color ? *color : DefaultTextStyle::of(c).color.value_or(Color::white()));
  box->spans = {TextSpan{utf8Of(data.codepoint), {}}};
  box->plain = semanticLabel;
  box->options.softWrap = false;
  return sizedBox(size, size, center(box));
}

LaidOutText laidOutIcon(const IconData& data, double size, Color color) {
  TextOptions o;
  // Matches the options Icon::build sets, so both lay the glyph out alike.
  o.softWrap = false;
  return laidOutText(utf8Of(data.codepoint), iconStyle(data, size, color), o);
}

void paintLaidOutIcon(gfx::Canvas& canvas, const LaidOutText& icon, Offset at, double size) {
  if (!icon.layout) return;
  // The glyph's paragraph centred in the square, cut to it when larger.
  const Constraints square = Constraints::tight({size, size}).loosen();
  // A glyph 20 wide in a square of 24 starts 2 in from the left; one 30 wide is shown as 24,
  // starts at the edge and is clipped.
  const Size shown = square.constrain(icon.size);
  const Offset p = at + Alignment::center().along(square.biggest(), shown);
  const bool clip = icon.size.width > size || icon.size.height > size;
  if (clip) {
    canvas.save();
    canvas.clipRect(gfx::Rect::fromLTWH(p.x, p.y, shown.width, shown.height));
  }
  canvas.drawText(*icon.layout, p);
  if (clip) canvas.restore();
}

}  // namespace engine::ui
