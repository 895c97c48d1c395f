// Text over Pango: one shared font map and context (hint metrics off, so
// fractional sizes under a zoomed camera lay out the same at every scale).
#include "platform/gfx/text.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <list>
#include <unordered_map>
#include <unistd.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/detail/canvas_impl.h"
#include "platform/gfx/detail/glyph_masks.h"
#include "platform/gfx/detail/text_style_match.h"

namespace engine::gfx {

namespace {

struct FontState {
  PangoFontMap* map = nullptr;
  PangoContext* ctx = nullptr;
  std::string locale = "en";
  std::vector<std::string> tempFiles;
  // Bumped whenever laid-out text could come out otherwise (fonts added,
  // the language changed): a kept layout of an older one is not reused.
  uint64_t generation = 0;

  // Fontconfig reads a registered file until the process ends, so its copy
  // can only go at exit; without this every run left 16 MB in the temp dir.
  ~FontState() {
    for (const auto& f : tempFiles) std::remove(f.c_str());
  }

  PangoContext* context() {
    if (!ctx) {
      if (!map) map = pango_cairo_font_map_new();
      ctx = pango_font_map_create_context(map);
      cairo_font_options_t* fo = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
      pango_cairo_context_set_font_options(ctx, fo);
      cairo_font_options_destroy(fo);
      pango_context_set_round_glyph_positions(ctx, FALSE);
      pango_context_set_language(ctx, pango_language_from_string(locale.c_str()));
    }
    return ctx;
  }
  // Fonts were added: later layouts see them through a fresh font map.
  void refresh() {
    ++generation;
    if (ctx) g_object_unref(ctx);
    if (map) g_object_unref(map);
    ctx = nullptr;
    map = nullptr;
  }
};

FontState& fonts() {
  static FontState s;
  return s;
}

std::string familyList(const std::vector<std::string>& fams) {
  std::string out;
  for (const auto& f : fams) {
    if (f.empty()) continue;
    if (!out.empty()) out += ",";
    out += f;
  }
  if (out.empty()) out = "sans-serif";
  else out += ",sans-serif";  // a missing family still finds a face
  return out;
}

std::string xmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&apos;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace

TextStyle TextStyle::merge(const TextStyle& o) const {
  TextStyle r = *this;
  if (o.color) r.color = o.color;
  if (!o.fontFamilies.empty()) r.fontFamilies = o.fontFamilies;
  if (o.fontSize) r.fontSize = o.fontSize;
  if (o.fontWeight) r.fontWeight = o.fontWeight;
  if (o.italic) r.italic = o.italic;
  if (o.letterSpacing) r.letterSpacing = o.letterSpacing;
  if (o.wordSpacing) r.wordSpacing = o.wordSpacing;
  if (o.height) r.height = o.height;
  if (o.foreground) r.foreground = o.foreground;
  if (o.shadows) r.shadows = o.shadows;
  if (o.locale) r.locale = o.locale;
  if (o.underline) r.underline = o.underline;
  return r;
}

struct TextLayout::Impl {
  std::string text;
  std::vector<TextSpan> spans;
  TextStyle base;
  ParagraphStyle para;
  PangoLayout* layout = nullptr;
  double maxWidth = std::numeric_limits<double>::infinity();
  int visibleLines = -1;  // lines shown when cut without an ellipsis
  double visibleHeight = 0;
  // The widest letter spacing of the spans and the unwrapped width, in Pango
  // units (0 without letter spacing).
  int spacingSlack = 0;
  int naturalWidth = 0;
  // Whether the lines start at the left edge whatever the width (left or
  // left-to-right start alignment, not justified).
  bool leftAligned = true;
  // The lines' logical width while laid out without a width, in Pango
  // units; -1 while a width holds them.
  int unboundedExtent = -1;
  // Names what the layout draws now: a new one with every layout, so a kept
  // shadow of it is never shown for other text or lines.
  uint64_t pictureId = 0;
  uint64_t fontGeneration = 0;
  // The unwrapped width, read when the layout was built (-1: not known).
  double intrinsic = -1;

  ~Impl() {
    if (layout) g_object_unref(layout);
  }

