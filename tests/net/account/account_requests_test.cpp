// The account requests of the service table, the wallet and the gamble
// ledger, against the loopback account fake over TLS; the reply records on
// their own with small tables.
#include <boost/json.hpp>

#include "account_online_fixture.h"

using namespace vorthune;
using account_online::OnlineAccountTest;
namespace bj = boost::json;

namespace account_requests_test {

// Drives the account requests over TLS against a service fake on the loopback, and checks the
// reply records separately from JSON text. The record cases need no session: they parse a small
// object and compare the clamped or defaulted fields. The online cases start an operation, pump
// the virtual clock through await, settle or failure, and then look at the result, the session's
// state and often the last request the fake saw. Where a case needs a reply the fake would not
// give by itself, it queues one just before the call.
bj::object obj(const char* text) { return bj::parse(text).as_object(); }

TEST(AccountRecords, WorldsAreReadClampedAndIndexed) {
  struct Case {
    const char* json;
    int64_t players, maxPlayers, index;
    bool update;
  };
  // The player list is counted when no count is given, and entries that are not objects are
  // skipped: two objects and a 3 make 2. A given count wins over the list, so -5 beside one player
  // is raised to 0. Fractions are cut: 7.9 gives 7. The maximum is 70 when missing and is held
  // between 1 and 100000. The index needs "world-" and plain digits after trimming, so
  // "world-12a", "World-3" and "world-" give 0.
  const Case cases[] = {
      {R"({"shardId":" world-12 "})", 0, 70, 12, false},
      {R"({"shardId":"world-12a","maxPlayers":0})", 0, 1, 0, false},
      {R"({"shardId":"World-3","maxPlayers":250000})", 0, 100000, 0, false},
      {R"({"shardId":"world-","players":[{"name":"a"},{"name":"b"},3],"minClientSimVersion":1})", 2, 70, 0, false},
      {R"({"playerCount":-5,"players":[{}],"minClientSimVersion":2})", 0, 70, 0, true},
      {R"({"playerCount":7.9,"maxPlayers":12.5})", 7, 12, 0, false},
  };
  for (const auto& c : cases) {
    const WorldSummary w = WorldSummary::fromJson(obj(c.json));
    EXPECT_EQ(w.playerCount, c.players) << c.json;
    EXPECT_EQ(w.maxPlayers, c.maxPlayers) << c.json;
    EXPECT_EQ(w.index(), c.index) << c.json;
    // A minimum simulation version of 1 is met by this client and 2 is not; a row without one asks
    // for no update.
    EXPECT_EQ(w.requiresClientUpdate(), c.update) << c.json;
  }
  const std::string region40(40, 'r');
  // A region name is cut at 32 characters, so 40 letters come back as 32.
  EXPECT_EQ(WorldSummary::fromJson(obj((R"({"region":")" + region40 + "\"}").c_str())).region, std::string(32, 'r'));
  EXPECT_EQ(WorldSummary::fromJson(obj(R"({"region":7})")).region, "");
  const std::string digest(64, 'a');
  // The fingerprint arrives in capitals with spaces around it and has to come out trimmed and in
  // lower case, so that it can be compared as text.
  const auto direct = WorldSummary::fromJson(
      obj((R"({"shardId":"world-1","host":"h","tcpPort":1,"direct":{"host":"d.example","port":9443,"certSha256":" )" +
           std::string(64, 'A') + R"( "}})")
              .c_str()));
  ASSERT_TRUE(direct.direct);
  EXPECT_EQ(direct.direct->certSha256, digest);
  EXPECT_EQ(direct.endpoint().direct, direct.direct);
  // Port 0, an empty host and a value that is no object give no direct endpoint instead of an
  // exception.
  for (const char* bad : {R"({"host":"d","port":0,"certSha256":"x"})", R"({"host":"","port":1})", "[1]"}) {
    EXPECT_FALSE(DirectSimEndpoint::fromJson(bj::parse(bad))) << bad;
  }
  // A shard id of the wrong type is refused, where the numeric region above was read as blank.
  EXPECT_THROW(WorldSummary::fromJson(obj(R"({"shardId":5})")), AccountReplyTypeError);
}

