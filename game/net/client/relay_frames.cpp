/*
 * Parses received text into one JSON object and gives none for anything else, including an object
 * with further text after it, which the parser refuses. Both readers strip non-finite numbers
 * before they hand the object on.
 */
#include "net/client/relay_frames.h"

#include <boost/json/parse.hpp>

#include "core/json.h"
#include "platform/intl/utf8.h"

namespace vorthune {

std::optional<boost::json::object> relayFrameMessage(std::string data, bool binary, std::string* why) {
  // Only a binary frame is repaired; a text frame goes to the parser as it came.
  if (binary) data = engine::utf8WithReplacement(data);
  boost::system::error_code e;
  auto value = boost::json::parse(data, e);
  if (e) {
    if (why) *why = "bad JSON: " + e.message();
    return std::nullopt;
  }
  if (!value.is_object()) {
    if (why) *why = "not a JSON object";
    return std::nullopt;
  }
  // 1e400 reads as infinity, which no writer may send on: it reads as absent.
  json::dropNonFinite(value.as_object());
  return std::move(value.as_object());
}

std::optional<boost::json::object> relayLineMessage(std::string_view line) {
  boost::system::error_code e;
  auto value = boost::json::parse(line, e);
  if (e || !value.is_object()) return std::nullopt;
  json::dropNonFinite(value.as_object());
  return std::move(value.as_object());
}

}  // namespace vorthune
