/*
 * Draws teleport pads, their text labels, two-cell stone pads and the burst around a teleporting
 * character. The pads ask GlowGate for a glow when mounted, the burst asks through its own gate,
 * and each has a canvas look to fall back on. A pad's vortex is painted through a picture cache
 * shared by pads of equal age, while a label keeps its own layout and baked picture until its text
 * changes. Pads hold endless glows, so onRemove has to stop them, whereas a burst ends after
 * kDuration or when its character is gone.
 */
#include "components/game/animation/teleport_pads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "components/game/animation/fx_kit.h"
#include "platform/engine2d/game.h"
#include "assets/game_fonts.h"
#include "core/rng.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::SpriteComponent;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Rect;
using engine::gfx::Shader;

namespace {
constexpr uint32_t kPadIce = 0xFFF0FAFF, kPadCyan = 0xFF5CE8FF, kPadBlue = 0xFF3B82F6, kPadViolet = 0xFF7C3AED,
                   kPadIndigo = 0xFF312E81;

// A radial gradient whose colours change every frame: one shader per owner,
// its colours rewritten in place, so a frame allocates nothing.
struct PadGradient {
  std::shared_ptr<Shader> shader = std::make_shared<Shader>();
  // Each call rewrites the one shader that earlier results also point to, so gradients needed at
  // the same time must each have their own PadGradient. Colours and stops pair up by index and
  // must be equal in number.
  const std::shared_ptr<const Shader>& set(Vector2 centre, double radius, std::initializer_list<Color> colors,
                                           std::initializer_list<double> stops) {
    shader->kind = Shader::Kind::radial;
    shader->p0 = {centre.x, centre.y};
    shader->radius = radius;
    shader->colors.assign(colors);
    shader->stops.assign(stops);
    shader->tileX = shader->tileY = engine::gfx::TileMode::clamp;
    // Kept as a member so that a reference to the const pointer can be returned.
    _view = shader;
    return _view;
  }

 private:
  std::shared_ptr<const Shader> _view;
};

Color padAt(uint32_t argb, double opacity) { return Color(argb).withOpacity(std::clamp(opacity, 0.0, 1.0)); }

// Every pad shows the same seeded vortex, so pads of one age draw one
// picture: the world makes a floor's pads at one synchronisation and they
// age together. The first pad of a frame bakes it, the others copy it. Two
// slots, so pads of two ages each keep theirs. A new age takes the slot of
// the youngest picture it has outgrown (one generation of pads, moving on
// frame by frame, keeps to one image), else the slot used least lately.
struct PadPicture {
  FxBakedPart part;
  double age = 0;
  uint64_t used = 0;  // when last drawn from; 0: never
};

std::array<PadPicture, 2>& padPictures() {
  static std::array<PadPicture, 2> slots;
  return slots;
}

// Pads of age 0.50 take slot 0; on the next frame, at 0.52, they have outgrown it and use it
// again. A younger generation at 0.10 has outgrown nothing and gets slot 1, which still has used =
// 0. The caller must draw at once with the same age, because the slot is relabelled here before
// its picture is repainted.
PadPicture& padPictureAt(double age) {
  static uint64_t clock = 0;
  auto& slots = padPictures();
  PadPicture *outgrown = nullptr, *stale = &slots[0];
  PadPicture* pick = nullptr;
  for (auto& s : slots) {
    // Exact equality is enough: pads that start together and add the same steps hold the same
    // double.
    if (s.used && s.age == age) pick = &s;
    // Of the slots with a smaller age, the one with the largest is taken, which is the picture
    // nearest to this pad's own past.
    if (s.used && s.age < age && (!outgrown || s.age > outgrown->age)) outgrown = &s;
    // An unused slot has used = 0, below any clock value, so it is taken before a picture in use.
    if (s.used < stale->used) stale = &s;
  }
  if (!pick) pick = outgrown ? outgrown : stale;
  pick->age = age;
  pick->used = ++clock;
  return *pick;
}

// All a pad draws, in its local units: the outer glow reaches 1.2 x 11 px
// across and 11 px up and down from the vortex's centre (8, 8.96).
const Rect kPadBounds = Rect::fromLTRB(-6, -3, 22, 21);
}  // namespace

