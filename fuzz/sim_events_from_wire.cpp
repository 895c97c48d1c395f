// Any batch a session receives: reading never fails as a whole, and every
// event read writes valid JSON that reads back as the same kind.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/protocol/sim_event_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
  if (ec) return 0;
  const auto events = vorthune::simEventsFromWire(&v, [](size_t, const vorthune::codec::WireError&) {});
  for (const auto& e : events) {
    const boost::json::object written = vorthune::simEventToJson(*e);
    boost::json::parse(boost::json::serialize(written), ec);
    if (ec) std::abort();
    vorthune::SimEventPtr back = vorthune::simEventFromJson(written);
    if (!back || back->kind() != e->kind()) std::abort();
  }
  return 0;
}
