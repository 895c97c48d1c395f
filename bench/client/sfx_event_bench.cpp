// What one batch of simulation events costs in sound: 500 events of a big
// fight over 300 actors mapped to cues and handed to the effect director,
// and one cue the director drops (listener on another floor).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "audio/sfx_director.h"
#include "audio/sfx_event_mapper.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/events.h"

using namespace vorthune;

namespace {

// Stands in for the sound device. play hands out a new voice number per cue, counting from 1, and
// the other calls do nothing, so the benchmarks time the mapper and the director rather than audio
// output.
struct CountingBackend : SfxBackend {
  SfxVoice next = 0;
  SfxVoice play(const AudioEntryPtr&, double, SfxPlayOptions) override { return ++next; }
  void stop(SfxVoice, AudioDuration) override {}
  void setVolume(SfxVoice, double) override {}
  engine::Future<void> preload(std::vector<AudioEntryPtr>) override { return engine::Future<void>::value(); }
};

// Walks its actors on every lookup, as the client world's registry does.
struct CrowdView : ClientSfxWorldView {
  struct Actor {
    int64_t entityId;
    std::string name;
    SfxPos at;
  };
  std::vector<Actor> actors;
  // Ids run from 1 to 300 on a grid 20 wide and 15 deep, all at 100 in the first position field,
  // as the listener is. For i = 6 that gives id 7, "Skeleton Warrior", at (16, 10).
  CrowdView() {
    const char* names[] = {"Rat King", "Skeleton Warrior", "Cave Spider", "Giant Rat", "Bog Hag"};
    for (int64_t i = 0; i < 300; ++i)
      actors.push_back({i + 1, names[i % 5], SfxPos{100, double(10 + i % 20), double(10 + i / 20)}});
  }
  // A linear scan, so id 300 costs 300 comparisons and an unknown id costs as many. The pointer
  // leads into `actors` and holds only while that vector is unchanged; entityName and entityPos
  // turn null into nullopt.
  const Actor* find(int64_t id) const {
    for (const Actor& a : actors)
      if (a.entityId == id) return &a;
    return nullptr;
  }
  std::optional<std::pair<int64_t, int64_t>> tileGidsAt(int64_t, int64_t, int64_t) const override {
    return std::pair<int64_t, int64_t>{3390, 0};
  }
  std::optional<std::string> entityName(int64_t id) const override {
    const Actor* a = find(id);
    return a ? std::optional<std::string>(a->name) : std::nullopt;
  }
  std::optional<SfxPos> entityPos(int64_t id) const override {
    const Actor* a = find(id);
    return a ? std::optional<SfxPos>(a->at) : std::nullopt;
  }
  std::optional<bool> isFemale(const std::string&) const override { return false; }
  std::string localActorId() const override { return "local"; }
  // The "peer" actors that fightBatch moves get nullopt here; only "local" has a place, the
  // listener's own.
  std::optional<SfxPos> actorPos(const std::string& id) const override {
    if (id == "local") return listener();
    return std::nullopt;
  }
  std::optional<SfxPos> listener() const override { return SfxPos{100, 20, 20}; }
};

// The wav files are only named: CountingBackend opens none of them. "combat/hit_slime" is also the
// key that BM_SfxDroppedCue plays.
const char* kBenchCatalog = R"({"sfx": [
  {"id": "combat/hit_slime", "file": "audio/sfx/a.wav", "durationMs": 200},
  {"id": "combat/hit_player_soft", "file": "audio/sfx/b.wav", "durationMs": 200},
  {"id": "monster/generic_hurt", "file": "audio/sfx/c.wav", "durationMs": 300},
  {"id": "monster/generic_death", "file": "audio/sfx/d.wav", "durationMs": 500},
  {"id": "step/forest", "file": "audio/sfx/e.wav", "durationMs": 150},
  {"id": "spell/fire_cast", "file": "audio/sfx/f.wav", "durationMs": 400}
]})";

std::vector<SimEventPtr> fightBatch() {
  std::vector<SimEventPtr> out;
  for (int64_t i = 0; i < 500; ++i) {
    // 7 shares no factor with 300, so the first 300 steps reach every id once. As 300 is a
    // multiple of 5, each event kind keeps to one creature name: i = 4 gives id 29, a "Giant Rat",
    // and so does every other kill.
    int64_t id = 1 + (i * 7) % 300;
    switch (i % 5) {
      case 0: {
        EntityDamagedEvent e;
        e.entityId = id, e.damageDealt = 12;
        out.push_back(makeEvent(e));
        break;
      }
      case 1: {
        ActorDamagedEvent e;
        e.actorId = "local", e.damageDealt = 8, e.hp = 200, e.maxHp = 300, e.sourceEntityId = id;
        out.push_back(makeEvent(e));
        break;
      }
      case 2: {
        MoveStartedEvent e;
        // i is 2, 7, 12 and so on here, so i % 30 yields just six peers, "peer2" to "peer27".
        e.actorId = "peer" + std::to_string(i % 30), e.floorId = 100, e.toX = i % 40, e.toY = i % 30;
        out.push_back(makeEvent(e));
        break;
      }
      case 3: {
        SpellCastEvent e;
        e.actorId = "local", e.spellId = 9003, e.accepted = true;
        out.push_back(makeEvent(e));
        break;
      }
      default: {
        EntityKilledEvent e;
        e.entityId = id;
        out.push_back(makeEvent(e));
        break;
      }
    }
  }
  return out;
}

// `view` is declared before `mapper` because the mapper is constructed from it. The fixed random
// seed keeps runs comparable.
struct SfxBenchRig {
  engine::VirtualExecutor ex;
  SfxDirector director{[] { return 1.0; }, std::make_shared<SfxRandom>(3)};
  CrowdView view;
  SfxEventMapper mapper{view};
  SfxBenchRig() {
    // The catalogue is filled before the director is told of it, and the executor then drains, so
    // that queued start-up work stays out of the timed loops.
    AudioCatalog::loadFromJsonString(kBenchCatalog);
    director.useBackend(std::make_shared<CountingBackend>());
    director.catalogLoaded();
    ex.runUntilIdle();
    director.listener = view.listener();
  }
  // The catalogue is static and would otherwise stay filled after this rig is gone.
  ~SfxBenchRig() { AudioCatalog::clear(); }
};

void BM_SfxEventBatch(benchmark::State& state) {
  SfxBenchRig rig;
  const std::vector<SimEventPtr> batch = fightBatch();
  for (auto _ : state) {
    // Each batch a frame later, so the repeat throttles see time pass.
    rig.ex.advance(engine::milliseconds(16));
    // One iteration is the whole batch, so the reported time covers 500 events and whatever cues
    // they map to.
    for (const SimEventPtr& e : batch)
      for (const SfxCue& cue : rig.mapper.cuesFor(*e)) rig.director.play(cue);
  }
  state.counters["events"] = double(batch.size());
}
BENCHMARK(BM_SfxEventBatch)->Unit(benchmark::kMicrosecond);

void BM_SfxDroppedCue(benchmark::State& state) {
  SfxBenchRig rig;
  SfxCue far;
  far.key = "combat/hit_slime";
  // 205 against the listener's 100 in the first field is what puts this cue on another floor.
  far.at = SfxPos{205, 1, 1};
  for (auto _ : state) benchmark::DoNotOptimize(rig.director.play(far));
}
BENCHMARK(BM_SfxDroppedCue)->Unit(benchmark::kNanosecond);

}  // namespace
