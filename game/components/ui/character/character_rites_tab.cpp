/*
 * Turns a codex's learned rites into rows, filters and groups them, and draws them as the
 * scrolling list of the character window. At each build the tab state asks its RitesTabCodex for
 * the rows, sends them with the filter text through riteGroupsFor, and lays out a counter, a hint,
 * the filter and a tile per matching rite. Two listeners cause redraws: one on the filter text,
 * one on the optional codex signal. Groups hold pointers into the rows, so the rows must stay
 * alive and unmoved for as long as the groups are read.
 */
#include "components/ui/character/character_rites_tab.h"

#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/rite_texts.h"
#include "components/ui/shell_dialog.h"
#include "components/catalogs/item_import.h"
#include "sim/forge/forge_texts.h"
#include "sim/spells/spell_power_mana.h"
#include "core/codec/wire_text.h"
#include "l10n/l10n.h"
#include "platform/intl/format.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

bool riteRowMatches(const KnownRiteRow& rite, const std::string& query) {
  // A query "  FiRe " is searched as "fire" and finds a title "Fire Ward"; one made of blanks
  // trims to nothing and passes every row, just as an empty field does.
  const std::string q = engine::intl::toLower(codec::trimWhiteSpace(query));
  if (q.empty()) return true;
  auto holds = [&q](const std::string& s) { return engine::intl::toLower(s).find(q) != std::string::npos; };
  // The land name and the tier are not searched: typing them finds a rite only when one of the
  // searched texts holds the same words.
  if (holds(rite.title) || holds(rite.description) || holds(rite.englishName)) return true;
  for (const std::string& line : rite.abilityLines)
    if (holds(line)) return true;
  return false;
}

