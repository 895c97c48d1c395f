#pragma once
// The cross-check of the catalogue files before a world starts: every floor,
// dungeon class, creature and item one row names must be a row of its own
// catalogue. A loader alone skips what it cannot use, so a typo in one file
// would quietly leave a stair, a spawn or a reward dead; here it stops the
// start with the row and the name it lacks.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "imports/asset_source.h"
#include "imports/async.h"

namespace vorthune {

struct ContentBundleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ContentBundleCheck {
 public:
  // The catalogue files read, by their bundle paths.
  static std::vector<std::string> paths();
  // Each problem of the given file texts (by path; the zone files the floors
  // name are looked up there too), in file order. Throws on a file that is
  // not JSON of the expected shape.
  static std::vector<std::string> problems(const std::map<std::string, std::string>& files);
  // Reads the files and fails with ContentBundleError naming every problem.
  static Async<void> verify(AssetSource& src);
};

}  // namespace vorthune
