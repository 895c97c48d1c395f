// The encrypted local save repository against a preferences file of the
// test's own and an in-memory keyring (never the user's).
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json.h"
#include "platform/runtime/executor.h"
#include "save/save_repository.h"

using namespace vorthune;
namespace crypto = engine::crypto;
namespace fs = std::filesystem;

namespace save_repository_test {

// A keyring that is not there: every call fails as a missing Secret Service does.
class AbsentKeyring final : public engine::SecureStorageBackend {
 public:
  // Counts the failed attempts, so a test can show that the keyring was asked again, or that it
  // was not asked at all.
  int calls = 0;
  template <class T>
  engine::Future<T> fail() {
    ++calls;
    // The error travels in a future that has already failed, so the call itself does not throw.
    // The repository's callers see it as a SaveKeyError.
    return engine::Future<T>::error(std::make_exception_ptr(std::runtime_error(engine::kSecureStorageUnavailable)));
  }
  engine::Future<std::optional<std::string>> read(const std::string&) override { return fail<std::optional<std::string>>(); }
  engine::Future<void> write(const std::string&, const std::string&) override { return fail<void>(); }
  engine::Future<void> remove(const std::string&) override { return fail<void>(); }
  engine::Future<std::map<std::string, std::string>> readAll() override {
    return fail<std::map<std::string, std::string>>();
  }
  engine::Future<void> removeAll() override { return fail<void>(); }
};

// A save's record as the repository stores it, sealed under `key`.
std::string sealedUnder(const CharacterSave& save, const crypto::Bytes& key) {
  // The save's own id goes in as associated data, so the record opens under that id alone. Without
  // a nonce argument two seals of one save need not give the same text, which is why only the
  // known-answer test compares ciphertext.
  return sealSaveEnvelope(save.id, vorthune::json::serialize(save.toJson()), key);
}

// Reads the raw file past the preferences class, so a test sees what is on disk. A file that
// cannot be opened gives an empty string.
std::string fileText(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Each test gets a directory of its own, and three objects built on one another: the preferences
// file, the hotbar store over it, and the repository over both. Tests start an operation on the
// repository, drive the executor with await and then look at the preferences or the file.
class SaveRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/vorthune-saves-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    open();
  }
  void TearDown() override {
    // The repository and the hotbar store were built on *prefs, so they go first. The directory
    // goes last, once the preferences object that writes into it is gone.
    repo.reset();
    hotbars.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
  // Stands for a restart of the game: the objects are new, while the file and the fixture's
  // keyring carry over. A null `ring` means the in-memory keyring.
  void open(engine::SecureStorageBackend* ring = nullptr) {
    repo.reset();
    hotbars.reset();
    prefs.reset();
    // The old preferences object was destroyed above, so two of them never hold the same file at
    // once.
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    repo = std::make_unique<SaveRepository>(*prefs, ring ? *ring : keyring, *hotbars);
  }
  // Runs the executor until nothing is left to do, then takes the result. A failed operation
  // throws out of get(), so tests that expect a failure run the executor themselves and catch it
  // from the future.
  template <class T>
  T await(engine::Future<T> f) {
    ex.runUntilIdle();
    return f.get();
  }
  // The offset sets both the creation time and the last-played time. Listings are latest first, so
  // a save with offset 3 comes before one with offset 1.
  CharacterSave save(const char* name, int64_t playedMicros) {
    CharacterSave s = CharacterSave::createNew(name, {}, codec::WireTime{1734100000000000 + playedMicros});
    s.lastPlayedAt = codec::WireTime{1734100000000000 + playedMicros};
    return s;
  }
  // An absent index and an empty one both read as an empty list here; tests that must tell them
  // apart use containsKey.
  std::vector<std::string> index() { return prefs->getStringList(SaveRepository::kIndexKey).value_or(std::vector<std::string>{}); }

  // Declared first and so destroyed last, after the stores whose work it runs.
  engine::VirtualExecutor ex;
  fs::path dir;
  engine::MemorySecureStorage keyring;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> repo;
};

// The expected text is fixed because sealing and opening could change together and still agree
// with each other, while records already on a player's disk would no longer open.
TEST(SaveEnvelope, KnownAnswerPinsNonceCiphertextAndTag) {
  engine::VirtualExecutor ex;
  crypto::Bytes key(32), nonce(12);
  for (size_t i = 0; i < 32; ++i) key[i] = uint8_t(i);
  for (size_t i = 0; i < 12; ++i) nonce[i] = uint8_t(0xa0 + i);
  const std::string id = "1734100000123_456";
  const std::string plain = R"({"id":"1734100000123_456","name":"Ann","createdAt":"2026-01-01T00:00:00.000Z",)"
                            R"("lastPlayedAt":"2026-01-01T00:00:00.000Z"})";
  const std::string expected =
      R"({"version":2,"ciphertext":"oKGio6SlpqeoqaqrnToVSWfxII5VVrPiN0rw7kCdayPNg3daviIE6B7GECPoVAaRwQB_HzzuYal9H-e4)"
      R"(Mzl8alDgKEhsbjpzlEHRgISGtV8KldTOxNLPQq3i7taseN_0qaDgH4o0SriLuH-kvbIGmzKDv6rK6zZqtbjXGBR-UZ7ub7lBS4PpcGaCG-)"
      R"(UZ6T1lwmjpUw=="})";
  // The fixed nonce makes the output repeatable; it is the optional fourth argument that
  // sealedUnder leaves out.
  EXPECT_EQ(sealSaveEnvelope(id, plain, key, nonce), expected);
  auto opened = openSaveEnvelope(id, expected, key);
  ASSERT_TRUE(opened.save) << opened.reason;
  EXPECT_EQ(opened.save->name, "Ann");
  // The same box under another id fails its associated data.
  EXPECT_FALSE(openSaveEnvelope("1734100000123_457", expected, key).save);
}

