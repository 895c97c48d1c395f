#include "platform/net/line_splitter.h"

#include "platform/intl/utf8.h"

namespace engine {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

LineSplitter::Status LineSplitter::_emit(std::string_view line, const LineHandler& onLine) {
  // CR and LF never occur inside a multi-byte sequence, so a whole line is
  // decoded whole however the reads cut it.
  if (!isValidUtf8(line)) return _status = Status::badUtf8;
  const std::string_view t = trimmed(line);
  if (!t.empty() && onLine) onLine(t);
  return _status;
}

LineSplitter::Status LineSplitter::feed(std::string_view bytes, const LineHandler& onLine) {
  while (_status == Status::ok && !bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      if (_partial.size() + bytes.size() > _max) return _status = Status::tooLong;
      _partial.append(bytes);
      return _status;
    }
    if (_partial.size() + end > _max) return _status = Status::tooLong;
    if (_partial.empty()) {
      _emit(bytes.substr(0, end), onLine);
    } else {
      _partial.append(bytes.substr(0, end));
      std::string line;
      line.swap(_partial);
      _emit(line, onLine);
    }
    // CR LF leaves an empty line between the two, which is skipped.
    bytes.remove_prefix(end + 1);
  }
  return _status;
}

LineSplitter::Status LineSplitter::finish(const LineHandler& onLine) {
  if (_status != Status::ok || _partial.empty()) return _status;
  std::string line;
  line.swap(_partial);
  return _emit(line, onLine);
}

}  // namespace engine
