#pragma once
// The port members of store_update.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "web_update/store_update.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(StoreUpdateServices, (), (openListing, playImmediateUpdate, reloadPage, localeCountry, client))

}  // namespace vorthune
