// assetgen: draws every image the game loads into the bundle's image folder.
//
//   assetgen --import <assets/import> --out <bundle>/assets/images
//            [--contact <dir>] [--stamp <file>] [--threads N]
//   assetgen --import <assets/import> --check <bundle>/assets/images
//
// --source <assets/images> names the hand-made art folder: a path found there
// is left to it (the bundle copies it over) and not drawn.
//
// --check draws everything again and compares it byte for byte with what a
// previous run wrote; any difference (or a missing file) fails.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <cairo.h>

#include "plan.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// The result of one job. bytes holds the finished file content, while picture is filled only for
// painted jobs when the caller asked to keep them.
struct Output {
  std::vector<uint8_t> bytes;
  Pixmap picture;
};

// Runs the jobs on several threads and returns results in plan order, so outs[i] belongs to
// plan.jobs()[i]. The callers depend on that pairing.
std::vector<Output> renderAll(const Plan& plan, int threads, bool keepPictures) {
  const auto& jobs = plan.jobs();
  // Sized before any thread starts, so the vector never moves and each thread writes only to the
  // slots it claimed, without a lock.
  std::vector<Output> out(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::string error;
  auto work = [&] {
    // fetch_add hands every index to exactly one thread. A failed job does not stop the loop, so
    // the remaining jobs still run.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      try {
        const Job& job = jobs[i];
        if (job.paint) {
          Pixmap p = job.paint();
          // The length test keeps the subtraction from going below zero on short paths. Paths
          // without this ending are encoded as PNG.
          const bool webp = job.path.size() > 5 && job.path.compare(job.path.size() - 5, 5, ".webp") == 0;
          out[i].bytes = webp ? encodeWebp(p) : encodePng(p);
          // Moving the picture has to wait until it has been encoded, as p gives up its pixels
          // here.
          if (keepPictures) out[i].picture = std::move(p);
        } else {
          out[i].bytes.assign(job.text.begin(), job.text.end());
        }
      } catch (const std::exception& e) {
        // exchange returns false to the first failing thread alone, so a single thread writes the
        // shared string. It is read after the joins.
        if (!failed.exchange(true)) error = jobs[i].path + ": " + e.what();
      }
    }
  };
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too: with threads at 2, one extra thread
  // is started.
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failed) throw std::runtime_error(error);
  return out;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened reads as empty, so --check reports a missing file as different
  // whenever its expected content is not empty.
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes only when the bytes differ, so unchanged files keep their times.
void writeIfChanged(const fs::path& p, const std::vector<uint8_t>& bytes) {
  // The existence test matters for empty outputs: a missing file also reads as empty and would
  // otherwise never be created.
  if (fs::exists(p) && readBytes(p) == bytes) return;
  fs::create_directories(p.parent_path());
  // The content goes to a temporary file beside the target and is then renamed over it, so a
  // failed write leaves the previous file in place.
  const fs::path tmp = p.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

// The outputs laid out on a few pages for a person to look at.
void writeContactSheets(const Plan& plan, const std::vector<Output>& outs, const fs::path& dir) {
  constexpr int kPage = 2048, kGap = 6;
  fs::create_directories(dir);
  std::vector<Pixmap> pages;
  std::ostringstream index;
  // Pictures are packed in rows: x and y mark the next free corner, and shelf is the height of the
  // tallest picture in the current row.
  int x = kGap, y = kGap, shelf = 0;
  auto newPage = [&] {
    pages.emplace_back(kPage, kPage, 0xFF2A2A30);
    x = kGap, y = kGap, shelf = 0;
  };
  newPage();
  for (size_t i = 0; i < outs.size(); ++i) {
    const Pixmap& p = outs[i].picture;
    // Text jobs have no picture and take no place on the page.
    if (p.width() == 0) continue;
    // Small art is doubled, big art is shrunk to at most 640 px.
    const int big = std::max(p.width(), p.height());
    // The longer side sets the scale: up to 64 px is tripled, up to 200 doubled, and anything
    // larger is not enlarged.
    const int up = big <= 64 ? 3 : big <= 200 ? 2 : 1;
    // Rounded up so that the result never exceeds 640: a side of 1300 gives 3 and becomes 433.
    const int down = big > 640 ? (big + 639) / 640 : 1;
    const int w = p.width() * up / down, h = p.height() * up / down;
    // The row break comes first, because it moves y down and the page test must see the new
    // position.
    if (x + w + kGap > kPage) x = kGap, y += shelf + kGap, shelf = 0;
    if (y + h + kGap > kPage) newPage();
    // Fetched after newPage, which may move the vector's contents and would leave an earlier
    // reference dangling.
    Pixmap& page = pages.back();
    for (int j = 0; j < h; ++j)
      for (int k = 0; k < w; ++k) {
        const Argb checker = ((k / 4 + j / 4) % 2) ? 0xFF55555C : 0xFF45454C;
        page.put(x + k, y + j, checker);
        // Picks the nearest source pixel. Tripled art reads source column 0 for k = 0, 1 and 2.
        page.set(x + k, y + j, p.get(k * down / up, j * down / up));
      }
    // The page count at this moment is the picture's page number, counted from 1 like the contact
    // file names.
    index << pages.size() << " " << x << " " << y << " " << plan.jobs()[i].path << "\n";
    x += w + kGap;
    shelf = std::max(shelf, h);
  }
  for (size_t n = 0; n < pages.size(); ++n)
    writeIfChanged(dir / ("contact_" + std::to_string(n + 1) + ".png"), encodePng(pages[n]));
  const std::string text = index.str();
  writeIfChanged(dir / "index.txt", {text.begin(), text.end()});
}

}  // namespace

