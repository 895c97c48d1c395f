#pragma once
// The JSON form of an instance record, as the save keeps it under
// "activeInstance".
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "components/game/sim/net_instance_open.h"

namespace vorthune {

boost::json::object netInstanceOpenToJson(const NetInstanceOpen& record);
// A value of the wrong type fails the whole read (with its reason in `why`);
// a missing key keeps its default, counts below 0 become 0.
std::optional<NetInstanceOpen> netInstanceOpenFromJson(const boost::json::object& json, std::string* why = nullptr);

}  // namespace vorthune
