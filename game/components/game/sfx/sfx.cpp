/*
 * Composes the darkness over the visible world and lets the registered lights cut into it. The
 * setters record what kind of floor this is and how dark; update eases the night value and stamps
 * the frame for the disc cache; renderForView then takes a snapshot of the lights and draws from
 * that state. At most one of the navy, shadowed and night layers is drawn, followed by a separate
 * layer for underwater pockets in view. Within the first layer the fills and discs can be reused
 * between frames through a key, while the hole-piercing painter and the masks are painted anew.
 */
#include "components/game/sfx/sfx.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/light_math.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// A darkness of 0.95 gives 0.95 * 252 = 239.4, so 239.
uint32_t Shadow::alphaByte() const { return uint32_t(std::clamp(nearest(clamp01(darkness) * 252), 0.0, 252.0)); }

// Covers the rectangle of its own view, not the one handed to renderForView, which is why darkKey
// records that rectangle per shadow.
void Shadow::render(Canvas& canvas) const {
  const uint32_t a = alphaByte();
  if (a == 0 || !view) return;
  canvas.drawRect(view->visibleWorldRect(), Paint::fill(Color(color).withAlpha(int(a))));
}

Sfx::Sfx(const SfxView* view) : Component(kPriority), _view(view) {}

void Sfx::setView(const SfxView* view) {
  _view = view;
  // A shadow holds its own copy of the view pointer, so the existing ones must be moved over too.
  for (auto& s : shadows) s->view = _view;
}

// Without snap this sets the target alone, and update moves the drawn value towards it.
void Sfx::setNightOverlay(double value, bool snap) {
  _nightTarget = clampFinite(value, 0, kNightMax);
  if (snap) _nightAlpha = _nightTarget;
}

void Sfx::setFloorLighting(double darkness, std::optional<uint32_t> ambientTint, double ambientTintAlpha,
                           bool underwaterNavyShadow, const std::vector<Rect>& underwaterRegions) {
  // Cleared before the argument is read, so a caller must not pass the vector that
  // underwaterRegions() returns.
  _regions.clear();
  for (const Rect& r : underwaterRegions)
    if (std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom))
      _regions.push_back(r);
  _ambientTint = ambientTint;
  _ambientTintAlpha = clamp01(ambientTintAlpha);
  _underwaterNavyShadow = underwaterNavyShadow;
  if (underwaterNavyShadow) {
    // The whole floor is under water, so pockets have no meaning and the darkness argument is
    // ignored. The old shadows go first so that applyShadow makes a new one, anchored to the
    // present character.
    _regions.clear();
    _floorShadowed = false;
    _shadowDarkness = 0.95;
    clearShadows();
    applyShadow(kNavy);
  } else if (darkness > 0 || std::isnan(darkness)) {
    // A non-number is taken as full darkness: the floor asked for some.
    _ambientTint.reset();
    // A dark floor drops the ambient tint but keeps its underwater pockets.
    _ambientTintAlpha = 0;
    _floorShadowed = true;
    _shadowDarkness = std::isnan(darkness) ? 1 : std::clamp(darkness, 0.0, 1.0);
    applyShadow();
  } else {
    _floorShadowed = false;
    _shadowDarkness = 0;
    clearShadows();
  }
}

// Takes its strength from _shadowDarkness, so that must be set before the call. An existing front
// shadow is changed in place and keeps its anchor; later entries are not touched.
void Sfx::applyShadow(uint32_t color) {
  if (!shadows.empty()) {
    shadows.front()->darkness = _shadowDarkness;
    shadows.front()->color = color;
    return;
  }
  shadows.push_back(std::make_shared<Shadow>(_view, color, character, _shadowDarkness));
}