// ---- pad --------------------------------------------------------------------------------

const std::array<TeleportPad::PortalSpark, 10>& TeleportPad::sparkLayout() {
  // The fixed seed gives all pads the same sparks, which the shared picture relies on. Sparks sit
  // 36 degrees apart with up to 0.4 rad (about 23 degrees) added, so they start in order around
  // the ring. Changing the order of the draws changes the layout.
  static const std::array<PortalSpark, 10> layout = [] {
    std::array<PortalSpark, 10> out{};
    Rng u(493);
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].baseAngle = double(i) / 10 * 2 * M_PI + 0.4 * u.nextDouble();
      out[i].radius = 4.2 + 2.8 * u.nextDouble();
      out[i].speed = 1.6 + 2.4 * u.nextDouble();
      out[i].dot = 0.7 + 0.9 * u.nextDouble();
      out[i].phase = 2 * M_PI * u.nextDouble();
    }
    return out;
  }();
  return layout;
}

TeleportPad::TeleportPad(int64_t tileX, int64_t tileY, GlowSpawners* glows)
    : FxComponent(Vector2(16.0 * double(tileX), 16.0 * double(tileY)), {16, 16}, Anchor::topLeft(),
                  fx_priority::teleportPad),
      _sparks(sparkLayout()),
      _glows(glows) {}

// Without a view the component counts as visible. The margin of 48 px is three tiles: for a pad
// spanning x 100 to 116, a view ending at 60 reaches 108 and includes it, while one ending at 50
// reaches 98 and does not.
bool TeleportPad::onScreen(const PositionComponent& c, const std::optional<Rect>& view) {
  if (!view) return true;
  const Rect v = view->inflate(48);
  const Rect r = Rect::fromLTWH(c.position.x - c.size.x * c.anchor.x, c.position.y - c.size.y * c.anchor.y, c.size.x,
                                c.size.y);
  return v.right > r.left && r.right > v.left && v.bottom > r.top && r.bottom > v.top;
}

bool TeleportPad::onScreen(const PositionComponent& c) {
  const engine::e2d::Game* game = c.findGame();
  if (!game) return true;
  return onScreen(c, game->camera().visibleWorldRect());
}

void TeleportPad::onMount() {
  // The infinite duration means the glow does not run out by itself. Its centre, 0.56 of the
  // height, is the one paintVortex uses, so both looks sit in the same place.
  if (GlowSpawners* g = GlowGate::forSpellFx(_glows))
    _glow = g->runeField(7, RuneFieldStyle::portal, std::numeric_limits<double>::infinity(), 10,
                         {position.x + 0.5 * size.x, position.y + 0.56 * size.y}, 1);
}

void TeleportPad::update(double dt) {
  // The age advances even while the glow draws, so the canvas vortex is at the right moment if it
  // has to take over.
  _age += dt;
  if (_glow) _glow->setShown(onScreen(*this));
}

void TeleportPad::onRemove() {
  // The handle is moved out first, so _glow is already empty while stop runs.
  if (auto g = std::move(_glow)) g->stop();
  _glow.reset();
}

void TeleportPad::render(Canvas& canvas) {
  // Holding a glow is not enough to skip the canvas: if the enhanced lighting is switched off
  // later, the vortex is drawn again.
  if (_glow && _glows && _glows->enhancedActive()) return;
  if (!FxVisible(canvas).meets(kPadBounds)) return;
  uint64_t key;
  // Takes the bits of the age as the key, so any change repaints the picture. A cast to an integer
  // would give 1.25 and 1.75 the same key and freeze the vortex between whole seconds.
  std::memcpy(&key, &_age, sizeof key);
  padPictureAt(_age).part.draw(canvas, kPadBounds, key, [&](Canvas& c) { paintVortex(c); });
}

int64_t TeleportPad::sharedPictureBakes() {
  int64_t n = 0;
  for (const auto& s : padPictures()) n += s.part.bakes();
  return n;
}