TEST_F(SaveRepositoryTest, SavesComeBackLatestFirstAndAreIndexedOnce) {
  auto a = save("Ann", 1), b = save("Bob", 3), c = save("Cid", 2);
  // Each save is awaited before the next one starts, so the index order is a, b, c.
  for (auto* s : {&a, &b, &c}) await(repo->upsertSave(*s));
  a.world.gold = 99;
  // Saving a second time keeps Ann's place in the index and adds no second entry. It does not
  // count as play either: her time stays at offset 1, so she is still listed last, after Bob (3)
  // and Cid (2).
  await(repo->upsertSave(a));
  EXPECT_EQ(index(), (std::vector<std::string>{a.id, b.id, c.id}));
  auto saves = await(repo->listSaves());
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(saves[0].name, "Bob");
  EXPECT_EQ(saves[1].name, "Cid");
  EXPECT_EQ(saves[2].name, "Ann");
  EXPECT_EQ(saves[2].world.gold, 99);

  // A fresh process with the same file and keyring opens them all.
  open();
  EXPECT_EQ(await(repo->listSaves()).size(), 3u);
}

// For this id upsertSave settles without an error and writes neither a record nor an index entry.
TEST_F(SaveRepositoryTest, ServerCharactersAreNeverStored) {
  auto s = save("Ann", 1);
  s.id = "chr-42";
  await(repo->upsertSave(s));
  EXPECT_FALSE(prefs->containsKey(SaveRepository::kIndexKey));
  EXPECT_FALSE(prefs->containsKey("save_v1_chr-42"));
  // One planted in the index is skipped, and left where it is.
  await(prefs->setStringList(SaveRepository::kIndexKey, {"chr-42"}));
  await(prefs->setString("save_v1_chr-42", "{}"));
  auto listing = await(repo->listSavesReport());
  EXPECT_TRUE(listing.saves.empty());
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_EQ(index(), std::vector<std::string>{"chr-42"});
}

