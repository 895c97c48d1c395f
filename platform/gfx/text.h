#pragma once
// Laid-out text over Pango: styles, spans, wrapping, max lines with ellipsis,
// measuring and painting (fills, gradients, outlines, blurred shadows).
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/paint.h"

namespace engine::gfx {

class Canvas;

struct TextShadow {
  Color color = Color::black();
  Offset offset;
  double blurRadius = 0;  // converted to a sigma with blurRadiusToSigma
  bool operator==(const TextShadow&) const = default;
};

// Unset fields inherit when styles are merged.
struct TextStyle {
  std::optional<Color> color;
  // First the family, then the fallbacks in order.
  std::vector<std::string> fontFamilies;
  std::optional<double> fontSize;       // pixels
  std::optional<int> fontWeight;        // 100..900 (400 normal, 700 bold)
  std::optional<bool> italic;
  std::optional<double> letterSpacing;  // pixels between characters
  std::optional<double> wordSpacing;
  std::optional<double> height;         // line height as a multiple of the size
  std::optional<Paint> foreground;      // replaces the colour: stroke or shader fills
  std::optional<std::vector<TextShadow>> shadows;
  std::optional<std::string> locale;    // BCP 47 ("zh-CN", "ja"); else the process language
  std::optional<bool> underline;

  // `other`'s set fields override this style's.
  TextStyle merge(const TextStyle& other) const;
};

enum class TextAlign { left, right, center, justify, start, end };
enum class TextDirection { ltr, rtl };

struct ParagraphStyle {
  TextAlign textAlign = TextAlign::start;
  TextDirection textDirection = TextDirection::ltr;
  std::optional<int> maxLines;
  // Shown at the end of the last line when text is cut; empty cuts without one.
  std::string ellipsis;
  bool softWrap = true;
  double textScale = 1;
};

struct TextSpan {
  std::string text;
  TextStyle style;  // merged over the layout's base style
};

struct LineMetrics {
  double left = 0, width = 0, baseline = 0, top = 0, height = 0;
  int startIndex = 0, endIndex = 0;  // byte offsets into the text
};

class TextLayout {
 public:
  TextLayout(std::string text, const TextStyle& style, const ParagraphStyle& paragraph = {});
  TextLayout(std::vector<TextSpan> spans, const TextStyle& base, const ParagraphStyle& paragraph = {});
  ~TextLayout();
  // Copies are independent (a recorded picture keeps its own).
  TextLayout(const TextLayout&);
  TextLayout& operator=(const TextLayout&);
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;

  // Lays out to a width (infinite: one line per paragraph unless it has newlines).
  void layout(double maxWidth = std::numeric_limits<double>::infinity());

  double width() const;          // the layout width (maxWidth, or the longest line when unbounded)
  double height() const;
  double longestLine() const;
  double maxIntrinsicWidth() const;  // width with no wrapping
  double alphabeticBaseline() const;
  int lineCount() const;
  bool didExceedMaxLines() const;
  bool isEllipsized() const;
  std::vector<LineMetrics> lineMetrics() const;
  const std::string& text() const;
  // Names what the layout draws: it changes whenever the text, a style or
  // the width does (a copy keeps it).
  uint64_t pictureId() const;

  // Byte offset of the character nearest to a point (for carets and taps).
  int byteOffsetForPosition(Offset p) const;
  // Caret rectangle before the byte offset.
  Rect caretRect(int byteOffset) const;

  // Paints shadows, then the fill (or the foreground paint) at `offset`.
  void paint(Canvas& canvas, Offset offset) const;
  // Paints the laid-out glyphs with `foreground` in place of the style's
  // colour or paint, without its shadows: one layout serves a label's
  // outline, glow and fill passes.
  void paintWith(Canvas& canvas, Offset offset, const Paint& foreground) const;

  struct Impl;
  const Impl& impl() const { return *_impl; }

 private:
  void paintPass(Canvas& canvas, Offset offset, const Paint* foreground) const;
  std::shared_ptr<Impl> _impl;
};

// Fonts of the application, added to the process font set.
class FontRegistry {
 public:
  // Registers a font file under `family` (in addition to the file's own family
  // names). False when the file cannot be read as a font.
  static bool registerFontFile(const std::string& path, const std::string& family);
  // Registers font bytes (written to a private temporary file).
  static bool registerFontBytes(const std::vector<uint8_t>& bytes, const std::string& family);
  // Whether some installed or registered face answers to the family exactly.
  static bool hasFamily(const std::string& family);
  // The language laid-out text is tagged with unless a style says otherwise.
  static void setDefaultLocale(const std::string& bcp47);
  static std::string defaultLocale();
};

}  // namespace engine::gfx
