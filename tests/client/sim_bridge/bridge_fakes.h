/*
 * Lets a test run a real GameWorldSimBridge and read its effects off plain public fields. Calls
 * into the fakes either set simple state, such as hit points and gold, or append to a log in call
 * order. BridgeRig owns most of the fakes, hands their addresses to the bridge through Ports, and
 * feeds the shown floor and the clock through closures over its own fields. A test then applies
 * events or submits intents through the bridge and compares the fakes with what it expects.
 * Monsters made by one FakeCreatures share its journal, so the order of damage and deaths across
 * several monsters can be checked.
 */
#pragma once
// Recording fakes of the client objects the simulation bridge talks to.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/map_layer.h"
#include "components/game/authoritative_motion_buffer.h"
#include "components/game/bridge_ports.h"
#include "components/game/items/client_bag.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "imports/creature_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/events.h"

namespace vorthune::bridge_test {

// One event as the list the bridge takes holds it.
template <class T>
SimEventPtr ev(T value) {
  return makeEvent(std::move(value));
}

// Every crowd-control call as text, e.g. "slow 2 0.5".
struct CrowdControlLog : CrowdControlTarget {
  // Entries stay in call order, so a test can compare the whole list at once.
  std::vector<std::string> cc;
  // Set by beginDeath in both derived fakes; dying() only reports it.
  bool isDying = false;
  // What remainingStunSeconds answers. The apply calls only log and never change it, so a test
  // that needs a running stun sets it by hand.
  double stun = 0;
  bool dying() const override { return isDying; }
  double remainingStunSeconds() const override { return stun; }
  static std::string num(double v) {
    std::string s = std::to_string(v);
    // std::to_string gives six decimals, so 0.5 arrives as "0.500000" and is cut to "0.5". For 10
    // the zeros stop at the point, leaving "10.", and the next line drops the point; the zero in
    // front of it is never touched.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  void applyFreeze(double s) override { cc.push_back("freeze " + num(s)); }
  void applyStun(double s) override { cc.push_back("stun " + num(s)); }
  // Logs the same words as applyStun and applyConfusionStun, so the text shows the outcome but not
  // which of the calls brought it.
  void applyResolvedStun(double s, bool confusion) override {
    cc.push_back(std::string(confusion ? "confusion " : "stun ") + num(s));
  }
  void applyConfusionStun(double s) override { cc.push_back("confusion " + num(s)); }
  void applySlow(double s, double f) override { cc.push_back("slow " + num(s) + " " + num(f)); }
  void applySnare(double s) override { cc.push_back("snare " + num(s)); }
  void applyBleeding(double s) override { cc.push_back("bleeding " + num(s)); }
};

// An override declared here is the final one for each base that declares the function, so crowd
// control reaches the same cc log whether it is called through the character port or through
// CrowdControlTarget. That is why the calls below are forwarded one by one.
struct FakeCharacter : BridgeCharacter, CrowdControlLog {
  using CrowdControlLog::cc;
  // World units, at 16 to a tile: 160 is the left or top edge of tile 10.
  double x = 160, y = 160;
  // Separate from isDying: beginDeath does not set it and reviveFromAuthority does not clear it,
  // so a test that wants a dead character sets it directly.
  bool isDead = false;
  int64_t hp = 100, maxHp = 100, mp = 50, maxMp = 50, goldCount = 0, coins = 0, exp = 0;
  bool shield = false;
  SkillPointMap skills;
  StoryFlags flags;
  Inventory bag{4};
  Equipment gear;
  int deaths = 0;
  std::optional<ActorDamagedEvent> killingBlow;  // the last death's; none: its own
  std::vector<std::string> snaps;
  double stunProtection = 0;
  std::vector<std::pair<int64_t, int64_t>> jewelPickups;

