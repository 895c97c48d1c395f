#pragma once
// The simulation's decision log: "[<time>] [world-sim] [<LEVEL>] <message>",
// UTC ISO-8601 time, to standard error (or to a sink a co-op host installs).
#include <functional>
#include <string>
#include <string_view>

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
};

}  // namespace vorthune
