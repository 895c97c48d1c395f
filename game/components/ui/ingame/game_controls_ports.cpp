// The ports the bar-like views, the spellbook and the touch controls read
// of the running hero.
#include "components/ui/ingame/game_controls_mount.h"

#include "components/ui/ingame/game_controls_state.h"

#include <optional>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/creature_animation_preview.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/action_bar/hotbar_slot_icon.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/item_icons.h"
#include "components/ui/minimap/hud_minimap.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "sim/spells/spell_access.h"

namespace vorthune {

using namespace engine::ui;

namespace {
// A bar or spellbook spell as the hero sees it (a tree variant's name and
// picture); without a hero, as the catalogue has it.
std::optional<SpellDef> presentedBarSpell(const SpellCaster* hero, int64_t id) {
  const SpellDef* d = gameBarSpell(id);
  if (!d) return std::nullopt;
  return hero ? Spells::presentedFor(*hero, *d) : *d;
}

// The bytes of the first carried, else worn, item of a class: its own look.
ImageBytes ownedItemBytes(int64_t classId) {
  auto& m = equipmentStateManager();
  if (!m.bound()) return nullptr;
  InventoryHolder& holder = m.character();
  for (const ItemPtr& item : holder.inventory().items)
    if (item && item->classID() == classId) return item->spriteBytes;
  for (int64_t s = 0; s < Equipment::kSlotCount; ++s)
    if (ItemPtr item = holder.equipment().at(s); item && item->classID() == classId) return item->spriteBytes;
  return nullptr;
}
}  // namespace

// The bar's facts of the hero in play: its spells' names, costs and
// cooldowns against its mana and target, and the catalogue's items.
class GameControlsMount::HeroSlotFacts final : public ActionBarFacts {
 public:
  explicit HeroSlotFacts(Wiring* p) : _p(p) {}
  std::string spellName(int64_t id) const override {
    auto d = presentedBarSpell(_p->spells(), id);
    return d ? d->name : std::string();
  }
  std::string spellDescription(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::_playerDescription(*d) : std::string();
  }
  bool spellKnown(int64_t id) const override { return gameBarSpell(id) != nullptr; }
  bool needsTarget(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d && d->needsTarget;
  }
  bool heavyMissile(int64_t id) const override { return Spells::isHeavyMissile(id); }
  bool launchWaiting(int64_t id) const override { return Spells::launchSpellId() == id; }
  bool eotActive(int64_t id) const override { return _p->hero() && _p->hero()->isEotActive(id); }
  // A light spell in the Zorer Iziru darkness is shown dimmed, as it is refused.
  bool blockedOnFloor(int64_t id) const override { return _p->spells() && Spells::isBlockedOnFloor(*_p->spells(), id); }
  double cooldownRemaining(int64_t id) const override { return Spells::cooldownRemaining(id); }
  double cooldownTotal(int64_t id) const override {
    return _p->spells() ? Spells::cooldownTotal(id, *_p->spells()) : 0.0;
  }
  double manaCost(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d ? double(Spells::manaCostFor(_p->spells(), *d)) : 0.0;
  }
  double mana() const override { return _p->hero() ? double(_p->hero()->mana) : 0.0; }
  bool hasTarget() const override { return _p->hero() && _p->hero()->target(); }
  // An item slot knows its potion or rune by the catalogue's kind.
  std::string itemName(int64_t id) const override {
    const ItemData* d = ItemImport::byId(id);
    return d ? d->row.name : std::string();
  }
  std::string itemKind(int64_t id) const override {
    const ItemData* d = ItemImport::byId(id);
    return d ? std::string(itemKindName(d->row.kind)) : std::string();
  }
  bool isSpellRune(int64_t id) const override { return RuneSpells::isSpellRune(id); }
  double potionCooldownRemaining() const override { return potionCooldown().remaining; }
  double potionCooldownProgress() const override { return potionCooldown().progress(); }
  double runeCooldownRemaining() const override { return runeCooldown().remaining; }
  double runeCooldownProgress() const override { return runeCooldown().progress(); }
  bool arenaBlocksPotions() const override { return equipmentStateManager().arenaBlocksPotions(); }

