/*
 * Moves and draws the rising numbers for coins, jewels and experience, and the level-up labels.
 * Popups are plain values: a tick steps each by a fixed amount per call, whatever the frame time,
 * and erases the finished ones, and a paint draws the rest. Drawing goes through one label cache,
 * which bakes a text with its outline at full opacity and is then drawn at the popup's alpha. For
 * another player, a mounted effect owns a list of level-up popups and follows the wearer until the
 * list is empty.
 */
#include "components/game/animation/gain_popups.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "components/game/animation/damage_numbers.h"
#include "assets/game_fonts.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/smooth_image_blit.h"
#include "platform/gfx/text.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Paint;
using engine::gfx::Rect;
using engine::gfx::TextLayout;
using engine::gfx::TextStyle;

namespace {

int gainLerp(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }
GainRgb gainLerpRgb(GainRgb a, GainRgb b, double t) {
  return {gainLerp(a.r, b.r, t), gainLerp(a.g, b.g, t), gainLerp(a.b, b.b, t)};
}
Color gainColor(GainRgb c, int alpha) { return Color::fromARGB(std::clamp(alpha, 0, 255), c.r, c.g, c.b); }

// The kind chooses the font, the spacing and the layers of a label, and is part of its cache key.
enum class GainLabelKind { coin, experience, levelUp };

// A label baked once at full opacity, all its layers in one image, and drawn
// at the popup's alpha: a frame draws images only.
struct GainLabelImage {
  Image image;
  // The width and height are those of the text alone, in unscaled units; pad is added on each
  // side, so the image covers width + 2 * pad by height + 2 * pad.
  double width = 0, height = 0, pad = 0;
};

// Keeps baked labels by text, kind, colours and device scale, so a change of zoom bakes a label
// anew instead of stretching it. A reference returned by label holds only until the next call,
// which may empty the table.
class GainLabelCache {
 public:
  static GainLabelCache& instance() {
    static GainLabelCache c;
    return c;
  }
  const GainLabelImage& label(GainLabelKind kind, const std::string& text, const CurrencyPickupHudColors& colors,
                              double scale) {
    Key key{text, int(kind), colors, scale};
    if (auto it = _labels.find(key); it != _labels.end()) return it->second;
    // The whole table is dropped at 128 entries, with no order of use kept; labels still on screen
    // are baked again when next drawn.
    if (_labels.size() >= 128) _labels.clear();
    // The bake reads the parameters and not the key, which is being moved from in this same call.
    return _labels.emplace(std::move(key), bake(kind, text, colors, scale)).first->second;
  }

