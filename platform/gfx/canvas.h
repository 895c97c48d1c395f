#pragma once
// The one drawing surface of the engine: the window, offscreen images and
// recorded pictures all draw through it. Free of any backend type.
#include <memory>
#include <optional>
#include <span>

#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/vertices.h"

namespace engine { struct PixelTarget; }

namespace engine::gfx {

class FrameDigest;
class Picture;
class ShadePlanes;
class PictureRecorder;
class TextLayout;

enum class ClipOp { intersect, difference };

class Canvas {
 public:
  // Draws into a premultiplied ARGB32 buffer owned by the caller (the window).
  explicit Canvas(PixelTarget& target);
  // Draws into an image made by Image::create.
  explicit Canvas(Image& image);
  // Draws nothing: folds every call into `digest` (see frame_digest.h), with
  // the clip of a width x height target so that culling matches a real one.
  Canvas(FrameDigest& digest, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Recording and digest canvases draw no pixels: code with its own pixel
  // paths takes the general one on them.
  bool isRecording() const;
  bool isDigesting() const;
  // A digest that lists each call (FrameDigest::trackCalls), to find a frame's damage.
  bool isTrackingCalls() const;

  void save();
  // Draws into an offscreen layer until the matching restore, which composites
  // it with the paint's alpha, blend mode, colour filter and image filter.
  void saveLayer(const std::optional<Rect>& bounds, const Paint& paint);
  void restore();
  void restoreToCount(int count);
  int getSaveCount() const;

  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void scale(double s) { scale(s, s); }
  void rotate(double radians);
  void skew(double sx, double sy);
  void transform(const Matrix& m);
  void setTransform(const Matrix& m);
  Matrix getTransform() const;

  void clipRect(const Rect& r, ClipOp op = ClipOp::intersect, bool antiAlias = true);
  void clipRRect(const RRect& r, bool antiAlias = true);
  void clipPath(const Path& p, bool antiAlias = true);
  // Conservative bounds of the clip, in local and in device coordinates.
  Rect getLocalClipBounds() const;
  Rect getDeviceClipBounds() const;

  void drawColor(Color c, BlendMode mode = BlendMode::srcOver);
  void drawPaint(const Paint& p);
  void drawRect(const Rect& r, const Paint& p);
  void drawRRect(const RRect& r, const Paint& p);
  // The area between two rounded rectangles.
  void drawDRRect(const RRect& outer, const RRect& inner, const Paint& p);
  void drawCircle(Offset c, double radius, const Paint& p);
  void drawOval(const Rect& r, const Paint& p);
  void drawLine(Offset p1, Offset p2, const Paint& p);
  void drawArc(const Rect& oval, double startAngle, double sweepAngle, bool useCenter, const Paint& p);
  void drawPath(const Path& path, const Paint& p);
  // Discs and rings about one centre (inner 0: a disc), each an
  // anti-aliased fill of its colour over the ones before it, in one pass
  // over their pixels under a plain scale and translate (else as that many
  // fills): the pixels between edges take the bands' colour laid once, those
  // near an edge every edge's coverage.
  struct RadialBand {
    double inner = 0, outer = 0;
    Color color;
  };
  void drawRadialBands(Offset centre, std::span<const RadialBand> bands);
  void drawPoints(std::span<const Offset> points, const Paint& p);  // squares or dots of strokeWidth

  void drawImage(const Image& image, Offset topLeft, const Paint& p);
  // Samples only inside `src`, so neighbouring atlas cells never bleed in.
  void drawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& p);
  // Whole images laid over in order, one image pixel to one device pixel,
  // each with its top-left corner on device pixel (x, y) at `alpha`: a
  // crowd's kept labels and bars in one walk of the clip, with the pixels
  // drawImageRect of each there gives (with a smoothing paint below full
  // opacity). False, with nothing drawn, where that walk does not apply
  // (recording, a shaped clip): draw each then. `rows`, when set, are the
  // image's own (pixelRowsOf), kept by the caller: the draw then reads
  // nothing else of the image.
  struct PlacedImage {
    const Image* image;
    int x, y;
    PixelRows rows;
    uint8_t alpha = 255;
  };
  bool drawImagesOneToOne(std::span<const PlacedImage> images);
  void drawPicture(const Picture& picture);
  void drawText(const TextLayout& layout, Offset offset);
  // What a digest canvas folds for a layout drawn with `foreground` in
  // place of its own colour (none: as styled); nothing on other canvases.
  void digestText(const TextLayout& layout, Offset offset, const Paint* foreground);
  // What a digest canvas folds for pixels a drawer keeps itself: `content`
  // names them, and each of `changed` (local rectangles) is listed as a
  // fresh call, pixels changed since the frame before; nothing elsewhere.
  void digestChange(uint64_t content, std::span<const Rect> changed);

  // One batch of sprites from one image. Each sprite's colour is blended with
  // it by `colorMode` (colour is the source, sprite the destination), then the
  // result is composited with the paint's blend mode. `colors` may be empty.
  void drawAtlas(const Image& atlas, std::span<const RSTransform> transforms, std::span<const Rect> sources,
                 std::span<const Color> colors, BlendMode colorMode, const Rect* cullRect, const Paint& p);
  // Vertex colours (destination) blended with the paint colour (source) by
  // `colorMode`; `BlendMode::dst` uses the vertex colours alone.
  void drawVertices(const Vertices& v, BlendMode colorMode, const Paint& p);

  // A frame's tint in one walk of its rows: `add` added as a plus fill of
  // `rect` would, then each shade laid over as its picture blitted one to
  // one from rect's corner with a paint of that alpha would (0 lays none),
  // the same pixels as those draws in turn. False, drawing nothing, unless
  // rect sits on whole device pixels under a plain scale and translate, the
  // clip is plain, the canvas draws pixels, and each shade is rect's device
  // size: the caller then makes the draws. At most two shades.
  struct Shade {
    const ShadePlanes* planes = nullptr;
    int alpha = 255;
  };
  bool tintRect(const Rect& rect, Color add, std::span<const Shade> shades);

  // ---- the target's own pixels, for a screen that keeps what lies below a
  // part of it. Both copy whole device pixels at the same place, exactly,
  // whatever the clip; rectangles are cut to the target. False, copying
  // nothing, on a recording canvas, while a layer is open (its pixels are
  // not in the target yet) or when `image` is not the target's size.
  bool readTargetPixels(Image& into, std::span<const IRect> deviceRects);
  bool writeTargetPixels(const Image& from, std::span<const IRect> deviceRects);
  // The target's size in device pixels (0 x 0 when recording).
  IRect targetBounds() const;
  // Whether a layer (saveLayer) is open.
  bool inLayer() const;
  // While muted, draws do nothing; saves, transforms, clips and layers go on
  // as usual, so a paint can be walked up to a given box without drawing.
  // A recording canvas is never muted.
  void setMuted(bool muted);
  bool muted() const;

  struct Impl;
  Impl& impl() { return *_impl; }

  // Filtered draws on this thread shrink their scratch area to the ink when
  // the geometry knows it (the default); off, they use the generous area, so
  // a test can show both give the same pixels.
  static void setTightFilterAreas(bool on);
  // Lets go of the scaled sprite cells the draws keep (up to 32 MiB: a
  // floor's glows at each of their sizes). A floor change leaves them to
  // the floor it left; the next draws make the new floor's again.
  static void dropKeptSprites();

 private:
  friend class PictureRecorder;
  Canvas();  // recording canvas
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine::gfx
