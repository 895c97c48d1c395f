/*
 * Carries one save through a play session, from `begin` to `clear`. `applyToCharacter` puts the
 * save onto the live character, and `captureWorldSnapshot` copies the live state back into it.
 * `persist` queues a link that captures, writes the local hotbar and then either stores the save
 * or asks the connected world for a checkpoint. The methods share `_save`, and coroutines take
 * their own pointer to it because the session may move on while they wait.
 */
#include "save/save_session.h"

#include <chrono>
#include <cstdio>

#include "save/save_migrations.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

namespace {

// Completes when `f` does or after `ms`, whichever is first; never fails.
engine::Future<void> atMost(engine::Future<void> f, int64_t ms) {
  // The timer and the completion of `f` share one `settled` flag: the first to run sets it and
  // completes `done`, and the other returns, so `done` is completed once. An error in `f` counts
  // as completion and is not passed on.
  engine::Completer<void> done;
  auto settled = std::make_shared<bool>(false);
  auto timer = std::make_shared<engine::Timer>(engine::Executor::current().addTimer(engine::milliseconds(ms), [done, settled] {
    if (std::exchange(*settled, true)) return;
    done.complete();
  }));
  f.onComplete([done, settled, timer] {
    if (std::exchange(*settled, true)) return;
    timer->cancel();
    done.complete();
  });
  return done.future();
}

}  // namespace

void SaveSession::begin(std::shared_ptr<CharacterSave> save) {
  _save = std::move(save);
  _hotbars.activeCharacterId = _save->id;
  _hotbarLoaded = false;
  // Play time is this base plus the time since `_sessionStartedOnClock`, so both are taken
  // together here.
  _playSecondsAtStart = _save->world.playTimeSeconds;
  const codec::WireTime now = wallClockNow();
  _sessionStartedAt = now;
  _sessionStartedOnClock = engine::Executor::current().now();
  _save->lastPlayedAt = now;
}

// The local hotbar is loaded and the crystals are migrated before the write, so the stored record
// holds both results.
engine::Future<void> SaveSession::start(std::shared_ptr<CharacterSave> save) {
  begin(save);
  co_await loadLocalHotbar();
  migrateCrystalSlotsInSave(*save);
  co_await _repository.upsertSave(*save);
}

// Only the session state is set: no local hotbar is read, no crystal is moved and nothing is
// stored.
void SaveSession::startRemote(std::shared_ptr<CharacterSave> save) { begin(std::move(save)); }

engine::Future<void> SaveSession::loadLocalHotbar() {
  std::shared_ptr<CharacterSave> save = _save;
  if (!save) co_return;
  std::optional<HotbarLocalSnapshot> snapshot = co_await _hotbars.loadSnapshot(save->id);
  if (!snapshot) co_return;
  save->world.hotbarItemIds = snapshot->slots;
  save->world.hotbarHealthPotionItemId = snapshot->healthPotionItemId;
  save->world.hotbarManaPotionItemId = snapshot->manaPotionItemId;
  // Another save may have begun during the load; the flag belongs to the current one, so a late
  // result must not set it.
  if (save == _save) _hotbarLoaded = true;
}

// Whole seconds only: a base of 100 and 2.9 seconds elapsed give 102. A negative difference counts
// as 0, so the total does not fall below the base.
int64_t SaveSession::currentPlayTimeSeconds() const {
  if (!_sessionStartedOnClock) return _playSecondsAtStart;
  const auto elapsed = engine::Executor::current().now() - *_sessionStartedOnClock;
  const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  return _playSecondsAtStart + std::max<int64_t>(0, micros / 1'000'000);
}

namespace {

// The chain's tail: completes when `f` does, value or error.
engine::Future<void> settled(const engine::Future<void>& f) {
  engine::Completer<void> done;
  f.onComplete([done] { done.complete(); });
  return done.future();
}

}  // namespace

// The caller gets the link itself, with its error, while the chain keeps a tail that completes
// either way. Chaining on the link would make one failed save fail the next at its first
// `co_await`.
engine::Future<void> SaveSession::persist(std::optional<CharacterPieceAppearance> appearance) {
  engine::Future<void> link = runAfter(_persistChain, std::move(appearance));
  _persistChain = settled(link);
  return link;
}

engine::Future<void> SaveSession::runAfter(engine::Future<void> previous,
                                           std::optional<CharacterPieceAppearance> appearance) {
  co_await previous;  // never fails: it is a settled tail
  co_await _persistNow(std::move(appearance));
}

