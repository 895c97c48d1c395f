#pragma once
// The WebSocket compression both ends offer (per-message deflate with the
// window kept from message to message). An 8 KiB window and a low memory
// level hold a server's deflate to about 40 KiB a connection, and the
// fastest level its time; a tick's message still folds against the ones
// before it (a walking crowd's 0.9 KB a player a tick takes about 65 B).
#include <cstddef>

namespace engine {

struct WebSocketCompression {
  int windowBits;
  int level;
  int memLevel;
  // Messages shorter than this go out as they are.
  std::size_t smallestCompressed;
};

inline constexpr WebSocketCompression kWebSocketCompression{13, 1, 4, 64};

}  // namespace engine