  void build();
  void applyWidth();
  double fullHeight() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical.height / double(PANGO_SCALE);
  }
  Rect inkBounds() const {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    Rect a = Rect::fromLTWH(ink.x / double(PANGO_SCALE), ink.y / double(PANGO_SCALE), ink.width / double(PANGO_SCALE),
                            ink.height / double(PANGO_SCALE));
    Rect b = Rect::fromLTWH(logical.x / double(PANGO_SCALE), logical.y / double(PANGO_SCALE),
                            logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE));
    return a.expandToInclude(b);
  }
};

void TextLayout::Impl::build() {
  layout = pango_layout_new(fonts().context());
  text.clear();
  for (const auto& s : spans) text += s.text;
  // Pango wants valid UTF-8; bad bytes become replacement characters.
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    text = fixed;
    g_free(fixed);
    spans = {TextSpan{text, spans.empty() ? TextStyle{} : spans[0].style}};
  }
  pango_layout_set_text(layout, text.data(), int(text.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  const double scale = para.textScale > 0 ? para.textScale : 1;
  auto fontOf = [scale](const TextStyle& st) {
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, familyList(st.fontFamilies).c_str());
    const double size = std::clamp(st.fontSize.value_or(14.0) * scale, 0.01, 2000.0);
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_font_description_set_weight(fd, PangoWeight(std::clamp(st.fontWeight.value_or(400), 100, 1000)));
    pango_font_description_set_style(fd, st.italic.value_or(false) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return fd;
  };
  // The layout's own font is the first span's: a line with no character to
  // carry the spans' fonts (an empty text, an empty field) takes its height
  // from it, not from the context's default font.
  {
    PangoFontDescription* fd = fontOf(base.merge(spans.empty() ? TextStyle{} : spans[0].style));
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
  }
  guint start = 0;
  for (const auto& span : spans) {
    TextStyle st = base.merge(span.style);
    guint end = start + guint(span.text.size());
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attrs, a);
    };
    const double size = std::clamp(st.fontSize.value_or(14.0) * scale, 0.01, 2000.0);
    PangoFontDescription* fd = fontOf(st);
    add(pango_attr_font_desc_new(fd));
    pango_font_description_free(fd);
    if (st.letterSpacing && *st.letterSpacing != 0 && std::isfinite(*st.letterSpacing)) {
      const int spacing = int(std::lround(std::clamp(*st.letterSpacing * scale, -500.0, 500.0) * PANGO_SCALE));
      add(pango_attr_letter_spacing_new(spacing));
      spacingSlack = std::max(spacingSlack, std::abs(spacing));
    }
    // Line height is a multiple of the font size (not of the face's own line gap).
    if (st.height && *st.height > 0 && std::isfinite(*st.height))
      add(pango_attr_line_height_new_absolute(int(std::lround(std::min(*st.height, 20.0) * size * PANGO_SCALE))));
    Color c = st.color.value_or(Color::black());
    add(pango_attr_foreground_new(guint16(c.red() * 257), guint16(c.green() * 257), guint16(c.blue() * 257)));
    add(pango_attr_foreground_alpha_new(guint16(std::max(1, c.alpha()) * 257)));
    if (st.underline.value_or(false)) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    const std::string& loc = st.locale ? *st.locale : fonts().locale;
    add(pango_attr_language_new(pango_language_from_string(loc.c_str())));
    start = end;
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  PangoAlignment align = PANGO_ALIGN_LEFT;
  const bool rtl = para.textDirection == TextDirection::rtl;
  switch (para.textAlign) {
    case TextAlign::left: align = PANGO_ALIGN_LEFT; break;
    case TextAlign::right: align = PANGO_ALIGN_RIGHT; break;
    case TextAlign::center: align = PANGO_ALIGN_CENTER; break;
    case TextAlign::justify:
      align = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
      pango_layout_set_justify(layout, TRUE);
      break;
    case TextAlign::start: align = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT; break;
    case TextAlign::end: align = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT; break;
  }
  pango_layout_set_alignment(layout, align);
  leftAligned = align == PANGO_ALIGN_LEFT && para.textAlign != TextAlign::justify;
  pango_layout_set_auto_dir(layout, FALSE);
  pango_context_set_base_dir(pango_layout_get_context(layout), rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  if (spacingSlack > 0) {
    PangoRectangle logical;
    pango_layout_set_width(layout, -1);
    pango_layout_get_extents(layout, nullptr, &logical);
    naturalWidth = logical.width;
  }
  fontGeneration = fonts().generation;
  applyWidth();
  if (unboundedExtent >= 0) intrinsic = unboundedExtent / double(PANGO_SCALE);
}

void TextLayout::Impl::applyWidth() {
  static std::atomic<uint64_t> pictures{0};
  pictureId = ++pictures;
  const bool finite = std::isfinite(maxWidth) && maxWidth >= 0;
  const bool ellipsis = !para.ellipsis.empty() && finite;
  const bool bounded = finite && (para.softWrap || ellipsis);
  if (bounded) {
    int width = int(std::min(maxWidth, 1e6) * PANGO_SCALE);
    // With letter spacing the line break counts a trailing spacing that the
    // measured width leaves out, so text given the width it measured would
    // wrap its last letter: a width that holds the whole line gets the slack.
    if (spacingSlack > 0 && width >= naturalWidth && width < naturalWidth + spacingSlack)
      width = naturalWidth + spacingSlack;
    pango_layout_set_width(layout, width);
  } else {
    pango_layout_set_width(layout, -1);
  }
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  int maxLines = para.maxLines && *para.maxLines > 0 ? *para.maxLines : 0;
  if (!para.softWrap && maxLines == 0 && ellipsis) maxLines = 1;
  if (ellipsis && maxLines > 0) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, para.softWrap ? -maxLines : -1);
  } else {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
  }
  visibleLines = -1;
  visibleHeight = fullHeight();
  int lines = pango_layout_get_line_count(layout);
  if (maxLines > 0 && lines > maxLines && !pango_layout_is_ellipsized(layout)) {
    visibleLines = maxLines;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    for (int i = 0; i < maxLines - 1; ++i) pango_layout_iter_next_line(it);
    int y0, y1;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    pango_layout_iter_free(it);
    visibleHeight = y1 / double(PANGO_SCALE);
  }
  unboundedExtent = -1;
  if (!bounded) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    unboundedExtent = logical.width;
  }
}

