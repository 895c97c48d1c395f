// Spell work per frame on a crowded floor: decoding, gating and playing the
// effects other players relay, an area ball's burst and a chain's jumps over
// 200 creatures. The effect layer's drawing is left out (its stand-in).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "bench_creature_world.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_manager.h"
#include "platform/engine2d/game.h"
#include "platform/runtime/executor.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"
#include "sim/progression/skill_loadout.h"

namespace {

using namespace vorthune;

// The screen a bench's spells touch: it shows and says nothing.
struct QuietSpellUi : SpellUi {
  void banner(const std::string&) const override {}
  void actionBar() const override {}
  void sound(const std::string&) const override {}
  void debug(const std::string&) const override {}
  bool enableAllSpells() const override { return false; }
};

// One object plays the creature, its combat side and the spell caster: body() and combat() both
// hand back this same instance, so a spell that goes from one view to another stays on the same
// hero.
class BenchCaster : public Creature, public CharacterCombat, public SpellCaster {
 public:
  BenchCaster(CreatureManager* m, WorldManager* w) : Creature("Hero", 100, m, 45, w, 32, 30, 30, Creature::Options{}) {}
  CreatureKind kind() const override { return CreatureKind::character; }
  Creature& body() override { return *this; }
  const Creature& body() const override { return *this; }
  CharacterCombat& combat() override { return *this; }
  const CharacterCombat& combat() const override { return *this; }
  const SpellUi& spellUi() const override { return ui; }
  int64_t level() const override { return 80; }
  std::optional<std::string> hunterClassId() const override { return std::string("fireMage"); }
  const SkillPointMap& skills() const override { return points; }
  const SkillLoadout& skillLoadout() const override { return *SkillLoadout::empty(); }
  int64_t mana() const override { return 1000; }
  // Mana setters and healing are no-ops and mana() is a constant 1000, so a cast that spends or
  // restores leaves the hero as it was, and the thousandth iteration starts from the same state as
  // the first.
  void setMana(int64_t) override {}
  int64_t maxMana() const override { return 1000; }
  void setMaxMana(int64_t) override {}
  void applyIncomingHeal(int64_t) override {}
  QuietSpellUi ui;
  SkillPointMap points;
};

// A 64x64 floor with 200 monsters spread around the caster.
struct SpellScene {
  // The order matters: the floor is materialized before the map binds it, the map exists before
  // the world that refers to it, and the manager and world exist before the hero and monsters,
  // which are built with raw pointers to both.
  SpellScene() {
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(64, 64));
    // Walkable ground everywhere: a tile without ground stops rays and lines.
    for (auto& c : l["ground"].cells()) c = 3900;
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    runtime.materializeFromCached(CachedFloorMap(64, 64, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
    creatures = std::make_shared<CreatureManager>(benchCreatureWorld());
    hero = std::make_shared<BenchCaster>(creatures.get(), world.get());
    creatures->setCharacter(hero.get(), hero.get());
    creatures->addCreature(hero);
    for (int64_t i = 0; i < 200; ++i) {
      Monster::Stats s;
      s.displayName = "Cave Rat";
      s.maxHitPoints = 80;
      // The steps of 7 and 3 modulo 21 give three columns (20, 27, 34) and seven rows (20, 23 and
      // so on to 38), a pattern that repeats after 21 monsters. So the 200 stand stacked nine or
      // ten to a tile; monster 4, for example, is at (27, 32).
      auto m = std::make_shared<Monster>(s, creatures.get(), 7, world.get(), 20 + (i * 7) % 21, 20 + (i * 3) % 21);
      // The same floor number as the runtime's and as the relayed records' floorId.
      m->simFloorId(1);
      creatures->addCreature(m);
      monsters.push_back(m);
    }
    // In the scene, as on a played floor: chains and marks reach only those.
    game->world().add(creatures);
    // The executor is drained before and after a single 16 ms tick, so that work queued by
    // attaching or by the tick finishes here and not inside a timed loop.
    game->attach({1280, 720});
    ex.runUntilIdle();
    game->tick(0.016);
    ex.runUntilIdle();
  }
  // Detaching runs before any member is destroyed, while the creatures the game holds and the
  // world they point to are still alive.
  ~SpellScene() { game->detach(); }
  // Members are destroyed from the bottom up, so the declaration order is part of the design: the
  // game lets go of the manager first, the hero and monsters are released next, and the world, map
  // and runtime they lean on go last. Keep new members below whatever they point to.
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
  std::shared_ptr<CreatureManager> creatures;
  std::shared_ptr<BenchCaster> hero;
  std::vector<std::shared_ptr<Monster>> monsters;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
};

// Builds the 1000 JSON texts once, outside the timed loop, so that the benchmark pays for parsing
// but not for serializing. The values follow from the index alone, which keeps runs comparable.
std::vector<std::string> mixedRecords() {
  static const char* kinds[] = {"hmm", "hmm_fire", "gfb", "gfb_ice", "hdm", "sd", "chain", "death_wave",
                                "stance_haste", "potion_hp", "rock_throw", "shuriken_throw", "exura", "rage"};
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    NetSpellFx fx;
    fx.kind = kinds[i % std::size(kinds)];
    fx.floorId = 1;
    fx.fromX = 320 + i % 50;
    fx.fromY = 330;
    fx.toX = 400 + i % 90;
    fx.toY = 410;
    // Radii cycle through 0, 16, 32, 48 and 64, except for the death wave's 300. Record 8 gets 8 %
    // 5 = 3, so 48; record 7 is a death wave and gets 300.
    fx.radius = fx.kind == "death_wave" ? 300 : (i % 5) * 16.0;
    // Three points as flat x, y pairs, set for chains only.
    if (fx.kind == "chain") fx.points = {400, 400, 420, 410, 440, 430};
    // Forty senders take turns, 25 records each per pass.
    fx.peerId = "peer-" + std::to_string(i % 40);
    out.push_back(boost::json::serialize(fx.toJson()));
  }
  return out;
}

void BM_SpellFx(benchmark::State& state) {
  SpellScene scene;
  const auto records = mixedRecords();
  RemoteSpellFxGate gate;
  // Kept outside the loop so that time runs on across iterations; starting again at zero would
  // show the gate a clock that jumps back. One peer's records lie 40 * 50,000 = 2,000,000
  // microseconds apart, also from one pass to the next, since 1000 is a multiple of 40.
  int64_t now = 0;
  for (auto _ : state) {
    for (const std::string& text : records) {
      now += 50'000;  // 20 records a second: no peer is held back
      boost::system::error_code ec;
      const auto v = boost::json::parse(text, ec);
      if (ec) continue;
      const auto fx = NetSpellFx::fromJson(v);
      if (!fx) continue;
      // As the online sync takes a record: cleaned first, then the peer's budget.
      auto clean = gate.sanitize(*fx);
      if (clean && !gate.admit(clean->peerId.value_or(""), now)) clean.reset();
      // The null effect layer takes the calls, so the time covers the dispatch of a record and not
      // its drawing.
      if (clean) playRelayedSpellFx(*clean, NullSpellFx::instance());
      benchmark::DoNotOptimize(clean);
    }
  }
  // Counts each record read, including those that the parser or the gate drops.
  state.SetItemsProcessed(state.iterations() * int64_t(records.size()));
}
BENCHMARK(BM_SpellFx)->Unit(benchmark::kMicrosecond);

void BM_AreaBallBurst(benchmark::State& state) {
  SpellScene scene;
  Spells::resetCatalogue();
  // Looked up after the reset, so the reference is to the entry in the fresh catalogue.
  const SpellDef& ball = Spells::greatFireball();
  // The centre of tile (30, 30) in world pixels: 16 * 30 + 8 = 488 on both axes.
  const engine::e2d::Vector2 at(16 * 30 + 8, 16 * 30 + 8);
  int64_t hits = 0;
  for (auto _ : state) {
    Spells::_applyAreaBallImpact(*scene.hero, at, 40, "fire", scene.monsters[0].get(), ball, 48,
                                 [&](Creature&) { ++hits; });
  }
  benchmark::DoNotOptimize(hits);
  // Callback calls per burst, averaged over the iterations.
  state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_AreaBallBurst)->Unit(benchmark::kMicrosecond);

// The rays of a 24-ray wave from the caster through the crowd, as a cast
// builds them before it strikes (the inferno's rays go past every creature).
void BM_RadialWaveRays(benchmark::State& state) {
  SpellScene scene;
  // The obstacle layer is fetched through a callback, which holds a bare pointer to the scene's
  // world; the scene is declared first and therefore outlives this object.
  EffectSpellFx fx(scene.creatures.get(),
                   [w = scene.world.get()]() -> std::shared_ptr<const MapLayer> { return w->getObstaclesLayer(); });
  const engine::e2d::Vector2 at(16 * 30 + 8, 16 * 30 + 8);
  size_t hits = 0;
  for (auto _ : state) hits += fx.buildWaveRays(RadialWaveLook::inferno, at).size();
  benchmark::DoNotOptimize(hits);
  // The number of entries buildWaveRays returns per call, not a count of creatures struck.
  state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RadialWaveRays)->Unit(benchmark::kMicrosecond);

void BM_ChainFiveHops(benchmark::State& state) {
  SpellScene scene;
  size_t links = 0;
  // The chain is only built, from the hero to the first monster and onward, and the sizes are
  // summed so that the work cannot be optimized away.
  for (auto _ : state) links += Spells::_buildLightningChain(*scene.hero, *scene.monsters[0], 4, 4).size();
  benchmark::DoNotOptimize(links);
  state.counters["creatures"] = double(links) / double(state.iterations());
}
BENCHMARK(BM_ChainFiveHops)->Unit(benchmark::kMicrosecond);

}  // namespace
