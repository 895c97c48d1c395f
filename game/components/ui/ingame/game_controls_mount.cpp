#include "components/ui/ingame/game_controls_mount.h"

#include "components/game/items/container_transfer_state.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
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
#include "components/game/world/solo_world.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/character/character_skills_tab.h"
#include "components/ui/character/character_skins_tab.h"
#include "components/ui/character/character_story_tab.h"
#include "components/ui/controls/automation_views.h"
#include "components/ui/entry/character_cards.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/celebration_cards.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/loot_pickup.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/character/offense_card.h"
#include "components/ui/character/skill_points_glow.h"
#include "components/ui/ingame/doll_spotlight.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/step/solo_world_host.h"
#include "components/ui/item_icons.h"
#include "assets/sprites.h"
#include "components/ui/shell_services.h"
#include "components/game/map/world_manager.h"
#include "sim/items/ground_loot.h"
#include "sim/protocol/intent_movement.h"
#include "l10n/l10n.h"
#include "save/save_session.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/client_runtime.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

namespace {
// The character window's tabs in strip order: key suffix and label.
constexpr std::pair<const char*, const char*> kCharacterTabs[] = {
    {"stats", "Stats"}, {"skills", "Skills"},         {"rites", "Rites"},
    {"skins", "Skins"}, {"appearance", "Appearance"}, {"story", "Story"}};
enum : int64_t {
  kCharacterTabStats,
  kCharacterTabSkills,
  kCharacterTabRites,
  kCharacterTabSkins,
  kCharacterTabAppearance,
  kCharacterTabStory
};

// The character window's tabbed area: it holds the open tab, so the window
// reopens on Stats. The body is built for the open tab with a way to switch.
class CharacterTabsView : public engine::ui::StatefulView {
 public:
  using Body = std::function<engine::ui::V(engine::ui::BuildContext&, int64_t current,
                                           const std::function<void(int64_t)>& select)>;
  explicit CharacterTabsView(Body b) : body(std::move(b)) {}
  Body body;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class CharacterTabsState : public engine::ui::ViewState<CharacterTabsView> {
 public:
  engine::ui::V build(engine::ui::BuildContext& c) override {
    return view().body(c, _tab, [this](int64_t i) { setState([&] { _tab = i; }); });
  }

 private:
  int64_t _tab = kCharacterTabStats;
};

std::unique_ptr<engine::ui::ViewStateBase> CharacterTabsView::createState() const {
  return std::make_unique<CharacterTabsState>();
}
}  // namespace

using namespace engine::ui;

namespace {

// The bar's name of an item's kind: the counted kinds name themselves.
std::string gameBarItemKind(const Item& item) {
  if (auto* counted = dynamic_cast<const CountedItem*>(&item)) return counted->kindName();
  if (dynamic_cast<const Weapon*>(&item)) return "Weapon";
  return "Item";
}

const SpellDef* gameBarSpell(int64_t id) { return ActionBarState::isSpellId(id) ? Spells::def(id) : nullptr; }

// A hunt brain that decides nothing: the bot's settings and switch work, and
// the hero is left to the player, until the hunting rules are in.
class IdleHuntBrain final : public AutoHuntBrainPort {
 public:
  std::vector<AutoHuntAction> decide(const Character&, const AutoHuntSettings&, AutoHuntRunState&) override {
    return {};
  }
};

BuildContext* gameHudContext() {
  auto& ports = hudControlPorts();
  if (!ports.dialogContext || !ports.dialogContextAlive || !*ports.dialogContextAlive) return nullptr;
  return ports.dialogContext;
}

}  // namespace

struct GameControlsMount::Parts {
  SoloWorld& world;
  std::function<const engine::e2d::KeySet&()> physicalKeys;
  std::unique_ptr<CharacterBridgePort> heroBridge;
  IdleHuntBrain brain;
  std::unique_ptr<AutoHuntController> hunt;
  ChangeNotifier huntChanged;
  bool huntSetupDone = false;
  // The HUD's bag selection, else one of its own.
  inventory_ui::InventorySelection ownSelection;
  inventory_ui::InventorySelection* selection() {
    return hudControlPorts().bagSelection ? hudControlPorts().bagSelection : &ownSelection;
  }

  Parts(SoloWorld& w, std::function<const engine::e2d::KeySet&()> keys) : world(w), physicalKeys(std::move(keys)) {}
  Character* hero() const { return world.hero(); }
  CharacterSpells* spells() const { return world.spells(); }
  // The world's door for every intent the controls and panels send.
  const ClientRuntime* runtime() const { return world.runtime(); }

