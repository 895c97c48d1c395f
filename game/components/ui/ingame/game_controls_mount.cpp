#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/ingame/status_chips.h"

#include "components/ui/ingame/game_controls_state.h"
#include "components/game/items/container_transfer_state.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_boot.h"
#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/sim/bridge_rules.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
#include "components/game/player/auto_hunt_controller.h"
#include "components/game/player/character.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/world/solo_sfx_view.h"
#include "components/game/world/solo_world.h"
#include "components/ui/action_bar/hotbar_slot_icon.h"
#include "components/ui/controls/automation_views.h"
#include "components/ui/character_select/character_cards.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ground_loot/loot_pickup.h"
#include "components/ui/minimap/minimap_markers.h"
#include "imports/item_services.h"
#include "platform/runtime/frame_pacing.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/stash/stash_overlay.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/character/offense_card.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/ui/item_icons.h"
#include "assets/sprites.h"
#include "components/ui/shell_services.h"
#include "components/game/map/world_manager.h"
#include "sim/items/ground_loot.h"
#include "sim/items/bag_rules.h"
#include "core/world_sim_log.h"
#include "components/ui/arena/arena_panel.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"
#include "sim/social/content_filter.h"
#include "net/client/sim_session.h"
#include "sim/client_runtime.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

GameControlsMount::GameControlsMount(SoloWorld& world, std::unique_ptr<HeldKeys> keys)
    : _p(std::make_unique<Wiring>(world, std::move(keys))) {
  _bindEquipment();
  _wireActionBar();
  _wireHero();
  _wireGameHooks();
  _wireHud();
  _wireAutoHunt();
  _wireChat();
  _mountPanels();
  equipmentStateManager().notifyUI();
  // The music follows the hero's floor and tile while the screen is up.
  GameAudio::enterWorld([&world]() -> std::optional<GameAudio::PlayerSample> {
    Character* hero = world.hero();
    // The boot overlay's frames change nothing: the world is not shown yet.
    if (!hero || !hero->viewedFloorId() || gameBootState().active()) return std::nullopt;
    auto tile = hero->claimedVisualOccupancyTile();
    GameAudio::PlayerSample sample{*hero->viewedFloorId(), tile.x(), tile.y(), hero->combatStatusShown};
    sample.eventTrack = nightReignMusicFor(nightReignState(), sample.floorId);
    // A living boss monster the hero targets sets the boss track.
    auto* target = dynamic_cast<Monster*>(hero->target());
    if (target && !target->dead() && target->hitPoints > 0 && GameAudio::isBossCreature(target->creatureId))
      sample.bossId = target->creatureId;
    return sample;
  });
  // The event sounds read this world; the hero's level and health are sampled.
  GameSfx::attachWorld(makeSoloSfxView(world));
  GameSfx::enterWorld([&world]() -> std::optional<SfxLocalVitals> {
    Character* hero = world.hero();
    if (!hero || gameBootState().active()) return std::nullopt;
    return SfxLocalVitals{hero->level, hero->hitPoints, hero->maxHitPoints, hero->dead()};
  });
  actionBarState().notify();
}

// The bag's side of the game while this mount binds the hero.
class GameControlsMount::BagOfHero final : public BagWorld {
 public:
  explicit BagOfHero(GameControlsMount& mount) : _mount(mount), _p(mount._p.get()) {}
  // Intents go as the world knows the hero: the server's actor id while
  // connected, else "local".
  std::optional<std::string> actorId() const override {
    if (GameWorldSimBridge* b = _p->world.bridge()) return b->actorIdForLocal();
    return std::nullopt;
  }
  void banner(const std::string& text, std::chrono::milliseconds d) override {
    gameBannerState().show(text, std::chrono::duration_cast<engine::Duration>(d));
  }
  // No potion in a running arena match, nor on the arena's own ground.
  bool arenaBlocksPotions() const override {
    Character* h = _p->hero();
    if (!h) return false;
    const auto& left = arenaTimerState().remainingSeconds;
    return !items::ItemUseGate::healingAllowed(h->viewedFloorId().value_or(-1), h->gridPosition.x(),
                                               h->gridPosition.y(), left && *left > 0);
  }
  // A pattern in the bag known already is kept with a banner.
  bool knowsForgeRecipe(int64_t id) const override {
    return ForgeCrafting::knowsRecipe(OccultistForgeNews::codex(), id);
  }
  // A gem used where no simulation answers rolls with the hero's own dice.
  double draw() override { return _p->hero() ? _p->hero()->nextRandomDraw() : 0.0; }
  std::chrono::microseconds now() const override {
    return std::chrono::microseconds(engine::FramePacing::monotonicMicros());
  }
  // The bind popup over the game screen.
  void openHotbarBind(int64_t id, const std::string& name, const std::string& subtitle, const SpriteBytes& bytes,
                      const std::optional<std::string>& asset) override {
    if (BuildContext* c = gameHudContext())
      showHotbarBindPopup(*c, _mount.controlsPort(), HotbarBindPreview{id, name, subtitle, bytes, asset});
  }

