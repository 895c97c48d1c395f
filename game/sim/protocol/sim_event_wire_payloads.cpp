// Wire form of the records that several events share.
#include <boost/json/serialize.hpp>

#include <cmath>

#include "core/json.h"
#include "sim/protocol/sim_event_payloads.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Converts the shared records in two ways. Inventory rows and purchase lines are taken apart into
// members, through the described codec or by hand for sheet rows, while outfit progress and the
// account stash stay whole inside an OpaqueJsonObject. Each fromWire accepts a null pointer, and
// all but the one of OutfitProgress answer nullopt for anything that is not an object. A kept
// object can outlive the parse it came from, so its storage matters wherever one is stored or
// copied out.
BOOST_DESCRIBE_STRUCT(HeadlessInventoryEntry, (),
                      (itemInstanceId, itemClassId, count, enhanceLevel, materialTier, wearRemainingSeconds,
                       attackElement, appliedShardClassIds, boundPlayerName, craft))
BOOST_DESCRIBE_STRUCT(ShopPurchaseLine, (), (itemClassId, count, attackElement, itemInstanceId))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

template <>
inline constexpr auto kWireRules<HeadlessInventoryEntry> = std::array{
    FieldRule{.member = "appliedShardClassIds", .write = Write::nonEmpty, .read = Read::lenientIntList,
              .bound = kShortListMax},
    FieldRule{.member = "boundPlayerName", .write = Write::nonEmpty},
};
}  // namespace vorthune::codec

