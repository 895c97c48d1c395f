#pragma once
// A golden file of text lines among the test fixtures. With
// VORTHUNE_UPDATE_GOLDEN set a test records its lines anew instead of
// comparing them (only when its output is meant to change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vorthune::test {

// The recorded lines; none when `lines` were just recorded or the file is
// missing (the test has then failed).
inline std::optional<std::vector<std::string>> goldenLines(const std::filesystem::path& path,
                                                           const std::vector<std::string>& lines) {
  if (std::getenv("VORTHUNE_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << '\n';
    EXPECT_TRUE(out.good()) << "could not write " << path;
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing golden " << path;
    return std::nullopt;
  }
  std::vector<std::string> golden;
  for (std::string l; std::getline(in, l);) golden.push_back(std::move(l));
  return golden;
}

}  // namespace vorthune::test