  bool dying() const override { return CrowdControlLog::dying(); }
  double remainingStunSeconds() const override { return stun; }
  void applyFreeze(double s) override { CrowdControlLog::applyFreeze(s); }
  void applyStun(double s) override { CrowdControlLog::applyStun(s); }
  void applyResolvedStun(double s, bool c) override { CrowdControlLog::applyResolvedStun(s, c); }
  void applyConfusionStun(double s) override { CrowdControlLog::applyConfusionStun(s); }
  void applySlow(double s, double f) override { CrowdControlLog::applySlow(s, f); }
  void applySnare(double s) override { CrowdControlLog::applySnare(s); }
  void applyBleeding(double s) override { CrowdControlLog::applyBleeding(s); }

  double worldX() const override { return x; }
  double worldY() const override { return y; }
  bool dead() const override { return isDead; }
  int64_t hitPoints() const override { return hp; }
  // Stored without clamping, here and in the other setters, so a test sees exactly the value the
  // bridge wrote, even one above the maximum.
  void setHitPoints(int64_t v) override { hp = v; }
  int64_t maxHitPoints() const override { return maxHp; }
  void setMaxHitPoints(int64_t v) override { maxHp = v; }
  int64_t mana() const override { return mp; }
  void setMana(int64_t v) override { mp = v; }
  int64_t maxMana() const override { return maxMp; }
  void setMaxMana(int64_t v) override { maxMp = v; }
  int64_t gold() const override { return goldCount; }
  void setGold(int64_t v) override { goldCount = v; }
  int64_t vyreCoins() const override { return coins; }
  void setVyreCoins(int64_t v) override { coins = v; }
  int64_t experience() const override { return exp; }
  int64_t rebirths() const override { return 0; }
  // The account key tests build their expected key from this same name, so both have to change
  // together.
  std::string displayName() const override { return "Hero"; }
  bool magicShieldActive() const override { return shield; }
  void clearMagicShield() override { shield = false; }
  const SkillPointMap& skillPoints() const override { return skills; }
  const StoryFlags& storyFlags() const override { return flags; }
  void replaceStoryFlags(const StoryFlags& f) override { flags = f; }
  Inventory& inventory() override { return bag; }
  Equipment& equipment() override { return gear; }
  // The blow is copied because the pointer belongs to the caller and need not outlive the call. A
  // null blow clears the copy, so the blow of an earlier death is not mistaken for this one's.
  // Repeated calls are counted rather than ignored, which lets a test notice a death begun twice.
  void beginDeath(const ActorDamagedEvent* blow) override {
    ++deaths;
    isDying = true;
    killingBlow = blow ? std::optional<ActorDamagedEvent>(*blow) : std::nullopt;
  }
  // Only the hit points and their maximum are taken over; the unnamed arguments are dropped, so mp
  // and maxMp keep their values. The death count and the last killing blow also stay readable
  // after the revival.
  void reviveFromAuthority(int64_t h, int64_t, int64_t mh, int64_t, int64_t, int64_t) override {
    hp = h;
    maxHp = mh;
    isDying = false;
  }
  // Logged as "floor:x,y reason", for example "200:10,12 blocked". The character is not moved, so
  // x and y still show where the test put it.
  void applyAuthorityMoveRejected(int64_t floor, int64_t, const std::string& reason, int64_t tx, int64_t ty) override {
    snaps.push_back(std::to_string(floor) + ":" + std::to_string(tx) + "," + std::to_string(ty) + " " + reason);
  }
  // Logged as "fromX,fromY>toX,toY"; like a rejected move, a pull leaves x and y alone.
  void applyEnemyPull(int64_t fx, int64_t fy, int64_t tx, int64_t ty) override {
    pulls.push_back(std::to_string(fx) + "," + std::to_string(fy) + ">" + std::to_string(tx) + "," + std::to_string(ty));
  }
  std::vector<std::string> pulls;
  // Protection only grows: raising it to 3 and then to 1 leaves 3.
  void raiseStunProtection(double s) override { stunProtection = std::max(stunProtection, s); }
  void applyFightStatus(double) override {}
  // The worth is added in gold and the metal is forgotten: 5 coins of a metal worth 100 gold each
  // add 500.
  void pickupCurrency(int64_t amount, CurrencyMetal metal) override { goldCount += amount * coinUnitGold(metal); }
  void showJewelPickup(int64_t count, int64_t classId) override { jewelPickups.emplace_back(count, classId); }
  // The argument is the new total, not a gain, so it replaces the old value.
  void applyExperience(int64_t total) override { exp = total; }
  void onEquipmentChange() override {}
  void showDamage(int64_t, const std::string&, bool) override {}
  // Every drain hit as "actor element spell x,y" ("-" for none), and every
  // leech hold as "key hp mana"; holds are taken while `holding`.
  std::vector<std::string> drainHits, leechHolds;
  bool holding = true;
  std::function<void()> leechRelease;
  // The position goes through the inherited num and keeps its fraction: a hit by "m1" with "fire",
  // no spell, at 160 and 168.5 reads "m1 fire - 160,168.5".
  void noteDrainHit(const std::string& actor, const std::string& element, std::optional<int64_t> spell,
                    std::optional<std::pair<double, double>> at) override {
    drainHits.push_back(actor + " " + element + " " + (spell ? std::to_string(*spell) : "-") + " " +
                        (at ? num(at->first) + "," + num(at->second) : "-"));
  }
  // The release callback is stored even when the hold is refused, and only the latest one is kept.
  // A test calls leechRelease itself to let the gain go; with two holds open, the first callback
  // is already overwritten.
  bool holdLeechGain(const std::string& key, int64_t hpGain, int64_t manaGain, std::function<void()> release) override {
    leechHolds.push_back(key + " " + std::to_string(hpGain) + " " + std::to_string(manaGain));
    leechRelease = std::move(release);
    return holding;
  }
  void syncStalkFocus(double bonus, double linger) override { stalkFocus.emplace_back(bonus, linger); }
  std::vector<std::pair<double, double>> stalkFocus;  // every copy, in order
  const ElementProgression* combatSkills() const override { return &combat; }
  // Counts the copies as well as keeping the last one, so a repeated copy of equal skills can
  // still be noticed.
  void syncCombatSkills(const ElementProgression& s) override {
    combat = s;
    ++combatSkillCopies;
  }
  ElementProgression combat;
  int64_t combatSkillCopies = 0;
};

// Crowd control is forwarded to one log for the same reason as in FakeCharacter. Movement and
// death change the state at once, with no animation in between.
struct FakeMonster : BridgeMonster, CrowdControlLog {
  using CrowdControlLog::cc;
  int64_t id = 0, floor = 0, sprite = 1, hp = 10, maxHp = 10;
  double x = 0, y = 0;
  // applyFreeze only logs, so isFrozen has to be set by the test; endFreezeWithShatter clears it.
  bool isDead = false, isFrozen = false;
  std::optional<std::string> spawnKey;
  // Not owned: FakeCreatures::add points it at its own journal. A monster built by hand leaves it
  // null, and then nothing is written.
  std::vector<std::string>* journal = nullptr;  // shared order of presentations

