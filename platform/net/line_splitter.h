#pragma once
// Newline-delimited messages on a byte stream, as both ends of a TCP line
// link read them: a line ends at LF, CR LF or a lone CR; each line is trimmed
// of surrounding white space and empty lines are skipped. Every line must be
// strict UTF-8. Bytes are kept only up to the line limit, so a peer that never
// ends a line cannot grow the buffer without bound.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Lines longer than this end the link on either side.
inline constexpr size_t kMaxLineBytes = size_t(8) << 20;

class LineSplitter {
 public:
  enum class Status { ok, tooLong, badUtf8 };
  using LineHandler = std::function<void(std::string_view line)>;

  explicit LineSplitter(size_t maxLineBytes = kMaxLineBytes) : _max(maxLineBytes) {}

  // Splits what arrived; complete lines go to `onLine` in order. After a
  // status other than ok the splitter stays failed and delivers nothing more.
  Status feed(std::string_view bytes, const LineHandler& onLine);
  // The stream ended: an unterminated last line is delivered too.
  Status finish(const LineHandler& onLine);
  // Bytes held of a line not yet ended.
  size_t pending() const { return _partial.size(); }
  // A new limit for the lines still to come (a peer admitted gets more room).
  void setMaxLineBytes(size_t maxLineBytes) { _max = maxLineBytes; }

 private:
  Status _emit(std::string_view line, const LineHandler& onLine);
  std::string _partial;
  size_t _max;
  Status _status = Status::ok;
};

}  // namespace engine