// Reads nothing that differs between pads of one age, since the result is shared; anything
// specific to one pad painted here would appear on the others too.
void TeleportPad::paintVortex(Canvas& canvas) const {
  const Vector2 c{0.5 * size.x, 0.56 * size.y};
  // p pulses between 0 and 1 about every 1.75 s and drives sizes and brightness; t is the clock
  // for the turning parts.
  const double p = 0.5 + 0.5 * std::sin(3.6 * _age), t = 1.8 * _age;
  static PadGradient outerGlow, vortex, core;
  static Paint fill, stroke = Paint::stroke(Color(0), 1);
  fill.style = PaintingStyle::fill;

  // Outer glow.
  const double r = 8.5 + 2.5 * p;
  fill.shader = outerGlow.set(c, r, {padAt(kPadBlue, 0.18 + 0.12 * p), padAt(kPadViolet, 0.1), Color(0)}, {0, 0.55, 1});
  fill.color = Color::white();
  // At p = 1 the oval is 26.4 x 22 px and spans x -5.2 to 21.2 and y -2.04 to 19.96. A larger one
  // would also need a larger kPadBounds, the area the picture is baked for.
  canvas.drawOval(Rect::fromCenter({c.x, c.y}, 2.4 * r, 2 * r), fill);
  // The paint is static and reused: a gradient left on it would replace the plain colours of the
  // dots that follow.
  fill.shader.reset();

  // Rotating rings.
  static const uint32_t ringColors[3] = {kPadCyan, kPadBlue, kPadViolet};
  for (int i = 0; i < 3; ++i) {
    // The middle ring turns against the other two, and the outer rings turn faster: factors 1,
    // -1.35 and 1.7.
    const double s = i == 1 ? -1 : 1;
    canvas.save();
    canvas.translate(c.x, c.y);
    canvas.rotate(s * t * (1 + 0.35 * i));
    const double hw = 6.8 + 0.9 * i + 0.6 * p, hh = 5.6 + 0.7 * i + 0.5 * p;
    // Runs from 94 (outermost ring, p = 0) to 190 (innermost, p = 1), so the clamp does not take
    // effect with these numbers.
    const int a = int(std::clamp<long>(std::lround(150 - 28 * i + 40 * p), 40, 220));
    stroke.strokeWidth = 1.1 - 0.15 * i;
    stroke.color = Color(ringColors[i]).withAlpha(a);
    canvas.drawOval(Rect::fromCenter({0, 0}, 2 * hw, 2 * hh), stroke);
    // The dots are drawn before restore, inside the ring's rotation, so they travel round with the
    // innermost ring.
    if (i == 0) {
      fill.color = padAt(kPadIce, 0.55 + 0.35 * p);
      for (int k = 0; k < 8; ++k) {
        const double ang = k * M_PI / 4;
        canvas.drawCircle({std::cos(ang) * hw, std::sin(ang) * hh}, 0.55, fill);
      }
    }
    canvas.restore();
  }

  // Vortex.
  canvas.save();
  canvas.translate(c.x, c.y);
  canvas.rotate(0.6 * t);
  const double w = 9.5 + 1.2 * p, h = 7.8 + p;
  // The radius is half the height although the oval is wider. Past it the clamp mode repeats the
  // last stop, which is transparent, so the sides fade out without an edge.
  fill.shader = vortex.set({0, 0}, h / 2,
                           {padAt(kPadIce, 0.95), padAt(kPadCyan, 0.85), padAt(kPadBlue, 0.55), padAt(kPadViolet, 0.25),
                            padAt(kPadIndigo, 0)},
                           {0, 0.22, 0.48, 0.72, 1});
  fill.color = Color::white();
  canvas.drawOval(Rect::fromCenter({0, 0}, w, h), fill);
  fill.shader.reset();
  stroke.strokeWidth = 0.9;
  stroke.color = padAt(kPadIce, 0.18 + 0.12 * p);
  for (int k = 0; k < 3; ++k) {
    // Three nested arcs at 0.55, 0.69 and 0.83 of the oval, each starting 1.1 rad further on and
    // covering 162 degrees.
    const double sc = 0.55 + 0.14 * k;
    canvas.drawArc(Rect::fromCenter({0, 0}, w * sc, h * sc), 1.1 * k, 0.9 * M_PI, false, stroke);
  }
  canvas.restore();

  // Core.
  const double R = 2 + 0.8 * p;
  fill.color = padAt(kPadCyan, 0.35 + 0.2 * p);
  canvas.drawCircle({c.x, c.y}, R + 1.4, fill);
  fill.shader = core.set(c, R, {Color(kPadIce), padAt(kPadCyan, 0.95)}, {0, 1});
  fill.color = Color::white();
  canvas.drawCircle({c.x, c.y}, R, fill);
  fill.shader.reset();
  fill.color = Color::white().withOpacity(0.85);
  // A small highlight up and left of the centre; it is drawn after restore, so it stays put while
  // the vortex turns.
  canvas.drawCircle({c.x - 0.5, c.y - 0.6}, 0.55, fill);

  // Sparks.
  for (const auto& sp : _sparks) {
    // One wave moves the spark 0.6 px in and out and sets its brightness from 0.45 to 1, so a
    // spark is brightest when furthest out.
    const double s = std::sin(_age * sp.speed * 2.2 + sp.phase);
    const double ang = sp.baseAngle + sp.speed * t * 0.35;
    const double d = sp.radius + 0.6 * s;
    const Vector2 at{c.x + std::cos(ang) * d, c.y + std::sin(ang) * d * 0.82};
    const double a = std::clamp(0.45 + 0.55 * (0.5 + 0.5 * s), 0.0, 1.0);
    fill.color = padAt(kPadIce, a);
    canvas.drawCircle({at.x, at.y}, sp.dot, fill);
    fill.color = padAt(kPadBlue, 0.35 * a);
    // The furthest reach is 7 + 0.6 + 1.6 + 0.8 = 10 px from the centre, within the outer glow, so
    // the sparks fit kPadBounds.
    canvas.drawCircle({at.x, at.y}, sp.dot + 0.8, fill);
  }
}