TextLayout::TextLayout(std::string text, const TextStyle& style, const ParagraphStyle& paragraph)
    : TextLayout(std::vector<TextSpan>{TextSpan{std::move(text), {}}}, style, paragraph) {}

namespace {

// A foreground of colour, style and stroke alone (an outline) is known by
// its values; one with a shader, a filter or dashes is never the same as
// another, as their parts are not compared.
bool plainPaint(const Paint& p) {
  return !p.shader && !p.colorFilter && !p.imageFilter && !p.maskFilter && p.dashes.empty();
}

bool sameForeground(const std::optional<Paint>& a, const std::optional<Paint>& b) {
  if (!a || !b) return !a && !b;
  return plainPaint(*a) && plainPaint(*b) && a->color == b->color && a->style == b->style &&
         a->strokeWidth == b->strokeWidth && a->strokeCap == b->strokeCap && a->strokeJoin == b->strokeJoin &&
         a->strokeMiterLimit == b->strokeMiterLimit && a->blendMode == b->blendMode && a->antiAlias == b->antiAlias &&
         a->filterQuality == b->filterQuality;
}

bool keepableForeground(const std::optional<Paint>& p) { return !p || plainPaint(*p); }

}  // namespace

bool sameTextStyle(const TextStyle& a, const TextStyle& b) {
  return a.color == b.color && a.fontFamilies == b.fontFamilies && a.fontSize == b.fontSize &&
         a.fontWeight == b.fontWeight && a.italic == b.italic && a.letterSpacing == b.letterSpacing &&
         a.wordSpacing == b.wordSpacing && a.height == b.height && a.shadows == b.shadows && a.locale == b.locale &&
         a.underline == b.underline && sameForeground(a.foreground, b.foreground);
}