// The new world state is built apart and moved into the save only when complete, so an exception
// while reading the character or the world leaves the save unchanged. `currentSave` gives the
// capture the old state to draw on.
void SaveSession::captureWorldSnapshot() {
  if (!_save || !_character) return;
  try {
    CharacterSnapshot live = _character->snapshot();
    CaptureContext ctx;
    ctx.currentSave = _save.get();
    ctx.soloPlay = soloPlay();
    ctx.playTimeSeconds = currentPlayTimeSeconds();
    if (ctx.soloPlay && captureMonsterWorld) ctx.monsterWorld = captureMonsterWorld();
    if (_captureWorld) {
      ctx.activeInstance = _captureWorld->activeInstance();
      if (ctx.soloPlay) {
        ctx.takenChestItems = _captureWorld->takenChestItems();
        ctx.nightReignGoldHeld = _captureWorld->nightReignGoldHeld();
        ctx.soloMarket = _captureWorld->soloMarket();
        ctx.soloStash = _captureWorld->soloStash();
      }
    }
    ctx.nowEpochMs = wallClockNow().epochMs();
    CharacterWorldState world = captureWorldState(live, ctx);
    // The bar the player edits is the one saved, potion bindings with it.
    if (_actionBar) {
      const HotbarLocalSnapshot bar = _actionBar->currentSlots();
      world.hotbarItemIds = bar.slots;
      world.hotbarHealthPotionItemId = bar.healthPotionItemId;
      world.hotbarManaPotionItemId = bar.manaPotionItemId;
    }
    _save->appearance = live.appearance;
    _save->spriteId = live.appearance.spriteId();
    _save->world = std::move(world);
    if (_captureWorld) _captureWorld->captured(_save->world);
  } catch (const std::exception& e) {
    // Before the world binds its character: the save keeps its last state.
    std::fprintf(stderr, "SaveSession capture skipped: %s\n", e.what());
  }
}

engine::Future<void> SaveSession::_persistNow(std::optional<CharacterPieceAppearance> appearance) {
  // Held for the whole link: a `clear()` during a wait does not change which save is written. A
  // link that starts after `clear()` finds none and stores nothing.
  std::shared_ptr<CharacterSave> save = _save;
  if (!save) co_return;
  captureWorldSnapshot();
  // Applied after the capture, which would otherwise overwrite it with the live look.
  if (appearance) {
    save->appearance = *appearance;
    save->spriteId = appearance->spriteId();
  }
  save->lastPlayedAt = wallClockNow();
  HotbarLocalSnapshot bar;
  if (_actionBar) {
    bar = _actionBar->currentSlots();
  } else {
    bar.slots = save->world.hotbarItemIds;
    bar.healthPotionItemId = save->world.hotbarHealthPotionItemId;
    bar.manaPotionItemId = save->world.hotbarManaPotionItemId;
  }
  bar.hasPotionBinds = true;
  // Written in world play too, and before the connection test, so the device keeps the bar even
  // when the world is not reachable.
  co_await _hotbars.saveSnapshot(save->id, bar);
  if (soloPlay()) {
    co_await _repository.upsertSave(*save);
    co_return;
  }
  if (!_world || !_world->isConnected()) co_return;
  const std::string actor = _world->actorId();
  // Without an actor id there is nobody to address the intents to, but the checkpoint is still
  // requested.
  if (!actor.empty()) {
    auto hotbar = std::make_shared<SetHotbarIntent>();
    hotbar->actorId = actor;
    hotbar->slots = bar.slots;
    hotbar->healthPotionItemId = bar.healthPotionItemId;
    hotbar->manaPotionItemId = bar.manaPotionItemId;
    hotbar->includesPotionBinds = true;
    _world->sendIntent(hotbar);
    _world->sendIntent(std::make_shared<SetAppearanceIntent>(SetAppearanceIntent::wear(actor, save->appearance)));
  }
  engine::Future<void> checkpoint;
  try {
    checkpoint = _world->requestCheckpoint();
  } catch (const std::exception&) {
    co_return;  // a checkpoint that cannot be asked for is not waited for
  }
  // The wait ends after at most 2000 ms, and a checkpoint that fails ends it without an error for
  // the caller.
  co_await atMost(checkpoint, kCheckpointWaitMs);
}

// Needs both a save and a character. `planRestore` works out the whole plan first; the character
// and the action bar then take their parts of it.
void SaveSession::applyToCharacter() {
  if (!_save || !_character) return;
  RestoreContext ctx;
  ctx.soloPlay = soloPlay();
  if (!ctx.soloPlay && _world) ctx.worldRates = _world->worldRates();
  ctx.nowEpochMs = wallClockNow().epochMs();
  ctx.hotbarLoaded = _hotbarLoaded;
  ctx.rules = _actionBar;
  RestorePlan plan = planRestore(*_save, ctx);
  std::vector<SavedItem> leftovers = _character->restore(plan);
  if (_actionBar) _actionBar->applySaved(plan.hotbar, plan.healthPotionBind, plan.manaPotionBind);
  // Nothing the save holds is dropped: what neither slot nor bag took waits
  // in the solo stash (and stays listed here if even that is full).
  unplacedItems = stashLeftovers(_save->world, leftovers);
}

// Drops the session's hold on the save without writing it, so a last `persist` has to finish
// before this call.
void SaveSession::clear() {
  _save.reset();
  _hotbars.activeCharacterId.reset();
  _hotbarLoaded = false;
  _sessionStartedAt.reset();
  _sessionStartedOnClock.reset();
  if (_actionBar) _actionBar->clearForCharacterSession();
}

}  // namespace vorthune
