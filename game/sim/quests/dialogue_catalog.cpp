/*
 * Turns the dialogue JSON into one graph per NPC and answers questions about a graph for a
 * player's story state. Loading descends from graph to node to choice to effect, and a
 * DialogueFormatError thrown anywhere below climbs to the load loop, which drops that one graph.
 * The queries build on each other: the opening node seeds the reachable walk, and the walk feeds
 * the objective answers. Graphs live in one static map and queries hand out pointers into it, so a
 * reload or clear ends the life of those pointers.
 */
#include "sim/quests/dialogue_catalog.h"

#include "sim/quests/npc_trades.h"

#include <boost/json.hpp>
#include <cmath>
#include <algorithm>
#include <deque>
#include <set>

#include "core/world_sim_log.h"
#include "imports/catalog_json.h"
#include "sim/items/bag_rules.h"

namespace vorthune {

namespace {

namespace bj = boost::json;

// A text or null; anything else is a type error that skips the graph.
std::optional<std::string> dialogueText(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw DialogueFormatError(std::string("\"") + key + "\" is not a text");
  return std::string(v->as_string());
}

// An array or null.
const bj::array* dialogueList(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) throw DialogueFormatError(std::string("\"") + key + "\" is not a list");
  return &v->as_array();
}

// The loop only logs: a condition with an odd argument stays in the returned list.
std::vector<StoryCondition> dialogueConditions(const bj::object& o, const char* key) {
  std::vector<StoryCondition> out = StoryCondition::listFromJson(o.if_contains(key));
  for (const StoryCondition& c : out) {
    if (c.kind != StoryConditionKind::minLevel) continue;
    const std::string& a = c.argument;
    // Looks at characters only: "12" passes, while an empty text, "ten" or "1.5" draws the
    // warning.
    const bool integer = !a.empty() && a.find_first_not_of("-0123456789") == std::string::npos;
    if (!integer) WorldSimLog::warn("dialogue condition minLevel \"" + a + "\" is not a whole number: it always holds");
  }
  return out;
}

// Gives at most one effect per object. The table order decides, not the file order: an object with
// both "trade" and "setFlag" yields setFlag. Values of a wrong type are passed over here and do
// not throw.
std::optional<DialogueEffect> effectOf(const bj::object& o) {
  static constexpr std::pair<const char*, DialogueEffectKind> kTexts[] = {
      {"setFlag", DialogueEffectKind::setFlag},     {"completeObjective", DialogueEffectKind::completeObjective},
      {"trade", DialogueEffectKind::trade},         {"residence", DialogueEffectKind::residence},
      {"travel", DialogueEffectKind::travel}};
  for (const auto& [key, kind] : kTexts)
    if (const bj::value* v = o.if_contains(key); v && v->is_string() && !v->as_string().empty())
      return DialogueEffect{kind, std::string(v->as_string())};
  // The number becomes text because an effect carries one string whatever its kind; the built-in
  // backpack graph writes its slot counts the same way.
  if (const bj::value* v = o.if_contains("backpackUpgrade"); v && catalog::isNumber(*v))
    return DialogueEffect{DialogueEffectKind::backpackUpgrade, std::to_string(catalog::toTruncated(*v))};
  if (const bj::value* v = o.if_contains("heal"); v && v->is_string() && v->as_string() == "full")
    return DialogueEffect{DialogueEffectKind::heal, "full"};
  return std::nullopt;
}

// A missing id or label becomes an empty text, but one of a wrong type throws and costs the whole
// graph. "next" is milder: a number or an empty text there just means no next node.
DialogueChoice choiceOf(const bj::object& o) {
  DialogueChoice c;
  c.id = dialogueText(o, "id").value_or("");
  c.label = dialogueText(o, "label").value_or("");
  if (const bj::value* n = o.if_contains("next"); n && n->is_string() && !n->as_string().empty())
    c.next = std::string(n->as_string());
  c.action = parseDialogueAction(o.if_contains("action"));
  c.conditions = dialogueConditions(o, "when");
  if (const bj::array* effects = dialogueList(o, "effects"))
    for (const bj::value& e : *effects)
      if (e.is_object())
        if (auto effect = effectOf(e.as_object())) c.effects.push_back(*effect);
  return c;
}

// The id is the node's key in the "nodes" object. The reachable walk relies on the two being
// equal, since it marks the start by its id and the others by the key that links to them.
DialogueNode nodeOf(const std::string& id, const bj::object& o) {
  DialogueNode n;
  n.id = id;
  n.text = dialogueText(o, "text").value_or("");
  n.speaker = dialogueText(o, "speaker");
  n.conditions = dialogueConditions(o, "when");
  if (const bj::array* choices = dialogueList(o, "choices"))
    for (const bj::value& c : *choices)
      if (c.is_object()) n.choices.push_back(choiceOf(c.as_object()));
  return n;
}

DialogueGraph graphOf(const bj::object& o) {
  DialogueGraph g;
  const bj::value* always = o.if_contains("alwaysTalk");
  // Only a literal false turns this off; a missing key, null or the text "false" leaves it on.
  g.alwaysTalk = !(always && always->is_bool() && !always->as_bool());
  if (const bj::array* entries = dialogueList(o, "entries"))
    for (const bj::value& e : *entries)
      if (e.is_object())
        g.entries.push_back(
            {dialogueText(e.as_object(), "node").value_or(""), dialogueConditions(e.as_object(), "when")});
  // A node that is not an object is dropped without an error, and links to it then find nothing.
  if (const bj::value* nodes = o.if_contains("nodes"); nodes && nodes->is_object())
    for (const auto& [id, v] : nodes->as_object())
      if (v.is_object()) g.nodes.set(std::string(id), nodeOf(std::string(id), v.as_object()));
  return g;
}

}  // namespace

