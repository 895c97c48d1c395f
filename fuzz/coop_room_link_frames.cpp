// Whatever a relay sends an open co-op room: each line of the input is one
// message for the host's link (chunks, membership, refusals); none may
// crash it, and chunk buffers stay within their bound.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/client/coop_room_link.h"
#include "platform/runtime/executor.h"
#include "../tests/support/fake_relay_transport.h"
#include "../tests/support/relay_services_fakes.h"

namespace {

using vorthune::testsupport::FakeRelayTransport;

// Hears the room; a frame with "throw" makes its handler fail.
struct RefusingListener final : vorthune::CoopRoomListener {
  void roomFrame(const vorthune::CoopRoomLink&, const std::string&, const boost::json::object& f) override {
    if (f.contains("throw")) throw std::runtime_error("frame refused");
  }
  void roomPeerJoined(const vorthune::NetPeerInfo&) override {}
  void roomPeerLeft(const std::string&) override {}
  void roomClosed(const std::string&, bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::VirtualExecutor ex;
  auto transport = std::make_shared<FakeRelayTransport>();
  transport->keepSent = false;
  vorthune::testsupport::OneTransportRelayServices services(transport);
  for (const bool host : {true, false}) {
    vorthune::CoopRoomLink link(vorthune::CoopRoomLink::Options{.services = &services});
    auto opened = link.open(host, "Fuzz", "127.0.0.1", "ROOM", "token");
    ex.runUntilIdle();
    transport->deliver(boost::json::object{
        {"t", "welcome"},
        {"peerId", "me"},
        {"peers", boost::json::array{boost::json::object{{"peerId", "h"}, {"role", "host"}},
                                     boost::json::object{{"peerId", "g"}, {"role", "guest"}}}}});
    ex.runUntilIdle();
    RefusingListener listener;
    link.listen(&listener);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      boost::system::error_code ec;
      boost::json::value v = boost::json::parse(line, ec);
      if (ec || !v.is_object()) continue;
      link._handleMessage(v.as_object());
      // Per sender at most 8 buffers; the senders are the two known peers.
      if (link.pendingChunkBuffers() > 2 * vorthune::CoopRoomLink::kMaxChunkBuffersPerSender) std::abort();
    }
    auto closed = link.close();
    ex.advanceMs(50);
  }
  return 0;
}
