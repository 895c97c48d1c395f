// PNG through Cairo, WebP through libwebp (decoded straight into premultiplied
// pixels, first frame of an animation).
#include "platform/gfx/codec.h"

#include <webp/decode.h>

#include <cstring>

#include "platform/gfx/detail/image_data.h"

namespace engine::gfx {

namespace {

// Sniffs the leading bytes to choose a decoder, checks the declared size before taking pixel
// memory, and returns one ARGB32 image. Still WebP is scaled by the decoder itself when a width is
// asked for; PNG and animations are decoded at full size and then go through resizeImage. An
// animation's first frame is rewrapped as a still file so that one WebP path does the decoding.
// Failures are thrown as ImageDecodeError, and the async form hands them to its future. The reader
// here feeds Cairo's PNG stream from memory, its position moving forward with each read.
struct ByteReader {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<ByteReader*>(closure);
  // The position never passes the end, so the subtraction cannot wrap. A short input is reported
  // as an error, not as a partial read.
  if (r->bytes.size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

bool isPng(std::span<const uint8_t> b) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

// Bytes 4 to 7 hold the RIFF size and are not compared.
bool isWebp(std::span<const uint8_t> b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

// Images larger than this are refused before any pixel memory is taken.
constexpr uint64_t kMaxPixels = 64ull << 20;

Image decodePng(std::span<const uint8_t> bytes) {
  // The header's size (IHDR, big-endian) decides the allocation: check it first.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) throw ImageDecodeError("png: no header");
  auto be32 = [&](size_t at) {
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
  };
  // Width is bytes 16 to 19 and height 20 to 23, which the 24-byte minimum above covers.
  const uint32_t w = be32(16), h = be32(20);
  // Both limits matter: 16384 x 16384 passes the side limit but is four times the pixel limit,
  // while 8192 x 8192 just fits. The product is taken in 64 bits.
  if (w == 0 || h == 0 || w > 16384 || h > 16384 || uint64_t(w) * h > kMaxPixels)
    throw ImageDecodeError("png: too large");
  ByteReader r{bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &r);
  // Cairo reports failure through an error surface, not null, and that still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw ImageDecodeError("png: cannot decode");
  }
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    // Opaque PNGs come back as RGB24: redraw into ARGB32 so every image is alike.
    cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                    cairo_image_surface_get_height(s));
    cairo_t* c = cairo_create(a);
    cairo_set_source_surface(c, s, 0, 0);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_destroy(s);
    s = a;
  }
  return detail::wrapSurface(s);
}

uint32_t le24(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | (uint32_t(p[3]) << 24); }

// Scales only when both targets are positive; 0, 0 decodes at the file's own size.
Image decodeStillWebp(std::span<const uint8_t> bytes, int targetW, int targetH) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw ImageDecodeError("webp: decoder unavailable");
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
    throw ImageDecodeError("webp: cannot read header");
  int w = config.input.width, h = config.input.height;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || uint64_t(w) * uint64_t(h) > kMaxPixels)
    throw ImageDecodeError("webp: bad size");
  // The surface takes the target's size, so that needs its own limit besides the source's.
  if (targetW > 0 && targetH > 0 && uint64_t(targetW) * uint64_t(targetH) > kMaxPixels)
    throw ImageDecodeError("webp: target too large");
  if (targetW > 0 && targetH > 0) {
    config.options.use_scaling = 1;
    config.options.scaled_width = targetW;
    config.options.scaled_height = targetH;
    w = targetW;
    h = targetH;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw ImageDecodeError("webp: out of memory");
  }
  cairo_surface_flush(s);
  // Premultiplied BGRA bytes are Cairo's ARGB32 words on little-endian machines.
  config.output.colorspace = MODE_bgrA;
  // The decoder writes straight into the surface's memory, using Cairo's stride because rows may
  // be padded.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = cairo_image_surface_get_data(s);
  config.output.u.RGBA.stride = cairo_image_surface_get_stride(s);
  config.output.u.RGBA.size = size_t(cairo_image_surface_get_stride(s)) * h;
  VP8StatusCode st = WebPDecode(bytes.data(), bytes.size(), &config);
  // Releases only memory the decoder owns; external pixels stay with the surface. Done before the
  // status test so both outcomes pass through it.
  WebPFreeDecBuffer(&config.output);
  if (st != VP8_STATUS_OK) {
    cairo_surface_destroy(s);
    throw ImageDecodeError("webp: cannot decode");
  }
  // Cairo must be told that its pixels were changed from outside, the counterpart of the flush
  // above.
  cairo_surface_mark_dirty(s);
  return detail::wrapSurface(s);
}

