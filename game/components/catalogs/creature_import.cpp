/*
 * Builds the client's creature table from the JSON document. Each row is parsed, given its
 * presented numbers and sent to the image loader, and the finished records are stored by id. The
 * player strips are then added and an index from class name to id is built over the whole table.
 * Table, index, guard and image loader are static state shared by all callers, so the image loader
 * must be installed before the load for creatures to get animations.
 */
#include "components/catalogs/creature_import.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>

#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/creature_balance.h"
#include "imports/creature_catalog_load.h"

namespace vorthune {

namespace bj = boost::json;

// Without a given display name, the class name is split at underscores and each piece capitalised:
// "cave_rat" becomes "Cave Rat". A doubled underscore leaves an empty piece, and so two spaces.
std::string CreatureData::name() const {
  if (row.displayNameGiven) return row.displayName;
  const std::string& className = row.className;
  std::string out;
  size_t start = 0;
  while (start <= className.size()) {
    size_t end = className.find('_', start);
    if (end == std::string::npos) end = className.size();
    std::string piece = className.substr(start, end - start);
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes;
    // the cast prevents that.
    if (!piece.empty()) piece[0] = char(std::toupper(static_cast<unsigned char>(piece[0])));
    if (start > 0) out += ' ';
    out += piece;
    start = end + 1;
  }
  return out;
}

namespace {
std::shared_ptr<CreatureImageLoader>& loaderSlot() {
  static std::shared_ptr<CreatureImageLoader> l;
  return l;
}
}  // namespace

void CreatureImport::setImageLoader(std::shared_ptr<CreatureImageLoader> loader) { loaderSlot() = std::move(loader); }
CreatureImageLoader* CreatureImport::imageLoader() { return loaderSlot().get(); }

// The record is taken by value so that it lives in the coroutine's frame while the images load;
// `m` below refers into it.
Async<CreatureData> CreatureData::load(CreatureData record) {
  CreatureImageLoader* images = CreatureImport::imageLoader();
  if (images && record.row.animationMetadata) {
    const AnimationMetadata& m = *record.row.animationMetadata;
    try {
      // The most specific layout wins: foot anchor with tile size, then body row with start
      // column, then a separate image. A sheet row lacking one of the needed fields falls through
      // to the next case.
      if (m.sheet && m.footCol && m.footRow && m.tileCols && m.tileRows && m.frames) {
        record.animation = co_await images->tilesetAnchoredStrip(*m.footCol, *m.footRow, m.frameFootColStride,
                                                                 m.frameFootRowStride, *m.frames, *m.tileCols,
                                                                 *m.tileRows);
      } else if (m.sheet && m.bodyRow && m.startCol && m.frames) {
        record.animation = co_await images->tilesetStrip(*m.bodyRow, m.extraRowsAbove(), *m.frames, *m.startCol,
                                                         m.height, m.width);
      } else {
        std::string asset = m.asset ? *m.asset : "animations/" + record.row.className + "_animation.png";
        record.animation = co_await images->fromPng(asset, m.width, m.height);
      }
    } catch (...) {
      // The creature is still stored, only without its animation.
      WorldSimLog::warn("creature " + std::to_string(record.row.id) + " has no animation: " + describeCurrentException());
      record.animation = nullptr;
    }
  }
  co_return record;
}

// Fills the presented numbers and leaves those in `row` as read, so the two differ for scaled
// monsters.
CreatureData CreatureData::of(CreatureBalanceEntry row) {
  CreatureData d;
  d.isMonster = row.className != "character";
  int64_t hp = row.hp, damage = row.damage, armor = row.armor;
  double speed = row.writtenSpeed;
  // Missing experience is derived from the unscaled hit points: 100 give 40, 1 rounds to 0 and is
  // raised to 1, and 20000 give 8000, cut to 5000. Monsters that are not idle then have this value
  // scaled too.
  int64_t exp = row.experienceGiven
                    ? row.experience
                    : (d.isMonster ? std::clamp<int64_t>(catalog::roundHalfAway(double(hp) * 0.4), 1, 5000) : 0);
  if (d.isMonster && row.ai != MonsterAiType::idle) {
    hp = monster_scaling::scaleStat(hp);
    damage = monster_scaling::scaleStat(damage);
    armor = monster_scaling::scaleArmor(armor);
    exp = monster_scaling::scaleExp(exp);
    speed *= 1.25;
  }
  d.hp = hp;
  d.damage = damage;
  d.armor = armor;
  d.speed = speed;
  d.experience = exp;
  // The move comes last because the lines above still read from `row`.
  d.row = std::move(row);
  return d;
}

CreatureData CreatureImport::recordFromJson(const bj::object& row) {
  return CreatureData::of(CreatureBalanceEntry::fromJson(row, catalog::RowReader::client));
}

CatalogLoadGuard& CreatureImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
std::map<int64_t, CreatureData>& CreatureImport::_creatures() {
  static std::map<int64_t, CreatureData> m;
  return m;
}
std::map<std::string, int64_t, std::less<>>& CreatureImport::_byClassName() {
  static std::map<std::string, int64_t, std::less<>> m;
  return m;
}

void CreatureImport::reset() {
  _guard().reset();
  _creatures().clear();
  _byClassName().clear();
  CreatureCatalogLoad::reset();
}

// The pointer refers into the table, so it must not be kept across a reset or a new load.
const CreatureData* CreatureImport::byId(int64_t id) {
  auto it = _creatures().find(id);
  return it == _creatures().end() ? nullptr : &it->second;
}

const CreatureData* CreatureImport::creatureForClassName(std::string_view name) {
  auto it = _byClassName().find(std::string(codec::trimWhiteSpace(name)));
  return it == _byClassName().end() ? nullptr : byId(it->second);
}

Async<void> CreatureImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> CreatureImport::_loadFromBundle() {
  try {
    // Both tables are emptied before the first wait, so lookups find nothing until the records are
    // stored, and rows left by a failed run do not mix with new ones.
    _creatures().clear();
    _byClassName().clear();
    AssetSource& src = CatalogAssets::current();
    std::string text = co_await src.loadString(path);
    bj::value doc = catalog::decode(text, path);
    // The simulation's tables come from the same document, read once.
    co_await CreatureCatalogLoad::ingest(doc, src);
    std::vector<Async<CreatureData>> builds;
    if (const auto* list = catalog::present(doc.get_object(), "creatures")) {
      if (!list->is_array()) throw CatalogFormatError("\"creatures\" must be a list");
      size_t index = 0;
      for (const auto& row : list->get_array()) {
        if (!row.is_object()) throw CatalogFormatError("creature row " + std::to_string(index) + " is not an object");
        // Wraps a format error with the row's index, counted from 0, so that the bad row can be
        // found in the document.
        try {
          builds.push_back(CreatureData::load(recordFromJson(row.get_object())));
        } catch (const CatalogFormatError& e) {
          throw CatalogFormatError("creature row " + std::to_string(index) + ": " + e.what());
        }
        ++index;
      }
    }
    // Every build runs at once; they are stored in document order, so of two
    // rows with one id the later row wins, as in the simulation's table.
    std::vector<CreatureData> built = co_await awaitAll(std::move(builds));
    for (auto& c : built) _creatures()[c.row.id] = std::move(c);
    // Must follow the document rows, so that the strips replace any row with id 45 or 46, and
    // precede the index, so that "player" can be looked up by name.
    co_await PlayerSpriteCatalog::registerAnimations(_creatures());
    for (const auto& [id, c] : _creatures()) {
      // The map is walked by rising id, so the lowest id keeps a shared name: "player" leads to
      // 45, not 46. Sharing is accepted when neither creature is a monster; otherwise the load
      // fails.
      auto [it, fresh] = _byClassName().try_emplace(c.row.className, id);
      if (fresh || it->second == id) continue;
      const CreatureData& first = _creatures().at(it->second);
      if (first.isMonster || c.isMonster) {
        throw CatalogFormatError("Duplicate creature class_name \"" + c.row.className + "\" for ids " +
                                 std::to_string(it->second) + " and " + std::to_string(id));
      }
    }
    // Set after the duplicate check, so a table that fails it is not reported as loaded.
    _guard().setLoaded(true);
    CreatureCatalogLoad::markLoaded();
  } catch (...) {
    WorldSimLog::error(std::string("creature catalogue load failed (") + path + ")", describeCurrentException());
    throw;
  }
}

Async<void> PlayerSpriteCatalog::registerAnimations(std::map<int64_t, CreatureData>& creatures) {
  const std::pair<int64_t, int64_t> strips[] = {{45, 3}, {46, 1}};
  for (auto [id, bodyRow] : strips) {
    CreatureData d;
    d.row.id = id;
    d.row.className = "player";
    d.isMonster = false;
    d.experience = 0;
    if (CreatureImageLoader* images = CreatureImport::imageLoader()) {
      try {
        // Nine frames from column 8, with one extra row above the body row: 32 pixels high and 16
        // wide.
        d.animation = co_await images->tilesetStrip(bodyRow, 1, 9, 8, 32, 16);
      } catch (...) {
        WorldSimLog::warn("player strip " + std::to_string(id) + " has no animation: " + describeCurrentException());
      }
    }
    // Stored even when the strip failed or there is no image loader; the animation is then null.
    creatures[id] = std::move(d);
  }
}

}  // namespace vorthune
