#pragma once
// Member readers over an object that neither copy it nor point into a copy
// (json::getObject and json::getArray take a value, so an object passed to
// them is copied first and the pointer they return outlives that copy).
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune::relay_json {

inline const boost::json::object* objectAt(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_object() ? &v->as_object() : nullptr;
}
inline const boost::json::array* arrayAt(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_array() ? &v->as_array() : nullptr;
}
inline std::optional<std::string> textAt(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->as_string());
}
inline std::string textAt(const boost::json::object& o, std::string_view key, std::string fallback) {
  return textAt(o, key).value_or(std::move(fallback));
}

}  // namespace vorthune::relay_json