namespace {

bool sameParagraph(const ParagraphStyle& a, const ParagraphStyle& b) {
  return a.textAlign == b.textAlign && a.textDirection == b.textDirection && a.maxLines == b.maxLines &&
         a.ellipsis == b.ellipsis && a.softWrap == b.softWrap && a.textScale == b.textScale;
}

bool sameContent(const TextLayout::Impl& kept, const std::vector<TextSpan>& spans, const TextStyle& base,
                 const ParagraphStyle& para) {
  if (kept.fontGeneration != fonts().generation || kept.spans.size() != spans.size() ||
      !sameTextStyle(kept.base, base) || !sameParagraph(kept.para, para))
    return false;
  for (size_t i = 0; i < spans.size(); ++i)
    if (kept.spans[i].text != spans[i].text || !sameTextStyle(kept.spans[i].style, spans[i].style)) return false;
  return true;
}

size_t contentHash(const std::vector<TextSpan>& spans, const TextStyle& base) {
  size_t h = std::hash<double>{}(base.fontSize.value_or(0));
  for (const auto& s : spans) h = h * 1000003u ^ std::hash<std::string>{}(s.text);
  return h;
}

// Layouts of text no view shows any more, shaped and laid out, kept for the
// next view that shows the same text in the same style and paragraph: a
// panel opened again (a tab switched back to, a list rebuilt) shapes
// nothing. Each is handed out whole to one layout at a time; the oldest go
// first past the cap.
class KeptLayouts {
 public:
  static constexpr size_t kMaxKept = 1024;
  static constexpr size_t kMaxTextBytes = 2048;

  std::shared_ptr<TextLayout::Impl> take(size_t hash, const std::vector<TextSpan>& spans, const TextStyle& base,
                                         const ParagraphStyle& para) {
    auto [from, to] = _byHash.equal_range(hash);
    for (auto it = from; it != to; ++it) {
      if (!sameContent(*it->second->second, spans, base, para)) continue;
      std::shared_ptr<TextLayout::Impl> impl = std::move(it->second->second);
      _order.erase(it->second);
      _byHash.erase(it);
      return impl;
    }
    return nullptr;
  }

  void keep(std::shared_ptr<TextLayout::Impl> impl) {
    if (!impl || !impl->layout || impl->text.size() > kMaxTextBytes || impl->fontGeneration != fonts().generation ||
        !keepableForeground(impl->base.foreground))
      return;
    for (const auto& s : impl->spans)
      if (!keepableForeground(s.style.foreground)) return;
    const size_t hash = contentHash(impl->spans, impl->base);
    _order.emplace_front(hash, std::move(impl));
    _byHash.emplace(hash, _order.begin());
    while (_order.size() > kMaxKept) {
      auto last = std::prev(_order.end());
      auto [from, to] = _byHash.equal_range(last->first);
      for (auto it = from; it != to; ++it)
        if (it->second == last) {
          _byHash.erase(it);
          break;
        }
      _order.pop_back();
    }
  }

 private:
  using Entry = std::pair<size_t, std::shared_ptr<TextLayout::Impl>>;
  std::list<Entry> _order;  // newest first
  std::unordered_multimap<size_t, std::list<Entry>::iterator> _byHash;
};

// Pango objects stay on the thread that made them. A layout that outlives
// its thread's store (one destroyed at exit) is simply freed.
thread_local bool keptLayoutsAlive = false;

struct KeptLayoutsOfThread : KeptLayouts {
  KeptLayoutsOfThread() { keptLayoutsAlive = true; }
  ~KeptLayoutsOfThread() { keptLayoutsAlive = false; }
};

KeptLayouts& keptLayouts() {
  static thread_local KeptLayoutsOfThread kept;
  return kept;
}

}  // namespace

TextLayout::TextLayout(std::vector<TextSpan> spans, const TextStyle& base, const ParagraphStyle& paragraph) {
  _impl = keptLayouts().take(contentHash(spans, base), spans, base, paragraph);
  if (_impl) return;
  _impl = std::make_shared<Impl>();
  _impl->spans = std::move(spans);
  _impl->base = base;
  _impl->para = paragraph;
  _impl->build();
}

