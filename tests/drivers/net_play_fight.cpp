#include "drivers/net_play_drive.h"

namespace net_play_drive {

// The monster a player would pick: near and weak, living, on this floor
// (or the one of that id), once the floor's monsters have all come in.
std::shared_ptr<NetMonsterProxy> Player::choosePrey(int64_t only, const std::string& otherwise) {
  NetWorldSync* sync = _session->solo->netWorldSync();
  if (!sync) fail("no replication");
  frames(60);  // every monster of the floor reported
  std::shared_ptr<NetMonsterProxy> prey;
  size_t seen = 0;
  int steady = 0;
  waitFor(
      [&] {
        double best = 1e18;
        size_t candidates = 0;
        prey.reset();
        for (const auto& [id, proxy] : sync->monsterProxies()) {
          if (proxy->dead() || !proxy->showOnThisFloor() || proxy->isUntargetable() || proxy->isFriendly()) continue;
          if (only && id != only) continue;
          ++candidates;
          // Near and weak first: a level-1 hunter's few points a hit take
          // a strong monster minutes of wall time on a loaded machine.
          const double d = (proxy->position - hero().position).length() / 16 + double(proxy->maxHitPoints);
          if (d < best) best = d, prey = proxy;
        }
        // On a loaded machine the floor's monsters arrive over several
        // updates: choose once their number has held for 60 frames.
        if (candidates != seen) seen = candidates, steady = 0;
        return prey != nullptr && ++steady >= 60;
      },
      otherwise, 60);
  return prey;
}

// Two to four tiles from the chosen monster, standing, with it as the
// hero's target: what a spell aimed at it needs (a leap from beside it
// would land where the hero stands).
void Player::aim(int64_t only) {
  std::shared_ptr<NetMonsterProxy> prey = choosePrey(only, "no monster to aim at");
  CreatureManager& creatures = *_session->solo->creatureManager();
  auto apart = [&] {
    const int64_t dx = hero().gridPosition.x() - prey->gridPosition.x(),
                  dy = hero().gridPosition.y() - prey->gridPosition.y();
    return std::max(std::abs(dx), std::abs(dy));
  };
  int64_t frame = 0;
  waitFor(
      [&] {
        if (prey->dead()) fail("the aimed monster died");
        const bool standing = !hero().moving() && hero().moveQueue.isEmpty();
        const int64_t d = apart();
        if (d >= 2 && d <= 4 && standing) return true;
        if (frame++ % 30 != 0 || !standing) return false;
        if (d > 4) {
          creatures.findPathAndMoveNearby(prey->gridPosition, hero(), nullptr, 1, 1, 4);
        } else {  // beside it: three tiles back the way the hero came
          auto away = [](int64_t from, int64_t to) { return from == to ? 0 : from > to ? 3 : -3; };
          creatures.findPathAndMoveNearby(
              GridPosition::fromXY(hero().gridPosition.x() + away(hero().gridPosition.x(), prey->gridPosition.x()),
                                   hero().gridPosition.y() + away(hero().gridPosition.y(), prey->gridPosition.y())),
              hero(), nullptr, 1, 1, 1);
        }
        return false;
      },
      "never stood two to four tiles from the monster", 60);
  creatures.setCharactersTarget(*prey);
  frames(5);
  say("aimed id=" + std::to_string(prey->netEntityId.value_or(0)) + " tile=" + tileText(prey->position) +
      " from=" + tileText(hero().position));
}

// The hero's target and its life drain, as the game holds them now.
void Player::reportTargeting() {
  const Creature* t = hero().target();
  std::string who = "none";
  if (t && t->remoteActorId()) who = "actor=" + *t->remoteActorId();
  else if (const auto* m = dynamic_cast<const NetMonsterProxy*>(t))
    who = "id=" + std::to_string(m->netEntityId.value_or(0));
  else if (t) who = "other";
  say("targeting " + who + " drain=" + (hero().lifeDrainTarget() ? "1" : "0"));
}

// A tap on the other player's figure, as a player picks a foe (PvP on),
// from where the hero stands: the hero's target is its counterpart.
void Player::targetPlayer(const std::string& actor) {
  NetPlayerProxy& foe = proxyOf(actor);
  NetWorldSync& sync = *_session->solo->netWorldSync();
  int64_t frame = 0;
  waitFor(
      [&] {
        RemotePlayerSim* sim = sync.remoteSim(actor);
        if (sim && hero().target() == static_cast<Creature*>(sim)) return true;
        if (frame++ % 30 == 0) {
          foe.onTapDown();
          foe.onTapUp();
        }
        return false;
      },
      "the hero never took " + actor + " as its target", 30);
  frames(5);
  say("aimed actor=" + actor + " tile=" + tileText(foe.position) + " from=" + tileText(hero().position));
}

// The hero fights as a player makes it: it walks up to the nearest
// monster proxy, which becomes its target, and attacks by itself.
void Player::hunt(const std::string& png, int64_t only) {
  std::shared_ptr<NetMonsterProxy> prey = choosePrey(only, "no monster to hunt");
  say("hunting id=" + std::to_string(prey->netEntityId.value_or(0)));
  CreatureManager& creatures = *_session->solo->creatureManager();
  int64_t frame = 0;
  bool shotTaken = false;
  waitFor(
      [&] {
        reportMonsters();
        if (prey->dead()) return _monsters[prey->netEntityId.value_or(0)].killed;
        if (!png.empty() && !shotTaken && !prey->damageNumbers.empty()) {
          shotTaken = true;
          shot(png);
        }
        // Twice a second: close in while out of reach, and aim again.
        if (frame++ % 30 == 0) {
          if (hero().target() != prey.get()) creatures.setCharactersTarget(*prey);
          if (!hero().targetInRange() && !hero().moving() && hero().moveQueue.isEmpty())
            creatures.findPathAndMoveNearby(prey->gridPosition, hero(), nullptr, 2, 3, 1);
        }
        return false;
      },
      "the monster never died", 150);
}

// Stand by another player's fight: twice a second, when more than three
// tiles from its figure, walk back to two tiles short of it on this
// side. Never beside it: a follower at its heels takes the tiles it needs
// to reach its foe.
void Player::follow(const std::string& actor) {
  NetPlayerProxy& leader = proxyOf(actor);
  CreatureManager& creatures = *_session->solo->creatureManager();
  auto killedNow = [&] {
    size_t killed = 0;
    for (const auto& [id, w] : _monsters) killed += w.killed ? 1 : 0;
    return killed;
  };
  reportMonsters();
  const size_t killedBefore = killedNow();
  say("following actor=" + actor);
  int64_t frame = 0;
  waitFor(
      [&] {
        reportMonsters();
        if (killedNow() > killedBefore) return true;
        if (frame++ % 30 == 0) {
          hero().setTarget(nullptr);
          const GridPosition at = GridPosition::fromAbs(leader.position.x + 8, leader.position.y + 8);
          const int64_t dx = hero().gridPosition.x() - at.x(), dy = hero().gridPosition.y() - at.y();
          if (std::max(std::abs(dx), std::abs(dy)) > 3 && !hero().moving() && hero().moveQueue.isEmpty()) {
            auto shortOf = [](int64_t d) { return d < 0 ? std::max<int64_t>(d, -2) : std::min<int64_t>(d, 2); };
            creatures.findPathAndMoveNearby(GridPosition::fromXY(at.x() + shortOf(dx), at.y() + shortOf(dy)), hero(),
                                            nullptr, 1, 1, 1);
          }
        }
        return false;
      },
      "no monster died while following " + actor, 150);
}

NetPlayerProxy& Player::proxyOf(const std::string& actor) {
  NetPlayerProxy* proxy = nullptr;
  waitFor(
      [&] {
        proxy = _session->solo->netWorldSync()->proxyForActor(actor);
        return proxy != nullptr;
      },
      "no proxy of " + actor, 60);
  return *proxy;
}

// What a cast of the hero sends the others besides its intent.
void Player::cast(const std::string& actor) {
  const NetPlayerProxy& at = proxyOf(actor);
  const Vector2 from = hero().position + hero().size * 0.5, to = at.position + at.size * 0.5;
  _session->solo->spells()->broadcastSpellFx(
      Spells::_spellFxRecord(*_session->solo->spells(), "rock_throw", from, to, 0));
  say("cast at=" + actor);
}

// A tap on the other player's figure picks its combat counterpart as the
// target (PvP on); the hero then closes in and attacks by itself, and the
// server's hits come back as the figure's hit points. A hunter's own shot
// is told by its quiver, which the server empties as it pays each arrow:
// another player's hit on the same figure is not this hero's.
void Player::strike(const std::string& actor, double seconds, bool toTheEnd) {
  NetPlayerProxy& first = proxyOf(actor);
  NetWorldSync& sync = *_session->solo->netWorldSync();
  CreatureManager& creatures = *_session->solo->creatureManager();
  const int64_t before = first.hp;
  int64_t hp = first.hp, maxHp = first.maxHp;
  const Weapon* weapon = hero().primaryWeaponItem();
  const bool shoots = weapon && weapon->usesAmmo;
  const int64_t arrows = quiverCount();
  const auto until = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
  int64_t frame = 0;
  waitFor(
      [&] {
        // Looked up each frame: a fallen bot leaves the world, figure and all.
        NetPlayerProxy* foe = sync.proxyForActor(actor);
        if (!foe) return toTheEnd;
        hp = foe->hp;
        maxHp = foe->maxHp;
        if (toTheEnd) {
          const RemotePlayerSim* sim = sync.remoteSim(actor);
          if (foe->hp < 1 || (sim && sim->dead())) return true;
        } else if (seconds > 0 ? Clock::now() >= until : foe->hp < before && (!shoots || quiverCount() < arrows)) {
          return true;
        }
        if (frame++ % 30 == 0) {
          RemotePlayerSim* sim = sync.remoteSim(actor);
          if (!sim || hero().target() != static_cast<Creature*>(sim)) {
            foe->onTapDown();
            foe->onTapUp();
          }
          if (!hero().targetInRange() && !hero().moving() && hero().moveQueue.isEmpty())
            creatures.findPathAndMoveNearby(GridPosition::fromAbs(foe->position.x + 8, foe->position.y + 8), hero(),
                                            nullptr, 2, 3, 1);
        }
        return false;
      },
      "the server never took hit points from " + actor, toTheEnd ? 150 : 90);
  hero().setTarget(nullptr);
  // What the hit changed (the quiver) is told before the hit itself.
  reportVitals();
  reportSocial();
  say("struck actor=" + actor + " hp=" + std::to_string(hp) + "/" + std::to_string(maxHp));
}

// Into the arena as the Arena Master's button sends the party, and the
// nearest mirror bot's figure once the match has put the hero there.
void Player::arena(bool start) {
  if (start) {
    auto& submit = arenaStartMatchSubmit();
    if (!submit || !submit()) fail("no world takes the arena's request");
  }
  NetPresenceLayer* layer = _session->solo->netPresence();
  if (!layer) fail("no presence layer");
  std::string bot;
  waitFor(
      [&] {
        if (_session->solo->floorId() != 103) return false;
        double best = 1e18;
        for (NetPlayerProxy* p : layer->proxies()) {
          if (p->name.rfind("[Bot]", 0) != 0 || p->hp < 1) continue;
          const double d = (p->position - hero().position).length();
          if (d < best) best = d, bot = p->peerId;
        }
        return !bot.empty();
      },
      "no mirror bot in the arena", 90);
  say("arena bot=" + bot);
  // Every bot of the match (one for each player), once the first stands.
  frames(10);
  std::set<std::string> bots;
  for (NetPlayerProxy* p : layer->proxies())
    if (p->name.rfind("[Bot]", 0) == 0 && p->hp >= 1) bots.insert(p->peerId);
  std::string all;
  for (const std::string& id : bots) all += (all.empty() ? "" : ",") + id;
  say("arena bots=" + all);
}

// To the nearest pile on the hero's floor, and Q as a player taps it
// (the pickup of what lies around the hero), until the bag or the purse
// changes.
void Player::loot() {
  GameWorldSimBridge* bridge = _session->solo->bridge();
  if (!bridge) fail("no world to loot");
  CreatureManager& creatures = *_session->solo->creatureManager();
  GridPosition at;
  bool any = false;
  // A kill leaves a pile or nothing: a few seconds tell which.
  const double giveUpAt = _gameSeconds + 5;
  waitFor(
      [&] {
        double best = 1e18;
        for (const ItemPtr& item : bridge->groundLootProjection().trackedItems()) {
          if (!item || bridge->groundLootProjection().floorFor(*item) != _session->solo->floorId()) continue;
          const double d = (item->position - hero().position).length();
          if (d < best) best = d, at = GridPosition::fromAbs(item->position.x, item->position.y), any = true;
        }
        return any || _gameSeconds > giveUpAt;
      },
      "the ground never came in", 30);
  if (!any) {
    say("looted none");
    return;
  }
  const std::string before = _bag;
  int64_t frame = 0;
  waitFor(
      [&] {
        reportSocial();
        if (_bag != before) return true;
        if (frame++ % 30 == 0) {
          const int64_t dx = hero().gridPosition.x() - at.x(), dy = hero().gridPosition.y() - at.y();
          if (std::max(std::abs(dx), std::abs(dy)) > 1) {
            if (!hero().moving() && hero().moveQueue.isEmpty())
              creatures.findPathAndMoveNearby(at, hero(), nullptr, 1, 1, 1);
          } else if (!hero().moving()) {
            hero().lootNearby();
          }
        }
        return false;
      },
      "the pile never reached the bag", 60);
  say("looted tile=" + std::to_string(at.x()) + "," + std::to_string(at.y()));
}

int64_t Player::quiverCount() {
  const ItemPtr quiver = hero().equipment.at(Equipment::kAmmoSlot);
  return quiver ? quiver->count() : 0;
}

// The game's sound as the program starts it at a first click, with the
// effects turned up, the music silent and the world's beds paused: what
// the device plays then is what the world's events play.
void Player::soundOn() {
  for (GameUiSettings* s : {_settings.get(), &gameUiSettings()}) {
    s->setMusicVolumePercent(0, false);
    s->setSfxVolumePercent(100, false);
  }
  GameAudio::install();
  auto booted = GameAudio::boot();
  waitFor([&] { return booted.isReady(); }, "the sound never started", 30);
  GameAudio::unlock();
  gameAmbience().setPaused(true);
  frames(30);  // the warm-up's loads
  _sound = true;
  say("sound on");
}

// The occultist panel's buttons send through its overlay's world door.
void Player::occultistAct(bool burn, int64_t rite) {
  OccultistOverlayStateManager& occultist = occultistOverlayStateManager();
  if (!occultist.isOpen() || occultist.unbind != burn) fail("the occultist's view for that is not open");
  TradeWorld* world = simulatingWorld(occultist.world);
  if (!world) fail("the occultist has no way to the world");
  for (const ItemPtr& it : hero().inventory.items) {
    if (!it || !it->craft() || !it->instanceId) continue;
    const std::vector<int64_t>& rites = it->craft()->passives;
    const bool carries = std::find(rites.begin(), rites.end(), rite) != rites.end();
    if (carries != burn) continue;
    if (burn) {
      auto out = std::make_shared<RiteUnbindIntent>();
      out->actorId = "local";
      out->itemInstanceId = *it->instanceId;
      out->recipeItemId = rite;
      world->submit(out);
    } else {
      const std::vector<int64_t> looks = ForgeCrafting::uniqueLooksFor(it->classId, *it->craft());
      auto out = std::make_shared<ForgeInfuseIntent>();
      out->actorId = "local";
      out->itemInstanceId = *it->instanceId;
      out->recipeItemId = rite;
      out->uniqueTemplateClassId = looks.empty() ? 0 : looks.front();
      world->submit(out);
    }
    frames(2);
    return;
  }
  fail(std::string("no crafted piece of the bag ") + (burn ? "carries" : "lacks") + " that rite");
}

}  // namespace net_play_drive