// ---- label ------------------------------------------------------------------------------

TeleportPadLabel::TeleportPadLabel(int64_t tileX, int64_t tileY, std::string text, std::optional<std::string> title,
                                   std::function<std::optional<std::string>()> textSource)
    : FxComponent(Vector2(16.0 * double(tileX), 16.0 * double(tileY)), {16, 16}, Anchor::topLeft(),
                  fx_priority::teleportPadLabel),
      _text(std::move(text)),
      _title(std::move(title)),
      _source(std::move(textSource)) {}

// A value from the source wins over the fixed text; an empty optional falls back to it. The title
// goes on a line of its own above.
std::string TeleportPadLabel::shownText() const {
  std::optional<std::string> live = _source ? _source() : std::nullopt;
  const std::string& body = live ? *live : _text;
  return _title ? *_title + "\n" + body : body;
}

void TeleportPadLabel::render(Canvas& canvas) {
  // Compared piece by piece: a frame with the same text builds no string.
  std::optional<std::string> live = _source ? _source() : std::nullopt;
  // Refers to live or _text without a copy; live has to outlast it, which it does until the end of
  // this call.
  const std::string& body = live ? *live : _text;
  if (!_layout || body != _laidOut) {
    // Dungeon names and capacity texts are plain text: the layout draws
    // them as they are, with no markup.
    engine::gfx::TextStyle style;
    style.color = Color(0xFFE8D8B8);
    style.fontFamilies = GameFonts::textFamilies();
    style.fontSize = 4.0;
    style.fontWeight = 600;
    style.height = 1.0;
    style.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xCC000000), {0.5, 0.5}, 1.0}};
    engine::gfx::ParagraphStyle para;
    para.textAlign = engine::gfx::TextAlign::center;
    para.maxLines = 2;
    _layout.emplace(L10n::render(_title ? *_title + "\n" + body : body), style, para);
    _layout->layout(kMaxWidth);
    // Stores the body as it came from the source, without title or translation, because that is
    // the form compared on the next frame.
    _laidOut = body;
    // The count is the key of the baked picture: without this step the old text would stay on
    // screen after a new layout.
    ++_layouts;
    // Centred over the tile, the last line ending 2 px above its top edge.
    _at = {(16 - _layout->width()) / 2, -2 - _layout->height()};
    // Every line (a word too long to wrap may pass the width), with room
    // for the shadow's offset and softening and for glyphs' overhang.
    Rect box = Rect::fromLTWH(_at.x, _at.y, _layout->width(), _layout->height());
    for (const auto& line : _layout->lineMetrics())
      box = Rect::fromLTRB(std::min(box.left, _at.x + line.left), std::min(box.top, _at.y + line.top),
                           std::max(box.right, _at.x + line.left + line.width),
                           std::max(box.bottom, _at.y + line.top + line.height));
    _box = box.inflate(6);
  }
  // The text and its shadow are the same every frame: drawn once and kept.
  _baked.draw(canvas, _box, uint64_t(_layouts), [&](Canvas& c) { paintText(c); });
}

