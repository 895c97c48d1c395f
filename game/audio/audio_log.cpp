/*
 * Sends each line to one process-wide sink, or to stderr while none is set; the sink is built on
 * first use.
 */
#include "audio/audio_log.h"

#include <iostream>

namespace vorthune {
namespace {
std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}
}  // namespace

void AudioLog::line(const std::string& text) {
  if (sink()) sink()(text);
  else std::cerr << text << "\n";
}

void AudioLog::setSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

}  // namespace vorthune