// --zoom <in.png> <out.png> <scale>: a nearest-neighbour blow-up for looking at art.
int zoom(const char* in, const char* out, int scale) {
  cairo_surface_t* src = cairo_image_surface_create_from_png(in);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) return 1;
  const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
  cairo_t* cr = cairo_create(dst);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.23);
  cairo_paint(cr);
  // Set after the background is painted and before the source is placed, so each source pixel
  // covers a square of scale by scale pixels.
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, src, 0, 0);
  // The filter belongs to the current source pattern, so it has to follow
  // cairo_set_source_surface, which installs a new one.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  const bool ok = cairo_surface_write_to_png(dst, out) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: assetgen --import <dir> (--out <dir> | --check <dir>) [--contact <dir>] [--stamp <file>]\n"
                 "  [--source <dir>] [--threads N]    draws the game's generated images\n"
                 "       assetgen --zoom <in.png> <out.png> <factor>\n";
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--zoom") == 0)
    return zoom(argv[2], argv[3], std::clamp(std::atoi(argv[4]), 1, 16));
  std::string importDir, outDir, contactDir, stamp, checkDir, sourceDir;
  int threads = 2;
  // Options are read as name and value pairs, and the bound keeps argv[i + 1] within the
  // arguments.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--import") importDir = value;
    else if (key == "--out") outDir = value;
    else if (key == "--contact") contactDir = value;
    else if (key == "--stamp") stamp = value;
    else if (key == "--check") checkDir = value;
    else if (key == "--source") sourceDir = value;
    else if (key == "--threads") threads = std::clamp(std::atoi(value.c_str()), 1, 8);
    else {
      std::cerr << "assetgen: unknown option " << key << "\n";
      return 2;
    }
  }
  if (importDir.empty() || (outDir.empty() && checkDir.empty())) {
    std::cerr << "usage: assetgen --import <dir> (--out <dir> | --check <dir>) [--contact <dir>] [--stamp <file>]\n";
    return 2;
  }
  try {
    // The callback tells the plan which paths exist in the hand-made folder. Without --source it
    // answers false for every path.
    const Plan plan = buildPlan(importDir, [&](const std::string& path) {
      return !sourceDir.empty() && fs::exists(fs::path(sourceDir) / path);
    });
    // Pictures are kept in memory only when contact sheets will need them.
    const auto outs = renderAll(plan, threads, !contactDir.empty());
    // A check returns before anything is written, even if --out or --contact was also given.
    if (!checkDir.empty()) {
      size_t bad = 0;
      for (size_t i = 0; i < outs.size(); ++i)
        if (readBytes(fs::path(checkDir) / plan.jobs()[i].path) != outs[i].bytes) {
          // Only the first 20 differences are listed, but bad keeps counting all of them for the
          // summary and the exit code.
          if (bad++ < 20) std::cerr << "assetgen: differs from the bundle: " << plan.jobs()[i].path << "\n";
        }
      std::cout << "assetgen: compared " << outs.size() << " files, " << bad << " differ\n";
      return bad == 0 ? 0 : 1;
    }
    for (size_t i = 0; i < outs.size(); ++i) writeIfChanged(fs::path(outDir) / plan.jobs()[i].path, outs[i].bytes);
    if (!contactDir.empty()) writeContactSheets(plan, outs, contactDir);
    // The stamp comes last, so it is not written when an earlier step throws.
    if (!stamp.empty()) {
      std::ofstream(stamp, std::ios::trunc) << outs.size() << " files\n";
    }
    std::cout << "assetgen: " << outs.size() << " files\n";
  } catch (const std::exception& e) {
    std::cerr << "assetgen: " << e.what() << "\n";
    // Exit code 1 covers errors while running as well as a failed check, and 2 is kept for wrong
    // arguments.
    return 1;
  }
  return 0;
}
