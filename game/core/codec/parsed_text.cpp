#include "core/codec/parsed_text.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>
#include <memory>
#include <vector>

#include "core/codec/wire_error.h"

namespace vorthune::codec {

namespace parsed_text_detail {

// A thread's parser and arena; a parse from inside a parse gets its own.
struct Arena {
  static constexpr size_t kBytes = size_t{256} << 10;  // a large delivery batch; more spills to the heap
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBytes);
  unsigned char stack[4096];
  boost::json::parser parser{boost::json::storage_ptr(), boost::json::parse_options(), stack};
  bool busy = false;
};

}  // namespace parsed_text_detail

void parseInArena(std::string_view text, void (*use)(const boost::json::value&, void*), void* context) {
  using parsed_text_detail::Arena;
  thread_local Arena shared;
  std::unique_ptr<Arena> own;
  Arena* a = &shared;
  if (a->busy) {
    own = std::make_unique<Arena>();
    a = own.get();
  }
  a->busy = true;
  boost::json::monotonic_resource arena(a->buffer.data(), a->buffer.size());
  // Runs before the arena goes: the parser gives back what a failed parse
  // left and forgets its pointer to the arena.
  struct Release {
    Arena* a;
    ~Release() {
      a->parser.reset();
      a->busy = false;
    }
  } release{a};
  a->parser.reset(boost::json::storage_ptr(&arena));
  boost::system::error_code ec;
  a->parser.write(text.data(), text.size(), ec);
  if (ec) throw WireError("", "one JSON value");
  const boost::json::value v = a->parser.release();
  use(v, context);
}

}  // namespace vorthune::codec
