#pragma once
// Raw pointer events as wrappers in the style of onTap. They stand outside
// the gesture arena: a listener sees its phase of every pointer pressed on
// its child, and the child's own taps and drags still happen. Like every
// pointer event after the press, a release goes to the boxes the press hit,
// wherever the pointer is let go.
#include <functional>
#include <utility>

#include "platform/ui/gestures.h"

namespace engine::ui {

using PointerHandler = std::function<void(const PointerEvent&, Offset local)>;

inline V pointerListener(V child, PointerCallbacks cb, HitBehavior b = HitBehavior::deferToChild) {
  return make<PointerListener>(std::move(child), std::move(cb), b);
}

// A pointer released after a press on the child (a cancel is no release).
// Translucent by default, so the child and whatever lies below are hit as
// if the listener were not there.
inline V onPointerUp(V child, PointerHandler up, HitBehavior b = HitBehavior::translucent) {
  PointerCallbacks cb;
  cb.onUp = std::move(up);
  return pointerListener(std::move(child), std::move(cb), b);
}

}  // namespace engine::ui
