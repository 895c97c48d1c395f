#pragma once
// Every output of the generator: its bundle path below "assets/images/" and
// how to draw it. Paths come from the game's code tables, the fixed tables
// beside this file, and the catalogues under assets/import/.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pixmap.h"

namespace assetgen {

struct Job {
  std::string path;
  std::function<Pixmap()> paint;  // images
  std::string text;               // JSON tables (when `paint` is empty)
};

class Plan {
 public:
  explicit Plan(std::function<bool(const std::string&)> skip = {}) : _skip(std::move(skip)) {}
  // The first job for a path wins: the fixed tables come before the
  // catalogue and manifest fallbacks.
  void image(std::string path, std::function<Pixmap()> paint);
  void text(std::string path, std::string body);
  const std::vector<Job>& jobs() const { return _jobs; }

 private:
  std::vector<Job> _jobs;
  std::map<std::string, size_t> _index;
  std::function<bool(const std::string&)> _skip;
};

// `importDir` is the source folder assets/import (catalogues and the image
// manifest); paths for which `handMade` is true are left out.
Plan buildPlan(const std::string& importDir, const std::function<bool(const std::string&)>& handMade = {});

// The home-land pictures, drawn from the maps beside `importDir` (residency.cpp).
void addResidencyAreas(Plan& plan, const std::string& importDir);

// Encoded bytes of a job (PNG, WebP by extension, or the text).
std::vector<uint8_t> render(const Job& job);

}  // namespace assetgen
