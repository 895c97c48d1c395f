/*
 * Scans the manifest line by line and returns the value of the first line that carries the version
 * prefix.
 */
#include "utils/app_version.h"

#include "core/codec/wire_text.h"

namespace vorthune {
std::string buildManifestVersion(std::string_view manifest) {
  constexpr std::string_view kPrefix = "version:";
  size_t start = 0;
  // The bound includes size(), where substr is still valid and gives an empty line, so an empty
  // manifest leaves through the break.
  while (start <= manifest.size()) {
    size_t end = manifest.find('\n', start);
    std::string_view line =
        codec::trimWhiteSpace(manifest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (line.substr(0, kPrefix.size()) == kPrefix) return std::string(codec::trimWhiteSpace(line.substr(kPrefix.size())));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return "";
}

}  // namespace vorthune