std::vector<RiteGroup> riteGroupsFor(const std::vector<KnownRiteRow>& known, const std::string& query) {
  std::vector<RiteGroup> groups;
  for (RiteCategory c : {RiteCategory::offensive, RiteCategory::defensive, RiteCategory::utility}) {
    RiteGroup g{c, {}};
    // An empty category compares unequal to all three values, so such a row joins no group. The
    // stored pointer refers to an element of `known`, which is why callers must pass a vector that
    // outlives the result, not a temporary.
    for (const KnownRiteRow& r : known)
      if (r.category == c && riteRowMatches(r, query)) g.rites.push_back(&r);
    if (!g.rites.empty()) groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<KnownRiteRow> knownRiteRows(const Codex& codex) {
  std::vector<KnownRiteRow> out;
  for (int64_t id : ForgeCrafting::passiveRecipeIds()) {
    // Skipping unknown ids while walking the catalogue keeps its order without a sort, and a
    // recipe the catalogue does not list never becomes a row.
    if (!ForgeCrafting::knowsRecipe(codex, id)) continue;
    KnownRiteRow r;
    r.recipeId = id;
    r.title = forgeRiteTitle(id);
    r.englishName = ForgeTexts::stripRitePrefix(ItemDisplay::nameForId(id));
    r.tier = ForgeCrafting::riteGearGroup(id);
    r.description = forgeRiteDescription(id);
    r.landName = forgeRiteLandName(id);
    // A recipe without a passive ability keeps an empty abilityLines; the filter can still find it
    // by title, description or English name.
    if (const AbilityRef a = ForgeCrafting::passiveAbility(id)) r.abilityLines = SpellPowerMana::abilityLines(*a);
    r.category = ForgeCrafting::riteCategory(id);
    out.push_back(std::move(r));
  }
  return out;
}

int64_t forgeRiteCount() { return int64_t(ForgeCrafting::passiveRecipeIds().size()); }

std::string ritesCountLine(int64_t known, int64_t total) {
  return L10n::render("RITES YOU KNOW  ") + std::to_string(known) + " / " + std::to_string(total);
}

std::string ritesHint(bool anyKnown) {
  if (anyKnown)
    return L10n::render(
        "An Occultist in any town binds these into your crafted items. Offensive rites go on weapons, Defensive rites "
        "on armor, helmets, trousers and boots, Utility rites on rings and necklaces.");
  return L10n::render(
      "No rites yet. Bosses drop \"Rite: ...\" recipes and boss quests grant more. An Occultist binds the rites you "
      "know into crafted items.");
}

std::string ritesNoMatchLine(const std::string& query) {
  return L10n::render("No rite you know matches ") + "\"" + std::string(codec::trimWhiteSpace(query)) + "\".";
}

// The clear button keeps the raw controller pointer, so the controller must outlive the row.
// `hasQuery` comes from the caller; the tab passes the untrimmed test, so a field holding just
// blanks still offers the button to empty it.
V riteFilterRow(TextEditingController* filter, bool hasQuery, const std::string& key) {
  TextFieldOptions o;
  o.hint = L10n::render("Filter rites by name or effect");
  std::vector<V> field{icon("search", 18, Color(0xFFC4B49A)), sizedBox(6, 0),
                       expanded(keyed(key, textField(filter, o)))};
  if (hasQuery)
    field.push_back(keyed(
        key + "-clear", tooltip(L10n::render("Clear filter"), iconButton("close", [filter] { filter->setText(""); }))));
  return row(field, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

// Drawn in the codex's edge, ink and muted colours.
V forgeKnownRiteTile(int64_t riteId) {
  // The pattern is translated as a whole with named slots, so a translation can move the tier
  // ahead of the rite's name. The tile needs nothing but the id and looks its texts up itself,
  // which lets a caller without a KnownRiteRow draw it.
  const std::string title =
      L10n::trf("{rite} (tier {tier})",
                {{"rite", forgeRiteTitle(riteId)}, {"tier", std::to_string(ForgeCrafting::riteGearGroup(riteId))}});
  const std::string subtitle =
      forgeRiteDescription(riteId) + " \u00b7 " + forgeRiteLandName(riteId) + L10n::render(" rite");
  BoxDecoration d;
  d.color = Color(0xFF1E1A16);
  d.border = {Color(0xFF6B5340), 1};
  d.borderRadius = 6;
  return keyed(
      "forge-known-rite-" + std::to_string(riteId),
      padding(EdgeInsets::only(0, 0, 0, 4),
              decoratedBox(
                  d, padding(EdgeInsets::all(8),
                             row({sizedBox(32, 32, ItemSprites::icon(riteId)), sizedBox(8, 0),
                                  expanded(column(
                                      {keyed("forge-known-rite-title",
                                             gameUiText(title, false, gameTextStyle(14, 500, Color(0xFFEDE3D0)))),
                                       keyed("forge-known-rite-subtitle",
                                             gameUiText(subtitle, false, gameTextStyle(11, 500, Color(0xFF8A7A66))))},
                                      {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))},
                                 {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max})))));
}

namespace {

class CharacterRitesTabState : public ViewState<CharacterRitesTab> {
 public:
  // Both callbacks capture `this`, so their ids are kept for dispose to unregister them; a
  // listener left behind would call setState on a destroyed state.
  void initState() override {
    _filterListener = _filter.addListener([this] { setState(); });
    if (Listenable* l = view().codexChanged) _codexListener = l->addListener([this] { setState(); });
  }
  void dispose() override {
    _filter.removeListener(_filterListener);
    if (Listenable* l = view().codexChanged) l->removeListener(_codexListener);
  }

  V build(BuildContext& c) override {
    // The rows stay in this local until the end of build because `groups` below points into them.
    const std::vector<KnownRiteRow> known = view().codex->knownRites();
    const int64_t total = forgeRiteCount();
    const std::string query = _filter.text();
    const std::vector<RiteGroup> groups = riteGroupsFor(known, query);

    TextStyle count;
    count.fontSize = 13;
    count.fontWeight = 700;
    count.letterSpacing = 1;
    count.color = Color(kAccentGold);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 12;
    std::vector<V> rows{keyed("character-rites-count", text(ritesCountLine(int64_t(known.size()), total), count)),
                        sizedBox(NAN, 4), keyed("character-rites-hint", text(ritesHint(!known.empty()), small))};
    // With no rite known there is nothing to filter: the field and the no-match line are both left
    // out, and the hint explains where rites come from.
    if (!known.empty()) {
      rows.push_back(sizedBox(NAN, 8));
      rows.push_back(riteFilterRow(&_filter, !query.empty(), "character-rites-filter"));
      rows.push_back(sizedBox(NAN, 8));
      if (groups.empty()) rows.push_back(keyed("character-rites-no-match", text(ritesNoMatchLine(query), small)));
    }
    for (const RiteGroup& g : groups) {
      TextStyle head;
      head.fontSize = 12;
      head.fontWeight = 700;
      head.color = Color(kAccentGold);
      rows.push_back(sizedBox(NAN, 10));
      // The element key uses the untranslated category name. The label is translated first and
      // upper-cased after, since the lookup needs the text as riteCategoryLabel spells it.
      rows.push_back(keyed(std::string("character-rites-category-") + riteCategoryName(g.category),
                           text(engine::intl::toUpper(L10n::render(riteCategoryLabel(g.category))) +
                                    L10n::render(" RITES · ") + L10n::render(riteCategoryDescription(g.category)),
                                head)));
      rows.push_back(sizedBox(NAN, 4));
      for (const KnownRiteRow* r : g.rites) {
        rows.push_back(keyed("character-rite-" + std::to_string(r->recipeId), forgeKnownRiteTile(r->recipeId)));
        rows.push_back(sizedBox(NAN, 3));
      }
    }
    return keyed("character-rites-list",
                 scrollView(padding(EdgeInsets::all(14), column(rows, {MainAxisAlignment::start,
                                                                       CrossAxisAlignment::stretch, MainAxisSize::min}))));
  }

 private:
  TextEditingController _filter;
  ListenerId _filterListener{};
  ListenerId _codexListener{};
};

}  // namespace

std::unique_ptr<ViewStateBase> CharacterRitesTab::createState() const {
  return std::make_unique<CharacterRitesTabState>();
}

}  // namespace vorthune
