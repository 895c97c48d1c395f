#pragma once
// The port members of shop_states.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/shop/shop_states.h"

namespace vorthune {

// Their ports only: the managers are no aggregates, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(ShopOverlayStateManager, (), (world, shopResultListener, saleListener))
BOOST_DESCRIBE_STRUCT(SalvageOverlayStateManager, (), (world))
BOOST_DESCRIBE_STRUCT(OccultistOverlayStateManager, (), (world))

}  // namespace vorthune
