/*
 * Builds each log line and hands it to the installed sink or, without one, to a queue for standard
 * error. The sink, clock and queue are process-wide objects created on first use. The queue drains
 * in batches, each followed by a flush whose completion starts the next batch. Apart from that
 * path, a throttling sink limits lines per time window, and a fault type carries the details of
 * one player's failed action.
 */
#include "core/world_sim_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vorthune {
namespace {

WorldSimLog::Sink& sink() {
  static WorldSimLog::Sink s;
  return s;
}
std::function<std::string()>& clock() {
  static std::function<std::string()> c;
  return c;
}

// A pinned clock's text is used as it comes. Otherwise 1500 ms after the epoch splits into second
// 1 and remainder 500, giving "1970-01-01T00:00:01.500Z".
std::string isoNow() {
  if (clock()) return clock()();
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
  return buf;
}

const char* levelName(WorldSimLog::Level l) {
  switch (l) {
    case WorldSimLog::Level::Info: return "INFO";
    case WorldSimLog::Level::Warn: return "WARN";
    case WorldSimLog::Level::Error: return "ERROR";
    case WorldSimLog::Level::Fatal: return "FATAL";
  }
  // Reached only by a value cast from outside the enum.
  return "INFO";
}

void emit(WorldSimLog::Level level, std::string_view message, std::string_view error, std::string_view trace) {
  std::string line = WorldSimLog::format(level, message, error, trace);
  if (sink()) {
    sink()(line);
  } else {
    WorldSimLog::writeToStderr(line);
  }
}

// The process's standard error.
class ProcessStderr final : public WorldSimLog::ErrorStream {
 public:
  bool write(const std::string& line) override {
    return std::fwrite(line.data(), 1, line.size(), stderr) == line.size() && std::fputc('\n', stderr) != EOF;
  }
  bool flush(std::function<void()> done) override {
    std::fflush(stderr);  // blocking: it is complete on return
    done();
    return true;
  }
};

WorldSimLog::ErrorStream& processStderr() {
  static ProcessStderr s;
  return s;
}

// State shared by writeToStderr, drainStderr and the flush callback. While `flushing` is true, new
// lines only collect in `lines`.
struct StderrQueue {
  std::vector<std::string> lines;
  bool flushing = false;
  WorldSimLog::ErrorStream* stream = &processStderr();
};
StderrQueue& stderrQueue() {
  static StderrQueue q;
  return q;
}

// Writes the queued lines as one batch, then starts a flush. The flush callback calls this again
// for lines that arrived meanwhile; an empty queue ends the cycle.
void drainStderr() {
  StderrQueue& q = stderrQueue();
  if (q.lines.empty()) return;
  std::vector<std::string> taken;
  // Taking the batch out first keeps the loop's vector unchanged if a stream logs while it writes.
  taken.swap(q.lines);
  for (const auto& line : taken) {
    if (!q.stream->write(line)) return;  // the taken lines are lost
  }
  // Set before the call because `done` may run inside flush, as ProcessStderr does. Set
  // afterwards, it would overwrite the callback's false and the queue would wait for good.
  q.flushing = true;
  bool started = false;
  try {
    started = q.stream->flush([] {
      stderrQueue().flushing = false;
      drainStderr();
    });
  } catch (...) {
    started = false;
  }
  // No callback is coming, so the next logged line must be free to drain again.
  if (!started) q.flushing = false;
}

// A log line is one record: text that came from outside (a character id,
// an error that quotes a peer) must not start a line of its own or steer
// the terminal, so control characters are written as escapes.
void appendEscaped(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the control test below.
    // As unsigned they are copied unchanged, which keeps UTF-8 text whole.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (c == '\t') line += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      line += "\\x";
      // Byte 0x1b gives digits 1 and b, written as \x1b.
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += ch;
    }
  }
}

}  // namespace

std::string WorldSimLog::format(Level level, std::string_view message, std::string_view error, std::string_view trace) {
  std::string line = "[" + isoNow() + "] [world-sim] [" + levelName(level) + "] ";
  appendEscaped(line, message);
  if (!error.empty()) {
    line += ": ";
    appendEscaped(line, error);
  }
  if (!trace.empty()) {
    line += "\n";
    line += trace;
  }
  return line;
}

void WorldSimLog::info(std::string_view m) { emit(Level::Info, m, {}, {}); }
void WorldSimLog::warn(std::string_view m) { emit(Level::Warn, m, {}, {}); }
void WorldSimLog::error(std::string_view m, std::string_view e, std::string_view t) { emit(Level::Error, m, e, t); }
void WorldSimLog::fatal(std::string_view m, std::string_view e, std::string_view t) { emit(Level::Fatal, m, e, t); }

WorldSimLog::Sink WorldSimLog::setSink(Sink s) {
  // The moved-from function has an unspecified state until the next line assigns it. An empty `s`
  // sends later lines to standard error.
  Sink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void WorldSimLog::setClock(std::function<std::string()> c) { clock() = std::move(c); }

void WorldSimLog::writeToStderr(const std::string& line) {
  StderrQueue& q = stderrQueue();
  q.lines.push_back(line);
  if (!q.flushing) drainStderr();
}

void WorldSimLog::setErrorStream(ErrorStream* stream) {
  StderrQueue& q = stderrQueue();
  q.stream = stream ? stream : &processStderr();
  // The old stream's pending callback may never come, so the wait is dropped. Lines already queued
  // go to the new stream with the next writeToStderr.
  q.flushing = false;
}

size_t WorldSimLog::queuedStderrLines() { return stderrQueue().lines.size(); }

ThrottledConsoleSink::ThrottledConsoleSink(Console console, int64_t maxLines, int64_t windowMs, Clock clock)
    : _console(std::move(console)), _maxLines(maxLines < 1 ? 1 : maxLines), _windowMs(windowMs < 1 ? 1 : windowMs),
      _clock(std::move(clock)) {
  if (!_clock) {
    _clock = [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
    };
  }
}

// With the defaults, 100 lines in one window pass 40 and count 60 as dropped. The first line after
// the window ends prints the report and then itself, leaving room for 38 more. Until such a line
// arrives, nothing is reported.
void ThrottledConsoleSink::operator()(const std::string& line) {
  if (!_console) return;
  const int64_t now = _clock();
  // A negative start means no window has opened yet. Each window starts at the line that opens it,
  // not on a fixed grid.
  if (_windowStart < 0 || now - _windowStart >= _windowMs) {
    _windowStart = now;
    _inWindow = 0;
    if (_dropped > 0) {
      const int64_t dropped = _dropped;
      // Cleared before the console is called, so a console that logs back into this sink does not
      // report the same count twice.
      _dropped = 0;
      ++_inWindow;
      _console("[world-sim] " + std::to_string(dropped) + " log lines dropped");
    }
  }
  if (_inWindow >= _maxLines) {
    ++_dropped;
    return;
  }
  ++_inWindow;
  _console(line);
}

// The base class is initialised before the members, so the message is built while the strings are
// still intact; only then are they moved.
PlayerSimulationFault::PlayerSimulationFault(std::string actorId, std::string operation, std::string error,
                                             std::string stackTrace)
    : std::runtime_error("PlayerSimulationFault(actorId=" + actorId + ", operation=" + operation + "): " + error),
      _actorId(std::move(actorId)),
      _operation(std::move(operation)),
      _error(std::move(error)),
      _stackTrace(std::move(stackTrace)) {}

}  // namespace vorthune
