#pragma once
// The coin animations of the three metals with their first-frame icons, and
// the decoded frames of the account-wide Vyre coin.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/image_assets.h"
#include "core/game_ids.h"
#include "assets/tile_animation.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"

namespace vorthune {

std::string_view currencyMetalName(CurrencyMetal m);

class CurrencyAnimations {
 public:
  static constexpr const char* kVyreCoinPath = "animations/currency/vyre_coin.png";
  static std::string stripPath(CurrencyMetal m);  // "animations/currency/<metal>.png"

  // Loads the three strips and checks the Vyre coin strip; the loaded flag is
  // set only when all four succeeded. A second call made while the first
  // runs loads again and replaces its entries.
  static engine::Future<void> loadAll();
  static bool isLoaded() { return _loaded(); }
  // A fresh copy of the metal's animation; throws before loading.
  static std::shared_ptr<TileAnimation> cloneFor(CurrencyMetal m);
  static ImageBytes iconBytesForMetal(CurrencyMetal m);
  static ImageBytes iconBytesForClassId(int64_t classId);
  static void reset();
  // Keeps a loaded strip and its icon (the loader's last step).
  static void store(CurrencyMetal m, std::shared_ptr<TileAnimation> anim, ImageBytes icon);

 private:
  static bool& _loaded();
  static std::map<CurrencyMetal, std::shared_ptr<TileAnimation>>& _byMetal();
  static std::map<CurrencyMetal, ImageBytes>& _iconBytes();
};

// The first 16 x 16 frame of a strip as PNG; throws a clear error when the
// strip does not decode.
ImageBytes currencyFirstFramePng(const std::string& path);

class VyreCoinAnimationCache {
 public:
  static constexpr int64_t kFrameMs = 120;
  // One shared decode for every coin on screen; a failed decode stays failed.
  static engine::Future<std::vector<engine::gfx::Image>> frames();
  static void reset();
};

}  // namespace vorthune