// Every planted record fails for a different reason, and the listing must go on past each one to
// the end of the index.
TEST_F(SaveRepositoryTest, UnreadableRecordsStayOnDiskAndAreReported) {
  auto good = save("Ann", 1);
  await(repo->upsertSave(good));
  const std::string envelope = *prefs->getString(SaveRepository::_saveKey(good.id));
  // A whole record of its own id, sealed under another device's key (a
  // preferences file carried over without its keyring).
  CharacterSave stranger = save("Bob", 2);
  stranger.id = "stranger";
  // The record is well formed and carries its own id, so the key is the only thing that does not
  // fit. A random key cannot match the one in the fixture's keyring.
  const std::string foreign = sealedUnder(stranger, crypto::secureRandomBytes(32));
  const std::vector<std::pair<std::string, std::string>> planted = {
      {"copied", envelope},  // another id's record: its associated data fails
      {"stranger", foreign},
      {"v1", R"({"version":1,"ciphertext":"AAAA"})"},
      {"numeric", R"({"version":2,"ciphertext":5})"},
      {"short", R"({"version":2,"ciphertext":"AAAA"})"},
      {"text", "not json"},
  };
  std::vector<std::string> ids = index();
  for (const auto& [id, text] : planted) {
    await(prefs->setString(SaveRepository::_saveKey(id), text));
    ids.push_back(id);
  }
  ids.push_back("missing");  // indexed without a record: skipped quietly
  await(prefs->setStringList(SaveRepository::kIndexKey, ids));

  auto listing = await(repo->listSavesReport());
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_EQ(listing.saves[0].id, good.id);
  // Six reports for six planted records, in index order. The id "missing" is in neither list.
  ASSERT_EQ(listing.unreadable.size(), planted.size());
  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(listing.unreadable[i].id, planted[i].first);
    EXPECT_FALSE(listing.unreadable[i].reason.empty());
    // The stored text must be unchanged: a record that does not open today may open once its own
    // key is back.
    EXPECT_EQ(prefs->getString(SaveRepository::_saveKey(planted[i].first)), planted[i].second);
  }
  EXPECT_EQ(index(), ids);
  // Only a deletion removes one.
  await(repo->deleteSave("copied"));
  EXPECT_FALSE(prefs->containsKey("save_v1_copied"));
  const auto after = index();
  // Deletion needs no readable record: the entry goes from the index although its ciphertext never
  // opened.
  EXPECT_EQ(std::count(after.begin(), after.end(), "copied"), 0);
}

TEST_F(SaveRepositoryTest, EmptyIndexListsNothingAndWritesNothing) {
  EXPECT_TRUE(await(repo->listSaves()).empty());
  // A listing is a pure read here; it does not bring the preferences file into being.
  EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}

TEST_F(SaveRepositoryTest, CreateRefusesABadNameAndStoresNothing) {
  // The refusal arrives through the future, so this call returns normally and get() throws inside
  // the try block.
  auto bad = repo->createSave("R2", {});
  ex.runUntilIdle();
  try {
    bad.get();
    FAIL() << "a bad name was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Letters only. No numbers or symbols.");
  }
  EXPECT_FALSE(prefs->containsKey(SaveRepository::kIndexKey));
  // The accepted name is tidied before it is stored: the spaces around it go and the first letter
  // becomes a capital.
  auto made = await(repo->createSave(" aragorn ", {.startingWeaponIndex = 1}));
  EXPECT_EQ(made.name, "Aragorn");
  EXPECT_EQ(index(), std::vector<std::string>{made.id});
}

TEST_F(SaveRepositoryTest, DeleteRemovesRecordIndexAndHotbarOnly) {
  auto a = save("Ann", 1), b = save("Bob", 2);
  await(repo->upsertSave(a));
  await(repo->upsertSave(b));
  await(hotbars->saveSnapshot(a.id, {{1, 2}}));
  await(prefs->setString(AutoHuntLocalStore::keyFor(a.id), "{}"));
  // Deleting an id that is not indexed settles without an error and leaves the index alone.
  await(repo->deleteSave("unknown"));
  EXPECT_EQ(index(), (std::vector<std::string>{a.id, b.id}));
  await(repo->deleteSave(a.id));
  EXPECT_EQ(index(), std::vector<std::string>{b.id});
  EXPECT_FALSE(prefs->containsKey(SaveRepository::_saveKey(a.id)));
  EXPECT_FALSE(prefs->containsKey(HotbarLocalStore::keyFor(a.id)));
  // The auto-hunt settings have a key of their own that deleteSave does not touch, unlike the
  // hotbar's key.
  EXPECT_TRUE(prefs->containsKey(AutoHuntLocalStore::keyFor(a.id)));
}