  // The offense numbers of the hero, read from the world's own skills.
  MergedListenable offenseChanged{{&equipmentStateManager().notifier, &equipmentStateManager().vitalsNotifier,
                                   &dollTutorialState()}};
  std::optional<CharacterOffense> offense(bool tutorialAnchor) const {
    Character* h = hero();
    if (!h || !world.bridge()) return std::nullopt;
    OffenseInputs in;
    if (auto skills = world.bridge()->world().localCombatSkills()) in.skills = *skills;
    if (Weapon* w = h->equipment.primaryWeapon(); w && w->attackElement && w->manaPerShot >= 1)
      in.attackElement = w->attackElement;
    in.heldFamily = h->equipment.heldWeaponFamily();
    return CharacterOffense::maybeOf(in, tutorialAnchor);
  }
};

namespace {

// The Stats tab: the offense card beside the bag and gear. In the doll step
// the card stands in the spotlight, its first bar under the arrow.
V characterStatsBody(Listenable* changed, std::function<std::optional<CharacterOffense>(bool anchor)> offenseOf,
                     V bagPanel) {
  V card = listenableBuilder(changed, [offenseOf](BuildContext&) -> V {
    const bool step = dollTutorialState().active();
    const auto offense = offenseOf(step);
    if (!offense) return emptyBox();
    V c = characterOffenseCard(*offense);
    return step ? dollTutorialSpotlight(c) : c;
  });
  BoxDecoration d;
  d.color = Color(0xE6120E0B);
  V side = keyed("character-offense",
                 sizedBox(300, NAN, decoratedBox(d, scrollView(padding(EdgeInsets::all(12), card)))));
  return row({side, expanded(std::move(bagPanel))},
             {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max});
}

}  // namespace

GameControlsMount::GameControlsMount(SoloWorld& world, std::function<const engine::e2d::KeySet&()> physicalKeys)
    : _p(std::make_unique<Parts>(world, std::move(physicalKeys))) {
  Parts* p = _p.get();
  Character* hero = p->hero();
  auto& eq = equipmentStateManager();
  if (hero && world.worldManager()) {
    p->heroBridge = std::make_unique<CharacterBridgePort>(*hero);
    eq.initState(*world.worldManager(), *p->heroBridge);
    // The chest view moves items between a chest and this bag.
    containerTransferStateManager().initState(*world.worldManager(), eq.character());
  }
  eq.ports.banner = [](const std::string& text, std::chrono::milliseconds d) {
    gameBannerState().show(text, std::chrono::duration_cast<engine::Duration>(d));
  };
  // The item cards' Bind: the bind popup over the game screen.
  eq.ports.openHotbarBind = [this](int64_t id, const std::string& name, const std::string& subtitle) {
    if (BuildContext* c = gameHudContext()) showHotbarBindPopup(*c, controlsPort(), id, name, subtitle);
  };

  // ---- the bar's ports
  ActionBarState& bar = actionBarState();
  ActionBarPorts& b = bar.ports;
  b.characterBound = [] { return equipmentStateManager().bound(); };
  b.bag = [] {
    std::vector<ActionBarItem> out;
    auto& m = equipmentStateManager();
    if (!m.bound()) return out;
    for (const ItemPtr& item : m.character().inventory().items)
      if (item) out.push_back({item->classID(), gameBarItemKind(*item), item->count()});
    return out;
  };
  b.equipment = [] {
    std::vector<ActionBarItem> out;
    auto& m = equipmentStateManager();
    if (!m.bound()) return out;
    for (int64_t s = 0; s < Equipment::kSlotCount; ++s)
      if (ItemPtr item = m.character().equipment().at(s)) out.push_back({item->classID(), gameBarItemKind(*item), item->count()});
    return out;
  };
  b.useInventoryItem = [](int64_t i) { return equipmentStateManager().useInventoryItem(i); };
  b.equipInventoryItem = [](int64_t i) { return equipmentStateManager().equipInventoryItem(i); };
  b.dyingOrLeaping = [p] { return !p->hero() || p->hero()->dying() || p->hero()->leaping(); };
  b.spellKnown = [](int64_t id) { return gameBarSpell(id) != nullptr; };
  b.cast = [p](int64_t id) { return p->spells() && p->spells()->cast(id); };
  b.castRefusal = [p](int64_t id) -> std::optional<std::string> {
    const SpellDef* d = gameBarSpell(id);
    if (!d || !p->spells()) return std::nullopt;
    return Spells::castRefusal(*p->spells(), *d);
  };
  b.castDiagnostics = [p](int64_t id) {
    return p->spells() ? Spells::castDiagnostics(*p->spells(), id, "action bar") : std::string();
  };
  b.isOnCooldown = [](int64_t id) { return Spells::isOnCooldown(id); };
  b.canAfford = [p](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d && p->hero() && p->hero()->mana >= Spells::manaCostFor(p->spells(), *d);
  };
  b.lacksNeededTarget = [p](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d && d->needsTarget && !Spells::isHeavyMissile(id) && p->hero() && !p->hero()->target();
  };
  b.spellEngaged = [](int64_t id) { return Spells::launchSpellId() == id; };
  b.banner = [](const std::string& text) { gameBannerState().show(text); };
  b.uiSound = [](const std::string& cue) { GameSfx::ui(cue); };
  b.submitIntent = actionBarIntentHook(p->runtime());
  b.simActorId = [] { return std::string("local"); };
  if (std::all_of(bar.slots.begin(), bar.slots.end(), [](const auto& s) { return !s; })) bar.applyDefaultSpells();
  if (CharacterSpells* spells = p->spells()) spells->ui.notifyActionBar = [] { actionBarState().notify(); };

  // ---- the hero's keys: slots, potions and the held pull key go to the bar
  if (hero) {
    wireActionBarToCharacter(bar, hero->ports);
    hero->ports.hotkeysSuspended = [] { return hudControlPorts().hotkeysSuspended; };
    hero->ports.physicalKeys = [p]() -> const engine::e2d::KeySet& {
      static const engine::e2d::KeySet none;
      return p->physicalKeys ? p->physicalKeys() : none;
    };
    hero->ports.openLootFilter = [] { presentLootFilterDialog(); };
    // A tapped stash tile opens the stash panel; its requests go to the world.
    hero->ports.openStash = inventory_ui::openStashOverlayAt;
    stashStateManager().runtime = p->runtime();
    // A tapped altar opens its card once the hero stands at it; the card
    // lists the bag and sends as the local actor, and the world checks the
    // items, the keys, the distance and the fight before it answers.
    auto altarBag = [p] {
      Character* h = p->hero();
      return h ? altarBagRows(h->inventory) : std::vector<AltarBagRow>{};
    };
    auto altarSend = [p](SimIntentPtr intent) {
      if (p->runtime()) p->runtime()->submitIntent(altarIntentAsLocal(intent));
    };
    hero->ports.openOfferAltar = [p, altarBag, altarSend](int64_t x, int64_t y) {
      if (!p->world.bridge()) return;
      for (const auto& a : p->world.bridge()->world().offerAltairsOn(p->world.floorId()))
        if (a.x == x && a.y == y) return openOfferAltarCard(a, altarBag, altarSend);
    };
    hero->ports.openSummonAltar = [p, altarBag, altarSend](int64_t x, int64_t y) {
      if (!p->world.bridge()) return;
      for (const auto& a : p->world.bridge()->world().summonAltairsOn(p->world.floorId()))
        if (a.x == x && a.y == y) return openSummonAltarCard(a, altarBag, altarSend);
    };
  }
  // ---- the hero's vitals, new spells, loot by a tap and the doll step's done request
  if (hero) {
    // Unchanged vitals notify nothing (the view compares equal).
    hero->ports.frameDone = [p] {
      if (Character* h = p->hero()) equipmentStateManager().setHudCharacter(liveHudCharacter(*h));
    };
    hero->onNewSpellsAvailable = [](const std::vector<int64_t>& ids, bool showPopups) {
      announceNewSpells(actionBarState(), ids, showPopups);
    };
    hero->onHunterClassUnlocked = [](HunterClass c) {
      classUnlockState().show(c);
      chatState().addSystem(classUnlockChatLine(c));
    };
    hero->ports.tapGroundLoot = [p](int64_t x, int64_t y) {
      Character* h = p->hero();
      WorldManager* w = p->world.worldManager();
      if (!h || !w) return false;
      auto item = std::dynamic_pointer_cast<Item>(w->getItem(GridPosition::fromXY(x, y)));
      if (!item || !item->onTheGround() || item->isChest || items::isMapFixtureItemGid(item->classId)) return false;
      GroundLootPickupPorts g;
      CreatureManager* creatures = p->world.creatureManager();
      g.characterNextTo = [creatures](double ix, double iy) {
        return creatures && creatures->characterNextTo(ix, iy);
      };
      // Loot further off is walked to; stepping onto it asks for it.
      if (!g.characterNextTo(item->position.x, item->position.y)) return false;
      g.bag = &h->inventory;
      g.submit = [p](std::shared_ptr<const SimIntent> intent) {
        if (p->runtime()) p->runtime()->submitIntent(intent);
      };
      g.banner = [](const std::string& text) { gameBannerState().show(text); };
      pickupGroundLoot(*item, g);
      return true;
    };
  }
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
    f.iconSourcePixels = id == 9001 || id == 9059 ? 16 : 32;
    return f;
  };
  dollTutorialState().submitDone = [p] {
    auto intent = std::make_shared<DollTutorialDoneIntent>();
    intent->actorId = "local";
    if (p->runtime()) p->runtime()->submitIntent(intent);
  };
  auto& settings = gameUiSettings();
  settings.presentLootFilter = [] { presentLootFilterDialog(); };

