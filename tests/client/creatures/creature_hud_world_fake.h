#pragma once
// The world a HUD test's plates and glyphs read: a view (none: all draw),
// the quest offers and forge keepers it sets, and how often it was asked.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/creatures/creature_hud.h"

namespace vorthune {

struct CreatureHudWorldFake : CreatureHudWorld {
  std::optional<engine::gfx::Rect> view;
  std::set<std::string> offers;
  bool forgePending = false;
  std::set<std::string> forgeKeepers;
  std::vector<PlatedFigure*> figures;
  mutable int64_t offersAsked = 0;

  std::optional<engine::gfx::Rect> viewRect() const override { return view; }
  std::set<std::string> questOfferNpcIds() const override {
    ++offersAsked;
    return offers;
  }
  bool forgeQuestPending() const override { return forgePending; }
  std::set<std::string> forgeNpcIds() const override { return forgeKeepers; }
  void otherFigures(std::vector<PlatedFigure*>& out) const override {
    out.insert(out.end(), figures.begin(), figures.end());
  }
};

}  // namespace vorthune
