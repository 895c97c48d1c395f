// Benches draw creatures from their real sheets, as the program does: it
// installs the creature image loader at start, and without it every actor
// would be a cheap placeholder box.
#pragma once

#include <memory>

#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_sheet_loader.h"

namespace vorthune::bench_support {

// Installs the loader while it lives (reading the catalogue again if it was
// read without one), unless one is already installed.
class RealCreatureSheets {
 public:
  RealCreatureSheets() {
    if (CreatureImport::imageLoader()) return;
    CreatureImport::setImageLoader(std::make_shared<CreatureSheetLoader>());
    CreatureImport::reset();  // a catalogue read without the loader has no looks
    _own = true;
  }
  ~RealCreatureSheets() {
    if (_own) CreatureImport::setImageLoader(nullptr);
  }
  RealCreatureSheets(const RealCreatureSheets&) = delete;
  RealCreatureSheets& operator=(const RealCreatureSheets&) = delete;

 private:
  bool _own = false;
};

}  // namespace vorthune::bench_support