  // ---- the HUD's ports
  auto& ports = hudControlPorts();
  bar.hotkeysSuspended = ports.hotkeysSuspended;
  ports.onHotkeysSuspended = [](bool suspended) { actionBarState().hotkeysSuspended = suspended; };
  ports.actionBar = [this](double left, double right) {
    ActionBarOptions o;
    o.leftInset = left;
    o.rightInset = right;
    return actionBar(controlsPort(), o);
  };
  ports.spellsGrid = [this](int columns, double slot, double gap) {
    ControlsPort c = controlsPort();
    return actionBarGrid(c, columns, slot, gap);
  };
  ports.touchControls = [this] { return mobileHudControls(touchPort()); };
  ports.clearLaunchMode = [p] {
    if (p->spells()) Spells::clearLaunchMode(*p->spells());
  };
  ports.handleSpaceAction = [p] { return p->hero() && p->hero()->handleSpaceAction(); };
  ports.dockedBag = [p] {
    inventory_ui::Inventory::Options o;
    o.view = inventory_ui::InventoryView::backpack;
    o.selection = p->selection();
    return make<inventory_ui::Inventory>(equipmentStateManager(), o);
  };
  ports.dockedGear = [p] {
    inventory_ui::Inventory::Options o;
    o.view = inventory_ui::InventoryView::gear;
    o.selection = p->selection();
    return make<inventory_ui::Inventory>(equipmentStateManager(), o);
  };
  // The offense card follows the gear and the hero's frames (the world
  // trains the skills with every hit); an unchanged card compares equal.
  ports.dockedOffense = [p] {
    return listenableBuilder(&p->offenseChanged, [p](BuildContext&) -> V {
      const auto offense = p->offense(false);
      return offense ? characterOffenseCard(*offense) : emptyBox();
    });
  };

