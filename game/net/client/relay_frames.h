#pragma once
// The step from what a transport received to one message: a WebSocket frame
// or a TCP line must hold exactly one JSON object.
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

// A binary frame is read as UTF-8 with replacement first. None, with `why`,
// for anything but one JSON object.
std::optional<boost::json::object> relayFrameMessage(std::string data, bool binary, std::string* why = nullptr);
// One JSON object, else none.
std::optional<boost::json::object> relayLineMessage(std::string_view line);

}  // namespace vorthune
