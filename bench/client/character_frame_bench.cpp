// One frame of the local hero alone: its update and its drawing at zoom 3,
// dressed in layered sheets with four armour pieces, a weapon in each hand
// and wings, three gain numbers over it and twenty other players' figures
// next to it, in the city of solo play over the drawn bundle. Also counts
// what reading the held keys allocates, as the hero reads them every frame.
#include <benchmark/benchmark.h>

#include "bench_solo_session.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character.h"
#include "components/game/player/character_input_rules.h"
#include "imports/item_balance.h"
#include "platform/gfx/canvas.h"
#include "sim/items/gear_classes.h"

int64_t benchAllocationCount();

namespace character_frame_bench_detail {

using namespace vorthune;

// Another player's figure as the hero reads it: posed, on the floor, still.
struct StandingPeer final : FollowablePeer {
  StandingPeer(int64_t floor, TileXY tile) : floor(floor), tile(tile) {}
  bool inWorld() const override { return true; }
  bool onFloor(int64_t f) const override { return f == floor; }
  bool hasPose() const override { return true; }
  engine::e2d::Vector2 shownPosition() const override { return {double(tile.x) * 16, double(tile.y) * 16}; }
  TileXY authGridTile() const override { return tile; }
  int64_t shownHitPoints() const override { return 100; }
  int64_t floor;
  TileXY tile;
};

constexpr int64_t kBenchWings = 99001;

// The held keys as the game screen hands them to the hero.
struct HeldKeys : CharacterControlsPort {
  const engine::e2d::KeySet* physicalKeys() const override { return &held; }
  engine::e2d::KeySet held;
};

// The running world as the hero asks it, with the bench's players standing
// beside the hero in place of the presence layer's.
struct CrowdedWorld final : CharacterWorld {
  CharacterWorld* under = &inertCharacterWorld();
  const std::vector<FollowablePeerPtr>* peers = nullptr;
  bool barkSkin() const override { return under->barkSkin(); }
  void relaySpellFx(const NetSpellFx& fx) override { under->relaySpellFx(fx); }
  void banner(const std::string& text) override { under->banner(text); }
  bool textFieldFocused() const override { return under->textFieldFocused(); }
  std::vector<MapSign> signs() const override { return under->signs(); }
  engine::Future<LayeredCharacterSheets::Ptr> loadSheets(const CharacterPieceAppearance& look,
                                                         const std::optional<ArmorLayerSet>& armor) override {
    return under->loadSheets(look, armor);
  }
  bool enhanceGlowShown() const override { return under->enhanceGlowShown(); }
  bool isSimAuthority() const override { return under->isSimAuthority(); }
  bool remoteSessionConnected() const override { return under->remoteSessionConnected(); }
  void notifyEquipmentUI() override { under->notifyEquipmentUI(); }
  const std::vector<FollowablePeerPtr>& remotePeers() override { return *peers; }
  FollowablePeerPtr presenceOfPeer(const std::string& peerId) override { return under->presenceOfPeer(peerId); }
};

struct DressedHero : bench_support::BenchSoloSession {
  std::vector<FollowablePeerPtr> peers;
  CrowdedWorld crowd;
  HeldKeys keys;
  engine::e2d::KeySet& held = keys.held;
  bool ready = false;

  DressedHero() {
    if (!loadBundle("vorthune-hero-bench") || !start(100, {100, 110}, [this] { tick(); })) return;
    dress(hero());
    for (int i = 0; i < 30; ++i) tick();
    ready = hero().layeredSheets() != nullptr;
  }
  // The world goes before the peers and keys its hero reads.
  ~DressedHero() {
    session.reset();
    ex.runUntilIdle();
  }
  Character& hero() { return *session->solo->hero(); }
  void tick() {
    session->game->tick(1.0 / 60);
    ex.advance(engine::Duration(16667));
    ex.runUntilIdle();
  }
  void dress(Character& h) {
    ItemBalanceEntry wings;
    wings.id = kBenchWings;
    wings.kind = ItemKind::wings;
    ItemBalanceData::byId().set(kBenchWings, wings);
    using EQ = items::EquipSlot;
    const std::pair<EQ, int64_t> worn[] = {{EQ::helmet, 7830}, {EQ::armor, 7832},     {EQ::trousers, 7834},
                                           {EQ::boots, 7836},  {EQ::leftHand, 8700}, {EQ::rightHand, 8712},
                                           {EQ::wings, kBenchWings}};
    for (const auto& [slot, classId] : worn) h.equipment.slots[size_t(slot)] = ItemFactory::create(classId, false);
    h.onEquipmentChange();
    const TileXY at{h.gridPosition.x(), h.gridPosition.y()};
    for (int64_t i = 0; i < 20; ++i)
      peers.push_back(std::make_shared<StandingPeer>(100, TileXY{at.x - 5 + i % 10, at.y + (i < 10 ? -2 : 2)}));
    if (h.ports.world) crowd.under = h.ports.world;
    crowd.peers = &peers;
    h.ports.world = &crowd;
    h.ports.controls = &keys;
  }
  void freshGains() {
    hero().experienceGainAnimations.clear();
    for (int64_t amount : {25, 140, 3}) hero().experienceGainAnimations.emplace_back(amount);
  }
};

void BM_CharacterFrame(benchmark::State& state) {
  DressedHero f;
  if (!f.ready) {
    state.SkipWithError("no drawn bundle, or the hero's sheets did not load");
    return;
  }
  Character& hero = f.hero();
  engine::gfx::Image frame = engine::gfx::Image::create(1280, 720);
  // One canvas for the run: what is timed is the hero, not opening a canvas.
  engine::gfx::Canvas canvas(frame);
  const engine::e2d::Vector2 at = hero.position;
  int64_t frames = 0;
  f.freshGains();
  for (auto _ : state) {
    // A gain number floats for about a second: three fresh ones every 40
    // frames keep three on screen; making them is a gain's cost, not a frame's.
    if (frames % 40 == 0) {
      state.PauseTiming();
      f.freshGains();
      state.ResumeTiming();
    }
    hero.update(1.0 / 60);
    canvas.save();
    canvas.scale(3);
    canvas.translate(1280.0 / 6 - at.x, 720.0 / 6 - at.y);
    hero.renderStage(canvas);
    canvas.restore();
    ++frames;
    benchmark::DoNotOptimize(frame.premultipliedPixel(640, 360));
  }
  state.counters["gains"] = double(hero.experienceGainAnimations.size());
  state.counters["peers"] = double(f.peers.size());

  // The held keys as the hero reads them each frame, with two held.
  f.held.insert(engine::e2d::LogicalKey::character('w'));
  f.held.insert(engine::e2d::LogicalKey::character('d'));
  const int64_t before = benchAllocationCount();
  std::optional<TileXY> dir;
  for (int i = 0; i < 1000; ++i) dir = character_rules::walkDirectionFrom(*hero.ports.controls->physicalKeys());
  benchmark::DoNotOptimize(dir);
  state.counters["held_key_read_allocs"] = double(benchAllocationCount() - before) / 1000;
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace character_frame_bench_detail
