#pragma once
// The folds of a digest canvas (see frame_digest.h): each drawing input with
// every field that changes what it puts on the screen.
#include <optional>
#include <span>
#include <type_traits>

#include "platform/gfx/frame_digest.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/vertices.h"

namespace engine::gfx::detail {

// The calls, so that two calls over the same numbers fold apart.
enum class DigestOp : uint64_t {
  save = 1, saveLayer, restore, transform, setTransform, clipRect, clipRRect, clipPath,
  paint, rect, rrect, drrect, oval, line, arc, path, imageRect, text, atlas, vertices, picture,
};

void fold(FrameDigest& d, Offset o);
void fold(FrameDigest& d, const Rect& r);
void fold(FrameDigest& d, const RRect& r);
void fold(FrameDigest& d, const Matrix& m);
void fold(FrameDigest& d, Color c);
void fold(FrameDigest& d, const Image& image);
void fold(FrameDigest& d, const Path& p);
void fold(FrameDigest& d, const Paint& p);
void fold(FrameDigest& d, const Vertices& v);
void fold(FrameDigest& d, const RSTransform& t);

inline void fold(FrameDigest& d, DigestOp op) { d.add(uint64_t(op)); }
inline void fold(FrameDigest& d, bool v) { d.add(v); }
inline void fold(FrameDigest& d, double v) { d.add(v); }
inline void fold(FrameDigest& d, int v) { d.add(v); }
template <class E>
  requires std::is_enum_v<E>
void fold(FrameDigest& d, E e) {
  d.add(uint64_t(e) + 0x100);
}
template <class T>
void fold(FrameDigest& d, std::span<const T> items) {
  d.add(uint64_t(items.size()));
  for (const T& t : items) fold(d, t);
}
template <class T>
void fold(FrameDigest& d, const std::optional<T>& v) {
  d.add(v.has_value());
  if (v) fold(d, *v);
}

template <class... A>
void foldAll(FrameDigest& d, const A&... a) {
  (fold(d, a), ...);
}

}  // namespace engine::gfx::detail