 private:
  Wiring* _p;
};

// The pictures, the HUD scale and the loot buttons of the hero in play.
class GameControlsMount::HostOfHero final : public ControlsHost {
 public:
  explicit HostOfHero(Wiring* p) : _p(p) {}
  // A spell's picture is its presented sprite (the captured summon's own
  // look for that spell); an item's, the owned item's own art first. The
  // decodes are kept by their bytes, so a rebuild decodes nothing.
  std::optional<engine::gfx::Image> iconImage(int64_t id) const override {
    if (ActionBarState::isSpellId(id)) {
      auto d = presentedBarSpell(_p->spells(), id);
      if (!d) return std::nullopt;
      return hotbarSpellImage(*d, _p->spells() ? _p->spells()->capturedSummonCreatureId() : std::nullopt);
    }
    return hotbarItemImage(id, ownedItemBytes(id));
  }
  int64_t iconSourcePixels(int64_t id) const override { return hotbarIconSourcePixelsForId(id); }
  double hudScalePercent() const override { return double(gameUiSettings().hudScalePercent); }
  void lootPull() override {
    if (_p->hero()) _p->hero()->lootPull();
  }
  void presentLootFilter() override { presentLootFilterDialog(); }
  void uiSound(const std::string& cue) override { GameSfx::ui(cue); }

 private:
  Wiring* _p;
};

ControlsPort GameControlsMount::controlsPort() const {
  Wiring* p = _p.get();
  ControlsPort c;
  c.bar = &actionBarState();
  c.facts = std::make_shared<HeroSlotFacts>(p);
  c.host = std::make_shared<HostOfHero>(p);
  // The bar reads the settings (its scale) and, for potions, whether an
  // arena match holds them back.
  c.alsoRebuildOn = {&equipmentStateManager().inventoryNotifier, &gameUiSettings().notifier(), &arenaTimerState()};
  return c;
}

class GameControlsMount::BookOfHero final : public SpellbookHero {
 public:
  explicit BookOfHero(Wiring* p) : _p(p) {}

  // Before the world binds its hero the book lists what the class "none"
  // may see (or every spell, with the switch that enables them all).
  std::vector<SpellbookSpell> visibleSpells() const override {
    std::vector<SpellbookSpell> out;
    if (!_p->spells()) {
      for (const SpellDef* d : Spells::visibleFor(gameUiSettings().enableAllSpells))
        out.push_back({d->id, d->name, d->kind == SpellKind::heal});
      return out;
    }
    for (const SpellDef* d : Spells::visibleForCharacter(*_p->spells()))
      out.push_back({d->id, Spells::presentedFor(*_p->spells(), *d).name, d->kind == SpellKind::heal});
    return out;
  }
  std::optional<std::string> castRefusal(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    if (!d || !_p->spells()) return std::nullopt;
    return Spells::castRefusal(*_p->spells(), *d);
  }
  bool cast(int64_t id) override { return _p->spells() && _p->spells()->cast(id); }
  std::string castDiagnostics(int64_t id) const override {
    return _p->spells() ? Spells::castDiagnostics(*_p->spells(), id, "client") : std::string();
  }
  // The bar's throttled console: one for every failed cast.
  void debugLine(const std::string& line) override {
    if (ActionBarWorld* bar = actionBarState().world()) bar->debugLine(line);
  }
  std::string description(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::_playerDescription(*d) : std::string();
  }
  int64_t manaCost(int64_t id) const override {
    const SpellDef* d = gameBarSpell(id);
    return d ? Spells::manaCostFor(_p->spells(), *d) : 0;
  }
  std::optional<SpellDef> spell(int64_t id) const override { return presentedBarSpell(_p->spells(), id); }
  int64_t currentMana() const override { return _p->hero() ? int64_t(_p->hero()->mana) : 0; }

 private:
  Wiring* _p;
};

SpellbookPort GameControlsMount::spellbookPort(std::function<void()> close) const {
  return SpellbookPort{controlsPort(), std::make_shared<BookOfHero>(_p.get()), std::move(close)};
}

class GameControlsMount::TouchOfHero final : public TouchHero {
 public:
  explicit TouchOfHero(Wiring* p) : _p(p) {}