void TeleportPadLabel::paintText(Canvas& canvas) const {
  if (_layout) _layout->paint(canvas, _at);
}

// ---- stone pad --------------------------------------------------------------------------

TeleportStonePad::TeleportStonePad(bool active, const TeleportStoneSprites& sprites, int64_t tileX, int64_t tileY,
                                   GlowSpawners* glows)
    : FxComponent(Vector2(16.0 * double(tileX), 16.0 * double(tileY)), {16, 32}, Anchor::topLeft(),
                  fx_priority::teleportPad),
      _x(tileX),
      _y(tileY),
      _sprites(sprites),
      _active(active),
      _glows(glows) {
  // The cells are children, one 16 px tile each, so the pad covers the given tile and the one
  // below it.
  _topCell = std::make_shared<SpriteComponent>(active ? sprites.activeTop : sprites.inactiveTop, Vector2{0, 0},
                                               Vector2{16, 16});
  _bottomCell = std::make_shared<SpriteComponent>(active ? sprites.activeBottom : sprites.inactiveBottom,
                                                  Vector2{0, 16}, Vector2{16, 16});
  add(_topCell);
  add(_bottomCell);
}

// Brings the glow in line with _active and can be called repeatedly, as a glow already held is
// kept. onMount passes true so that the glow is made whatever isMounted answers at that point.
void TeleportStonePad::syncGlow(bool mounting) {
  if (_active && (mounting || isMounted())) {
    if (!_glow)
      if (GlowSpawners* g = GlowGate::forSpellFx(_glows))
        _glow = g->runeField(5, RuneFieldStyle::stonePortal, std::numeric_limits<double>::infinity(), 8,
                             {position.x + 8, position.y + 29.6}, 0.9);
    return;
  }
  if (auto g = std::move(_glow)) g->stop();
  _glow.reset();
}

void TeleportStonePad::setActive(bool active) {
  if (active == _active) return;
  // Must be set before syncGlow, which reads it. On a pad that is not mounted yet no glow is made
  // here; onMount does it later.
  _active = active;
  syncGlow(false);
  _topCell->sprite = active ? _sprites.activeTop : _sprites.inactiveTop;
  _bottomCell->sprite = active ? _sprites.activeBottom : _sprites.inactiveBottom;
  // update returns early for an inactive pad, so without this the cells would keep the last pulse
  // value, which can be as low as 0.76.
  if (!active) {
    _topCell->setOpacity(1);
    _bottomCell->setOpacity(1);
  }
}

void TeleportStonePad::onMount() { syncGlow(true); }

void TeleportStonePad::update(double dt) {
  if (!_active) return;
  _age += dt;
  if (_glow && _glows && _glows->enhancedActive()) {
    // Undoes a pulse left from frames without the enhanced lighting, since the glow now shows the
    // activity.
    _topCell->setOpacity(1);
    _bottomCell->setOpacity(1);
    _glow->setShown(TeleportPad::onScreen(*this));
    return;
  }
  // Pulses between 0.76 and 1.
  const double o = 0.88 + 0.12 * std::sin(3.6 * _age);
  _topCell->setOpacity(o);
  _bottomCell->setOpacity(o);
}

void TeleportStonePad::onRemove() {
  if (auto g = std::move(_glow)) g->stop();
  _glow.reset();
}

// ---- teleport burst ---------------------------------------------------------------------

