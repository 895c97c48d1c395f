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
  return "INFO";
}

void emit(WorldSimLog::Level level, std::string_view message, std::string_view error, std::string_view trace) {
  std::string line = WorldSimLog::format(level, message, error, trace);
  if (sink()) {
    sink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace

std::string WorldSimLog::format(Level level, std::string_view message, std::string_view error, std::string_view trace) {
  std::string line = "[" + isoNow() + "] [world-sim] [" + levelName(level) + "] ";
  line += message;
  if (!error.empty()) {
    line += ": ";
    line += error;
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
  Sink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void WorldSimLog::setClock(std::function<std::string()> c) { clock() = std::move(c); }

}  // namespace vorthune
