#pragma once
// The numbers a hostile peer or a damaged file hands a reader, and the
// numeric leaves of a document to put them in, for the table tests of every
// reader of outside data.
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorthune::hostile {

struct Number {
  const char* name;
  boost::json::value value;  // as the parser reads `text`
  const char* text;
};

// What the parser hands on for 0e400 (NaN), 1e400 and -1e400 (infinities),
// the int64 ends, 2^63 as an unsigned and as a double, and a number as text.
inline std::vector<Number> numbers() {
  return {{"0e400 (NaN)", boost::json::value(std::numeric_limits<double>::quiet_NaN()), "0e400"},
          {"1e400", boost::json::value(std::numeric_limits<double>::infinity()), "1e400"},
          {"-1e400", boost::json::value(-std::numeric_limits<double>::infinity()), "-1e400"},
          {"int64 max", boost::json::value(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
          {"int64 min", boost::json::value(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
          {"2^63 unsigned", boost::json::value(uint64_t{1} << 63), "9223372036854775808"},
          {"2^63 double", boost::json::value(9223372036854775808.0), "9.223372036854775808e18"},
          {"\"7\"", boost::json::value("7"), "\"7\""}};
}

// Finds one leaf in a copy of the document.
using Leaf = std::function<boost::json::value&(boost::json::value&)>;
using Leaves = std::vector<std::pair<std::string, Leaf>>;

// Every number of `v`, with its path ("a.b[2]").
inline void collectNumbers(const boost::json::value& v, const Leaf& at, Leaves& out, const std::string& path) {
  if (v.is_number()) {
    out.emplace_back(path, at);
  } else if (const auto* o = v.if_object()) {
    for (const auto& kv : *o) {
      const std::string key(kv.key());
      collectNumbers(
          kv.value(), [at, key](boost::json::value& d) -> boost::json::value& { return at(d).as_object()[key]; },
          out, path.empty() ? key : path + "." + key);
    }
  } else if (const auto* a = v.if_array()) {
    for (size_t i = 0; i < a->size(); ++i) {
      collectNumbers(
          (*a)[i], [at, i](boost::json::value& d) -> boost::json::value& { return at(d).as_array()[i]; }, out,
          path + "[" + std::to_string(i) + "]");
    }
  }
}

inline Leaves numericLeaves(const boost::json::value& doc) {
  Leaves out;
  collectNumbers(doc, [](boost::json::value& d) -> boost::json::value& { return d; }, out, "");
  return out;
}

// The document's text with the number at `leaf` written as `n.text`, as a
// file or a peer would spell it.
inline std::string textWith(const boost::json::value& doc, const Leaf& leaf, const Number& n) {
  static constexpr std::string_view kMark = "\"@hostile number@\"";
  boost::json::value copy = doc;
  leaf(copy) = kMark.substr(1, kMark.size() - 2);
  std::string text = boost::json::serialize(copy);
  text.replace(text.find(kMark), kMark.size(), n.text);
  return text;
}

// The top-level key of a leaf's path.
inline std::string topKey(const std::string& path) { return path.substr(0, path.find_first_of(".[")); }

// Text any JSON reader accepts: it parses, and holds no bare NaN or Infinity.
inline bool isJson(const std::string& text) {
  boost::system::error_code ec;
  (void)boost::json::parse(text, ec);
  return !ec && text.find("NaN") == std::string::npos && text.find("Infinity") == std::string::npos;
}

}  // namespace vorthune::hostile
