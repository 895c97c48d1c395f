/*
 * Decides whether a newer build is out by comparing two integers: the number after the last plus
 * sign of the packaged version text and the build_number fetched from a web origin. The check
 * takes both sources as functions and asks for the released build only once the running one proves
 * positive. A failed read becomes 0 or an empty optional, which the check turns into a status. The
 * clock override is the only state kept between calls.
 */
#include "web_update/update_check.h"

#include <boost/json.hpp>
#include <chrono>
#include <iostream>
#include <limits>

#include "platform/runtime/asset_bundle.h"
#include "utils/app_version.h"
#include "core/codec/wire_text.h"

namespace vorthune {
namespace {

std::function<int64_t()>& clockSlot() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

std::optional<int64_t> parseIntText(std::string_view text) {
  text = codec::trimWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The prefix needs something after it to count: a bare 0x stays decimal and fails at the x. The
  // sign is already gone here, so -0x1F gives -31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the smallest value fits too.
  int64_t value = 0;
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Tests the step before taking it, since signed overflow is undefined. The division rounds
    // towards zero: with -922337203685477580 so far, the digit 8 gives that same limit and passes,
    // landing on the smallest value, while 9 gives a limit ending in 579 and is refused.
    if (value < (lowest + d) / base) return std::nullopt;
    value = value * base - d;
  }
  if (negative) return value;
  // The smallest value has no positive counterpart, so 9223372036854775808 without a minus does
  // not fit.
  if (value == lowest) return std::nullopt;
  return -value;
}

engine::Future<std::string> loadBuildVersion() {
  const std::string key = kBuildManifestAsset;
  auto read = engine::AssetBundle::root().loadString(key);
  std::string manifest = co_await read;
  std::string version = buildManifestVersion(manifest);
  // Unknown holds no plus sign, so a manifest without a version ends as build 0.
  co_return version.empty() ? std::string("Unknown") : version;
}

int64_t buildNumberOf(std::string_view version) {
  size_t plus = version.rfind('+');
  if (plus == std::string_view::npos) return 0;
  return parseIntText(version.substr(plus + 1)).value_or(0);
}

engine::Future<int64_t> runningClientBuild() {
  try {
    auto load = loadBuildVersion();
    std::string version = co_await load;
    co_return buildNumberOf(version);
  } catch (...) {
    co_return 0;
  }
}

std::optional<int64_t> deployedBuildNumber(const boost::json::value& json) {
  const auto* o = json.if_object();
  if (!o) return std::nullopt;
  const auto* v = o->if_contains("build_number");
  if (!v) return std::nullopt;
  std::optional<int64_t> n;
  if (v->is_int64()) n = v->as_int64();
  else if (v->is_uint64()) n = std::numeric_limits<int64_t>::max();  // beyond any build; clamped
  else if (v->is_string()) n = parseIntText(std::string_view(v->as_string()));
  // A JSON number written with a fraction, such as 42.0, matches no branch and counts as none, as
  // do zero and negative numbers.
  if (n && *n > 0) return n;
  return std::nullopt;
}

// The changing t value keeps a cache keyed by address from answering with an older manifest.
WebAddress releaseManifestAddress(const WebAddress& origin, int64_t nowMs) {
  return origin.withPath("/version.json").withQuery({{"t", std::to_string(nowMs)}});
}

int64_t webUpdateNowMs() {
  if (clockSlot()) return clockSlot()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
// An empty function brings the system clock back.
void setWebUpdateClock(std::function<int64_t()> clock) { clockSlot() = std::move(clock); }

engine::Future<std::optional<int64_t>> fetchDeployedBuildFromOrigin(std::shared_ptr<HttpClient> client,
                                                                    std::optional<WebAddress> origin) {
  bool own = false;
  if (!client) {
    client = createHttpClient();
    own = true;
  }
  WebAddress base = origin ? *origin : productionGameOrigin();
  std::optional<int64_t> result;
  try {
    const HttpHeaders headers{{"Cache-Control", "no-cache"}};
    const WebAddress address = releaseManifestAddress(base, webUpdateNowMs());
    auto request = httpGet(*client, address, headers, kManifestTimeout);
    HttpResponse r = co_await request;
    if (r.status == 200) {
      boost::system::error_code ec;
      boost::json::value json = boost::json::parse(r.body, ec);
      if (!ec) result = deployedBuildNumber(json);
    }
  } catch (const std::exception& e) {
    std::cerr << "Update check: " << e.what() << "\n";
  } catch (...) {
  }
  // Reached after a failed request too, because both handlers above swallow the exception.
  if (own) client->close();
  co_return result;
}

engine::Future<std::optional<int64_t>> fetchLatestReleasedBuild() {
  auto origin = defaultClusterPublicOrigin();
  return fetchDeployedBuildFromOrigin(nullptr, origin ? *origin : productionGameOrigin());
}

engine::Future<UpdateCheckResult> checkForClientUpdate(
    std::function<engine::Future<std::optional<int64_t>>()> fetchLatest,
    std::function<engine::Future<int64_t>()> runningBuild) {
  auto runningFuture = runningBuild();
  int64_t running = co_await runningFuture;
  if (running <= 0) co_return UpdateCheckResult{UpdateCheckStatus::checksDisabled, std::nullopt};
  auto latestFuture = fetchLatest();
  std::optional<int64_t> latest = co_await latestFuture;
  if (!latest) co_return UpdateCheckResult{UpdateCheckStatus::checkFailed, std::nullopt};
  // Equal or newer counts as current: running 120 is up to date against 118, but 121 is an update.
  if (running >= *latest) co_return UpdateCheckResult{UpdateCheckStatus::upToDate, std::nullopt};
  co_return UpdateCheckResult{UpdateCheckStatus::updateAvailable, latest};
}

}  // namespace vorthune