 private:
  GameControlsMount& _mount;
  Wiring* _p;
};

// The equipment manager on the hero, and its side of the game.
void GameControlsMount::_bindEquipment() {
  Wiring* p = _p.get();
  Character* hero = p->hero();
  auto& eq = equipmentStateManager();
  SoloWorld& world = p->world;
  if (hero && world.worldManager()) {
    p->heroBridge = std::make_unique<CharacterBridgePort>(*hero);
    eq.initState(*world.worldManager(), *p->heroBridge);
    // The occultist's views start from this character's saved codex, with no
    // forge answer of a character played before.
    OccultistForgeNews::startCharacter({hero->records.forgeCodex.begin(), hero->records.forgeCodex.end()});
    // The chest view moves items between a chest and this bag; a move the
    // receiving side has no room for is told on its banner.
    containerTransferStateManager().initState(*world.worldManager(), eq);
  }
  eq.ports.world = std::make_shared<BagOfHero>(*this);
}

// The game screen as the hero's keys and taps reach it while this mount
// binds the hero.
class GameControlsMount::HeroControls final : public CharacterControlsPort {
 public:
  explicit HeroControls(Wiring* p) : _p(p) {}
  bool hotkeysSuspended() const override { return hudControlPorts().hotkeysSuspended; }
  bool panelOpen() const override { return hudControlPorts().panelOpen; }
  bool inParty(const std::string& actorId) const override { return partyState().contains(actorId); }
  // A map walk broken off by a hit: the fight is in sight again.
  void walkBrokenOff() override {
    worldMapOverlayState().close();
    minimapDestination().setValue(std::nullopt);
  }
  void attackedUnderMap() override { worldMapOverlayState().close(); }
  bool autoFollowOnAttack() const override { return gameUiSettings().autoFollowOnAttack; }
  void setAutoFollowOnAttack(bool on) override { gameUiSettings().setAutoFollowOnAttack(on); }
  const engine::e2d::KeySet* physicalKeys() const override { return &_p->keys->held(); }
  void openLootFilter() override { presentLootFilterDialog(); }
  // Unchanged vitals notify nothing (the view compares equal).
  void frameDone() override {
    Character* h = _p->hero();
    if (!h) return;
    equipmentStateManager().setHudCharacter(liveHudCharacter(*h));
    classUnlockState().holdForFight(h->combatStatusShown || h->fightStatusRemainingSeconds > 0);
  }
  bool tapGroundLoot(int64_t x, int64_t y) override;
  // A tapped stash tile opens the stash panel; its requests go to the world.
  void openStash(int64_t floorId, int64_t x, int64_t y) override { inventory_ui::openStashOverlayAt(floorId, x, y); }
  // A tapped altar opens its card once the hero stands at it; the card
  // lists the bag and sends as the local actor, and the world checks the
  // items, the keys, the distance and the fight before it answers.
  void openOfferAltar(int64_t x, int64_t y) override {
    if (!_p->world.bridge()) return;
    for (const auto& a : _p->world.bridge()->world().offerAltairsOn(_p->world.floorId()))
      if (a.x == x && a.y == y) return openOfferAltarCard(a, _altarBag(), _altarSend());
  }
  void openSummonAltar(int64_t x, int64_t y) override {
    if (!_p->world.bridge()) return;
    for (const auto& a : _p->world.bridge()->world().summonAltairsOn(_p->world.floorId()))
      if (a.x == x && a.y == y) return openSummonAltarCard(a, _altarBag(), _altarSend());
  }
  // The holy forge tile opens the high forge panel.
  void openHighForge() override { highForgeOverlayStateManager().open(); }
  void newSpellsAvailable(const std::vector<int64_t>& ids, bool showPopups) override {
    announceNewSpells(actionBarState(), ids, showPopups);
  }
  void hunterClassUnlocked(HunterClass c) override {
    const Character* h = _p->hero();
    classUnlockState().show(c, h ? h->level : ClassUnlockState::kFirstClassLevel);
    chatState().addSystem(classUnlockChatLine(c));
  }