// Null, a non-text and an unknown word all end as none, so a misspelled action does not stop a
// graph from loading.
DialogueAction parseDialogueAction(const bj::value* v) {
  static constexpr std::pair<const char*, DialogueAction> kActions[] = {
      {"open", DialogueAction::open},           {"quests", DialogueAction::quests},
      {"chronicle", DialogueAction::chronicle}, {"close", DialogueAction::close},
      {"utility", DialogueAction::utility},     {"gamble", DialogueAction::gamble},
      {"waygateOut", DialogueAction::waygateOut}, {"waygateHop", DialogueAction::waygateHop},
      {"waygateBack", DialogueAction::waygateBack}};
  if (!v || !v->is_string()) return DialogueAction::none;
  for (const auto& [text, action] : kActions)
    if (v->as_string() == text) return action;
  return DialogueAction::none;
}

// The first choice with the id wins. Conditions are not looked at, so a caller that cares must
// also ask visible().
const DialogueChoice* DialogueNode::choice(const std::string& choiceId) const {
  for (const DialogueChoice& c : choices)
    if (c.id == choiceId) return &c;
  return nullptr;
}

std::vector<const DialogueChoice*> DialogueNode::visibleChoices(const StoryContext& c) const {
  std::vector<const DialogueChoice*> out;
  for (const DialogueChoice& choice : choices)
    if (choice.visible(c)) out.push_back(&choice);
  return out;
}

// Entries are tried in order, so their order is their priority. The opening node's own conditions
// are not tested here.
const DialogueNode* DialogueGraph::openingNode(const StoryContext& c) const {
  for (const DialogueEntry& e : entries) {
    // With alwaysTalk off, an entry without conditions does not count, and the NPC stays silent
    // unless a conditional entry holds.
    if (!alwaysTalk && e.conditions.empty()) continue;
    if (!StoryCondition::all(e.conditions, c)) continue;
    // An entry that names an absent node lets the next entry try.
    if (const DialogueNode* n = nodes.find(e.nodeId)) return n;
  }
  return nullptr;
}

// Breadth-first walk over the choices visible in this one story state. Effects are not played
// through, so a node behind a flag that an earlier answer would set appears only once the flag is
// really set.
std::vector<const DialogueNode*> DialogueGraph::reachableNodes(const StoryContext& c) const {
  std::vector<const DialogueNode*> out;
  const DialogueNode* start = openingNode(c);
  if (!start) return out;
  // Ids are marked when queued, not when visited, so a loop such as hub to shop and back to hub
  // ends, and no node is listed twice.
  std::set<std::string> seen{start->id};
  std::deque<const DialogueNode*> open{start};
  while (!open.empty()) {
    const DialogueNode* n = open.front();
    open.pop_front();
    out.push_back(n);
    for (const DialogueChoice* choice : n->visibleChoices(c))
      if (choice->next && seen.insert(*choice->next).second)
        if (const DialogueNode* next = nodes.find(*choice->next)) open.push_back(next);
  }
  return out;
}

bool DialogueGraph::reachable(const std::string& nodeId, const StoryContext& c) const {
  for (const DialogueNode* n : reachableNodes(c))
    if (n->id == nodeId) return true;
  return false;
}

