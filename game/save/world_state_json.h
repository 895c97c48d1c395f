#pragma once
// Readers of the save form: a key of the wrong JSON type throws
// WorldStateTypeError; numbers are truncated and clamped before conversion
// (a save may hold 1e300 or a fraction).
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/numbers.h"
#include "save/character_world_state.h"

namespace vorthune::world_state_json {

inline bool isNumber(const boost::json::value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

inline int64_t numberValue(const boost::json::value& v) {
  if (v.is_int64()) return v.as_int64();
  if (v.is_uint64()) return clampToInt(v.as_uint64());
  return truncateToInt(v.as_double());
}

inline int64_t requiredNumber(const boost::json::value& v, std::string_view where) {
  if (!isNumber(v)) throw WorldStateTypeError(std::string(where) + " holds a value that is not a number");
  return numberValue(v);
}

// Absent or null: none. Another type throws unless `strict` is false.
inline std::optional<int64_t> numberOrNull(const boost::json::object& o, const char* key, bool strict = true) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (isNumber(*v)) return numberValue(*v);
  if (!strict) return std::nullopt;
  throw WorldStateTypeError(std::string("\"") + key + "\" is not a number");
}

inline std::optional<std::string_view> textOrNull(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw WorldStateTypeError(std::string("\"") + key + "\" is not text");
  return std::string_view(v->as_string());
}

inline const boost::json::array* listOrNull(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) throw WorldStateTypeError(std::string("\"") + key + "\" is not a list");
  return &v->as_array();
}

inline const boost::json::object* objectOrNull(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) throw WorldStateTypeError(std::string("\"") + key + "\" is not an object");
  return &v->as_object();
}

// Text as it is; any other value in its JSON text form.
inline std::string textForm(const boost::json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  return vorthune::json::serialize(v);
}

std::vector<int64_t> shardClassIdsFromJson(const boost::json::value* value);
std::vector<std::vector<int64_t>> inventoryAppliedShardsFromJson(const boost::json::array* list, size_t n);
std::vector<std::optional<boost::json::object>> craftedRowsFromJson(const boost::json::value* value, size_t n);

}  // namespace vorthune::world_state_json
