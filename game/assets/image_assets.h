#pragma once
// Where the game's pictures come from: the path rule of image assets, the
// bundle they are read from and the engine image cache over that bundle.
// Encoded icon bytes are shared by handle so that caches can key on identity.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine2d/sprite.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_cache.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/future.h"

namespace vorthune {

// Encoded image bytes (PNG or the asset file's own); null means none.
using ImageBytes = std::shared_ptr<const std::vector<uint8_t>>;
inline ImageBytes makeImageBytes(std::vector<uint8_t> v) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(v));
}
inline bool hasBytes(const ImageBytes& b) { return b && !b->empty(); }

struct ImageAssets {
  static constexpr std::string_view kRoot = "assets/images";
  // "assets/images/" + the relative path.
  static std::string bundle(std::string_view relative);

  // The bundle images are read from: the process-wide one unless a test or a
  // tool pointed this at another folder.
  static engine::AssetBundle& assets();
  // The engine's image cache over `assets()`, keyed by relative path.
  static engine::gfx::ImageCache& cache();
  // Reads from another folder from now on; forgets every decoded image.
  static void useBundle(std::filesystem::path root);
  // Back to the program's own bundle; forgets every decoded image.
  static void useProgramBundle();

  // The whole image as a sprite; any failure gives none.
  static engine::Future<std::optional<engine::e2d::Sprite>> tryLoadSprite(const std::string& relative);
  // The decoded image through the cache; the bundle's error or a decode
  // error otherwise. Reads the file once and keeps its bytes when asked.
  static engine::gfx::Image loadImage(const std::string& relative, ImageBytes* fileBytes = nullptr);
};

// A zero-length delay: lets the frame loop run before the caller goes on.
engine::Future<void> yieldToFrameLoop();

}  // namespace vorthune