TeleportBurstEffect::TeleportBurstEffect(std::shared_ptr<PositionComponent> character)
    : ClassicEffect(character ? character->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::teleportBurst),
      _character(character) {
  // Unseeded, so each burst looks different, unlike the pads with their fixed layout.
  Rng& u = Rng::unseeded();
  for (size_t i = 0; i < _sparks.size(); ++i) {
    // Sparks start 22.5 degrees apart on a flattened ring 2 to 5 px from the centre and fly
    // outward; the -10 in vy adds an upward drift. Colours alternate by index.
    const double theta = double(i) / 16 * 2 * M_PI;
    const double r = 2 + 3 * u.nextDouble();
    Spark& s = _sparks[i];
    s.x = 8 + std::cos(theta) * r;
    s.y = 8.8 + std::sin(theta) * r * 0.75;
    s.vx = std::cos(theta) * (20 + 26 * u.nextDouble());
    s.vy = std::sin(theta) * (20 + 26 * u.nextDouble()) - 10;
    s.delay = 0.08 * u.nextDouble();
    s.size = 0.9 + 1.5 * u.nextDouble();
    s.color = i % 2 == 0 ? kPadCyan : kPadViolet;
  }
}

void TeleportBurstEffect::onMount() {
  _glowEndsItself = true;
  static const GlowPalette palette{{kPadIce, kPadCyan, kPadBlue, kPadViolet, 0xFF14143A}, 1.0};
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->buffBloom(fxAnchorCentreOf(_character), BloomKind::radiant, palette, kDuration, false);
  });
}

void TeleportBurstEffect::update(double dt) {
  auto c = _character.lock();
  if (c) position = c->position;
  _age += dt;
  // A character that has expired or lost its parent ends the burst early, before the sparks take
  // another step.
  if (_age >= kDuration || !c || !c->parent()) {
    end();
    return;
  }
  // Drag that does not depend on the frame rate: speed falls to 8 percent in one second, and two
  // steps of 0.5 s multiply it by 0.283 twice, which gives 0.08 again.
  const double d = std::pow(0.08, dt);
  for (auto& s : _sparks) {
    // A spark waits at its start point until its delay has passed; render uses the same test, so
    // it is not seen waiting.
    if (s.delay > _age) continue;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.vx *= d;
    s.vy *= d;
  }
}

void TeleportBurstEffect::render(Canvas& canvas) {
  if (_glow) return;
  // p runs from 0 to 1 over the burst while k falls to 0, fading the colours and shrinking the
  // sparks and the core as the flash grows from 4 to 19.
  const double p = std::clamp(_age / kDuration, 0.0, 1.0), k = 1 - p;
  const Vector2 c{0.5 * size.x, 0.55 * size.y};
  const double e = 4 + 15 * p;
  static PadGradient flash;
  static Paint fill, ring = Paint::stroke(Color(0), 1.2);
  fill.shader = flash.set(c, e,
                          {padAt(kPadIce, 0.55 * k), padAt(kPadCyan, 0.35 * k), padAt(kPadBlue, 0.22 * k),
                           padAt(kPadViolet, 0.08 * k), Color(0)},
                          {0, 0.25, 0.5, 0.75, 1});
  fill.color = Color::white();
  canvas.drawOval(Rect::fromCenter({c.x, c.y}, 2.2 * e, 1.8 * e), fill);
  // The sparks and the core below use plain colours, so the gradient has to come off the shared
  // paint.
  fill.shader.reset();
  canvas.save();
  canvas.translate(c.x, c.y);
  canvas.rotate(6 * _age);
  ring.color = padAt(kPadCyan, 0.65 * k);
  canvas.drawOval(Rect::fromCenter({0, 0}, 1.4 * e, e), ring);
  canvas.restore();
  for (const auto& s : _sparks) {
    if (s.delay > _age) continue;
    fill.color = padAt(s.color, 0.85 * k);
    canvas.drawCircle({s.x, s.y}, s.size * k, fill);
  }
  fill.color = padAt(kPadIce, k);
  canvas.drawCircle({c.x, c.y}, 2.5 * k, fill);
}

}  // namespace vorthune
