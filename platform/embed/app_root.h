#pragma once
// What the game hands the engine to show: the root it draws every frame and
// that receives the view's input.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"

namespace engine {

// An area of the view in logical pixels.
struct DamageRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A premultiplied ARGB32 pixel buffer the root paints into.
struct PixelTarget {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  double devicePixelRatio = 1.0;
  // The buffer still holds the previous frame, so only what changed needs
  // painting; false makes the root paint all of it.
  bool preserved = false;
  // Written by the paint: the areas it drew (logical pixels), or all of the
  // buffer when `paintedAll`; both empty when it drew nothing.
  bool paintedAll = false;
  std::vector<DamageRect> paintedAreas;
};

enum class PointerPhase { Down, Move, Up, Cancel, Hover, Scroll };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Move;
  double x = 0, y = 0;          // logical pixels in the view
  int buttons = 0;              // bit 0 primary, bit 1 secondary, bit 2 middle
  int pointer = 0;
  double scrollDx = 0, scrollDy = 0;
  Duration timestamp{0};
};

enum class KeyPhase { Down, Repeat, Up };

struct KeyEvent {
  KeyPhase phase = KeyPhase::Down;
  uint32_t keyval = 0;          // the windowing system's key symbol
  uint32_t hardwareCode = 0;
  std::string character;        // UTF-8 text the key produces, if any
  bool control = false, shift = false, alt = false, meta = false;
  Duration timestamp{0};
};

class AppRoot {
 public:
  virtual ~AppRoot() = default;
  virtual void resize(int /*width*/, int /*height*/, double /*devicePixelRatio*/) {}
  // dt in seconds since the previous frame.
  virtual void frame(double /*dt*/, Duration /*timestamp*/) {}
  virtual void paint(PixelTarget& target) = 0;
  // What the next paint changes: false when nothing; `full` for the whole
  // view, else the areas in `rects`.
  virtual bool pendingDamage(bool& full, std::vector<DamageRect>& rects) {
    full = true;
    rects.clear();
    return true;
  }
  // Return true when the event was used.
  virtual bool pointer(const PointerEvent&) { return false; }
  virtual bool key(const KeyEvent&) { return false; }
  virtual void text(const std::string& /*utf8*/) {}
  virtual void focusChanged(bool /*focused*/) {}
  // The window came on screen (mapped, not iconified) or left it; keyboard
  // focus says nothing of this: a window beside the focused one is seen.
  virtual void visibilityChanged(bool /*shown*/) {}
  // False lets the view stop ticking until something asks for a frame.
  virtual bool wantsFrames() const { return true; }
  // Seconds the view may let pass before the next frame, when the last one
  // said that nothing shows anything new before then; an input or a frame
  // asked for ends the rest at once. 0: every frame.
  virtual double restFor() const { return 0; }
  // Called before a frame that follows such a rest, with the time let pass.
  virtual void rested(double /*seconds*/) {}
};

// Installs the root of the running game (the last one wins).
void runApp(std::shared_ptr<AppRoot> root);
std::shared_ptr<AppRoot> currentAppRoot();
// Asks the view for another frame.
void scheduleFrame();
// The arguments the launcher gave the project.
const std::vector<std::string>& entrypointArguments();

}  // namespace engine
