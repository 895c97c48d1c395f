#include "utils/app_version.h"

namespace vorthune {
namespace {
std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}
}  // namespace

std::string buildManifestVersion(std::string_view manifest) {
  constexpr std::string_view kPrefix = "version:";
  size_t start = 0;
  while (start <= manifest.size()) {
    size_t end = manifest.find('\n', start);
    std::string_view line =
        trim(manifest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (line.substr(0, kPrefix.size()) == kPrefix) return std::string(trim(line.substr(kPrefix.size())));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return "";
}

}  // namespace vorthune
