#include "platform/net/message_pieces.h"

#include <algorithm>
#include <array>
#include <boost/beast/zlib/deflate_stream.hpp>
#include <memory>

#include "platform/net/websocket_compression.h"

namespace engine {

namespace {

namespace zlib = boost::beast::zlib;

// A shared piece shorter than this is folded into each receiver's own
// deflate: alone it would cost a flush and lose its matches for little.
constexpr size_t kSmallestSharedDeflate = 256;
// A receiver's own text shorter than this (a batch's head, its closing
// brackets) goes in a stored block: deflating a few bytes costs more
// building its codes than it saves.
constexpr size_t kSmallestDeflatedRun = 96;

// One deflate a window size for the thread, fresh for each use: a frame
// keeps no context, so no connection needs a deflate of its own.
zlib::deflate_stream& freshDeflate(int windowBits) {
  thread_local std::array<std::unique_ptr<zlib::deflate_stream>, 16> streams;
  auto& z = streams[size_t(windowBits) & 15];
  if (z) {
    z->reset();
  } else {
    z = std::make_unique<zlib::deflate_stream>();
    const auto& c = kWebSocketCompression;
    z->reset(c.level, windowBits, c.memLevel, zlib::Strategy::normal);
  }
  return *z;
}

// Appends `text` deflated alone, sync flushed (it ends on a byte, in the
// empty block's 00 00 ff ff).
void appendDeflated(std::string& out, std::string_view text, int windowBits) {
  auto& z = freshDeflate(windowBits);
  const size_t at = out.size();
  out.resize(at + z.upper_bound(text.size()) + 64);
  zlib::z_params zs;
  zs.next_in = text.data();
  zs.avail_in = text.size();
  zs.next_out = out.data() + at;
  zs.avail_out = out.size() - at;
  for (;;) {
    boost::beast::error_code e;
    z.write(zs, zlib::Flush::sync, e);
    if (zs.avail_out > 0) break;  // all of it is out
    const size_t done = at + zs.total_out;
    out.resize(out.size() * 2);
    zs.next_out = out.data() + done;
    zs.avail_out = out.size() - done;
  }
  out.resize(at + zs.total_out);
}

// A stored block of `text` (shorter than 64 KiB), not the last: its own
// bytes after a head that ends on a byte, as a sync flush ends.
void appendStored(std::string& out, std::string_view text) {
  const size_t n = text.size();
  out += {char(0), char(n & 0xff), char(n >> 8), char(~n & 0xff), char((~n >> 8) & 0xff)};
  out += text;
}

void appendRun(std::string& out, std::string_view run, int windowBits) {
  if (run.size() < kSmallestDeflatedRun) return appendStored(out, run);
  appendDeflated(out, run, windowBits);
}

// The frame's head is written into the room left before the payload.
constexpr size_t kHeadRoom = 10;

std::string framed(std::string out, bool compressed) {
  const size_t payload = out.size() - kHeadRoom;
  char head[kHeadRoom];
  size_t n = 0;
  head[n++] = char(0x81 | (compressed ? 0x40 : 0));
  if (payload < 126) {
    head[n++] = char(payload);
  } else if (payload < 65536) {
    head[n++] = char(126);
    head[n++] = char(payload >> 8);
    head[n++] = char(payload & 0xff);
  } else {
    head[n++] = char(127);
    for (int i = 7; i >= 0; --i) head[n++] = char((uint64_t(payload) >> (8 * i)) & 0xff);
  }
  std::copy(head, head + n, out.begin() + long(kHeadRoom - n));
  out.erase(0, kHeadRoom - n);
  return out;
}

}  // namespace

int sharedPieceWindowBits() { return kWebSocketCompression.windowBits; }

const std::string* SharedPiece::deflatedForRepeat() const {
  if (_text.size() < kSmallestSharedDeflate) return nullptr;
  if (_asked < 2) ++_asked;
  if (_asked == 1) return nullptr;
  if (_deflated.empty()) appendDeflated(_deflated, _text, sharedPieceWindowBits());
  return &_deflated;
}

std::string joinPieces(std::span<const MessagePiece> pieces) {
  size_t size = 0;
  for (const auto& p : pieces) size += p.text.size();
  std::string out;
  out.reserve(size);
  for (const auto& p : pieces) out += p.text;
  return out;
}

std::string serverTextFrame(std::span<const MessagePiece> pieces, int windowBits) {
  size_t size = 0;
  for (const auto& p : pieces) size += p.text.size();
  std::string out(kHeadRoom, '\0');
  if (windowBits == 0 || size < kWebSocketCompression.smallestCompressed) {
    out.reserve(kHeadRoom + size);
    for (const auto& p : pieces) out += p.text;
    return framed(std::move(out), false);
  }
  out.reserve(kHeadRoom + size / 4 + 64);
  const bool reuse = windowBits >= sharedPieceWindowBits();
  thread_local std::string run;
  run.clear();
  for (const auto& p : pieces) {
    const std::string* done = reuse && p.shared ? p.shared->deflatedForRepeat() : nullptr;
    if (!done) {
      run += p.text;
      continue;
    }
    if (!run.empty()) appendRun(out, run, windowBits);
    run.clear();
    out += *done;
  }
  if (!run.empty()) {
    const bool stored = run.size() < kSmallestDeflatedRun;
    appendRun(out, run, windowBits);
    // A stored block ends in its text, not in the empty block that the
    // message leaves off: one follows it.
    if (stored) out += {char(0), char(0), char(0), char(0xff), char(0xff)};
  }
  out.resize(out.size() - 4);  // a message leaves off its last flush's empty block
  return framed(std::move(out), true);
}

}  // namespace engine
