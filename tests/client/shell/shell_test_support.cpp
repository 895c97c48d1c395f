#include "shell_test_support.h"

#include <filesystem>
#include <stdexcept>

namespace shelltest {

FreshSettings::FreshSettings() {
  // The store writes at once (its first load migrates a value) and answers on
  // the loop that is current: without a test's loop that is the real one,
  // which no test runs, and every later write of this store would wait on it.
  if (!dynamic_cast<engine::VirtualExecutor*>(engine::Executor::currentOrNull()))
    throw std::logic_error("FreshSettings needs a test executor: create the Tester first");
  folder = (std::filesystem::temp_directory_path() / ("vorthune-shell-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  prefs = std::make_shared<engine::Preferences>(std::filesystem::path(folder) / "prefs.json");
  vorthune::resetGameUiSettings(std::weak_ptr<engine::Preferences>(prefs));
}

FreshSettings::~FreshSettings() {
  prefs.reset();  // its last write goes out first, or it would bring the folder back
  std::filesystem::remove_all(folder);
}

}  // namespace shelltest