void Sfx::update(double dt) {
  // The disc bake budget is counted per frame.
  LightDiscCache::instance().setFrameStamp(++_frame);
  // The frame stamp above comes before this return, so it advances even when the night value has
  // settled.
  if (_nightAlpha == _nightTarget) return;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // The exponential makes the easing independent of the frame rate: one step of 8 covers about 63%
  // of the gap, and so do two steps of 4.
  _nightAlpha += (_nightTarget - _nightAlpha) * (1 - std::exp(-dt / 8));
  // Ends the approach, which would otherwise creep on. Going from 0 to 0.92 takes a summed dt of
  // about 73, after which _nightAlpha stops changing the key in darkKey.
  if (std::abs(_nightAlpha - _nightTarget) < 0.0001) _nightAlpha = _nightTarget;
}

void Sfx::render(Canvas& canvas) {
  if (_view) renderForView(canvas, _view->visibleWorldRect());
}

void Sfx::drawShadows(Canvas& canvas) {
  for (size_t i = 0; i < shadows.size(); ++i) shadows[i]->render(canvas);
}

namespace {
void nightFill(Canvas& canvas, const Rect& view, uint32_t color, double opacity) {
  if (!(opacity > 0.001)) return;
  canvas.drawRect(view, Paint::fill(Color(color).withOpacity(clamp01(opacity))));
}
}  // namespace

void Sfx::lightPass(Canvas& canvas, const Rect& view) {
  for (size_t i = 0; i < _frameLights.size(); ++i) {
    const auto& light = _frameLights[i];
    if (light && light->affectsRect(view)) light->render(canvas);
  }
  if (environmentLights) environmentLights->paintEnvironmentLights(canvas, view);
  if (paintHolePiercingLights) paintHolePiercingLights(canvas, view);
  _paintDarknessMasks(canvas, view);
}

// Called outside the steady layer, so nothing drawn here needs a place in darkKey.
void Sfx::paintAfterDiscs(Canvas& canvas, const Rect& view) {
  if (paintHolePiercingLights) paintHolePiercingLights(canvas, view);
  _paintDarknessMasks(canvas, view);
}

// Collects what the steady painter in drawSteadyDark depends on; a new input there must be added
// here, or a stale picture would be reused. False means that some part cannot be described by
// numbers, and the key is then incomplete.
bool Sfx::darkKey(std::vector<double>& key, const Rect& view, DarkKind kind) const {
  key.insert(key.end(), {double(kind), view.left, view.top, view.right, view.bottom});
  if (kind != DarkKind::night) {
    for (const auto& s : shadows) {
      // A class derived from Shadow may draw something else, so the exact type is required.
      if (!s || typeid(*s) != typeid(Shadow)) return false;
      const Rect v = s->view ? s->view->visibleWorldRect() : Rect{};
      key.insert(key.end(), {double(s->color), double(s->alphaByte()), v.left, v.top, v.right, v.bottom});
    }
  }
  if (kind == DarkKind::shadowed) key.push_back(finiteOr(shadowLift, 0));
  if (kind != DarkKind::navy) key.insert(key.end(), {double(nightColor), _nightAlpha});
  for (const auto& light : _frameLights)
    if (light && light->affectsRect(view) && !light->appendDrawKey(key)) return false;
  if (kind != DarkKind::night && environmentLights) {
    const std::optional<int64_t> version = environmentLights->environmentLightVersion();
    if (!version) return false;
    key.push_back(double(*version));
  }
  return true;
}

