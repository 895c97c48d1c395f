// Codec: PNG and WebP in, PNG out, crop, resize, bad bytes, the image cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gfx/canvas.h"
#include "platform/gfx/codec.h"
#include "platform/gfx/image_cache.h"
#include "gfx_test_util.h"

namespace {

using namespace engine::gfx;

// Feeds encoded and raw bytes through the decoder, the encoder, cropping and the image cache, and
// checks sizes and known pixels. Inputs are built in memory, read from WebP fixtures or written to
// a temporary asset folder. Bad input shows up in different ways: decodeImage throws, its async
// form returns a future holding the error, and fromRgba and cropImage return an empty image. A
// fixture that cannot be opened reads as an empty vector, which decodeImage rejects.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Codec, RawRgbaAndPngRoundTrip) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
  Image img = Image::fromRgba(rgba, 2, 2);
  ASSERT_TRUE(img);
  EXPECT_EQ(img.pixel(0, 0), Color(0xFFFF0000));
  EXPECT_EQ(img.pixel(1, 0).alpha(), 128);
  std::vector<uint8_t> back = img.toRgba();
  // Byte 4 * pixel + channel: 7 is the alpha of pixel 1 and 12 the red of pixel 3. Pixel 2 is
  // fully transparent, and premultiplied storage cannot keep its blue, so its bytes are not
  // checked.
  EXPECT_EQ(back[0], 255);
  EXPECT_EQ(back[7], 128);
  EXPECT_EQ(back[12], 10);
  EXPECT_FALSE(Image::fromRgba(rgba, 3, 3));  // too few bytes
  Image png = decodeImage(encodePng(img));
  ASSERT_EQ(png.width(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(png.premultipliedPixel(x, y), img.premultipliedPixel(x, y));
  // Resized on decode, keeping the aspect.
  Image wide = Image::create(40, 20);
  // The second argument is the target width: 40 x 20 at width 10 becomes 10 x 5.
  Image small = decodeImage(encodePng(wide), 10);
  EXPECT_EQ(small.width(), 10);
  EXPECT_EQ(small.height(), 5);
}

TEST(Codec, WebpStillAndFirstFrame) {
  const std::string dir = VORTHUNE_TEST_FIXTURES "/gfx/";
  Image still = decodeImage(readFile(dir + "two_cells.webp"));
  ASSERT_EQ(still.width(), 8);
  ASSERT_EQ(still.height(), 4);
  EXPECT_EQ(still.pixel(1, 1), Color(0xFFFF0000));
  EXPECT_EQ(still.pixel(6, 1), Color(0x800000FF));
  Image half = decodeImage(readFile(dir + "two_cells.webp"), 4);
  EXPECT_EQ(half.width(), 4);
  EXPECT_EQ(half.height(), 2);
  // Frame 1 of 2 (red left) at (4, 2) on a 12 x 6 canvas.
  Image anim = decodeImage(readFile(dir + "two_frames.webp"));
  // The size is that of the whole canvas. Taking off the frame's offset, (5, 3) is (1, 1) within
  // the frame, and (1, 1) lies outside it, so it stays transparent.
  ASSERT_EQ(anim.width(), 12);
  ASSERT_EQ(anim.height(), 6);
  EXPECT_EQ(anim.pixel(5, 3), Color(0xFFFF0000));
  EXPECT_EQ(anim.pixel(10, 3), Color(0x800000FF));
  EXPECT_EQ(anim.pixel(1, 1).alpha(), 0);
}

TEST(Codec, BadBytesAreDecodeErrors) {
  const std::string dir = VORTHUNE_TEST_FIXTURES "/gfx/";
  std::vector<uint8_t> webp = readFile(dir + "two_cells.webp");
  std::vector<uint8_t> png = encodePng(Image::create(4, 4));
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {1, 2, 3, 4},
      std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
      std::vector<uint8_t>(webp.begin(), webp.begin() + 20),
      {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'},
  };
  // A PNG header claiming 16384 x 16384 pixels is refused before decoding.
  std::vector<uint8_t> bomb = png;
  // A PNG keeps its width at byte 16 and height at byte 20, after the 8-byte signature and the
  // chunk's length and type. Both are big-endian, so 00 00 40 00 is 16384.
  for (int at : {16, 20}) { bomb[at] = 0; bomb[at + 1] = 0; bomb[at + 2] = 0x40; bomb[at + 3] = 0; }
  for (const auto& b : bad) EXPECT_THROW(decodeImage(b), ImageDecodeError);
  EXPECT_THROW(decodeImage(bomb), ImageDecodeError);
  auto fut = decodeImageAsync({9, 9, 9});
  ASSERT_TRUE(fut.isReady());
  EXPECT_TRUE(fut.hasError());
  EXPECT_THROW(fut.get(), ImageDecodeError);
}

TEST(Codec, CropKeepsPixelsAndClipsToTheImage) {
  Image img = Image::create(10, 10);
  {
    Canvas cv(img);
    cv.drawRect(Rect::fromLTWH(5, 5, 5, 5), Paint::fill(0xFF00FF00));
  }
  Image part = cropImage(img, {4, 4, 10, 10});
  ASSERT_EQ(part.width(), 6);
  // Cropping from (4, 4) leaves 6 columns of the 10, and (1, 1) in the part is (5, 5) in the
  // source, the first green pixel.
  EXPECT_EQ(part.pixel(0, 0).alpha(), 0);
  EXPECT_EQ(part.pixel(1, 1), Color(0xFF00FF00));
  EXPECT_FALSE(cropImage(img, {20, 20, 5, 5}));
}

TEST(ImageCacheTest, LoadsOnceAndRetriesFailures) {
  auto dir = std::filesystem::temp_directory_path() / "vorthune_gfx_cache_test";
  std::filesystem::create_directories(dir / "assets/images/ui");
  {
    std::vector<uint8_t> png = encodePng(gfxtest::solid(3, 2, 0xFF123456));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // cache reads it.
    std::ofstream(dir / "assets/images/ui/a.png", std::ios::binary).write(reinterpret_cast<char*>(png.data()), png.size());
  }
  engine::AssetBundle bundle(dir);
  ImageCache cache(bundle);
  Image a = cache.loadSync("ui/a.png");
  EXPECT_EQ(a.width(), 3);
  EXPECT_TRUE(cache.loadSync("ui/a.png").sameAs(a));
  EXPECT_THROW(cache.loadSync("ui/missing.png"), engine::AssetNotFound);
  // A failed load leaves no entry behind, so a later call looks for the file again.
  EXPECT_FALSE(cache.contains("ui/missing.png"));
  EXPECT_THROW(cache.loadSync("../../etc/passwd"), engine::AssetNotFound);
  std::filesystem::remove_all(dir);
}

}  // namespace
