#pragma once
// Whether a newer build of the game has been released: the running build
// number from the build manifest against "build_number" of the release
// manifest "version.json" on the game's web origin.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/future.h"
#include "web_update/http_client.h"
#include "net/public_origin.h"
#include "net/web_address.h"

namespace vorthune {

enum class UpdateCheckStatus { upToDate, updateAvailable, checkFailed, checksDisabled, storeManaged };

struct UpdateCheckResult {
  UpdateCheckStatus status = UpdateCheckStatus::checkFailed;
  std::optional<int64_t> latestBuild;  // only with updateAvailable
  bool operator==(const UpdateCheckResult&) const = default;
};

// Integer text as the game reads it: optional sign, hexadecimal after 0x,
// else decimal, surrounding white space allowed; none when it does not parse
// or does not fit.
std::optional<int64_t> parseIntText(std::string_view text);

// The asset holding the build manifest.
inline constexpr const char* kBuildManifestAsset = "assets/build_manifest.txt";

// The version of the build manifest, "Unknown" when it has none; a missing
// asset fails.
engine::Future<std::string> loadBuildVersion();
// The build number after the last "+", 0 when there is none.
int64_t buildNumberOf(std::string_view version);
// 0 on any error.
engine::Future<int64_t> runningClientBuild();

// The build number of a decoded release manifest, or none.
std::optional<int64_t> deployedBuildNumber(const boost::json::value& json);

// The manifest address for an origin at a time (milliseconds since the epoch).
WebAddress releaseManifestAddress(const WebAddress& origin, int64_t nowMs);
inline constexpr engine::Duration kManifestTimeout = engine::milliseconds(8000);

// The latest released build, or none on any failure. A given client is
// never closed; one made here is closed on every path.
engine::Future<std::optional<int64_t>> fetchDeployedBuildFromOrigin(std::shared_ptr<HttpClient> client = nullptr,
                                                                    std::optional<WebAddress> origin = {});
engine::Future<std::optional<int64_t>> fetchLatestReleasedBuild();

engine::Future<UpdateCheckResult> checkForClientUpdate(
    std::function<engine::Future<std::optional<int64_t>>()> fetchLatest,
    std::function<engine::Future<int64_t>()> runningBuild);

// The wall clock the manifest request stamps (tests pin it).
int64_t webUpdateNowMs();
void setWebUpdateClock(std::function<int64_t()> clock);

}  // namespace vorthune
