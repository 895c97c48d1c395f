// The game library's entry point: the engine loads this library and calls
// `vorthune_game_entry`, which runs the game's `main`.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/embed/app_root.h"
#include "platform/runtime/future.h"

namespace vorthune {
namespace {

// Until the application root exists, the game shows its dark surface colour.
class DarkRoot final : public engine::AppRoot {
 public:
  void paint(engine::PixelTarget& t) override {
    const uint32_t colour = 0xFF1F1814;
    for (int y = 0; y < t.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(t.data + size_t(y) * size_t(t.stride));
      for (int x = 0; x < t.width; ++x) row[x] = colour;
    }
  }
  bool wantsFrames() const override { return false; }
};

}  // namespace

engine::Future<void> main() {
  engine::runApp(std::make_shared<DarkRoot>());
  co_return;
}

}  // namespace vorthune

extern "C" __attribute__((visibility("default"))) void vorthune_game_entry() {
  // The future outlives this call; failures are reported by main itself.
  static engine::Future<void> running;
  running = vorthune::main();
}
