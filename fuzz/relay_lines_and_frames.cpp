// Bytes as a peer sends them over a TCP line link or in WebSocket frames.
// The first byte picks the road and how the bytes are cut into reads. The
// line reader never delivers a line over its limit or one that is not UTF-8,
// and stops after a failure; the frame step gives one object or nothing, and
// a message it gives writes JSON that reads back the same (a decimal may come
// back an ulp or two away: the JSON library's reader rounds, it is not exact).
#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/client/relay_frames.h"
#include "platform/intl/utf8.h"
#include "platform/net/line_splitter.h"

namespace {

bool sameValue(const boost::json::value& a, const boost::json::value& b) {
  if (a.is_double() && b.is_double()) {
    const double x = a.get_double(), y = b.get_double();
    return x == y || std::abs(x - y) <= 4 * 2.220446049250313e-16 * std::max(std::abs(x), std::abs(y));
  }
  if (a.is_object() && b.is_object()) {
    const auto& p = a.get_object();
    const auto& q = b.get_object();
    if (p.size() != q.size()) return false;
    for (const auto& [key, v] : p) {
      const auto* w = q.if_contains(key);
      if (!w || !sameValue(v, *w)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    const auto& p = a.get_array();
    const auto& q = b.get_array();
    if (p.size() != q.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (!sameValue(p[i], q[i])) return false;
    return true;
  }
  return a == b;
}

void checkMessage(const std::optional<boost::json::object>& m) {
  if (!m) return;
  const std::string text = boost::json::serialize(*m);
  boost::system::error_code ec;
  auto back = boost::json::parse(text, ec);
  if (ec || !back.is_object() || !sameValue(back, boost::json::value(*m))) std::abort();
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