// The first frame of an animated WebP, placed on its canvas.
Image decodeAnimatedWebp(std::span<const uint8_t> b) {
  // Chunks start after the 12-byte RIFF header. The walk ends at the first usable frame, or throws
  // if a chunk runs past the input or none is found.
  size_t pos = 12;
  uint32_t canvasW = 0, canvasH = 0;
  while (pos + 8 <= b.size()) {
    const uint8_t* ch = b.data() + pos;
    uint32_t size = le32(ch + 4);
    if (size > b.size() - pos - 8) break;
    const uint8_t* payload = ch + 8;
    if (std::memcmp(ch, "VP8X", 4) == 0 && size >= 10) {
      // Sizes are stored less one: bytes 1F 03 00 read as 799, giving 800.
      canvasW = le24(payload + 4) + 1;
      canvasH = le24(payload + 7) + 1;
    } else if (std::memcmp(ch, "ANMF", 4) == 0 && size >= 16) {
      // Frame offsets are stored halved, so a stored 5 means pixel 10.
      uint32_t fx = le24(payload) * 2, fy = le24(payload + 3) * 2;
      uint32_t fw = le24(payload + 6) + 1, fh = le24(payload + 9) + 1;
      // Re-wrap the frame's chunks as a still file of their own.
      std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
      std::span<const uint8_t> frame(payload + 16, size - 16);
      // A separate alpha chunk is only valid in an extended file, so a VP8X header with the alpha
      // flag and the frame's size has to precede it.
      bool alpha = frame.size() >= 4 && std::memcmp(frame.data(), "ALPH", 4) == 0;
      if (alpha) {
        const uint8_t vp8x[] = {'V', 'P', '8', 'X', 10, 0, 0, 0, 0x10, 0, 0, 0};
        file.insert(file.end(), vp8x, vp8x + sizeof vp8x);
        for (uint32_t v : {fw - 1, fh - 1})
          for (int i = 0; i < 3; ++i) file.push_back(uint8_t(v >> (8 * i)));
      }
      file.insert(file.end(), frame.begin(), frame.end());
      // The RIFF size leaves out its own tag and size field, hence 8 less.
      uint32_t riff = uint32_t(file.size() - 8);
      std::memcpy(file.data() + 4, &riff, 4);  // little-endian host
      Image f = decodeStillWebp(file, 0, 0);
      // Without a usable canvas size the frame is returned alone, unplaced.
      if (canvasW == 0 || canvasH == 0 || canvasW > 16384 || canvasH > 16384 ||
          uint64_t(canvasW) * canvasH > kMaxPixels)
        return f;
      Image out = Image::create(int(canvasW), int(canvasH));
      cairo_t* c = cairo_create(detail::surfaceOf(out));
      cairo_set_source_surface(c, detail::surfaceOf(f), fx, fy);
      cairo_paint(c);
      cairo_destroy(c);
      return out;
    }
    // Chunks are padded to even length: a payload of 5 takes 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);
  }
  throw ImageDecodeError("webp: no frame");
}

}  // namespace

// A null image or a size of zero or less gives an empty image, not an error.
Image resizeImage(const Image& image, int width, int height, bool smooth) {
  if (!image || width <= 0 || height <= 0) return {};
  Image out = Image::create(width, height);
  cairo_t* c = cairo_create(detail::surfaceOf(out));
  // Must come before the source is set, since Cairo fixes the pattern to the transform in force at
  // that moment.
  cairo_scale(c, double(width) / image.width(), double(height) / image.height());
  cairo_set_source_surface(c, detail::surfaceOf(image), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Samples past the border repeat the edge pixels; otherwise the outer rows would blend with
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  return out;
}

Image decodeImage(std::span<const uint8_t> bytes, std::optional<int> targetWidth) {
  // A missing, zero or negative width becomes 0, meaning no resizing.
  const int target = targetWidth.value_or(0) > 0 ? std::min(targetWidth.value_or(0), 16384) : 0;
  Image img;
  if (isPng(bytes)) {
    img = decodePng(bytes);
  } else if (isWebp(bytes)) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) throw ImageDecodeError("webp: bad header");
    if (f.has_animation) {
      img = decodeAnimatedWebp(bytes);
    } else if (target > 0 && f.width > 0) {
      // Keeps the aspect: 800 x 600 at width 200 gives 600 * 200 / 800 = 150. At least 1, so a
      // very wide image keeps a row.
      int h = std::max(1, int(std::lround(double(f.height) * target / f.width)));
      return decodeStillWebp(bytes, target, std::min(h, 16384));
    } else {
      img = decodeStillWebp(bytes, 0, 0);
    }
  } else {
    throw ImageDecodeError("image: unknown format");
  }
  if (target > 0 && target != img.width()) {
    int h = std::max(1, int(std::lround(double(img.height()) * target / img.width())));
    img = resizeImage(img, target, std::min(h, 16384));
  }
  return img;
}

// Decodes within the call, on the caller's thread, so the result or the exception is already set
// when the future is returned.
Future<Image> decodeImageAsync(std::vector<uint8_t> bytes, std::optional<int> targetWidth) {
  Completer<Image> c;
  try {
    c.complete(decodeImage(bytes, targetWidth));
  } catch (...) {
    c.completeError(std::current_exception());
  }
  return c.future();
}

std::vector<uint8_t> encodePng(const Image& image) { return image.encodePng(); }
Image cropImage(const Image& image, const IRect& r) { return image.crop(r); }

}  // namespace engine::gfx