 private:
  struct Key {
    std::string text;
    int kind;
    CurrencyPickupHudColors colors;
    double scale;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<std::string>()(k.text) ^ (size_t(k.kind) << 7) ^ std::hash<double>()(k.scale);
      // Multiplying before each colour makes their order count, so swapping outline and fill gives
      // another hash.
      for (GainRgb c : {k.colors.outline, k.colors.glow, k.colors.fill})
        h = h * 1099511628211ull ^ size_t(c.r << 16 | c.g << 8 | c.b);
      return h;
    }
  };
  static TextStyle style(GainLabelKind kind, Color c) {
    TextStyle s;
    s.color = c;
    if (kind == GainLabelKind::levelUp) {
      s.fontFamilies = GameFonts::textFamilies();
      s.fontSize = 8.5;
      s.fontWeight = 600;
      s.letterSpacing = 0.4;
    } else {
      // Both numbers are bold; coins are spaced a little wider.
      s.fontFamilies = {"Awesome Font"};
      s.fontWeight = 700;
      s.fontSize = kind == GainLabelKind::coin ? 6 : 3.5;
      if (kind == GainLabelKind::coin) s.letterSpacing = 0.45;
    }
    return s;
  }
  static GainLabelImage bake(GainLabelKind kind, const std::string& text, const CurrencyPickupHudColors& colors,
                             double scale) {
    struct Layer {
      Vector2 offset;
      Color color;
    };
    // Layers are painted in this order: four outline copies shifted left, right, up and down, then
    // the glow where there is one, and the fill last so that it stays on top.
    std::vector<Layer> layers;
    if (kind == GainLabelKind::experience) {
      for (Vector2 o : {Vector2(-0.3, 0), Vector2(0.3, 0), Vector2(0, -0.3), Vector2(0, 0.3)})
        layers.push_back({o, Color::fromARGB(255, 20, 16, 12)});
      layers.push_back({{0, 0}, Color::white()});
    } else {
      const double d = kind == GainLabelKind::coin ? 0.5 : 0.55;
      for (Vector2 o : {Vector2(-d, 0), Vector2(d, 0), Vector2(0, -d), Vector2(0, d)})
        layers.push_back({o, gainColor(colors.outline, 255)});
      if (kind == GainLabelKind::coin) layers.push_back({{0, 0.5}, gainColor(colors.glow, 128)});
      else layers.push_back({{0, 0.4}, gainColor(colors.glow, 115)});
      layers.push_back({{0, 0}, gainColor(colors.fill, 255)});
    }
    // Layers differ in colour alone, so one layout in white measures them all.
    TextLayout probe(text, style(kind, Color::white()));
    probe.layout();
    GainLabelImage out;
    out.width = probe.longestLine();
    out.height = probe.height();
    // One unit of margin holds the largest layer offset, 0.55, which would otherwise be cut off at
    // the image's edge.
    out.pad = 1;
    // A text 10 wide at scale 3 needs (10 + 2) * 3 = 36 pixels. The lower bound of 1 keeps the
    // image from having no size.
    const int pw = std::max(1, int(std::ceil((out.width + 2 * out.pad) * scale)));
    const int ph = std::max(1, int(std::ceil((out.height + 2 * out.pad) * scale)));
    out.image = Image::create(pw, ph);
    Canvas c(out.image);
    // Scaling the canvas before the text is laid down draws the glyphs at device resolution, not
    // enlarged afterwards.
    c.scale(scale);
    for (const Layer& l : layers) {
      TextLayout t(text, style(kind, l.color));
      t.layout();
      t.paint(c, {out.pad + l.offset.x, out.pad + l.offset.y});
    }
    return out;
  }
  std::unordered_map<Key, GainLabelImage, KeyHash> _labels;
};

// Draws a label centred on `centre` at an 8-bit alpha.
void gainDrawLabel(Canvas& canvas, GainLabelKind kind, const std::string& text, const CurrencyPickupHudColors& colors,
                   Vector2 centre, int alpha) {
  // A popup that has faded out returns here, before a label is looked up or baked for it.
  if (alpha <= 0) return;
  const double scale = DamageLabelCache::deviceScale(canvas);
  const GainLabelImage& l = GainLabelCache::instance().label(kind, text, colors, scale);
  static Paint paint;
  paint.filterQuality = engine::gfx::FilterQuality::low;
  paint.color = Color::white().withAlpha(std::clamp(alpha, 0, 255));
  // The margin is counted in, so the text itself is centred on the point and keeps its baked size.
  const double w = l.width + 2 * l.pad, h = l.height + 2 * l.pad;
  // A new sub-pixel place and alpha every frame: the engine's own smoothed blit.
  engine::gfx::drawImageSmooth(canvas, l.image, Rect::fromLTWH(centre.x - w / 2, centre.y - h / 2, w, h), paint);
}

}  // namespace

const CurrencyPickupHudColors& CurrencyPickupHudColors::forMetal(CurrencyMetal metal) {
  static const CurrencyPickupHudColors gold{{32, 20, 0}, {255, 230, 120}, {255, 210, 64}};
  static const CurrencyPickupHudColors platinum{{48, 56, 72}, {245, 250, 255}, {210, 228, 255}};
  static const CurrencyPickupHudColors crystal{{16, 48, 72}, {160, 240, 255}, {90, 210, 255}};
  // Gold is also the answer for a value outside the enum. The results are references to statics,
  // so they stay valid after the call.
  switch (metal) {
    case CurrencyMetal::platinum: return platinum;
    case CurrencyMetal::crystal: return crystal;
    case CurrencyMetal::gold: break;
  }
  return gold;
}