TextLayout::~TextLayout() {
  // Only a layout no copy shares goes back; a copy's changes stay its own.
  if (_impl && _impl.use_count() == 1 && keptLayoutsAlive) keptLayouts().keep(std::move(_impl));
}
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

TextLayout::TextLayout(const TextLayout& o) : _impl(std::make_shared<Impl>()) {
  _impl->text = o._impl->text;
  _impl->spans = o._impl->spans;
  _impl->base = o._impl->base;
  _impl->para = o._impl->para;
  _impl->maxWidth = o._impl->maxWidth;
  _impl->visibleLines = o._impl->visibleLines;
  _impl->visibleHeight = o._impl->visibleHeight;
  _impl->spacingSlack = o._impl->spacingSlack;
  _impl->naturalWidth = o._impl->naturalWidth;
  _impl->leftAligned = o._impl->leftAligned;
  _impl->unboundedExtent = o._impl->unboundedExtent;
  _impl->fontGeneration = o._impl->fontGeneration;
  _impl->intrinsic = o._impl->intrinsic;
  _impl->layout = pango_layout_copy(o._impl->layout);
  _impl->pictureId = o._impl->pictureId;  // the same picture until laid out again
}

TextLayout& TextLayout::operator=(const TextLayout& o) {
  if (this != &o) *this = TextLayout(o);
  return *this;
}

void TextLayout::layout(double maxWidth) {
  if (std::isnan(maxWidth)) maxWidth = std::numeric_limits<double>::infinity();
  maxWidth = std::max(0.0, maxWidth);
  // The width the lines stand at already (a layout taken back from the
  // kept ones comes laid out at the width it last had).
  if (maxWidth == _impl->maxWidth) return;
  _impl->maxWidth = maxWidth;
  // Lines laid out without a width that fit this one, all shown, break and
  // start the same with it: keep them (and their picture) instead of
  // shaping the text again. A paragraph lays out unbounded, then at the
  // width its box takes, which mostly holds the text.
  const Impl& i = *_impl;
  if (i.unboundedExtent >= 0 && i.leftAligned && i.visibleLines < 0 && std::isfinite(i.maxWidth) &&
      int64_t(std::min(i.maxWidth, 1e6) * PANGO_SCALE) >= int64_t(i.unboundedExtent) + i.spacingSlack)
    return;
  _impl->applyWidth();
}

