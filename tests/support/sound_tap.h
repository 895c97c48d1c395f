#pragma once
// What a program's sound device plays, through SDL's disk driver into a
// FIFO read here: the count of bytes other than zero so far, over every
// start (silence is all zero bytes in any sample format). The reader keeps
// reading while the tap lives; the device waits for it, never the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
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
  explicit SoundTap(const std::filesystem::path& folder) : _s(std::make_shared<State>()) {
    _s->fifo = folder / "sound.fifo";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(_s->fifo);
    if (::mkfifo(_s->fifo.c_str(), 0600) != 0) throw std::runtime_error("could not make the sound FIFO");
    // The reader holds the state too: one left reading a device a program
    // still holds at the tap's end keeps what it reads into.
    _reader = std::thread([s = _s] {
      std::vector<unsigned char> buf(1 << 16);
      while (!s->stop) {
        const int fd = ::open(s->fifo.c_str(), O_RDONLY);  // until a start opens its device
        if (fd < 0) break;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
          s->heard += std::count_if(buf.begin(), buf.begin() + n, [](unsigned char c) { return c != 0; });
        ::close(fd);
      }
      s->done = true;
    });
  }
  // The reader may be waiting for a writer to open the FIFO: this side opens
  // it as one (without waiting) until the reader has seen the stop.
  ~SoundTap() {
    _s->stop = true;
    for (int i = 0; i < 500 && !_s->done; ++i) {
      if (const int fd = ::open(_s->fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (_s->done) _reader.join();
    else _reader.detach();  // a program still holds the device; the process ends it
    std::error_code ec;
    std::filesystem::remove_all(_s->fifo.parent_path(), ec);
  }
  SoundTap(const SoundTap&) = delete;
  SoundTap& operator=(const SoundTap&) = delete;

  std::vector<std::string> environment() const {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + _s->fifo.string()};
  }
  void setInThisProcess() const {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", _s->fifo.c_str(), 1);
  }
  int64_t heard() const { return _s->heard.load(); }

 private:
  struct State {
    std::filesystem::path fifo;
    std::atomic<int64_t> heard{0};
    std::atomic<bool> stop{false}, done{false};
  };
  std::shared_ptr<State> _s;
  std::thread _reader;
};

}  // namespace vorthune::test
