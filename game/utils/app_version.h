#pragma once
#include <string>
#include <string_view>

namespace vorthune {

// The value of the first line of the build manifest that starts with
// "version:" (after trimming), trimmed; "" when there is none.
std::string buildManifestVersion(std::string_view manifest);

}  // namespace vorthune