double TextLayout::longestLine() const {
  double w = 0;
  PangoLayoutIter* it = pango_layout_get_iter(_impl->layout);
  int i = 0;
  do {
    if (_impl->visibleLines >= 0 && i >= _impl->visibleLines) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    w = std::max(w, logical.width / double(PANGO_SCALE));
    ++i;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return w;
}

double TextLayout::width() const {
  return std::isfinite(_impl->maxWidth) ? _impl->maxWidth : longestLine();
}
double TextLayout::height() const { return _impl->visibleHeight; }

double TextLayout::maxIntrinsicWidth() const {
  // Laid out without a width, the lines are the unwrapped ones already.
  if (_impl->unboundedExtent >= 0) return _impl->unboundedExtent / double(PANGO_SCALE);
  if (_impl->intrinsic >= 0) return _impl->intrinsic;
  PangoLayout* l = pango_layout_copy(_impl->layout);
  pango_layout_set_width(l, -1);
  pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  g_object_unref(l);
  return logical.width / double(PANGO_SCALE);
}

double TextLayout::alphabeticBaseline() const { return pango_layout_get_baseline(_impl->layout) / double(PANGO_SCALE); }

int TextLayout::lineCount() const {
  int n = pango_layout_get_line_count(_impl->layout);
  return _impl->visibleLines >= 0 ? std::min(n, _impl->visibleLines) : n;
}

bool TextLayout::didExceedMaxLines() const { return _impl->visibleLines >= 0 || isEllipsized(); }
bool TextLayout::isEllipsized() const { return pango_layout_is_ellipsized(_impl->layout); }
const std::string& TextLayout::text() const { return _impl->text; }

std::vector<LineMetrics> TextLayout::lineMetrics() const {
  std::vector<LineMetrics> out;
  PangoLayoutIter* it = pango_layout_get_iter(_impl->layout);
  do {
    if (_impl->visibleLines >= 0 && int(out.size()) >= _impl->visibleLines) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    LineMetrics m;
    m.left = logical.x / double(PANGO_SCALE);
    m.width = logical.width / double(PANGO_SCALE);
    m.top = logical.y / double(PANGO_SCALE);
    m.height = logical.height / double(PANGO_SCALE);
    m.baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
    m.startIndex = line->start_index;
    m.endIndex = line->start_index + line->length;
    out.push_back(m);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

int TextLayout::byteOffsetForPosition(Offset p) const {
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(_impl->layout, int(p.x * PANGO_SCALE), int(p.y * PANGO_SCALE), &index, &trailing);
  const char* s = _impl->text.c_str();
  const char* q = s + index;
  for (int i = 0; i < trailing && *q; ++i) q = g_utf8_next_char(q);
  return int(q - s);
}

Rect TextLayout::caretRect(int byteOffset) const {
  byteOffset = std::clamp(byteOffset, 0, int(_impl->text.size()));
  PangoRectangle strong;
  pango_layout_get_cursor_pos(_impl->layout, byteOffset, &strong, nullptr);
  return Rect::fromLTWH(strong.x / double(PANGO_SCALE), strong.y / double(PANGO_SCALE), 1,
                        strong.height / double(PANGO_SCALE));
}

namespace {

// What one paint of a layout hands its draws. The draws run before the paint
// returns, so their callbacks hold only a reference to it and the paint
// allocates nothing.
struct TextPaintPass {
  enum class Mode { pathFill, pathWithPaint, glyphs };
  PangoLayout* layout = nullptr;
  Canvas::Impl* im = nullptr;
  bool cut = false;
  Rect ink;
  double visibleHeight = 0;
  Offset at;
  Mode mode = Mode::glyphs;
  const Paint* paint = nullptr;

  void run(cairo_t* c) const {
    cairo_save(c);
    if (cut) {
      cairo_rectangle(c, at.x + ink.left - 1e4, at.y, ink.width() + 2e4, visibleHeight);
      cairo_clip(c);
    }
    cairo_move_to(c, at.x, at.y);
    if (mode == Mode::glyphs) {
      pango_cairo_show_layout(c, layout);
    } else {
      const bool stroke = mode == Mode::pathWithPaint && paint->style == PaintingStyle::stroke;
      if (stroke) im->applyStroke(c, *paint);
      // Outlines and shader fills repeat glyph by glyph: kept masks first.
      if (!detail::paintGlyphMasks(c, layout, stroke)) {
        pango_cairo_layout_path(c, layout);
        if (stroke) cairo_stroke(c);
        else cairo_fill(c);
      }
    }
    cairo_restore(c);
  }
};

}  // namespace

void TextLayout::paint(Canvas& canvas, Offset o) const { paintPass(canvas, o, nullptr); }

uint64_t TextLayout::pictureId() const { return _impl->pictureId; }

void TextLayout::paintWith(Canvas& canvas, Offset o, const Paint& foreground) const {
  if (canvas.isDigesting()) {
    canvas.digestText(*this, o, &foreground);
    return;
  }
  if (canvas.isRecording()) {
    TextLayout copy(*this);
    copy._impl->base.foreground = foreground;
    for (auto& sp : copy._impl->spans) sp.style.foreground.reset();
    copy._impl->base.shadows.reset();
    for (auto& sp : copy._impl->spans) sp.style.shadows.reset();
    canvas.drawText(copy, o);
    return;
  }
  paintPass(canvas, o, &foreground);
}

void TextLayout::paintPass(Canvas& canvas, Offset o, const Paint* override) const {
  if (canvas.isRecording()) {
    canvas.drawText(*this, o);
    return;
  }
  if (canvas.muted()) return;
  Canvas::Impl& im = canvas.impl();
  // The merged style's drawing fields (a single span's set fields win), read
  // in place rather than merged into a copy.
  const TextStyle& base = _impl->base;
  const TextStyle* span = _impl->spans.size() == 1 ? &_impl->spans[0].style : nullptr;
  const std::optional<std::vector<TextShadow>>& shadows = span && span->shadows ? span->shadows : base.shadows;
  const std::optional<Paint>& foreground = span && span->foreground ? span->foreground : base.foreground;
  const std::optional<Color>& color = span && span->color ? span->color : base.color;
  TextPaintPass pass;
  pass.layout = _impl->layout;
  pass.im = &im;
  pass.ink = _impl->inkBounds();
  pass.cut = _impl->visibleLines >= 0;
  pass.visibleHeight = _impl->visibleHeight;
  if (shadows && !override) {
    pass.mode = TextPaintPass::Mode::pathFill;
    for (const auto& sh : *shadows) {
      Paint sp;
      sp.color = sh.color;
      double sigma = blurRadiusToSigma(sh.blurRadius);
      if (sigma > 0) sp.maskFilter = MaskFilter::blur(sigma);
      pass.at = o + sh.offset;
      Geometry g;
      g.kind = Geometry::Kind::custom;
      g.localBounds = pass.ink.shift(pass.at).inflate(2);
      g.custom = [&pass](cairo_t* c) { pass.run(c); };
      g.pictureId = _impl->pictureId;
      g.pictureAt = pass.at;
      im.draw(sp, g);
    }
  }
  Geometry g;
  g.kind = Geometry::Kind::custom;
  Paint p;
  pass.at = o;
  if (override || foreground) {
    p = override ? *override : *foreground;
    double hw = p.style == PaintingStyle::stroke ? std::max(p.strokeWidth, 1.0) * 2 : 0;
    g.localBounds = pass.ink.shift(o).inflate(2 + hw);
    if (p.style == PaintingStyle::stroke) {
      // A stroke reaches half its width past the outline (a miter up to its
      // limit); the generous box above only places a blur's grid.
      double reach = std::max(p.strokeWidth, 1.0) / 2;
      if (p.strokeJoin == StrokeJoin::miter) reach *= std::max(1.0, p.strokeMiterLimit);
      g.tightBounds = pass.ink.shift(o).inflate(2 + std::min(reach, hw));
    }
    pass.mode = TextPaintPass::Mode::pathWithPaint;
    pass.paint = &p;
  } else {
    p.color = color.value_or(Color::black());
    g.localBounds = pass.ink.shift(o).inflate(2);
    pass.mode = TextPaintPass::Mode::glyphs;
  }
  g.custom = [&pass](cairo_t* c) { pass.run(c); };
  im.draw(p, g);
}

bool FontRegistry::registerFontFile(const std::string& path, const std::string& family) {
  int count = 0;
  FcPattern* probe = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (!probe) return false;
  FcPatternDestroy(probe);
  FcConfig* config = FcConfigGetCurrent();
  if (!family.empty()) {
    // At scan time the file's faces take the registered family as their first name.
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                      "<match target=\"scan\"><test name=\"file\"><string>" + xmlEscape(path) +
                      "</string></test><edit name=\"family\" mode=\"prepend\"><string>" + xmlEscape(family) +
                      "</string></edit></match></fontconfig>";
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse);
  }
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  fonts().refresh();
  return true;
}

bool FontRegistry::registerFontBytes(const std::vector<uint8_t>& bytes, const std::string& family) {
  if (bytes.empty()) return false;
  std::string tmpl = std::string(g_get_tmp_dir()) + "/vorthune-font-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ::close(fd);
  std::string path(name.data());
  // Fontconfig keeps reading the file, so it stays until the process exits.
  if (ok) ok = registerFontFile(path, family);
  if (!ok) std::remove(path.c_str());
  else fonts().tempFiles.push_back(path);
  return ok;
}

bool FontRegistry::hasFamily(const std::string& family) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(FcConfigGetCurrent(), pat, os);
  bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

void FontRegistry::setDefaultLocale(const std::string& bcp47) {
  fonts().locale = bcp47.empty() ? "en" : bcp47;
  ++fonts().generation;
  if (fonts().ctx) pango_context_set_language(fonts().ctx, pango_language_from_string(fonts().locale.c_str()));
}

std::string FontRegistry::defaultLocale() { return fonts().locale; }

}  // namespace engine::gfx
