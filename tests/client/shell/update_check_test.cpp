/*
 * Checks how a deployed build number is fetched, parsed and compared with the running one, and how
 * the store or game page is then opened. The fetch tests run the program's own HTTP client against
 * a fake origin, while a virtual executor supplies the loop and the clock. The other tests replace
 * the fetch or the store services with closures and a scripted subclass. A future here moves only
 * while its executor is run, so a test pumps before it reads a result.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "fake_web_origin.h"
#include "platform/embed/method_channel.h"
#include "platform/runtime/executor.h"
#include "web_update/store_update.h"
#include "web_update/update_check.h"

using namespace vorthune;
using shelltest::FakeWebOrigin;

namespace {

engine::Future<int64_t> running(int64_t build) { return engine::Future<int64_t>::value(build); }

// One full check against the fake origin, as the check dialog runs it.
UpdateCheckResult checkAgainst(engine::VirtualExecutor& ex, FakeWebOrigin& web, int64_t runningBuild,
                               std::optional<std::string> trusted = std::nullopt) {
  // Only a missing argument selects the fake origin's certificate file. An empty string is a
  // value, so it goes through as given, which is how a test runs without the test CA.
  const std::string ca = trusted.value_or(web.caFile());
  auto client = createHttpClient(HttpClientOptions{ca});
  auto origin = WebAddress::origin(web.origin());
  auto f = checkForClientUpdate([client, origin] { return fetchDeployedBuildFromOrigin(client, origin); },
                                [runningBuild] { return running(runningBuild); });
  EXPECT_TRUE(shelltest::pumpUntilReady(ex, f));
  client->close();
  // get() is called only on a finished future. After a timeout the failure is already recorded
  // above, and the default result lets the caller go on.
  return f.isReady() ? f.get() : UpdateCheckResult{};
}

}  // namespace

TEST(UpdateCheck, ReleaseManifestAnswersAgainstTheRunningBuild) {
  engine::VirtualExecutor ex;
  FakeWebOrigin web;
  struct Case {
    int status;
    std::string body;
    int64_t running;
    UpdateCheckResult expected;
  };
  // Numbers and integer text are both accepted, with blanks around the text, but 156.0 is refused
  // although it equals the running build. Only updateAvailable carries a build number. Any status
  // other than 200 in this table fails, even with a good body.
  const Case cases[] = {
      {200, R"({"build_number":157})", 156, {UpdateCheckStatus::updateAvailable, 157}},
      {200, R"({"build_number":"156"})", 156, {UpdateCheckStatus::upToDate, std::nullopt}},
      {200, R"({"build_number":" 200 ","notes":"x"})", 156, {UpdateCheckStatus::updateAvailable, 200}},
      {200, R"({"build_number":150})", 200, {UpdateCheckStatus::upToDate, std::nullopt}},  // never a downgrade
      {200, R"({"build_number":0})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"({"build_number":-3})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"({"build_number":156.0})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"({"build":157})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"([157])", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"({"build_number":"15x"})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {200, R"(not json)", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {404, R"({"build_number":157})", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
      {304, "", 156, {UpdateCheckStatus::checkFailed, std::nullopt}},
  };
  // One origin serves all the cases; each answer replaces the one before.
  for (const auto& c : cases) {
    web.answer(c.status, c.body);
    EXPECT_EQ(checkAgainst(ex, web, c.running), c.expected) << c.status << " " << c.body;
  }
}

TEST(UpdateCheck, EachRequestCarriesAFreshStampAndNoCache) {
  engine::VirtualExecutor ex;
  FakeWebOrigin web;
  web.answer(200, R"({"build_number":157})");
  int64_t now = 1'700'000'000'000;
  // The clock hands out its value before stepping, so the first request is stamped ...000 and the
  // second ...001. The exact stamps below also show that it is read once per request.
  setWebUpdateClock([&now] { return now++; });
  checkAgainst(ex, web, 156);
  checkAgainst(ex, web, 156);
  // The clock is set for the whole process and refers to a local variable. It is cleared before
  // the first ASSERT, which could leave the test early.
  setWebUpdateClock(nullptr);
  auto seen = web.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/version.json?t=1700000000000");
  EXPECT_EQ(seen[1].target, "/version.json?t=1700000000001");
  EXPECT_EQ(seen[0].cacheControl, "no-cache");
}

TEST(UpdateCheck, DevelopmentBuildsNeverAsk) {
  engine::VirtualExecutor ex;
  int fetches = 0;
  auto latest = [&fetches] {
    ++fetches;
    return engine::Future<std::optional<int64_t>>::value(std::optional<int64_t>(157));
  };
  // A version without digits after its "+" has no usable build number. The check then ends before
  // it calls the fetch, which the counter proves below.
  for (std::string version : {"1.8.18", "1.8.18+dev", "1.8.18+", "Unknown"}) {
    auto f = checkForClientUpdate(latest, [version] { return running(buildNumberOf(version)); });
    ex.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get().status, UpdateCheckStatus::checksDisabled) << version;
  }
  EXPECT_EQ(fetches, 0);
  EXPECT_EQ(buildNumberOf("1.8.18+156"), 156);
  EXPECT_EQ(buildNumberOf("1.0+2+0x10"), 16);  // the last "+" counts; hexadecimal after 0x
}

TEST(UpdateCheck, AnUntrustedCertificateOrAHungServerFails) {
  engine::VirtualExecutor ex;
  FakeWebOrigin web;
  web.answer(200, R"({"build_number":157})");
  // Without the test CA the certificate is not trusted: no answer is read.
  EXPECT_EQ(checkAgainst(ex, web, 156, std::string()).status, UpdateCheckStatus::checkFailed);

  web.stall(true);
  auto client = createHttpClient(HttpClientOptions{web.caFile()});
  auto start = ex.now();
  auto f = fetchDeployedBuildFromOrigin(client, WebAddress::origin(web.origin()));
  // Until the request is in (the virtual clock no faster than real time, and
  // well short of the limit).
  while (web.seen().size() < 2 && ex.now() - start < engine::milliseconds(6000)) {
    // Both clocks step 2 ms a turn, which gives the connection real time to arrive without using
    // up the virtual limit.
    ex.advanceMs(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Brings the virtual clock to 7900 ms after the start, however long the loop took: after 40 ms
  // in the loop this advances 7860. The loop ends near 6000 ms at the latest, so the step stays
  // positive.
  ex.advance(engine::milliseconds(7900) - (ex.now() - start));
  EXPECT_FALSE(f.isReady());
  ex.advanceMs(200);  // the 8 s limit
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  // Running out of time gives an empty value, not an error, so get() does not throw.
  EXPECT_EQ(f.get(), std::nullopt);
  web.stall(false);
  client->close();
}

TEST(UpdateCheck, PlainHttpIsNeverSent) {
  engine::VirtualExecutor ex;
  auto client = createHttpClient();
  auto f = httpGet(*client, *WebAddress::parse("http://127.0.0.1:9/version.json"), {}, engine::milliseconds(100));
  // Running the loop must be enough to finish the request; the test does not advance the clock to
  // the 100 ms limit.
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_TRUE(f.hasError());
}

// The sign comes before the 0x prefix, and a prefix without digits is no number. Both ends of the
// 64-bit range parse, and one past the top gives no value instead of wrapping. The lowest value
// has no positive counterpart, so parsing the digits first and negating them afterwards would
// overflow.
TEST(UpdateCheck, IntegerTextFollowsTheGameRules) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"156", 156}, {" 156\n", 156}, {"+7", 7}, {"-7", -7}, {"0x1F", 31}, {"-0x10", -16}, {"", std::nullopt},
      {"0x", std::nullopt}, {"1 2", std::nullopt}, {"156.0", std::nullopt}, {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt}, {"-9223372036854775808", INT64_MIN}};
  for (auto& [text, want] : cases) EXPECT_EQ(parseIntText(text), want) << text;
}

TEST(StoreUpdate, CountriesAndListings) {
  EXPECT_EQ(appStoreCountry(" US "), "us");
  EXPECT_EQ(appStoreCountry("USA"), std::nullopt);
  EXPECT_EQ(appStoreCountry("U1"), std::nullopt);
  // The old code ZR is first mapped to its successor, CD, and then lowercased; a current code such
  // as DE passes through unchanged.
  EXPECT_EQ(appStoreCountry(canonicalCountry("ZR")), "cd");
  EXPECT_EQ(canonicalCountry("DE"), "DE");

  auto listing = [](const char* json) { return appleStoreListingFromLookup(boost::json::parse(json)); };
  // Both fields are usable here, and the address wins over the id.
  EXPECT_EQ(listing(R"({"results":[{"trackViewUrl":"https://apps.apple.com/app/x/id42","trackId":7}]})")->toString(),
            "https://apps.apple.com/app/x/id42");
  // http is ignored in favour of the id; a foreign host too.
  EXPECT_EQ(listing(R"({"results":[{"trackViewUrl":"http://apps.apple.com/app/id42","trackId":7}]})")->toString(),
            "https://apps.apple.com/app/id7");
  EXPECT_EQ(listing(R"({"results":[{"trackViewUrl":"https://evil.example/app","trackId":8}]})")->toString(),
            "https://apps.apple.com/app/id8");
  // An id must be a positive whole number; without one, and without an address, there is no
  // listing.
  EXPECT_EQ(listing(R"({"results":[{"trackId":12.5}]})"), std::nullopt);
  EXPECT_EQ(listing(R"({"results":[{"trackId":0}]})"), std::nullopt);
  EXPECT_EQ(listing(R"({"results":[]})"), std::nullopt);
  EXPECT_EQ(listing(R"([1])"), std::nullopt);
}

TEST(StoreUpdate, TheDesktopOpensTheGamePageAndThePlayPathFallsBackToTheListing) {
  engine::VirtualExecutor ex;
  // Records each listing it opens; `late` stands in for a Play service.
  struct Scripted final : StoreUpdateServices {
    std::vector<std::string> opened;
    bool opens = true;
    // While this is null the base class answers, so only the last part of the test waits on a Play
    // service.
    engine::Completer<PlayImmediateOutcome>* late = nullptr;
    engine::Future<bool> openListing(const WebAddress& a) override {
      opened.push_back(a.toString());
      return engine::Future<bool>::value(opens);
    }
    engine::Future<PlayImmediateOutcome> playImmediateUpdate() override {
      return late ? late->future() : StoreUpdateServices::playImmediateUpdate();
    }
  } s;
  std::vector<std::string>& opened = s.opened;
  bool& opens = s.opens;
  auto run = [&](StoreUpdatePlatform p) {
    auto f = requestClientUpdateThrough(p, s);
    ex.runUntilIdle();
    return f.get();
  };
  EXPECT_EQ(run(StoreUpdatePlatform::other), StoreUpdateStatus::openedListing);
  EXPECT_EQ(opened.back(), productionGameOrigin().toString() + "/");
  opens = false;
  EXPECT_EQ(run(StoreUpdatePlatform::other), StoreUpdateStatus::couldNotOpen);

  // A Play service that answers after 16 s counts as unavailable: the listing opens.
  opens = true;
  // Cleared so that the comparison below sees only what the Android request opened.
  opened.clear();
  engine::Completer<PlayImmediateOutcome> late;
  s.late = &late;
  auto f = requestClientUpdateThrough(StoreUpdatePlatform::android, s);
  // The service is still silent at 15 s, and that alone must send the request on to the listing.
  ex.advanceMs(15000);
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get(), StoreUpdateStatus::openedListing);
  EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.vorthune.game"}));
  late.complete(PlayImmediateOutcome::started);  // too late: no effect
  ex.runUntilIdle();
}
