#include "shell_test_support.h"

#include <filesystem>

namespace shelltest {

FreshSettings::FreshSettings() {
  folder = (std::filesystem::temp_directory_path() / ("vorthune-shell-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  prefs = std::make_unique<engine::Preferences>(std::filesystem::path(folder) / "prefs.json");
  auto* p = prefs.get();
  vorthune::resetGameUiSettings([p] { return engine::Future<engine::Preferences*>::value(p); });
}

FreshSettings::~FreshSettings() { std::filesystem::remove_all(folder); }

}  // namespace shelltest
