// The panels the controls and the bag own: the spellbook, the inventory and
// the character window, its tabs over the open one's body.
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/marketplace/marketplace_panel.h"

#include "components/ui/ingame/game_controls_state.h"
#include "components/ui/overlay_frame.h"
#include "imports/item_services.h"
#include "sim/character_build/unique_item_rules.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "audio/game_sfx.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/items/held_units.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/character/character_skills_tab.h"
#include "components/ui/character/character_skins_tab.h"
#include "components/ui/character/character_stats_tab.h"
#include "components/ui/character/character_story_tab.h"
#include "components/ui/character/offense_card.h"
#include "components/ui/character/skill_points_glow.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/item_icons.h"
#include "components/ui/travel/warp_points.h"
#include "sim/progression/skill_loadout.h"
#include "sim/quests/chronicle.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "l10n/l10n.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/forge/forge_skins.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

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
  void initState() override {
    // A trainer's offer opens on Skills, unless the doll step holds Stats.
    if (skillTreeState().resetNpcId && !dollTutorialState().active()) _tab = kCharacterTabSkills;
    _offer = skillTreeState().addListener([this] {
      if (skillTreeState().resetNpcId && _tab != kCharacterTabSkills) setState([&] { _tab = kCharacterTabSkills; });
    });
  }
  void dispose() override {
    skillTreeState().removeListener(_offer);
    // An offer lasts only while the Skills tab shows.
    if (_tab == kCharacterTabSkills) skillTreeState().closeReset();
  }
  engine::ui::V build(engine::ui::BuildContext& c) override {
    return view().body(c, _tab, [this](int64_t i) {
      if (_tab == kCharacterTabSkills && i != _tab) skillTreeState().closeReset();
      setState([&] { _tab = i; });
    });
  }

 private:
  int64_t _tab = kCharacterTabStats;
  engine::ui::ListenerId _offer{};
};

std::unique_ptr<engine::ui::ViewStateBase> CharacterTabsView::createState() const {
  return std::make_unique<CharacterTabsState>();
}
}  // namespace

using namespace engine::ui;

namespace {

// The hero's story state as the story rules read it: flags, quest log, level.
StoryContext heroStoryContext(const Character& hero) {
  StoryContext c;
  c.flags = &hero.storyFlags;
  c.questLog = &hero.questLog;
  c.level = hero.level;
  return c;
}

// The Stats tab read from the hero as it stands; the offense card stands in
// the doll step's spotlight, its first bar under the arrow.
CharacterStatsInputs characterStatsInputs(const Character* hero, std::optional<CharacterOffense> offense) {
  CharacterStatsInputs in;
  if (offense) in.offense.emplace(std::move(*offense));
  if (!hero) return in;
  in.className = std::string(hunter_class::displayName(hero->hunterClassId));
  in.level = hero->level;
  in.experience = hero->experience;
  in.rebirths = hero->rebirths;
  in.hitPoints = hero->hitPoints;
  in.maxHitPoints = hero->maxHitPoints;
  in.mana = hero->mana;
  in.maxMana = hero->maxMana;
  in.gold = hero->gold;
  in.damage = hero->equipment.equippedDamage();
  in.armor = hero->equipment.equippedArmor();
  in.attackSpeedBonusPercent = hero->totalAttackSpeedBonusPercent();
  in.cooldownGeneral = hero->spellCooldownReductionPercentFor(false);
  in.cooldownOffensive = hero->spellCooldownReductionPercentFor(true);
  for (DamageElement e : {DamageElement::physical, DamageElement::blood, DamageElement::fire, DamageElement::ice,
                          DamageElement::lightning, DamageElement::earth, DamageElement::death})
    in.resistances.push_back({e, hero->resistancePercentFor(e)});
  in.passives = hero->passiveAbilityDescriptions();
  if (const auto loadout = SkillTrees::loadout(hero->hunterClassId, hero->skillPoints))
    in.thornsTreePercent = loadout->passiveThornsPercent();
  in.thornsItemPercent = UniqueItemRules::thornsPercentForItemClassIds(hero->equipment.equippedAbilityClassIds());
  // The tempering rite's stack, as the world last told it.
  in.temperingBonus = hero->riteStacks.valueOf();
  if (const auto& sheet = authoritativeCombatDisplay().sheet)
    in.sheet = CharacterStatsInputs::SheetFigures{sheet->lifeStealPercent, sheet->manaLeechPercent,
                                                  sheet->healingReceivedPercent, sheet->stunResistancePercent};
  in.lastPlayerAttackAt = hero->records.lastPlayerAttackAt;
  in.lastPlayerKillAt = hero->records.lastPlayerKillAt;
  {
    const Chronicle chronicle = Chronicle::build(heroStoryContext(*hero));
    for (const ChronicleArc* arc : {&chronicle.vyreArc}) {
      in.chronicleDone += arc->done;
      in.chronicleTotal += arc->total;
    }
    for (const ChronicleArc& arc : chronicle.landArcs) {
      in.chronicleDone += arc.done;
      in.chronicleTotal += arc.total;
    }
  }
  return in;
}

}  // namespace