std::vector<DialogueObjectiveAnswer> DialogueGraph::objectiveAnswers(const std::string& npcId,
                                                                     const StoryContext& c) const {
  std::vector<DialogueObjectiveAnswer> out;
  for (const DialogueNode* n : reachableNodes(c)) {
    // The walk ignores node conditions, so they are tested here. A node that fails gives no
    // answers, yet nodes behind it can still give theirs.
    if (!StoryCondition::all(n->conditions, c)) continue;
    for (const DialogueChoice* choice : n->visibleChoices(c))
      for (const DialogueEffect& e : choice->effects) {
        if (e.kind != DialogueEffectKind::completeObjective) continue;
        const QuestBalanceEntry* q = QuestCatalog::questById(e.value);
        if (!q || !StoryCondition{StoryConditionKind::objectivePending, q->id}.holds(c)) continue;
        const std::vector<std::string> targets = q->talkTargetNpcIds();
        if (std::find(targets.begin(), targets.end(), npcId) == targets.end()) continue;
        out.push_back({n->id, choice->id, choice->label, q->id});
        // Leaves the effect loop only: a choice gives one answer, for its first matching effect,
        // even if it completes several quests.
        break;
      }
  }
  return out;
}

void DialogueCatalog::loadFromJsonString(std::string_view text) {
  // Clearing comes first, so text that fails to decode leaves an empty catalogue, not the former
  // one.
  _byNpcId.clear();
  const bj::value doc = catalog::decode(text, "dialogue catalogue");
  if (!doc.is_object()) return;
  const bj::value* npcs = doc.as_object().if_contains("npcs");
  if (!npcs || !npcs->is_object()) return;
  for (const auto& [npcId, v] : npcs->as_object()) {
    if (!v.is_object()) continue;
    try {
      // The right side is evaluated before the map is touched, so a throw leaves no empty graph
      // under this id.
      _byNpcId[std::string(npcId)] = graphOf(v.as_object());
    } catch (const DialogueFormatError& e) {
      // One bad graph costs only itself.
      WorldSimLog::warn("dialogue of \"" + std::string(npcId) + "\" skipped: " + e.what());
    }
  }
  _byNpcId[BackpackDialogue::kNpcId] = BackpackDialogue::graph();
  // The exchange desks are tables in code; their graphs win over any written one.
  for (const ExchangeDesk& desk : NpcExchange::desks()) _byNpcId[desk.npcId] = desk.graph();
}

const DialogueGraph* DialogueCatalog::graphFor(const std::string& npcId) {
  auto it = _byNpcId.find(npcId);
  return it == _byNpcId.end() ? nullptr : &it->second;
}

// Builds a ladder of purchases from the tier table, which must hold at least one tier because
// back() is read.
DialogueGraph BackpackDialogue::graph() {
  const std::vector<items::BackpackTier>& tiers = items::BackpackUpgrade::tiers();
  DialogueGraph g;
  // Has to stand before "offer", whose empty conditions always hold and would hide it.
  g.entries.push_back({"full", {{StoryConditionKind::flag, items::BackpackUpgrade::flagFor(tiers.back())}}});
  g.entries.push_back({"offer", {}});
  DialogueNode offer;
  offer.id = "offer";
  offer.text =
      "Bursting at the seams, that pack. I stitch ten more pockets in at a time, up to 105 slots. Good leather is not "
      "cheap, mind.";
  for (size_t i = 0; i < tiers.size(); ++i) {
    const std::string slots = std::to_string(tiers[i].size);
    DialogueChoice c;
    c.id = "expand_" + slots;
    c.label = "Stitch it to " + slots + " slots (" + items::BackpackUpgrade::formatGold(tiers[i].goldCost) + " gold)";
    c.action = DialogueAction::close;
    // A tier needs the flag of the tier below and must lack its own. With only the first tier's
    // flag set, the second is offered and the third stays hidden.
    if (i > 0) c.conditions.push_back({StoryConditionKind::flag, items::BackpackUpgrade::flagFor(tiers[i - 1])});
    c.conditions.push_back({StoryConditionKind::notFlag, items::BackpackUpgrade::flagFor(tiers[i])});
    c.effects.push_back({DialogueEffectKind::backpackUpgrade, slots});
    offer.choices.push_back(std::move(c));
  }
  DialogueChoice leave;
  leave.id = "leave";
  leave.label = "Not now.";
  leave.action = DialogueAction::close;
  offer.choices.push_back(leave);
  g.nodes.set("offer", std::move(offer));
  DialogueNode full;
  full.id = "full";
  full.text = "A hundred and five pockets! Not a stitch more will fit on that pack, friend.";
  DialogueChoice thanks;
  thanks.id = "leave";
  thanks.label = "Thanks, Tobin.";
  thanks.action = DialogueAction::close;
  full.choices.push_back(thanks);
  g.nodes.set("full", std::move(full));
  return g;
}

}  // namespace vorthune
