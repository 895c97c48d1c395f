#pragma once
// The Rites tab of the character window: the forge rites the character has
// learned, grouped by the gear they go on, counted against every rite of the
// forge catalogue, with a filter by name or effect. It only reads the codex;
// learning and binding happen at the forge.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_rites.h"

namespace engine::ui {
class Listenable;
class TextEditingController;
}

namespace vorthune {

// One learned rite as its tile shows it and its filter searches it.
struct KnownRiteRow {
  int64_t recipeId = 0;
  std::string title;        // the rite's title
  int64_t tier = 0;         // its gear group
  std::string description;  // the line under the title
  std::string landName;
  std::string englishName;
  std::vector<std::string> abilityLines;
  std::optional<RiteCategory> category;  // none: counted, listed nowhere
};

// Trimmed and lower-cased; empty matches all; else any searched text holds it.
bool riteRowMatches(const KnownRiteRow& rite, const std::string& query);

struct RiteGroup {
  RiteCategory category;
  std::vector<const KnownRiteRow*> rites;
};
// Offensive, defensive, utility; groups emptied by the filter are dropped.
std::vector<RiteGroup> riteGroupsFor(const std::vector<KnownRiteRow>& known, const std::string& query);

// "RITES YOU KNOW  3 / 40"
std::string ritesCountLine(int64_t known, int64_t total);
std::string ritesHint(bool anyKnown);
// "No rite you know matches \"fire\"." with the query trimmed.
std::string ritesNoMatchLine(const std::string& query);

// The search row over a list of rites: the field, and a clear button while
// it holds a query. Keys are `<key>` and `<key>-clear`.
engine::ui::V riteFilterRow(engine::ui::TextEditingController* filter, bool hasQuery, const std::string& key);

// A learned rite: its icon, "<rite> (tier <n>)" and its effect and land,
// in full; the rites tab and the forge's codex show it alike.
engine::ui::V forgeKnownRiteTile(int64_t riteId);

// The rites of the codex in catalogue order, as their tiles show them.
std::vector<KnownRiteRow> knownRiteRows(const Codex& codex);
// Every rite recipe of the forge catalogue.
int64_t forgeRiteCount();

// The rites the character knows, as the tab reads them at each build.
class RitesTabCodex {
 public:
  virtual ~RitesTabCodex() = default;
  // The codex's rites in catalogue order.
  virtual std::vector<KnownRiteRow> knownRites() const = 0;
};

// Counted against every rite of the forge catalogue; `codexChanged` (may be
// null) redraws the tab when the codex changes.
class CharacterRitesTab : public engine::ui::StatefulView {
 public:
  CharacterRitesTab(std::shared_ptr<const RitesTabCodex> c, engine::ui::Listenable* codexChanged = nullptr)
      : codex(std::move(c)), codexChanged(codexChanged) {}
  std::shared_ptr<const RitesTabCodex> codex;
  engine::ui::Listenable* codexChanged = nullptr;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