std::optional<CurrencyPickupHudColors> CurrencyPickupHudColors::forJewel(int64_t jewelId, int64_t amount) {
  // Testing the amount first keeps amount - 1 from going below zero.
  if (amount < 1 || (jewelId != forge_gems::kSoulGem && jewelId != forge_gems::kBlessedGem)) return std::nullopt;
  // The colours deepen with the amount: 1 gives t = 0, 5 gives 0.5, and 9 or more gives 1. Five
  // soul gems thus get the outline {32, 12, 56}, halfway between the two ends.
  const double t = std::clamp(double(amount - 1) / 8, 0.0, 1.0);
  if (jewelId == forge_gems::kSoulGem)
    return CurrencyPickupHudColors{gainLerpRgb({40, 16, 64}, {24, 8, 48}, t), gainLerpRgb({230, 200, 255}, {180, 100, 255}, t),
                                   gainLerpRgb({200, 160, 255}, {120, 40, 200}, t)};
  return CurrencyPickupHudColors{gainLerpRgb({64, 16, 40}, {48, 8, 32}, t), gainLerpRgb({255, 220, 235}, {255, 140, 190}, t),
                                 gainLerpRgb({255, 180, 210}, {255, 80, 160}, t)};
}

// The start height is read from the member, already lifted by 3, and not from the parameter of the
// same name. The class therefore has to declare worldPosition before _startY.
GoldGainAnimation::GoldGainAnimation(int64_t amount, Vector2 worldPosition, const CurrencyPickupHudColors& colors)
    : amount(amount), colors(colors), worldPosition(worldPosition + Vector2(0, -3)), _startY(this->worldPosition.y) {}

GoldGainAnimation::GoldGainAnimation(int64_t amount, Vector2 worldPosition, CurrencyMetal metal)
    : GoldGainAnimation(amount, worldPosition, CurrencyPickupHudColors::forMetal(metal)) {}

// A jewel without colours of its own, or an amount below 1, falls back to the gold colours.
GoldGainAnimation GoldGainAnimation::jewel(Vector2 worldPosition, int64_t amount, int64_t jewelId) {
  return GoldGainAnimation(amount, worldPosition,
                           CurrencyPickupHudColors::forJewel(jewelId, amount).value_or(
                               CurrencyPickupHudColors::forMetal(CurrencyMetal::gold)));
}

void GoldGainAnimation::animateFrame() {
  if (done) return;
  // The rise is measured from the start height, since this popup lives in world coordinates. At
  // 0.055 a call, 17 px take about 310 calls, and alpha loses one in each until it reaches 0.
  if (_startY - worldPosition.y < 17) {
    worldPosition.y -= 0.055;
    if (alpha > 0) --alpha;
  }
  // Tested again after the move, so the popup is done in the very call that reaches the height and
  // the tick can erase it at once.
  if (_startY - worldPosition.y >= 17) done = true;
}

void ExperienceGainAnimation::animateFrame() {
  if (done) return;
  // Unlike the coins, this popup stops at a fixed height and not after a fixed distance, so a
  // lower start makes it last longer: 20 calls for each pixel.
  if (position.y > -14) {
    position.y -= 0.05;
    if (alpha > 0) --alpha;
  }
  if (position.y <= -14) done = true;
}

void LevelUpAnimation::animateFrame() {
  if (done) return;
  // From y = 0 the climb to -20 takes about 445 calls; a popup that starts at or above -20 is done
  // in its first call.
  if (position.y > -20) {
    position.y -= 0.045;
    if (alpha > 0) --alpha;
  }
  if (position.y <= -20) done = true;
}

void LevelUpPopupPainter::tick(std::vector<LevelUpAnimation>& popups) {
  // Stepping comes before erasing, so a popup that finishes in this tick is not painted again.
  for (auto& p : popups) p.animateFrame();
  std::erase_if(popups, [](const LevelUpAnimation& p) { return p.done; });
}

