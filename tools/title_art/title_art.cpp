// Paints the title scene's layers and the still welcome landscape into the
// asset bundle: title_art <assets/images/ui folder>. Deterministic: the same
// program writes the same files.
#include <cairo/cairo.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The painters share this one stream, so a draw added in sky() also shifts the clouds, ridges,
// scales and cinders painted after it. The start value must not be zero: shifts and xors of zero
// stay zero, and each draw would then return 0.
uint64_t rngState = 0x9E3779B97F4A7C15ull;
// An xorshift step; the top 53 bits fill a double's mantissa, so the result lies in [0, 1) and
// never reaches 1.
double rnd() {
  rngState ^= rngState << 13;
  rngState ^= rngState >> 7;
  rngState ^= rngState << 17;
  return double(rngState >> 11) / double(1ull << 53);
}

// Takes 0xRRGGBB, with alpha apart: 0xFFF2D8 becomes 1.0, 242/255 and 216/255.
void rgb(cairo_t* c, uint32_t v, double a = 1) {
  cairo_set_source_rgba(c, ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a);
}

// Cairo keeps premultiplied colour in native-endian 32-bit words, while the encoder wants straight
// R, G, B, A bytes, so each pixel is converted into a packed buffer first.
bool writeWebp(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Rows are stepped by cairo's stride, which may be wider than w * 4; the output rows are packed.
  int stride = cairo_image_surface_get_stride(s);
  const uint8_t* d = cairo_image_surface_get_data(s);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = *reinterpret_cast<const uint32_t*>(d + y * stride + x * 4);
      uint32_t a = p >> 24;
      // Undoes the premultiplication with rounding: a channel of 64 at alpha 128 gives (64 * 255 +
      // 64) / 128 = 128. Alpha 0 yields 0 and avoids the division.
      auto un = [a](uint32_t ch) { return a ? uint8_t(std::min<uint32_t>(255, (ch * 255 + a / 2) / a)) : uint8_t(0); };
      uint8_t* o = &rgba[(size_t(y) * w + x) * 4];
      o[0] = un((p >> 16) & 255);
      o[1] = un((p >> 8) & 255);
      o[2] = un(p & 255);
      o[3] = uint8_t(a);
    }
  uint8_t* out = nullptr;
  size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
  // The encoder reports failure as a size of zero.
  if (!n) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(out, 1, n, f) == n;
  if (f) std::fclose(f);
  WebPFree(out);
  return ok;
}

void sky(cairo_t* c) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 720);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.05, 0.03, 0.07);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.22, 0.08, 0.07);
  cairo_pattern_add_color_stop_rgb(g, 0.62, 0.55, 0.22, 0.08);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.06, 0.04);
  cairo_set_source(c, g);
  cairo_paint(c);
  cairo_pattern_destroy(g);
  for (int i = 0; i < 220; ++i) {
    // Stars fade towards the horizon: alpha reaches almost 0.8 at the top and sinks to 0.2 at y =
    // 300.
    double x = rnd() * 1280, y = rnd() * 300, a = 0.2 + 0.6 * rnd() * (1 - y / 300);
    rgb(c, 0xFFF2D8, a);
    cairo_rectangle(c, std::floor(x), std::floor(y), 1, 1);
    cairo_fill(c);
  }
  // A low sun behind the mountains.
  cairo_pattern_t* sun = cairo_pattern_create_radial(930, 430, 10, 930, 430, 340);
  cairo_pattern_add_color_stop_rgba(sun, 0, 1, 0.75, 0.35, 0.9);
  cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.4, 0.1, 0);
  cairo_set_source(c, sun);
  cairo_paint(c);
  cairo_pattern_destroy(sun);
}

void clouds(cairo_t* c) {
  for (int band = 0; band < 3; ++band) {
    double y0 = 90 + band * 80;
    for (int i = 0; i < 26; ++i) {
      double x = rnd() * 1280, w = 60 + rnd() * 160, h = 8 + rnd() * 14, y = y0 + rnd() * 40;
      for (double dx : {-1280.0, 0.0, 1280.0}) {  // the same cloud on both sides of the wrap
        cairo_save(c);
        cairo_translate(c, x + dx, y);
        cairo_scale(c, w, h);
        cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
        // The ellipse is already laid down in the path, so undoing the scale before the fill
        // leaves its shape alone and keeps the next copy from inheriting it.
        cairo_restore(c);
        // Lower bands are fainter: alpha 0.35, 0.29, then 0.23.
        rgb(c, band == 2 ? 0x8A3A22 : 0x4A2A30, 0.35 - band * 0.06);
        cairo_fill(c);
      }
    }
  }
}