namespace vorthune {

namespace {
// One shared instance serves every default-constructed OpaqueJsonObject. It gives _o a target from
// the start, which empty and the comparison need because they dereference it unchecked.
const std::shared_ptr<const boost::json::object>& emptyObject() {
  static const auto kEmpty = std::make_shared<const boost::json::object>();
  return kEmpty;
}
// Treats a null pointer and a value of another kind alike. The result points into v and is valid
// only as long as v is.
const boost::json::object* objectOf(const boost::json::value* v) {
  return v && v->is_object() ? &v->get_object() : nullptr;
}
}  // namespace

OpaqueJsonObject::OpaqueJsonObject() : _o(emptyObject()) {}
namespace {
// A kept object is written back as received, so an out-of-range number read as
// infinity must not survive: JSON has no way to write it.
void scrubNonFinite(boost::json::value& v) {
  // Works through nested objects and arrays in place, so an infinity inside {"a":[...]} becomes
  // 0.0 and its neighbours stay as they were. Only doubles are tested, as integers cannot be
  // non-finite.
  if (v.is_double() && !std::isfinite(v.get_double())) {
    v = 0.0;
  } else if (v.is_object()) {
    for (auto& e : v.get_object()) scrubNonFinite(e.value());
  } else if (v.is_array()) {
    for (auto& e : v.get_array()) scrubNonFinite(e);
  }
}
}  // namespace

OpaqueJsonObject::OpaqueJsonObject(boost::json::object o) : _o(emptyObject()) {
  // An empty input keeps the shared empty object set by the initialiser and allocates nothing.
  if (o.empty()) return;
  // This has to happen before the object is handed over, because it is const afterwards.
  for (auto& e : o) scrubNonFinite(e.value());
  // Into the default storage: a copy of a parsed object keeps the parse's
  // storage (an arena that goes when the parse is read), and this one stays.
  // An arena counted by its objects stays with them (the stash rules write
  // into one).
  _o = o.storage().is_shared() ? std::make_shared<const boost::json::object>(std::move(o))
                               : std::make_shared<const boost::json::object>(std::move(o), boost::json::storage_ptr());
}
bool OpaqueJsonObject::empty() const { return _o->empty(); }
// Two holders of the same object are equal without walking it; otherwise the contents are
// compared.
bool OpaqueJsonObject::operator==(const OpaqueJsonObject& other) const {
  return _o == other._o || *_o == *other._o;
}

// ---- item rows ----------------------------------------------------------------

boost::json::value HeadlessInventoryEntry::toWire() const {
  boost::json::object o;
  o.reserve(10);
  codec::writeDescribed(*this, o);
  return o;
}

// Refuses only a value that is not an object. Counts and class ids are not checked here, in
// contrast to SheetInventoryRow::fromWire.
std::optional<HeadlessInventoryEntry> HeadlessInventoryEntry::fromWire(const boost::json::value* v) {
  const boost::json::object* o = objectOf(v);
  if (!o) return std::nullopt;
  InventoryEntrySnapshot row;
  codec::readDescribed(*o, row);
  return row;
}

InventoryEntrySnapshot inventorySnapshotFromJson(const boost::json::object& o) {
  InventoryEntrySnapshot row;
  codec::readDescribed(o, row);
  return row;
}

// Requires at least one character after the prefix: "itm_7" passes, while "itm_" alone has size 4
// and fails.
bool SheetInventoryRow::isValidInstanceId(const std::optional<std::string>& id) {
  return id && id->size() > 4 && id->compare(0, 4, "itm_") == 0;
}

// Differs from the described row in two ways: the bound name goes out as boundAccountId, and an
// instance id that fails isValidInstanceId is left out. A new row member must be added here by
// hand as well as to the describe list.
boost::json::value SheetInventoryRow::toWire() const {
  const InventoryEntrySnapshot& e = entry;
  boost::json::object o;
  o.reserve(10);
  if (isValidInstanceId(e.itemInstanceId)) o["itemInstanceId"] = *e.itemInstanceId;
  o["itemClassId"] = e.itemClassId;
  o["count"] = e.count;
  o["enhanceLevel"] = e.enhanceLevel;
  o["materialTier"] = e.materialTier;
  if (e.wearRemainingSeconds && codec::isWritableReal(*e.wearRemainingSeconds)) {
    o["wearRemainingSeconds"] = *e.wearRemainingSeconds;
  }
  if (e.attackElement) o["attackElement"] = *e.attackElement;
  if (!e.appliedShardClassIds.empty()) o["appliedShardClassIds"] = codec::detail::toValue(e.appliedShardClassIds);
  if (e.boundPlayerName && !e.boundPlayerName->empty()) o["boundAccountId"] = *e.boundPlayerName;
  if (e.craft) o["craft"] = e.craft->toWire();
  return o;
}

std::optional<SheetInventoryRow> SheetInventoryRow::fromWire(const boost::json::value* v) {
  const boost::json::object* o = objectOf(v);
  if (!o) return std::nullopt;
  boost::json::object row = *o;
  // The sheet binds to an account; the wire row names the same value otherwise.
  row.erase("boundPlayerName");
  // Any boundPlayerName in the input has just been erased, so only boundAccountId can set the
  // bound name. The lookup uses the untouched input and the change goes into the copy.
  if (const boost::json::value* bound = o->if_contains("boundAccountId")) row["boundPlayerName"] = *bound;
  SheetInventoryRow out{inventorySnapshotFromJson(row)};
  InventoryEntrySnapshot& e = out.entry;
  // A malformed id costs the row only its id, but a count or class below 1, or a coin class,
  // rejects the whole row.
  if (!isValidInstanceId(e.itemInstanceId)) e.itemInstanceId.reset();
  if (e.count < 1 || e.itemClassId < 1 || isCoinItemClass(e.itemClassId)) return std::nullopt;
  return out;
}

boost::json::value ShopPurchaseLine::toWire() const {
  boost::json::object o;
  codec::writeDescribed(*this, o);
  return o;
}

std::optional<ShopPurchaseLine> ShopPurchaseLine::fromWire(const boost::json::value* v) {
  const boost::json::object* o = objectOf(v);
  if (!o) return std::nullopt;
  return shopPurchaseLineFromJson(*o);
}

ShopPurchaseLine shopPurchaseLineFromJson(const boost::json::object& o) {
  ShopPurchaseLine line;
  codec::readDescribed(o, line);
  return line;
}

// ---- records kept whole ------------------------------------------------------

void OutfitProgress::mergeFrom(const OutfitProgress& source) {
  namespace bj = boost::json;
  // Edits a copy, since the held object may be shared with other holders, and stores the result at
  // the end.
  bj::object merged = object.object();
  const bj::object& from = source.object.object();
  const bj::value* sex = merged.if_contains("sex");
  // The held value wins unless it is missing or null.
  if ((!sex || sex->is_null()) && from.contains("sex")) merged["sex"] = from.at("sex");
  if (const bj::value* stats = from.if_contains("stats"); stats && stats->is_object()) {
    bj::value& into = merged["stats"];
    if (!into.is_object()) into = bj::object();
    for (const auto& kv : stats->as_object()) {
      if (!kv.value().is_number()) continue;
      bj::value* held = into.as_object().if_contains(kv.key());
      // The larger number wins: held 3 against 5 becomes 5, held 7 against 5 stays 7. A held entry
      // that is not a number is replaced.
      if (!held || !held->is_number() || held->to_number<double>() < kv.value().to_number<double>()) {
        into.as_object()[kv.key()] = kv.value();
      }
    }
  }
  if (const bj::value* earned = from.if_contains("earned"); earned && earned->is_array()) {
    bj::value& into = merged["earned"];
    if (!into.is_array()) into = bj::array();
    for (const bj::value& id : earned->as_array()) {
      bool present = false;
      // Builds a union with the held ids first: [1,2] and [2,3] give [1,2,3]. Added ids are
      // compared too, so repeats within the source also collapse.
      for (const bj::value& have : into.as_array()) present = present || have == id;
      if (!present) into.as_array().push_back(id);
    }
  }
  object = OpaqueJsonObject(std::move(merged));
}

boost::json::value OutfitProgress::toWire() const { return object.object(); }
std::optional<OutfitProgress> OutfitProgress::fromWire(const boost::json::value* v) {
  const boost::json::object* o = objectOf(v);
  // A missing or malformed value gives empty progress, never nullopt.
  return OutfitProgress{o ? OpaqueJsonObject(*o) : OpaqueJsonObject()};
}

namespace {
boost::json::object emptyStashObject() {
  boost::json::array slots;
  // Must equal width times height, 10 by 10; resize fills the slots with null.
  slots.resize(100);
  boost::json::object tab{{"tabId", 0}, {"width", 10}, {"height", 10}};
  tab["slots"] = std::move(slots);
  return boost::json::object{{"version", 1}, {"gold", 0}, {"vyreCoins", 0}, {"tabs", boost::json::array{tab}}};
}
}  // namespace

AccountStashSnapshot::AccountStashSnapshot() {
  // Built once, on first use, so later default stashes do not build the slots again.
  static const OpaqueJsonObject kEmpty(emptyStashObject());
  object = kEmpty;
}
AccountStashSnapshot emptyAccountStash() { return AccountStashSnapshot(); }
boost::json::value AccountStashSnapshot::toWire() const {
  // Copied into the default storage: a plain copy would take the stash's
  // arena, which keeps every block until the stash goes.
  return boost::json::value(object.object(), boost::json::storage_ptr());
}
std::optional<AccountStashSnapshot> AccountStashSnapshot::fromWire(const boost::json::value* v) {
  const boost::json::object* o = objectOf(v);
  // Reports failure instead of passing off an unreadable stash as an empty one.
  if (!o) return std::nullopt;
  AccountStashSnapshot s;
  s.object = OpaqueJsonObject(*o);
  return s;
}

// ---- coins, codes and lenient numbers -----------------------------------------

std::string_view stashResultCodeName(StashResultCode c) { return codec::detail::enumName(c); }

}  // namespace vorthune