  void setJoystickDirection(int64_t x, int64_t y) override {
    if (_p->hero()) _p->hero()->setJoystickDirection(double(x), double(y));
  }
  void stopHeldWalk() override {
    if (_p->hero()) _p->hero()->stopHeldWalk();
  }
  void handleSpaceAction() override {
    if (_p->hero()) _p->hero()->handleSpaceAction();
  }
  // Another player shows the look its presence proxy carries (none in solo
  // play, where the default look shows); any failure of the look-up too.
  std::optional<TargetPortraitSnapshot> readTarget() const override {
    if (!_p->hero()) return std::nullopt;
    Wiring* p = _p;
    RemotePlayerLookup lookup = [p](const std::string& peerId) -> std::optional<RemotePlayerLook> {
      NetPresenceLayer* presence = p->world.netPresence();
      NetPlayerProxy* proxy = presence ? presence->proxyForPeer(peerId) : nullptr;
      if (!proxy) return std::nullopt;
      return RemotePlayerLook{proxy->appearance, proxy->gear.weaponItemId, proxy->hp,
                              proxy->vitalsKnown ? proxy->maxHp : 0};
    };
    return resolveTargetPortrait(_p->hero()->target(), lookup);
  }
  // The moving look at three times its size, fitted into the button.
  V portraitView(const TargetPortraitSpec& spec, double side) const override {
    V preview;
    if (spec.kind == TargetPortraitSpec::Kind::player) {
      auto look = make<LayeredCharacterPreview>();
      look->look = spec.appearance;
      look->weaponItemId = spec.weaponItemId;
      look->scale = 3;
      look->animate = true;
      preview = look;
    } else {
      preview = make<CreatureAnimationPreview>(spec.creatureId, 3.0);
    }
    return ignorePointer(sizedBox(side, side, fittedBox(preview, BoxFit::contain)));
  }
  void afterSpaceAction() override { equipmentStateManager().notifyUI(); }
  bool useArrows() const override { return gameUiSettings().mobileWalkControl == MobileWalkControl::arrows; }
  int64_t hotkeySpacing() const override { return gameUiSettings().mobileHotkeySpacing; }
  HudLayoutOffsets hudLayout() const override { return gameUiSettings().hudLayout; }
  void setHudLayout(const HudLayoutOffsets& o) override { gameUiSettings().setHudLayout(o); }

 private:
  Wiring* _p;
};

TouchPort GameControlsMount::touchPort() const {
  // The settings sheet's "Arrange touch controls" opens the editor.
  return TouchPort{controlsPort(), std::make_shared<TouchOfHero>(_p.get()), &hudLayoutEditing()};
}

// The game screen's controls over the running hero: the bar, the spells
// grid, the touch controls, the docked bag, gear and offense card, the
// minimap's look and walk, Space and a let-go armed spell.
class GameControlsMount::HudOfHero final : public HudControls {
 public:
  explicit HudOfHero(const GameControlsMount& m) : _m(m), _p(m._p.get()) {}

  V actionBar(double left, double right) override {
    ActionBarOptions o;
    o.leftInset = left;
    o.rightInset = right;
    return vorthune::actionBar(_m.controlsPort(), o);
  }
  V spellsGrid(int columns, double slot, double gap) override {
    return actionBarGrid(_m.controlsPort(), columns, slot, gap);
  }
  V touchControls() override { return mobileHudControls(_m.touchPort()); }
  V dockedBag() override { return inventory(inventory_ui::InventoryView::backpack, std::nullopt); }
  V dockedGear(double slotSize) override { return inventory(inventory_ui::InventoryView::gear, slotSize); }
  // The offense card follows the gear and the hero's frames (the world
  // trains the skills with every hit); an unchanged card compares equal.
  V dockedOffense() override {
    Wiring* p = _p;
    return listenableBuilder(&p->offenseChanged, [p](BuildContext&) -> V {
      const auto offense = p->offense(false);
      return offense ? characterOffenseCard(*offense) : emptyBox();
    });
  }
  V automationToggles() override { return GameControlsMount::automationToggles(_p); }
  std::optional<MinimapFocus> minimapFocus() const override {
    const Character* hero = _p->hero();
    if (!hero || !_p->world.bootstrapped()) return std::nullopt;
    return MinimapFocus{_p->world.floorId(), hero->gridPosition.x(), hero->gridPosition.y(),
                        !hero->moving() && hero->moveQueue.isEmpty()};
  }
  bool walkToTile(int64_t x, int64_t y) override {
    Character* hero = _p->hero();
    return hero && hero->walkToGridTile(x, y);
  }
  void hotkeysSuspendedChanged(bool suspended) override { actionBarState().hotkeysSuspended = suspended; }
  void clearLaunchMode() override {
    if (_p->spells()) Spells::clearLaunchMode(*_p->spells());
  }
  bool handleSpaceAction() override { return _p->hero() && _p->hero()->handleSpaceAction(); }

 private:
  V inventory(inventory_ui::InventoryView view, std::optional<double> slotSize) const {
    inventory_ui::Inventory::Options o;
    o.view = view;
    o.selection = _p->selection();
    o.slotSize = slotSize;
    return make<inventory_ui::Inventory>(equipmentStateManager(), o);
  }

  const GameControlsMount& _m;
  Wiring* _p;
};

void GameControlsMount::_plugHudControls() {
  _p->hud = std::make_unique<HudOfHero>(*this);
  hudControlPorts().controls = _p->hud.get();
}

}  // namespace vorthune
