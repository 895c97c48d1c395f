#pragma once
// The port members of solo_world_panels.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/world/doll_tutorial_guide.h"
#include "components/game/world/solo_world_panels.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SoloWorldPanelPorts, (),
                      (showInfoPopup, travelBegan, travelEnded, offerAltarAnswered, summonAltarAnswered,
                       teleportStoneUnlocked, voyageSailed, voyageRejected, openChart, openCaptain, bindVoyage,
                       unbindVoyage, bridgeUi, bridgeUiOverrides, bossChests, chatSystemLine, speechBubbles,
                       arenaCountdownRunning, arenaCountdownEnded, bindArenaStart, combatDisplayCleared,
                       partySocialReset, loadQuestMarkers, nightReignLightCap, openGivingChest, marketAnswered,
                       shopSaleAnswered, showBanner, dungeonRewardGranted))
BOOST_DESCRIBE_STRUCT(DollTutorialStepPort, (), (finishedFor, sync))

}  // namespace vorthune
