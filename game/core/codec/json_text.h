#pragma once
// JSON text written straight from values, character for character what
// Boost.JSON's serializer writes for the same document: the wire encoders
// write events and intents without building a document first.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorthune::codec {

class JsonText {
 public:
  explicit JsonText(std::string& out) : _out(out) {}

  void raw(char c) { _out.push_back(c); }
  void raw(std::string_view s) { _out.append(s); }
  // Quoted, with the serializer's escapes: \" \\ \b \f \n \r \t, other
  // control characters as \u00xx; every other byte as it is.
  void string(std::string_view s);
  void number(int64_t v);
  // A real, in the serializer's shortest round-trip form; a non-finite one as 0.
  void number(double v);
  void boolean(bool v) { raw(v ? std::string_view("true") : std::string_view("false")); }
  void null() { raw("null"); }
  // A document value, through the serializer itself, without its non-finite numbers.
  void value(const boost::json::value& v);
  void value(const boost::json::object& o);
  std::string& out() { return _out; }

 private:
  std::string& _out;
};

// The members of one object: writes the separating commas.
class ObjectText {
 public:
  explicit ObjectText(JsonText& text, bool empty = true) : _text(text), _empty(empty) {}
  JsonText& key(std::string_view k) {
    if (!_empty) _text.raw(',');
    _empty = false;
    _text.string(k);
    _text.raw(':');
    return _text;
  }
  // A key written ahead as `,"key":` (no escape needed): one append.
  JsonText& plainKey(std::string_view commaKeyColon) {
    _text.raw(_empty ? commaKeyColon.substr(1) : commaKeyColon);
    _empty = false;
    return _text;
  }
  JsonText& text() { return _text; }

 private:
  JsonText& _text;
  bool _empty;
};

}  // namespace vorthune::codec