  bool dying() const override { return CrowdControlLog::dying(); }
  double remainingStunSeconds() const override { return stun; }
  void applyFreeze(double s) override { CrowdControlLog::applyFreeze(s); }
  void applyStun(double s) override { CrowdControlLog::applyStun(s); }
  void applyResolvedStun(double s, bool c) override { CrowdControlLog::applyResolvedStun(s, c); }
  void applyConfusionStun(double s) override { CrowdControlLog::applyConfusionStun(s); }
  void applySlow(double s, double f) override { CrowdControlLog::applySlow(s, f); }
  void applySnare(double s) override { CrowdControlLog::applySnare(s); }
  void applyBleeding(double s) override { CrowdControlLog::applyBleeding(s); }

  int64_t entityId() const override { return id; }
  bool dead() const override { return isDead; }
  int64_t hitPoints() const override { return hp; }
  int64_t maxHitPoints() const override { return maxHp; }
  // Stores the numbers only; reaching 0 hit points starts no death here.
  void setVitals(int64_t h, int64_t m) override {
    hp = h;
    maxHp = m;
  }
  int64_t floorId() const override { return floor; }
  double worldX() const override { return x; }
  double worldY() const override { return y; }
  // A tile is 16 world units wide, so x 40 gives tile 2.
  int64_t tileX() const override { return static_cast<int64_t>(x / 16); }
  int64_t tileY() const override { return static_cast<int64_t>(y / 16); }
  int64_t spriteId() const override { return sprite; }
  std::optional<std::string> spawnNodeKey() const override { return spawnKey; }
  bool frozen() const override { return isFrozen; }
  // Death has two stages: this one marks the monster as dying, and finishDeath later marks it
  // dead. The journal line is written here, so a test can check that the damage was presented
  // before the kill.
  void beginDeath() override {
    isDying = true;
    if (journal) journal->push_back("kill " + std::to_string(id));
  }
  void finishDeath() override { isDead = true; }
  // Leaves hp alone; hit points change through setVitals.
  void presentDamage(int64_t, const std::string&, bool) override {
    if (journal) journal->push_back("damage " + std::to_string(id));
  }
  void presentHeal(int64_t) override {}
  void endFreezeWithShatter() override { isFrozen = false; }
  void setFloorId(int64_t f) override { floor = f; }
  double walkSpeed() const override { return 40; }
  // Each move as text, e.g. "step 16,16>32,16 at 80" or "snap 64,16".
  std::vector<std::string> moves;
  // The monster stands on the target as soon as the step is played, so its tile reads as the new
  // one right after the call. The logged start comes from the sample, not from the monster's own
  // position, which makes a step from the wrong place visible.
  void playGridStep(const AuthoritativeMotionSample& s) override {
    moves.push_back("step " + num(s.fromX) + "," + num(s.fromY) + ">" + num(s.toX) + "," + num(s.toY) + " at " +
                    num(s.speed));
    x = s.toX;
    y = s.toY;
  }
  // Ends in the same state as a step but logs "snap", so the two kinds of move can be told apart.
  void relocate(double nx, double ny) override {
    moves.push_back("snap " + num(nx) + "," + num(ny));
    x = nx;
    y = ny;
  }
  // Hides the num inherited from CrowdControlLog and rounds to whole units, so 15.6 is logged as
  // 16. The cc log still uses the inherited one and keeps its fractions.
  static std::string num(double v) { return std::to_string(std::lround(v)); }
  void faceGrid(int64_t dx, int64_t dy) override { facing = {dx, dy}; }
  std::pair<int64_t, int64_t> facing{0, 0};
  // Never empty: until setDisposition is called it holds a default MonsterDisposition.
  std::optional<MonsterDisposition> disposition() const override { return owner; }
  void setDisposition(const MonsterDisposition& d) override { owner = d; }
  MonsterDisposition owner;
};

// Keeps each monster twice, in the owning list and in the id index. Both have to change together,
// so tests go through add and removeMonster.
struct FakeCreatures : BridgeCreatures {
  std::vector<std::shared_ptr<FakeMonster>> monsters;
  // Plain pointers into objects owned by monsters. They stay valid when the list grows, because
  // the growth moves the shared pointers and not the monsters.
  std::unordered_map<int64_t, FakeMonster*> byId;
  int reconciles = 0;
  std::set<std::pair<int64_t, int64_t>> lastTiles;
  std::vector<std::string> journal;