TEST_F(SaveRepositoryTest, KeyLivesInTheKeyringOnly) {
  auto a = save("Ann", 1);
  await(repo->upsertSave(a));
  auto stored = await(keyring.read(SaveRepository::kKeyName));
  ASSERT_TRUE(stored);
  // 32 key bytes in padded base64 take 11 groups of four characters, which makes 44.
  EXPECT_EQ(stored->size(), 44u);
  // The file is read directly below, so pending writes must reach the disk first; otherwise the
  // two searches could pass on an old or absent file.
  prefs->flush();
  const std::string file = fileText(dir / "prefs.json");
  EXPECT_EQ(file.find(*stored), std::string::npos);
  EXPECT_EQ(file.find("Ann"), std::string::npos);  // the save itself is sealed too
}

// Here the key lies in the preferences under the name the keyring uses. The first use moves it:
// the keyring receives the same text and the preferences entry goes.
TEST_F(SaveRepositoryTest, LegacyKeyMovesToTheKeyringOnce) {
  crypto::Bytes key = crypto::secureRandomBytes(32);
  const std::string text = crypto::base64UrlEncode(key);
  auto a = save("Ann", 1);
  // Sealed under the legacy key, so the one save listed below proves that this key was used and
  // not a new one.
  await(prefs->setString(SaveRepository::_saveKey(a.id), sealedUnder(a, key)));
  await(prefs->setStringList(SaveRepository::kIndexKey, {a.id}));
  await(prefs->setString(SaveRepository::kKeyName, text));
  auto saves = await(repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(await(keyring.read(SaveRepository::kKeyName)), text);
  EXPECT_FALSE(prefs->containsKey(SaveRepository::kKeyName));
}

TEST_F(SaveRepositoryTest, NoKeyringIsAClearErrorAndNeverANewKey) {
  AbsentKeyring absent;
  open(&absent);
  auto a = save("Ann", 1);
  auto f = repo->upsertSave(a);
  ex.runUntilIdle();
  // The repository must fail rather than make up a key it cannot keep, since a save sealed under
  // such a key would be lost at the next start.
  EXPECT_THROW(f.get(), SaveKeyError);
  EXPECT_FALSE(prefs->containsKey(SaveRepository::kIndexKey));
  // The next use asks the keyring again rather than keeping the failure.
  const int before = absent.calls;
  auto again = repo->upsertSave(a);
  ex.runUntilIdle();
  EXPECT_THROW(again.get(), SaveKeyError);
  EXPECT_GT(absent.calls, before);
}

TEST_F(SaveRepositoryTest, ADamagedKeyIsAnErrorAndIsNeverReplaced) {
  // Two kinds of damage: text that does not decode, and text that decodes to 16 bytes where the
  // key needs 32.
  for (const std::string& bad : {std::string("%%%not base64%%%"), crypto::base64UrlEncode(crypto::Bytes(16, 7))}) {
    SCOPED_TRACE(bad);
    await(keyring.write(SaveRepository::kKeyName, bad));
    // A fresh repository has no key loaded yet, so each round reads the damaged one from the
    // keyring.
    open();
    auto f = repo->upsertSave(save("Ann", 1));
    ex.runUntilIdle();
    EXPECT_THROW(f.get(), SaveKeyError);
    // The damaged text stays as it was. Writing a new key over it would shut out every save sealed
    // under the old one for good.
    EXPECT_EQ(await(keyring.read(SaveRepository::kKeyName)), bad);
  }
}

TEST_F(SaveRepositoryTest, ABrokenPreferencesFileIsKeptAsideAndReported) {
  // The old preferences object goes first, so that nothing it writes can replace the broken text.
  // The temporary stream on the next line closes at the end of its statement, before open() reads
  // the file.
  prefs.reset();
  std::ofstream(dir / "prefs.json") << "{ this is not json";
  open();
  auto listing = await(repo->listSavesReport());
  ASSERT_TRUE(listing.preferencesSetAside);
  EXPECT_TRUE(fs::exists(*listing.preferencesSetAside));
  EXPECT_EQ(fileText(*listing.preferencesSetAside), "{ this is not json");
}

}  // namespace save_repository_test

