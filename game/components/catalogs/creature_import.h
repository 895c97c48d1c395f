#pragma once
// The client's creature catalogue ("assets/import/creatures.json"): names,
// sprite layout and animation, loot and the presented numbers (monsters that
// are not idle are scaled up). The simulation's tables are filled from the
// same document (imports/creature_catalog_load.h); each record is read by the
// creature reader of imports/creature_balance.h under its client rule. Images come through `CreatureImageLoader`, so
// the catalogue loads headless; without a loader creatures have no animation.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/creature_balance.h"
#include "imports/creature_catalog_load.h"
#include "imports/monster_services.h"

namespace vorthune {

// A loaded sprite animation; the client's engine type derives from it.
class CreatureAnimation {
 public:
  virtual ~CreatureAnimation() = default;
};
using CreatureAnimationPtr = std::shared_ptr<const CreatureAnimation>;

class CreatureImageLoader {
 public:
  virtual ~CreatureImageLoader() = default;
  // A foot-anchored strip cut from "tileset/dungeon_tileset.png".
  virtual Async<CreatureAnimationPtr> tilesetAnchoredStrip(int64_t footCol, int64_t footRow, int64_t colStride,
                                                           int64_t rowStride, int64_t frames, int64_t tileCols,
                                                           int64_t tileRows) = 0;
  // `frames` 16-pixel cells of the tile set, 0.12 s a frame.
  virtual Async<CreatureAnimationPtr> tilesetStrip(int64_t bodyRow, int64_t extraRowsAbove, int64_t frames,
                                                   int64_t startCol, double frameHeight, double frameWidth) = 0;
  // An image under "assets/images/" cut into frames.
  virtual Async<CreatureAnimationPtr> fromPng(const std::string& path, double frameWidth, double frameHeight) = 0;
};

// The client's creature: the catalogue row as the one creature reader gives
// it under the client rule (`row`), the loaded animation, and the numbers the
// client presents, which scale up monsters that are not idle.
struct CreatureData {
  CreatureBalanceEntry row;
  CreatureAnimationPtr animation;
  int64_t hp = 50, damage = 10, armor = 0;
  double speed = 40;
  int64_t experience = 0;
  bool isMonster = true;

  // Derives the presented numbers from a row read by the client rule.
  static CreatureData of(CreatureBalanceEntry row);
  std::string name() const;
  // Loads the animation into the record; an image that fails leaves none.
  static Async<CreatureData> load(CreatureData record);
};

class CreatureImport {
 public:
  static constexpr const char* path = CreatureCatalogLoad::path;
  static constexpr const char* monsterSpellsPath = CreatureCatalogLoad::monsterSpellsPath;
  static Async<void> load();  // failures reach every waiter
  static bool isLoaded() { return _guard().loaded(); }
  static const CreatureData* byId(int64_t id);
  static const CreatureData* creatureForClassName(std::string_view name);
  static const std::map<int64_t, CreatureData>& creatures() { return _creatures(); }
  static void setImageLoader(std::shared_ptr<CreatureImageLoader> loader);
  static CreatureImageLoader* imageLoader();
  // Builds one record from its document row (no animation yet).
  static CreatureData recordFromJson(const boost::json::object& row);
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
  static std::map<int64_t, CreatureData>& _creatures();
  static std::map<std::string, int64_t, std::less<>>& _byClassName();
};

class PlayerSpriteCatalog {
 public:
  // Adds the two "player" strips (ids 45 and 46), which are not monsters.
  static Async<void> registerAnimations(std::map<int64_t, CreatureData>& creatures);
};

}  // namespace vorthune