void ridge(cairo_t* c) {
  auto range = [c](double base, double amp, uint32_t colour, int seedSteps) {
    // The outline starts and ends on the bottom edge, so closing it fills everything under the
    // skyline.
    cairo_move_to(c, 0, 560);
    double y = base;
    for (int x = 0; x <= 1280; x += 16) {
      y += (rnd() - 0.5) * amp;
      // Smaller y is higher. The random walk may climb 120 above its base and drop 60 below it:
      // base 150 keeps y within 30 to 210.
      y = std::fmin(std::fmax(y, base - 120), base + 60);
      cairo_line_to(c, x, y);
    }
    (void)seedSteps;
    cairo_line_to(c, 1280, 560);
    cairo_close_path(c);
    rgb(c, colour);
    cairo_fill(c);
  };
  // The far range goes first, since the nearer, darker one must cover its foot.
  range(150, 50, 0x2A1512, 0);
  range(230, 40, 0x1A0D0B, 1);
  rgb(c, 0x120908);
  cairo_rectangle(c, 0, 330, 1280, 230);
  cairo_fill(c);
  // The crag the dragon sits on, and the ruined tower with its torches.
  rgb(c, 0x0E0706);
  cairo_move_to(c, 840, 560);
  cairo_line_to(c, 860, 230);
  cairo_line_to(c, 1010, 225);
  cairo_line_to(c, 1040, 560);
  cairo_fill(c);
  cairo_rectangle(c, 760, 330, 28, 230);
  cairo_fill(c);
}

void dragon(cairo_t* c) {
  // 118 x 106: a hunched silhouette with a raised head on the left.
  rgb(c, 0x2B1410);
  cairo_move_to(c, 4, 106);
  cairo_curve_to(c, 10, 60, 40, 50, 60, 58);
  cairo_curve_to(c, 70, 30, 95, 20, 116, 44);
  cairo_curve_to(c, 110, 80, 112, 96, 118, 106);
  cairo_close_path(c);
  cairo_fill(c);
  cairo_move_to(c, 20, 62);
  cairo_curve_to(c, 8, 40, 2, 28, 6, 18);
  cairo_curve_to(c, 16, 14, 22, 20, 26, 30);
  cairo_curve_to(c, 30, 44, 34, 54, 40, 60);
  cairo_close_path(c);
  cairo_fill(c);
  rgb(c, 0x4A2418);  // scales catching the light
  for (int i = 0; i < 40; ++i) {
    cairo_rectangle(c, 40 + rnd() * 70, 50 + rnd() * 50, 2, 1);
    cairo_fill(c);
  }
}

void cinders(cairo_t* c) {
  // 160 x 90: three masks in red, green and blue over black.
  rgb(c, 0x000000);
  cairo_paint(c);
  uint32_t channels[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Adding lets specks of different channels share a pixel: red over green keeps both values,
  // where the default operator would dim the one beneath.
  cairo_set_operator(c, CAIRO_OPERATOR_ADD);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 60; ++i) {
      rgb(c, channels[k], 0.5 + 0.5 * rnd());
      cairo_rectangle(c, std::floor(rnd() * 160), std::floor(40 + rnd() * 50), 1 + std::floor(rnd() * 2), 1);
      cairo_fill(c);
    }
  cairo_set_operator(c, CAIRO_OPERATOR_OVER);
}

// The surface starts transparent, so whatever a painter leaves bare shows the layers behind it.
// The caller owns the returned surface and must destroy it.
cairo_surface_t* layer(int w, int h, void (*paint)(cairo_t*)) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* c = cairo_create(s);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
  paint(c);
  cairo_destroy(c);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <assets/images/ui>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // The order of these calls is part of the picture, because each painter takes up the random
  // stream where the one before left it.
  cairo_surface_t* s = layer(1280, 720, sky);
  cairo_surface_t* cl = layer(1280, 336, clouds);
  cairo_surface_t* r = layer(1280, 560, ridge);
  cairo_surface_t* d = layer(118, 106, dragon);
  cairo_surface_t* v = layer(160, 90, cinders);
  // The chain stops at the first file that fails, and the still landscape is then not written
  // either.
  bool ok = writeWebp(s, dir + "/title_sky.webp") && writeWebp(cl, dir + "/title_clouds.webp") &&
            writeWebp(r, dir + "/title_ridge.webp") && writeWebp(d, dir + "/title_dragon.webp") &&
            cairo_surface_write_to_png(v, (dir + "/title_vyres.png").c_str()) == CAIRO_STATUS_SUCCESS;
  // The still landscape: the layers composed at rest, framed like the scene.
  cairo_surface_t* still = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  cairo_t* c = cairo_create(still);
  cairo_set_source_surface(c, s, 0, 0);
  cairo_paint(c);
  cairo_set_source_surface(c, cl, 0, 0);
  cairo_paint(c);
  // The ridge layer is 560 high, so an offset of 160 rests it on the bottom edge at 720.
  cairo_set_source_surface(c, r, 0, 160);
  cairo_paint(c);
  cairo_set_source_surface(c, d, 872, 268);
  cairo_paint(c);
  cairo_destroy(c);
  ok = ok && writeWebp(still, dir + "/vorthune_welcome_landscape.webp");
  for (auto* x : {s, cl, r, d, v, still}) cairo_surface_destroy(x);
  if (!ok) std::fprintf(stderr, "title_art: could not write the layers\n");
  return ok ? 0 : 1;
}