 private:
  std::function<std::vector<AltarBagRow>()> _altarBag() const {
    return [p = _p] {
      Character* h = p->hero();
      return h ? altarBagRows(h->inventory) : std::vector<AltarBagRow>{};
    };
  }
  std::function<void(SimIntentPtr)> _altarSend() const {
    return [p = _p](SimIntentPtr intent) {
      if (p->runtime()) p->runtime()->submitIntent(altarIntentAsLocal(intent));
    };
  }
  Wiring* _p;
};

bool GameControlsMount::HeroControls::tapGroundLoot(int64_t x, int64_t y) {
  Wiring* p = _p;
  Character* h = p->hero();
  WorldManager* w = p->world.worldManager();
  if (!h || !w) return false;
  auto item = std::dynamic_pointer_cast<Item>(w->getItem(GridPosition::fromXY(x, y)));
  if (!item || !item->onTheGround() || item->isChest || items::isMapFixtureItemGid(item->classId)) return false;
  // The gate's world over the running hero, for this one tap.
  class HeroLoot : public GroundLootWorld {
   public:
    HeroLoot(Wiring* p, Character* h) : _p(p), _h(h) {}
    bool characterNextTo(double ix, double iy) const override {
      CreatureManager* creatures = _p->world.creatureManager();
      return creatures && creatures->characterNextTo(ix, iy);
    }
    const Inventory* bag() const override { return &_h->inventory; }
    void submit(std::shared_ptr<const SimIntent> intent) override {
      if (_p->runtime()) _p->runtime()->submitIntent(std::move(intent));
    }
    void banner(const std::string& text) override { gameBannerState().show(text); }

   private:
    Wiring* _p;
    Character* _h;
  } loot(p, h);
  // Loot further off is walked to; stepping onto it asks for it.
  if (!loot.characterNextTo(item->position.x, item->position.y)) return false;
  pickupGroundLoot(*item, loot);
  return true;
}

// The hero's keys (slots, potions and the held pull key go to the bar), its
// stash and altar taps, its vitals, new spells, a new class and loot by a tap.
void GameControlsMount::_wireHero() {
  Wiring* p = _p.get();
  Character* hero = p->hero();
  ActionBarState& bar = actionBarState();
  if (hero) {
    hero->ports.actionBar = &bar;
    p->heroControls = std::make_unique<HeroControls>(p);
    hero->ports.controls = p->heroControls.get();
    installHighForgeStandIn(
        [p](SimIntentPtr intent) {
          if (p->runtime()) p->runtime()->submitIntent(std::move(intent));
        },
        [p] { return p->runtime() != nullptr; });
    stashStateManager().runtime = p->runtime();
  }
}

// What the game's cards and settings ask of the running hero: the spell
// unlock card's facts, the doll step's done request, the loot filter.
void GameControlsMount::_wireGameHooks() {
  Wiring* p = _p.get();
  spellUnlockFacts() = [](int64_t id) {
    SpellUnlockFacts f;
    const SpellDef* d = gameBarSpell(id);
    if (!d) return f;
    f.name = d->name;
    f.unlockLevel = Spells::unlockLevelFor(id);
    if (auto slot = actionBarState().slotIndexOf(id)) f.hotkeyLabel = ActionBarState::hotkeyLabel(*slot);
    try {
      if (!d->spriteAsset.empty())
        if (engine::gfx::Image img = IconImages::fromBundlePath(ImageAssets::bundle(d->spriteAsset))) f.icon = img;
    } catch (const std::exception&) {
    }
    f.iconSourcePixels = hotbarIconSourcePixelsForId(id);
    return f;
  };
  // The HUD's lasting-buff chips show the shield under the hero's variant.
  activeBuffPresenter() = [p](int64_t id) {
    ActiveBuffPresentation look;
    const SpellDef* d = Spells::def(id);
    if (!d) return look;
    const SpellDef shown = p->spells() ? Spells::presentedFor(*p->spells(), *d) : *d;
    look.name = shown.name;
    try {
      if (!shown.spriteAsset.empty())
        if (engine::gfx::Image img = IconImages::fromBundlePath(ImageAssets::bundle(shown.spriteAsset)))
          look.sprite = img;
    } catch (const std::exception&) {
    }
    return look;
  };
}

// The hero's figure on its own row of the players online.
class GameControlsMount::LookOfHero final : public OnlinePlayersWorld {
 public:
  explicit LookOfHero(Wiring* p) : _p(p) {}
  std::optional<OnlinePlayerLook> localLook() const override {
    const Character* hero = _p->hero();
    if (!hero) return std::nullopt;
    OnlinePlayerLook look{hero->appearance, hero->wornGear().sheetArmor(), std::nullopt};
    // The right hand's weapon as it is drawn: a forged look has art of its own.
    if (const Weapon* right = hero->equipment.dualWieldDisplay().first) look.weaponItemId = right->artClassId();
    return look;
  }

