#pragma once
// The simulation's decision log: "[<time>] [world-sim] [<LEVEL>] <message>",
// UTC ISO-8601 time, to standard error (or to a sink a co-op host installs).
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

class WorldSimLog {
 public:
  enum class Level { Info, Warn, Error, Fatal };
  using Sink = std::function<void(const std::string& line)>;

  static void info(std::string_view message);
  static void warn(std::string_view message);
  // An error is appended after a colon; its trace, when given, on the next line.
  static void error(std::string_view message, std::string_view error = {}, std::string_view trace = {});
  static void fatal(std::string_view message, std::string_view error = {}, std::string_view trace = {});

  // Replaces the destination (nullptr restores standard error). Returns the old one.
  static Sink setSink(Sink sink);
  // Tests pin the clock; nullptr restores the system clock.
  static void setClock(std::function<std::string()> isoNow);

  static std::string format(Level level, std::string_view message, std::string_view error = {},
                            std::string_view trace = {});

  // --- The standard error sink ----------------------------------------------
  // Lines are queued and written in order; while a flush of the stream is in
  // flight nothing is written, and the lines logged meanwhile follow it. A
  // failed write drops the lines taken out; logging never waits or fails.
  class ErrorStream {
   public:
    virtual ~ErrorStream() = default;
    // Writes one line and its line break; false when the write failed.
    virtual bool write(const std::string& line) = 0;
    // Starts a flush and calls `done` when it completes (now or later);
    // false when the flush could not be started.
    virtual bool flush(std::function<void()> done) = 0;
  };
  static void writeToStderr(const std::string& line);
  // Tests install a stream that outlives its use; none restores the
  // process's stderr.
  static void setErrorStream(ErrorStream* stream);
  static size_t queuedStderrLines();
};

// A sink for a console that cannot take a flood: at most `maxLines` lines
// per `windowMs` pass; the rest are counted and reported as one line when
// the next window opens.
class ThrottledConsoleSink {
 public:
  using Console = std::function<void(const std::string& line)>;
  using Clock = std::function<int64_t()>;  // monotonic milliseconds
  ThrottledConsoleSink(Console console, int64_t maxLines = 40, int64_t windowMs = 1000, Clock clock = nullptr);
  void operator()(const std::string& line);
  int64_t dropped() const { return _dropped; }

 private:
  Console _console;
  int64_t _maxLines;
  int64_t _windowMs;
  Clock _clock;
  int64_t _windowStart = -1;
  int64_t _inWindow = 0;
  int64_t _dropped = 0;
};

// A failure inside the simulation caused by one player's action: the shard
// ends that player's session instead of failing the whole world.
class PlayerSimulationFault : public std::runtime_error {
 public:
  PlayerSimulationFault(std::string actorId, std::string operation, std::string error, std::string stackTrace = {});
  const std::string& actorId() const { return _actorId; }
  const std::string& operation() const { return _operation; }
  const std::string& error() const { return _error; }
  const std::string& stackTrace() const { return _stackTrace; }
  // "PlayerSimulationFault(actorId=<id>, operation=<op>): <error>"
  std::string toString() const { return what(); }

  // Runs deferred work of one player; anything it throws comes back as a fault
  // of that player under the operation "deferred_spell:<spellId>".
  template <class F>
  static void runDeferredSpell(const std::string& actorId, int64_t spellId, F&& work) {
    try {
      work();
    } catch (const PlayerSimulationFault&) {
      throw;
    } catch (const std::exception& e) {
      throw PlayerSimulationFault(actorId, "deferred_spell:" + std::to_string(spellId), e.what());
    } catch (...) {
      throw PlayerSimulationFault(actorId, "deferred_spell:" + std::to_string(spellId), "unknown error");
    }
  }

 private:
  std::string _actorId;
  std::string _operation;
  std::string _error;
  std::string _stackTrace;
};

}  // namespace vorthune
