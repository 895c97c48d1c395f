// Bytes as a peer sends them over a TCP line link or in WebSocket frames.
// The first byte picks the road and how the bytes are cut into reads. The
// line reader never delivers a line over its limit or one that is not UTF-8,
// and stops after a failure; the frame step gives one object or nothing, and
// a message it gives writes JSON that reads back the same.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/client/relay_frames.h"
#include "platform/intl/utf8.h"
#include "platform/net/line_splitter.h"

namespace {

void checkMessage(const std::optional<boost::json::object>& m) {
  if (!m) return;
  const std::string text = boost::json::serialize(*m);
  boost::system::error_code ec;
  auto back = boost::json::parse(text, ec);
  if (ec || !back.is_object() || back.as_object() != *m) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 0x80) {
    // A frame: bit 0 says binary.
    const bool binary = mode & 1;
    const auto m = vorthune::relayFrameMessage(std::string(bytes), binary);
    checkMessage(m);
    return 0;
  }
  // A line link with a small limit, fed in reads of 1 + (mode & 15) bytes.
  const size_t limit = 64;
  const size_t step = 1 + (mode & 15);
  engine::LineSplitter splitter(limit);
  bool failed = false;
  auto onLine = [&](std::string_view line) {
    if (failed || line.empty() || line.size() > limit || !engine::isValidUtf8(line)) std::abort();
    checkMessage(vorthune::relayLineMessage(line));
  };
  for (size_t i = 0; i < bytes.size(); i += step) {
    if (splitter.feed(bytes.substr(i, step), onLine) != engine::LineSplitter::Status::ok) failed = true;
  }
  if (!failed) splitter.finish(onLine);
  return 0;
}
