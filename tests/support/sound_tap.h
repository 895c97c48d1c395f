#pragma once
// What a program's sound device plays, through SDL's disk driver into a
// FIFO read here: the count of bytes other than zero so far, over every
// start (silence is all zero bytes in any sample format). The reader lives
// to the end of the process; the device waits for it, never the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorthune::test {

class SoundTap {
 public:
  // `folder` is the tap's own: it goes with the tap. A program started with
  // `environment()` (or by this process, after `setInThisProcess`) plays
  // into it.
  explicit SoundTap(const std::filesystem::path& folder) : _state(new State{folder / "sound.fifo", {0}}) {
    std::filesystem::create_directories(folder);
    std::filesystem::remove(_state->fifo);
    if (::mkfifo(_state->fifo.c_str(), 0600) != 0) throw std::runtime_error("could not make the sound FIFO");
    std::thread([s = _state] {
      std::vector<unsigned char> buf(1 << 16);
      for (;;) {
        const int fd = ::open(s->fifo.c_str(), O_RDONLY);  // until a start opens its device
        if (fd < 0) return;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
          s->heard += std::count_if(buf.begin(), buf.begin() + n, [](unsigned char c) { return c != 0; });
        ::close(fd);
      }
    }).detach();
  }
  ~SoundTap() {
    std::error_code ec;
    std::filesystem::remove_all(_state->fifo.parent_path(), ec);
  }
  SoundTap(const SoundTap&) = delete;
  SoundTap& operator=(const SoundTap&) = delete;

  std::vector<std::string> environment() const {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + _state->fifo.string()};
  }
  void setInThisProcess() const {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", _state->fifo.c_str(), 1);
  }
  int64_t heard() const { return _state->heard.load(); }

 private:
  struct State {
    std::filesystem::path fifo;
    std::atomic<int64_t> heard;
  };
  State* _state;  // never freed: the reader may still block on the FIFO at exit
};

}  // namespace vorthune::test