namespace save_repository_test {

TEST_F(SaveRepositoryTest, ADamagedFileGivesBackTheSavesThatStillOpenAndKeepsTheCopy) {
  auto ann = save("Ann", 1), bob = save("Bob", 3), cid = save("Cid", 2);
  for (auto* s : {&ann, &bob, &cid}) await(repo->upsertSave(*s));
  HotbarLocalSnapshot bar;
  bar.slots = {int64_t(7), std::nullopt, int64_t(9)};
  await(hotbars->saveSnapshot(ann.id, bar));
  prefs->flush();
  std::string text = fileText(dir / "prefs.json");
  // Stray bytes between two entries stop the file from parsing, and a
  // flipped letter in Cid's ciphertext means that record no longer opens.
  const size_t bobAt = text.find("\"save_v1_" + bob.id);
  ASSERT_NE(bobAt, std::string::npos);
  // The length is given because the text is raw bytes: two bytes and the nine characters of "
  // garbage " make 11. It goes in just before the opening quote of Bob's key, so his record itself
  // stays whole.
  text.insert(bobAt, std::string("\x07\xff garbage ", 11));
  const size_t cidAt = text.find("ciphertext", text.find("\"save_v1_" + cid.id));
  ASSERT_NE(cidAt, std::string::npos);
  // Twenty characters on from the start of the word lies past its ten letters and the escaped
  // punctuation behind it, so the change falls inside the ciphertext value. Choosing between A and
  // B makes sure that the letter really changes.
  char& flipped = text[cidAt + 20];
  flipped = flipped == 'A' ? 'B' : 'A';
  prefs.reset();
  std::ofstream(dir / "prefs.json", std::ios::binary) << text;
  open();
  ASSERT_TRUE(prefs->quarantined());

  // A save written since the damage is newer than the copy's record of it.
  bob.world.gold = 77;
  await(repo->upsertSave(bob));

  auto listing = await(repo->listSavesReport());
  ASSERT_TRUE(listing.preferencesSetAside);
  EXPECT_EQ(fileText(*listing.preferencesSetAside), text) << "the damaged copy is kept as it was";
  // Ann's and Bob's records in the copy still open and Cid's does not, hence two. Bob nevertheless
  // lists with 77 gold, because the later save wins over the recovered one.
  EXPECT_EQ(listing.recoveredFromSetAside, 2);
  ASSERT_EQ(listing.saves.size(), 2u);
  EXPECT_EQ(listing.saves[0].name, "Bob");
  EXPECT_EQ(listing.saves[0].world.gold, 77);
  EXPECT_EQ(listing.saves[1].name, "Ann");
  // The hotbar is recovered along with its save. It is compared with a decoded copy, since what
  // the store gives back need not have the shape of the three slots built above.
  EXPECT_EQ(await(hotbars->loadSnapshot(ann.id)), HotbarLocalStore::decode(HotbarLocalStore::encode(bar)));
  // A listing again recovers nothing twice; a recovered save deleted stays deleted.
  EXPECT_EQ(await(repo->listSavesReport()).saves.size(), 2u);
  await(repo->deleteSave(ann.id));
  listing = await(repo->listSavesReport());
  ASSERT_EQ(listing.saves.size(), 1u);
  // The count tells what was recovered from the copy, so deleting a recovered save does not lower
  // it.
  EXPECT_EQ(listing.recoveredFromSetAside, 2);

  // The next start reads its own file, whole, with nothing set aside.
  open();
  listing = await(repo->listSavesReport());
  EXPECT_FALSE(listing.preferencesSetAside);
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_EQ(listing.saves[0].name, "Bob");
  // The set-aside copy outlives the restart even though the listing no longer mentions it.
  EXPECT_EQ(fileText(dir / "prefs.json.broken"), text);
}

TEST_F(SaveRepositoryTest, ADamagedFileWithoutSavesRecoversNoneAndNeedsNoKey) {
  prefs.reset();
  // The text ends in the middle of the only record, so there is no whole envelope to try.
  std::ofstream(dir / "prefs.json") << R"({"ui_hud_scale_v1":100,"save_v1_x":"{\"version\":2,)";
  AbsentKeyring absent;
  open(&absent);
  auto listing = await(repo->listSavesReport());
  ASSERT_TRUE(listing.preferencesSetAside);
  EXPECT_EQ(listing.recoveredFromSetAside, 0);
  EXPECT_TRUE(listing.saves.empty());
  // With nothing to open, the keyring is not asked at all, so a damaged file without saves does
  // not turn into a key error.
  EXPECT_EQ(absent.calls, 0);
}

}  // namespace save_repository_test
