#pragma once
// The full page shown right after a character is made: three home lands as
// cards (town, a line about it, a picture of the town, three of its creatures
// and a map), of which the player picks the one the adventure starts in.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "sim/lands.h"

namespace vorthune {

class MinimapSnapshot;

struct ResidencyAreaTiles {
  int64_t column, row, width, height;
};

struct ResidencyCard {
  const Land* land;
  const char* town;
  const char* blurb;
  std::string mapAsset;
  ResidencyAreaTiles areaTiles;
  std::array<int64_t, 3> monsters;
  std::string landId() const { return std::string(land->id); }
  int64_t floorId() const { return Lands::floorIdFor(*land); }
  std::string areaAsset() const { return "assets/images/residency/" + landId() + "_area.png"; }
};

// In display order; the first is selected when the page opens.
const std::vector<ResidencyCard>& residencyCards();

class ResidencyPickerPage : public engine::ui::StatefulView {
 public:
  static constexpr double kWideFrom = 900;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The map dialog's square side for a screen: shorter side - 120, in 240..720.
double residencyMapSide(double width, double height);

class ResidencyMapDialog : public engine::ui::StatefulView {
 public:
  explicit ResidencyMapDialog(const ResidencyCard* c) : card(c) {}
  const ResidencyCard* card;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// Pushes the picker; completes with the chosen land id ("niflheim", "kemet", "mainland").
engine::Future<std::optional<std::string>> showResidencyPicker(engine::ui::BuildContext& context);

}  // namespace vorthune