 private:
  Wiring* _p;
};

// The HUD's controls (`HudOfHero`: the bar, the spells grid, the touch
// controls, the docked bag, gear and offense card, the minimap's look and
// walk) and the hero's own row of the players online.
void GameControlsMount::_wireHud() {
  Wiring* p = _p.get();
  actionBarState().hotkeysSuspended = hudControlPorts().hotkeysSuspended;
  _plugHudControls();
  // The hero's figure on its own row of the players online.
  p->look = std::make_unique<LookOfHero>(p);
  onlinePlayersPorts().world = p->look.get();
}

// The chat's side of the game: the hero as sender and listener, the
// session's players for whisper names, the guild, the block list and the
// party's commands, the party state's own operations.
class GameControlsMount::ChatOfHero final : public ChatWorld {
 public:
  explicit ChatOfHero(Wiring* p) : _p(p) {}
  bool connected() const override { return simSession().isConnected(); }
  std::optional<std::string> actorId() const override { return simSession().actorId; }
  ChatSenderContext sender() const override {
    ChatSenderContext me;
    me.floorId = _p->world.floorId();
    if (Character* h = _p->hero()) {
      if (!h->displayName.empty()) me.displayName = h->displayName;
      me.x = h->position.x;
      me.y = h->position.y;
    }
    return me;
  }
  std::vector<std::string> sessionPlayerNames() const override {
    std::vector<std::string> names;
    if (const auto& snap = simSession().lastSnapshot)
      for (const auto& player : snap->rosterPlayers())
        if (const auto* n = player.if_contains("name"); n && n->is_string()) names.emplace_back(n->as_string());
    return names;
  }
  bool inGuild() const override { return guildState().guild.has_value(); }
  bool blocks(const std::string& name) const override { return chatSafety().blocks(name); }
  void partyCommand(const PartyChatCommand& command) override {
    PartyState& party = partyState();
    switch (command.kind) {
      case PartyChatCommandKind::invite: party.inviteByName(command.name); break;
      case PartyChatCommandKind::kick: party.kickByName(command.name); break;
      case PartyChatCommandKind::leave: party.leave(); break;
      case PartyChatCommandKind::accept: party.acceptInvite(); break;
      case PartyChatCommandKind::decline: party.declineInvite(); break;
    }
  }

 private:
  Wiring* _p;
};

// The chat speaks through this world's runtime while the mount stands.
void GameControlsMount::_wireChat() {
  _p->chat = std::make_unique<ChatOfHero>(_p.get());
  chatState().ports = {_p->runtime(), _p->chat.get()};
  _wireParty();
}

// The party HUD's live numbers (the hero's own, a remote member's proxy,
// the defaults out of view), whom the social panels take for the local
// player and what the inspect reads of the hero.
class GameControlsMount::SocialOfHero final : public SocialWorld {
 public:
  explicit SocialOfHero(Wiring* p) : _p(p) {}
  // The welcomed actor, still the player's own while the session reconnects.
  std::string localActorId() const override { return simSession().welcomedActorId.value_or(""); }
  bool connected() const override { return simSession().isConnected(); }
  PartyMemberStats memberStats(const std::string& actorId) const override {
    PartyMemberStats s;
    if (socialIntentPorts().isLocal(actorId)) {
      if (const Character* h = _p->hero()) s = {h->level, h->hitPoints, h->maxHitPoints, h->shield};
    } else if (const NetPlayerProxy* proxy = _proxy(actorId)) {
      s = {proxy->level, proxy->hp, proxy->maxHp, proxy->shield};
    }
    return s;
  }
  std::optional<PartyMemberPose> memberPose(const std::string& actorId) const override {
    const NetPlayerProxy* proxy = _proxy(actorId);
    if (!proxy || !proxy->hasPose()) return std::nullopt;
    return PartyMemberPose{proxy->floorId, int64_t(std::floor(proxy->position.x / 16)),
                           int64_t(std::floor(proxy->position.y / 16))};
  }
  bool canPinFriendHeal() const override { return _p->spells() && Spells::isVisibleForCharacter(*_p->spells(), 9034); }
  bool heroInCombat() const override { return _p->hero() && _p->hero()->combatStatusShown; }
  bool heroMoving() const override { return _p->hero() && _p->hero()->moving(); }

 private:
  const NetPlayerProxy* _proxy(const std::string& actorId) const {
    NetPresenceLayer* presence = _p->world.netPresence();
    return presence ? presence->proxyForPeer(actorId) : nullptr;
  }
  Wiring* _p;
};

