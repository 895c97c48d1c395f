// Replays a fuzz target's corpus without libFuzzer: every file under the
// folders (or the single files) named on the command line goes once, in name
// order, to the target's LLVMFuzzerTestOneInput. The sanitized test build runs
// each target this way on its seeds, so a seed that crashes, aborts or trips a
// sanitizer fails the test run with the target and the file named.
//   fuzz_replay_<name> <folder or file>...
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_REPLAY_SANITIZED 1
#endif
#endif
#ifdef FUZZ_REPLAY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// One input may take this long before the run stops and names it; far above
// what any seed needs, so a loaded machine never trips it.
constexpr unsigned kFuzzReplaySecondsPerInput = 120;

// Set before each input, read by the handlers below. Kept as a plain buffer so
// a signal handler can write it out without allocating.
char g_fuzzReplayTarget[256] = "fuzz target";
char g_fuzzReplayInput[4096] = "";

void fuzzReplayWrite(const char* text) {
  const size_t n = std::strlen(text);
  if (n != 0 && ::write(STDERR_FILENO, text, n) < 0) {
    // Nothing more can be done on a broken stderr.
  }
}

void fuzzReplayReportFailure(const char* how) {
  // A sanitizer's death callback and then its abort() both land here.
  static volatile sig_atomic_t reported = 0;
  if (reported) return;
  reported = 1;
  fuzzReplayWrite("fuzz replay: ");
  fuzzReplayWrite(g_fuzzReplayTarget);
  fuzzReplayWrite(how);
  fuzzReplayWrite(g_fuzzReplayInput[0] != '\0' ? g_fuzzReplayInput : "(before the first input)");
  fuzzReplayWrite("\n");
}

// A sanitizer report ends the process through its own exit; this runs just
// before, after the report.
void fuzzReplayOnSanitizerDeath() { fuzzReplayReportFailure(" FAILED on "); }

}  // namespace

#ifdef FUZZ_REPLAY_SANITIZED
// Each sanitizer runtime has its own exit path, and only the address
// sanitizer's takes the death callback: ending in abort() instead sends every
// report through the signal handler below. These are defaults; the
// environment's options still apply on top.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
#endif

namespace {

extern "C" void fuzzReplayOnSignal(int sig) {
  fuzzReplayReportFailure(sig == SIGALRM ? " TIMED OUT on " : " FAILED on ");
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void fuzzReplayCopy(char* into, size_t room, const std::string& text) {
  const size_t n = std::min(room - 1, text.size());
  std::memcpy(into, text.data(), n);
  into[n] = '\0';
}

// Regular files under each argument (folders recursively, as libFuzzer reads a
// corpus), in name order; false if an argument does not exist.
bool fuzzReplayCollect(int argc, char** argv, std::vector<std::filesystem::path>& files) {
  namespace fs = std::filesystem;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.empty() && arg[0] == '-') continue;  // libFuzzer flags are not ours
    std::error_code ec;
    const fs::path p(arg);
    if (fs::is_regular_file(p, ec)) {
      files.push_back(p);
    } else if (fs::is_directory(p, ec)) {
      std::vector<fs::path> found;
      for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) found.push_back(it->path());
      }
      if (ec) {
        std::fprintf(stderr, "fuzz replay: cannot read %s: %s\n", arg.c_str(), ec.message().c_str());
        return false;
      }
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      std::fprintf(stderr, "fuzz replay: no such file or folder: %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fuzzReplayCopy(g_fuzzReplayTarget, sizeof g_fuzzReplayTarget,
                 std::filesystem::path(argv[0]).filename().string());
#ifdef FUZZ_REPLAY_SANITIZED
  // The address sanitizer reports faults (with the stack) itself, then calls
  // back; taking those signals here would hide its report.
  __sanitizer_set_death_callback(fuzzReplayOnSanitizerDeath);
  for (int sig : {SIGABRT, SIGILL, SIGALRM}) std::signal(sig, fuzzReplayOnSignal);
#else
  (void)fuzzReplayOnSanitizerDeath;
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM}) std::signal(sig, fuzzReplayOnSignal);
#endif

  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  if (!fuzzReplayCollect(argc, argv, files)) return 2;
  // An empty corpus would pass without running the target at all.
  if (files.empty()) {
    std::fprintf(stderr, "fuzz replay: %s: no inputs given\n", g_fuzzReplayTarget);
    return 2;
  }
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "fuzz replay: cannot read %s\n", file.c_str());
      return 2;
    }
    fuzzReplayCopy(g_fuzzReplayInput, sizeof g_fuzzReplayInput, file.string());
    // libFuzzer never hands a null pointer, even for an empty input.
    static const uint8_t kEmpty = 0;
    ::alarm(kFuzzReplaySecondsPerInput);
    LLVMFuzzerTestOneInput(bytes.empty() ? &kEmpty : bytes.data(), bytes.size());
    ::alarm(0);
  }
  std::printf("fuzz replay: %s: %zu inputs passed\n", g_fuzzReplayTarget, files.size());
  return 0;
}
