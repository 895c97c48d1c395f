#pragma once
// Text: paragraphs laid out through the engine's text layout (wrap, max
// lines, ellipsis), the inherited default style, and icons from the icon font.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/ui/painting.h"

namespace engine::ui {

using gfx::TextAlign;
using gfx::TextSpan;
using gfx::TextStyle;

enum class TextOverflow { clip, ellipsis, visible };

struct TextOptions {
  TextStyle style;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  TextAlign align = TextAlign::start;
  bool softWrap = true;
  double textScale = 1;
};

// Tests pin every text font (not the icon font) so results do not depend on
// the fonts of the machine. Empty clears the pin.
void pinTextFonts(std::vector<std::string> families);
const std::vector<std::string>& pinnedTextFonts();

// The text and style a paragraph lays out: the pinned fonts in place of
// every text font.
void applyPinnedFonts(std::vector<TextSpan>& spans, TextStyle& style);

// A text of one span laid out as a RenderParagraph lays it out without a
// width limit, for painters that draw it straight onto a canvas; `size` is
// the box such a paragraph takes. Shared by every caller of the same text,
// style and options, so a grid of badges lays each text out once.
struct LaidOutText {
  std::shared_ptr<const gfx::TextLayout> layout;
  Size size;
};
LaidOutText laidOutText(const std::string& text, const TextStyle& style, const TextOptions& options);

class RenderParagraph : public RenderBox {
 public:
  void set(std::vector<TextSpan> spans, const TextStyle& style, const TextOptions& o);
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTestSelf(Offset) override { return true; }
  const gfx::TextLayout* textLayout() const { return _layout.get(); }
  bool didOverflow() const { return _layout && (_layout->didExceedMaxLines() || _layout->isEllipsized()); }
  int lineCount() const { return _layout ? _layout->lineCount() : 0; }

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  std::vector<TextSpan> _spans;
  TextStyle _style;
  TextOptions _options;
  std::unique_ptr<gfx::TextLayout> _layout;
  double _laidOutFor = -1;
  double _intrinsic = -1;
  bool _clip = false;
};

// The style text inherits (theme fonts, colour, size).
class DefaultTextStyle : public InheritedView {
 public:
  DefaultTextStyle(TextStyle s, V c) : style(std::move(s)) { child = std::move(c); }
  TextStyle style;
  bool updateShouldNotify(const InheritedView& old) const override;
  // The inherited style merged over the test-pinned or theme fonts.
  static TextStyle of(BuildContext& c);
  // What a tree without any DefaultTextStyle uses.
  static TextStyle fallback();
};
// Merges `style` over the inherited one for the subtree.
V mergeTextStyle(TextStyle style, V child);

class RichTextBox : public BoxView {
 public:
  std::vector<TextSpan> spans;
  TextStyle style;  // already merged with the inherited one
  TextOptions options;
  std::string plain;
  // Set on text that no Text view above already names (an edited line).
  bool findable = false;
  const std::string* findableText() const override { return findable ? &plain : nullptr; }
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderParagraph>(); }
  void updateRenderBox(RenderBox& b) const override;
};

class Text : public StatelessView {
 public:
  Text(std::string t, TextOptions o = {}) : text(std::move(t)), options(std::move(o)) {}
  std::string text;
  TextOptions options;
  std::optional<std::vector<TextSpan>> spans;
  const std::string* findableText() const override { return &text; }
  V build(BuildContext& c) const override;
};
inline V text(std::string t, TextOptions o = {}) { return make<Text>(std::move(t), std::move(o)); }
inline V text(std::string t, TextStyle s) {
  TextOptions o;
  o.style = std::move(s);
  return make<Text>(std::move(t), std::move(o));
}
V richText(std::vector<TextSpan> spans, TextOptions o = {});

// ---------------------------------------------------------------- icons

// A glyph of the icon font.
struct IconData {
  uint32_t codepoint = 0;
  std::string family = "Material Icons";
  bool operator==(const IconData&) const = default;
};

// The icons the screens use, by name ("close", "search", "backpack",
// "sparkle", ...). An unknown name gives a question-mark glyph.
IconData iconNamed(const std::string& name);
bool hasIcon(const std::string& name);
std::vector<std::string> iconNames();

class Icon : public StatelessView {
 public:
  Icon(IconData d, double s, std::optional<Color> c) : data(std::move(d)), size(s), color(c) {}
  IconData data;
  double size = 24;
  std::optional<Color> color;
  std::string semanticLabel;
  const std::string* findableText() const override { return semanticLabel.empty() ? nullptr : &semanticLabel; }
  V build(BuildContext& c) const override;
};
inline V icon(const std::string& name, double size = 24, std::optional<Color> color = {}) {
  return make<Icon>(iconNamed(name), size, color);
}

// An icon of `size` in `color` laid out for painters, and its paint in the
// square of `size` at `at`, as an Icon of that size and colour paints there.
LaidOutText laidOutIcon(const IconData& data, double size, Color color);
void paintLaidOutIcon(gfx::Canvas& canvas, const LaidOutText& icon, Offset at, double size);

}  // namespace engine::ui
