#pragma once
// The audio subsystem's lines on the debug console ("Music: ", "Sfx: ",
// "Audio: "). Tests read them through the sink.
#include <functional>
#include <string>

namespace vorthune {

struct AudioLog {
  static void line(const std::string& text);
  // Replaces the writer (stderr by default); none restores it.
  static void setSink(std::function<void(const std::string&)> sink);
};

}  // namespace vorthune