TEST(AccountRecords, ClustersCharactersAndLeaderboardRows) {
  // An empty object still yields a usable cluster: default id and name, counted as online, but
  // with no origin of its own.
  const ClusterSummary plain = ClusterSummary::fromJson(obj("{}"));
  EXPECT_EQ(plain.id, "default");
  EXPECT_EQ(plain.name, "default");
  EXPECT_TRUE(plain.isDefault);
  EXPECT_TRUE(plain.isOnline);
  EXPECT_EQ(plain.origin(), std::nullopt);
  // The rate of 50 is capped at 10, and the drop rate that is not named stays at 1. The origin
  // drops the path, so "/play" is gone. A status of maintenance counts as offline.
  const ClusterSummary eu = ClusterSummary::fromJson(
      obj(R"({"id":"eu","publicUrl":"https://eu.example/play","status":"maintenance","rates":{"xp":50}})"));
  EXPECT_FALSE(eu.isDefault);
  EXPECT_FALSE(eu.isOnline);
  EXPECT_EQ(eu.origin(), "https://eu.example");
  EXPECT_DOUBLE_EQ(eu.rates.xpRate(), 10.0);
  EXPECT_DOUBLE_EQ(eu.rates.dropRate(), 1.0);
  // An address that is not a web one gives no origin, and the cluster itself is still read.
  EXPECT_EQ(ClusterSummary::fromJson(obj(R"({"id":"x","publicUrl":"ftp://x"})")).origin(), std::nullopt);

  const codec::WireTime now{1'700'000'000'000'000};
  // A date that cannot be read takes the time handed in, which is why the caller passes one. The
  // id has no such default: a character without it is refused.
  const auto c = ServerCharacterSummary::fromJson(obj(R"({"id":"c1","createdAt":"yesterday"})"), now);
  EXPECT_EQ(c.name, "Adventurer");
  EXPECT_EQ(c.createdAt, now);
  EXPECT_TRUE(c.sheet.empty());
  EXPECT_THROW(ServerCharacterSummary::fromJson(obj(R"({"name":"x"})"), now), AccountReplyTypeError);

  // The text "true" does not count as the boolean, so the row is not marked as the player's own. A
  // level given as text, further down, throws instead.
  const auto row = leaderboardEntryFromJson(obj(R"({"rank":3,"name":"X","mine":"true"})"));
  EXPECT_EQ(row.level, 1);
  EXPECT_EQ(row.classId, "none");
  EXPECT_FALSE(row.mine);
  EXPECT_EQ(leaderboardEntryFromJson(obj(R"({"classId":"fireMage"})")).classId, "fireMage");
  EXPECT_THROW(leaderboardEntryFromJson(obj(R"({"level":"9"})")), AccountReplyTypeError);
}

TEST_F(OnlineAccountTest, ServerCharactersAreCreatedListedAndDeleted) {
  signIn();
  const ServerCharacterSummary made = await(session->createCharacter("Aragorn", obj(R"({"startingWeaponIndex":2})")));
  EXPECT_EQ(made.name, "Aragorn");
  // The sheet comes back with what was sent at creation.
  EXPECT_EQ(made.sheet.at("startingWeaponIndex"), 2);
  auto listed = await(session->listCharacters());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, made.id);

  // Names clash without regard to case: "aragorn" meets the "Aragorn" made above. The future is
  // settled by hand because the exception's type matters here and not just its text.
  auto taken = session->createCharacter("aragorn", {});
  settle(taken);
  EXPECT_THROW(taken.get(), CharacterNameTakenException);
  // The same status splits by body: a known error text gets its own sentence, and an empty body
  // gives the fallback with the status.
  service.queue({"POST", "/characters", {409, {}, R"({"error":"name not allowed"})"}});
  EXPECT_EQ(failure(session->createCharacter("Bad", {})), "That name is not allowed. Choose another.");
  service.queue({"POST", "/characters", {409, {}, ""}});
  EXPECT_EQ(failure(session->createCharacter("Other", {})), "Could not create character. (error 409)");

  await(session->deleteCharacter(made.id));
  EXPECT_TRUE(await(session->listCharacters()).empty());
  // Ids go into the path encoded: nothing can step out of /characters/.
  EXPECT_EQ(failure(session->deleteCharacter("../auth/logout x")), "Could not delete character. (error 404)");
  // Slashes turn into %2F and the space into %20 while the dots stay, so the whole id remains one
  // path segment.
  EXPECT_EQ(service.seen().back().target, "/characters/..%2Fauth%2Flogout%20x");
  // Had the id reached the logout path, the session would be over; a plain 404 leaves it alone.
  EXPECT_TRUE(session->isSignedIn());

  // A list that arrives as a number is an error and must not pass for an account without
  // characters.
  service.queue({"GET", "/characters", {200, {}, R"({"characters":3})"}});
  auto typed = session->listCharacters();
  settle(typed);
  EXPECT_THROW(typed.get(), AccountReplyTypeError);
}

TEST_F(OnlineAccountTest, A401OnCreateOrDeleteEndsTheSession) {
  signIn();
  // The client still holds its token after this and learns of the loss from the next 401.
  service.revokeAllTokens();
  EXPECT_EQ(failure(session->createCharacter("Nobody", {})), "Your session expired. Please log in again.");
  EXPECT_FALSE(session->isSignedIn());
  EXPECT_EQ(host.cleanups, 1);
  // With the session over, listing gives the same sentence as the refused creation.
  EXPECT_EQ(failure(session->listCharacters()), "Your session expired. Please log in again.");
}

TEST_F(OnlineAccountTest, ClustersComeFromTheDefaultOriginAndWorldsFromTheSelectedOne) {
  // The fixture sets just the selected origin. The cluster list is asked of the built-in one, so
  // that has to point at the fake too.
  host.builtIn = service.origin();
  EXPECT_TRUE(await(session->listClusters()).empty()) << "404: no clusters";
  service.setClusters(bj::array{obj(R"({"id":"default","name":"Main"})"),
                                  obj(R"({"id":"eu","publicUrl":"https://eu.example","status":"online"})"), bj::value(3)});
  const auto clusters = await(session->listClusters());
  // The bare 3 in the array is skipped, which leaves two of three entries.
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_TRUE(service.seen().back().header("Authorization").empty()) << "the cluster list is asked without headers";
  session->selectCluster(clusters[1]);
  // The recorder notes the chosen origin without switching to it, so the sign-in and the world
  // list below still reach the fake.
  EXPECT_EQ(host.clustersSelected, (std::vector<std::optional<std::string>>{"https://eu.example"}));
  EXPECT_EQ(prefs->getString(AccountSession::kSelectedClusterKey), "eu");

  signIn();
  service.setWorlds(bj::array{obj(R"({"shardId":"world-2","host":"w.example","tcpPort":8770,"maxPlayers":4})")});
  const auto worlds = await(session->listWorlds());
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_EQ(worlds[0].endpoint().host, "w.example");
  EXPECT_EQ(worlds[0].index(), 2);
}

TEST_F(OnlineAccountTest, AccountSettingsRoleAndBlocks) {
  int64_t nowMicros = 1'000'000'000;
  // The session reads this variable through its clock, so the case moves time by adding to it.
  session->clock = [&nowMicros] { return codec::WireTime{nowMicros}; };
  EXPECT_EQ(await(session->explainAdminRefusal()), "You are not signed in, so your account role cannot be checked.");
  signIn();
  EXPECT_FALSE(session->chatTermsAccepted);
  await(session->acceptChatTerms());
  EXPECT_TRUE(session->chatTermsAccepted);
  await(session->blockCharacter("  Grumpy "));
  // The name is trimmed and put in lower case before it reaches the host: "  Grumpy " becomes
  // "grumpy".
  EXPECT_EQ(host.blocked, std::vector<std::string>{"grumpy"});
  await(session->reportChat("world", "Grumpy", "rude words"));
  EXPECT_EQ(bj::parse(service.seen().back().body).at("messageText"), "rude words");

  // Earlier calls are already in the fake's record, so the loads are counted from here.
  const auto before = service.seen().size();
  await(session->ensureAdminRoleLoaded());
  await(session->ensureAdminRoleLoaded());
  EXPECT_EQ(service.seen().size(), before + 1) << "twice within 10 s loads once";
  // Exactly 10 s in microseconds: at that age the loaded role is already stale and is asked for
  // again.
  nowMicros += 10'000'000;
  await(session->ensureAdminRoleLoaded());
  EXPECT_EQ(service.seen().size(), before + 2);
  EXPECT_EQ(await(session->explainAdminRefusal()),
            "The account service at 127.0.0.1 has annabel as a player, not an admin.");
  // The clock has not moved since the last load, yet this 500 ends up in the text: an explanation
  // asks the service afresh instead of using the role it has.
  service.queue({"GET", "/account/compliance", {500, {}, "oops"}});
  EXPECT_EQ(await(session->explainAdminRefusal()),
            "Could not load your account role from 127.0.0.1: The account server ran into a problem (error 500). "
            "Please try again in a few minutes.");
}

TEST_F(OnlineAccountTest, AdminRoleLoadsAndGrantsReachTheService) {
  service.addAccount("overseer", "admin-pass-1", "", "admin");
  signIn();
  auto refused = session->grantAdminVyreCoins("Aragorn", 50, "req-1");
  settle(refused);
  try {
    refused.get();
    // Reached when nothing was thrown; without it a grant that went through would pass unnoticed.
    ADD_FAILURE() << "a player cannot grant";
  } catch (const AdminVyreGrantException& e) {
    EXPECT_EQ(e.reason(), "admin_only");
  }
  // The later grant names a character, so one must exist on annabel's account before the admin
  // signs in.
  await(session->createCharacter("Aragorn", {}));
  await(session->logout());

  signIn("overseer", "admin-pass-1");
  // The role is known as soon as the sign-in is done; the case asks for no separate load.
  EXPECT_TRUE(session->isAdmin);
  const AdminVyreGrantReceipt receipt = await(session->grantAdminVyreCoins("Aragorn", 50, "req-2"));
  EXPECT_EQ(receipt.targetAccountId, accountId);
  EXPECT_EQ(receipt.vyreCoins, 50);
  // Compares the service's own balance as well, so a receipt that merely repeats the request would
  // not be enough.
  EXPECT_EQ(service.vyreCoins(accountId), 50);
  // A name nobody has and an empty name are told apart by their reasons.
  const std::pair<const char*, const char*> outcomes[] = {{"Nobody", "admin_grantvyre_unknown_player"},
                                                          {"", "admin_grantvyre_usage"}};
  for (auto [name, reason] : outcomes) {
    auto f = session->grantAdminVyreCoins(name, 5, "req-3");
    settle(f);
    try {
      f.get();
      ADD_FAILURE() << name;
    } catch (const AdminVyreGrantException& e) {
      EXPECT_EQ(e.reason(), reason) << name;
    }
  }
}

TEST_F(OnlineAccountTest, DeletingTheAccountSignsOutWithTheServiceDate) {
  int64_t nowMicros = 1'700'000'000'000'000;
  session->clock = [&nowMicros] { return codec::WireTime{nowMicros}; };
  signIn();
  EXPECT_EQ(failure(session->deleteAccount("wrong")), "Username or password is incorrect.");
  EXPECT_TRUE(session->isSignedIn()) << "a refused deletion keeps the session";
  EXPECT_EQ(codec::formatWireTime(await(session->deleteAccount(account_online::kPassword))), "2030-01-31T00:00:00.000Z");
  EXPECT_FALSE(session->isSignedIn());
  signIn();
  // This answer carries no date and is given whatever the password, so "x" is accepted.
  service.queue({"POST", "/account/delete", {200, {}, "{}"}});
  // Without a date from the service the session counts from its own clock: 2,592,000 s are 30 days
  // of 86,400 s.
  EXPECT_EQ(await(session->deleteAccount("x")).epochMicros, nowMicros + 2'592'000LL * 1'000'000);
  EXPECT_FALSE(session->isSignedIn());
  // The remembered user name goes with the account.
  EXPECT_EQ(session->rememberedUsername, std::nullopt);
}

TEST_F(OnlineAccountTest, LeaderboardBoardsAreAskedByCategoryClassAndLimit) {
  // The rows carry no rank, so the numbers below come from their place on the board asked for. Zed
  // names no category and belongs to the level board; Blade names no skill.
  service.setLeaderboard(bj::array{
      obj(R"({"name":"Zed","level":40,"classId":"archer"})"),
      obj(R"({"name":"Rich","classId":"archer","category":"wealth","value":900})"),
      obj(R"({"name":"Mage","classId":"fireMage","category":"wealth","value":800})"),
      obj(R"({"name":"Poorer","classId":"archer","category":"wealth","value":700})"),
      obj(R"({"name":"Axe","category":"proficiency","skill":"axe","value":80})"),
      obj(R"({"name":"Blade","category":"proficiency","value":70})")});
  // Folds name and rank into one text, such as "Rich#1", so that order and numbering are compared
  // together.
  auto names = [](const std::vector<LeaderboardEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name + "#" + std::to_string(r.rank));
    return out;
  };
  using Names = std::vector<std::string>;
  LeaderboardQuery q;
  q.category = LeaderboardCategory::wealth;
  EXPECT_EQ(names(await(session->fetchLeaderboard(q))), (Names{"Rich#1", "Mage#2", "Poorer#3"}));
  q.classId = "archer";
  // Ranks are counted after the class filter: with the mage left out, Poorer moves from 3 to 2.
  EXPECT_EQ(names(await(session->fetchLeaderboard(q))), (Names{"Rich#1", "Poorer#2"}));
  q.limit = 1;
  EXPECT_EQ(names(await(session->fetchLeaderboard(q))), (Names{"Rich#1"}));
  EXPECT_EQ(service.seen().back().target, "/leaderboard?category=wealth&class=archer&limit=1");
  LeaderboardQuery skill;
  skill.category = LeaderboardCategory::proficiency;
  EXPECT_EQ(names(await(session->fetchLeaderboard(skill))), (Names{"Blade#1"}));  // no skill: sword
  skill.skill = "axe";
  EXPECT_EQ(names(await(session->fetchLeaderboard(skill))), (Names{"Axe#1"}));
  // An empty query means the level board, hence just the row without a category.
  EXPECT_EQ(names(await(session->fetchLeaderboard({}))), (Names{"Zed#1"}));
}

TEST_F(OnlineAccountTest, LeaderboardRowsAndATooManyAttemptsHeader) {
  service.setLeaderboard(bj::array{obj(R"({"rank":1,"name":"Zed","level":40,"classId":"archer"})"),
                                     obj(R"({"rank":2,"name":"Aragorn"})")});
  // The board can be read signed out, and then no row is the player's own.
  const auto anonymous = await(session->fetchLeaderboard({}));
  ASSERT_EQ(anonymous.size(), 2u);
  EXPECT_FALSE(anonymous[1].mine);
  signIn();
  await(session->createCharacter("Aragorn", {}));
  const auto mine = await(session->fetchLeaderboard({}));
  // The rows are the same as before; the mark appears because the signed-in account now has a
  // character of that name.
  EXPECT_TRUE(mine[1].mine);
  EXPECT_EQ(mine[0].classId, "archer");
  // A default query still sends its category and a limit of 50, and leaves the class out.
  EXPECT_EQ(service.seen().back().target, "/leaderboard?category=level&limit=50");
  // The body is empty, so the wait can come from the header alone.
  service.queue({"GET", "/leaderboard", {429, {{"Retry-After", "45"}}, ""}});
  EXPECT_EQ(failure(session->fetchLeaderboard({})), "Too many attempts. Try again in 45 seconds.");
  service.revokeAllTokens();
  EXPECT_EQ(failure(session->fetchLeaderboard({})), "Your session expired. Please log in again.");
  EXPECT_FALSE(session->isSignedIn());
}

// Returns the wallet error's code for a future that is already settled, since nothing here pumps
// the clock. The coins are written just when a wallet exception is caught; after a success they
// keep the caller's value.
std::string walletFailure(engine::Future<AccountVyreSpendReceipt>& f, std::optional<int64_t>* coins = nullptr) {
  try {
    f.get();
  } catch (const AccountVyreWalletException& e) {
    if (coins) *coins = e.vyreCoins;
    return e.code;
  }
  return "(no failure)";
}

TEST_F(OnlineAccountTest, TheWalletSpendsRefundsAndMapsServiceCodes) {
  // Signed out there is no wallet at all, so a caller must check for null.
  EXPECT_EQ(AccountSessionVyreWallet::forSession(*session), nullptr);
  service.addAccount("richard", "rich-pass-1", "", "player", 100);
  signIn("richard", "rich-pass-1");
  auto wallet = AccountSessionVyreWallet::forSession(*session);
  ASSERT_NE(wallet, nullptr);
  EXPECT_EQ(await(wallet->load()).vyreCoins, 100);

  const AccountVyreSpendReceipt spent = await(wallet->spendForShop(30, {}, "buy-1"));
  EXPECT_EQ(spent.vyreCoins, 70);
  EXPECT_EQ(spent.spent, 30);
  // Empty details are left out of the body instead of being sent as an empty object.
  EXPECT_FALSE(bj::parse(service.seen().back().body).as_object().contains("details"));
  EXPECT_TRUE(await(wallet->spendForShop(30, {}, "buy-1")).replayed) << "the same id is answered from the record";
  await(wallet->spendForShop(5, obj(R"({"vendorId":"v"})"), "buy-2"));
  EXPECT_EQ(bj::parse(service.seen().back().body).at("details").at("vendorId"), "v");
  // 100 less 30 and 5 is 65, and the 30 of buy-1 back makes 95. Had the repeated buy-1 been
  // charged again, this would be 65.
  EXPECT_EQ(await(wallet->refundShop("buy-1")).vyreCoins, 95);
  const bj::object refund = bj::parse(service.seen().back().body).as_object();
  // The refund names the purchase twice, as its own request id and as the purchase it refers to.
  EXPECT_EQ(refund.at("requestId"), "buy-1");
  EXPECT_EQ(refund.at("referenceId"), "buy-1");

  std::optional<int64_t> coins;
  auto broke = wallet->spendForShop(1000, {}, "buy-3");
  settle(broke);
  EXPECT_EQ(walletFailure(broke, &coins), "insufficient_vyre_coins");
  // A refusal for lack of coins carries the current balance, unchanged by the attempt.
  EXPECT_EQ(coins, 95);
  // Two service codes are turned into the wallet's own, and a 500 whose body is no JSON counts as
  // the service being unavailable.
  const std::pair<fakes::ServedResponse, const char*> mapped[] = {
      {{409, {}, R"({"code":"request_mismatch"})"}, "invalid_purchase_request"},
      {{404, {}, R"({"code":"unknown_purchase"})"}, "purchase_commit_failed"},
      {{500, {}, "<html>down</html>"}, "account_service_unavailable"},
  };
  for (const auto& [answer, code] : mapped) {
    service.queue({"POST", "/billing/spend", answer});
    auto f = wallet->spendForShop(1, {}, "buy-4");
    settle(f);
    // Starts from a value no answer contains, so the none below must have been written by the
    // exception and not left from before.
    coins = 7;
    EXPECT_EQ(walletFailure(f, &coins), code);
    EXPECT_EQ(coins, std::nullopt) << code;
  }
  // A 401 signs out at once, without re-validation.
  service.revokeAllTokens();
  auto refused = wallet->spendForShop(1, {}, "buy-5");
  settle(refused);
  EXPECT_EQ(walletFailure(refused), "account_required");
  EXPECT_FALSE(session->isSignedIn());
  const auto sent = service.seen().size();
  auto after = wallet->spendForShop(1, {}, "buy-6");
  settle(after);
  EXPECT_EQ(walletFailure(after), "account_required");
  EXPECT_EQ(service.seen().size(), sent) << "signed out: nothing is sent";
}

TEST_F(OnlineAccountTest, GambleRollsAreClaimedAndReleasedPerDay) {
  EXPECT_EQ(AccountSessionGambleLedger::forSession(*session), nullptr);
  signIn();
  auto ledger = AccountSessionGambleLedger::forSession(*session);
  GambleRollClaim c{};
  // Three claims under three ids; c keeps the last one, whose count covers them all.
  for (int i = 0; i < 3; ++i) c = await(ledger->claim("ignored", 3, 20000, "roll-" + std::to_string(i)));
  EXPECT_TRUE(c.granted);
  EXPECT_EQ(c.rolls, 3);
  // The cap is the service's ten, not the 3 the caller sent.
  c = await(ledger->claim("ignored", 3, 20000, "roll-4"));
  EXPECT_TRUE(c.granted);
  EXPECT_EQ(c.rolls, 4);
  await(ledger->release("ignored", 20000, "roll-2"));
  // Four rolls less the released one are three, so this claim makes four and not five.
  c = await(ledger->claim("ignored", 3, 20000, "roll-5"));
  EXPECT_TRUE(c.granted);
  EXPECT_EQ(c.rolls, 4) << "the released roll no longer counts";
  service.queue({"POST", "/billing/gamble-roll", {429, {}, "slow down"}});
  // The ledger's error holds the raw status and body, unlike the sentences written for players.
  EXPECT_EQ(failure(ledger->claim("ignored", 3, 20000, "roll-6")), "status 429: slow down");
}

}  // namespace account_requests_test
