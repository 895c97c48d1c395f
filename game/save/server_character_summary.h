#pragma once
// A character as the account service lists it: its id, name, creation time
// and sheet. The save layer turns it into a CharacterSave; the account client
// reads it from the service's replies (net/account/account_records.cpp).
#include <boost/json/object.hpp>
#include <string>

#include "core/codec/wire_time.h"

namespace vorthune {

struct ServerCharacterSummary {
  std::string id;
  std::string name = "Adventurer";
  codec::WireTime createdAt;
  boost::json::object sheet;
  // "id" must be text; a missing or unparsable "createdAt" is `now`. A member
  // of the wrong JSON type throws the account client's AccountReplyTypeError.
  static ServerCharacterSummary fromJson(const boost::json::object& o, codec::WireTime now);
};

}  // namespace vorthune