// The social panels speak through this world's runtime while the mount stands.
void GameControlsMount::_wireParty() {
  _p->social = std::make_unique<SocialOfHero>(_p.get());
  socialIntentPorts() = {_p->runtime(), _p->social.get()};
}

engine::Future<std::optional<std::string>> GameControlsMount::handOverToWorld() const {
  return _p->hunt->handOverToWorld();
}

std::optional<CharacterLogoutState> GameControlsMount::logoutState() const {
  const Character* hero = _p->hero();
  if (!hero) return std::nullopt;
  CharacterLogoutState s;
  // The monster threat block is the combat status the world keeps on the hero.
  s.blockedByMonsterThreat = hero->combatStatusShown;
  s.monsterTargetingNow = hero->combatStatusTargeted;
  s.blockSecondsLeft = hero->combatStatusRemainingSeconds;
  s.fightStatusRemainingSeconds = hero->fightStatusRemainingSeconds;
  return s;
}

GameControlsMount::~GameControlsMount() {
  GameAudio::leaveWorld();
  GameSfx::leaveWorld();
  GameSfx::detachWorld();
  containerTransferStateManager().clear();
  stashStateManager().close();
  stashStateManager().runtime = nullptr;
  setHudPanelView(GamePanel::spellbook, nullptr);
  setHudPanelView(GamePanel::inventory, nullptr);
  setHudPanelView(GamePanel::character, nullptr);
  setHudPanelView(GamePanel::marketplace, nullptr);
  if (skillTreeState().world == _p->intents.get()) skillTreeState().world = nullptr;
  if (authoritativeCombatDisplay().world == _p->intents.get()) authoritativeCombatDisplay().world = nullptr;
  if (dollTutorialState().world == _p->intents.get()) dollTutorialState().world = nullptr;
  if (socialIntentPorts().world == _p->social.get()) socialIntentPorts() = {};
  if (chatState().ports.world == _p->chat.get()) chatState().ports = {};
  if (nightReignPanelPorts().world == _p->reign.get()) nightReignPanelPorts() = {};
  if (warpPointsPorts().world == _p->warp.get()) warpPointsPorts() = {};
  auto& ports = hudControlPorts();
  if (ports.controls == _p->hud.get()) ports.controls = nullptr;
  expPerHourSource() = {};
  if (_p->world.autoHunt == _p->hunt.get()) _p->world.autoHunt = nullptr;
  if (onlinePlayersPorts().world == _p->look.get()) onlinePlayersPorts() = {};
  if (_p->hunt) _p->hunt->stop();
  ActionBarState& bar = actionBarState();
  bar.autoCast().endAll();
  bar.bindWorld(nullptr);
  if (Character* hero = _p->hero()) {
    hero->ports.actionBar = nullptr;
    hero->ports.controls = nullptr;
    installHighForgeStandIn({});
  }
  spellUnlockFacts() = nullptr;
  activeBuffPresenter() = nullptr;
  auto& eq = equipmentStateManager();
  eq.ports.world = nullptr;
  if (_p->heroBridge) eq.clear();
}

LocalCharacterView liveHudCharacter(const Character& hero) {
  LocalCharacterView v;
  // A held leech gain shows only once its sparkles arrive.
  v.hitPoints = hero.displayHitPoints();
  v.maxHitPoints = std::max<int64_t>(hero.maxHitPoints, 1);
  v.mana = hero.displayMana();
  v.maxMana = hero.maxMana;
  v.experience = hero.experience;
  v.className = std::string(hunter_class::displayName(hero.hunterClassId));
  return v;
}

void announceNewSpells(ActionBarState& bar, const std::vector<int64_t>& spellIds, bool showPopups) {
  // Spells that arrive while the saved character loads are never announced.
  if (!showPopups || gameBootState().active()) {
    spellUnlockState().clear();
    return;
  }
  std::vector<const SpellDef*> newly;
  for (int64_t id : spellIds)
    if (const SpellDef* d = Spells::def(id)) newly.push_back(d);
  std::stable_sort(newly.begin(), newly.end(), [](const SpellDef* a, const SpellDef* b) {
    const int64_t la = Spells::unlockLevelFor(a->id), lb = Spells::unlockLevelFor(b->id);
    return la != lb ? la < lb : a->name < b->name;
  });
  for (const SpellDef* d : newly) {
    bar.tryAutoBindSpell(d->id);  // a full bar leaves it unbound, still announced
    spellUnlockState().add(d->id);
  }
}

}  // namespace vorthune
