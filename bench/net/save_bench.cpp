// What saving a character costs the UI thread: capturing a full character
// (105 bag rows, 12 slots, a 500-monster solo world) into its world state,
// encoding it and sealing it; and listing 20 stored characters. The disk
// write itself runs on the preferences writer thread and is not measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <memory>

#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/executor.h"
#include "save/character_capture.h"
#include "save/save_envelope.h"
#include "save/save_repository.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

// Each value is a constant or comes from a loop index, so the same character is built on every
// call and runs can be compared.
CharacterSnapshot fullCharacter() {
  CharacterSnapshot c;
  c.hitPoints = 900;
  c.maxHitPoints = 1000;
  c.mana = 300;
  c.maxMana = 400;
  for (int64_t i = 0; i < 105; ++i) {
    SavedItem item;
    item.classId = 8000 + i;
    // Counts cycle through 1 to 7, tiers 0 to 7 and levels 0 to 20: row 104 gets count 7, tier 0
    // and level 20.
    item.count = 1 + i % 7;
    item.materialTier = i % 8;
    item.enhanceLevel = i % 21;
    item.appliedShardClassIds = {9600 + i % 18};
    item.crafted = boost::json::object{{"name", "Forged " + std::to_string(i)}, {"passives", {1, 2}}, {"look", 3}};
    c.bag.push_back(item);
  }
  for (size_t slot = 0; slot < kEquipmentSlotCount; ++slot) {
    SavedItem item;
    item.classId = 8500 + int64_t(slot);
    item.materialTier = 3;
    c.equipment[slot] = item;
  }
  for (int i = 0; i < 10; ++i) c.hotbarSlots.push_back(9001 + i);
  for (int i = 0; i < 40; ++i) c.storyFlags["flag." + std::to_string(i)] = true;
  return c;
}

// The monsters stand along one line, the last at (7984, 3992), each with its own spawn key.
SavedMonsterWorld monsters() {
  SavedMonsterWorld w;
  for (int64_t i = 0; i < 500; ++i) {
    SavedMonsterSnapshot m;
    m.spriteId = 100 + i % 40;
    m.floorId = 100;
    m.worldX = i * 16;
    m.worldY = i * 8;
    m.hp = m.maxHp = 500;
    m.spawnNodeKey = "node_" + std::to_string(i);
    w.live.push_back(m);
  }
  w.spawnContentVersion = SavedMonsterWorld::kSpawnContentVersion;
  return w;
}

void BM_CaptureEncodeSeal(benchmark::State& state) {
  const CharacterSnapshot character = fullCharacter();
  const SavedMonsterWorld world = monsters();
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000000000});
  const engine::crypto::Bytes key(32, 7);
  for (auto _ : state) {
    // The context points at the same save whose world is replaced below, so from the second pass
    // on a capture runs with the previous pass's world in that save.
    CaptureContext ctx{.currentSave = &save, .monsterWorld = world};
    save.world = captureWorldState(character, ctx);
    std::string envelope = sealSaveEnvelope(save.id, boost::json::serialize(save.toJson()), key);
    benchmark::DoNotOptimize(envelope);
  }
}
BENCHMARK(BM_CaptureEncodeSeal)->Unit(benchmark::kMillisecond);

void BM_ListTwentySaves(benchmark::State& state) {
  engine::VirtualExecutor ex;
  // The process id keeps two runs at the same time out of each other's directory; leftovers under
  // the same name are cleared first.
  const fs::path dir = fs::temp_directory_path() / ("save-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // The inner block destroys the repository, then the stores it was given, before the directory
    // is removed below.
    engine::Preferences prefs(dir / "preferences.json");
    engine::MemorySecureStorage keyring;
    HotbarLocalStore hotbars(prefs);
    SaveRepository repo(prefs, keyring, hotbars);
    const CharacterSnapshot character = fullCharacter();
    for (int i = 0; i < 20; ++i) {
      // Adding i gives each of the 20 saves its own creation time, one unit apart.
      CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000000000 + i});
      // No monster world is passed here, unlike in the capture benchmark.
      save.world = captureWorldState(character, {.currentSave = &save});
      auto f = repo.upsertSave(save);
      ex.runUntilIdle();
      f.get();
    }
    for (auto _ : state) {
      auto f = repo.listSaves();
      // The executor runs until idle before the result is taken, so that work counts in the
      // listing's time.
      ex.runUntilIdle();
      benchmark::DoNotOptimize(f.get().size());
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ListTwentySaves)->Unit(benchmark::kMillisecond);

}  // namespace
