#pragma once
// How a draw looks: colour or shader, stroke, blend mode and filters.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace engine::gfx {

// Porter-Duff and separable modes; `plus` is additive, `modulate` multiplies
// premultiplied channels (alpha included).
enum class BlendMode {
  clear, src, dst, srcOver, dstOver, srcIn, dstIn, srcOut, dstOut, srcATop, dstATop, xor_,
  plus, modulate, screen, overlay, darken, lighten, colorDodge, colorBurn, hardLight, softLight,
  difference, exclusion, multiply,
};

enum class FilterQuality { none, low, medium, high };
enum class PaintingStyle { fill, stroke };
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
// clamp repeats the edge pixels, decal is transparent beyond the edge.
enum class TileMode { clamp, repeated, mirror, decal };

class Shader {
 public:
  enum class Kind { linear, radial, image, sweep };
  static std::shared_ptr<const Shader> linearGradient(Offset from, Offset to, std::vector<Color> colors,
                                                      std::vector<double> stops = {},
                                                      TileMode tile = TileMode::clamp,
                                                      std::optional<Matrix> matrix = {});
  static std::shared_ptr<const Shader> radialGradient(Offset center, double radius, std::vector<Color> colors,
                                                      std::vector<double> stops = {},
                                                      TileMode tile = TileMode::clamp,
                                                      std::optional<Matrix> matrix = {});
  // Colours around a centre, from `startAngle` to `endAngle` (radians,
  // clockwise in a y-down space); repeated tiling starts over every sweep.
  static std::shared_ptr<const Shader> sweepGradient(Offset center, double startAngle, double endAngle,
                                                     std::vector<Color> colors, std::vector<double> stops = {},
                                                     TileMode tile = TileMode::clamp,
                                                     std::optional<Matrix> matrix = {});
  static std::shared_ptr<const Shader> imageShader(Image image, TileMode tileX, TileMode tileY,
                                                   std::optional<Matrix> matrix = {},
                                                   FilterQuality quality = FilterQuality::low);

  Kind kind = Kind::linear;
  Offset p0, p1;          // linear: from/to; radial: centre in p0
  double radius = 0;
  double startAngle = 0, endAngle = 0;  // sweep
  std::vector<Color> colors;
  std::vector<double> stops;  // empty: evenly spaced
  TileMode tileX = TileMode::clamp, tileY = TileMode::clamp;
  Matrix matrix;          // local matrix of the shader
  Image image;
  FilterQuality quality = FilterQuality::low;
};

class ColorFilter {
 public:
  enum class Kind { matrix, mode };
  // Row-major 4x5 over straight RGBA; offsets (column 5) are in 0..255 units.
  static ColorFilter matrix(const std::array<float, 20>& m) { ColorFilter f; f.kind = Kind::matrix; f.m = m; return f; }
  // Blends `color` (as source) onto every pixel (as destination).
  static ColorFilter mode(Color color, BlendMode mode) {
    ColorFilter f; f.kind = Kind::mode; f.color = color; f.blendMode = mode; return f;
  }
  static constexpr std::array<float, 20> identityMatrix() {
    return {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  }
  bool isIdentity() const;
  bool operator==(const ColorFilter&) const = default;

  Kind kind = Kind::matrix;
  std::array<float, 20> m = identityMatrix();
  Color color;
  BlendMode blendMode = BlendMode::srcIn;
};

class ImageFilter {
 public:
  enum class Kind { blur, color, compose, shimmer };
  // Gaussian blur; sigmas in local units (scaled by the canvas transform).
  static std::shared_ptr<const ImageFilter> blur(double sigmaX, double sigmaY, TileMode tile = TileMode::decal);
  static std::shared_ptr<const ImageFilter> colorFilter(ColorFilter f);
  // Heat shimmer: each row of the picture slides sideways along waves that
  // climb the picture over time. `strength` 0..1 scales the reach,
  // `amplitude` (the farthest slide) and `wavelength` are device pixels,
  // `time` seconds.
  static std::shared_ptr<const ImageFilter> shimmer(double time, double strength, double amplitude, double wavelength);
  // The same by value: a caller that redraws it every frame keeps one.
  static ImageFilter shimmerValue(double time, double strength, double amplitude, double wavelength);
  // `inner` first, then `outer`.
  static std::shared_ptr<const ImageFilter> compose(std::shared_ptr<const ImageFilter> outer,
                                                    std::shared_ptr<const ImageFilter> inner);
  Kind kind = Kind::blur;
  double sigmaX = 0, sigmaY = 0;
  TileMode tile = TileMode::decal;
  ColorFilter color;
  std::shared_ptr<const ImageFilter> outer, inner;
  double time = 0, strength = 0, amplitude = 0, wavelength = 0;
  // How far the filter can move content, in local units.
  double outset() const;
};

// A blur of the drawn shape's coverage: glows and soft shadows.
struct MaskFilter {
  double sigma = 0;
  static MaskFilter blur(double sigma) { return {sigma}; }
  bool operator==(const MaskFilter&) const = default;
};

// A text shadow is given by its blur radius, how far the softening reaches;
// the Gaussian that spreads about that far has sigma = radius / sqrt(3), and
// the half pixel keeps a small radius from drawing a hard edge.
inline double blurRadiusToSigma(double radius) { return radius > 0 ? radius * 0.57735 + 0.5 : 0; }

struct Paint {
  Color color = Color::black();
  PaintingStyle style = PaintingStyle::fill;
  double strokeWidth = 0;  // 0: hairline (one device pixel)
  StrokeCap strokeCap = StrokeCap::butt;
  StrokeJoin strokeJoin = StrokeJoin::miter;
  double strokeMiterLimit = 4;
  BlendMode blendMode = BlendMode::srcOver;
  bool antiAlias = true;
  FilterQuality filterQuality = FilterQuality::none;
  std::shared_ptr<const Shader> shader;
  std::optional<ColorFilter> colorFilter;
  std::shared_ptr<const ImageFilter> imageFilter;
  std::optional<MaskFilter> maskFilter;
  // Dash pattern (on, off, ...) in local units; empty draws solid strokes.
  std::vector<double> dashes;
  double dashOffset = 0;

  static Paint fill(Color c) { Paint p; p.color = c; return p; }
  static Paint stroke(Color c, double width) {
    Paint p; p.color = c; p.style = PaintingStyle::stroke; p.strokeWidth = width; return p;
  }
};

}  // namespace engine::gfx
