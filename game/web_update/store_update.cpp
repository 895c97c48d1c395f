/*
 * Carries out a client update for the given platform and reports how it ended as a status. The web
 * reloads its page; Android tries the immediate Play update, then the market address, then the web
 * listing; iOS looks up its listing by country and opens it; other platforms open the web game.
 * These steps go through the services object handed in, and the Apple lookup reads an address out
 * of the JSON answer.
 */
#include "web_update/store_update.h"

#include <boost/json.hpp>
#include <cctype>
#include <cmath>
#include <vector>

#include "web_update/external_url.h"
#include "web_update/update_check.h"

namespace vorthune {
namespace {

constexpr engine::Duration kLookupTimeout = engine::milliseconds(8000);
constexpr engine::Duration kPlayTimeout = engine::milliseconds(15000);

// The Play outcome, or unavailable when the service does not answer in time.
engine::Future<PlayImmediateOutcome> playOutcome(StoreUpdateServices& s) {
  // The answer and the timer race for this completer. Whichever comes second finds it completed
  // and leaves it alone, so it is never completed twice.
  engine::Completer<PlayImmediateOutcome> c;
  auto start = s.playImmediateUpdate();
  auto timer = engine::Executor::current().addTimer(kPlayTimeout, [c] {
    if (!c.isCompleted()) c.complete(PlayImmediateOutcome::unavailable);
  });
  start.onComplete([start, c, timer]() mutable {
    timer.cancel();
    if (c.isCompleted()) return;
    // The error is asked for before the value, so a failed start turns into unavailable and the
    // caller can still go on to the store listing.
    c.complete(start.hasError() ? PlayImmediateOutcome::unavailable : start.get());
  });
  return c.future();
}

engine::Future<StoreUpdateStatus> openOrFail(StoreUpdateServices& s, const WebAddress& a) {
  auto open = s.openListing(a);
  bool ok = co_await open;
  co_return ok ? StoreUpdateStatus::openedListing : StoreUpdateStatus::couldNotOpen;
}

}  // namespace

engine::Future<bool> StoreUpdateServices::openListing(const WebAddress& address) {
  return UrlLauncherStoreListing::open(address);
}

engine::Future<PlayImmediateOutcome> StoreUpdateServices::playImmediateUpdate() {
  return PlayCoreImmediateUpdate::start();
}

StoreUpdateServices& storeUpdateServices() {
  static StoreUpdateServices s;
  return s;
}

std::string StoreIdentity::applicationId() { return "com.vorthune.game"; }
std::string StoreIdentity::appStoreHost() { return "apps.apple.com"; }
std::string StoreIdentity::lookupHost() { return "itunes.apple.com"; }

const WebAddress& StoreIdentity::webGame() {
  static const WebAddress a = productionGameOrigin().withPath("/");
  return a;
}
const WebAddress& StoreIdentity::playStoreMarket() {
  static const WebAddress a = [] {
    WebAddress m;
    m.scheme = "market";
    m.host = "details";
    m.query = {{"id", applicationId()}};
    return m;
  }();
  return a;
}
const WebAddress& StoreIdentity::playStoreListing() {
  static const WebAddress a =
      WebAddress::origin("https://play.google.com")->withPath("/store/apps/details").withQuery({{"id", applicationId()}});
  return a;
}
// Without a country the query holds the bundle id alone.
WebAddress StoreIdentity::iosLookup(std::optional<std::string> country) {
  std::vector<std::pair<std::string, std::string>> q{{"bundleId", applicationId()}};
  if (country) q.emplace_back("country", *country);
  return WebAddress::origin("https://" + lookupHost())->withPath("/lookup").withQuery(std::move(q));
}

engine::Future<bool> UrlLauncherStoreListing::open(const WebAddress& address) { return launchExternalUrl(address); }

// The future is already complete when returned, and its outcome sends the Android branch on to the
// listings.
engine::Future<PlayImmediateOutcome> PlayCoreImmediateUpdate::start() {
  return engine::Future<PlayImmediateOutcome>::value(PlayImmediateOutcome::unavailable);
}

engine::Future<StoreUpdateStatus> requestClientUpdate(StoreUpdatePlatform platform) {
  return requestClientUpdateThrough(platform, storeUpdateServices());
}

engine::Future<StoreUpdateStatus> requestClientUpdateThrough(StoreUpdatePlatform platform, StoreUpdateServices& s) {
  switch (platform) {
    case StoreUpdatePlatform::web:
      s.reloadPage();
      co_return StoreUpdateStatus::reloading;
    case StoreUpdatePlatform::android: {
      auto outcome = playOutcome(s);
      PlayImmediateOutcome o = co_await outcome;
      if (o == PlayImmediateOutcome::started) co_return StoreUpdateStatus::handedToPlay;
      // A denial ends the update here; any outcome other than started or denied goes on to the
      // listings below.
      if (o == PlayImmediateOutcome::denied) co_return StoreUpdateStatus::declined;
      auto market = s.openListing(StoreIdentity::playStoreMarket());
      const bool opened = co_await market;
      if (opened) co_return StoreUpdateStatus::openedListing;
      // Reached when the launcher could not open the market address; the https listing is the last
      // attempt, and its result decides the status.
      auto web = openOrFail(s, StoreIdentity::playStoreListing());
      co_return co_await web;
    }
    case StoreUpdatePlatform::ios: {
      auto lookup = lookupAppleStoreListing(canonicalCountry(s.localeCountry()), s.client());
      auto listing = co_await lookup;
      if (!listing) co_return StoreUpdateStatus::listingUnavailable;
      auto open = openOrFail(s, *listing);
      co_return co_await open;
    }
    case StoreUpdatePlatform::other:
      break;
  }
  // Only the last case gets here, as the other branches return on their own.
  auto open = openOrFail(s, StoreIdentity::webGame());
  co_return co_await open;
}

// Trims the code, then accepts exactly two letters and lowers them: " US " becomes "us", while
// "USA" and "U1" give none.
std::optional<std::string> appStoreCountry(std::string_view code) {
  size_t b = code.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return std::nullopt;
  code = code.substr(b, code.find_last_not_of(" \t\r\n\f\v") - b + 1);
  if (code.size() != 2) return std::nullopt;
  std::string out;
  for (char c : code) {
    // The cast matters for bytes above 127: a plain char may be negative there, which tolower does
    // not accept.
    char l = char(std::tolower(static_cast<unsigned char>(c)));
    if (l < 'a' || l > 'z') return std::nullopt;
    out.push_back(l);
  }
  return out;
}

// Compares exact upper-case codes: "ZR" becomes "CD", but "zr" and unlisted codes come back
// unchanged. It therefore has to run before appStoreCountry, which lowers the letters.
std::string canonicalCountry(std::string_view code) {
  static const std::pair<const char*, const char*> withdrawn[] = {
      {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  for (auto [from, to] : withdrawn)
    if (code == from) return to;
  return std::string(code);
}

// Reads the first result only. Its own address is preferred; when that is absent or not accepted,
// one is built from the numeric id, and none is returned when neither can be used.
std::optional<WebAddress> appleStoreListingFromLookup(const boost::json::value& json) {
  const auto* o = json.if_object();
  if (!o) return std::nullopt;
  const auto* results = o->if_contains("results");
  if (!results || !results->is_array() || results->as_array().empty()) return std::nullopt;
  const auto* first = results->as_array().front().if_object();
  if (!first) return std::nullopt;
  if (const auto* url = first->if_contains("trackViewUrl"); url && url->is_string()) {
    auto a = WebAddress::parse(std::string_view(url->as_string()));
    // The address comes from the answer, so it must be https on one of the two known hosts;
    // otherwise the id below is tried.
    if (a && a->scheme == "https" && (a->host == StoreIdentity::appStoreHost() || a->host == StoreIdentity::lookupHost()))
      return a;
  }
  if (const auto* id = first->if_contains("trackId")) {
    int64_t n = 0;
    if (id->is_int64()) n = id->as_int64();
    else if (id->is_uint64()) return std::nullopt;  // beyond any store id
    else if (id->is_double()) {
      double d = id->as_double();
      // A double passes only as a positive whole number up to 9.0e15, which is below 2^53, so the
      // conversion is exact; 12.5 gives none.
      if (!std::isfinite(d) || d != std::floor(d) || d <= 0 || d > 9.0e15) return std::nullopt;
      n = int64_t(d);
    }
    if (n > 0) return WebAddress::origin("https://" + StoreIdentity::appStoreHost())->withPath("/app/id" + std::to_string(n));
  }
  return std::nullopt;
}

engine::Future<std::optional<WebAddress>> lookupAppleStoreListing(std::optional<std::string> countryCode,
                                                                  std::shared_ptr<HttpClient> client) {
  if (!countryCode) {
    // Only a missing code is replaced by the locale's; an empty string stays as it is and leads to
    // the query without a country.
    countryCode = canonicalCountry(storeUpdateServices().localeCountry());
  }
  std::vector<std::optional<std::string>> candidates;
  if (auto c = appStoreCountry(*countryCode)) candidates.push_back(*c);
  // The query without a country comes last: "US" makes up to two requests, an unusable code just
  // one.
  candidates.push_back(std::nullopt);
  bool own = false;
  if (!client) {
    client = createHttpClient();
    // Remembers that the client was created here, since one passed in belongs to the caller and
    // must stay open.
    own = true;
  }
  std::optional<WebAddress> found;
  const HttpHeaders noHeaders;
  for (auto& candidate : candidates) {
    // The try sits inside the loop, so a time-out or network error costs only this candidate, and
    // the close after the loop is still reached. A bad status, unreadable JSON or an answer
    // without a listing likewise moves on to the next one.
    try {
      const WebAddress address = StoreIdentity::iosLookup(candidate);
      auto request = httpGet(*client, address, noHeaders, kLookupTimeout);
      HttpResponse r = co_await request;
      if (r.status != 200) continue;
      boost::system::error_code ec;
      auto json = boost::json::parse(r.body, ec);
      if (ec) continue;
      found = appleStoreListingFromLookup(json);
      if (found) break;
    } catch (...) {
    }
  }
  if (own) client->close();
  co_return found;
}

}  // namespace vorthune
