#include "components/ui/ingame/game_controls_mount.h"

#include "components/game/items/container_transfer_state.h"

#include <algorithm>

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
#include "components/game/world/solo_world.h"
#include "components/ui/controls/automation_views.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/item_icons.h"
#include "components/ui/shell_services.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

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
  std::function<engine::e2d::KeySet()> physicalKeys;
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

  Parts(SoloWorld& w, std::function<engine::e2d::KeySet()> keys) : world(w), physicalKeys(std::move(keys)) {}
  Character* hero() const { return world.hero(); }
  CharacterSpells* spells() const { return world.spells(); }
};

GameControlsMount::GameControlsMount(SoloWorld& world, std::function<engine::e2d::KeySet()> physicalKeys)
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
  b.submitIntent = [p](const SimIntentPtr& intent) {
    p->world.submit(intent);
    return true;
  };
  b.simActorId = [] { return std::string("local"); };
  if (std::all_of(bar.slots.begin(), bar.slots.end(), [](const auto& s) { return !s; })) bar.applyDefaultSpells();
  if (CharacterSpells* spells = p->spells()) spells->ui.notifyActionBar = [] { actionBarState().notify(); };

  // ---- the hero's keys: slots, potions and the held pull key go to the bar
  if (hero) {
    wireActionBarToCharacter(bar, hero->ports);
    hero->ports.hotkeysSuspended = [] { return hudControlPorts().hotkeysSuspended; };
    hero->ports.physicalKeys = [p] { return p->physicalKeys ? p->physicalKeys() : engine::e2d::KeySet{}; };
    hero->ports.openLootFilter = [] { presentLootFilterDialog(); };
    // A tapped stash tile opens the stash panel; its requests go to the world.
    hero->ports.openStash = inventory_ui::openStashOverlayAt;
    stashStateManager().onIntent = [p](const std::shared_ptr<const StashIntent>& intent) { p->world.submit(intent); };
  }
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
  setHudPanelView(GamePanel::character, inventoryPanel);
  equipmentStateManager().notifyUI();
  actionBarState().notify();
}

GameControlsMount::~GameControlsMount() {
  containerTransferStateManager().clear();
  stashStateManager().close();
  stashStateManager().onIntent = nullptr;
  setHudPanelView(GamePanel::spellbook, nullptr);
  setHudPanelView(GamePanel::inventory, nullptr);
  setHudPanelView(GamePanel::character, nullptr);
  auto& ports = hudControlPorts();
  ports.actionBar = nullptr;
  ports.spellsGrid = nullptr;
  ports.touchControls = nullptr;
  ports.dockedBag = nullptr;
  ports.dockedGear = nullptr;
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
  }
  if (CharacterSpells* spells = _p->spells()) spells->ui.notifyActionBar = nullptr;
  gameUiSettings().presentLootFilter = nullptr;
  auto& eq = equipmentStateManager();
  eq.ports.banner = nullptr;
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
  t.useArrows = [] { return gameUiSettings().mobileWalkControl == MobileWalkControl::arrows; };
  t.hotkeySpacing = [] { return gameUiSettings().mobileHotkeySpacing; };
  t.hudLayout = [] { return gameUiSettings().hudLayout; };
  t.setHudLayout = [](const HudLayoutOffsets& o) { gameUiSettings().setHudLayout(o); };
  return t;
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