void LevelUpPopupPainter::paint(Canvas& canvas, const std::vector<LevelUpAnimation>& popups) {
  if (popups.empty()) return;
  static const CurrencyPickupHudColors colors{{40, 24, 0}, {255, 230, 120}, {255, 210, 64}};
  // The text is looked up at each paint, so a changed translation just becomes another key in the
  // label cache.
  const std::string text = L10n::render("Level Up!");
  for (const auto& p : popups) gainDrawLabel(canvas, GainLabelKind::levelUp, text, colors, p.position, p.alpha);
}

// ---- another player's level-up popups ----------------------------------------------------

namespace {
FxSideTable<RemoteLevelUpPopups>& remoteLevelUpPopupTable() {
  static FxSideTable<RemoteLevelUpPopups> table;  // one list per wearer
  return table;
}
}  // namespace

RemoteLevelUpPopups::RemoteLevelUpPopups(std::shared_ptr<engine::e2d::PositionComponent> wearer)
    : ClassicEffect(wearer ? wearer->position : Vector2{}, {16, 16}, engine::e2d::Anchor::topLeft(),
                    fx_priority::levelUpPopup),
      _wearer(wearer),
      _key(wearer.get()) {
  _popups.reserve(4);
  // The list starts with one popup; were it empty, the first update would end the effect at once.
  _popups.emplace_back();
}

std::shared_ptr<RemoteLevelUpPopups> RemoteLevelUpPopups::show(
    const FxAdd& add, const std::shared_ptr<engine::e2d::PositionComponent>& wearer) {
  if (!wearer) return nullptr;
  // The first level-up creates the effect, with its one popup already in it. A further one while
  // it runs adds a popup to the same list, so labels at different heights rise together over one
  // wearer.
  return fxEnsure(
      remoteLevelUpPopupTable(), *wearer, 0, add, [&] { return std::make_shared<RemoteLevelUpPopups>(wearer); },
      [](RemoteLevelUpPopups& running) { running._popups.emplace_back(); });
}

void RemoteLevelUpPopups::update(double dt) {
  _age += dt;
  // The wearer is held weakly, so the popups do not keep it alive; once it is gone or has no
  // parent, the effect ends even with labels still rising.
  auto w = _wearer.lock();
  if (!w || !w->parent()) {
    end();
    return;
  }
  position = w->position;
  // Like the local character's: one step per update.
  LevelUpPopupPainter::tick(_popups);
  if (_popups.empty()) end();
}

void RemoteLevelUpPopups::render(Canvas& canvas) { LevelUpPopupPainter::paint(canvas, _popups); }

// The key is the raw pointer taken at construction, so the entry can be cleared after the wearer
// is gone. The style 0 has to match the one used in show.
void RemoteLevelUpPopups::clearTableEntry() { remoteLevelUpPopupTable().eraseIf(_key, 0, this); }

void GainNumberPainter::tick(std::vector<GoldGainAnimation>& gold, std::vector<ExperienceGainAnimation>& experience) {
  for (auto& g : gold) g.animateFrame();
  for (auto& e : experience) e.animateFrame();
  std::erase_if(gold, [](const GoldGainAnimation& g) { return g.done; });
  std::erase_if(experience, [](const ExperienceGainAnimation& e) { return e.done; });
}

void GainNumberPainter::paint(Canvas& canvas, Vector2 origin, const std::vector<GoldGainAnimation>& gold,
                              const std::vector<ExperienceGainAnimation>& experience) {
  // Experience labels bake fixed colours and ignore these, but the colours are part of the cache
  // key, so one constant set keeps a number from being baked twice.
  static const CurrencyPickupHudColors plain{};
  for (const auto& e : experience)
    gainDrawLabel(canvas, GainLabelKind::experience, std::to_string(e.amount), plain, e.position, e.alpha);
  // Coin positions are in the world and need the origin taken off, while experience positions are
  // used as they are. Coins are painted second and so lie on top.
  for (const auto& g : gold)
    gainDrawLabel(canvas, GainLabelKind::coin, "+" + std::to_string(g.amount), g.colors, g.worldPosition - origin,
                  g.alpha);
}

}  // namespace vorthune
