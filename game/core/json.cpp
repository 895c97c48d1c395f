#include "core/json.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <limits>

#include "core/numbers.h"

namespace vorthune::json {

const value* field(const object& o, std::string_view key) { return o.if_contains(key); }

const value* field(const value& o, std::string_view key) {
  const auto* obj = o.if_object();
  return obj ? obj->if_contains(key) : nullptr;
}

std::optional<int64_t> asInt(const value* v) {
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return clampToInt(v->get_uint64());
  if (v->is_double()) {
    double d = v->get_double();
    if (std::isnan(d)) return std::nullopt;
    return truncateToInt(d);
  }
  return std::nullopt;
}

std::optional<double> asDouble(const value* v) {
  if (!v) return std::nullopt;
  if (v->is_double()) {
    double d = v->get_double();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (v->is_int64()) return double(v->get_int64());
  if (v->is_uint64()) return double(v->get_uint64());
  return std::nullopt;
}

std::optional<bool> asBool(const value* v) {
  if (v && v->is_bool()) return v->get_bool();
  return std::nullopt;
}

std::optional<std::string> asString(const value* v) {
  if (v && v->is_string()) return std::string(v->get_string());
  return std::nullopt;
}

int64_t getIntIn(const value& o, std::string_view k, int64_t lo, int64_t hi, int64_t def) {
  auto v = asInt(field(o, k));
  if (!v) return def;
  return *v < lo ? lo : *v > hi ? hi : *v;
}

const array* getArray(const value& o, std::string_view k) {
  const value* v = field(o, k);
  return v ? v->if_array() : nullptr;
}

const object* getObject(const value& o, std::string_view k) {
  const value* v = field(o, k);
  return v ? v->if_object() : nullptr;
}

std::vector<std::string> getStringList(const value& o, std::string_view k) {
  std::vector<std::string> out;
  if (const array* a = getArray(o, k)) {
    for (const auto& e : *a) {
      if (e.is_string()) out.emplace_back(e.get_string());
    }
  }
  return out;
}

value number(double d) { return std::isfinite(d) ? value(d) : value(0.0); }

std::optional<value> parse(std::string_view text, std::string* error) {
  boost::system::error_code ec;
  value v = boost::json::parse(text, ec);
  if (ec) {
    if (error) *error = ec.message();
    return std::nullopt;
  }
  return v;
}

std::string serialize(const value& v) { return boost::json::serialize(v); }

}  // namespace vorthune::json