void Sfx::drawSteadyDark(Canvas& dark, const Rect& view, DarkKind kind, bool halved) {
  // The key is not even started for a layer that is not halved.
  const bool keep = halved && darkKey(_steady.nextKey(), view, kind);
  _steady.draw(dark, keep, [&](Canvas& c) {
    const int64_t misses = LightDiscCache::instance().misses();
    if (kind == DarkKind::night) {
      nightFill(c, view, nightColor, _nightAlpha);
    } else {
      drawShadows(c);
      const double lift = finiteOr(shadowLift, 0);
      if (kind == DarkKind::shadowed && lift > 0) {
        // dstOut takes away a share of what the layer already holds. A lift of 0.25 gives alpha
        // 63, which turns a shadow of 252 into about 190. It runs before the night fill, so that
        // fill is not thinned.
        Paint p = Paint::fill(Color::black().withAlpha(int(std::clamp(nearest(lift * 252), 0.0, 252.0))));
        p.blendMode = BlendMode::dstOut;
        c.drawRect(view, p);
      }
      if (kind == DarkKind::shadowed) nightFill(c, view, nightColor, _nightAlpha);
    }
    for (size_t i = 0; i < _frameLights.size(); ++i) {
      const auto& light = _frameLights[i];
      if (light && light->affectsRect(view)) light->render(c);
    }
    if (kind != DarkKind::night && environmentLights) environmentLights->paintEnvironmentLights(c, view);
    // Tells the steady layer whether the paint went through without a disc cache miss.
    return LightDiscCache::instance().misses() == misses;
  });
}

void Sfx::renderForView(Canvas& canvas, const Rect& view) {
  _layers = 0;
  snapshotLights(_frameLights);
  _visibleRegions.clear();
  for (const Rect& r : _regions) {
    const Rect v = r.intersect(view);
    if (v.left < v.right && v.top < v.bottom) _visibleRegions.push_back(v);
  }
  // Tests all pockets of the floor, not just the visible ones, so the tint does not come and go as
  // a pocket scrolls into view.
  if (_ambientTint && _ambientTintAlpha > 0 && _regions.empty())
    canvas.drawRect(view, Paint::fill(Color(*_ambientTint).withOpacity(_ambientTintAlpha)));

  // The darkness and its light holes are soft: drawn at half resolution.
  if (_underwaterNavyShadow && !shadows.empty()) {
    ++_layers;
    if (Canvas* dark = _dark.begin(canvas, view)) {
      drawSteadyDark(*dark, view, DarkKind::navy, _dark.halved());
      paintAfterDiscs(*dark, view);
      _dark.end(canvas);
    }
  } else if (_floorShadowed) {
    ++_layers;
    if (Canvas* dark = _dark.begin(canvas, view)) {
      const bool clip = !_visibleRegions.empty();
      if (clip) {
        dark->save();
        // Keeps the pockets free of the floor's shadow, since they get their own murk below.
        for (const Rect& r : _visibleRegions) dark->clipRect(r, engine::gfx::ClipOp::difference, false);
      }
      // Under a clip the layer is no fresh one: its part is drawn as it is.
      drawSteadyDark(*dark, view, DarkKind::shadowed, _dark.halved() && !clip);
      paintAfterDiscs(*dark, view);
      if (clip) dark->restore();
      _dark.end(canvas);
    }
  } else if (!_underwaterNavyShadow && _nightAlpha > 0.001) {
    ++_layers;
    if (Canvas* dark = _dark.begin(canvas, view)) {
      drawSteadyDark(*dark, view, DarkKind::night, _dark.halved());
      if (paintHolePiercingLights) paintHolePiercingLights(*dark, view);
      _paintDarknessMasks(*dark, view);
      _dark.end(canvas);
    }
  }

  if (!_underwaterNavyShadow && !_visibleRegions.empty()) {
    for (const Rect& r : _visibleRegions) canvas.drawRect(r, Paint::fill(Color(kSeaWash).withOpacity(0.3)));
    ++_layers;
    if (Canvas* dark = _dark.begin(canvas, view)) {
      Paint murk = Paint::fill(Color(kNavy).withOpacity(0.95));
      murk.antiAlias = false;
      for (const Rect& r : _visibleRegions) dark->drawRect(r, murk);
      dark->save();
      _regionPath.reset();
      // One path for all pockets: clipping to one rectangle after another would leave just the
      // area they share.
      for (const Rect& r : _visibleRegions) _regionPath.addRect(r);
      dark->clipPath(_regionPath, false);
      lightPass(*dark, view);
      dark->restore();
      _dark.end(canvas);
    }
  }
}

}  // namespace vorthune