  // ---- the auto-hunt switch and its settings
  p->hunt = std::make_unique<AutoHuntController>([p] { return p->hero(); }, p->brain);
  ports.automationToggles = [p] {
    AutoHuntTogglePort t;
    t.running = [p] { return p->hunt && p->hunt->running(); };
    t.start = [p] {
      if (!p->hunt) return;
      p->hunt->start();
      p->huntChanged.notifyListeners();
    };
    t.stop = [p] {
      if (!p->hunt) return;
      p->hunt->stop();
      p->huntChanged.notifyListeners();
    };
    t.takeFirstSetupPrompt = [p] { return engine::Future<bool>::value(!std::exchange(p->huntSetupDone, true)); };
    t.openSettings = [p]() -> engine::Future<std::optional<AutoHuntSettings>> {
      BuildContext* c = gameHudContext();
      if (!c) return engine::Future<std::optional<AutoHuntSettings>>::value(std::nullopt);
      AutoHuntDialogPort d;
      d.settings = [p]() -> std::optional<AutoHuntSettings> {
        if (!p->hunt) return std::nullopt;
        return p->hunt->settings;
      };
      d.showExpPerHour = [] { return expPerHourSource().showing && expPerHourSource().showing(); };
      d.saveSettings = [p](const AutoHuntSettings& s) {
        if (p->hunt) p->hunt->settings = s;
        p->huntSetupDone = true;
        return engine::Future<void>::value();
      };
      d.visibleSpells = [p] {
        std::vector<int64_t> ids;
        if (!p->spells()) return ids;
        for (const SpellDef* def : Spells::visibleForCharacter(*p->spells())) ids.push_back(def->id);
        return ids;
      };
      d.spellName = [](int64_t id) {
        const SpellDef* def = gameBarSpell(id);
        return def ? def->name : std::string();
      };
      d.isSelfHeal = [](int64_t id) {
        const SpellDef* def = gameBarSpell(id);
        return def && def->kind == SpellKind::heal && !def->needsTarget;
      };
      return openAutoHuntSettingsDialog(*c, d);
    };
    auto follow = [] { return gameUiSettings().autoFollowOnAttack; };
    auto toggleFollow = [] { gameUiSettings().toggleAutoFollowOnAttack(); };
    return row({autoHuntToggle(&p->huntChanged, t), sizedBox(6, 0),
                autoFollowAttackToggle(&gameUiSettings().notifier(), follow, toggleFollow)},
               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
  };

  // ---- the panels the controls and the bag own
  setHudPanelView(GamePanel::spellbook, [this](BuildContext&, std::function<void()> close) {
    return spellbookPanel(spellbookPort(std::move(close)));
  });
  auto inventoryPanel = [p](BuildContext&, std::function<void()> close) -> V {
    inventory_ui::Inventory::Options o;
    o.view = inventory_ui::InventoryView::full;
    o.onClose = std::move(close);
    o.mobileScheme = gameUiSettings().scheme == ControlScheme::mobile;
    o.selection = p->selection();
    return make<inventory_ui::Inventory>(equipmentStateManager(), o);
  };
  setHudPanelView(GamePanel::inventory, inventoryPanel);
  auto appearanceTab = [p](std::function<void()> close) -> V {
    CharacterAppearanceTabPorts t;
    t.look = [p] { return p->hero() ? p->hero()->appearance : CharacterPieceAppearance{}; };
    t.armor = [p] { return p->hero() ? WornFigureGear::of(p->hero()->equipment).sheetArmor() : std::nullopt; };
    t.apply.canWear = [p](const CharacterPieceAppearance& look) {
      SaveSession* session = p->world.saveSession();
      const OutfitProgress progress = session && session->save() ? session->save()->world.outfits : OutfitProgress{};
      return p->hero() && OutfitWardrobe::canWear(progress, look);
    };
    t.apply.runtime = p->runtime();
    t.apply.setLookAndReload = [p](const CharacterPieceAppearance& look) {
      if (p->hero()) p->hero()->setAppearance(look);
    };
    t.apply.notifyUI = [] { equipmentStateManager().notifyUI(); };
    t.apply.persist = [p](const CharacterPieceAppearance&) { p->world.persistSave(); };
    auto card = hudFramedBox(Color(0xF2161210), Color(0xFFD4A84B), 10, EdgeInsets::all(16),
                             column({sizedBox(720, 440, make<CharacterAppearanceTab>(std::move(t))), sizedBox(0, 12),
                                     keyed("panel-close", filledButton(L10n::render("Close"), std::move(close)))},
                                    {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                             760);
    return absorbPointer(coloredBox(Color(0x66000000), center(card)));
  };
  // The framed card a tab's body sits in, over the dimmed world.
  auto collectionTab = [](V body, std::function<void()> close) -> V {
    auto card = hudFramedBox(Color(0xF2161210), Color(0xFFD4A84B), 10, EdgeInsets::all(6),
                             column({sizedBox(548, 470, std::move(body)), sizedBox(0, 8),
                                     keyed("panel-close", filledButton(L10n::render("Close"), std::move(close)))},
                                    {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                             560);
    return absorbPointer(coloredBox(Color(0x66000000), center(card)));
  };
  auto skillsTab = [p, collectionTab](std::function<void()> close) -> V {
    CharacterSkillsTabPorts t;
    t.classId = [p] { return p->hero() ? p->hero()->hunterClassId : std::nullopt; };
    t.level = [p] { return p->hero() ? p->hero()->level : int64_t(1); };
    t.rebirths = [p] { return p->hero() ? p->hero()->rebirths : int64_t(0); };
    t.points = [p] { return p->hero() ? p->hero()->skillPoints : SkillPointMap{}; };
    t.runtime = p->runtime();
    t.banner = [](const std::string& text, double seconds) {
      gameBannerState().show(text, engine::milliseconds(int64_t(seconds * 1000)));
    };
    return collectionTab(make<CharacterSkillsTab>(std::move(t)), std::move(close));
  };
  // Rites, Skins and Story read what the forge and story rules will hand
  // them; none of those catalogues ships yet, so their ports answer nothing
  // and the tabs show the empty states.
  auto ritesTab = [collectionTab](std::function<void()> close) -> V {
    CharacterRitesTabPorts t;
    t.knownRites = [] { return std::vector<KnownRiteRow>{}; };
    t.totalRites = [] { return int64_t(0); };
    return collectionTab(make<CharacterRitesTab>(std::move(t)), std::move(close));
  };
  auto skinsTab = [collectionTab](std::function<void()> close) -> V {
    CharacterSkinsTabPorts t;
    t.lines = [] { return std::vector<ForgeSkinLineView>{}; };
    return collectionTab(make<CharacterSkinsTab>(std::move(t)), std::move(close));
  };
  auto storyTab = [collectionTab](std::function<void()> close) -> V {
    CharacterStoryTabPorts t;
    t.graph = [] { return StoryGraph{}; };
    t.tabSound = [] { GameSfx::ui("ui/tab_switch"); };
    return collectionTab(make<CharacterStoryTab>(std::move(t)), std::move(close));
  };
  // The character window: its six tabs over the open one's body.
  setHudPanelView(GamePanel::character, [p, inventoryPanel, appearanceTab, skillsTab, ritesTab, skinsTab,
                                         storyTab](BuildContext&, std::function<void()> close) {
    // Each opening starts on Stats (where the doll step's card is): the
    // open tab lives with the window.
    return make<CharacterTabsView>([p, inventoryPanel, appearanceTab, skillsTab, ritesTab, skinsTab, storyTab, close](
                                       BuildContext& c, int64_t current, const std::function<void(int64_t)>& select) -> V {
      auto tab = [current, select](int64_t i, const std::string& key, const std::string& label) {
        ButtonOptions o;
        o.color = Color(current == i ? 0xFFD4A84B : 0xFFC4B49A);
        // Equal widths; the open tab is underlined in gold.
        const bool open = current == i;
        return sizedBox(156, 38,
                        column({expanded(center(keyed(key, textButton(label, GameSfx::withClick([current, select, i] {
                                                                        if (current != i) GameSfx::ui("ui/tab_switch");
                                                                        select(i);
                                                                      }),
                                                                      o)))),
                                coloredBox(Color(open ? 0xFFD4A84B : 0x00000000), sizedBox(112, 2))},
                               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}));
      };
      // The strip follows the hero's refreshes: points left to spend light
      // the Skills tab.
      V strip = listenableBuilder(&equipmentStateManager().notifier, [p, tab](BuildContext&) -> V {
        std::vector<V> buttons;
        for (int64_t i = 0; i < int64_t(std::size(kCharacterTabs)); ++i)
          buttons.push_back(tab(i, std::string("character-tab-") + kCharacterTabs[i].first,
                                L10n::render(kCharacterTabs[i].second)));
        const Character* hero = p->hero();
        const bool unspent =
            hero && unspentSkillPoints(hero->hunterClassId, hero->level, hero->skillPoints, hero->rebirths) > 0;
        buttons[kCharacterTabSkills] =
            keyed("character-tab-skills-glow", make<SkillPointsGlow>(unspent, buttons[kCharacterTabSkills], 4));
        return row(buttons, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::max});
      });
      V body;
      switch (current) {
        case kCharacterTabSkills:
          body = listenableBuilder(&equipmentStateManager().notifier,
                                   [skillsTab, close](BuildContext&) { return skillsTab(close); });
          break;
        case kCharacterTabRites: body = ritesTab(close); break;
        case kCharacterTabSkins: body = skinsTab(close); break;
        case kCharacterTabAppearance: body = appearanceTab(close); break;
        case kCharacterTabStory: body = storyTab(close); break;
        default:
          body = characterStatsBody(&p->offenseChanged, [p](bool anchor) { return p->offense(anchor); },
                                    inventoryPanel(c, close));
      }
      return column({coloredBox(Color(0xCC120E0B), padding(EdgeInsets::all(4), strip)), expanded(body)},
                    {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max});
    });
  });
  equipmentStateManager().notifyUI();
  actionBarState().notify();
}

GameControlsMount::~GameControlsMount() {
  containerTransferStateManager().clear();
  stashStateManager().close();
  stashStateManager().runtime = nullptr;
  setHudPanelView(GamePanel::spellbook, nullptr);
  setHudPanelView(GamePanel::inventory, nullptr);
  setHudPanelView(GamePanel::character, nullptr);
  auto& ports = hudControlPorts();
  ports.actionBar = nullptr;
  ports.spellsGrid = nullptr;
  ports.touchControls = nullptr;
  ports.dockedBag = nullptr;
  ports.dockedGear = nullptr;
  ports.dockedOffense = nullptr;
  ports.automationToggles = nullptr;
  ports.onHotkeysSuspended = nullptr;
  ports.clearLaunchMode = nullptr;
  ports.handleSpaceAction = nullptr;
  if (_p->hunt) _p->hunt->stop();
  ActionBarState& bar = actionBarState();
  bar.autoCast().endAll();
  bar.ports = ActionBarPorts{};
  if (Character* hero = _p->hero()) {
    hero->ports.hotbarPress = nullptr;
    hero->ports.hotbarEnd = nullptr;
    hero->ports.hotbarEndAll = nullptr;
    hero->ports.drinkPotion = nullptr;
    hero->ports.hotkeysSuspended = nullptr;
    hero->ports.physicalKeys = nullptr;
    hero->ports.openLootFilter = nullptr;
    hero->ports.openStash = nullptr;
    hero->ports.openOfferAltar = nullptr;
    hero->ports.openSummonAltar = nullptr;
    hero->ports.tapGroundLoot = nullptr;
    hero->ports.frameDone = nullptr;
    hero->onNewSpellsAvailable = nullptr;
    hero->onHunterClassUnlocked = nullptr;
  }
  spellUnlockFacts() = nullptr;
  dollTutorialState().submitDone = nullptr;
  if (CharacterSpells* spells = _p->spells()) spells->ui.notifyActionBar = nullptr;
  gameUiSettings().presentLootFilter = nullptr;
  auto& eq = equipmentStateManager();
  eq.ports.banner = nullptr;
  eq.ports.openHotbarBind = nullptr;
  if (_p->heroBridge) eq.clear();
}

ControlsPort GameControlsMount::controlsPort() const {
  Parts* p = _p.get();
  ControlsPort c;
  c.bar = &actionBarState();
  ActionBarViewPort& f = c.facts;
  f.spellName = [](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d ? d->name : std::string();
  };
  f.spellDescription = [](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::_playerDescription(*d) : std::string();
  };
  f.spellKnown = [](int64_t id) { return gameBarSpell(id) != nullptr; };
  f.needsTarget = [](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d && d->needsTarget;
  };
  f.heavyMissile = [](int64_t id) { return Spells::isHeavyMissile(id); };
  f.launchWaiting = [](int64_t id) { return Spells::launchSpellId() == id; };
  f.cooldownRemaining = [](int64_t id) { return Spells::cooldownRemaining(id); };
  f.cooldownTotal = [p](int64_t id) { return p->spells() ? Spells::cooldownTotal(id, *p->spells()) : 0.0; };
  f.manaCost = [p](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d ? double(Spells::manaCostFor(p->spells(), *d)) : 0.0;
  };
  f.mana = [p] { return p->hero() ? double(p->hero()->mana) : 0.0; };
  f.hasTarget = [p] { return p->hero() && p->hero()->target(); };
  f.arenaBlocksPotions = [] { return equipmentStateManager().arenaBlocksPotions(); };
  // Spell pictures come from their sprite assets, items from their icon
  // bytes; both decode once and stay cached.
  c.iconImage = [](int64_t id) -> std::optional<engine::gfx::Image> {
    try {
      if (ActionBarState::isSpellId(id)) {
        const SpellDef* d = Spells::def(id);
        if (!d || d->spriteAsset.empty()) return std::nullopt;
        engine::gfx::Image img = IconImages::fromBundlePath(ImageAssets::bundle(d->spriteAsset));
        if (!img) return std::nullopt;
        return img;
      }
      engine::gfx::Image img = IconImages::decode(ItemSprites::bytesFor(id));
      if (!img) return std::nullopt;
      return img;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  c.iconSourcePixels = [](int64_t id) { return ActionBarState::isSpellId(id) ? int64_t(32) : int64_t(16); };
  c.hudScalePercent = [] { return double(gameUiSettings().hudScalePercent); };
  c.alsoRebuildOn = {&equipmentStateManager().inventoryNotifier};
  c.lootPull = [p] {
    if (p->hero()) p->hero()->lootPull();
  };
  c.presentLootFilter = [] { presentLootFilterDialog(); };
  c.uiSound = [](const std::string& cue) { GameSfx::ui(cue); };
  return c;
}

SpellbookPort GameControlsMount::spellbookPort(std::function<void()> close) const {
  Parts* p = _p.get();
  SpellbookPort s;
  s.controls = controlsPort();
  s.visibleSpells = [p] {
    std::vector<SpellbookSpell> out;
    if (!p->spells()) return out;
    for (const SpellDef* d : Spells::visibleForCharacter(*p->spells()))
      out.push_back({d->id, d->name, d->kind == SpellKind::heal});
    return out;
  };
  s.castRefusal = [p](int64_t id) -> std::optional<std::string> {
    const SpellDef* d = gameBarSpell(id);
    if (!d || !p->spells()) return std::nullopt;
    return Spells::castRefusal(*p->spells(), *d);
  };
  s.cast = [p](int64_t id) { return p->spells() && p->spells()->cast(id); };
  s.description = [](int64_t id) {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::_playerDescription(*d) : std::string();
  };
  s.manaCost = [p](int64_t id) -> int64_t {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::manaCostFor(p->spells(), *d) : 0;
  };
  s.close = std::move(close);
  return s;
}

TouchPort GameControlsMount::touchPort() const {
  Parts* p = _p.get();
  TouchPort t;
  t.controls = controlsPort();
  t.setJoystickDirection = [p](int64_t x, int64_t y) {
    if (p->hero()) p->hero()->setJoystickDirection(double(x), double(y));
  };
  t.stopHeldWalk = [p] {
    if (p->hero()) p->hero()->stopHeldWalk();
  };
  t.handleSpaceAction = [p] {
    if (p->hero()) p->hero()->handleSpaceAction();
  };
  t.readTarget = [p]() -> std::optional<TargetPortraitSnapshot> {
    return p->hero() ? resolveTargetPortrait(p->hero()->target()) : std::nullopt;
  };
  t.portraitView = [](const TargetPortraitSpec& spec, double side) -> V {
    if (spec.kind == TargetPortraitSpec::Kind::player) {
      // A player or layered NPC: its figure, cut to the head and shoulders.
      auto look = make<LayeredCharacterPreview>();
      look->look = spec.appearance;
      look->weaponItemId = spec.weaponItemId;
      look->scale = 1;
      look->animate = false;
      return clipRect(sizedBox(side, side, fittedBox(sizedBox(16, 32, look), BoxFit::cover, Alignment::topCenter())));
    }
    try {
      auto sprite = SpriteUtil::getSprite(spec.creatureId);
      if (!sprite) return nullptr;
      engine::gfx::Image img = spriteToImage(*sprite);
      if (!img) return nullptr;
      return image(img, side, side);
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  t.afterSpaceAction = [] { equipmentStateManager().notifyUI(); };
  t.useArrows = [] { return gameUiSettings().mobileWalkControl == MobileWalkControl::arrows; };
  t.hotkeySpacing = [] { return gameUiSettings().mobileHotkeySpacing; };
  t.hudLayout = [] { return gameUiSettings().hudLayout; };
  t.setHudLayout = [](const HudLayoutOffsets& o) { gameUiSettings().setHudLayout(o); };
  return t;
}

LocalCharacterView liveHudCharacter(const Character& hero) {
  LocalCharacterView v;
  v.hitPoints = hero.hitPoints;
  v.maxHitPoints = std::max<int64_t>(hero.maxHitPoints, 1);
  v.mana = hero.mana;
  v.maxMana = hero.maxMana;
  v.experience = hero.experience;
  v.className = hunterClassLabel(hero.hunterClassId);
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

bool presentLootFilterDialog() {
  static bool showing = false;
  BuildContext* c = gameHudContext();
  if (!c || showing) return false;
  showing = true;
  // Escape closes the dialog once, before the game's own Escape sees it.
  auto nav = std::make_shared<NavigatorState*>(nullptr);
  engine::ui::FocusManager* focus = &c->root().focus();
  int escape = focus->addGlobalHandler([nav](const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down || LogicalKey::of(e.keyval) != keys::escape || !*nav) return false;
    (*nav)->maybePop();
    return true;
  });
  ModalOptions mo;
  mo.barrierKey = "loot-filter-barrier";
  auto alive = c->mountedFlag();
  showDialog(
      *c,
      [nav](BuildContext& inner) -> V {
        *nav = Navigator::maybeOf(inner);
        NavigatorState* n = *nav;
        return listenableBuilder(&gameUiSettings().notifier(), [n](BuildContext&) -> V {
          return keyed("loot-filter-dialog",
                       lootFilterPanel(
                           gameUiSettings().lootFilter,
                           [](const LootFilterConfig& f) { gameUiSettings().setLootFilter(f); },
                           [n] {
                             if (n) n->maybePop();
                           }));
        });
      },
      mo)
      .onComplete([focus, escape, alive, nav] {
        showing = false;
        *nav = nullptr;
        if (*alive) focus->removeGlobalHandler(escape);
      });
  return true;
}

}  // namespace vorthune
