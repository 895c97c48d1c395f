/*
 * Checks how the device's friends list and own code are loaded from a preferences file, repaired
 * and written back, and how server snapshots and friend codes change the list. A repository test
 * puts raw text under a key, builds a repository over the same preferences, calls load() and then
 * compares both the list and the stored text. The text has to be stored before load(), which is
 * when it is read. Two smaller tests read single entries from JSON and build the wiki address.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <boost/json.hpp>
#include <filesystem>

#include "components/ui/social/friends_repository.h"
#include "legal/community_links.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace friends_repository_test {

// A preferences file of its own in a scratch folder, and letters 0, 1, 2, 3.
struct RepoFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  // Lives in the fixture and not in a repository, so all repositories of one test draw from the
  // same run of letters.
  size_t letter = 0;
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-friends-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
  }
  void TearDown() override {
    // The store is closed before its folder is deleted.
    prefs.reset();
    fs::remove_all(dir);
  }
  // Gives a repository that has loaded nothing yet, so the test calls load() itself. It keeps
  // using this fixture's preferences and letters and must not outlive them.
  FriendsRepository repo() {
    return FriendsRepository(*prefs, [this] { return letter++; }, [] { return int64_t(7); });
  }
  // Writes past the repository, so a test can store text that the repository itself would never
  // write.
  void store(const char* key, const char* json) { (void)prefs->setString(key, json); }
  // Shows each friend as "id:source" in list order, so comparing the result checks the order too.
  static std::vector<std::string> ids(const FriendsRepository& r) {
    std::vector<std::string> out;
    for (const auto& f : r.friends()) out.push_back(f.id + ":" + std::string(socialFriendSourceName(f.source)));
    return out;
  }
};

TEST_F(RepoFixture, OwnCodeIsRepairedOrMadeAnew) {
  store(FriendsRepository::kCodeKey, "qx-wxyz");
  FriendsRepository r = repo();
  r.load();
  // The prefix is cut and the letters are made capital; the next line shows that the repaired code
  // is also stored.
  EXPECT_EQ(r.myCode(), "WXYZ");
  EXPECT_EQ(prefs->getString(FriendsRepository::kCodeKey), "WXYZ");
  store(FriendsRepository::kCodeKey, "AB");
  r.load();
  // Two letters cannot be repaired, so a new code is drawn. It starts at A because repairing the
  // first code took no letters.
  EXPECT_EQ(r.myCode(), "ABCD");  // letters 0..3 of the alphabet
  // No list anywhere: an empty one is written under the new key.
  EXPECT_EQ(prefs->getString(FriendsRepository::kListKey), "[]");
}

TEST_F(RepoFixture, TheOlderListMovesOnAndEntriesAreRepaired) {
  store(FriendsRepository::kOldListKey,
        R"([{"id":"x","displayName":"Zed","friendCode":"","source":"relay"},
            {"id":"acc-9","displayName":"Ann","source":"legacyNameOnly"},
            {"id":"player_3","displayName":"Old","source":"legacyNameOnly"},
            {"id":"player_3","displayName":"Old","friendCode":"qx-abcd","source":"relay"}])");
  FriendsRepository r = repo();
  r.load();
  // A relay entry without a code reads as name-only, and a name-only entry
  // whose id is an account id ("x", "acc-9") moves on as an account friend;
  // a real friendship takes a name-only id's place ("player_3").
  EXPECT_EQ(ids(r), (std::vector<std::string>{"acc-9:mmo", "player_3:relay", "x:mmo"}));
  EXPECT_EQ(r.friends()[1].friendCode, "ABCD");
  ASSERT_TRUE(prefs->getString(FriendsRepository::kListKey));
  EXPECT_TRUE(prefs->getString(FriendsRepository::kOldListKey));  // the older key keeps its text
  FriendsRepository again = repo();
  again.load();  // now from the new key
  // Reading the moved list again changes nothing more, so the repairs are stable after one pass.
  EXPECT_EQ(again.friends(), r.friends());
}

TEST_F(RepoFixture, ABadStoredEntryKeepsTheStoredText) {
  const char* stored = R"([{"id":"a","displayName":"Ann","friendCode":"","source":"legacyNameOnly"},{"id":7}])";
  store(FriendsRepository::kListKey, stored);
  FriendsRepository r = repo();
  r.load();
  // The readable entry is used, but the text stays as it was: writing the list back would lose the
  // entry that could not be read.
  EXPECT_EQ(r.friends().size(), 1u);
  EXPECT_EQ(prefs->getString(FriendsRepository::kListKey), stored);
}

TEST_F(RepoFixture, SnapshotsReplaceAccountFriendsAndCodesAreChecked) {
  FriendsRepository r = repo();
  // Has to come first, since it makes the own code that the own-code check below compares with.
  r.load();
  EXPECT_EQ(r.addVerifiedFriend("Bo", "qx-wxyz"), std::nullopt);
  // Friends by code are the same when their codes are, whatever the name and with or without the
  // prefix.
  EXPECT_EQ(r.addVerifiedFriend("Other name", "WXYZ"), "Already on your friends list");
  EXPECT_EQ(r.addVerifiedFriend("Me", *r.myCode()), "That is your own friend code");
  // WXYA is still free, so only the name can be the reason for this refusal and the next.
  EXPECT_EQ(r.addVerifiedFriend(" ", "WXYA"), "Missing friend name");
  EXPECT_EQ(r.addVerifiedFriend(std::string(25, 'n'), "WXYA"), "Name is too long");
  EXPECT_EQ(r.addVerifiedFriend("Cy", "WXY"), "Friend code must be 4 letters");
  SocialSnapshot s;
  s.friends = {SocialFriend{"acc-1", "Ann", "", 1, SocialFriendSource::mmo},
               SocialFriend{"acc-1", "Ann again", "", 1, SocialFriendSource::mmo},
               SocialFriend{"acc-2", "Old", "", 1, SocialFriendSource::legacyNameOnly}};
  r.applyAuthoritativeSnapshot(s);
  // The repeated acc-1 is listed once and the name-only acc-2 is not taken over, while Bo stays
  // because friends by code do not come from the server.
  EXPECT_EQ(ids(r), (std::vector<std::string>{"acc-1:mmo", "code_WXYZ:relay"}));
  r.applyAuthoritativeSnapshot({});  // no account friends any more; the code friend stays
  EXPECT_EQ(ids(r), (std::vector<std::string>{"code_WXYZ:relay"}));
}

TEST(FriendEntryTest, ReadsItsSourceAndRefusesBadMembers) {
  auto read = [](const char* json) { return FriendEntry::fromJson(boost::json::parse(json).as_object()); };
  // Without a code a relay friend is read as name-only; with a code but no source, as below, the
  // entry counts as a relay friend.
  EXPECT_EQ(read(R"({"id":"a","displayName":"A","friendCode":"","source":"relay"})").source,
            SocialFriendSource::legacyNameOnly);
  EXPECT_EQ(read(R"({"id":"a","displayName":"A","friendCode":"ABCD"})").source, SocialFriendSource::relay);
  EXPECT_THROW(read(R"({"id":"a","displayName":"A","addedAtMs":1.5})"), SocialJsonTypeError);
  EXPECT_THROW(read(R"({"displayName":"A"})"), SocialJsonTypeError);
  const FriendEntry e = read(R"({"id":"a","displayName":"A","friendCode":"ABCD","addedAtMs":3,"source":"mmo"})");
  EXPECT_EQ(FriendEntry::fromJson(e.toJson()), e);
}

TEST(CommunityLinksTest, TheWikiSitsOnTheGivenOrigin) {
  // Only the origin is kept: the port stays and the page path is dropped.
  EXPECT_EQ(playWikiUri(WebAddress::origin("https://play.example:8443/some/page")).toString(),
            "https://play.example:8443/wiki/");
}

}  // namespace friends_repository_test