  // The returned reference holds until the monster is removed. Use a fresh id: with a repeated one
  // the index finds the newer monster, while forEachMonster still visits both.
  FakeMonster& add(int64_t id, int64_t floor, double x, double y) {
    auto m = std::make_shared<FakeMonster>();
    m->id = id;
    m->floor = floor;
    m->x = x;
    m->y = y;
    m->journal = &journal;
    monsters.push_back(m);
    byId[id] = m.get();
    return *m;
  }
  BridgeMonster* findMonster(int64_t id) override {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
  // A known monster's hit point is its spot; a gone one's, its last origin.
  std::map<int64_t, std::pair<double, double>> lastOrigins;
  // A present monster wins even if lastOrigins has an entry for its id. Removal does not fill
  // lastOrigins, so a test that needs the spot of a gone monster enters it by hand.
  std::optional<std::pair<double, double>> hitPoint(int64_t id) override {
    if (auto it = byId.find(id); it != byId.end()) return std::pair{it->second->x, it->second->y};
    if (auto it = lastOrigins.find(id); it != lastOrigins.end()) return it->second;
    return std::nullopt;
  }
  // Walks the list itself, so the visitor must not add or remove monsters: that would invalidate
  // the iteration.
  void forEachMonster(const std::function<void(BridgeMonster&)>& visit) override {
    for (auto& m : monsters) visit(*m);
  }
  // Drops the index entry as well, otherwise findMonster would hand out a pointer to a freed
  // monster. An unknown id changes nothing.
  void removeMonster(int64_t id) override {
    byId.erase(id);
    std::erase_if(monsters, [&](const auto& m) { return m->id == id; });
  }
  // Ignored, so the monsters present are those a test added.
  void spawnMonsterFromSnapshot(const SimEvent&) override {}
  // Keeps only the latest set of tiles; the counter tells whether another pass has run, even with
  // equal tiles.
  void reconcileAuthoritativeDynamicTiles(int64_t, const std::set<std::pair<int64_t, int64_t>>& tiles) override {
    ++reconciles;
    lastTiles = tiles;
  }
  bool characterNextTo(double, double) const override { return false; }
};

struct FakeShownMap : BridgeShownMap {
  std::shared_ptr<MapLayer> items, overlay, obstacles;
  explicit FakeShownMap(int64_t w = 20, int64_t h = 20) {
    // Each layer gets a matrix of its own, so a tile written to one does not show up in the
    // others.
    auto make = [&] { return std::make_shared<MapLayer>(std::make_shared<LayerMatrix>(w, h)); };
    items = make();
    overlay = make();
    obstacles = make();
  }
  std::shared_ptr<MapLayer> itemsLayer() const override { return items; }
  std::shared_ptr<MapLayer> overlayLayer() const override { return overlay; }
  std::shared_ptr<MapLayer> obstaclesLayer() const override { return obstacles; }
  std::set<std::pair<int64_t, int64_t>> stashTiles;
  // A test makes a tile a stash by adding it to stashTiles; elsewhere the answer is 0.
  int64_t stashGidAt(int64_t x, int64_t y) const override { return stashTiles.count({x, y}) ? 6109 : 0; }
  // The rig's floor on view and its log of floor changes (none: 0, unlogged).
  std::function<int64_t()> floor;
  std::function<void(int64_t, int64_t, int64_t)> travelled;
  int64_t shownFloorId() const override { return floor ? floor() : 0; }
  // Only reports the request. The shown floor stays as it was until the test changes the value
  // that the floor closure reads.
  void changeFloor(int64_t f, int64_t x, int64_t y) override {
    if (travelled) travelled(f, x, y);
  }
};

// Starts as the authority of its own simulation, not connected and without an actor id.
struct FakeSession : BridgeSession {
  bool authority = true, isConnectedFlag = false;
  std::optional<std::string> id;
  int64_t tick = 0;
  int64_t batchTick() const override { return tick; }
  bool isSimAuthority() const override { return authority; }
  bool isConnected() const override { return isConnectedFlag; }
  std::optional<std::string> actorId() const override { return id; }
  // The rig's clock (none: 0).
  std::function<int64_t()> clock;
  int64_t nowMicros() const override { return clock ? clock() : 0; }
  std::vector<NetSpellFx> published;
  void publishSpellFx(const NetSpellFx& fx) override { published.push_back(fx); }
};

struct FakeAccount : BridgeAccount {
  bool signedInFlag = false;
  std::optional<std::string> id;
  int loads = 0;
  std::optional<std::string> accountId() const override { return id; }
  std::vector<std::function<void(std::optional<int64_t>, std::string)>> pending;
  bool signedIn() const override { return signedInFlag; }
  // Does not answer by itself: the callback waits in pending until the test calls it with a
  // balance or an error text. This lets a test act between the request and its answer. Called
  // entries stay in the list.
  void loadWallet(std::function<void(std::optional<int64_t>, std::string)> done) override {
    ++loads;
    pending.push_back(std::move(done));
  }
  // Null until a test supplies them, and so is what vyreWallet and gambleLedger return.
  std::shared_ptr<AccountVyreWallet> wallet;
  std::shared_ptr<GambleRollLedger> ledger;
  std::shared_ptr<AccountVyreWallet> vyreWallet() override { return wallet; }
  std::shared_ptr<GambleRollLedger> gambleLedger() override { return ledger; }
  AdminVyreGrant::GrantOperation grant;
  AdminVyreGrant::GrantOperation adminVyreGrant() override { return grant; }
  bool admin = false;
  bool isAdmin() const override { return admin; }
};

struct FakeSave : BridgeSave {
  int writes = 0;
  std::optional<AccountStashSnapshot> saved;
  std::optional<AccountStashSnapshot> savedSoloStash() const override { return saved; }
  // The written snapshot becomes what savedSoloStash returns next, so a save can be read back. The
  // counter rises even when the content is unchanged.
  void persistSoloStash(const AccountStashSnapshot& s) override {
    ++writes;
    saved = s;
  }
};

struct FakeHud : BridgeHud {
  std::vector<std::string> banners, chats;
  std::vector<std::vector<SimEventPtr>> sounds;
  std::vector<SimEventKind> stashUpdates;
  // A banner also lands in chats, so a test that counts chat lines has to count the banners too.
  void banner(const std::string& text, double) override {
    banners.push_back(text);
    chats.push_back(text);
  }
  void chat(const std::string& text) override { chats.push_back(text); }
  int vitalsNotes = 0;
  void notifyVitals() override { ++vitalsNotes; }
  // Each call is kept as one entry, which preserves how the events were grouped.
  void playSounds(const std::vector<SimEventPtr>& events) override { sounds.push_back(events); }
  std::vector<std::string> stashErrors;
  void stashUpdated(const SimEvent& e) override { stashUpdates.push_back(e.kind()); }
  void stashError(const std::string& text) override { stashErrors.push_back(text); }
  std::vector<std::string> uiSounds;
  void uiSound(const std::string& key) override { uiSounds.push_back(key); }
};

// Holds two separate stores: keyed network items in onGround and the map's own items in shown.
// Removing from one does not touch the other.
struct FakeGround : GroundItemsPort {
  std::map<std::string, ItemPtr> onGround;
  // A second put under the same key replaces the item. The position argument is dropped.
  void putNetworkItemOnGround(const std::string& key, const ItemPtr& item, engine::e2d::Vector2) override {
    onGround[key] = item;
  }
  bool removeNetworkItemFromGround(const std::string& key) override {
    auto it = onGround.find(key);
    if (it == onGround.end()) return false;
    // The flag is cleared before the erase because the iterator is invalid afterwards, and because
    // other holders of the item should see that it left the ground.
    it->second->onGround = false;
    onGround.erase(it);
    return true;
  }
  // Items of the shown map itself (map items, local drops).
  std::vector<ItemPtr> shown;
  ItemPtr itemAt(int64_t, int64_t) const override { return nullptr; }
  void forEachShownItem(const std::function<void(const ItemPtr&)>& visit) const override {
    for (const auto& i : shown) visit(i);
  }
  // Compares tiles, not exact positions: an item at (176, 192) matches tile (11, 12). It takes
  // away each item on that tile and answers whether there was one.
  bool removeShownItemAt(int64_t x, int64_t y) override {
    return std::erase_if(shown, [&](const ItemPtr& i) {
             return int64_t(i->position.x / 16) == x && int64_t(i->position.y / 16) == y;
           }) != 0;
  }
};

// Every call the rows make of the world, as text, e.g. "closed none".
struct FakeWorld : BridgeWorld {
  // Most entries keep just the part of the event a test would compare; a batch of local events is
  // reduced to its size. BridgeRig does not create this fake.
  std::vector<std::string> calls;
  void instanceOpened(const InstanceOpenedEvent& e) override { calls.push_back("opened " + e.instanceId); }
  void instanceCapacityChanged(const InstanceCapacityChangedEvent& e) override {
    calls.push_back("capacity " + e.classId);
  }
  void instanceClosed(std::optional<std::string> id) override { calls.push_back("closed " + id.value_or("none")); }
  void instanceBossKilled() override { calls.push_back("boss killed"); }
  void npcInteractAccepted(const SimEvent&) override { calls.push_back("npc card"); }
  void dungeonRewardGranted(const SimEvent&) override { calls.push_back("dungeon reward"); }
  void marketAnswered(const SimEvent&) override { calls.push_back("market"); }
  void localEvents(const std::vector<SimEventPtr>& events) override {
    calls.push_back("local events " + std::to_string(events.size()));
  }
  void batPetFetch(const BatPetFetchEvent& e) override {
    calls.push_back("bat " + std::to_string(e.tileX) + "," + std::to_string(e.tileY));
  }
  void teleportStoneWarp(int64_t f, int64_t x, int64_t y) override {
    calls.push_back("warp " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void activitySummonAccepted(const NetInstanceOpen& r, int64_t f, int64_t x, int64_t y) override {
    calls.push_back("summon " + r.classId + " " + std::to_string(f) + " " + std::to_string(x) + "," +
                    std::to_string(y));
  }
  void refreshTeleportStoneVisuals() override { calls.push_back("stones lit"); }
};

// A bridge over the fakes; floor 200 is shown, the clock is set by hand.
struct BridgeRig {
  FakeCharacter character;
  FakeCreatures creatures;
  FakeShownMap map;
  FakeSession session;
  FakeAccount account;
  FakeSave save;
  FakeHud hud;
  FakeGround ground;
  int64_t floor = 200;
  int64_t nowMicros = 0;
  std::vector<std::string> floorChanges;  // "floor:x,y"
  // Declared after the fakes because it works on their addresses.
  std::unique_ptr<GameWorldSimBridge> bridge;

  // `hero` stands in for the fake character when given (the real hero's adapter).
  explicit BridgeRig(BridgeCharacter* hero = nullptr) {
    // Creature 1: the monster every fake is unless a test says otherwise.
    CreatureBalanceEntry row;
    row.id = 1;
    row.hp = 50;
    // The balance table is shared by the whole process, and the destructor erases these rows
    // again. Two rigs alive at once would share them, and the first to go would take them from the
    // other.
    CreatureBalanceData::byId().set(1, row);
    // Only the id changes, so creature 9 also has 50 hit points.
    row.id = 9;
    CreatureBalanceData::byId().set(9, row);
    GameWorldSimBridge::Ports p;
    // With a hero given, the bridge no longer reaches the rig's own character, so assertions have
    // to look at the hero.
    p.character = hero ? hero : &character;
    p.creatures = &creatures;
    p.shownMap = &map;
    p.session = &session;
    p.account = &account;
    p.save = &save;
    p.hud = &hud;
    p.ground = &ground;
    // The closures are set before the bridge is built, so its constructor can already ask for
    // floor and time. They read the rig's fields at each call, so a test just assigns floor or
    // nowMicros. They also capture this, which ties them to the rig's address; the rig can be
    // neither copied nor moved.
    map.floor = [this] { return floor; };
    session.clock = [this] { return nowMicros; };
    map.travelled = [this](int64_t f, int64_t x, int64_t y) {
      floorChanges.push_back(std::to_string(f) + ":" + std::to_string(x) + "," + std::to_string(y));
    };
    bridge = std::make_unique<GameWorldSimBridge>(p, 7);
  }
  ~BridgeRig() {
    // The bridge goes first, while the fakes and the balance rows it may use still exist.
    bridge.reset();
    CreatureBalanceData::byId().erase(1);
    CreatureBalanceData::byId().erase(9);
  }
  GameWorldSimBridge& b() { return *bridge; }
};

}  // namespace vorthune::bridge_test