// The warp points over the running hero: its found stones, gold and fight,
// and the warp as an intent through the world's runtime.
class GameControlsMount::WarpOfHero final : public WarpPointsWorld {
 public:
  explicit WarpOfHero(Wiring* p) : _p(p) {}
  std::optional<WarpPointsPlayer> player() const override {
    const Character* h = _p->hero();
    if (!h) return std::nullopt;
    WarpPointsPlayer w;
    w.gold = h->gold;
    w.floorId = _p->world.floorId();
    w.discoveredStoneIds = {h->discoveredTeleportStoneIds.begin(), h->discoveredTeleportStoneIds.end()};
    w.fightStatusSeconds = h->fightStatusRemainingSeconds;
    w.monstersTargeting = h->combatStatusTargeted;
    w.combatStatus = h->combatStatusRemainingSeconds > 0;
    return w;
  }
  bool warp(const std::string& stoneId) override {
    const ClientRuntime* runtime = _p->runtime();
    if (!runtime) return false;
    runtime->submitIntent(makeIntent(WarpTeleportStoneIntent{.actorId = "local", .stoneId = stoneId}));
    return true;
  }

 private:
  Wiring* _p;
};

// The Zorer Iziru panel over the running hero: its requests go out through
// the world's runtime, each answering whether it went out.
class GameControlsMount::ReignOfHero final : public NightReignPanelWorld {
 public:
  explicit ReignOfHero(Wiring* p) : _p(p) {}
  bool enlist(int64_t tier) override {
    return _send(makeIntent(NightReignEnlistIntent{.actorId = "local", .tierIndex = tier}));
  }
  bool cancel() override { return _send(makeIntent(NightReignCancelIntent{.actorId = "local"})); }
  bool requestStatus() override { return _send(makeIntent(RequestNightReignStatusIntent{.actorId = "local"})); }
  int64_t gold() const override { return _p->hero() ? _p->hero()->gold : int64_t(0); }
  int64_t rebirths() const override { return _p->hero() ? _p->hero()->rebirths : int64_t(1); }

 private:
  bool _send(const SimIntentPtr& intent) const {
    const ClientRuntime* runtime = _p->runtime();
    if (!runtime) return false;
    runtime->submitIntent(intent);
    return true;
  }
  Wiring* _p;
};

// This world's simulation, through its runtime; nothing goes out before it binds.
class GameControlsMount::IntentsOfHero final : public HeroIntentDoor {
 public:
  explicit IntentsOfHero(Wiring* p) : _p(p) {}
  void submit(const SimIntentPtr& intent) override {
    if (const ClientRuntime* runtime = _p->runtime()) runtime->submitIntent(intent);
  }

 private:
  Wiring* _p;
};

