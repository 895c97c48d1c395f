#pragma once
// Parses wire text into a document that lives in a reused arena for as long
// as `use` reads it: a decoder pays for parsing, not for a heap allocation
// per node. The acceptance rules are boost::json::parse's defaults.
#include <boost/json/fwd.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorthune::codec {

// Calls use(value, context) with the parsed document; throws WireError for
// text that is not one JSON value.
void parseInArena(std::string_view text, void (*use)(const boost::json::value&, void*), void* context);

template <class F>
auto withParsedText(std::string_view text, F&& f) {
  using R = std::invoke_result_t<F&, const boost::json::value&>;
  struct Context {
    F& f;
    std::optional<R> out;
  } context{f, std::nullopt};
  parseInArena(
      text, [](const boost::json::value& v, void* c) {
        auto& ctx = *static_cast<Context*>(c);
        ctx.out.emplace(ctx.f(v));
      },
      &context);
  return std::move(*context.out);
}

}  // namespace vorthune::codec
