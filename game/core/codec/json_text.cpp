#include "core/codec/json_text.h"

#include <boost/json/detail/format.hpp>
#include <boost/json/serializer.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cmath>

#include "core/json.h"

namespace vorthune::codec {

namespace json_text_detail {

// The serializer's escape table: 0 copies the byte, 'u' writes \u00xx, any
// other letter writes a backslash and that letter.
constexpr char kEscape[256] = {
    'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'b', 't', 'n', 'u', 'f', 'r', 'u', 'u',  //
    'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u',  //
    0,   0,   '"', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   '\\', 0,  0,   0,    //
};

}  // namespace json_text_detail

void JsonText::string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  _out.push_back('"');
  size_t run = 0;  // bytes copied as they are, flushed in one append
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    const char e = json_text_detail::kEscape[ch];
    if (e == 0) continue;
    _out.append(s.data() + run, i - run);
    run = i + 1;
    if (e != 'u') {
      _out.push_back('\\');
      _out.push_back(e);
    } else {
      const char u[6] = {'\\', 'u', '0', '0', kHex[ch >> 4], kHex[ch & 15]};
      _out.append(u, 6);
    }
  }
  _out.append(s.data() + run, s.size() - run);
  _out.push_back('"');
}

void JsonText::number(int64_t v) {
  char buf[boost::json::detail::max_number_chars + 1];
  _out.append(buf, boost::json::detail::format_int64(buf, v));
}

void JsonText::number(double v) {
  // JSON has no NaN or infinity: such a number is written as 0, as json::number makes it.
  if (!std::isfinite(v)) v = 0;
  char buf[boost::json::detail::max_number_chars + 1];
  _out.append(buf, boost::json::detail::format_double(buf, v));
}

namespace json_text_detail {

template <class V>
void serializeOnce(std::string& out, const V& v) {
  boost::json::serializer sr;
  sr.reset(&v);
  char buf[512];
  while (!sr.done()) out.append(sr.read(buf, sizeof buf));
}

// A document that holds a non-finite number is written without it, as
// json::serialize writes it.
template <class V>
void serializeInto(std::string& out, const V& v) {
  const size_t start = out.size();
  serializeOnce(out, v);
  if (!json::mayHoldNonFinite(std::string_view(out).substr(start))) return;
  V clean = v;
  if (!json::dropNonFinite(clean)) return;
  out.resize(start);
  serializeOnce(out, clean);
}

}  // namespace json_text_detail

void JsonText::value(const boost::json::value& v) { json_text_detail::serializeInto(_out, v); }
void JsonText::value(const boost::json::object& o) { json_text_detail::serializeInto(_out, o); }

}  // namespace vorthune::codec