// The panels the controls and the bag own: the spellbook, the inventory and
// the character window with its tabs.
void GameControlsMount::_mountPanels() {
  Wiring* p = _p.get();
  // The skill tree's, the combat numbers' and the doll step's requests go
  // to this world's simulation; none before it binds.
  p->intents = std::make_unique<IntentsOfHero>(p);
  skillTreeState().world = p->intents.get();
  authoritativeCombatDisplay().world = p->intents.get();
  dollTutorialState().world = p->intents.get();
  // Over a dimming scrim that closes it; narrow on touch or a screen under 720.
  setHudPanelView(GamePanel::spellbook, [this](BuildContext& c, std::function<void()> close) {
    SpellbookPort port = spellbookPort(close);
    port.narrow = gameUiSettings().scheme == ControlScheme::mobile || ScreenMetrics::of(c).size.width < 720;
    return stack({positionedFill(closingScrim(std::move(close), "spellbook-scrim")),
                  positionedFill(spellbookPanel(std::move(port)))},
                 {Alignment::topLeft(), StackFit::expand});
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
  // The found stones of the hero's land; a row asks the simulation to warp.
  p->warp = std::make_unique<WarpOfHero>(p);
  warpPointsPorts().world = p->warp.get();
  p->reign = std::make_unique<ReignOfHero>(p);
  nightReignPanelPorts().world = p->reign.get();
  setHudPanelView(GamePanel::marketplace,
                  [](BuildContext&, std::function<void()> close) { return make<MarketplacePanel>(std::move(close)); });
  setHudPanelView(GamePanel::warpPoints,
                  [](BuildContext&, std::function<void()> close) { return warpPointsLayer(std::move(close)); });
  _mountCharacterWindow();
}

// The Skills tab reads the running hero; a window open with none reads a
// classless level-1 hero.
class GameControlsMount::SkillsHero final : public SkillsTabHero {
 public:
  explicit SkillsHero(Wiring* p) : _p(p) {}
  std::optional<std::string> classId() const override { return _p->hero() ? _p->hero()->hunterClassId : std::nullopt; }
  int64_t level() const override { return _p->hero() ? _p->hero()->level : int64_t(1); }
  int64_t rebirths() const override { return _p->hero() ? _p->hero()->rebirths : int64_t(0); }
  SkillPointMap points() const override { return _p->hero() ? _p->hero()->skillPoints : SkillPointMap{}; }
  int64_t gold() const override { return _p->hero() ? _p->hero()->gold : int64_t(0); }
  void banner(const std::string& text, double seconds) override {
    gameBannerState().show(text, engine::milliseconds(int64_t(seconds * 1000)));
  }

 private:
  Wiring* _p;
};

// The Appearance tab's hero: its look and worn armour, the wardrobe of the
// save in play, and the world that takes the look on and saves it.
class GameControlsMount::HeroWearer final : public AppearanceWearer {
 public:
  explicit HeroWearer(Wiring* p) : _p(p) {}
  CharacterPieceAppearance look() const override {
    return _p->hero() ? _p->hero()->appearance : CharacterPieceAppearance{};
  }
  std::optional<ArmorLayerSet> armor() const override {
    return _p->hero() ? WornFigureGear::of(_p->hero()->equipment).sheetArmor() : std::nullopt;
  }
  bool canWear(const CharacterPieceAppearance& look) const override {
    SaveSession* session = _p->world.saveSession();
    const OutfitProgress progress = session && session->save() ? session->save()->world.outfits : OutfitProgress{};
    return _p->hero() && OutfitWardrobe::canWear(progress, look);
  }
  const ClientRuntime* runtime() const override { return _p->runtime(); }
  void setLookAndReload(const CharacterPieceAppearance& look) override {
    if (_p->hero()) _p->hero()->setAppearance(look);
  }
  void notifyUI() override { equipmentStateManager().notifyUI(); }
  void persist(const CharacterPieceAppearance&) override { _p->world.persistSave(); }

 private:
  Wiring* _p;
};

// The Story tab's hero: its story as it stands now (flags, quest log, level
// and bag); a window open with none reads a level-1 hero's.
class GameControlsMount::HeroStory final : public StoryTabHero {
 public:
  explicit HeroStory(Wiring* p) : _p(p) {}
  StoryGraph graph() const override {
    const Character* hero = _p->hero();
    if (!hero) return StoryGraph::build(StoryContext{nullptr, nullptr, 1});
    return StoryGraph::build(heroStoryContext(*hero),
                             [hero](int64_t classId) { return heldUnits(hero->inventory, classId); });
  }
  std::vector<std::string> whereLines(const StoryNode& node) const override {
    const Character* hero = _p->hero();
    if (!hero) return {};
    return storyNodeWhereLines(node, [hero](const std::string& f) { return hero->storyFlags.isTrue(f); });
  }

 private:
  Wiring* _p;
};

// The Skins tab's hero: the forge's lines and the looks the hero unlocked.
class GameControlsMount::HeroSkins final : public SkinsTabHero {
 public:
  explicit HeroSkins(Wiring* p) : _p(p) {}
  std::vector<ForgeSkinLineView> lines() const override { return forgeSkinLineViews(); }
  std::set<int64_t> unlockedKeys() const override {
    return _p->hero() ? _p->hero()->records.forgeSkins : std::set<int64_t>{};
  }
  double chance(ForgeSkinRarity r) const override { return ForgeSkins::chanceFor(r, 1.0); }

 private:
  Wiring* _p;
};

// The Stats tab's doors: the wall clock, the chronicle (the window closed
// first, opened on the arc chosen last) and the rebirth the skill tree asks.
class GameControlsMount::HeroStats final : public StatsTabHero {
 public:
  explicit HeroStats(std::function<void()> close) : _close(std::move(close)) {}
  codec::WireTime now() const override {
    return codec::WireTime{
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()};
  }
  void openChronicle() override {
    if (_close) _close();
    chronicleOverlayStateManager().openWithoutArc();
  }
  void reincarnate() override { skillTreeState().reincarnate(); }

 private:
  std::function<void()> _close;
};

// The Rites tab's codex: the one the forge last reported.
class GameControlsMount::ForgeCodex final : public RitesTabCodex {
 public:
  std::vector<KnownRiteRow> knownRites() const override { return knownRiteRows(OccultistForgeNews::codex()); }
};

// The character window's tab bodies, each over the world's wiring.
struct GameControlsMount::CharacterTabs {
  std::function<V(std::function<void()> close)> appearance, skills, rites, skins, story, stats;
};

GameControlsMount::CharacterTabs GameControlsMount::characterTabs(Wiring* p) {
  auto appearanceTab = [p](std::function<void()> close) -> V {
    (void)close;
    return padding(EdgeInsets::all(6), make<CharacterAppearanceTab>(std::make_shared<HeroWearer>(p)));
  };
  // A tab's body fills the window's frame below the strip; the frame's own
  // close button closes it.
  auto collectionTab = [](V body, std::function<void()>) -> V { return body; };
  auto skillsTab = [p, collectionTab](std::function<void()> close) -> V {
    CharacterSkillsTabPorts t;
    t.hero = std::make_shared<SkillsHero>(p);
    t.runtime = p->runtime();
    t.tree = &skillTreeState();
    return collectionTab(
        listenableBuilder(&skillTreeState(), [t](BuildContext&) { return make<CharacterSkillsTab>(t); }),
        std::move(close));
  };
  // Rites read the codex the forge last reported and redraw when it
  // changes; skins read the lines.
  auto ritesTab = [collectionTab](std::function<void()> close) -> V {
    return collectionTab(
        make<CharacterRitesTab>(std::make_shared<ForgeCodex>(), &highForgeOverlayStateManager().craftNotifier),
        std::move(close));
  };
  auto skinsTab = [p, collectionTab](std::function<void()> close) -> V {
    return collectionTab(
        make<CharacterSkinsTab>(std::make_shared<HeroSkins>(p), &highForgeOverlayStateManager().craftNotifier),
        std::move(close));
  };
  auto storyTab = [p, collectionTab](std::function<void()> close) -> V {
    return collectionTab(make<CharacterStoryTab>(std::make_shared<HeroStory>(p)), std::move(close));
  };
  auto statsTab = [p, collectionTab](std::function<void()> close) -> V {
    V body = listenableBuilder(&equipmentStateManager().notifier, [p, close](BuildContext&) -> V {
      return listenableBuilder(&authoritativeCombatDisplay(), [p, close](BuildContext&) -> V {
        return listenableBuilder(&p->offenseChanged, [p, close](BuildContext&) -> V {
          const bool step = dollTutorialState().active();
          return make<CharacterStatsTab>(characterStatsInputs(p->hero(), p->offense(step)),
                                         std::make_shared<HeroStats>(close));
        });
      });
    });
    return collectionTab(std::move(body), std::move(close));
  };
  return {appearanceTab, skillsTab, ritesTab, skinsTab, storyTab, statsTab};
}

// The character window: its tab strip over the open tab's body.
void GameControlsMount::_mountCharacterWindow() {
  Wiring* p = _p.get();
  // The character window: its six tabs over the open one's body.
  setHudPanelView(GamePanel::character, [p, tabs = characterTabs(p)](BuildContext&, std::function<void()> close) {
    // Each opening starts on Stats (where the doll step's card is): the
    // open tab lives with the window.
    return make<CharacterTabsView>([p, tabs, close](BuildContext&, int64_t current,
                                                    const std::function<void(int64_t)>& select) -> V {
      auto tab = [current, select](int64_t i, const std::string& key, const std::string& label) {
        // Equal widths, 156 at most: a narrow window shares its width out,
        // so no tab spills over the panes beside the window and loses its
        // taps. The label keeps a slim margin of its own (a button's wide
        // padding cut "Appearance" short at 1280x720). The open tab is gold,
        // bold and underlined on a lighter ground.
        const bool open = current == i;
        TextOptions to;
        to.style.fontSize = 13;
        to.style.fontWeight = open ? 700 : 400;
        to.style.color = Color(open ? 0xFFD4A84B : 0xFFA89A82);
        to.maxLines = 1;
        to.overflow = TextOverflow::ellipsis;
        to.align = TextAlign::center;
        GestureCallbacks g;
        g.onTap = GameSfx::withClick([current, select, i] {
          if (current != i) GameSfx::ui("ui/tab_switch");
          select(i);
        });
        V face = coloredBox(Color(open ? 0xFF2A211A : 0xFF15100C),
                            column({expanded(center(padding(EdgeInsets::symmetric(4, 0), text(label, to)))),
                                    coloredBox(Color(open ? 0xFFD4A84B : 0x00000000), sizedBox(NAN, 2))},
                                   {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
        return flexible(sizedBox(156, 38, keyed(key, gestureDetector(face, g, HitBehavior::opaque))));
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
      if (!p->hero()) {
        body = keyed("character-none", center(text(L10n::render("No character loaded"), TextOptions{})));
      } else {
        switch (current) {
          case kCharacterTabSkills:
            body = listenableBuilder(&equipmentStateManager().notifier,
                                     [skills = tabs.skills, close](BuildContext&) { return skills(close); });
            break;
          case kCharacterTabRites: body = tabs.rites(close); break;
          case kCharacterTabSkins: body = tabs.skins(close); break;
          case kCharacterTabAppearance: body = tabs.appearance(close); break;
          case kCharacterTabStory: body = tabs.story(close); break;
          default: body = tabs.stats(close);
        }
        body = column({coloredBox(Color(0xFF120E0B),
                                  column({strip, coloredBox(Color(0xFF3A2E24), sizedBox(NAN, 1))},
                                         {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})),
                       expanded(body)},
                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max});
      }
      // One docked frame over a dimming scrim; a tap on the scrim closes.
      inventory_ui::InventoryPanel frame;
      frame.title = L10n::render("Character");
      frame.onClose = close;
      frame.body = std::move(body);
      frame.width = 560;
      frame.height = 520;
      frame.mobileScheme = gameUiSettings().scheme == ControlScheme::mobile;
      return stack({positionedFill(closingScrim(close, "character-scrim")),
                    positionedFill(keyed("character-frame", make<inventory_ui::InventoryPanel>(std::move(frame))))},
                   {Alignment::topLeft(), StackFit::expand});
    });
  });
}

}  // namespace vorthune
