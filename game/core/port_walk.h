#pragma once
// Which ports of a composed piece are left empty. A port struct describes its
// members right after its definition (BOOST_DESCRIBE_STRUCT, the codec's
// description mechanism, from <boost/describe/class.hpp>); the walker lists
// every member that is a port (a std::function, a pointer, a smart pointer)
// with whether it is set, and walks into described members.
//
// A described aggregate must describe all of its fields: the walk compares the
// description with the field count, so a member added to the struct and not to
// its description stops the build of every walk over it. Classes that are no
// aggregates (a port set among other state) describe their public ports only.
//
// Include this from checks only: it pulls in Boost.PFR and Boost.MP11.
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/tuple_size.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorthune::ports {

// One port of a walk: its path ("Prefix.member.inner"), whether it is set,
// and the member as C++ names it ("vorthune::Record::member"), which the
// check of every port record matches against the headers.
struct PortState {
  std::string path;
  bool set = false;
  std::string member;
};

template <class T>
concept Described = boost::describe::has_describe_members<T>::value;

namespace detail {

template <class T>
struct IsPortValue : std::false_type {};
template <class S>
struct IsPortValue<std::function<S>> : std::true_type {};
template <class P>
struct IsPortValue<std::shared_ptr<P>> : std::true_type {};
template <class P, class D>
struct IsPortValue<std::unique_ptr<P, D>> : std::true_type {};
template <class P>
struct IsPortValue<P*> : std::true_type {};

// The record's name as the compiler spells it, without template arguments
// (one name for every instance of a record template).
template <class T>
std::string recordName() {
  std::string_view f = __PRETTY_FUNCTION__;
  const auto at = f.find("T = ");
  f = f.substr(at + 4);
  f = f.substr(0, f.find_first_of(";]"));
  std::string out;
  int depth = 0;
  for (char c : f) {
    if (c == '<') ++depth;
    if (depth == 0) out += c;
    if (c == '>') --depth;
  }
  return out;
}

template <class T>
using AllMembers = boost::describe::describe_members<T, boost::describe::mod_any_access>;

// The field count of an aggregate against its description: they differ when
// a member was added and not described (or a described one removed).
template <class T>
constexpr bool describesEveryField() {
  if constexpr (std::is_aggregate_v<T>)
    return boost::pfr::tuple_size_v<T> == boost::mp11::mp_size<AllMembers<T>>::value;
  else
    return true;
}

}  // namespace detail

template <Described T>
void walk(const T& record, std::string_view prefix, std::vector<PortState>& out) {
  static_assert(detail::describesEveryField<T>(),
                "the struct has a member its BOOST_DESCRIBE_STRUCT does not list: add it there");
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  boost::mp11::mp_for_each<Members>([&](auto d) {
    const auto& member = record.*d.pointer;
    using M = std::remove_cvref_t<decltype(member)>;
    std::string path = std::string(prefix) + "." + d.name;
    if constexpr (Described<M>) {
      walk(member, path, out);
    } else if constexpr (detail::IsPortValue<M>::value) {
      out.push_back({std::move(path), member != nullptr, detail::recordName<T>() + "::" + d.name});
    }
    // Anything else (a flag, a number, a value) is no port.
  });
}

// Every port of the record, set or not, under `name`.
template <Described T>
std::vector<PortState> walk(const T& record, std::string_view name) {
  std::vector<PortState> out;
  walk(record, name, out);
  return out;
}

}  // namespace vorthune::ports
